/* The Fcitx back end: one input context through the Fcitx portal name on
   the session bus. */
#include "HUX_internal.h"

#include "HUX_fileroot.h"
#include "HUX_ime.h"

#include <unistd.h>

#include "events/HUX_keyboard_c.h"

namespace {

// Carries typing between the program and the Fcitx input method over D-Bus. HUX_Fcitx_Init creates
// the input context and hooks a message filter and a hint callback to it; key events, focus
// changes and the text rectangle then go out as method calls on that context. Committed text and
// pre-edit updates come back as signals, which reach MessageFilter when HUX_Fcitx_PumpEvents
// dispatches the connection and are turned into text events by HUX_Fcitx_HandleMessage. All of it
// shares the single fcitx_client, whose ic_path decides whether there is a context to call.
constexpr char FCITX_DBUS_SERVICE[] = "org.freedesktop.portal.Fcitx";
constexpr char FCITX_IM_DBUS_PATH[] = "/org/freedesktop/portal/inputmethod";
constexpr char FCITX_IM_DBUS_INTERFACE[] = "org.fcitx.Fcitx.InputMethod1";
constexpr char FCITX_IC_DBUS_INTERFACE[] = "org.fcitx.Fcitx.InputContext1";

// The two bits make 0x12; SetCapabilities sends either this whole value or 0.
constexpr uint64_t FCITX_CAPABILITIES = (1u << 1) | (1u << 4); /* pre-edit, formatted pre-edit */
// Tested in the format number of each pre-edit part, so it is unrelated to the equal bit in the
// capabilities above.
constexpr int32_t FCITX_FORMAT_HIGHLIGHT = 1 << 4;

// Either key of a shift, ctrl or alt pair gives the same bit, while the left and right GUI keys
// have separate ones (6 and 28).
constexpr HUX_IME_ModifierBit MODIFIERS[] = {
    {HUX_KMOD_LSHIFT | HUX_KMOD_RSHIFT, 1u << 0},
    {HUX_KMOD_CAPS, 1u << 1},
    {HUX_KMOD_LCTRL | HUX_KMOD_RCTRL, 1u << 2},
    {HUX_KMOD_LALT | HUX_KMOD_RALT, 1u << 3},
    {HUX_KMOD_NUM, 1u << 4},
    {HUX_KMOD_LGUI, 1u << 6},
    {HUX_KMOD_MODE, 1u << 7},
    {HUX_KMOD_RGUI, 1u << 28},
};

// Both strings are heap copies owned here. A null ic_path means no input context, and the
// functions that call its methods check for that first.
struct FcitxClient {
    HUX_DBusContext *dbus;
    char *ic_path;
    char *owner; /* the unique name that created the input context */
    // Relative to the focused window; HUX_Fcitx_UpdateTextRect adds the window's origin before
    // sending it.
    HUX_Rect cursor_rect;
};
FcitxClient fcitx_client;

// For context methods without arguments; the result is false, with nothing sent, while there is no
// context.
bool CallInputContextMethod(FcitxClient *client, const char *method)
{
    if (!client->ic_path) {
        return false;
    }
    return HUX_DBus_CallVoidMethod(FCITX_DBUS_SERVICE, client->ic_path, FCITX_IC_DBUS_INTERFACE, method,
                                   DBUS_TYPE_INVALID);
}

void SetCapabilities(void *data, const char *, const char *, const char *hint)
{
    FcitxClient *client = (FcitxClient *)data;
    if (!client->ic_path) {
        return;
    }
    // Only a hint starting with '1' withdraws the pre-edit capabilities; an unset hint keeps them.
    const uint64_t caps = (hint && hint[0] == '1') ? 0 : FCITX_CAPABILITIES;
    HUX_DBus_CallVoidMethod(FCITX_DBUS_SERVICE, client->ic_path, FCITX_IC_DBUS_INTERFACE, "SetCapability",
                            DBUS_TYPE_UINT64, &caps, DBUS_TYPE_INVALID);
}

DBusHandlerResult MessageFilter(DBusConnection *, DBusMessage *msg, void *data)
{
    // Built anew for each message, so it follows the path and owner of the current context.
    const HUX_IME_Peer peer = {fcitx_client.ic_path, FCITX_DBUS_SERVICE, fcitx_client.owner};
    return HUX_Fcitx_HandleMessage((HUX_DBusContext *)data, msg, &peer);
}

// Stores the new path and owner only after the reply has yielded a path; on an earlier failure the
// client keeps what it had.
bool CreateInputContext(FcitxClient *client)
{
    HUX_DBusContext *dbus = client->dbus;
    DBusMessage *msg = dbus->message_new_method_call(FCITX_DBUS_SERVICE, FCITX_IM_DBUS_PATH, FCITX_IM_DBUS_INTERFACE,
                                                     "CreateInputContext");
    if (!msg) {
        return false;
    }
    // May be null without memory, hence the literal fallback; only appname is heap memory and is
    // freed below.
    char *appname = HUX_ExecutableName();
    const char *program = "program";
    const char *name = appname ? appname : "HUX_App";
    DBusMessageIter args, array, sub;
    dbus->message_iter_init_append(msg, &args);
    // The argument is an array of (string, string) pairs, here with the one pair "program" and the
    // executable's name. The chain stops at the first failed append, and a half-built message is
    // then never sent, only released.
    bool built = dbus->message_iter_open_container(&args, DBUS_TYPE_ARRAY, "(ss)", &array) &&
        dbus->message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &sub) &&
        dbus->message_iter_append_basic(&sub, DBUS_TYPE_STRING, &program) &&
        dbus->message_iter_append_basic(&sub, DBUS_TYPE_STRING, &name) &&
        dbus->message_iter_close_container(&array, &sub) && dbus->message_iter_close_container(&args, &array);

