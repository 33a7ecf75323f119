/* The IBus back end: an input context through IBus's portal on the session
   bus, or on IBus's own bus found through its address file, which is
   watched so that a restarted daemon is reached again. */
#include "HUX_internal.h"

#include "HUX_ime.h"

#include <stdio.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "HUX_scoped.h"
#include "events/HUX_keyboard_c.h"

namespace {

// Links the program to an IBus input context over D-Bus: keys, focus and the cursor rectangle go
// out, and committed or composed text comes back as signals. SetupConnection creates the context,
// through the portal if that answers and otherwise on a private connection, and keeps the result
// in the globals below. Calls to the context first pass CheckConnection, which may run the set-up
// again after a lost connection. Signals arrive while HUX_IBus_PumpEvents dispatches, and
// MessageHandler passes them to HUX_IBus_HandleMessage. HUX_IBus_Init has to succeed before calls
// to the context have any effect.
struct Names {
    const char *service;
    const char *interface;
    const char *input_interface;
};
// Both services take the same CreateInputContext call on IBUS_PATH; ibus_names points at the set
// that goes with ibus_conn, so the two must change together.
constexpr Names PORTAL_NAMES = {"org.freedesktop.portal.IBus", "org.freedesktop.IBus.Portal",
                                "org.freedesktop.IBus.InputContext"};
constexpr Names BUS_NAMES = {"org.freedesktop.IBus", "org.freedesktop.IBus", "org.freedesktop.IBus.InputContext"};
constexpr char IBUS_PATH[] = "/org/freedesktop/IBus";
constexpr char IBUS_INPUT_INTERFACE[] = "org.freedesktop.IBus.InputContext";
constexpr char CLIENT_NAME[] = "HUX2_Application";

constexpr uint32_t IBUS_CAP_PREEDIT_TEXT = 1;
constexpr uint32_t IBUS_CAP_FOCUS = 8;
// Added to the modifier bits of a key event to mark it as a release.
constexpr uint32_t IBUS_RELEASE_MASK = 1u << 30;
constexpr uint32_t IBUS_ATTR_TYPE_BACKGROUND = 3; /* a highlighted range */

// Left shift with num lock, for example, gives 1 | 16 = 17.
constexpr HUX_IME_ModifierBit MODIFIERS[] = {
    {HUX_KMOD_LSHIFT, 1u << 0}, {HUX_KMOD_CAPS, 1u << 1}, {HUX_KMOD_LCTRL, 1u << 2}, {HUX_KMOD_LALT, 1u << 3},
    {HUX_KMOD_NUM, 1u << 4},    {HUX_KMOD_MODE, 1u << 7}, {HUX_KMOD_LGUI, 1u << 26}, {HUX_KMOD_RGUI, 1u << 28},
};

// Either the shared session connection, which is only borrowed, or a private one that this code
// must close; ibus_is_portal_interface tells which.
DBusConnection *ibus_conn = nullptr;
HUX_bool ibus_is_portal_interface = HUX_FALSE;
const Names *ibus_names = nullptr;
// This string and the next two are heap copies owned here; they are replaced on set-up or Init and
// freed by HUX_IBus_Quit.
char *input_ctx_path = nullptr;
char *ibus_service_owner = nullptr;
char *ibus_addr_file = nullptr;
// The last cursor rectangle in window coordinates, kept so that it can be sent again after a
// window move or a reconnection.
HUX_Rect ibus_cursor_rect;
int inotify_fd = -1;
int inotify_wd = -1;

// The result borrows the global strings, so it is built afresh for each message and must not be
// kept across a set-up or quit. The service is never null because HUX_IME_FromPeer compares it
// without a check.
HUX_IME_Peer CurrentPeer(void)
{
    return {input_ctx_path, ibus_names ? ibus_names->service : "", ibus_service_owner};
}

/* Steps from a variant into the struct it holds when the struct's first
   member is the string type_name; inner is left on that member. */
bool EnterVariant(HUX_DBusContext *dbus, DBusMessageIter *iter, DBusMessageIter *inner, const char *type_name)
{
    DBusMessageIter variant;
    // The type is checked before each step down or read, because libdbus does not allow recursing
    // into, or reading, a value of another type.
    if (dbus->message_iter_get_arg_type(iter) != DBUS_TYPE_VARIANT) {
        return false;
    }
    dbus->message_iter_recurse(iter, &variant);
    if (dbus->message_iter_get_arg_type(&variant) != DBUS_TYPE_STRUCT) {
        return false;
    }
    dbus->message_iter_recurse(&variant, inner);
    if (dbus->message_iter_get_arg_type(inner) != DBUS_TYPE_STRING) {
        return false;
    }
    const char *name = nullptr;
    dbus->message_iter_get_basic(inner, &name);
    return HUX_strcmp(name, type_name) == 0;
}

// Running past the last member needs no check here: the iterator then has no valid type, and the
// type test that follows each use refuses it.
void Skip(HUX_DBusContext *dbus, DBusMessageIter *iter, int members)
{
    while (members-- > 0) {
        dbus->message_iter_next(iter);
    }
}

// Leaves the iterator where it is, and leaves *value untouched when the type is wrong.
bool ReadUInt32(HUX_DBusContext *dbus, DBusMessageIter *iter, uint32_t *value)
{
    if (dbus->message_iter_get_arg_type(iter) != DBUS_TYPE_UINT32) {
        return false;
    }
    dbus->message_iter_get_basic(iter, value);
    return true;
}

/* The text of an IBusText variant; it lives as long as the message. */
const char *GetVariantText(HUX_DBusContext *dbus, DBusMessageIter *iter)
{
    DBusMessageIter sub;
    if (!EnterVariant(dbus, iter, &sub, "IBusText")) {
        return nullptr;
    }
    // The struct holds its type name, attachments, then the text, so two steps from the name reach
    // the text.
    Skip(dbus, &sub, 2);
    if (dbus->message_iter_get_arg_type(&sub) != DBUS_TYPE_STRING) {
        return nullptr;
    }
    const char *text = nullptr;
    dbus->message_iter_get_basic(&sub, &text);
    return text;
}

/* The first highlighted range among the text's attributes that lies within
   its chars characters. */
bool GetDecorationPosition(HUX_DBusContext *dbus, DBusMessageIter *iter, uint32_t chars, uint32_t *start, uint32_t *end)
{
    DBusMessageIter text, attrs, array;
    if (!EnterVariant(dbus, iter, &text, "IBusText")) {
        return false;
    }
    // The attribute list is the member after the text, three steps from the name.
    Skip(dbus, &text, 3);
    if (!EnterVariant(dbus, &text, &attrs, "IBusAttrList")) {
        return false;
    }
    Skip(dbus, &attrs, 2);
    if (dbus->message_iter_get_arg_type(&attrs) != DBUS_TYPE_ARRAY) {
        return false;
    }
    dbus->message_iter_recurse(&attrs, &array);
    // A malformed or unrelated attribute is passed over rather than ending the search; the loop
    // stops at the end of the array.
    for (; dbus->message_iter_get_arg_type(&array) == DBUS_TYPE_VARIANT; dbus->message_iter_next(&array)) {
        DBusMessageIter attr;
        uint32_t type;
        if (!EnterVariant(dbus, &array, &attr, "IBusAttribute")) {
            continue;
        }
        // An attribute holds name, attachments, type, value, start and end. Two steps reach the
        // type, two more the start, and one more the end.
        Skip(dbus, &attr, 2);
        if (!ReadUInt32(dbus, &attr, &type) || type != IBUS_ATTR_TYPE_BACKGROUND) {
            continue;
        }
        Skip(dbus, &attr, 2);
        if (!ReadUInt32(dbus, &attr, start)) {
            continue;
        }
        Skip(dbus, &attr, 1);
        // A refused range has already been written to *start and *end, so callers may use them
        // only when the result is true.
        if (!ReadUInt32(dbus, &attr, end) || *start > *end || *end > chars) {
            continue;
        }
        return true;
    }
    return false;
}

/* The cursor position after the text variant, or -1 when there is none
   within the text's chars characters. */
int GetVariantCursorPos(HUX_DBusContext *dbus, DBusMessageIter iter, uint32_t chars)
{
    uint32_t pos;
    // The iterator is passed by value, so this step does not move the caller's.
    dbus->message_iter_next(&iter);
    return ReadUInt32(dbus, &iter, &pos) && pos <= chars ? (int)pos : -1;
}

// user_data is the D-Bus context that SetupConnection gave when it registered the object path.
DBusHandlerResult MessageHandler(DBusConnection *, DBusMessage *msg, void *user_data)
{
    const HUX_IME_Peer peer = CurrentPeer();
    return HUX_IBus_HandleMessage((HUX_DBusContext *)user_data, msg, &peer);
}

constexpr DBusObjectPathVTable IBUS_VTABLE = {nullptr, MessageHandler, nullptr, nullptr, nullptr, nullptr};

constexpr char ADDRESS_KEY[] = "IBUS_ADDRESS=";
constexpr size_t ADDRESS_KEY_LENGTH = sizeof(ADDRESS_KEY) - 1;
constexpr size_t ADDRESS_LINE_SIZE = 1024;

/* The next line of file without its line feed, cut at a zero byte; false at
   the end. *fits is false when the line is longer than size - 1 bytes. */
bool ReadLine(FILE *file, char *line, size_t size, bool *fits)
{
    int c = getc(file);
    if (c == EOF) {
        return false;
    }
    size_t n = 0;
    *fits = true;
    for (; c != EOF && c != '\n'; c = getc(file)) {
        // One byte stays free for the terminator. The excess of a long line is still read, so that
        // the next call begins at the next line and not in the middle of this one.
        if (n + 1 < size) {
            line[n++] = (char)c;
        } else {
            *fits = false;
        }
    }
    line[n] = '\0';
    return true;
}

}  // namespace

