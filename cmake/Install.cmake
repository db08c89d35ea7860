include(CMakePackageConfigHelpers)

install(TARGETS Qorvane EXPORT QorvaneTargets)
install(DIRECTORY include/Qorvane TYPE INCLUDE)

# No dependency shows in the interface, so the exported target is the whole package.
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Qorvane)
install(EXPORT QorvaneTargets NAMESPACE Qorvane:: FILE QorvaneConfig.cmake DESTINATION ${package_dir})
write_basic_package_version_file(QorvaneConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QorvaneConfigVersion.cmake DESTINATION ${package_dir})

# Relative to the .pc file, so that it holds for any `cmake --install --prefix`.
file(RELATIVE_PATH pc_includedir ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/qorvane.pc.in qorvane.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qorvane.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
