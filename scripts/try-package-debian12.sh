#!/usr/bin/env bash
# Tries the Debian package on a fresh Debian 12 as a user's machine would get it
# (run by hand, not by CI: it downloads a whole base system):
#   1. builds the package with CPack (unless one is given),
#   2. makes a Debian 12 root with debootstrap in a temporary folder,
#   3. installs the package there with dpkg -i and lets apt bring its dependencies,
#   4. opens tests/fixtures/northwind.ermdb headless with "veltrin --save-as" and
#      checks that the saved file is the same, and that "SQL Server" is registered.
# Needs root (debootstrap, chroot) and network access to a Debian mirror.
#   scripts/try-package-debian12.sh [veltrin_VERSION_ARCH.deb] [MIRROR]
set -euo pipefail
root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
package="${1:-}"
mirror="${2:-http://deb.debian.org/debian}"

if [[ $(id -u) -ne 0 ]]; then
    echo "try-package-debian12: run as root (debootstrap and chroot need it)" >&2
    exit 1
fi
command -v debootstrap >/dev/null || apt-get install -y debootstrap

if [[ -z "$package" ]]; then
    build="$root_dir/build-package"
    cmake -S "$root_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTRIN_TESTS=OFF
    cmake --build "$build"
    (cd "$build" && rm -f veltrin_*.deb && cpack -G DEB)
    package="$(ls "$build"/veltrin_*.deb)"
fi

target="$(mktemp -d /tmp/veltrin-debian12.XXXXXX)"
cleanup() {
    for mount in proc sys dev/pts dev; do
        mountpoint -q "$target/$mount" && umount "$target/$mount"
    done
    rm -rf "$target"
}
trap cleanup EXIT

debootstrap --variant=minbase bookworm "$target" "$mirror"
for mount in dev dev/pts proc sys; do
    mkdir -p "$target/$mount"
    mount --bind "/$mount" "$target/$mount"
done
cp "$package" "$target/tmp/veltrin.deb"
cp "$root_dir/tests/fixtures/northwind.ermdb" "$target/tmp/diagram.ermdb"

chroot "$target" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
    /bin/bash -euo pipefail -c '
        step() { echo "try-package-debian12: $*"; }
        step "installing the package"
        apt-get update -qq
        # dpkg -i leaves the dependencies unconfigured; apt then brings them.
        dpkg -i /tmp/veltrin.deb || apt-get install -y -qq -f
        dpkg -s veltrin | grep -q "^Status: install ok installed"
        step "checking the driver registration"
        odbcinst -q -d -n "SQL Server" | grep -q libtdsodbc.so
        step "opening and saving a diagram headless"
        cd /tmp
        QT_QPA_PLATFORM=offscreen veltrin --save-as /tmp/saved.ermdb /tmp/diagram.ermdb
        cmp /tmp/diagram.ermdb /tmp/saved.ermdb
        step "looking for the English translation"
        test -f /usr/share/veltrin/translations/veltrin_en.qm
        step "purging"
        dpkg --purge veltrin
        if odbcinst -q -d -n "SQL Server" >/dev/null 2>&1; then
            echo "\"SQL Server\" still registered after purge" >&2
            exit 1
        fi
    '
echo "try-package-debian12: $(basename "$package") installs on Debian 12, opens and saves a" \
     "diagram headless unchanged, registers \"SQL Server\" and purges cleanly"