char *HUX_IBus_ReadAddressFile(const char *file_path)
{
    // The "e" flag closes the file on exec, so child processes do not inherit it.
    FILE *file = fopen(file_path, "re");
    if (!file) {
        return nullptr;
    }
    char line[ADDRESS_LINE_SIZE];
    bool fits;
    char *address = nullptr;
    while (ReadLine(file, line, sizeof(line), &fits)) {
        if (HUX_strncmp(line, ADDRESS_KEY, ADDRESS_KEY_LENGTH) != 0) {
            continue;
        }
        /* An address that does not fit is not given cut. */
        if (fits) {
            // The line begins with the 13-byte key, so len is at least 13 and line[len - 1]
            // exists.
            size_t len = HUX_strlen(line);
            if (line[len - 1] == '\r') {
                line[--len] = '\0';
            }
            address = HUX_strdup(line + ADDRESS_KEY_LENGTH);
        }
        // Only the first matching line counts, even when it was too long to use.
        break;
    }
    fclose(file);
    return address;
}

char *HUX_IBus_GetAddressFilename(void)
{
    // While a path is remembered it wins over the environment, so later changes to the variables
    // have no effect until HUX_IBus_Quit forgets it.
    if (ibus_addr_file) {
        return HUX_strdup(ibus_addr_file);
    }
    HUX_DBusContext *dbus = HUX_DBus_GetContext();
    if (!dbus) {
        return nullptr;
    }
    const char *named = HUX_getenv("IBUS_ADDRESS");
    if (named && *named) {
        return HUX_strdup(named);
    }

    const char *display_env = HUX_getenv("DISPLAY");
    char display[256];
    // Copied because the string is cut up in place below, which must not happen to the
    // environment's own memory.
    HUX_strlcpy(display, (display_env && *display_env) ? display_env : ":0.0", sizeof(display));
    char *colon = HUX_strrchr(display, ':');
    if (!colon) {
        return nullptr;
    }
    *colon = '\0';
    // "host:1.2" gives host "host" and disp_num "1"; ":0.0" gives no host, which is replaced
    // below, and disp_num "0".
    const char *host = display;
    char *disp_num = colon + 1;
    char *dot = HUX_strrchr(disp_num, '.'); /* a screen number */
    if (dot) {
        *dot = '\0';
    }
    if (!*host) {
        const char *session = HUX_getenv("XDG_SESSION_TYPE");
        host = (session && HUX_strcmp(session, "wayland") == 0) ? "unix-wayland" : "unix";
    }

    char config_dir[4096];
    const char *xdg = HUX_getenv("XDG_CONFIG_HOME");
    const char *home = HUX_getenv("HOME");
    int len;
    if (xdg && *xdg) {
        len = (int)HUX_strlcpy(config_dir, xdg, sizeof(config_dir));
    } else if (home && *home) {
        len = HUX_snprintf(config_dir, sizeof(config_dir), "%s/.config", home);
    } else {
        return nullptr;
    }
    // Both functions return the length that the whole string would need, so a value of at least
    // the buffer size means it was cut. Such a path is refused, as it would name another folder.
    if (len < 0 || (size_t)len >= sizeof(config_dir)) {
        return nullptr;
    }

    char *machine_id = dbus->get_local_machine_id();
    if (!machine_id) {
        return nullptr;
    }
    char file_path[4096];
    // With HOME "/home/u", no XDG_CONFIG_HOME, DISPLAY ":0" and an X11 session this gives
    // "/home/u/.config/ibus/bus/<machine id>-unix-0".
    len = HUX_snprintf(file_path, sizeof(file_path), "%s/ibus/bus/%s-%s-%s", config_dir, machine_id, host, disp_num);
    // Freed before the length check so that both ways out release it, and with D-Bus's own
    // function because libdbus allocated it.
    dbus->free(machine_id);
    if (len < 0 || (size_t)len >= sizeof(file_path)) {
        return nullptr;
    }
    return HUX_strdup(file_path);
}

