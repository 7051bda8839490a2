# Installs the library, its public headers (src/CMakeLists.txt lists them) as
# they lie under include/ and the generated ones (version.h, export.h:
# cmake/FbqueryLibrary.cmake), a
# CMake package config, so that find_package(fbquery) yields fbquery::fbquery,
# and a pkg-config file, fbquery.pc, for other build systems.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS fbquery EXPORT fbqueryTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
get_target_property(_fbquery_headers fbquery FBQUERY_PUBLIC_HEADERS)
foreach(_header IN LISTS _fbquery_headers)
    get_filename_component(_folder "${_header}" DIRECTORY)
    install(FILES "${FBQUERY_INCLUDE_DIR}/${_header}"
            DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/${_folder}")
endforeach()
get_target_property(_fbquery_generated_headers fbquery FBQUERY_GENERATED_HEADERS)
foreach(_header IN LISTS _fbquery_generated_headers)
    get_filename_component(_folder "${_header}" DIRECTORY)
    install(FILES "${FBQUERY_GENERATED_INCLUDE_DIR}/${_header}"
            DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/${_folder}")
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

# fbquery.pc finds the prefix from its own folder when the install folders are
# relative to it, so the installed tree can be moved, and installed with
# --prefix, as it is. The library is a static archive by default: Firebird's
# client library goes in Libs after it (not Libs.private), so that a plain
# `c++ app.cpp $(pkg-config --cflags --libs fbquery)` links (a shared fbquery
# needs no more than that either).
set(_fbquery_pc_folder "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(FBQUERY_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
    set(FBQUERY_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
    set(FBQUERY_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
    file(RELATIVE_PATH _fbquery_pc_up "/${_fbquery_pc_folder}" "/")
    string(REGEX REPLACE "/$" "" _fbquery_pc_up "${_fbquery_pc_up}")
    set(FBQUERY_PC_PREFIX "\${pcfiledir}/${_fbquery_pc_up}")
    set(FBQUERY_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
    set(FBQUERY_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
# Firebird has no .pc file of its own: its folders are named only when the
# compiler would not search them anyway.
set(FBQUERY_PC_FIREBIRD_CFLAGS "")
if(NOT Firebird_INCLUDE_DIR IN_LIST CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    set(FBQUERY_PC_FIREBIRD_CFLAGS " -I${Firebird_INCLUDE_DIR}")
endif()
get_filename_component(_fbquery_fbclient_folder "${Firebird_LIBRARY}" DIRECTORY)
set(FBQUERY_PC_FIREBIRD_LIBS " -lfbclient -pthread")
if(NOT _fbquery_fbclient_folder IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
    set(FBQUERY_PC_FIREBIRD_LIBS " -L${_fbquery_fbclient_folder} -lfbclient -pthread")
endif()
configure_file(cmake/fbquery.pc.in ${CMAKE_CURRENT_BINARY_DIR}/fbquery.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/fbquery.pc DESTINATION ${_fbquery_pc_folder})
