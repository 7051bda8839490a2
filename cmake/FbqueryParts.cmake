# Decides which optional parts this build configures. FBQUERY_BUILD_TESTS,
# FBQUERY_BUILD_BENCH and FBQUERY_BUILD_FUZZ each take AUTO, ON or OFF:
#   AUTO  the part is configured when everything it needs is found, and left
#         out otherwise; one line of the configure output names what was left
#         out and why. The default at the top level, so that a plain
#         `cmake -S . -B build` needs only a compiler, CMake and Firebird's
#         client library and headers.
#   ON    the part is configured, and a missing need stops the configure. The
#         scripts pass ON, so that CI never skips a part unnoticed.
#   OFF   the part is left out. The default below the top level.
# Afterwards each of the three variables reads ON or OFF (a normal variable
# over the cache entry), so the rest of the tree tests it with if().

if(FBQUERY_TOP_LEVEL)
    set(_fbquery_part_default AUTO)
else()
    set(_fbquery_part_default OFF)
endif()
set(FBQUERY_BUILD_TESTS ${_fbquery_part_default} CACHE STRING
    "The tests and the examples: AUTO (when their needs are found), ON or OFF")
set(FBQUERY_BUILD_BENCH ${_fbquery_part_default} CACHE STRING
    "The benchmarks (bench/): AUTO (when Google Benchmark is found), ON or OFF")
set(FBQUERY_BUILD_FUZZ ${_fbquery_part_default} CACHE STRING
    "The libFuzzer target (fuzz/): AUTO (when the compiler is clang), ON or OFF")
set_property(CACHE FBQUERY_BUILD_TESTS FBQUERY_BUILD_BENCH FBQUERY_BUILD_FUZZ
             PROPERTY STRINGS AUTO ON OFF)

# What was left out, with why: printed as one line at the end.
set(_fbquery_left_out "")

# _fbquery_choice(<variable> <out>): <out> is AUTO, ON or OFF for <variable>.
function(_fbquery_choice variable out)
    string(TOUPPER "${${variable}}" value)
    if(value STREQUAL "AUTO")
        set(${out} AUTO PARENT_SCOPE)
    elseif(value MATCHES "^(ON|YES|TRUE|Y|[1-9][0-9]*)$")
        set(${out} ON PARENT_SCOPE)
    else()
        set(${out} OFF PARENT_SCOPE)
    endif()
endfunction()

# _fbquery_decide(<variable> <what> [<missing need>...])
# Sets <variable> to ON when nothing is missing; otherwise leaves the part out
# (AUTO) or stops the configure (ON).
macro(_fbquery_decide variable what)
    set(_fbquery_missing ${ARGN})
    _fbquery_choice(${variable} _fbquery_decided)
    if(_fbquery_decided STREQUAL "OFF")
        set(${variable} OFF)
    elseif(NOT _fbquery_missing)
        set(${variable} ON)
    elseif(_fbquery_decided STREQUAL "AUTO")
        list(JOIN _fbquery_missing ", " _fbquery_missing_text)
        list(APPEND _fbquery_left_out "${what} (${_fbquery_missing_text})")
        set(${variable} OFF)
    else()
        list(JOIN _fbquery_missing "; " _fbquery_missing_text)
        message(FATAL_ERROR "${variable}=ON, but ${what} cannot be built: ${_fbquery_missing_text}")
    endif()
endmacro()

# The tests: GoogleTest, the Firebird installation's root folder (each test
# target gets a client root of its own made from it), isql-fb (the sample
# database script) and Python (the fuzz corpus check).
set(_fbquery_test_needs "")
_fbquery_choice(FBQUERY_BUILD_TESTS _fbquery_tests_choice)
if(NOT _fbquery_tests_choice STREQUAL "OFF")
    find_package(GTest QUIET)
    if(NOT TARGET GTest::gtest OR NOT TARGET GTest::gmock)
        list(APPEND _fbquery_test_needs "GoogleTest/GoogleMock not found: libgtest-dev libgmock-dev")
    endif()
    find_path(FBQUERY_FIREBIRD_ROOT firebird.msg
              PATHS "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/firebird/3.0" /opt/firebird
              NO_DEFAULT_PATH DOC "Root folder of the Firebird installation")
    if(NOT FBQUERY_FIREBIRD_ROOT)
        list(APPEND _fbquery_test_needs
             "Firebird's root folder with firebird.msg not found: firebird3.0-server-core, or set FBQUERY_FIREBIRD_ROOT")
    endif()
    find_program(FBQUERY_ISQL NAMES isql-fb isql DOC "Firebird's isql, for the sample database")
    if(NOT FBQUERY_ISQL)
        list(APPEND _fbquery_test_needs "isql-fb not found: firebird3.0-utils")
    endif()
    find_package(Python3 COMPONENTS Interpreter QUIET)
    if(NOT Python3_Interpreter_FOUND)
        list(APPEND _fbquery_test_needs "python3 not found")
    endif()
