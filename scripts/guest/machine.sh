# The one test machine: kernel modules loaded at boot (dependencies are
# resolved from the kernel package) and the QEMU devices it has.
# Sourced by scripts/guest-run.sh; extend these lists, never copy them.

GUEST_MODULES="
9p 9pnet_virtio virtio_pci
evdev uinput joydev
uhid hid-generic
hid-playstation
xhci-pci usbhid
bochs virtio-gpu
"

GUEST_QEMU_DEVICES="
-device qemu-xhci -device usb-kbd
-vga std
-device virtio-gpu-pci,max_outputs=2
"

GUEST_MEMORY=1G
GUEST_CPUS=2
