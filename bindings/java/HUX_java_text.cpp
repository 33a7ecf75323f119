/* Standard and modified UTF-8. Texts that are the same in both pass without
   a copy; only texts with characters beyond U+FFFF, a U+0000 or bytes that
   are not UTF-8 are rewritten. */
#include "HUX_java_text.h"

#include "HUX_stdinc.h"

namespace {

constexpr unsigned char REPLACEMENT[] = {0xEF, 0xBF, 0xBD}; /* U+FFFD */

/* Bytes written to out (when not null) and counted. */
struct Output {
    char *out;
    size_t length = 0;

    void Put(const unsigned char *bytes, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (out) {
                out[length] = (char)bytes[i];
            }
            ++length;
        }
    }

    /* A code point below U+10000 as three bytes, as modified UTF-8 writes
       each half of a surrogate pair. */
    void Put3(uint32_t cp)
    {
        const unsigned char bytes[] = {(unsigned char)(0xE0 | (cp >> 12)), (unsigned char)(0x80 | ((cp >> 6) & 0x3F)),
                                       (unsigned char)(0x80 | (cp & 0x3F))};
        Put(bytes, 3);
    }

    size_t End()
    {
        if (out) {
            out[length] = '\0';
        }
        return length;
    }
};

/* The standard UTF-8 sequence at s: its length with its code point, or 0
   with the length of its longest ill-formed start (at least 1) in *bad.
   The terminating NUL is never a continuation byte, so no read passes it. */
int StandardSequence(const unsigned char *s, uint32_t *cp, int *bad)
{
    const unsigned char lead = s[0];
    if (lead < 0x80) {
        *cp = lead;
        return 1;
    }
    int count;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  /* no overlong forms */
        high = lead == 0xED ? 0x9F : 0xBF; /* no surrogates */
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; /* nothing beyond U+10FFFF */
    } else {
        *bad = 1;
        return 0;
    }
    uint32_t value = lead & (0x7Fu >> count);
    for (int i = 1; i < count; ++i) {
        if (s[i] < low || s[i] > high) {
            *bad = i;
            return 0;
        }
        low = 0x80;
        high = 0xBF;
        value = (value << 6) | (s[i] & 0x3Fu);
    }
    *cp = value;
    return count;
}

/* The surrogate written as three modified UTF-8 bytes at s, or 0. */
uint32_t SurrogateAt(const unsigned char *s)
{
    if (s[0] != 0xED || s[1] < 0xA0 || s[1] > 0xBF || (s[2] & 0xC0) != 0x80) {
        return 0;
    }
    return 0xD000u | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
}

}  // namespace

size_t HUX_UTF8ToModifiedUTF8(const char *in, char *out, bool *changed)
{
    const unsigned char *s = (const unsigned char *)in;
    Output o{out};
    *changed = false;
    while (*s) {
        uint32_t cp;
        int bad;
        const int count = StandardSequence(s, &cp, &bad);
        if (count == 0) {
            o.Put(REPLACEMENT, 3);
            s += bad;
            *changed = true;
        } else if (cp >= 0x10000) {
            cp -= 0x10000;
            o.Put3(0xD800 + (cp >> 10));
            o.Put3(0xDC00 + (cp & 0x3FF));
            s += count;
            *changed = true;
        } else {
            o.Put(s, count);
            s += count;
        }
    }
    return o.End();
}

size_t HUX_ModifiedUTF8ToUTF8(const char *in, char *out, bool *changed)
{
    const unsigned char *s = (const unsigned char *)in;
    Output o{out};
    *changed = false;
    while (*s) {
        if (s[0] == 0xC0 && s[1] == 0x80) {
            /* U+0000 ends a C text. */
            *changed = true;
            break;
        }
        const uint32_t high = SurrogateAt(s);
        if (!high) {
            /* Every other byte means the same in both forms. */
            o.Put(s, 1);
            ++s;
            continue;
        }
        *changed = true;
        const uint32_t low = high < 0xDC00 ? SurrogateAt(s + 3) : 0;
        if (low >= 0xDC00) {
            const uint32_t cp = 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
            const unsigned char bytes[] = {
                (unsigned char)(0xF0 | (cp >> 18)), (unsigned char)(0x80 | ((cp >> 12) & 0x3F)),
                (unsigned char)(0x80 | ((cp >> 6) & 0x3F)), (unsigned char)(0x80 | (cp & 0x3F))};
            o.Put(bytes, 4);
            s += 6;
        } else {
            o.Put(REPLACEMENT, 3); /* a lone half of a pair */
            s += 3;
        }
    }
    return o.End();
}

bool HUX_PinJavaText(JNIEnv *env, jstring string, HUX_JavaText *text)
{
    text->string = string;
    text->pinned = nullptr;
    text->text = nullptr;
    text->heap = nullptr;
    if (!string) {
        return false;
    }
    text->pinned = env->GetStringUTFChars(string, nullptr);
    if (!text->pinned) {
        return false;
    }
    bool changed;
    const size_t length = HUX_ModifiedUTF8ToUTF8(text->pinned, nullptr, &changed);
    if (!changed) {
        text->text = text->pinned;
        return true;
    }
    char *copy = text->small;
    if (length >= sizeof(text->small)) {
        copy = text->heap = (char *)HUX_malloc(length + 1);
        if (!copy) {
            HUX_ReleaseJavaText(env, text);
            return false;
        }
    }
    HUX_ModifiedUTF8ToUTF8(text->pinned, copy, &changed);
    text->text = copy;
    return true;
}

void HUX_ReleaseJavaText(JNIEnv *env, HUX_JavaText *text)
{
    HUX_free(text->heap);
    text->heap = nullptr;
    if (text->pinned) {
        env->ReleaseStringUTFChars(text->string, text->pinned);
        text->pinned = nullptr;
    }
    text->text = nullptr;
}

jstring HUX_NewJavaString(JNIEnv *env, const char *text)
{
    if (!text) {
        return nullptr;
    }
    bool changed;
    const size_t length = HUX_UTF8ToModifiedUTF8(text, nullptr, &changed);
    if (!changed) {
        return env->NewStringUTF(text);
    }
    char small[256];
    char *copy = length < sizeof(small) ? small : (char *)HUX_malloc(length + 1);
    if (!copy) {
        return nullptr;
    }
    HUX_UTF8ToModifiedUTF8(text, copy, &changed);
    jstring string = env->NewStringUTF(copy);
    if (copy != small) {
        HUX_free(copy);
    }
    return string;
}

/* The natives reach the library through its exported entries only. */
#ifdef HUX_Init
#error "the Java natives include only the public headers"
#endif
