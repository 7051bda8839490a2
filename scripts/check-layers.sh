#!/usr/bin/env bash
# Checks the layers of src/ from the sources' includes: a folder includes only
# folders of its own layer or below (docs/building.md lists them), no two
# folders include each other, and every folder has a layer. Prints each
# offending include and exits non-zero when there is one.
#
# Usage: scripts/check-layers.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$fbquery_root/src"

# Bottom to top.
declare -A layer=(
    [platform]=0
    [coding]=1
    [status]=2 [parameter_block]=2 [calls]=2
    [statement]=3 [transaction]=3
    [query]=4 [batch]=4 [blob]=4 [database]=4 [event]=4
    [service]=4 [typed]=4 [error]=4 [pool]=4
)

failed=0
declare -A edges=()
while IFS= read -r line; do
    file=${line%%:*}
    target=${line#*\"}
    target=${target%%/*}
    folder=${file%%/*}
    [[ $folder == "$target" ]] && continue
    for name in "$folder" "$target"; do
        if [[ -z ${layer[$name]+set} ]]; then
            echo "check-layers: $line: folder $name has no layer" >&2
            failed=1
            continue 2
        fi
    done
    if ((layer[$target] > layer[$folder])); then
        echo "check-layers: $line: $folder (layer ${layer[$folder]}) includes $target (layer ${layer[$target]})" >&2
        failed=1
    fi
    edges["$folder $target"]=$line
done < <(grep -rHo '^#include "[a-z_]*/[^"]*"' --include='*.h' --include='*.cpp' -- */ |
    sed 's/:#include /:"/; s/:""/:"/')

for edge in "${!edges[@]}"; do
    read -r from to <<<"$edge"
    if [[ -n ${edges["$to $from"]+set} && $from < $to ]]; then
        echo "check-layers: $from and $to include each other: ${edges[$edge]} and ${edges["$to $from"]}" >&2
        failed=1
    fi
done
exit $failed
