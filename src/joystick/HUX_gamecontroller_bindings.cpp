/* Mapping text into binding records. Each "key:value" element binds one
   gamepad axis or button (the key, with an optional "+" or "-" for half an
   axis) to a joystick axis ("a2", "+a2", "-a2", "a2~"), button ("b3") or
   hat direction ("h0.4"). */
#include "HUX_internal.h"

#include "HUX_gamecontroller_c.h"

#include <limits.h>

namespace {

/* Characters of a key or of a value. */
constexpr int ELEMENT_MAX = 20;

constexpr int AXIS_MIN = HUX_JOYSTICK_AXIS_MIN;
constexpr int AXIS_MAX = HUX_JOYSTICK_AXIS_MAX;

/* A control index: decimal digits, read to the first non-digit. */
int ReadIndex(const char *digits)
{
    // Reading stops at the first non-digit, so "2~" gives 2 and the inversion mark needs no
    // stripping.
    const long value = HUX_strtol(digits, nullptr, 10);
    // Caps an oversized number at INT_MAX, so the cast to int cannot wrap. The callers check for a
    // leading digit first, which rules out a negative value.
    return value > INT_MAX ? INT_MAX : (int)value;
}

/* The range of half an axis: '+', '-' or the whole axis. */
void SetRange(char half, int *min, int *max)
{
    *min = half ? 0 : AXIS_MIN;
    *max = half == '-' ? AXIS_MIN : AXIS_MAX;
}

// Steps the caller's pointer past a leading sign and returns it. Without a sign the pointer stays
// put and the result is 0, which SetRange takes as the whole axis.
char TakeSign(const char **text)
{
    const char sign = **text;
    if (sign != '+' && sign != '-') {
        return 0;
    }
    ++*text;
    return sign;
}

/* The gamepad side; false with the error set. */
bool ParseOutput(const char *key, HUX_ExtendedGameControllerBind &bind)
{
    const char half = TakeSign(&key);
    const HUX_GameControllerAxis axis = HUX_GameControllerGetAxisFromString(key);
    const HUX_GameControllerButton button = HUX_GameControllerGetButtonFromString(key);
    if (axis != HUX_CONTROLLER_AXIS_INVALID) {
        bind.outputType = HUX_CONTROLLER_BINDTYPE_AXIS;
        bind.output.axis.axis = axis;
        // A trigger gets the range 0 to AXIS_MAX whatever sign the key carries.
        const bool trigger = axis == HUX_CONTROLLER_AXIS_TRIGGERLEFT || axis == HUX_CONTROLLER_AXIS_TRIGGERRIGHT;
        SetRange(trigger ? '+' : half, &bind.output.axis.axis_min, &bind.output.axis.axis_max);
        return true;
    }
    if (button != HUX_CONTROLLER_BUTTON_INVALID) {
        bind.outputType = HUX_CONTROLLER_BINDTYPE_BUTTON;
        bind.output.button = button;
        return true;
    }
    HUX_SetError("Unexpected controller element %s", key);
    return false;
}

/* The joystick side; false with the error set. */
bool ParseInput(const char *value, HUX_ExtendedGameControllerBind &bind)
{
    const char half = TakeSign(&value);
    const size_t length = HUX_strlen(value);
    // The mark is looked for at the end of the text, but only the axis branch acts on it.
    const bool inverted = length > 0 && value[length - 1] == '~';

    if (value[0] == 'a' && HUX_isdigit((unsigned char)value[1])) {
        bind.inputType = HUX_CONTROLLER_BINDTYPE_AXIS;
        bind.input.axis.axis = ReadIndex(value + 1);
        SetRange(half, &bind.input.axis.axis_min, &bind.input.axis.axis_max);
        // Swapping the ends reverses the direction: "a2~" runs from AXIS_MAX to AXIS_MIN, and
        // "-a2~" from AXIS_MIN to 0 instead of 0 to AXIS_MIN.
        if (inverted) {
            const int min = bind.input.axis.axis_min;
            bind.input.axis.axis_min = bind.input.axis.axis_max;
            bind.input.axis.axis_max = min;
        }
        return true;
    }
    if (value[0] == 'b' && HUX_isdigit((unsigned char)value[1])) {
        bind.inputType = HUX_CONTROLLER_BINDTYPE_BUTTON;
        bind.input.button = ReadIndex(value + 1);
        return true;
    }
    // The hat index is exactly one digit, because the dot must be the third character. "h0.4"
    // gives hat 0 and mask 4. Testing left to right keeps the reads from passing the terminator of
    // a short value.
    if (value[0] == 'h' && HUX_isdigit((unsigned char)value[1]) && value[2] == '.' &&
        HUX_isdigit((unsigned char)value[3])) {
        bind.inputType = HUX_CONTROLLER_BINDTYPE_HAT;
        bind.input.hat.hat = value[1] - '0';
        bind.input.hat.hat_mask = ReadIndex(value + 3);
        return true;
    }
    HUX_SetError("Unexpected joystick element: %s", value);
    return false;
}

void ParseElement(const char *key, const char *value, HUX_ExtendedGameControllerBind **bindings, int *num_bindings)
{
    HUX_ExtendedGameControllerBind bind;
    // Each input and output kind fills only part of its union, so clearing first gives the
    // remaining fields a defined value.
    HUX_zero(bind);
    // The key is parsed first, and a bad key leaves the value unread. Either failure drops just
    // this element, and the caller carries on with the next.
    if (!ParseOutput(key, bind) || !ParseInput(value, bind)) {
        return;
    }
    // Kept in a separate pointer because a failed realloc leaves the old block allocated, and
    // *bindings must still point to it.
    HUX_ExtendedGameControllerBind *grown =
        (HUX_ExtendedGameControllerBind *)HUX_realloc(*bindings, (size_t)(*num_bindings + 1) * sizeof(**bindings));
    if (!grown) {
        *num_bindings = 0;
        HUX_OutOfMemory();
        return;
    }
    *bindings = grown;
    grown[(*num_bindings)++] = bind;
}

}  // namespace

