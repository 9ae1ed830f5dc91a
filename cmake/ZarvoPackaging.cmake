# What `cmake --install` puts in place: the header, the shared library with
# its SONAME links, a CMake package (find_package(Zarvo) -> Zarvo::zarvo),
# zarvo.pc for pkg-config, (from tools/zarvo) the tool and its man page, and
# (from bindings/python) the Python package.
include(CMakePackageConfigHelpers)

set(ZARVO_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/Zarvo")

install(TARGETS zarvo EXPORT ZarvoTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES include/zarvo.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT ZarvoTargets NAMESPACE Zarvo:: DESTINATION "${ZARVO_CMAKE_DIR}")
configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/ZarvoConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/ZarvoConfig.cmake" INSTALL_DESTINATION "${ZARVO_CMAKE_DIR}")
# The C interface keeps its meaning within a major version.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/ZarvoConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/ZarvoConfig.cmake"
  "${PROJECT_BINARY_DIR}/ZarvoConfigVersion.cmake" DESTINATION "${ZARVO_CMAKE_DIR}")

# zarvo.pc finds its prefix from its own place, so the installed tree can be
# moved or installed with --prefix / DESTDIR.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(ZARVO_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(ZARVO_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(ZARVO_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH up "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
  string(REGEX REPLACE "/$" "" up "${up}")
  set(ZARVO_PC_PREFIX "\${pcfiledir}/${up}")
  set(ZARVO_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(ZARVO_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/zarvo.pc.in" "${PROJECT_BINARY_DIR}/zarvo.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/zarvo.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
