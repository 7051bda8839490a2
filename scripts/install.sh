#!/usr/bin/env bash
# Installs what building and testing fbquery needs on Debian 12: the toolchain,
# GoogleTest/GoogleMock, Google Benchmark, valgrind, clang with libFuzzer,
# python3 (the fuzz corpus and docs checks), pkg-config (the install check),
# doxygen (the API reference and its check), Firebird 3.0
# (client library and headers, embedded engine, isql-fb, server), and SOCI's
# Firebird backend with the Boost headers its own headers include (only the
# benchmark's SOCI peer uses them).
# Does nothing when everything is already installed.
set -euo pipefail

packages=(
    build-essential cmake g++ clang libclang-rt-14-dev clang-format pkgconf
    libgtest-dev libgmock-dev googletest libbenchmark-dev valgrind python3 doxygen
    firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
    libsoci-dev libsoci-firebird4.0 libboost-dev libtommath1 libicu72 python3-pip
)
fb5_wheel=firebird-embedded==5.0.4.4
fb5_folder=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/.fb5

# The wheel's files go into .fb5/site (pip --target: no root, no venv needed).
install_firebird5() {
    if [[ -d $fb5_folder/site/firebird_embedded-5.0.4.4.dist-info ]]; then
        echo "install: $fb5_wheel present in $fb5_folder"
        return 0
    fi
    echo "install: $fb5_wheel into $fb5_folder/site"
    rm -rf "$fb5_folder/site"
    python3 -m pip install -q --disable-pip-version-check --no-deps \
        --target "$fb5_folder/site" "$fb5_wheel"
}

missing=()
for package in "${packages[@]}"; do
    if [[ $(dpkg-query -W -f='${Status}' "$package" 2>/dev/null) != "install ok installed" ]]; then
        missing+=("$package")
    fi
done
if ((${#missing[@]} == 0)); then
    echo "install: all packages present"
    install_firebird5
    exit 0
fi

if ((EUID != 0)); then
    echo "install: missing ${missing[*]}; run this as root" >&2
    exit 1
fi
echo "install: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
install_firebird5
