# The CMake package of the installed toolbox, so that an outside project's
#   find_package(vemo)
#   target_link_libraries(app PRIVATE vemo::toolbox)
# builds against <prefix>/include and <prefix>/lib. The targets are the ones
# the toolbox and platform folders put in the export set vemoTargets.
include(CMakePackageConfigHelpers)

set(VEMO_PACKAGE_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vemo)

install(EXPORT vemoTargets
    NAMESPACE vemo::
    DESTINATION ${VEMO_PACKAGE_DESTINATION})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vemoConfig.cmake.in
    ${PROJECT_BINARY_DIR}/vemoConfig.cmake
    INSTALL_DESTINATION ${VEMO_PACKAGE_DESTINATION})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vemoConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)

install(FILES
    ${PROJECT_BINARY_DIR}/vemoConfig.cmake
    ${PROJECT_BINARY_DIR}/vemoConfigVersion.cmake
    DESTINATION ${VEMO_PACKAGE_DESTINATION})
