# nettle, hogweed and GMP, found through pkg-config.  zarvo::deps carries
# them for every target that builds library code.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET hogweed>=3.8 nettle>=3.8)
pkg_check_modules(GMP IMPORTED_TARGET gmp>=6.2)
find_package(Threads REQUIRED)

add_library(zarvo_deps INTERFACE)
add_library(zarvo::deps ALIAS zarvo_deps)
target_link_libraries(zarvo_deps INTERFACE PkgConfig::NETTLE Threads::Threads)
if(GMP_FOUND)
  target_link_libraries(zarvo_deps INTERFACE PkgConfig::GMP)
else()
  # Debian's libgmp-dev ships no gmp.pc on every release.
  find_library(GMP_LIBRARY gmp REQUIRED)
  find_path(GMP_INCLUDE_DIR gmp.h REQUIRED)
  target_link_libraries(zarvo_deps INTERFACE ${GMP_LIBRARY})
  target_include_directories(zarvo_deps INTERFACE ${GMP_INCLUDE_DIR})
endif()
