# Pieces the scripts share; each script sources it first:
#   source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# Sets fbquery_root, the repository's root folder, and defines the functions below.

fbquery_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The file with SYSDBA's password: FBQUERY_SERVER_PASSWORD_FILE, else Debian's.
fbquery_password_file() {
    printf '%s\n' "${FBQUERY_SERVER_PASSWORD_FILE:-/etc/firebird/3.0/SYSDBA.password}"
}

# Prints SYSDBA's password from the ISC_PASSWORD= line of FILE (default
# fbquery_password_file), read as support/environment.cpp reads it: lines
# trimmed of blanks, the last ISC_PASSWORD= line counting, its value trimmed
# and one pair of surrounding quotes (" or ') removed. Prints nothing when the
# file cannot be read or has no such line.
fbquery_sysdba_password() {
    local file=${1:-$(fbquery_password_file)} line value=
    [[ -r $file ]] || return 0
    while IFS= read -r line || [[ -n $line ]]; do
        line=$(fbquery_trimmed "$line")
        if [[ $line == ISC_PASSWORD=* ]]; then
            value=$(fbquery_trimmed "${line#ISC_PASSWORD=}")
        fi
    done <"$file"
    if ((${#value} >= 2)) && [[ ${value:0:1} == [\"\'] && ${value: -1} == "${value:0:1}" ]]; then
        value=${value:1:${#value}-2}
    fi
    printf '%s' "$value"
}

# Prints TEXT without leading and trailing blanks (spaces, tabs, carriage returns).
fbquery_trimmed() {
    local text=$1
    text=${text#"${text%%[![:space:]]*}"}
    printf '%s' "${text%"${text##*[![:space:]]}"}"
}

# Attaches to the service manager of the server at HOST (default 127.0.0.1) on
# PORT (default 3050) as SYSDBA and asks its version, within SECONDS (default
# 20): a real attach and round trip, not only an accepted socket. Prints the
# version; returns non-zero when the server did not answer in time or refused.
# The password goes through the environment, never the command line.
fbquery_server_answers() {
    local host=${1:-127.0.0.1} port=${2:-3050} seconds=${3:-20}
    ISC_USER=sysdba ISC_PASSWORD=$(fbquery_sysdba_password) \
        timeout --kill-after=2 "$seconds" fbsvcmgr "$host/$port:service_mgr" info_server_version \
        </dev/null 2>&1
}