namespace {

/* A private connection that no input context uses any more. */
void ReleasePrivateConnection(HUX_DBusContext *dbus)
{
    if (ibus_conn && !ibus_is_portal_interface) {
        // libdbus wants a private connection closed before its last reference goes. The shared
        // session connection must not be closed, since other code uses it too.
        dbus->connection_close(ibus_conn);
        dbus->connection_unref(ibus_conn);
    }
    ibus_conn = nullptr;
}

// The caller owns the returned path and frees it with HUX_free; null means that the service did
// not answer or refused.
char *CreateInputContext(DBusConnection *conn, const Names &names)
{
    const char *client = CLIENT_NAME;
    char *path = nullptr;
    if (!HUX_DBus_CallMethodOnConnection(conn, names.service, IBUS_PATH, names.interface, "CreateInputContext",
                                         DBUS_TYPE_STRING, &client, DBUS_TYPE_INVALID, DBUS_TYPE_OBJECT_PATH, &path,
                                         DBUS_TYPE_INVALID)) {
        return nullptr;
    }
    return path;
}

// Declared early because set-up and check call each other: SetupConnection sends the focus through
// SimpleMessage, which checks the connection. The check returns at once on a live connection and
// otherwise goes on only with newly read file events, so the two do not call each other endlessly.
bool CheckConnection(HUX_DBusContext *dbus);

/* Sends a call without arguments to the input context. */
void SimpleMessage(const char *method)
{
    HUX_DBusContext *dbus = HUX_DBus_GetContext();
    if (dbus && input_ctx_path && CheckConnection(dbus)) {
        HUX_DBus_CallVoidMethodOnConnection(ibus_conn, ibus_names->service, input_ctx_path, IBUS_INPUT_INTERFACE,
                                            method, DBUS_TYPE_INVALID);
    }
}

void SetCapabilities(void *, const char *, const char *, const char *hint)
{
    HUX_DBusContext *dbus = HUX_DBus_GetContext();
    if (dbus && input_ctx_path && CheckConnection(dbus)) {
        // A hint that begins with '1' gives 8; any other value, or none, gives 8 | 1 = 9.
        const uint32_t caps = (hint && hint[0] == '1') ? IBUS_CAP_FOCUS : (IBUS_CAP_FOCUS | IBUS_CAP_PREEDIT_TEXT);
        HUX_DBus_CallVoidMethodOnConnection(ibus_conn, ibus_names->service, input_ctx_path, IBUS_INPUT_INTERFACE,
                                            "SetCapabilities", DBUS_TYPE_UINT32, &caps, DBUS_TYPE_INVALID);
    }
}

bool SetupConnection(HUX_DBusContext *dbus, const char *addr)
{
    /* A private connection of an earlier set-up is left behind. */
    ReleasePrivateConnection(dbus);

    ibus_names = &PORTAL_NAMES;
    ibus_is_portal_interface = HUX_TRUE;
    ibus_conn = dbus->session_conn;
    // This call is also the test for the portal: a null path means that the other bus is tried.
    char *path = CreateInputContext(ibus_conn, PORTAL_NAMES);
    if (!path) {
        ibus_names = &BUS_NAMES;
        ibus_is_portal_interface = HUX_FALSE;
        ibus_conn = dbus->connection_open_private(addr, nullptr);
        if (ibus_conn) {
            dbus->connection_flush(ibus_conn);
            // A connection opened privately is not yet registered with its bus, and the bus
            // accepts no other calls before that.
            if (dbus->bus_register(ibus_conn, nullptr)) {
                dbus->connection_flush(ibus_conn);
                path = CreateInputContext(ibus_conn, BUS_NAMES);
            }
            if (!path) {
                // ibus_is_portal_interface is already false here, so this really closes the
                // connection and leaves ibus_conn null.
                ReleasePrivateConnection(dbus);
            }
        }
    }

    if (path) {
        // The old path is kept until a new context exists. After a failed set-up ibus_conn is
        // null, so nothing is sent to the old path.
        HUX_free(input_ctx_path);
        input_ctx_path = path;
        HUX_free(ibus_service_owner);
        // Signals carry the sender's unique name, such as ":1.42", and a restarted daemon gets a
        // new one. Without this update HUX_IME_FromPeer would refuse its signals.
        ibus_service_owner = HUX_IME_GetNameOwner(ibus_conn, ibus_names->service);

        // SetCapabilities reads the connection, the names and the path, so it is registered only
        // once all three are set.
        HUX_AddHintCallback("HUX_IME_INTERNAL_EDITING", SetCapabilities, nullptr);

        char matchstr[128];
        HUX_snprintf(matchstr, sizeof(matchstr), "type='signal',interface='%s'", IBUS_INPUT_INTERFACE);
        // The rule matches on the interface alone; HUX_IME_FromPeer sorts out other contexts and
        // senders later.
        dbus->bus_add_match(ibus_conn, matchstr, nullptr);
        dbus->connection_try_register_object_path(ibus_conn, input_ctx_path, &IBUS_VTABLE, dbus, nullptr);
        dbus->connection_flush(ibus_conn);
    }

    // A new context knows neither focus nor cursor, so both are sent now; the null pointer sends
    // the remembered rectangle.
    HUX_IBus_SetFocus(HUX_GetKeyboardFocus() != nullptr);
    HUX_IBus_UpdateTextRect(nullptr);
    return path != nullptr;
}

/* The connection is up, or the watched address file changed and a new
   set-up succeeded. */
bool CheckConnection(HUX_DBusContext *dbus)
{
    if (ibus_conn && dbus->connection_get_is_connected(ibus_conn)) {
        return true;
    }
    // With the portal in use, Init has closed the inotify descriptor, so a lost session connection
    // is not set up again from here.
    if (inotify_fd <= 0 || inotify_wd <= 0 || !ibus_addr_file) {
        return false;
    }
    const char *slash = HUX_strrchr(ibus_addr_file, '/');
    if (!slash) {
        return false;
    }
    const char *file_name = slash + 1;

    // Aligned because the bytes are read in place as inotify_event structs.
    alignas(struct inotify_event) char buf[1024];
    // The descriptor is non-blocking, so without news this fails at once and the check stays cheap
    // enough to run before each call.
    const ssize_t readsize = read(inotify_fd, buf, sizeof(buf));
    if (readsize <= 0) {
        return false;
    }
    bool file_updated = false;
    for (ssize_t pos = 0; pos + (ssize_t)sizeof(struct inotify_event) <= readsize;) {
        const struct inotify_event *event = (const struct inotify_event *)(buf + pos);
        // Events vary in size: with a 16-byte header and a len of 64, the next one starts 80 bytes
        // further on.
        pos += (ssize_t)(sizeof(struct inotify_event) + event->len);
        if (pos > readsize) {
            break;
        }
        // The watch is on the folder, so events for its other files arrive too and are told apart
        // by name.
        if (event->len > 0 && HUX_strcmp(event->name, file_name) == 0) {
            file_updated = true;
        }
    }
    if (!file_updated) {
        return false;
    }
    char *addr = HUX_IBus_ReadAddressFile(ibus_addr_file);
    if (!addr) {
        return false;
    }
    const bool result = SetupConnection(dbus, addr);
    HUX_free(addr);
    return result;
}

// CheckConnection may replace ibus_conn, ibus_names and input_ctx_path, so callers must read these
// after this returns true, not before.
bool Ready(HUX_DBusContext **dbus)
{
    *dbus = HUX_DBus_GetContext();
    return *dbus && CheckConnection(*dbus) && input_ctx_path;
}

}  // namespace

