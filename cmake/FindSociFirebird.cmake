# Finds SOCI's core library and its Firebird backend, for the benchmark peer.
# Debian 12 (libsoci-dev 4.0.3, libsoci-firebird4.0, libboost-dev) ships no
# CMake package file and no pkg-config file for SOCI, so this looks for the
# headers and libraries themselves. SOCI's installed soci-config.h defines
# SOCI_HAVE_BOOST, so its headers include Boost.Fusion: the Boost headers are
# required too.
#
# Yields SociFirebird_FOUND, SociFirebird_VERSION (from soci/version.h) and the
# imported targets Soci::core and Soci::firebird (which brings Soci::core and
# Firebird::fbclient). Find the Firebird package first.
find_path(SociFirebird_INCLUDE_DIR soci/firebird/soci-firebird.h)
find_path(SociFirebird_BOOST_INCLUDE_DIR boost/fusion/algorithm/iteration/for_each.hpp)
find_library(SociFirebird_CORE_LIBRARY NAMES soci_core)
find_library(SociFirebird_LIBRARY NAMES soci_firebird)

if(SociFirebird_INCLUDE_DIR AND EXISTS "${SociFirebird_INCLUDE_DIR}/soci/version.h")
    file(STRINGS "${SociFirebird_INCLUDE_DIR}/soci/version.h" _soci_version_line
         REGEX "^#define SOCI_VERSION [0-9]+")
    string(REGEX REPLACE "^#define SOCI_VERSION ([0-9]+).*" "\\1" _soci_version "${_soci_version_line}")
    if(_soci_version)
        math(EXPR _soci_major "${_soci_version} / 100000")
        math(EXPR _soci_minor "${_soci_version} / 100 % 1000")
        math(EXPR _soci_patch "${_soci_version} % 100")
        set(SociFirebird_VERSION "${_soci_major}.${_soci_minor}.${_soci_patch}")
    endif()
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(SociFirebird
    REQUIRED_VARS SociFirebird_LIBRARY SociFirebird_CORE_LIBRARY SociFirebird_INCLUDE_DIR
                  SociFirebird_BOOST_INCLUDE_DIR Firebird_LIBRARY
    VERSION_VAR SociFirebird_VERSION)

if(SociFirebird_FOUND AND NOT TARGET Soci::firebird)
    add_library(Soci::core UNKNOWN IMPORTED)
    set_target_properties(Soci::core PROPERTIES
        IMPORTED_LOCATION "${SociFirebird_CORE_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${SociFirebird_INCLUDE_DIR};${SociFirebird_BOOST_INCLUDE_DIR}")
    add_library(Soci::firebird UNKNOWN IMPORTED)
    set_target_properties(Soci::firebird PROPERTIES
        IMPORTED_LOCATION "${SociFirebird_LIBRARY}"
        INTERFACE_LINK_LIBRARIES "Soci::core;Firebird::fbclient")
endif()
mark_as_advanced(SociFirebird_INCLUDE_DIR SociFirebird_BOOST_INCLUDE_DIR
                 SociFirebird_CORE_LIBRARY SociFirebird_LIBRARY)
