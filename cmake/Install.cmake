# cmake --install: library, public headers, CMake package and pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS spectrum_analyzer spectrum_analyzer_static
  EXPORT spectrum_analyzerTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/spectrum_analyzer)
install(EXPORT spectrum_analyzerTargets
  NAMESPACE spectrum_analyzer::
  DESTINATION ${_package_dir})

configure_package_config_file(cmake/spectrum_analyzerConfig.cmake.in
  ${PROJECT_BINARY_DIR}/spectrum_analyzerConfig.cmake
  INSTALL_DESTINATION ${_package_dir})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/spectrum_analyzerConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/spectrum_analyzerConfig.cmake
  ${PROJECT_BINARY_DIR}/spectrum_analyzerConfigVersion.cmake
  DESTINATION ${_package_dir})

# The pkg-config file finds the prefix from its own place, so that an
# installation can be moved or made with cmake --install --prefix.
file(RELATIVE_PATH PKG_CONFIG_TO_PREFIX
  "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
# A static link also needs what the library itself links: threads, the C++
# runtime and the maths library.
set(PKG_CONFIG_LIBS_PRIVATE "-lpthread -lstdc++ -lm")
configure_file(cmake/spectrum_analyzer.pc.in
  ${PROJECT_BINARY_DIR}/spectrum_analyzer.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/spectrum_analyzer.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
