# The warning set every target of the project builds with.  The i686
# checks of tests/tools, which call g++ -m32 themselves, get the same
# flags through ZARVO_WARNING_FLAGS.
set(ZARVO_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion)
if(ZARVO_WERROR)
  list(APPEND ZARVO_WARNING_FLAGS -Werror)
endif()

function(zarvo_warnings target)
  target_compile_options(${target} PRIVATE ${ZARVO_WARNING_FLAGS})
endfunction()
