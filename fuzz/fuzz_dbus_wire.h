// D-Bus messages in the wire format, made from fuzz input, for the targets
// that hand messages to the library: the values of a signature (strings from
// the input or from a list of names, object paths fixed, variants of one of
// a list of inner signatures), laid out so that most inputs demarshal, and
// the little-endian header around them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace dbus_wire {

struct Input {
    const uint8_t *p, *end;
    bool More() const { return p < end; }
    uint8_t Byte() { return p < end ? *p++ : 0; }
};

inline void Pad(std::string &out, size_t alignment)
{
    while (out.size() % alignment) out += '\0';
}

inline void PutU32(std::string &out, uint32_t v)
{
    Pad(out, 4);
    out.append((const char *)&v, 4);
}

inline size_t Alignment(char type)
{
    switch (type) {
    case 'n':
    case 'q': return 2;
    case 'b':
    case 'i':
    case 'u':
    case 'h':
    case 's':
    case 'o':
    case 'a': return 4;
    case 'x':
    case 't':
    case 'd':
    case '(':
    case '{': return 8;
    default: return 1;
    }
}

// The index after the complete type that starts at i.
inline size_t TypeEnd(const std::string &sig, size_t i)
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

struct Lists {
    std::vector<const char *> names;     // strings a first byte of 0xF0 or more picks
    std::vector<const char *> variants;  // the inner signatures of variants
};

// Appends the values of a signature to out.
class Encoder {
public:
    Encoder(Input &in, const Lists &lists)
        : in_(in)
        , lists_(lists)
    { }

    void Values(const std::string &sig, std::string &out)
    {
        for (size_t i = 0; i < sig.size();) i = Encode(sig, i, out, 0);
    }

private:
    // One value of the complete type at sig[i]; the index after the type.
    size_t Encode(const std::string &sig, size_t i, std::string &out, int depth)
    {
        if (i >= sig.size() || depth > 16) return sig.size();
        const char type = sig[i];
        Pad(out, Alignment(type));
        switch (type) {
        case 'y': out += (char)in_.Byte(); return i + 1;
        case 'b': PutU32(out, in_.Byte() & 1); return i + 1;
        case 's': {
            // A listed name, or up to 80 characters: ASCII, two- and
            // three-byte sequences.
            const uint8_t first = in_.Byte();
            const bool named = first >= 0xF0 && !lists_.names.empty();
            const size_t len = first >= 0xF0 ? 0 : first % 81;
            std::string text = named ? lists_.names[first % lists_.names.size()] : "";
            for (size_t k = 0; k < len; ++k) {
                const uint8_t c = in_.Byte();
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
        case 'g':
            out += '\1';
            out += "u";
            out += '\0';
            return i + 1;
        case 'v': {
            const std::string inner = lists_.variants[in_.Byte() % lists_.variants.size()];
            out += (char)inner.size();
            out += inner;
            out += '\0';
            Encode(inner, 0, out, depth + 1);
            return i + 1;
        }
        case 'a': {
            PutU32(out, 0);
            const size_t length_at = out.size() - 4;
            Pad(out, Alignment(sig[i + 1]));
            const size_t start = out.size();
            const int count = in_.Byte() % 5;
            for (int k = 0; k < count; ++k) Encode(sig, i + 1, out, depth + 1);
            const uint32_t length = (uint32_t)(out.size() - start);
            out.replace(length_at, 4, (const char *)&length, 4);
            return TypeEnd(sig, i);
        }
        case '(':
        case '{': {
            const char close = type == '(' ? ')' : '}';
            size_t j = i + 1;
            while (j < sig.size() && sig[j] != close) j = Encode(sig, j, out, depth + 1);
            return j + 1;
        }
        default: {
            const size_t size = Alignment(type);
            for (size_t k = 0; k < size; ++k) out += (char)in_.Byte();
            return i + 1;
        }
        }
    }

    Input &in_;
    const Lists &lists_;
};

// One header field: its code and a variant of a string-like value, or of a
// u32 for the reply serial.
struct Field {
    uint8_t code;
    char type;  // 'o', 's', 'g' or 'u'
    std::string text;
    uint32_t number = 0;
};

inline void PutField(std::string &out, const Field &f)
{
    Pad(out, 8);
    out += (char)f.code;
    out += '\1';
    out += f.type;
    out += '\0';
    if (f.type == 'u') {
        PutU32(out, f.number);
        return;
    }
    if (f.type == 'g') {
        out += (char)f.text.size();
    } else {
        PutU32(out, (uint32_t)f.text.size());
    }
    out += f.text;
    out += '\0';
}

enum MessageType : uint8_t { kMethodReturn = 2, kError = 3, kSignal = 4 };

// A message of the type with these header fields, the body's signature
// (a field of its own when not empty) and the body.
inline std::string Marshal(MessageType type, const std::vector<Field> &fields, const std::string &signature,
                           const std::string &body)
{
    std::string header;
    for (const Field &f : fields) PutField(header, f);
    if (!signature.empty()) PutField(header, {8, 'g', signature});

    std::string msg = {'l', (char)type, 0, 1};
    PutU32(msg, (uint32_t)body.size());
    PutU32(msg, 1);
    PutU32(msg, (uint32_t)header.size());
    msg += header;  // starts at offset 16, so the fields' padding holds
    Pad(msg, 8);
    return msg + body;
}

}  // namespace dbus_wire