    char *path = nullptr, *owner = nullptr;
    // Blocks the caller until the answer comes or the timeout passes; a null reply covers both an
    // error and a timeout.
    DBusMessage *reply = built
        ? dbus->connection_send_with_reply_and_block(dbus->session_conn, msg, HUX_DBUS_TIMEOUT_MS, nullptr)
        : nullptr;
    if (reply) {
        const char *ic_path = nullptr;
        if (dbus->message_get_args(reply, nullptr, DBUS_TYPE_OBJECT_PATH, &ic_path, DBUS_TYPE_INVALID)) {
            // The strings read from the reply belong to it, so they must be copied before it is
            // released.
            path = HUX_strdup(ic_path);
            const char *sender = dbus->message_get_sender(reply);
            owner = sender ? HUX_strdup(sender) : nullptr;
        }
        dbus->message_unref(reply);
    }
    dbus->message_unref(msg);
    HUX_free(appname);
    if (!path) {
        HUX_free(owner);
        return false;
    }

    HUX_free(client->ic_path);
    client->ic_path = path;
    HUX_free(client->owner);
    client->owner = owner;
    // Without an error argument the match request is only queued; the flush below sends it.
    dbus->bus_add_match(dbus->session_conn, "type='signal', interface='org.fcitx.Fcitx.InputContext1'", nullptr);
    dbus->connection_add_filter(dbus->session_conn, MessageFilter, dbus, nullptr);
    dbus->connection_flush(dbus->session_conn);

    // Must come after ic_path is stored, as SetCapabilities does nothing without a path.
    HUX_AddHintCallback("HUX_IME_INTERNAL_EDITING", SetCapabilities, client);
    return true;
}

int GetType(HUX_DBusContext *dbus, DBusMessageIter *iter)
{
    return dbus->message_iter_get_arg_type(iter);
}

/* Joins the pre-edit's parts into one heap text and finds the characters
   of its highlighted part; the result is the text's length in bytes, and
   0 leaves no text. */
