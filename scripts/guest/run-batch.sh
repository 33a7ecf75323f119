#!/bin/sh
# Second stage in the guest, inside the host's root: start udev, then run
# each line of the batch ("name seconds command...") in its own session with
# a virtual console as its terminal. Output, status and results go to the
# share.
share=$1
export SYSTEMD_IGNORE_CHROOT=1 HOME=/tmp TMPDIR=/tmp
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
while IFS= read -r setting; do
    export "$setting"
done < "$share/env.list"
for udevd in /lib/systemd/systemd-udevd /usr/lib/systemd/systemd-udevd; do
    [ -x "$udevd" ] && { "$udevd" --daemon; break; }
done
udevadm trigger --action=add >/dev/null 2>&1
udevadm settle --timeout=30 >/dev/null 2>&1

while read -r name seconds command; do
    [ -n "$name" ] || continue
    case "$name" in \#*) continue ;; esac
    echo "guest: running $name"
    setsid -c -w sh -c "exec timeout -k 5 $seconds $command" \
        < /dev/tty2 > "$share/$name.log" 2>&1
    echo $? > "$share/$name.status"
done < "$share/batch.list"
udevadm control --exit >/dev/null 2>&1
