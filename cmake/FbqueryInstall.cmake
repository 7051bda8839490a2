# Installs the library, its public headers and a package config, so that
# find_package(fbquery) yields fbquery::fbquery.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS fbquery EXPORT fbqueryTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES src/connection/database.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/fbquery/connection)
install(FILES src/query/query.h src/query/parameter.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/fbquery/query)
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