size_t GetPreeditString(HUX_DBusContext *dbus, DBusMessage *msg, char **ret, int *start_pos, int *end_pos)
{
    // Works in two passes: the first measures the bytes and finds the highlight, the second
    // copies. For the parts "ab" plain, "cd" highlighted and "e" plain, start is 2, end is 4 and
    // the length is 5. Positions count characters, not bytes, and the caller frees the text.
    DBusMessageIter iter, array, sub;
    size_t length = 0;
    int chars = 0;
    *ret = nullptr;
    *start_pos = *end_pos = -1;

    dbus->message_iter_init(msg, &iter);
    if (GetType(dbus, &iter) != DBUS_TYPE_ARRAY) {
        return 0;
    }
    dbus->message_iter_recurse(&iter, &array);
    // Walks a copy of the iterator, leaving array at the first part for the second pass.
    for (DBusMessageIter item = array; GetType(dbus, &item) == DBUS_TYPE_STRUCT; dbus->message_iter_next(&item)) {
        const char *subtext = nullptr;
        dbus->message_iter_recurse(&item, &sub);
        if (GetType(dbus, &sub) == DBUS_TYPE_STRING) {
            dbus->message_iter_get_basic(&sub, &subtext);
            dbus->message_iter_next(&sub);
        }
        // Once the end is known later formats are ignored, so only the first run of highlighted
        // parts counts; adjoining highlighted parts merge into it.
        if (*end_pos == -1 && GetType(dbus, &sub) == DBUS_TYPE_INT32) {
            int32_t format;
            dbus->message_iter_get_basic(&sub, &format);
            if (format & FCITX_FORMAT_HIGHLIGHT) {
                if (*start_pos == -1) {
                    *start_pos = chars;
                }
            } else if (*start_pos != -1) {
                *end_pos = chars;
            }
        }
        // Counted after the format check, so chars there is still the position where this part
        // begins.
        if (subtext && *subtext) {
            length += HUX_strlen(subtext);
            chars += (int)HUX_utf8strlen(subtext);
        }
    }
    // A highlight that reaches the last part has no plain part after it to close it.
    if (*start_pos != -1 && *end_pos == -1) {
        *end_pos = chars;
    }
    if (length == 0) {
        return 0;
    }
    char *text = (char *)HUX_malloc(length + 1);
    if (!text) {
        return 0;
    }
    size_t pos = 0;
    for (DBusMessageIter item = array; GetType(dbus, &item) == DBUS_TYPE_STRUCT; dbus->message_iter_next(&item)) {
        dbus->message_iter_recurse(&item, &sub);
        if (GetType(dbus, &sub) == DBUS_TYPE_STRING) {
            const char *subtext = nullptr;
            dbus->message_iter_get_basic(&sub, &subtext);
            const size_t n = HUX_strlen(subtext);
            HUX_memcpy(text + pos, subtext, n);
            pos += n;
        }
    }
    text[pos] = '\0';
    *ret = text;
    return length;
}

/* The i32 after the parts: the cursor's byte offset, or -1. */
int GetPreeditCursorByte(HUX_DBusContext *dbus, DBusMessage *msg)
{
    DBusMessageIter iter;
    int32_t byte = -1;
    dbus->message_iter_init(msg, &iter);
    // Steps over the array of parts; if no int32 follows, the result stays -1.
    dbus->message_iter_next(&iter);
    if (GetType(dbus, &iter) == DBUS_TYPE_INT32) {
        dbus->message_iter_get_basic(&iter, &byte);
    }
    return byte;
}

}  // namespace

