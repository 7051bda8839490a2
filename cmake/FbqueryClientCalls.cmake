# Reads support/client_calls.def, the one list of client calls, for the link
# options that route those calls into the test seam or the fuzz target's stubs.
set(FBQUERY_CLIENT_CALLS_FILE "${PROJECT_SOURCE_DIR}/support/client_calls.def")

# fbquery_wrapped_calls(<variable> <seam|fuzz>)
# Sets <variable> to the names of the calls to wrap: for the seam every call
# but the unwrapped ones, for the fuzz target the stubbed ones. A line that
# starts an entry but does not parse stops the configuration.
function(fbquery_wrapped_calls variable user)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${FBQUERY_CLIENT_CALLS_FILE}")
    file(STRINGS "${FBQUERY_CLIENT_CALLS_FILE}" entries REGEX "^FBQUERY_CLIENT_CALL\\(")
    set(entry_pattern
        "^FBQUERY_CLIENT_CALL\\([A-Za-z0-9]+, (client|memory), (generated|handwritten|alias|unwrapped), (status|null|none), (stubbed|real), [^,]+, ([A-Za-z_][A-Za-z0-9_]*), \\(.*\\), \\(.*\\)\\)$")
    set(names "")
    foreach(entry IN LISTS entries)
        if(NOT entry MATCHES "${entry_pattern}")
            message(FATAL_ERROR "${FBQUERY_CLIENT_CALLS_FILE}: cannot read the entry\n  ${entry}")
        endif()
        set(family "${CMAKE_MATCH_1}")
        set(wrapper "${CMAKE_MATCH_2}")
        set(fuzz "${CMAKE_MATCH_4}")
        set(name "${CMAKE_MATCH_5}")
        if(fuzz STREQUAL "stubbed" AND NOT family STREQUAL "client")
            message(FATAL_ERROR "${FBQUERY_CLIENT_CALLS_FILE}: ${name}: the fuzz target stubs client calls only")
        endif()
        if(user STREQUAL "seam" AND NOT wrapper STREQUAL "unwrapped")
            list(APPEND names "${name}")
        elseif(user STREQUAL "fuzz" AND fuzz STREQUAL "stubbed")
            list(APPEND names "${name}")
        elseif(NOT user MATCHES "^(seam|fuzz)$")
            message(FATAL_ERROR "fbquery_wrapped_calls: wraps for seam or fuzz, not ${user}")
        endif()
    endforeach()
    if(NOT names)
        message(FATAL_ERROR "${FBQUERY_CLIENT_CALLS_FILE}: no call to wrap for ${user}")
    endif()
    set(${variable} "${names}" PARENT_SCOPE)
endfunction()
