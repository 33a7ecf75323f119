/* One log line per event entering the queue, for debugging. */
#include "HUX_internal.h"

#include "HUX_events_c.h"

#include <atomic>

namespace {

/* 0 off; 1 all but motion and sensor streams; 2 all but window-system
   messages; 3 everything. */
std::atomic<int> logging_verbosity{0};

// Writes a readable log line for an event if the verbosity level admits its type.
// HUX_EventLoggingChanged turns the hint into the level, kept in an atomic; HUX_LogEvent reads it,
// asks IsLogged and hands the event to LogEventDetails. That function looks up the type's name,
// formats the fields of the matching union member into a fixed buffer and passes both to HUX_Log.
// A type without a name still gets a line with its number.
struct TypeName {
    uint32_t type;
    const char *name;
};

// Builds the constant and its text from one word, so the two cannot drift apart: TYPE_NAME(QUIT)
// gives HUX_QUIT and "HUX_QUIT".
#define TYPE_NAME(x)       \
    {                      \
        HUX_##x, "HUX_" #x \
    }
// A type must have a row here to reach its case in LogEventDetails; without one it is logged as
// UNKNOWN, even if the switch has a case for it. The rows are searched by value, so their order is
// free.
constexpr TypeName TYPE_NAMES[] = {
    {HUX_FIRSTEVENT, "HUX_FIRSTEVENT"},
    TYPE_NAME(QUIT),
    TYPE_NAME(APP_TERMINATING),
    TYPE_NAME(APP_LOWMEMORY),
    TYPE_NAME(APP_WILLENTERBACKGROUND),
    TYPE_NAME(APP_DIDENTERBACKGROUND),
    TYPE_NAME(APP_WILLENTERFOREGROUND),
    TYPE_NAME(APP_DIDENTERFOREGROUND),
    TYPE_NAME(LOCALECHANGED),
    TYPE_NAME(KEYMAPCHANGED),
    TYPE_NAME(CLIPBOARDUPDATE),
    TYPE_NAME(RENDER_TARGETS_RESET),
    TYPE_NAME(RENDER_DEVICE_RESET),
    TYPE_NAME(DISPLAYEVENT),
    TYPE_NAME(WINDOWEVENT),
    TYPE_NAME(SYSWMEVENT),
    TYPE_NAME(KEYDOWN),
    TYPE_NAME(KEYUP),
    TYPE_NAME(TEXTEDITING),
    TYPE_NAME(TEXTINPUT),
    TYPE_NAME(MOUSEMOTION),
    TYPE_NAME(MOUSEBUTTONDOWN),
    TYPE_NAME(MOUSEBUTTONUP),
    TYPE_NAME(MOUSEWHEEL),
    TYPE_NAME(JOYAXISMOTION),
    TYPE_NAME(JOYBALLMOTION),
    TYPE_NAME(JOYHATMOTION),
    TYPE_NAME(JOYBUTTONDOWN),
    TYPE_NAME(JOYBUTTONUP),
    TYPE_NAME(JOYDEVICEADDED),
    TYPE_NAME(JOYDEVICEREMOVED),
    TYPE_NAME(CONTROLLERAXISMOTION),
    TYPE_NAME(CONTROLLERBUTTONDOWN),
    TYPE_NAME(CONTROLLERBUTTONUP),
    TYPE_NAME(CONTROLLERDEVICEADDED),
    TYPE_NAME(CONTROLLERDEVICEREMOVED),
    TYPE_NAME(CONTROLLERDEVICEREMAPPED),
    TYPE_NAME(CONTROLLERTOUCHPADDOWN),
    TYPE_NAME(CONTROLLERTOUCHPADMOTION),
    TYPE_NAME(CONTROLLERTOUCHPADUP),
    TYPE_NAME(CONTROLLERSENSORUPDATE),
    TYPE_NAME(FINGERDOWN),
    TYPE_NAME(FINGERUP),
    TYPE_NAME(FINGERMOTION),
    TYPE_NAME(DOLLARGESTURE),
    TYPE_NAME(DOLLARRECORD),
    TYPE_NAME(MULTIGESTURE),
    TYPE_NAME(DROPFILE),
    TYPE_NAME(DROPTEXT),
    TYPE_NAME(DROPBEGIN),
    TYPE_NAME(DROPCOMPLETE),
    TYPE_NAME(AUDIODEVICEADDED),
    TYPE_NAME(AUDIODEVICEREMOVED),
    TYPE_NAME(SENSORUPDATE),
};
#undef TYPE_NAME

#define WINDOW_EVENT_NAME(x) "HUX_WINDOWEVENT_" #x
// Indexed directly by the event id, unlike TYPE_NAMES, so the order has to follow the values of
// the HUX_WINDOWEVENT_ constants. A name inserted in the wrong place would mislabel those after
// it.
constexpr const char *WINDOW_EVENT_NAMES[] = {
    "HUX_WINDOWEVENT_NONE (THIS IS PROBABLY A BUG!)",
    WINDOW_EVENT_NAME(SHOWN),
    WINDOW_EVENT_NAME(HIDDEN),
    WINDOW_EVENT_NAME(EXPOSED),
    WINDOW_EVENT_NAME(MOVED),
    WINDOW_EVENT_NAME(RESIZED),
    WINDOW_EVENT_NAME(SIZE_CHANGED),
    WINDOW_EVENT_NAME(MINIMIZED),
    WINDOW_EVENT_NAME(MAXIMIZED),
    WINDOW_EVENT_NAME(RESTORED),
    WINDOW_EVENT_NAME(ENTER),
    WINDOW_EVENT_NAME(LEAVE),
    WINDOW_EVENT_NAME(FOCUS_GAINED),
    WINDOW_EVENT_NAME(FOCUS_LOST),
    WINDOW_EVENT_NAME(CLOSE),
    WINDOW_EVENT_NAME(TAKE_FOCUS),
    WINDOW_EVENT_NAME(HIT_TEST),
    WINDOW_EVENT_NAME(ICCPROF_CHANGED),
    WINDOW_EVENT_NAME(DISPLAY_CHANGED),
};
#undef WINDOW_EVENT_NAME

// Indexed by id as well, so the position of each name matters.
constexpr const char *DISPLAY_EVENT_NAMES[] = {
    "HUX_DISPLAYEVENT_NONE (THIS IS PROBABLY A BUG!)",
    "HUX_DISPLAYEVENT_ORIENTATION",
    "HUX_DISPLAYEVENT_CONNECTED",
    "HUX_DISPLAYEVENT_DISCONNECTED",
};

constexpr const char *UNKNOWN_ID = "UNKNOWN (bug? fixme?)";

// The array length is deduced from the argument, so the bound follows the table as it grows. With
// the four display names, id 3 gives the last one and id 4 gives UNKNOWN_ID instead of reading
// past the end.
template <size_t N>
const char *IdName(const char *const (&names)[N], uint8_t id)
{
    return id < N ? names[id] : UNKNOWN_ID;
}

// Returns null for a type without a row, which sends LogEventDetails to its UNKNOWN branch.
const char *TypeNameOf(uint32_t type)
{
    for (const TypeName &entry : TYPE_NAMES) {
        if (entry.type == type) {
            return entry.name;
        }
    }
    return nullptr;
}

// Any value other than HUX_PRESSED reads as released.
const char *PressedText(uint8_t state)
{
    return state == HUX_PRESSED ? "pressed" : "released";
}

const char *BoolText(uint8_t value)
{
    return value ? "true" : "false";
}

// Expects a level of at least 1, since HUX_LogEvent has already dealt with 0; that is why the
// default case needs no test. Motion and sensor types pass from level 2 and window-system messages
// at level 3.
bool IsLogged(uint32_t type, int level)
{
    switch (type) {
    // The sentinel is left out at every level, including 3.
    case HUX_POLLSENTINEL: return false;
    case HUX_MOUSEMOTION:
    case HUX_FINGERMOTION:
    case HUX_CONTROLLERTOUCHPADMOTION:
    case HUX_CONTROLLERSENSORUPDATE:
    case HUX_SENSORUPDATE: return level >= 2;
    case HUX_SYSWMEVENT: return level >= 3;
    default: return true;
    }
}

}  // namespace