DBusHandlerResult HUX_IBus_HandleMessage(HUX_DBusContext *dbus, DBusMessage *msg, const HUX_IME_Peer *peer)
{
    // Leaves a message from elsewhere to the connection's other handlers.
    if (!HUX_IME_FromPeer(dbus, msg, peer)) {
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    DBusMessageIter iter;
    if (dbus->message_is_signal(msg, IBUS_INPUT_INTERFACE, "CommitText")) {
        dbus->message_iter_init(msg, &iter);
        const char *text = GetVariantText(dbus, &iter);
        // A missing, malformed or empty text sends nothing, yet the signal still counts as
        // handled.
        if (text && *text) {
            HUX_IME_SendText(text);
        }
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (dbus->message_is_signal(msg, IBUS_INPUT_INTERFACE, "UpdatePreeditText")) {
        dbus->message_iter_init(msg, &iter);
        const char *text = GetVariantText(dbus, &iter);
        if (text) {
            if (HUX_GetHintBoolean("HUX_IME_SUPPORT_EXTENDED_TEXT", HUX_FALSE)) {
                /* The input method's positions are used only inside the text. */
                const size_t length = HUX_utf8strlen(text);
                // The cap keeps each accepted position within the range of int, which the casts
                // below rely on.
                const uint32_t chars = length < INT32_MAX ? (uint32_t)length : INT32_MAX;
                uint32_t start, end;
                // GetVariantText left iter on the text variant, which is where both position
                // readers have to start.
                if (GetDecorationPosition(dbus, &iter, chars, &start, &end)) {
                    // A highlight from 2 to 5 is sent as start 2 and length 3; without one, the
                    // cursor position goes out with length -1.
                    HUX_SendEditingText(text, (int)start, (int)(end - start));
                } else {
                    HUX_SendEditingText(text, GetVariantCursorPos(dbus, iter, chars), -1);
                }
            } else {
                HUX_IME_SendEditingPieces(text);
            }
        }
        HUX_IBus_UpdateTextRect(nullptr);
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (dbus->message_is_signal(msg, IBUS_INPUT_INTERFACE, "HidePreeditText")) {
        // An empty text with no range ends the composition that is shown.
        HUX_SendEditingText("", 0, 0);
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

HUX_bool HUX_IBus_Init(void)
{
    HUX_DBusContext *dbus = HUX_DBus_GetContext();
    if (!dbus) {
        return HUX_FALSE;
    }
    const hux::HeapPtr<char> addr_file(HUX_IBus_GetAddressFilename());
    if (!addr_file) {
        return HUX_FALSE;
    }
    HUX_free(ibus_addr_file);
    // addr_file is a separate copy even if it came from ibus_addr_file, so the old string could be
    // freed first. The path has to be kept for CheckConnection, which reads the file again.
    ibus_addr_file = HUX_strdup(addr_file.get());

    char *addr = HUX_IBus_ReadAddressFile(addr_file.get());
    if (!addr) {
        HUX_IBus_Quit();
        return HUX_FALSE;
    }

    if (inotify_fd < 0) {
        inotify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }
    char *slash = HUX_strrchr(addr_file.get(), '/');
    if (inotify_fd >= 0 && slash) {
        *slash = '\0';
        // Watching the folder also catches a file that is created anew, which a watch on the old
        // file would miss. The slash is cut only for this call.
        inotify_wd = inotify_add_watch(inotify_fd, addr_file.get(), IN_CREATE | IN_MODIFY);
        *slash = '/';
    }

    const bool result = SetupConnection(dbus, addr);
    HUX_free(addr);
    if (!result) {
        /* No quit follows a failed start. */
        HUX_IBus_Quit();
        return HUX_FALSE;
    }

    /* The portal needs no address file afterwards. */
    if (ibus_is_portal_interface && inotify_fd >= 0) {
        if (inotify_wd >= 0) {
            inotify_rm_watch(inotify_fd, inotify_wd);
        }
        close(inotify_fd);
        // Set back to -1 so that a later Init opens a new descriptor and CheckConnection does not
        // read a closed one.
        inotify_fd = inotify_wd = -1;
    }
    return HUX_TRUE;
}

void HUX_IBus_Quit(void)
{
    HUX_DBusContext *dbus = HUX_DBus_GetContext();
    HUX_free(input_ctx_path);
    input_ctx_path = nullptr;
    HUX_free(ibus_addr_file);
    ibus_addr_file = nullptr;
    HUX_free(ibus_service_owner);
    ibus_service_owner = nullptr;
    if (dbus) {
        // Has to run before ibus_is_portal_interface is cleared, or the borrowed session
        // connection would be closed as if it were private.
        ReleasePrivateConnection(dbus);
    }
    ibus_conn = nullptr;
    ibus_names = nullptr;
    ibus_is_portal_interface = HUX_FALSE;
    if (inotify_fd > 0 && inotify_wd > 0) {
        inotify_rm_watch(inotify_fd, inotify_wd);
        inotify_wd = -1;
    }
    HUX_DelHintCallback("HUX_IME_INTERNAL_EDITING", SetCapabilities, nullptr);
    HUX_zero(ibus_cursor_rect);
}

void HUX_IBus_SetFocus(HUX_bool focused)
{
    SimpleMessage(focused ? "FocusIn" : "FocusOut");
}

void HUX_IBus_Reset(void)
{
    SimpleMessage("Reset");
}

HUX_bool HUX_IBus_ProcessKeyEvent(uint32_t keysym, uint32_t keycode, uint8_t state)
{
    dbus_bool_t handled = FALSE;
    HUX_DBusContext *dbus;
    if (Ready(&dbus)) {
        // A keycode of 38 goes out as 30.
        const uint32_t ibus_keycode = keycode - 8;
        uint32_t mods = HUX_IME_ModifierBits(MODIFIERS, HUX_arraysize(MODIFIERS));
        if (state == 0) {
            mods |= IBUS_RELEASE_MASK;
        }
        if (!HUX_DBus_CallMethodOnConnection(ibus_conn, ibus_names->service, input_ctx_path, IBUS_INPUT_INTERFACE,
                                             "ProcessKeyEvent", DBUS_TYPE_UINT32, &keysym, DBUS_TYPE_UINT32,
                                             &ibus_keycode, DBUS_TYPE_UINT32, &mods, DBUS_TYPE_INVALID,
                                             DBUS_TYPE_BOOLEAN, &handled, DBUS_TYPE_INVALID)) {
            // If the call fails, the key counts as not taken, so the caller can treat it as
            // ordinary input.
            handled = FALSE;
        }
    }
    HUX_IBus_UpdateTextRect(nullptr);
    return handled ? HUX_TRUE : HUX_FALSE;
}

void HUX_IBus_UpdateTextRect(const HUX_Rect *rect)
{
    if (rect) {
        // Stored before the focus check, so a rectangle given while no window has focus is still
        // there for the next send.
        ibus_cursor_rect = *rect;
    }
    int x, y;
    if (!HUX_IME_GetFocusOrigin(&x, &y)) {
        return;
    }
    // IBus is given screen coordinates: a window at (100, 50) with the cursor at (20, 30) gives
    // (120, 80).
    x += ibus_cursor_rect.x;
    y += ibus_cursor_rect.y;
    HUX_DBusContext *dbus;
    if (Ready(&dbus)) {
        HUX_DBus_CallVoidMethodOnConnection(ibus_conn, ibus_names->service, input_ctx_path, IBUS_INPUT_INTERFACE,
                                            "SetCursorLocation", DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y,
                                            DBUS_TYPE_INT32, &ibus_cursor_rect.w, DBUS_TYPE_INT32, &ibus_cursor_rect.h,
                                            DBUS_TYPE_INVALID);
    }
}

void HUX_IBus_PumpEvents(void)
{
    HUX_DBusContext *dbus;
    if (Ready(&dbus)) {
        // A timeout of 0 moves waiting data without blocking. One read can bring several messages,
        // so the loop dispatches until none is left; MessageHandler runs inside it.
        dbus->connection_read_write(ibus_conn, 0);
        while (dbus->connection_dispatch(ibus_conn) == DBUS_DISPATCH_DATA_REMAINS) { }
    }
}
