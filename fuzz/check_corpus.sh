#!/usr/bin/env bash
# Checks the committed fuzz/corpus/ against fuzz/make_corpus.py (ctest runs it):
#   check_corpus.sh bytes PYTHON          the generator writes exactly the committed
#                                         files, byte for byte, no more and no fewer
#   check_corpus.sh fields PYTHON REPLAY  the fuzz target's parser (REPLAY is
#                                         fbquery_fuzz_replay) reads every committed
#                                         seed with the fields the generator meant
# After a change to the seeds or the layout: python3 fuzz/make_corpus.py
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mode=${1:?bytes or fields} python=${2:?python3}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case $mode in
bytes)
    "$python" "$here/make_corpus.py" "$work/corpus"
    diff -r "$work/corpus" "$here/corpus"
    ;;
fields)
    replay=${3:?fbquery_fuzz_replay}
    "$python" "$here/make_corpus.py" --describe >"$work/generated"
    "$replay" --describe "$here/corpus" >"$work/parsed"
    diff "$work/generated" "$work/parsed"
    ;;
*)
    echo "check_corpus.sh: bytes or fields, not $mode" >&2
    exit 2
    ;;
esac
echo "check_corpus.sh: $mode agree"
