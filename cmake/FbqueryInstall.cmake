# Installs the library, its public headers (src/CMakeLists.txt lists them), a
# CMake package config, so that find_package(fbquery) yields fbquery::fbquery.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(FBQUERY_INSTALL_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/fbquery")
install(TARGETS fbquery EXPORT fbqueryTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${FBQUERY_INSTALL_INCLUDEDIR})
get_target_property(_fbquery_headers fbquery FBQUERY_PUBLIC_HEADERS)
get_target_property(_fbquery_source_dir fbquery SOURCE_DIR)
foreach(_header IN LISTS _fbquery_headers)
    get_filename_component(_folder "${_header}" DIRECTORY)
    install(FILES "${_fbquery_source_dir}/${_header}"
            DESTINATION "${FBQUERY_INSTALL_INCLUDEDIR}/${_folder}")
endforeach()

install(EXPORT fbqueryTargets NAMESPACE fbquery::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/fbquery)
configure_package_config_file(cmake/fbqueryConfig.cmake.in
        ${CMAKE_CURRENT_BINARY_DIR}/fbqueryConfig.cmake
        INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/fbquery)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/fbqueryConfigVersion.cmake
        COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/fbqueryConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/fbqueryConfigVersion.cmake
              cmake/FindFirebird.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/fbquery)

