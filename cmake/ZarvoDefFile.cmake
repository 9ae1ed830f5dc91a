# cmake -DDEF_IN=src/zarvo.def -DSOURCE_DIR=src -DDEF_OUT=Zarvo.def -P ZarvoDefFile.cmake
#
# Writes the module-definition file that Zarvo.dll links with: the EXPORTS
# of DEF_IN that some source under SOURCE_DIR defines (`ZARVO_CALL name(`).
# The linker rejects a .def name without a definition, so an export whose
# family has not been written yet is left out; with all eighteen defined the
# output lists exactly what DEF_IN lists.
cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE sources "${SOURCE_DIR}/*.cpp")
set(defined)
foreach(source ${sources})
  file(STRINGS "${source}" lines REGEX "ZARVO_CALL +[A-Za-z_]+\\(")
  foreach(line ${lines})
    string(REGEX MATCHALL "ZARVO_CALL +[A-Za-z_]+\\(" calls "${line}")
    foreach(call ${calls})
      string(REGEX REPLACE "ZARVO_CALL +([A-Za-z_]+)\\(" "\\1" name "${call}")
      list(APPEND defined ${name})
    endforeach()
  endforeach()
endforeach()

file(STRINGS "${DEF_IN}" def_lines)
set(out "")
set(in_exports FALSE)
set(listed 0)
set(kept 0)
foreach(line ${def_lines})
  if(line MATCHES "^EXPORTS")
    set(in_exports TRUE)
  elseif(in_exports AND line MATCHES "^[ \t]+([A-Za-z_]+)[ \t]*$")
    math(EXPR listed "${listed} + 1")
    if(NOT CMAKE_MATCH_1 IN_LIST defined)
      continue()
    endif()
    math(EXPR kept "${kept} + 1")
  endif()
  string(APPEND out "${line}\n")
endforeach()

file(WRITE "${DEF_OUT}.tmp" "${out}")
file(COPY_FILE "${DEF_OUT}.tmp" "${DEF_OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${DEF_OUT}.tmp")
message(STATUS "Zarvo.dll exports ${kept} of the ${listed} names of ${DEF_IN}")
