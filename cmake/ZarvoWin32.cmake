# Zarvo.dll: the Windows form of the library target `zarvo`, for 32-bit
# (PE32, i686) or 64-bit (PE32+, x86-64) processes by the toolchain file.
#
#  - named Zarvo.dll, with the import library libzarvo.dll.a;
#  - exports exactly the names of src/zarvo.def (undecorated cdecl);
#  - linked statically against GMP, nettle, libgcc, libstdc++ and
#    libwinpthread (the toolchain file links every target with -static), so
#    it imports system DLLs only;
#  - carries a version resource.
#
# Every program of this build goes to bin/ beside the DLL, so Windows (and
# Wine) find the DLL next to the programs that load it.
enable_language(RC)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")

set_target_properties(zarvo PROPERTIES
  OUTPUT_NAME Zarvo
  PREFIX ""
  ARCHIVE_OUTPUT_NAME zarvo
  IMPORT_PREFIX lib
  IMPORT_SUFFIX .dll.a
  RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")

configure_file("${PROJECT_SOURCE_DIR}/src/frame/win32/zarvo.rc.in"
  "${PROJECT_BINARY_DIR}/zarvo.rc" @ONLY)

# The export list: the linker fails on a name without a definition.
target_sources(zarvo PRIVATE "${PROJECT_SOURCE_DIR}/src/zarvo.def" "${PROJECT_BINARY_DIR}/zarvo.rc")
target_link_options(zarvo PRIVATE "LINKER:--no-undefined" "LINKER:--exclude-all-symbols")

# The random seed comes from BCryptGenRandom: every build of the library
# code needs bcrypt.
target_link_libraries(zarvo_deps INTERFACE bcrypt)

install(FILES src/zarvo.def DESTINATION lib RENAME Zarvo.def)

# From Linux, the test programs run under Wine through this wrapper, in a
# prefix of this build tree (scripts/test keeps a wineserver running around
# CTest; see cmake/zarvo-wine.in).
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
  set(ZARVO_WINEPREFIX "${PROJECT_BINARY_DIR}/wineprefix")
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(ZARVO_WINEARCH win64)
  else()
    set(ZARVO_WINEARCH win32)
  endif()
  configure_file("${PROJECT_SOURCE_DIR}/cmake/zarvo-wine.in" "${PROJECT_BINARY_DIR}/zarvo-wine"
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_BINARY_DIR}/zarvo-wine")
  endif()
endif()
