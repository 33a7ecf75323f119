// The Wayland keyboard's keymap event as a compositor may send it: a
// descriptor of a file whose text, length and announced size the input
// chooses, in the XKB format or another, sealed or cut after the size. A
// keymap that compiles becomes the keyboard's, with its modifier masks and
// key table; every descriptor is closed either way, and everything taken
// from xkbcommon given back.
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "HUX_internal.h"
#include "video/wayland/HUX_waylanddyn.h"
#include "video/wayland/HUX_waylandevents.h"
#include "fuzz_check.h"

// libxkbcommon leaks inside its parser on some malformed texts; the
// objects the driver takes from it are counted below instead.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libxkbcommon.so\n";
}

namespace {

Wayland_VideoData video;
Wayland_Input input;

bool IsOpen(int fd)
{
    return fcntl(fd, F_GETFD) != -1;
}

// Keymaps, states, compose tables and compose states the driver holds.
int held = 0;

template <typename Real, Real *slot>
struct Counted;
template <typename R, typename... A, R (**slot)(A...)>
struct Counted<R (*)(A...), slot> {
    static inline R (*real)(A...) = nullptr;
    static R Made(A... args)
    {
        R object = real(args...);
        held += object != NULL;
        return object;
    }
    static void Install()
    {
        real = *slot;
        *slot = Made;
    }
};
template <typename T, void (**slot)(T *)>
struct Released {
    static inline void (*real)(T *) = nullptr;
    static void Unref(T *object)
    {
        held -= object != NULL;
        real(object);
    }
    static void Install()
    {
        real = *slot;
        *slot = Unref;
    }
};

void CountXkbObjects()
{
    Counted<decltype(WAYLAND_xkb_keymap_new_from_string), &WAYLAND_xkb_keymap_new_from_string>::Install();
    Counted<decltype(WAYLAND_xkb_state_new), &WAYLAND_xkb_state_new>::Install();
    Counted<decltype(WAYLAND_xkb_compose_table_new_from_locale), &WAYLAND_xkb_compose_table_new_from_locale>::Install();
    Counted<decltype(WAYLAND_xkb_compose_state_new), &WAYLAND_xkb_compose_state_new>::Install();
    Released<struct xkb_keymap, &WAYLAND_xkb_keymap_unref>::Install();
    Released<struct xkb_state, &WAYLAND_xkb_state_unref>::Install();
    Released<struct xkb_compose_table, &WAYLAND_xkb_compose_table_unref>::Install();
    Released<struct xkb_compose_state, &WAYLAND_xkb_compose_state_unref>::Install();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("XKB_LOG_LEVEL", "critical", 1);
    check(HUX_WAYLAND_LoadSymbols());
    video.xkb_context = WAYLAND_xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    check(video.xkb_context != NULL);
    CountXkbObjects();
    input.video_data = &video;
    return 0;
}

// The first byte: bit 0 another format than XKB, bits 1-2 how the size
// relates to the file (as long, one byte short, 4097 bytes past its end,
// as long with a NUL added), bit 3 whether a layout group is known yet,
// bit 4 the file sealed against changes, bit 5 the file cut to half once
// its size was announced (as a compositor that keeps it may).
// The rest is the file's text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t how = data[0];
    std::string text((const char *)data + 1, size - 1);
    if (((how >> 1) & 3) == 3) text.push_back('\0');
    const bool sealed = how & 0x10, shrunk = how & 0x20;
    const int fd = memfd_create("keymap", MFD_CLOEXEC | (sealed ? MFD_ALLOW_SEALING : 0));
    check(fd >= 0);
    check(write(fd, text.data(), text.size()) == (ssize_t)text.size());
    uint32_t announced = (uint32_t)text.size();
    if (((how >> 1) & 3) == 1 && announced) announced -= 1;
    if (((how >> 1) & 3) == 2) announced += 4097;
    if (shrunk) check(ftruncate(fd, (off_t)text.size() / 2) == 0);
    if (sealed) check(fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0);
    const uint32_t format = (how & 1) ? WL_KEYBOARD_KEYMAP_FORMAT_NO_KEYMAP : WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1;
    input.xkb_objects.layout_group = (how & 8) ? 0 : 0xFFFFFFFF;

    struct stat st;
    check(fstat(fd, &st) == 0);
    struct xkb_keymap *before = input.xkb_objects.keymap;
    Wayland_keyboard_listener.keymap(&input, NULL, format, fd, announced);
    check(!IsOpen(fd));
    if (input.xkb_objects.keymap != before) {
        check(input.xkb_objects.keymap != NULL && input.xkb_objects.key_state != NULL);
        check(st.st_size >= (off_t)announced);  // nothing taken from past the file
    }
    Wayland_ReleaseXkbObjects(&input);
    check(held == 0);
    return 0;
}
