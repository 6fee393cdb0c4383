#!/usr/bin/env bash
# Installs the Debian packages the editor and its tests need, when missing.
set -euo pipefail

packages=(cmake ninja-build g++ qtbase5-dev qtbase5-dev-tools libqt5sql5-odbc libqt5svg5-dev
          qttools5-dev qttools5-dev-tools unixodbc unixodbc-dev tdsodbc freetds-bin python3 ccache
          qttranslations5-l10n)
if [[ "${1:-}" == "--tests" ]]; then
    # dpkg-dev and desktop-file-utils build and check the Debian package.
    packages+=(clang libclang-rt-14-dev libbenchmark-dev dpkg-dev desktop-file-utils)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo_cmd=()
    [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    # sudo drops the caller's environment, so the setting goes through env.
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
