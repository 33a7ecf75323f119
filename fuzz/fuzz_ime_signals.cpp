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

const char *const body_signatures[] = {"v", "vub", "vu", "vb", "", "s", "u", "a(si)i", "a(si)", "a(si)s", "a(s)i",
                                       "a(iu)", "as", "(si)", "vv", "sv"};
// Values of variants: IBus texts, attribute lists and attributes, and others.
const char *const variant_signatures[] = {"(sa{sv}sv)", "(sa{sv}av)", "(sa{sv}uuuu)", "(sa{sv}uuu)", "(ss)", "s",
                                          "u", "(s)", "(sa{sv}iv)", "av", "v", "i"};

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

struct Input {
    const uint8_t *p, *end;
    uint8_t Byte() { return p < end ? *p++ : 0; }
};

void Pad(std::string &out, size_t alignment)
{
    while (out.size() % alignment) out += '\0';
}

void PutU32(std::string &out, uint32_t v)
{
    Pad(out, 4);
    out.append((const char *)&v, 4);
}

size_t Alignment(char type)
{
    switch (type) {
    case 'n':
    case 'q':
        return 2;
    case 'b':
    case 'i':
    case 'u':
    case 'h':
    case 's':
    case 'o':
    case 'a':
        return 4;
    case 'x':
    case 't':
    case 'd':
    case '(':
    case '{':
        return 8;
    default:
        return 1;
    }
}

// The index after the complete type that starts at i.
size_t TypeEnd(const std::string &sig, size_t i)
{
    if (i >= sig.size()) return sig.size();
    if (sig[i] == 'a') return TypeEnd(sig, i + 1);
    if (sig[i] == '(' || sig[i] == '{') {
        const char close = sig[i] == '(' ? ')' : '}';
        size_t j = i + 1;
        while (j < sig.size() && sig[j] != close) j = TypeEnd(sig, j);
        return j + 1;
    }
    return i + 1;
}

// Appends one value of the complete type at sig[i] and returns the index
// after the type.
size_t Encode(const std::string &sig, size_t i, Input &in, std::string &out, int depth)
{
    if (i >= sig.size() || depth > 16) return sig.size();
    const char type = sig[i];
    Pad(out, Alignment(type));
    switch (type) {
    case 'y':
        out += (char)in.Byte();
        return i + 1;
    case 'b':
        PutU32(out, in.Byte() & 1);
        return i + 1;
    case 's': {
        // A name of IBus's value types, or up to 80 characters: ASCII, two-
        // and three-byte sequences.
        static const char *const names[] = {"IBusText", "IBusAttrList", "IBusAttribute"};
        const uint8_t first = in.Byte();
        const size_t len = first >= 0xF0 ? 0 : first % 81;
        std::string text = first >= 0xF0 ? names[first % 3] : "";
        for (size_t k = 0; k < len; ++k) {
            const uint8_t c = in.Byte();
            text += c >= 0xF8 ? "\xC3\xA9" : c >= 0xF0 ? "\xE2\x82\xAC" : std::string(1, (char)(c % 95 + 32));
        }
        PutU32(out, (uint32_t)text.size());
        out += text;
        out += '\0';
        return i + 1;
    }
    case 'o':
        PutU32(out, 2);
        out += "/a";
        out += '\0';
        return i + 1;
    case 'v': {
        const std::string inner = variant_signatures[in.Byte() % HUX_arraysize(variant_signatures)];
        out += (char)inner.size();
        out += inner;
        out += '\0';
        Encode(inner, 0, in, out, depth + 1);
        return i + 1;
    }
    case 'a': {
        PutU32(out, 0);
        const size_t length_at = out.size() - 4;
        Pad(out, Alignment(sig[i + 1]));
        const size_t start = out.size();
        const int count = in.Byte() % 5;
        for (int k = 0; k < count; ++k) Encode(sig, i + 1, in, out, depth + 1);
        const uint32_t length = (uint32_t)(out.size() - start);
        out.replace(length_at, 4, (const char *)&length, 4);
        return TypeEnd(sig, i);
    }
    case '(':
    case '{': {
        const char close = type == '(' ? ')' : '}';
        size_t j = i + 1;
        while (j < sig.size() && sig[j] != close) j = Encode(sig, j, in, out, depth + 1);
        return j + 1;
    }
    default: {
        const size_t size = Alignment(type);
        for (size_t k = 0; k < size; ++k) out += (char)in.Byte();
        return i + 1;
    }
    }
}

// One header field: its code and a variant of a string-like value.
void PutField(std::string &out, uint8_t code, char type, const std::string &value)
{
    Pad(out, 8);
    out += (char)code;
    out += '\1';
    out += type;
    out += '\0';
    if (type == 'g') {
        out += (char)value.size();
    } else {
        PutU32(out, (uint32_t)value.size());
    }
    out += value;
    out += '\0';
}

// A little-endian signal message around the given signature and body.
std::string Marshal(const Signal &s, const std::string &signature, const std::string &body)
{
    std::string fields;
    PutField(fields, 1, 'o', ctx_path);
    PutField(fields, 2, 's', s.interface);
    PutField(fields, 3, 's', s.member);
    PutField(fields, 7, 's', sender);
    if (!signature.empty()) PutField(fields, 8, 'g', signature);

    std::string msg = {'l', 4, 0, 1};
    PutU32(msg, (uint32_t)body.size());
    PutU32(msg, 1);
    PutU32(msg, (uint32_t)fields.size());
    msg += fields; // starts at offset 16, so the fields' padding holds
    Pad(msg, 8);
    return msg + body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 0x10000) {
        return 0;
    }
    HUX_DBusContext *dbus = Context();
    const Signal &s = signals[data[0] % HUX_arraysize(signals)];
    const std::string signature = body_signatures[data[1] % HUX_arraysize(body_signatures)];
    Input in = {data + 2, data + size};
    std::string body;
    for (size_t i = 0; i < signature.size();) i = Encode(signature, i, in, body, 0);
    const std::string bytes = Marshal(s, signature, body);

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
