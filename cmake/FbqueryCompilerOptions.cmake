# Warnings go on an interface target that each of our targets links, so that a
# parent project's flags are left alone.
add_library(fbquery_warnings INTERFACE)
if(MSVC)
    target_compile_options(fbquery_warnings INTERFACE /W4 $<$<BOOL:${FBQUERY_WERROR}>:/WX>)
else()
    target_compile_options(fbquery_warnings INTERFACE
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wswitch-enum
        $<$<BOOL:${FBQUERY_WERROR}>:-Werror>)
endif()

# Sanitizers must cover every object of a test binary, so they apply globally:
# only at the top level. Below a parent project its own flags decide, and
# FBQUERY_SANITIZE is ignored (the tests' sanitizer settings read it too).
if(FBQUERY_SANITIZE AND NOT FBQUERY_TOP_LEVEL)
    message(STATUS "fbquery: FBQUERY_SANITIZE is ignored below the top-level project")
    set(FBQUERY_SANITIZE "")
endif()
if(FBQUERY_SANITIZE)
    string(REPLACE ";" "," _fbquery_sanitizers "${FBQUERY_SANITIZE}")
    add_compile_options(-fsanitize=${_fbquery_sanitizers} -fno-omit-frame-pointer
                        -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${_fbquery_sanitizers})
endif()

# ThreadSanitizer's run-time options for the programs the tests run; why each
# entry of tests/tsan.supp is there is said in that file. The lock-order check
# is off where the embedded engine runs in the process: the engine holds more
# recursive locks at once than the check can follow, which stops the program
# (a CHECK failure in sanitizer_deadlock_detector.h).
if("thread" IN_LIST FBQUERY_SANITIZE)
    set(FBQUERY_TSAN_OPTIONS
        "suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp:print_suppressions=0:second_deadlock_stack=1")
    set(FBQUERY_TSAN_EMBEDDED_OPTIONS "${FBQUERY_TSAN_OPTIONS}:detect_deadlocks=0")
    # tests/tsan.supp names the engine plugin in a called_from_lib entry, and
    # ThreadSanitizer stops a program once such a library is unloaded, as the
    # client library does with the plugin during a run of the tests.
    # Linked into every program, the plugin stays loaded for the whole run.
    find_library(FBQUERY_TSAN_ENGINE_LIBRARY NAMES Engine12
                 PATHS "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/firebird/3.0/plugins"
                       /opt/firebird/plugins
                 NO_DEFAULT_PATH DOC "Firebird's embedded engine plugin, kept loaded under ThreadSanitizer")
    if(NOT FBQUERY_TSAN_ENGINE_LIBRARY)
        message(FATAL_ERROR "FBQUERY_SANITIZE=thread: Firebird's engine plugin libEngine12.so was "
                            "not found; install firebird3.0-server-core or set FBQUERY_TSAN_ENGINE_LIBRARY")
    endif()
    get_filename_component(_fbquery_plugin_folder "${FBQUERY_TSAN_ENGINE_LIBRARY}" DIRECTORY)
    add_link_options("LINKER:--push-state,--no-as-needed" "${FBQUERY_TSAN_ENGINE_LIBRARY}"
                     "LINKER:--pop-state" "LINKER:-rpath,${_fbquery_plugin_folder}")
endif()
