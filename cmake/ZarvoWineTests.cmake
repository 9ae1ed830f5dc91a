# The test suite of the Windows build, run from Linux under Wine.
#
# GoogleTest: Debian's googletest sources, built with the cross compiler.
#
# Registration: one CTest per GoogleTest suite of each binary.  Every case
# in its own Wine process would start hundreds of processes; one CTest per
# binary would run a whole binary on one core and hide which suite failed.
# The suites are listed at CTest time (the way gtest_discover_tests does in
# PRE_TEST mode): the binary runs once under Wine with --gtest_list_tests and
# the list is cached beside it until the binary changes.
set(ZARVO_GTEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest sources to build for the target")
if(NOT EXISTS "${ZARVO_GTEST_SOURCE_DIR}/CMakeLists.txt")
  message(FATAL_ERROR "No GoogleTest sources in ${ZARVO_GTEST_SOURCE_DIR} (Debian package googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory("${ZARVO_GTEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)

# Paths baked into the tests are read by Windows programs: Wine maps the
# Linux root to drive Z:.
function(zarvo_target_path out path)
  set(${out} "Z:${path}" PARENT_SCOPE)
endfunction()

function(zarvo_wine_discover_tests target)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}")
  set(include_file "${dir}/${target}_wine_include.cmake")
  set(suites_file "${dir}/${target}_wine_suites.cmake")
  set(template [=[
set(binary "$<TARGET_FILE:@target@>")
set(emulator "@CMAKE_CROSSCOMPILING_EMULATOR@")
set(suites_file "@suites_file@")
if(NOT EXISTS "${suites_file}" OR "${binary}" IS_NEWER_THAN "${suites_file}")
  file(REMOVE "${suites_file}")
  execute_process(COMMAND "${emulator}" "${binary}" --gtest_list_tests
    WORKING_DIRECTORY "@dir@" OUTPUT_VARIABLE listing RESULT_VARIABLE rc TIMEOUT 300)
  if(rc EQUAL 0)
    set(content "")
    string(REPLACE "\r" "" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    foreach(line IN LISTS lines)
      # Suite lines start in column 0: "Suite." or "Prefix/Suite/0.  # TypeParam = ..."
      if(line MATCHES "^([^ #][^ ]*)\\.")
        set(suite "${CMAKE_MATCH_1}")
        set(name "@target@.${suite}")
        # Suites named Slow* carry the label slow, as on Linux.
        set(labels "wine")
        if(suite MATCHES "^Slow")
          set(labels "wine;slow")
        endif()
        string(APPEND content
          "add_test([==[${name}]==] \"${emulator}\" \"${binary}\" [==[--gtest_filter=${suite}.*]==])\n"
          "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY \"@dir@\" TIMEOUT 600 LABELS \"${labels}\")\n")
      endif()
    endforeach()
    file(WRITE "${suites_file}" "${content}")
  endif()
endif()
if(EXISTS "${suites_file}")
  include("${suites_file}")
else()
  # Listing failed (not cached): register the whole binary so that the
  # failure shows in the results.
  add_test([==[@target@]==] "${emulator}" "${binary}")
endif()
]=])
  string(CONFIGURE "${template}" content @ONLY)
  file(GENERATE OUTPUT "${include_file}" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
