# What `cmake --install` puts into the prefix for projects built on the shell: the public
# headers, the libraries, the web-process extension (each app installs its own copy of it), the
# build step, the permission manifests, the CMake package and the pkg-config files.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(windhover_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Windhover)
set(windhover_data_dir ${CMAKE_INSTALL_DATADIR}/windhover)

install(DIRECTORY include/windhover DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING
        PATTERN "*.hpp")
install(FILES ${PROJECT_BINARY_DIR}/include/windhover/shell_version.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/windhover)
set(windhover_installed windhover windhover_core)
foreach(service IN LISTS windhover_services)
  install(DIRECTORY ../services/${service} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/windhover/services
          FILES_MATCHING PATTERN "*.hpp" PATTERN permissions EXCLUDE)
  install(DIRECTORY ../services/${service}/permissions/
          DESTINATION ${windhover_data_dir}/permissions/${service})
  list(APPEND windhover_installed windhover_${service})
endforeach()
install(DIRECTORY permissions/ DESTINATION ${windhover_data_dir}/permissions/shell)
if(TARGET windhover_web_extension)
  list(APPEND windhover_installed windhover_web_extension)
endif()
if(TARGET windhover-codegen)
  set_target_properties(windhover-codegen PROPERTIES EXPORT_NAME codegen)
  list(APPEND windhover_installed windhover-codegen)
endif()
install(TARGETS ${windhover_installed} EXPORT WindhoverTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/windhover
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT WindhoverTargets NAMESPACE Windhover:: DESTINATION ${windhover_cmake_dir})

configure_package_config_file(cmake/WindhoverConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/WindhoverConfig.cmake
                              INSTALL_DESTINATION ${windhover_cmake_dir}
                              PATH_VARS windhover_data_dir)
# Within a major version the headers and formats only grow.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/WindhoverConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/WindhoverConfig.cmake
              ${PROJECT_BINARY_DIR}/WindhoverConfigVersion.cmake cmake/WindhoverApp.cmake
        DESTINATION ${windhover_cmake_dir})

# pkg-config: the shell in windhover.pc, each service in windhover-<service>.pc on top of it.
# The libraries are static, so what they are built on is required outright, not privately.
set(windhover_pc_requires "libbrotlidec nlohmann_json")
if(NOT WIN32)
  string(APPEND windhover_pc_requires " gtk+-3.0 webkit2gtk-4.1")
endif()
configure_file(cmake/windhover.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/windhover.pc @ONLY)
foreach(service IN LISTS windhover_services)
  configure_file(cmake/windhover-service.pc.in
                 ${PROJECT_BINARY_DIR}/pkgconfig/windhover-${service}.pc @ONLY)
endforeach()
install(DIRECTORY ${PROJECT_BINARY_DIR}/pkgconfig/ DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
install(FILES LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/windhover)
