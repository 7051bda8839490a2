# What the library target fbquery (src/CMakeLists.txt) gets beside its sources:
# - <fbquery/version.h>, made from include/fbquery/version.h.in with the
#   project version, and <fbquery/export.h> (FBQUERY_EXPORT, GenerateExportHeader),
#   both generated into <build>/include/fbquery/ and installed beside the others;
# - C++17 asked of everything that links it (cxx_std_17);
# - as a shared library (BUILD_SHARED_LIBS=ON): hidden visibility, so that only
#   what the public headers mark FBQUERY_EXPORT is exported, and a SOVERSION
#   (MAJOR.MINOR: before 1.0 a minor version may break callers, as the package's
#   SameMinorVersion compatibility says);
# - fbquery_testable, the library as the tests, benchmarks, fuzz replay and demo
#   link it: always a static archive. They reach internal pieces (hidden in a
#   shared library), and the tests' fault seam wraps the library's client calls
#   at link time (--wrap), which only reaches calls linked into the program. In
#   a shared build that is fbquery_static, compiled from fbquery's own sources;
#   the examples and the docs' examples link fbquery itself.
include(GenerateExportHeader)

configure_file("${FBQUERY_INCLUDE_DIR}/fbquery/version.h.in"
               "${FBQUERY_GENERATED_INCLUDE_DIR}/fbquery/version.h" @ONLY)
generate_export_header(fbquery
    BASE_NAME fbquery
    EXPORT_FILE_NAME "${FBQUERY_GENERATED_INCLUDE_DIR}/fbquery/export.h")
set_target_properties(fbquery PROPERTIES FBQUERY_GENERATED_HEADERS "fbquery/version.h;fbquery/export.h")

target_include_directories(fbquery PUBLIC $<BUILD_INTERFACE:${FBQUERY_GENERATED_INCLUDE_DIR}>)
target_compile_features(fbquery PUBLIC cxx_std_17)

get_target_property(_fbquery_type fbquery TYPE)
if(_fbquery_type STREQUAL "SHARED_LIBRARY")
    set_target_properties(fbquery PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        VERSION "${PROJECT_VERSION}"
        SOVERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
endif()

if(NOT _fbquery_type STREQUAL "SHARED_LIBRARY")
    add_library(fbquery_testable ALIAS fbquery)
elseif(FBQUERY_BUILD_TESTS OR FBQUERY_BUILD_BENCH OR FBQUERY_BUILD_FUZZ OR FBQUERY_BUILD_DEMO)
    get_target_property(_fbquery_sources fbquery SOURCES)
    get_target_property(_fbquery_source_dir fbquery SOURCE_DIR)
    set(_fbquery_static_sources "")
    foreach(source IN LISTS _fbquery_sources)
        get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${_fbquery_source_dir}")
        list(APPEND _fbquery_static_sources "${source}")
    endforeach()
    add_library(fbquery_static STATIC ${_fbquery_static_sources})
    foreach(property IN ITEMS INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES
                              COMPILE_DEFINITIONS INTERFACE_COMPILE_DEFINITIONS
                              COMPILE_OPTIONS INTERFACE_COMPILE_OPTIONS
                              COMPILE_FEATURES INTERFACE_COMPILE_FEATURES
                              LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
        get_target_property(_fbquery_value fbquery ${property})
        if(_fbquery_value)
            set_property(TARGET fbquery_static PROPERTY ${property} "${_fbquery_value}")
        endif()
    endforeach()
    add_library(fbquery_testable ALIAS fbquery_static)
endif()
