#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and uses it as another project
# would: compiles each installed header on its own (so a header including one
# that is not installed fails here), checks that <fbquery/version.h> says the
# package's version, then builds tests/install/consumer.cpp twice, with
# find_package (tests/install/cmake-consumer/) and with one plain c++ line and
# pkg-config, and runs both on a fresh embedded sample database. An installed
# shared library must export fbquery's public names only. Last, a project that
# builds fbquery with add_subdirectory (not with --shared).
# Usage: scripts/check-install.sh [BUILD_DIR]     (default: build)
#        scripts/check-install.sh --shared DIR [CXX]
#            configures and builds the library alone as a shared library in DIR
#            (kept, so that a second run only rebuilds what changed; with the
#            compiler CXX, default c++), and checks that.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

step() { echo "check-install: $*"; }
fail() {
    echo "check-install: FAILED: $*" >&2
    exit 1
}

shared=false
if [[ ${1:-} == --shared ]]; then
    shared=true
    [[ -n ${2:-} ]] || fail "--shared needs the folder to build in"
    mkdir -p "$2"
    build=$(realpath "$2")
    step "building the shared library in $build"
    {
        cmake -S "$fbquery_root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_CXX_COMPILER="${3:-c++}" -DBUILD_SHARED_LIBS=ON -DFBQUERY_WERROR=ON \
            -DFBQUERY_BUILD_TESTS=OFF -DFBQUERY_BUILD_BENCH=OFF -DFBQUERY_BUILD_FUZZ=OFF \
            -DFBQUERY_BUILD_DEMO=OFF &&
            cmake --build "$build" --parallel "$(nproc)"
    } >"$build/shared-build.log" 2>&1 </dev/null || {
        cat "$build/shared-build.log"
        fail "the shared library does not build"
    }
else
    build=$(realpath "${1:-$fbquery_root/build}")
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/fbquery-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
consumers=$fbquery_root/tests/install

step "installing $build into $prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || {
    cat "$work/install.log"
    fail "cmake --install"
}

pc=$(find "$prefix" -name fbquery.pc -path '*/pkgconfig/*')
[[ -n $pc ]] || fail "no fbquery.pc installed"
export PKG_CONFIG_PATH=$(dirname "$pc")
step "pkg-config --cflags --libs fbquery: $(pkg-config --cflags --libs fbquery)"

headers=$prefix/include/fbquery
mapfile -t installed < <(cd "$headers" && find . -name '*.h' -printf '%P\n' | sort)
((${#installed[@]} > 0)) || fail "no header installed in $headers"
for header in "${installed[@]}"; do
    printf '#include <fbquery/%s>\n' "$header" |
        c++ -std=c++17 -fsyntax-only -Wall -Wextra -Wpedantic -Werror $(pkg-config --cflags fbquery) -x c++ - ||
        fail "the installed $header does not compile on its own"
done
step "${#installed[@]} installed headers compile on their own: ${installed[*]}"

printf '#include <fbquery/fbquery.h>\n#include <cstdio>\nint main() { std::puts(FBQUERY_VERSION_STRING); }\n' |
    c++ -std=c++17 $(pkg-config --cflags fbquery) -x c++ - -o "$work/version" ||
    fail "a program printing FBQUERY_VERSION_STRING does not compile"
version=$("$work/version")
[[ $version == "$(pkg-config --modversion fbquery)" ]] ||
    fail "<fbquery/version.h> says $version, fbquery.pc $(pkg-config --modversion fbquery)"
step "<fbquery/version.h> says $version, as fbquery.pc does"

# A shared library exports the public classes and functions, and the
# functions in fbquery::detail that the headers' inline templates call;
# nothing of the implementation's own namespaces (*_internal) and nothing
# outside namespace fbquery but the weak template code of the standard library.
library=$(find "$prefix" -name 'libfbquery.so*' -type f | head -n 1)
if [[ -n $library ]]; then
    soname=$(objdump -p "$library" | awk '$1 == "SONAME" {print $2}')
    [[ $soname == libfbquery.so.* ]] || fail "$library has SONAME '$soname'"
    exported=$(nm -D --defined-only "$library" | awk '$2 ~ /^[TDBR]$/ {print $3}' | c++filt)
    stray=$(grep -vE '^(typeinfo name for |typeinfo for |vtable for )?([[:alnum:]_ ]+[ *&]+)?fbquery::' <<<"$exported" |
        grep -vE '^(typeinfo name for |typeinfo for )std::' || true)
    stray+=$(grep -E '_internal::' <<<"$exported" || true)
    [[ -z $stray ]] || fail "$library exports names that are not fbquery's public ones:
$stray"
    step "$library ($soname) exports $(wc -l <<<"$exported") names, all public"
    export LD_LIBRARY_PATH=$(dirname "$library")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
elif $shared; then
    fail "no shared library installed from $build"
fi

# Both consumers change the sample row, so each gets a database of its own.
export FIREBIRD_LOCK=$work/fb-lock
run_consumer() {
    local name=$1 program=$2 database=$work/$1.fdb output
    bash "$fbquery_root/scripts/make-sample-db.sh" "$database" >/dev/null
    output=$("$program" "$database" </dev/null) || fail "$name consumer exited with $?"
    [[ $output == "first row 7" ]] || fail "$name consumer printed '$output', not 'first row 7'"
    step "$name consumer ran: $output"
}

cmake -S "$consumers/cmake-consumer" -B "$work/cmake-consumer" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$work/cmake-consumer.log" 2>&1 &&
    cmake --build "$work/cmake-consumer" >>"$work/cmake-consumer.log" 2>&1 || {
    cat "$work/cmake-consumer.log"
    fail "the find_package consumer does not build"
}
found=$(sed -n 's/^fbquery_DIR:PATH=//p' "$work/cmake-consumer/CMakeCache.txt")
[[ $found == "$prefix"/* ]] || fail "find_package found fbquery in '$found', not under $prefix"
run_consumer find_package "$work/cmake-consumer/consumer"

# The line the README shows.
c++ -std=c++17 "$consumers/consumer.cpp" -o "$work/pkg-config-consumer" $(pkg-config --cflags --libs fbquery) ||
    fail "the pkg-config consumer does not build"
run_consumer pkg-config "$work/pkg-config-consumer"

if $shared; then
    step "passed"
    exit 0
fi

# Built inside another tree, fbquery adds nothing to that project's install.
cmake -S "$consumers/subdirectory-consumer" -B "$work/subdirectory-consumer" \
    -DFBQUERY_SOURCE_DIR="$fbquery_root" >"$work/subdirectory-consumer.log" 2>&1 &&
    cmake --build "$work/subdirectory-consumer" --parallel "$(nproc)" \
        >>"$work/subdirectory-consumer.log" 2>&1 || {
    cat "$work/subdirectory-consumer.log"
    fail "the add_subdirectory consumer does not build"
}
cmake --install "$work/subdirectory-consumer" --prefix "$work/subdirectory-prefix" >/dev/null
[[ ! -e $work/subdirectory-prefix ]] ||
    fail "add_subdirectory users get fbquery installed: $(find "$work/subdirectory-prefix" -type f)"
run_consumer add_subdirectory "$work/subdirectory-consumer/consumer"

step "passed"
