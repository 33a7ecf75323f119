// The IBus and Fcitx signal handlers on D-Bus messages demarshalled from
// bytes made from the input. The first byte picks the signal and the
// extended-text hint, the second the body's signature (the signals' own
// shapes and near misses); the rest fills the values, which are laid out in
// the wire format here so that most inputs demarshal and reach deep into
// the handlers.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "HUX_internal.h"
#include "core/linux/HUX_ime.h"
#include "fuzz_dbus_wire.h"

namespace {

const char ctx_path[] = "/org/freedesktop/IBus/InputContext_1";
const char sender[] = ":1.1";

struct Signal {
    const char *interface, *member;
    bool fcitx;
};
const Signal signals[] = {
    {"org.freedesktop.IBus.InputContext", "CommitText", false},
    {"org.freedesktop.IBus.InputContext", "UpdatePreeditText", false},
    {"org.freedesktop.IBus.InputContext", "HidePreeditText", false},
    {"org.fcitx.Fcitx.InputContext1", "CommitString", true},
    {"org.fcitx.Fcitx.InputContext1", "UpdateFormattedPreedit", true},
};

const char *const body_signatures[] = {"v",     "vub",    "vu",    "vb",    "",   "s",    "u",  "a(si)i",
                                       "a(si)", "a(si)s", "a(s)i", "a(iu)", "as", "(si)", "vv", "sv"};
// Values of variants: IBus texts, attribute lists and attributes, and others.
const char *const variant_signatures[] = {"(sa{sv}sv)", "(sa{sv}av)", "(sa{sv}uuuu)", "(sa{sv}uuu)", "(ss)", "s",
                                          "u",          "(s)",        "(sa{sv}iv)",   "av",          "v",    "i"};

// The client's function table, from the libdbus this program links.
HUX_DBusContext *Context()
{
    static HUX_DBusContext dbus;
    static bool ready = false;
    if (!ready) {
#define HUX_FUZZ_BIND(name) dbus.name = dbus_##name;
        HUX_DBUS_FUNCTIONS(HUX_FUZZ_BIND)
#undef HUX_FUZZ_BIND
        HUX_Init(HUX_INIT_EVENTS);
        HUX_EventState(HUX_TEXTINPUT, HUX_ENABLE);
        HUX_EventState(HUX_TEXTEDITING, HUX_ENABLE);
        ready = true;
    }
    return &dbus;
}

const dbus_wire::Lists lists = {
    {"IBusText", "IBusAttrList", "IBusAttribute"},
    {variant_signatures, variant_signatures + HUX_arraysize(variant_signatures)},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 0x10000) {
        return 0;
    }
    HUX_DBusContext *dbus = Context();
    const Signal &s = signals[data[0] % HUX_arraysize(signals)];
    const std::string signature = body_signatures[data[1] % HUX_arraysize(body_signatures)];
    dbus_wire::Input in = {data + 2, data + size};
    std::string body;
    dbus_wire::Encoder(in, lists).Values(signature, body);
    const std::string bytes = dbus_wire::Marshal(
        dbus_wire::kSignal, {{1, 'o', ctx_path}, {2, 's', s.interface}, {3, 's', s.member}, {7, 's', sender}},
        signature, body);

    DBusError err;
    dbus_error_init(&err);
    DBusMessage *msg = dbus_message_demarshal(bytes.data(), (int)bytes.size(), &err);
    dbus_error_free(&err);
    if (!msg) {
        return 0;
    }
    HUX_SetHint("HUX_IME_SUPPORT_EXTENDED_TEXT", (data[0] & 0x80) ? "1" : "0");
    const HUX_IME_Peer peer = {ctx_path, "org.freedesktop.IBus", sender};
    if (s.fcitx) {
        HUX_Fcitx_HandleMessage(dbus, msg, &peer);
    } else {
        HUX_IBus_HandleMessage(dbus, msg, &peer);
    }
    dbus_message_unref(msg);
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    return 0;
}
