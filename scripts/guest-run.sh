#!/bin/sh
# Runs a batch of test programs in one boot of a QEMU guest that has real
# kernel devices (uinput, uhid, evdev, hidraw, DRM).
#
#   guest-run.sh BATCH WORKDIR [FOLDER...]
#
# BATCH has one line per program: "name seconds command...". The guest sees
# the host's root read-only (so the build tree is at the same path) with
# fresh /tmp and /run, and WORKDIR/share writable; each program's output,
# status and any file it writes there come back. This checkout and each
# FOLDER stay visible at their paths, also below /tmp or /run. The machine
# itself is defined in guest/machine.sh.
set -eu
here=$(cd "$(dirname "$0")" && pwd -P)
batch=$1
work=$2
shift 2
. "$here/guest/machine.sh"

command -v qemu-system-x86_64 >/dev/null 2>&1 || {
    echo "guest: qemu-system-x86_64 not found: install qemu-system-x86" >&2
    exit 1
}
mkdir -p "$work"
work=$(cd "$work" && pwd -P)
case "$work" in *[[:space:]]*)
    echo "guest: the work folder may not contain white space: $work" >&2
    exit 1
    ;;
esac
cache=${HUX_GUEST_CACHE:-$work/cache}

# The distribution's current kernel, unpacked once into the cache.
pkg=$(apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/.*Depends: \(linux-image-[^ ]*\).*/\1/p' | head -n 1)
[ -n "$pkg" ] || { echo "guest: no kernel package found (apt-cache depends linux-image-amd64)" >&2; exit 1; }
kver=${pkg#linux-image-}
kroot=$cache/$kver
if [ ! -f "$kroot/.unpacked" ]; then
    rm -rf "$kroot"
    mkdir -p "$kroot"
    (cd "$kroot" && { apt-get download "$pkg" >/dev/null 2>&1 ||
        { apt-get update -q >/dev/null && apt-get download "$pkg" >/dev/null 2>&1; }; }) || {
        echo "guest: cannot download $pkg" >&2
        exit 1
    }
    dpkg-deb -x "$kroot"/*.deb "$kroot/root"
    depmod -b "$kroot/root" "$kver"
    rm -f "$kroot"/*.deb
    touch "$kroot/.unpacked"
fi

# A busybox initramfs with the machine's modules in load order.
img=$work/initramfs
rm -rf "$img"
mkdir -p "$img/bin" "$img/proc" "$img/sys" "$img/dev"
cp /bin/busybox "$img/bin/busybox"
for applet in sh mount insmod sed mkdir chroot sync poweroff; do
    ln -s busybox "$img/bin/$applet"
done
cp "$here/guest/init" "$img/init"
: > "$img/modules.list"
for m in $GUEST_MODULES; do
    modprobe -d "$kroot/root" -S "$kver" --show-depends "$m" > "$work/deps" || {
        echo "guest: kernel $kver has no module $m" >&2
        exit 1
    }
    while read -r verb path _; do
        [ "$verb" = insmod ] || continue
        rel=${path#"$kroot/root"}
        grep -qxF "$rel" "$img/modules.list" && continue
        mkdir -p "$img$(dirname "$rel")"
        cp "$path" "$img$rel"
        echo "$rel" >> "$img/modules.list"
    done < "$work/deps"
done
(cd "$img" && find . | cpio -o -H newc --quiet) > "$work/initramfs.cpio"

share=$work/share
rm -rf "$share"
mkdir -p "$share"
cp "$batch" "$share/batch.list"
# What the guest keeps of the host's /tmp and /run, parents first.
for folder in "$here/.." "$@"; do
    path=$(cd "$folder" && pwd -P) || { echo "guest: no folder $folder" >&2; exit 1; }
    printf '%s\n' "$path"
done > "$share/keep.list"
sort -u -o "$share/keep.list" "$share/keep.list"
# The sanitizers' settings reach the programs.
env | grep -E '^(ASAN|UBSAN|TSAN|LSAN)_OPTIONS=' > "$share/env.list" || true

# One boot for the whole batch. The time limit and QEMU end when their parent
# does, so killing this script (or the test run) ends the guest too.
qstatus=0
# shellcheck disable=SC2086
setpriv --pdeathsig KILL timeout "${HUX_GUEST_TIMEOUT:-1200}" setpriv --pdeathsig KILL qemu-system-x86_64 -accel tcg -cpu max \
    -m "$GUEST_MEMORY" -smp "$GUEST_CPUS" -nographic -no-reboot \
    -kernel "$kroot/root/boot/vmlinuz-$kver" -initrd "$work/initramfs.cpio" \
    -append "console=ttyS0 quiet panic=-1 hux.share=$share hux.runner=$here/guest/run-batch.sh" \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
    -virtfs "local,path=$share,mount_tag=share,security_model=none" \
    $GUEST_QEMU_DEVICES < /dev/null > "$work/console.log" 2>&1 || qstatus=$?

status=0
while read -r name seconds command; do
    [ -n "$name" ] || continue
    case "$name" in \#*) continue ;; esac
    if [ ! -f "$share/$name.status" ]; then
        echo "guest: $name gave no status (it did not run to its end)"
        [ -f "$share/$name.log" ] && cat "$share/$name.log"
        status=1
    elif [ "$(cat "$share/$name.status")" != 0 ]; then
        echo "guest: $name failed with status $(cat "$share/$name.status"):"
        cat "$share/$name.log"
        status=1
    else
        echo "guest: $name passed"
    fi
done < "$batch"
if [ $status -ne 0 ] || [ $qstatus -ne 0 ]; then
    [ $qstatus -ne 0 ] && echo "guest: qemu ended with status $qstatus"
    echo "guest: last lines of the console:"
    tail -n 40 "$work/console.log"
    status=1
fi
exit $status