endif()
_fbquery_decide(FBQUERY_BUILD_TESTS "the tests" ${_fbquery_test_needs})

# Parts of the tests with a need of their own: the reference check (Doxygen),
# the valgrind checks and the install check (both not beside the sanitizers:
# valgrind cannot run with them, and an installed library built with them
# needs their runtime in every program that links it).
set(FBQUERY_REFERENCE_CHECK OFF)
set(FBQUERY_MEMCHECK OFF)
set(FBQUERY_INSTALL_CHECK OFF)
if(FBQUERY_BUILD_TESTS)
    find_package(Doxygen QUIET)
    set(FBQUERY_REFERENCE_CHECK ${_fbquery_tests_choice})
    if(DOXYGEN_EXECUTABLE)
        _fbquery_decide(FBQUERY_REFERENCE_CHECK "the reference check")
    else()
        _fbquery_decide(FBQUERY_REFERENCE_CHECK "the reference check" "doxygen not found")
    endif()
    if(NOT FBQUERY_SANITIZE)
        find_program(FBQUERY_VALGRIND valgrind)
        set(FBQUERY_MEMCHECK ${_fbquery_tests_choice})
        if(FBQUERY_VALGRIND)
            _fbquery_decide(FBQUERY_MEMCHECK "the valgrind checks")
        else()
            _fbquery_decide(FBQUERY_MEMCHECK "the valgrind checks" "valgrind not found")
        endif()
        if(FBQUERY_INSTALL)
            find_program(FBQUERY_PKG_CONFIG NAMES pkg-config pkgconf)
            set(FBQUERY_INSTALL_CHECK ${_fbquery_tests_choice})
            if(FBQUERY_PKG_CONFIG)
                _fbquery_decide(FBQUERY_INSTALL_CHECK "the install check")
            else()
                _fbquery_decide(FBQUERY_INSTALL_CHECK "the install check" "pkg-config not found: pkgconf")
            endif()
        endif()
    endif()
endif()

set(_fbquery_bench_needs "")
_fbquery_choice(FBQUERY_BUILD_BENCH _fbquery_bench_choice)
if(NOT _fbquery_bench_choice STREQUAL "OFF")
    find_package(benchmark QUIET)
    if(NOT benchmark_FOUND)
        list(APPEND _fbquery_bench_needs "Google Benchmark not found: libbenchmark-dev")
    endif()
endif()
_fbquery_decide(FBQUERY_BUILD_BENCH "the benchmarks" ${_fbquery_bench_needs})
# SOCI is a peer the benchmarks compare with: without it they run without its cases.
if(FBQUERY_BUILD_BENCH)
    find_package(SociFirebird 4.0 QUIET)
    if(NOT SociFirebird_FOUND)
        list(APPEND _fbquery_left_out
             "the benchmarks' SOCI cases (SOCI's Firebird backend not found: libsoci-dev libsoci-firebird4.0 libboost-dev)")
    endif()
endif()

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    _fbquery_decide(FBQUERY_BUILD_FUZZ "the fuzz target")
else()
    _fbquery_decide(FBQUERY_BUILD_FUZZ "the fuzz target"
                    "libFuzzer needs clang, the compiler is ${CMAKE_CXX_COMPILER_ID}: CXX=clang++")
endif()

if(_fbquery_left_out)
    list(JOIN _fbquery_left_out "; " _fbquery_left_out_text)
    message(STATUS "fbquery: left out ${_fbquery_left_out_text}")
endif()
