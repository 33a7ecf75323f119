/* The input-method front end: one back end per process, IBus or Fcitx, and
   what both back ends share. */
#include "HUX_internal.h"

#include "core/linux/HUX_ime.h"
#include "events/HUX_keyboard_c.h"
#include "video/HUX_sysvideo.h"

namespace {

// Routes the public input-method calls to one of two back ends through a table of function
// pointers, and holds the helpers that back ends share. The first HUX_IME_Init picks the table
// from the environment and copies it into ime; the other front-end calls test their pointer, so
// they do nothing while the table is empty. Text from a back end is cut into short pieces by
// ForEachPiece before it goes to the keyboard layer.
struct Backend {
    HUX_bool (*Init)(void);
    void (*Quit)(void);
    void (*SetFocus)(HUX_bool focused);
    void (*Reset)(void);
    HUX_bool (*ProcessKeyEvent)(uint32_t keysym, uint32_t keycode, uint8_t state);
    void (*UpdateTextRect)(const HUX_Rect *rect);
    void (*PumpEvents)(void);
};

const Backend ibus_backend = {
    HUX_IBus_Init,           HUX_IBus_Quit,      HUX_IBus_SetFocus, HUX_IBus_Reset, HUX_IBus_ProcessKeyEvent,
    HUX_IBus_UpdateTextRect, HUX_IBus_PumpEvents};
const Backend fcitx_backend = {
    HUX_Fcitx_Init,           HUX_Fcitx_Quit,      HUX_Fcitx_SetFocus, HUX_Fcitx_Reset, HUX_Fcitx_ProcessKeyEvent,
    HUX_Fcitx_UpdateTextRect, HUX_Fcitx_PumpEvents};

/* All empty until the choice, and again after a failed start. */
Backend ime;
bool inited = false;

void InitIME(void)
{
    const char *im_module = HUX_getenv("HUX_IM_MODULE");
    const char *xmodifiers = HUX_getenv("XMODIFIERS");
    // HUX_IM_MODULE decides alone when it is set: with "ibus" there, an XMODIFIERS of "@im=fcitx"
    // is ignored.
    const bool fcitx = im_module ? HUX_strcmp(im_module, "fcitx") == 0
                                 : (xmodifiers && HUX_strstr(xmodifiers, "@im=fcitx") != nullptr);
    ime = fcitx ? fcitx_backend : ibus_backend;
    inited = true;
}

/* Calls fn(piece, characters before it, characters in it) for each piece
   of at most 31 bytes that ends on a character boundary. */
template <typename Fn>
void ForEachPiece(const char *text, bool at_least_one, Fn fn)
{
    char piece[32];
    size_t pos = 0;
    int chars = 0;
    const size_t len = HUX_strlen(text);
    if (len == 0 && at_least_one) {
        fn("", 0, 0);
        return;
    }
    while (pos < len) {
        // n counts bytes and moves through the text, while chars counts characters for the caller.
        // Twelve characters of 3 bytes give a piece of 10 (30 bytes) at start 0 and one of 2 at
        // start 10.
        const size_t n = HUX_utf8strlcpy(piece, text + pos, sizeof(piece));
        // Without this stop, a piece of no bytes would repeat forever.
        if (n == 0) {
            break;
        }
        const int count = (int)HUX_utf8strlen(piece);
        fn(piece, chars, count);
        chars += count;
        pos += n;
    }
}

}  // namespace

HUX_bool HUX_IME_Init(void)
{
    if (!inited) {
        InitIME();
    }
    if (ime.Init && !ime.Init()) {
        // inited stays true, so a later call does not choose again and finds no Init to run.
        HUX_zero(ime);
    }
    return ime.Init ? HUX_TRUE : HUX_FALSE;
}

void HUX_IME_Quit(void)
{
    // The table stays filled, so a later HUX_IME_Init starts the same back end again.
    if (ime.Quit) {
        ime.Quit();
    }
}

void HUX_IME_SetFocus(HUX_bool focused)
{
    if (ime.SetFocus) {
        ime.SetFocus(focused);
    }
}

void HUX_IME_Reset(void)
{
    if (ime.Reset) {
        ime.Reset();
    }
}

HUX_bool HUX_IME_ProcessKeyEvent(uint32_t keysym, uint32_t keycode, uint8_t state)
{
    return ime.ProcessKeyEvent ? ime.ProcessKeyEvent(keysym, keycode, state) : HUX_FALSE;
}

void HUX_IME_UpdateTextRect(const HUX_Rect *rect)
{
    if (ime.UpdateTextRect) {
        ime.UpdateTextRect(rect);
    }
}

void HUX_IME_PumpEvents(void)
{
    if (ime.PumpEvents) {
        ime.PumpEvents();
    }
}

HUX_bool HUX_IME_FromPeer(HUX_DBusContext *dbus, DBusMessage *msg, const HUX_IME_Peer *peer)
{
    const char *path = dbus->message_get_path(msg);
    const char *sender = dbus->message_get_sender(msg);
    // A message without a path or sender is refused before the comparisons, which need both
    // strings.
    if (!peer->path || !path || HUX_strcmp(path, peer->path) != 0 || !sender) {
        return HUX_FALSE;
    }
    // The bus puts the unique name into sender, so the owner is normally what matches; a null
    // owner leaves only the service name.
    return (HUX_strcmp(sender, peer->service) == 0 || (peer->owner && HUX_strcmp(sender, peer->owner) == 0))
        ? HUX_TRUE
        : HUX_FALSE;
}

char *HUX_IME_GetNameOwner(DBusConnection *conn, const char *name)
{
    char *owner = nullptr;
    if (!HUX_DBus_CallMethodOnConnection(conn, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                         "GetNameOwner", DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID, DBUS_TYPE_STRING,
                                         &owner, DBUS_TYPE_INVALID)) {
        return nullptr;
    }
    return owner;
}

void HUX_IME_SendText(const char *text)
{
    // Empty text sends nothing here, while HUX_IME_SendEditingPieces still sends one empty piece,
    // which clears the composition.
    ForEachPiece(text, false, [](const char *piece, int, int) { HUX_SendKeyboardText(piece); });
}

void HUX_IME_SendEditingPieces(const char *text)
{
    ForEachPiece(text, true,
                 [](const char *piece, int start, int length) { HUX_SendEditingText(piece, start, length); });
}

HUX_Window *HUX_IME_GetFocusOrigin(int *x, int *y)
{
    HUX_Window *window = HUX_GetKeyboardFocus();
    if (!window) {
        return nullptr;
    }
    HUX_SysWMinfo info;
    HUX_zero(info);
    HUX_VERSION(&info.version);
    if (!HUX_GetWindowWMInfo(window, &info)) {
        return nullptr;
    }
    // x and y are set only on this path, so callers must test the result before using them.
    HUX_GetWindowScreenOrigin(window, x, y);
    return window;
}

uint32_t HUX_IME_ModifierBits(const HUX_IME_ModifierBit *table, size_t count)
{
    const uint16_t mod = HUX_GetModState();
    uint32_t bits = 0;
    for (size_t i = 0; i < count; ++i) {
        // A table entry whose keymod joins several modifiers matches when any one of them is held.
        if (mod & table[i].keymod) {
            bits |= table[i].bits;
        }
    }
    return bits;
}