// Characters collect in key or value until a comma or the end of the text hands the pair to
// ParseElement. New records go after those already counted in *num_bindings, so the count must be
// set before the call, and *bindings must be null or a block that HUX_realloc can grow.
HUX_INTERNAL void HUX_PrivateParseGameControllerBindings(const char *mapping, HUX_ExtendedGameControllerBind **bindings,
                                                         int *num_bindings)
{
    // The extra byte is never written and stays zero, so even a 20-character key or value is
    // terminated.
    char key[ELEMENT_MAX + 1] = {};
    char value[ELEMENT_MAX + 1] = {};
    bool in_value = false;
    int position = 0;

    for (const char *p = mapping; *p; ++p) {
        switch (*p) {
        case ':':
            in_value = true;
            position = 0;
            break;
        // Spaces are dropped wherever they stand and do not count towards the length limit.
        case ' ': break;
        case ',':
            ParseElement(key, value, bindings, num_bindings);
            // No terminator is written while collecting, so leftovers would join the next text:
            // "b3" stored over "b12" would read as "b32".
            HUX_zero(key);
            HUX_zero(value);
            in_value = false;
            position = 0;
            break;
        default:
            // The 21st character ends the whole parse. Bindings from earlier elements stay in the
            // array.
            if (position >= ELEMENT_MAX) {
                if (in_value) {
                    HUX_SetError("Joystick button name too large: %s", value);
                } else {
                    HUX_SetError("Button name too large: %s", key);
                }
                return;
            }
            (in_value ? value : key)[position++] = *p;
            break;
        }
    }
    // Handles a last element with no comma after it. After a trailing comma both buffers are empty
    // and nothing is left to parse.
    if (key[0] || value[0]) {
        ParseElement(key, value, bindings, num_bindings);
    }
}
