# Writes the cases of code_meaning() (library.cpp) from zarvo.h, whose
# one-line comments are the codes' meanings:
#
#   #define ZARVO_E_FILE 2          /* a file cannot be opened, ... */
#
# becomes   case ZARVO_E_FILE: return "a file cannot be opened, ...";
#
# Run as cmake -DHEADER=zarvo.h -DOUTPUT=code_meanings.inc -P this file.
# A code without its comment stops the build.
file(STRINGS "${HEADER}" defines REGEX "^#define ZARVO_(OK|E_[A-Z0-9_]+) ")
set(cases "")
foreach(line IN LISTS defines)
  if(NOT line MATCHES "^#define (ZARVO_[A-Z0-9_]+) +[0-9]+ +/\\* (.+) \\*/$")
    message(FATAL_ERROR "${HEADER}: a code without its one-line meaning: ${line}")
  endif()
  set(name "${CMAKE_MATCH_1}")
  string(REPLACE "\\" "\\\\" meaning "${CMAKE_MATCH_2}")
  string(REPLACE "\"" "\\\"" meaning "${meaning}")
  string(APPEND cases "case ${name}:\n  return \"${meaning}\";\n")
endforeach()
if(cases STREQUAL "")
  message(FATAL_ERROR "${HEADER}: no codes found")
endif()
set(text "// Written by code_meanings.cmake from zarvo.h; do not edit.\n${cases}")
# Rewritten only when it changes, so that library.cpp is not rebuilt for
# every other edit of the header.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