DBusHandlerResult HUX_Fcitx_HandleMessage(HUX_DBusContext *dbus, DBusMessage *msg, const HUX_IME_Peer *peer)
{
    // Signals from any other sender or path are left to the connection's other handlers.
    if (!HUX_IME_FromPeer(dbus, msg, peer)) {
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    if (dbus->message_is_signal(msg, FCITX_IC_DBUS_INTERFACE, "CommitString")) {
        const char *text = nullptr;
        if (dbus->message_get_args(msg, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID) && text && *text) {
            HUX_IME_SendText(text);
        }
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (dbus->message_is_signal(msg, FCITX_IC_DBUS_INTERFACE, "UpdateFormattedPreedit")) {
        char *text = nullptr;
        int start = -1, end = -1;
        if (GetPreeditString(dbus, msg, &text, &start, &end) > 0) {
            // With extended text the pre-edit goes out whole with its selection; otherwise it is
            // handed over to be sent in pieces.
            if (HUX_GetHintBoolean("HUX_IME_SUPPORT_EXTENDED_TEXT", HUX_FALSE)) {
                if (start == -1) {
                    const int byte = GetPreeditCursorByte(dbus, msg);
                    // The cursor arrives in bytes but the event counts characters: byte 3 of "aéb"
                    // becomes 2, as é takes two bytes.
                    start = byte < 0 ? -1 : (int)HUX_utf8strnlen(text, (size_t)byte);
                }
                // The last argument is a length: a highlight from 2 to 4 is sent as 2, 2. With no
                // highlight it is -1.
                HUX_SendEditingText(text, start, end == -1 ? -1 : end - start);
            } else {
                HUX_IME_SendEditingPieces(text);
            }
            HUX_free(text);
        } else {
            // An empty pre-edit must still be sent, or the old one would stay on display.
            HUX_SendEditingText("", 0, 0);
        }
        HUX_Fcitx_UpdateTextRect(nullptr);
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

HUX_bool HUX_Fcitx_Init(void)
{
    fcitx_client.dbus = HUX_DBus_GetContext();
    if (!fcitx_client.dbus) {
        return HUX_FALSE;
    }
    // This exact value marks a rectangle that was never given; HUX_Fcitx_UpdateTextRect tests for
    // it.
    fcitx_client.cursor_rect = {-1, -1, 0, 0};
    return CreateInputContext(&fcitx_client) ? HUX_TRUE : HUX_FALSE;
}

void HUX_Fcitx_Quit(void)
{
    // Needs ic_path, so it comes before the free; the null pointer then turns later calls on the
    // context into no-ops.
    CallInputContextMethod(&fcitx_client, "DestroyIC");
    HUX_free(fcitx_client.ic_path);
    fcitx_client.ic_path = nullptr;
}

void HUX_Fcitx_SetFocus(HUX_bool focused)
{
    CallInputContextMethod(&fcitx_client, focused ? "FocusIn" : "FocusOut");
}

void HUX_Fcitx_Reset(void)
{
    CallInputContextMethod(&fcitx_client, "Reset");
    CallInputContextMethod(&fcitx_client, "CloseIC");
}

// True means the input method consumed the key. A failed call counts as not consumed, so the key
// is not lost.
HUX_bool HUX_Fcitx_ProcessKeyEvent(uint32_t keysym, uint32_t keycode, uint8_t state)
{
    if (!fcitx_client.ic_path) {
        return HUX_FALSE;
    }
    const uint32_t mods = HUX_IME_ModifierBits(MODIFIERS, HUX_arraysize(MODIFIERS));
    // State 0 is a release; any other value is sent as a press.
    const dbus_bool_t is_release = state == 0;
    const uint32_t event_time = 0;
    dbus_bool_t handled = FALSE;
    if (HUX_DBus_CallMethod(FCITX_DBUS_SERVICE, fcitx_client.ic_path, FCITX_IC_DBUS_INTERFACE, "ProcessKeyEvent",
                            DBUS_TYPE_UINT32, &keysym, DBUS_TYPE_UINT32, &keycode, DBUS_TYPE_UINT32, &mods,
                            DBUS_TYPE_BOOLEAN, &is_release, DBUS_TYPE_UINT32, &event_time, DBUS_TYPE_INVALID,
                            DBUS_TYPE_BOOLEAN, &handled, DBUS_TYPE_INVALID) &&
        handled) {
        HUX_Fcitx_UpdateTextRect(nullptr);
        return HUX_TRUE;
    }
    return HUX_FALSE;
}

void HUX_Fcitx_UpdateTextRect(const HUX_Rect *rect)
{
    // Stored before the focus check, so a rectangle given without a focused window serves a later
    // update; null reuses the stored one.
    HUX_Rect *cursor = &fcitx_client.cursor_rect;
    if (rect) {
        *cursor = *rect;
    }
    int x, y;
    HUX_Window *window = HUX_IME_GetFocusOrigin(&x, &y);
    if (!window) {
        return;
    }
    if (cursor->x == -1 && cursor->y == -1 && cursor->w == 0 && cursor->h == 0) {
        /* Never given: just below the window. */
        int height = 0;
        // For a window at (100, 50) that is 600 high, the position sent is (100, 650).
        HUX_GetWindowSize(window, nullptr, &height);
        *cursor = {0, height, 0, 0};
    }
    x += cursor->x;
    y += cursor->y;
    if (fcitx_client.ic_path) {
        HUX_DBus_CallVoidMethod(FCITX_DBUS_SERVICE, fcitx_client.ic_path, FCITX_IC_DBUS_INTERFACE, "SetCursorRect",
                                DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_INT32, &cursor->w, DBUS_TYPE_INT32,
                                &cursor->h, DBUS_TYPE_INVALID);
    }
}

void HUX_Fcitx_PumpEvents(void)
{
    HUX_DBusContext *dbus = fcitx_client.dbus;
    if (!dbus || !dbus->session_conn) {
        return;
    }
    DBusConnection *conn = dbus->session_conn;
    // A timeout of 0 keeps this from waiting for input.
    dbus->connection_read_write(conn, 0);
    // Each round dispatches at most one message, so it repeats until the queue is empty.
    while (dbus->connection_dispatch(conn) == DBUS_DISPATCH_DATA_REMAINS) {
        usleep(10);
    }
}
