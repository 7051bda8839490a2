# Firebird 5.0 beside Firebird 3.0 in the test tree (docs/firebird5.md). With
# FBQUERY_FIREBIRD5=ON every database test, docs example and valgrind check is
# registered a second time, label fb5, with the client and embedded engine of
# FBQUERY_FIREBIRD5_RUNTIME (the runtime folder of PyPI's firebird-embedded
# wheel, which scripts/install.sh puts under .fb5/): <name>.fb5.embedded on
# Firebird 5's engine, <name>.fb5.server with Firebird 5's client against the
# Firebird 3 server. Off by default: the Firebird 3 entries stay as they are.
option(FBQUERY_FIREBIRD5 "Run the database tests a second time on Firebird 5 (label fb5)" OFF)
set(FBQUERY_FIREBIRD5_RUNTIME "${PROJECT_SOURCE_DIR}/.fb5/site/firebird/embedded/runtime"
    CACHE PATH "Runtime folder of Firebird 5 (libfbclient.so.2, plugins/libEngine13.so)")
if(FBQUERY_FIREBIRD5 AND NOT EXISTS "${FBQUERY_FIREBIRD5_RUNTIME}/plugins/libEngine13.so")
    message(FATAL_ERROR "FBQUERY_FIREBIRD5=ON, but ${FBQUERY_FIREBIRD5_RUNTIME} holds no "
                        "plugins/libEngine13.so: run scripts/install.sh, or set FBQUERY_FIREBIRD5_RUNTIME")
endif()

# fbquery_client_root(<variable> <name> <installation> <provider>)
# Makes ${PROJECT_BINARY_DIR}/fb-root-<name>, a client root (FIREBIRD) that
# shares the installation's messages, character sets, time zones and plugins
# but allows one provider, and sets <variable> to it. A failed embedded attach
# then never falls through to the Loopback provider and so to the server, and a
# server test never opens a file in-process. The client's log, firebird.log,
# is written there rather than into the installation.
function(fbquery_client_root variable name installation provider)
    set(root "${PROJECT_BINARY_DIR}/fb-root-${name}")
    file(MAKE_DIRECTORY "${root}")
    file(GLOB entries RELATIVE "${installation}" "${installation}/*")
    list(REMOVE_ITEM entries firebird.conf firebird.log intl)
    foreach(entry IN LISTS entries)
        file(CREATE_LINK "${installation}/${entry}" "${root}/${entry}" SYMBOLIC)
    endforeach()
    # When the character set module is a link, the embedded engine knows only
    # the sets built into it (NONE, OCTETS, ASCII, the Unicode ones): copy it.
    file(REMOVE "${root}/intl")
    file(MAKE_DIRECTORY "${root}/intl")
    file(GLOB intl_entries RELATIVE "${installation}/intl" "${installation}/intl/*")
    foreach(entry IN LISTS intl_entries)
        if(entry MATCHES "\\.so$" OR entry STREQUAL "fbintl")
            file(COPY "${installation}/intl/${entry}" DESTINATION "${root}/intl")
        else()
            file(CREATE_LINK "${installation}/intl/${entry}" "${root}/intl/${entry}" SYMBOLIC)
        endif()
    endforeach()
    file(WRITE "${root}/firebird.conf" "Providers = ${provider}\n")
    set(${variable} "${root}" PARENT_SCOPE)
endfunction()

if(FBQUERY_FIREBIRD5)
    # Firebird 5's engine plugin is Engine13 (Firebird 3's Engine12).
    fbquery_client_root(_fbquery_fb5.embedded_root fb5.embedded
                        "${FBQUERY_FIREBIRD5_RUNTIME}" Engine13)
    fbquery_client_root(_fbquery_fb5.server_root fb5.server
                        "${FBQUERY_FIREBIRD5_RUNTIME}" Remote)
    # A lock folder per test: Firebird 5 keeps each database's lock and
    # transaction-state memory there, named after the file's device and inode,
    # and a process that ends with an attachment open holds them a moment
    # longer; a new database file of another test that got the freed inode
    # would join the old states. fbquery_firebird5_lock(<variable> <test>)
    # makes the folder and sets <variable> to it.
    function(fbquery_firebird5_lock variable test)
        set(lock "${PROJECT_BINARY_DIR}/fb5-lock/${test}")
        file(MAKE_DIRECTORY "${lock}")
        set(${variable} "${lock}" PARENT_SCOPE)
    endfunction()
    # The client library first: the programs link Debian's Firebird 3
    # libfbclient.so.2, which this replaces at run time. The wheel's engine
    # finds its libtomcrypt.so.1 on this path as well.
    set(FBQUERY_FIREBIRD5_LIBRARY_PATH "LD_LIBRARY_PATH=${FBQUERY_FIREBIRD5_RUNTIME}")
    # Under the sanitizers a program on Firebird 5's engine preloads the engine
    # plugin and the character set module, so that they stay loaded to the end.
    # AddressSanitizer: each carries its own libstdc++, whose exception
    # emergency pool (72,704 bytes) LeakSanitizer reports once the client has
    # unloaded the module at exit, from a module it can then no longer name: no
    # suppression can match that. ThreadSanitizer: tests/tsan.supp names the
    # plugin in a called_from_lib entry, and the sanitizer stops a program once
    # such a library is unloaded (Firebird 3's plugin is linked in instead:
    # cmake/FbqueryCompilerOptions.cmake). The sanitizer's own runtime, when a
    # shared library, must come first. FBQUERY_FIREBIRD5_EMBEDDED_PRELOAD is the
    # variable, or empty.
    set(FBQUERY_FIREBIRD5_EMBEDDED_PRELOAD "")
    set(runtime "")
    if("address" IN_LIST FBQUERY_SANITIZE)
        set(runtime libasan.so)
    elseif("thread" IN_LIST FBQUERY_SANITIZE)
        set(runtime libtsan.so)
    endif()
    if(runtime)
        set(preload "${_fbquery_fb5.embedded_root}/plugins/libEngine13.so"
                    "${_fbquery_fb5.embedded_root}/intl/fbintl")
        execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${runtime}
                        OUTPUT_VARIABLE runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(IS_ABSOLUTE "${runtime}" AND EXISTS "${runtime}")
            list(PREPEND preload "${runtime}")
        endif()
        list(JOIN preload ":" preload)
        set(FBQUERY_FIREBIRD5_EMBEDDED_PRELOAD "LD_PRELOAD=${preload}")
    endif()
endif()
