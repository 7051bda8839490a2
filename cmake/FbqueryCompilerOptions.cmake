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

# Sanitizers must cover every object of a test binary, so they apply globally.
if(FBQUERY_SANITIZE)
    string(REPLACE ";" "," _fbquery_sanitizers "${FBQUERY_SANITIZE}")
    add_compile_options(-fsanitize=${_fbquery_sanitizers} -fno-omit-frame-pointer
                        -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${_fbquery_sanitizers})
endif()
