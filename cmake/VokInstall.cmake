# cmake --install: header, both libraries, a CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)
install(TARGETS vokccq5 vokcore EXPORT vokccTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES include/vokcc.h include/vokcc_exports.inc core/vokcore.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT vokccTargets NAMESPACE vokcc:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vokcc)
configure_package_config_file(cmake/vokccConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/vokccConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vokcc)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/vokccConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vokccConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/vokccConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vokcc)
configure_file(cmake/vokcc.pc.in ${CMAKE_CURRENT_BINARY_DIR}/vokcc.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vokcc.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
