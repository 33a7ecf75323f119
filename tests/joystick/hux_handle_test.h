// A table of the calls that take a handle of one kind, and the check that a
// closed handle and a foreign one get what NULL gets: the same result and the
// same error text. Run under AddressSanitizer, it shows that neither is read.
#pragma once

#include <gtest/gtest.h>
#include <malloc.h>
#include <string.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "HUX_internal.h"

namespace hux_test {

// What a call wrote through its pointer parameters, preset so that a write
// shows.
struct CallOut {
    int i1 = 7, i2 = 7;
    int16_t s = 7;
    uint8_t b = 7;
    float f[4] = {7, 7, 7, 7};
    uint64_t t = 7;
    std::string Show() const
    {
        return std::to_string(i1) + "," + std::to_string(i2) + "," + std::to_string(s) + "," + std::to_string(b) + "," +
            std::to_string(f[0]) + "," + std::to_string(t);
    }
};

inline std::string ShowResult(const char *text)
{
    return text ? std::string("text ") + text : "null";
}

inline std::string ShowResult(char *text)
{
    const std::string shown = ShowResult((const char *)text);
    HUX_free(text);
    return shown;
}

inline std::string ShowResult(const HUX_GUID &guid)
{
    char text[33];
    HUX_GUIDToString(guid, text, sizeof(text));
    return text;
}

inline std::string ShowResult(const HUX_GameControllerButtonBind &bind)
{
    return std::to_string(bind.bindType) + "," + std::to_string(bind.value.hat.hat) + "," +
        std::to_string(bind.value.hat.hat_mask);
}

template <typename T>
std::string ShowResult(T *pointer)
{
    return pointer ? "a handle" : "null";
}

template <typename T>
std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>, std::string> ShowResult(T value)
{
    return std::to_string(+value);
}

template <typename Handle>
struct HandleCall {
    const char *text;
    std::function<std::string(Handle *)> run;
};

// One row: the call as written, with the handle h and the outputs in o; a
// call without a result is written (call, 0).
#define HUX_HANDLE_CALL(Handle, call)               \
    hux_test::HandleCall<Handle>                    \
    {                                               \
#call, [](Handle *h) {                            \
            hux_test::CallOut o;                          \
            const std::string result = hux_test::ShowResult(call); \
            return result + " / " + o.Show();             \
        } \
    }

// A heap block of the library that holds a byte copy of a live record, tag
// and all: a foreign handle of the right size. Freed with HUX_free.
template <typename Handle>
Handle *ForeignCopy(const Handle *live)
{
    const size_t size = malloc_usable_size((void *)live);
    void *copy = HUX_malloc(size);
    memcpy(copy, (const void *)live, size);
    return (Handle *)copy;
}

template <typename Handle>
void ExpectLikeNull(const std::vector<HandleCall<Handle>> &calls, Handle *closed, Handle *foreign)
{
    for (const HandleCall<Handle> &call : calls) {
        SCOPED_TRACE(call.text);
        HUX_SetError("no error");
        const std::string null_result = call.run(nullptr);
        const std::string null_error = HUX_GetError();
        for (Handle *handle : {closed, foreign}) {
            HUX_SetError("no error");
            EXPECT_EQ(call.run(handle), null_result) << (handle == closed ? "closed" : "foreign");
            EXPECT_EQ(HUX_GetError(), null_error) << (handle == closed ? "closed" : "foreign");
        }
    }
}

}  // namespace hux_test
