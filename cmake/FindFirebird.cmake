# Finds the Firebird client library (libfbclient) and its ibase.h.
# Yields Firebird_FOUND, Firebird_INCLUDE_DIRS, Firebird_LIBRARIES and the
# imported target Firebird::fbclient. fb_config, when present, gives the hints.
find_program(Firebird_CONFIG_EXECUTABLE fb_config)
set(_firebird_include_hint "")
set(_firebird_library_hint "")
if(Firebird_CONFIG_EXECUTABLE)
    execute_process(COMMAND ${Firebird_CONFIG_EXECUTABLE} --cflags
                    OUTPUT_VARIABLE _firebird_cflags OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
    execute_process(COMMAND ${Firebird_CONFIG_EXECUTABLE} --libs
                    OUTPUT_VARIABLE _firebird_libs OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
    string(REGEX MATCHALL "-I[^ ]+" _firebird_include_flags "${_firebird_cflags}")
    foreach(_flag IN LISTS _firebird_include_flags)
        string(SUBSTRING "${_flag}" 2 -1 _dir)
        list(APPEND _firebird_include_hint "${_dir}")
    endforeach()
    string(REGEX MATCHALL "-L[^ ]+" _firebird_library_flags "${_firebird_libs}")
    foreach(_flag IN LISTS _firebird_library_flags)
        string(SUBSTRING "${_flag}" 2 -1 _dir)
        list(APPEND _firebird_library_hint "${_dir}")
    endforeach()
endif()

find_path(Firebird_INCLUDE_DIR ibase.h HINTS ${_firebird_include_hint} PATH_SUFFIXES firebird)
find_library(Firebird_LIBRARY NAMES fbclient HINTS ${_firebird_library_hint})

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Firebird REQUIRED_VARS Firebird_LIBRARY Firebird_INCLUDE_DIR)

if(Firebird_FOUND)
    set(Firebird_INCLUDE_DIRS ${Firebird_INCLUDE_DIR})
    set(Firebird_LIBRARIES ${Firebird_LIBRARY})
    if(NOT TARGET Firebird::fbclient)
        add_library(Firebird::fbclient UNKNOWN IMPORTED)
        set_target_properties(Firebird::fbclient PROPERTIES
            IMPORTED_LOCATION "${Firebird_LIBRARY}"
            INTERFACE_INCLUDE_DIRECTORIES "${Firebird_INCLUDE_DIR}")
    endif()
endif()
mark_as_advanced(Firebird_CONFIG_EXECUTABLE Firebird_INCLUDE_DIR Firebird_LIBRARY)
