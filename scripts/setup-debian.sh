#!/bin/sh
# Installs the Debian 12 packages that HUX needs, when missing.
#
#   setup-debian.sh build    what building the library and the demo needs
#   setup-debian.sh test     that and what the tests, benchmarks and fuzzers add
#
# As root it installs what is missing and says what; otherwise it names the
# missing packages and exits non-zero. HUX_EXTRA_PACKAGES adds packages.
set -eu

set_name=${1:-test}
case "$set_name" in
build | test) ;;
*)
    echo "usage: $0 build|test" >&2
    exit 2
    ;;
esac

# Building: the compiler and tools, a JDK for the Java class and jni.h, and the
# headers of the system libraries the library opens at run time.
build="build-essential cmake ninja-build pkg-config openjdk-17-jdk-headless"
build="$build libdbus-1-dev libdrm-dev libgbm-dev"
build="$build libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev libdecor-0-dev"
build="$build libx11-dev libxext-dev libxrandr-dev libxi-dev libxfixes-dev libxcursor-dev libxss-dev libx11-xcb-dev"
build="$build libegl-dev libgl-dev libvulkan-dev"

# Testing: GoogleTest, the benchmarks' references, clang for the fuzzers and
# the layout check, the QEMU guest, git (revision texts).
test="git libgles-dev libgtest-dev libbenchmark-dev zlib1g-dev libsamplerate0-dev libpixman-1-dev libyuv-dev netpbm"
test="$test clang clang-format libclang-rt-14-dev qemu-system-x86 kmod cpio busybox-static udev"
# D-Bus: the daemon, the fakes' Python, the input methods.
test="$test dbus python3-dbus python3-gi ibus fcitx5"
# Mesa's llvmpipe and lavapipe; libdrm and libgbm for the guest.
test="$test libegl1 libegl-mesa0 libgl1 libgles2 libgl1-mesa-dri libvulkan1 mesa-vulkan-drivers vulkan-tools"
test="$test libdrm2 libgbm1"
# Wayland: the compositors, screenshots, libdecor's plugin, clipboard and typing tools, zenity.
test="$test weston sway grim wl-clipboard wtype libdecor-0-plugin-1-cairo zenity"
# X11: the servers, window manager, tools and fonts.
test="$test xvfb xauth x11-utils x11-xserver-utils x11-xkb-utils xdotool mesa-utils openbox"
test="$test xserver-xorg-video-dummy xfonts-base"

packages=$build
[ "$set_name" = test ] && packages="$packages $test"
packages="$packages ${HUX_EXTRA_PACKAGES:-}"
packages=$(printf '%s\n' $packages | sort -u)

# One query for all: dpkg-query exits 1 when any package is unknown to it, and
# still prints the status of the others.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' $packages 2>/dev/null || true)
missing=""
nl='
'
for p in $packages; do
    case "$nl$installed$nl" in
    *"$nl$p install ok installed$nl"*) ;;
    *) missing="$missing $p" ;;
    esac
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "missing Debian packages:$missing" >&2
    echo "run this as root, or install them with: apt-get install$missing" >&2
    exit 1
fi
echo "installing:$missing"
export DEBIAN_FRONTEND=noninteractive
# A fresh machine may have no package lists yet.
apt-get update -q
# shellcheck disable=SC2086
apt-get install -y -q --no-install-recommends $missing
