#!/usr/bin/env bash
# Makes "DRIVER={SQL Server}" work on Debian as it does on Windows:
#  - registers FreeTDS's ODBC driver under the name "SQL Server" in the system
#    odbcinst.ini when no driver of that name is registered;
#  - adds what is missing to the [global] section of freetds.conf: TDS 7.4, client
#    charset UTF-8 and port 1433. These reach FreeTDS's own tools (tsql) and
#    connections made through a freetds.conf server name. A DSN-less connection
#    string "SERVER=host,port" (the editor's) does not read freetds.conf: there FreeTDS
#    negotiates TDS 7.4 by itself, Qt exchanges text as UTF-16, and the port must be
#    part of the address, so the editor completes an address without one with ",1433".
# Running it again changes nothing.
#
# The package's postinst runs it as "--package DIR": it then only registers the
# driver, through odbcinst as unixODBC means other packages to, and notes that
# it did in DIR/odbc-driver, so that purging the package unregisters exactly
# what it registered. freetds.conf belongs to freetds-common and stays as it is:
# the editor's DSN-less connections do not read it.
set -euo pipefail

driver_name="SQL Server"
freetds_conf="${FREETDSCONF:-/etc/freetds/freetds.conf}"
record_dir=""
if [[ "${1:-}" == "--package" ]]; then
    record_dir="${2:?--package needs a folder}"
    mkdir -p "$record_dir"
fi

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    sudo_cmd=(sudo)
fi

find_driver() {
    local candidate
    for candidate in /usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so \
                     /usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so \
                     /usr/lib/*/odbc/libtdsodbc.so \
                     /usr/lib/odbc/libtdsodbc.so /usr/lib64/libtdsodbc.so \
                     /usr/local/lib/libtdsodbc.so; do
        if [[ -e "$candidate" ]]; then
            echo "$candidate"
            return 0
        fi
    done
    return 1
}

register_driver() {
    if odbcinst -q -d -n "$driver_name" >/dev/null 2>&1; then
        return 0
    fi
    local driver template
    if ! driver="$(find_driver)"; then
        echo "register-odbc-driver: FreeTDS's libtdsodbc.so not found (package tdsodbc)" >&2
        exit 1
    fi
    template="$(mktemp)"
    trap 'rm -f "$template"' RETURN
    printf '[%s]\nDescription = FreeTDS ODBC driver for Microsoft SQL Server\nDriver = %s\n' \
        "$driver_name" "$driver" >"$template"
    chmod 644 "$template"
    "${sudo_cmd[@]}" odbcinst -i -d -f "$template" >/dev/null
    [[ -z "$record_dir" ]] || printf '%s\n' "$driver_name" >"$record_dir/odbc-driver"
    echo "register-odbc-driver: ODBC driver \"$driver_name\" registered ($driver)"
}

# Prints the active (uncommented) value of a setting in [global], or nothing.
global_setting() {
    local key="$1"
    awk -v key="$key" '
        /^[[:space:]]*\[/ { in_global = ($0 ~ /^[[:space:]]*\[global\]/) ; next }
        in_global && /^[[:space:]]*[^#;[:space:]]/ {
            line = $0
            sub(/^[[:space:]]+/, "", line)
            split(line, kv, "=")
            name = kv[1]; sub(/[[:space:]]+$/, "", name)
            if (tolower(name) == key) {
                value = substr(line, index(line, "=") + 1)
                gsub(/^[[:space:]]+|[[:space:]]+$/, "", value)
                print value
                exit
            }
        }' "$freetds_conf"
}

configure_freetds() {
    if [[ ! -e "$freetds_conf" ]]; then
        "${sudo_cmd[@]}" mkdir -p "$(dirname "$freetds_conf")"
        printf '[global]\n' | "${sudo_cmd[@]}" tee "$freetds_conf" >/dev/null
    fi
    if ! grep -Eq '^[[:space:]]*\[global\]' "$freetds_conf"; then
        # The settings must come before any server section to belong to [global].
        local tmp
        tmp="$(mktemp)"
        { printf '[global]\n\n'; cat "$freetds_conf"; } >"$tmp"
        "${sudo_cmd[@]}" cp "$tmp" "$freetds_conf"
        rm -f "$tmp"
    fi
    local additions=() version
    version="$(global_setting "tds version")"
    if [[ "$version" == "auto" ]]; then
        # Debian's default; the editor is written against TDS 7.4.
        local tmp
        tmp="$(mktemp)"
        awk '
            /^[[:space:]]*\[/ { in_global = ($0 ~ /^[[:space:]]*\[global\]/) }
            in_global && /^[[:space:]]*tds version[[:space:]]*=[[:space:]]*auto/ {
                sub(/tds version/, "; tds version"); }
            { print }' "$freetds_conf" >"$tmp"
        "${sudo_cmd[@]}" cp "$tmp" "$freetds_conf"
        rm -f "$tmp"
        version=""
    fi
    [[ -n "$version" ]] || additions+=("tds version = 7.4")
    [[ -n "$(global_setting "client charset")" ]] || additions+=("client charset = UTF-8")
    # Without a port FreeTDS refuses a server that names none ("invalid port number").
    [[ -n "$(global_setting "port")" ]] || additions+=("port = 1433")
    if ((${#additions[@]} == 0)); then
        local version charset
        version="$(global_setting "tds version")"
        charset="$(global_setting "client charset")"
        if [[ "$charset" != [Uu][Tt][Ff]-8 || "$version" != 7.4 ]]; then
            echo "register-odbc-driver: note: $freetds_conf sets tds version = $version," \
                 "client charset = $charset; the editor expects 7.4 and UTF-8" >&2
        fi
        return 0
    fi
    local tmp
    tmp="$(mktemp)"
    awk -v lines="$(printf '\t%s\n' "${additions[@]}")" '
        { print }
        !done && /^[[:space:]]*\[global\]/ { print "\t# Added for the Veltrin editor"; print lines; done = 1 }
    ' "$freetds_conf" >"$tmp"
    "${sudo_cmd[@]}" cp "$tmp" "$freetds_conf"
    rm -f "$tmp"
    echo "register-odbc-driver: $freetds_conf [global]: ${additions[*]}"
}

register_driver
[[ -n "$record_dir" ]] || configure_freetds