// A null or empty hint turns logging off.
HUX_INTERNAL void HUX_EventLoggingChanged(void *, const char *, const char *, const char *hint)
{
    int level = (hint && *hint) ? HUX_atoi(hint) : 0;
    // Clamps the number to the range that IsLogged knows: -2 becomes 0 and 7 becomes 3. Relaxed
    // order is enough because the level guards no other data.
    logging_verbosity.store(level < 0 ? 0 : (level > 3 ? 3 : level), std::memory_order_relaxed);
}

namespace {

/* Out of line: its buffers give it a stack guard under hardened flags, which
   the check of every push need not pay. */
[[gnu::noinline]] void LogEventDetails(const HUX_Event *event)
{
    // Both buffers start as empty strings, so a type whose case writes no details is logged by its
    // name alone.
    char name[32];
    char details[128];
    name[0] = '\0';
    details[0] = '\0';

    const uint32_t type = event->type;
    const uint32_t ts = event->common.timestamp;
// Overwrites details from the start, so each event uses it once with its whole text. sizeof works
// here because details is an array in scope; longer text is cut to 127 characters and a
// terminator.
#define DETAILS(...) HUX_snprintf(details, sizeof(details), __VA_ARGS__)

    // User events share one record layout, so the whole range is handled here and needs no rows in
    // TYPE_NAMES.
    if (type >= HUX_USEREVENT && type <= HUX_LASTEVENT) {
        char plus[64];
        plus[0] = '\0';
        // The offset tells the registered types apart: HUX_USEREVENT + 5 is logged with "+5",
        // while HUX_USEREVENT itself shows no number.
        if (type > HUX_USEREVENT) {
            // Sixteen bytes are enough for the sign, the ten digits of the largest 32-bit number
            // and the terminator.
            HUX_snprintf(plus, 16, "+%u", (unsigned)(type - HUX_USEREVENT));
        }
        HUX_snprintf(name, sizeof(name), "%s", "HUX_USEREVENT");
        DETAILS("%s (timestamp=%u windowid=%u code=%d data1=%p data2=%p)", plus, ts, (unsigned)event->user.windowid,
                (int)event->user.code, event->user.data1, event->user.data2);
    } else if (const char *type_name = TypeNameOf(type)) {
        HUX_snprintf(name, sizeof(name), "%s", type_name);
        switch (type) {
        case HUX_FIRSTEVENT: DETAILS(" (THIS IS PROBABLY A BUG!)"); break;
        // Only the time is logged for these two; the native message of a window-system event is
        // not unpacked.
        case HUX_QUIT:
        case HUX_SYSWMEVENT: DETAILS(" (timestamp=%u)", ts); break;
        case HUX_DISPLAYEVENT:
            DETAILS(" (timestamp=%u display=%u event=%s data1=%d)", ts, (unsigned)event->display.display,
                    IdName(DISPLAY_EVENT_NAMES, event->display.event), (int)event->display.data1);
            break;
        case HUX_WINDOWEVENT:
            DETAILS(" (timestamp=%u windowid=%u event=%s data1=%d data2=%d)", ts, (unsigned)event->window.windowid,
                    IdName(WINDOW_EVENT_NAMES, event->window.event), (int)event->window.data1,
                    (int)event->window.data2);
            break;
        case HUX_KEYDOWN:
        case HUX_KEYUP: {
            // The braces of this case limit the reference's scope; without them the later case
            // labels would jump past its initialization, which C++ does not allow. The other cases
            // with a local reference are built the same way.
            const HUX_KeyboardEvent &k = event->keyboard;
            DETAILS(" (timestamp=%u windowid=%u state=%s repeat=%s scancode=%u keycode=%u mod=%u)", ts,
                    (unsigned)k.windowid, PressedText(k.state), BoolText(k.repeat), (unsigned)k.keysym.scancode,
                    (unsigned)k.keysym.keycode, (unsigned)k.keysym.mod);
            break;
        }
        case HUX_TEXTEDITING:
            // At most 32 characters of the text are printed, which leaves room for the numbers
            // after it: with every number at its longest, the line takes 120 of the 127
            // characters.
            DETAILS(" (timestamp=%u windowid=%u text='%.32s' start=%d length=%d)", ts,
                    (unsigned)event->textediting.windowid, event->textediting.text, (int)event->textediting.start,
                    (int)event->textediting.length);
            break;
        case HUX_TEXTINPUT:
            DETAILS(" (timestamp=%u windowid=%u text='%.32s')", ts, (unsigned)event->textinput.windowid,
                    event->textinput.text);
            break;
        case HUX_MOUSEMOTION: {
            const HUX_MouseMotionEvent &m = event->mousemotion;
            DETAILS(" (timestamp=%u windowid=%u which=%u state=%u x=%d y=%d xrel=%d yrel=%d)", ts, (unsigned)m.windowid,
                    (unsigned)m.which, (unsigned)m.state, (int)m.x, (int)m.y, (int)m.xrel, (int)m.yrel);
            break;
        }
        case HUX_MOUSEBUTTONDOWN:
        case HUX_MOUSEBUTTONUP: {
            const HUX_MouseButtonEvent &b = event->mousebutton;
            DETAILS(" (timestamp=%u windowid=%u which=%u button=%u state=%s clicks=%u x=%d y=%d)", ts,
                    (unsigned)b.windowid, (unsigned)b.which, (unsigned)b.button, PressedText(b.state),
                    (unsigned)b.clicks, (int)b.x, (int)b.y);
            break;
        }
        case HUX_MOUSEWHEEL: {
            const HUX_MouseWheelEvent &w = event->mousewheel;
            // The float fields are cast to double, the type that a variadic call passes for %f.
            // Any direction other than 0 is shown as flipped.
            DETAILS(" (timestamp=%u windowid=%u which=%u x=%d y=%d preciseX=%f preciseY=%f direction=%s)", ts,
                    (unsigned)w.windowid, (unsigned)w.which, (int)w.x, (int)w.y, (double)w.preciseX, (double)w.preciseY,
                    w.direction == 0 ? "normal" : "flipped");
            break;
        }
        case HUX_JOYAXISMOTION:
        case HUX_CONTROLLERAXISMOTION:
            // Controller axis events are read through the joystick member too, so both records
            // must keep these fields at the same places.
            DETAILS(" (timestamp=%u which=%d axis=%u value=%d)", ts, (int)event->joyaxis.which,
                    (unsigned)event->joyaxis.axis, (int)event->joyaxis.value);
            break;
        case HUX_JOYBALLMOTION:
            DETAILS(" (timestamp=%u which=%d ball=%u xrel=%d yrel=%d)", ts, (int)event->joyball.which,
                    (unsigned)event->joyball.ball, (int)event->joyball.xrel, (int)event->joyball.yrel);
            break;
        case HUX_JOYHATMOTION:
            DETAILS(" (timestamp=%u which=%d hat=%u value=%u)", ts, (int)event->joyhat.which,
                    (unsigned)event->joyhat.hat, (unsigned)event->joyhat.value);
            break;
        case HUX_JOYBUTTONDOWN:
        case HUX_JOYBUTTONUP:
        case HUX_CONTROLLERBUTTONDOWN:
        case HUX_CONTROLLERBUTTONUP:
            // The four button types are all read through joybutton, which again relies on matching
            // layouts.
            DETAILS(" (timestamp=%u which=%d button=%u state=%s)", ts, (int)event->joybutton.which,
                    (unsigned)event->joybutton.button, PressedText(event->joybutton.state));
            break;
        case HUX_JOYDEVICEADDED:
        case HUX_JOYDEVICEREMOVED:
        case HUX_CONTROLLERDEVICEADDED:
        case HUX_CONTROLLERDEVICEREMOVED:
        // One member serves five device types. Its which is printed as a signed number, so a
        // negative value shows as such.
        case HUX_CONTROLLERDEVICEREMAPPED: DETAILS(" (timestamp=%u which=%d)", ts, (int)event->joydevice.which); break;
        case HUX_CONTROLLERTOUCHPADDOWN:
        case HUX_CONTROLLERTOUCHPADMOTION:
        case HUX_CONTROLLERTOUCHPADUP: {
            const HUX_ControllerTouchpadEvent &t = event->controllertouchpad;
            DETAILS(" (timestamp=%u which=%d touchpad=%d finger=%d x=%f y=%f pressure=%f)", ts, (int)t.which,
                    (int)t.touchpad, (int)t.finger, (double)t.x, (double)t.y, (double)t.pressure);
            break;
        }
        case HUX_CONTROLLERSENSORUPDATE: {
            const HUX_ControllerSensorEvent &s = event->controllersensor;
            DETAILS(" (timestamp=%u which=%d sensor=%d data[0]=%f data[1]=%f data[2]=%f)", ts, (int)s.which,
                    (int)s.sensor, (double)s.data[0], (double)s.data[1], (double)s.data[2]);
            break;
        }
        case HUX_FINGERDOWN:
        case HUX_FINGERUP:
        case HUX_FINGERMOTION: {
            const HUX_TouchFingerEvent &f = event->touchfinger;
            // The casts to long long match %lld whatever type the platform uses for 64-bit ids.
            DETAILS(" (timestamp=%u touchid=%lld fingerid=%lld x=%f y=%f dx=%f dy=%f pressure=%f)", ts,
                    (long long)f.touchid, (long long)f.fingerid, (double)f.x, (double)f.y, (double)f.dx, (double)f.dy,
                    (double)f.pressure);
            break;
        }
        case HUX_DOLLARGESTURE:
        case HUX_DOLLARRECORD: {
            const HUX_DollarGestureEvent &d = event->dollargesture;
            DETAILS(" (timestamp=%u touchid=%lld gestureid=%lld numfingers=%u error=%f x=%f y=%f)", ts,
                    (long long)d.touchid, (long long)d.gestureid, (unsigned)d.numfingers, (double)d.error, (double)d.x,
                    (double)d.y);
            break;
        }
        case HUX_MULTIGESTURE: {
            const HUX_MultiGestureEvent &g = event->multigesture;
            DETAILS(" (timestamp=%u touchid=%lld dtheta=%f ddist=%f x=%f y=%f numfingers=%u)", ts, (long long)g.touchid,
                    (double)g.dtheta, (double)g.ddist, (double)g.x, (double)g.y, (unsigned)g.numfingers);
            break;
        }
        case HUX_DROPFILE:
        case HUX_DROPTEXT:
        case HUX_DROPBEGIN:
        case HUX_DROPCOMPLETE:
            DETAILS(" (file='%s' timestamp=%u windowid=%u)", event->drop.file, ts, (unsigned)event->drop.windowid);
            break;
        case HUX_AUDIODEVICEADDED:
        case HUX_AUDIODEVICEREMOVED:
            DETAILS(" (timestamp=%u which=%u iscapture=%s)", ts, (unsigned)event->audiodevice.which,
                    BoolText(event->audiodevice.iscapture));
            break;
        case HUX_SENSORUPDATE: {
            const float *data = event->sensor.data;
            // All six elements are printed whatever the sensor is, so a sensor with fewer axes
            // shows its unused elements too.
            DETAILS(" (timestamp=%u which=%d data[0]=%f data[1]=%f data[2]=%f data[3]=%f data[4]=%f data[5]=%f)", ts,
                    (int)event->sensor.which, (double)data[0], (double)data[1], (double)data[2], (double)data[3],
                    (double)data[4], (double)data[5]);
            break;
        }
        default: break; /* the common records carry nothing more */
        }
    } else {
        // Reached by a type that is neither in the user range nor in TYPE_NAMES; its number is
        // then the only clue in the log.
        HUX_snprintf(name, sizeof(name), "%s", "UNKNOWN");
        DETAILS(" #%u! (Bug? FIXME?)", (unsigned)type);
    }
#undef DETAILS

    if (name[0]) {
        // Name and details are passed as arguments, so a percent sign in typed text or a file name
        // prints as it is.
        HUX_Log("HUX EVENT: %s%s", name, details);
    }
}

}  // namespace

// With logging off, an event costs one relaxed load and one comparison. The level is read once, so
// both tests see the same value even if the hint changes in between.
HUX_INTERNAL void HUX_LogEvent(const HUX_Event *event)
{
    const int level = logging_verbosity.load(std::memory_order_relaxed);
    if (level > 0 && IsLogged(event->type, level)) {
        LogEventDetails(event);
    }
}
