// What a compositor tells the Wayland keyboard and text input, against the
// compositor the target plays (fuzz_wayland_compositor.h): repeat rates and
// delays, keys pressed and released at any times, the pump's clock at any
// gap, modifiers, and pre-edit texts with any cursor offsets. One gap
// delivers at most a second of repeats and leaves none due; editing events
// give positions inside their text, or -1.
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "HUX_internal.h"
#include "video/wayland/HUX_waylanddyn.h"
#include "video/wayland/HUX_waylandevents.h"
#include "video/wayland/HUX_waylandvideo.h"
#include "fuzz_check.h"
#include "fuzz_script.h"
#include "fuzz_wayland_compositor.h"
#include "text-input-unstable-v3-client-protocol.h"

namespace {

using fuzz_wayland::ListenerOf;
using fuzz_wayland::Proxy;

enum Kind { kOther, kTextInput };

// The compositor calls this for each proxy a request creates; the kind is how the text input is
// found again among the live ones.
int KindOf(const struct wl_interface *interface)
{
    return std::string(interface->name) == "zwp_text_input_v3" ? kTextInput : kOther;
}

// The driver's state is static and set up once in LLVMFuzzerInitialize; all inputs run against the
// same objects.
Wayland_VideoData video;
Wayland_Input input;
// These two records are not in the live list, so a request that destroys one would fail the check
// in Forget.
Proxy seat{kOther, 7}, manager{kOther, 1};
Proxy *text_input = nullptr;

// A keymap as virtual keyboards upload it: Linux keys 1 and 2, both repeating.
const char kKeymap[] = "xkb_keymap {\n"
                       "xkb_keycodes \"(unnamed)\" { minimum = 8; maximum = 255; <K1> = 9; <K2> = 10; };\n"
                       "xkb_types \"(unnamed)\" { include \"complete\" };\n"
                       "xkb_compatibility \"(unnamed)\" { include \"complete\" };\n"
                       "xkb_symbols \"(unnamed)\" { key <K1> {[ H ]}; key <K2> {[ i ]}; };\n"
                       "};\n";

// Hands the keymap over as a compositor does, through a file descriptor. The size includes the
// terminating zero in both the write and the event. The video data and its xkb context must be
// linked to input before this runs.
void LoadKeymap()
{
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    check(fd >= 0);
    check(write(fd, kKeymap, sizeof(kKeymap)) == (ssize_t)sizeof(kKeymap));
    Wayland_keyboard_listener.keymap(&input, NULL, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, sizeof(kKeymap));
    check(input.xkb_objects.keymap != NULL);
}

HUX_Event events[4096];

// Peeking leaves the events queued and copies them into the shared array, where CheckEditing reads
// them. The next call overwrites them, and older events count too, so callers flush the queue
// first.
int Count(uint32_t first, uint32_t last)
{
    return HUX_PeepEvents(events, (int)HUX_arraysize(events), HUX_PEEKEVENT, first, last);
}

// A gap the pump or a release delivers: at most a second of repeats, with
// none left due.
void CheckRepeats(int before, uint32_t elapsed)
{
    const int delivered = Count(HUX_KEYDOWN, HUX_KEYDOWN) - before;
    // The rate is in repeats a second, so it is also the most one gap may deliver; a rate of 0
    // allows none.
    check(delivered >= 0 && delivered <= input.key_repeat.rate);
    // The signed difference keeps the order right across the 32-bit wrap: elapsed 0xFFFFFFFE
    // against next_due 5 gives -7, not yet due.
    if (input.key_repeat.rate) check((int32_t)(elapsed - input.key_repeat.next_due) < 0);
}

// Most first bytes give -1 to 78, near the texts of at most 79 bytes: 0 gives -1 and 80 gives -1
// again. From 0xF0 up, a raw 32-bit value follows, negative or far past the text.
int32_t Offset(FuzzScript &in)
{
    const uint8_t b = in.U8();
    if (b < 0xF0) return (int32_t)(b % 80) - 1;
    return (int32_t)in.U32();
}

// Characters as the driver counts them: the bytes that begin one.
int Chars(const std::string &text)
{
    int chars = 0;
    // Continuation bytes have the form 10xxxxxx and add nothing: 61 C3 A9 is three bytes but two
    // characters.
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
    return chars;
}

// With the extended text, the one editing event's positions lie inside its
// text in order, or are -1; else the pieces count up from 0.
void CheckEditing(const std::string &text, bool extended)
{
    const int n = Count(HUX_TEXTEDITING, HUX_TEXTEDITING_EXT);
    for (int i = 0; i < n; ++i) {
        const bool ext = events[i].type == HUX_TEXTEDITING_EXT;
        const int start = ext ? events[i].texteditingext.start : events[i].textediting.start;
        const int length = ext ? events[i].texteditingext.length : events[i].textediting.length;
        if (!extended) {
            // Without the extended text the positions are checked for sign alone, not against the
            // text.
            check(start >= 0 && length >= 0);
            continue;
        }
        const int chars = Chars(text);
        check(n == 1);
        check(start >= -1 && start <= chars);
        check(length >= -1 && length <= chars);
        // A length needs a real start. In a text of 5 characters, start 2 allows length 3 but not
        // 4. The checks above bound both values, so the sum cannot overflow.
        if (length >= 0) check(start >= 0 && start + length <= chars);
    }
}

// Sends one pre-edit event and checks what it queued. The length byte comes before the text, then
// the two offsets, begin first.
void Preedit(FuzzScript &in)
{
    const uint8_t how = in.U8();
    const bool extended = how & 1, null_text = how & 2;
    HUX_SetHint("HUX_IME_SUPPORT_EXTENDED_TEXT", extended ? "1" : "0");
    const std::string text = in.Text(in.U8() % 80);
    const int32_t begin = Offset(in), end = Offset(in);
    const zwp_text_input_v3_listener *l = ListenerOf<zwp_text_input_v3_listener>(text_input);
    // CheckEditing looks at the whole queue, so events of earlier steps must be gone.
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    l->preedit_string(text_input->user_data, (zwp_text_input_v3 *)text_input, null_text ? NULL : text.c_str(), begin,
                      end);
    // The driver receives a C string, so the text is cut at its first zero byte here too;
    // otherwise characters it never saw would be counted.
    CheckEditing(null_text ? std::string() : std::string(text.c_str()), extended);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // xkbcommon reads this variable when a context is created, so it must be set before that; it
    // keeps messages about odd input out of the output.
    setenv("XKB_LOG_LEVEL", "critical", 1);
    check(HUX_InitSubSystem(HUX_INIT_EVENTS) == 0);
    // The text events must be enabled to reach the queue, where Count finds them.
    HUX_EventState(HUX_TEXTINPUT, HUX_ENABLE);
    HUX_EventState(HUX_TEXTEDITING, HUX_ENABLE);
    HUX_EventState(HUX_TEXTEDITING_EXT, HUX_ENABLE);
    // Install loads the Wayland symbols, so it must come before the first WAYLAND_ call below. No
    // hook is passed: requests are just answered with new proxies.
    fuzz_wayland::Install(KindOf, nullptr);
    video.xkb_context = WAYLAND_xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    check(video.xkb_context != NULL);
    video.seat_input = &input;
    video.text_input_manager = (struct zwp_text_input_manager_v3 *)&manager;
    input.video_data = &video;
    input.seat = (struct wl_seat *)&seat;
    input.xkb_objects.layout_group = WAYLAND_NO_LAYOUT_GROUP;
    LoadKeymap();
    // This asks the manager for a text input; the request reaches the compositor's marshal
    // function, which records the new proxy as live, and the loop below finds it by kind.
    Wayland_CreateTextInput(&video);
    for (Proxy *p : fuzz_wayland::live)
        if (p->kind == kTextInput) text_input = p;
    check(text_input != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzScript in(data, size);
    const wl_keyboard_listener &keyboard = Wayland_keyboard_listener;
    // No key held by the previous input may go on repeating in this one.
    input.key_repeat = Wayland_KeyboardRepeat{};
    for (int step = 0; step < 128 && in.more(); ++step) {
        switch (in.U8() % 7) {
        case 0: {
            // Both values are raw, so zero, negative and huge rates and delays occur.
            const int32_t rate = (int32_t)in.U32(), delay = (int32_t)in.U32();
            keyboard.repeat_info(&input, NULL, rate, delay);
            break;
        }
        case 1: {
            // Keys 1 and 2 are the ones the keymap defines; 0 and 3 have no symbol in it.
            const uint32_t time = in.U32(), key = in.U8() % 4, state = in.U8() & 1;
            HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
            // The press time and the repeating key are saved first, because the key event below
            // may change them.
            const uint32_t press_time = input.key_repeat.press_time;
            const bool repeating = Wayland_KeyRepeatIsSet(&input.key_repeat) && input.key_repeat.key_code == key;
            keyboard.key(&input, NULL, in.U8(), time, key, state);
            // Releasing the repeating key delivers what fell due up to then. The unsigned
            // difference survives a clock wrap: pressed at 0xFFFFFFF0 and released at 0x10 is a
            // gap of 0x20.
            if (!state && repeating) CheckRepeats(0, time - press_time);
            break;
        }
        case 2:
            // The pump's step applies just while a key repeats; elapsed is counted from the press
            // and may also jump backwards between steps.
            if (Wayland_KeyRepeatIsSet(&input.key_repeat)) {
                const uint32_t elapsed = in.U32();
                HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
                Wayland_HandleKeyRepeat(&input.key_repeat, elapsed);
                CheckRepeats(0, elapsed);
            }
            break;
        case 3: {
            const uint32_t depressed = in.U32(), latched = in.U32(), locked = in.U32(), group = in.U8() % 4;
            // Nothing is checked here; the new modifiers and group act on the key events that
            // follow.
            keyboard.modifiers(&input, NULL, 0, depressed, latched, locked, group);
            break;
        }
        case 4: Preedit(in); break;
        case 5: {
            const zwp_text_input_v3_listener *l = ListenerOf<zwp_text_input_v3_listener>(text_input);
            // The text is read before the choice, so a done event uses up its bytes as well.
            const std::string text = in.Text(in.U8() % 80);
            if (in.U8() & 1) l->commit_string(text_input->user_data, (zwp_text_input_v3 *)text_input, text.c_str());
            else l->done(text_input->user_data, (zwp_text_input_v3 *)text_input, in.U32());
            break;
        }
        default: HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT); break;
        }
    }
    // Leaves the next input an empty queue.
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    return 0;
}
