#!/bin/sh
# Installs what building and testing HUX needs on Debian 12, when missing.
set -e

packages="build-essential cmake ninja-build pkg-config git libgtest-dev libbenchmark-dev zlib1g-dev libsamplerate0-dev clang libclang-rt-14-dev libpixman-1-dev libyuv-dev netpbm qemu-system-x86 kmod cpio busybox-static udev"
# D-Bus: the headers to build, the daemon, the fakes' Python, the input methods.
packages="$packages libdbus-1-dev dbus python3-dbus python3-gi ibus fcitx5"
# GL, EGL and Vulkan: the headers to build, Mesa's llvmpipe and lavapipe to test.
packages="$packages libegl-dev libgl-dev libgles-dev libvulkan-dev libegl1 libegl-mesa0 libgl1 libgles2 libgl1-mesa-dri"
packages="$packages libvulkan1 mesa-vulkan-drivers vulkan-tools"
# KMS/DRM: libdrm's and libgbm's headers to build, the libraries for the guest.
packages="$packages libdrm-dev libgbm-dev libdrm2 libgbm1"
# Java: javac and jni.h to build, the VM for the tests.
packages="$packages openjdk-17-jdk-headless"
# Wayland: the headers and protocols to build, the compositors, screenshots, libdecor, zenity on Xvfb, lavapipe.
packages="$packages libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev libdecor-0-dev libdecor-0-plugin-1-cairo weston sway grim wl-clipboard wtype zenity xvfb xauth xdotool mesa-vulkan-drivers libvulkan-dev libegl-dev libgles-dev"
# X11: the client headers to build; the servers, window manager, tools and fonts to test.
packages="$packages libx11-dev libxext-dev libxrandr-dev libxi-dev libxfixes-dev libxcursor-dev libxss-dev libx11-xcb-dev"
packages="$packages xvfb xauth x11-utils x11-xserver-utils x11-xkb-utils xdotool mesa-utils openbox xserver-xorg-video-dummy xfonts-base"
[ -n "$HUX_EXTRA_PACKAGES" ] && packages="$packages $HUX_EXTRA_PACKAGES"

missing=""
for p in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)
    [ "$status" = "install ok installed" ] || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "missing Debian packages:$missing (run as root, or install them)" >&2
    exit 1
fi
echo "installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends $missing
