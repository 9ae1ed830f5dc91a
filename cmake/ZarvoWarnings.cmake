# The warning set every target of the project builds with.
function(zarvo_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    $<$<BOOL:${ZARVO_WERROR}>:-Werror>)
endfunction()
