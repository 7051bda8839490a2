# The API reference: `cmake --build build --target docs` runs Doxygen over the
# public headers (docs/Doxyfile.in) into build/docs/reference/html/. Any
# warning, an undocumented public declaration included, fails it; the tests
# run the same check (ctest docs.reference, docs/CMakeLists.txt). The target is
# made at the top level only: a parent project may have a docs target of its own.
find_package(Doxygen QUIET)

# fbquery_doxyfile(<output folder> <variable>): writes a Doxyfile whose output
# goes into the folder, and sets <variable> to its path.
function(fbquery_doxyfile folder variable)
    set(FBQUERY_DOCS_OUTPUT "${folder}")
    configure_file("${PROJECT_SOURCE_DIR}/docs/Doxyfile.in" "${folder}/Doxyfile" @ONLY)
    set(${variable} "${folder}/Doxyfile" PARENT_SCOPE)
endfunction()

if(NOT FBQUERY_TOP_LEVEL)
    return()
endif()
if(NOT DOXYGEN_EXECUTABLE)
    add_custom_target(docs
        COMMAND "${CMAKE_COMMAND}" -E echo "docs: doxygen not found (Debian: apt-get install doxygen)"
        COMMAND "${CMAKE_COMMAND}" -E false
        VERBATIM)
    return()
endif()
fbquery_doxyfile("${PROJECT_BINARY_DIR}/docs/reference" _fbquery_doxyfile)
file(GLOB_RECURSE _fbquery_documented_headers CONFIGURE_DEPENDS
     "${PROJECT_SOURCE_DIR}/include/fbquery/*.h")
add_custom_target(docs
    COMMAND "${DOXYGEN_EXECUTABLE}" "${_fbquery_doxyfile}"
    COMMAND "${CMAKE_COMMAND}" -E echo "docs: ${PROJECT_BINARY_DIR}/docs/reference/html/index.html"
    DEPENDS ${_fbquery_documented_headers}
    COMMENT "Doxygen over include/fbquery/"
    VERBATIM)
