#!/usr/bin/env bash
# Checks that every tracked C++ file is laid out as .clang-format says; lists
# the files that are not and exits non-zero. With --fix, reformats them instead.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$fbquery_root"

format=$(command -v clang-format || command -v clang-format-14 || true)
if [[ -z $format ]]; then
    echo "check-format: clang-format not found (Debian: apt-get install clang-format)" >&2
    exit 1
fi

mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.h.in')
if [[ ${1:-} == --fix ]]; then
    "$format" -i "${files[@]}"
    exit 0
fi
unformatted=()
for file in "${files[@]}"; do
    if ! "$format" --dry-run --Werror "$file" >/dev/null 2>&1; then
        unformatted+=("$file")
    fi
done
if ((${#unformatted[@]} > 0)); then
    printf 'check-format: not laid out as .clang-format says: %s\n' "${unformatted[@]}" >&2
    echo "check-format: run scripts/check-format.sh --fix" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files laid out as .clang-format says"
