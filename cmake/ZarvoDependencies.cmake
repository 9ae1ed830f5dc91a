# nettle and GMP, found through pkg-config; nothing of nettle's public-key
# half (hogweed) is used.  zarvo::deps carries them for every target that
# builds library code.
find_package(PkgConfig REQUIRED)

# The Windows build links GMP and nettle built for the target by
# scripts/build-win32-deps; only that prefix is searched.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(ZARVO_WIN32_DEPS_PREFIX "${PROJECT_SOURCE_DIR}/build/win32-deps/prefix"
    CACHE PATH "GMP and nettle for the target, from scripts/build-win32-deps")
  if(NOT EXISTS "${ZARVO_WIN32_DEPS_PREFIX}/lib/pkgconfig/nettle.pc")
    message(FATAL_ERROR "No GMP/nettle for the target in ${ZARVO_WIN32_DEPS_PREFIX}: "
      "run scripts/build-win32-deps first")
  endif()
  list(APPEND CMAKE_FIND_ROOT_PATH "${ZARVO_WIN32_DEPS_PREFIX}")
  set(ENV{PKG_CONFIG_LIBDIR} "${ZARVO_WIN32_DEPS_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle>=3.8)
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
