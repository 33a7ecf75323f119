/* The event queue: event records, type codes, filters and watchers. */
#ifndef HUX_events_h_
#define HUX_events_h_

#include "HUX_stdinc.h"
#include "HUX_keyboard.h"
#include "HUX_video.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HUX_RELEASED 0
#define HUX_PRESSED 1

/* Mouse id of mouse events made from touch input. */
#define HUX_TOUCH_MOUSEID ((uint32_t)-1)
/* Touch id of finger events made from mouse input. */
#define HUX_MOUSE_TOUCHID ((int64_t)-1)

/* Event type codes; the high byte groups the kinds. */
typedef enum {
    HUX_FIRSTEVENT = 0,

    HUX_QUIT = 0x100,
    HUX_APP_TERMINATING,
    HUX_APP_LOWMEMORY,
    HUX_APP_WILLENTERBACKGROUND,
    HUX_APP_DIDENTERBACKGROUND,
    HUX_APP_WILLENTERFOREGROUND,
    HUX_APP_DIDENTERFOREGROUND,
    HUX_LOCALECHANGED,

    HUX_DISPLAYEVENT = 0x150,

    HUX_WINDOWEVENT = 0x200,
    HUX_SYSWMEVENT,

    HUX_KEYDOWN = 0x300,
    HUX_KEYUP,
    HUX_TEXTEDITING,
    HUX_TEXTINPUT,
    HUX_KEYMAPCHANGED,
    HUX_TEXTEDITING_EXT,

    HUX_MOUSEMOTION = 0x400,
    HUX_MOUSEBUTTONDOWN,
    HUX_MOUSEBUTTONUP,
    HUX_MOUSEWHEEL,

    HUX_JOYAXISMOTION = 0x600,
    HUX_JOYBALLMOTION,
    HUX_JOYHATMOTION,
    HUX_JOYBUTTONDOWN,
    HUX_JOYBUTTONUP,
    HUX_JOYDEVICEADDED,
    HUX_JOYDEVICEREMOVED,
    HUX_JOYBATTERYUPDATED,

    HUX_CONTROLLERAXISMOTION = 0x650,
    HUX_CONTROLLERBUTTONDOWN,
    HUX_CONTROLLERBUTTONUP,
    HUX_CONTROLLERDEVICEADDED,
    HUX_CONTROLLERDEVICEREMOVED,
    HUX_CONTROLLERDEVICEREMAPPED,
    HUX_CONTROLLERTOUCHPADDOWN,
    HUX_CONTROLLERTOUCHPADMOTION,
    HUX_CONTROLLERTOUCHPADUP,
    HUX_CONTROLLERSENSORUPDATE,

    HUX_FINGERDOWN = 0x700,
    HUX_FINGERUP,
    HUX_FINGERMOTION,

    HUX_DOLLARGESTURE = 0x800,
    HUX_DOLLARRECORD,
    HUX_MULTIGESTURE,

    HUX_CLIPBOARDUPDATE = 0x900,

    HUX_DROPFILE = 0x1000,
    HUX_DROPTEXT,
    HUX_DROPBEGIN,
    HUX_DROPCOMPLETE,

    HUX_AUDIODEVICEADDED = 0x1100,
    HUX_AUDIODEVICEREMOVED,

    HUX_SENSORUPDATE = 0x1200,

    HUX_RENDER_TARGETS_RESET = 0x2000,
    HUX_RENDER_DEVICE_RESET,

    /* Ends one polling cycle; polls never return it, but filters and watchers see it. */
    HUX_POLLSENTINEL = 0x7F00,

    /* 0x8000..0xFFFF belong to the application (HUX_RegisterEvents). */
    HUX_USEREVENT = 0x8000,

    HUX_LASTEVENT = 0xFFFF
} HUX_EventType;

/* Every record starts with type and timestamp (ms of HUX_GetTicks). */
typedef struct HUX_CommonEvent {
    uint32_t type;
    uint32_t timestamp;
} HUX_CommonEvent;

/* HUX_DISPLAYEVENT: a display was connected, removed or turned. */
typedef struct HUX_DisplayEvent {
    uint32_t type;
    uint32_t timestamp;
    uint32_t display; /* index in the display list */
    uint8_t event;    /* HUX_DisplayEventID */
    uint8_t padding1;
    uint8_t padding2;
    uint8_t padding3;
    int32_t data1;
} HUX_DisplayEvent;

/* HUX_WINDOWEVENT: a change of one window; data1 and data2 as HUX_WindowEventID notes. */
typedef struct HUX_WindowEvent {
    uint32_t type;
    uint32_t timestamp;
    uint32_t windowid;
    uint8_t event; /* HUX_WindowEventID */
    uint8_t padding1;
    uint8_t padding2;
    uint8_t padding3;
    int32_t data1;
    int32_t data2;
} HUX_WindowEvent;

/* HUX_KEYDOWN and HUX_KEYUP. */
typedef struct HUX_KeyboardEvent {
    uint32_t type;
    uint32_t timestamp;
    uint32_t windowid; /* window with keyboard focus, 0 for none */
    uint8_t state;     /* HUX_PRESSED or HUX_RELEASED */
    uint8_t repeat;    /* non-zero for a key repeat */
    uint8_t padding2;
    uint8_t padding3;
    HUX_Keysym keysym;
} HUX_KeyboardEvent;

#define HUX_TEXTEDITINGEVENT_TEXT_SIZE 32
/* HUX_TEXTEDITING: the input method's composition text, cut to fit. */
typedef struct HUX_TextEditingEvent {
    uint32_t type;
    uint32_t timestamp;
    uint32_t windowid;
    char text[HUX_TEXTEDITINGEVENT_TEXT_SIZE]; /* NUL-terminated UTF-8 */
    int32_t start;                             /* cursor */
    int32_t length;                            /* selection length */
} HUX_TextEditingEvent;

/* The text is a heap block that the taker of the event frees with HUX_free. */
typedef struct HUX_TextEditingExtEvent {
    uint32_t type;
    uint32_t timestamp;
    uint32_t windowid;
    char *text;
    int32_t start;
    int32_t length;
} HUX_TextEditingExtEvent;

#define HUX_TEXTINPUTEVENT_TEXT_SIZE 32
/* HUX_TEXTINPUT: text typed while text input is on. */
typedef struct HUX_TextInputEvent {
    uint32_t type;
    uint32_t timestamp;
    uint32_t windowid;
    char text[HUX_TEXTINPUTEVENT_TEXT_SIZE]; /* NUL-terminated UTF-8 */
} HUX_TextInputEvent;

/* HUX_MOUSEMOTION: the pointer's position in the window and its relative motion. */
typedef struct HUX_MouseMotionEvent {
    uint32_t type;
    uint32_t timestamp;
    uint32_t windowid;
    uint32_t which; /* mouse id, or HUX_TOUCH_MOUSEID */
    uint32_t state; /* button mask: bit b-1 for button b */
    int32_t x;
    int32_t y;
    int32_t xrel;
    int32_t yrel;
} HUX_MouseMotionEvent;

/* HUX_MOUSEBUTTONDOWN and HUX_MOUSEBUTTONUP. */
typedef struct HUX_MouseButtonEvent {
    uint32_t type;
    uint32_t timestamp;
    uint32_t windowid;
    uint32_t which;
    uint8_t button;
    uint8_t state;
    uint8_t clicks; /* 1 single, 2 double, ... */
    uint8_t padding1;
    int32_t x;
    int32_t y;
} HUX_MouseButtonEvent;

/* HUX_MOUSEWHEEL: wheel motion in whole and in precise steps. */
typedef struct HUX_MouseWheelEvent {
    uint32_t type;
    uint32_t timestamp;
    uint32_t windowid;
    uint32_t which;
    int32_t x; /* whole steps */
    int32_t y;
    uint32_t direction; /* HUX_MOUSEWHEEL_NORMAL 0, HUX_MOUSEWHEEL_FLIPPED 1 */
    float preciseX;
    float preciseY;
    int32_t mouseX; /* pointer position in the window */
    int32_t mouseY;
} HUX_MouseWheelEvent;

/* Also the record of controller axes. */
typedef struct HUX_JoyAxisEvent {
    uint32_t type;
    uint32_t timestamp;
    int32_t which; /* joystick instance id */
    uint8_t axis;
    uint8_t padding1;
    uint8_t padding2;
    uint8_t padding3;
    int16_t value;
    uint16_t padding4;
} HUX_JoyAxisEvent;

/* HUX_JOYBALLMOTION: relative motion of a trackball. */
typedef struct HUX_JoyBallEvent {
    uint32_t type;
    uint32_t timestamp;
    int32_t which;
    uint8_t ball;
    uint8_t padding1;
    uint8_t padding2;
    uint8_t padding3;
    int16_t xrel;
    int16_t yrel;
} HUX_JoyBallEvent;

/* HUX_JOYHATMOTION: the new position of a hat. */
typedef struct HUX_JoyHatEvent {
    uint32_t type;
    uint32_t timestamp;
    int32_t which;
    uint8_t hat;
    uint8_t value; /* hat position bits */
    uint8_t padding1;
    uint8_t padding2;
} HUX_JoyHatEvent;

/* Also the record of controller buttons. */
typedef struct HUX_JoyButtonEvent {
    uint32_t type;
    uint32_t timestamp;
    int32_t which;
    uint8_t button;
    uint8_t state;
    uint8_t padding1;
    uint8_t padding2;
} HUX_JoyButtonEvent;

/* which: the device index for the ...ADDED types, the instance id otherwise. */
typedef struct HUX_JoyDeviceEvent {
    uint32_t type;
    uint32_t timestamp;
    int32_t which;
} HUX_JoyDeviceEvent;

/* HUX_JOYBATTERYUPDATED: a new power level. */
typedef struct HUX_JoyBatteryEvent {
    uint32_t type;
    uint32_t timestamp;
    int32_t which;
    int32_t level; /* HUX_JoystickPowerLevel */
} HUX_JoyBatteryEvent;

/* HUX_CONTROLLERTOUCHPADDOWN, ...MOTION and ...UP: a finger on a controller's touchpad. */
typedef struct HUX_ControllerTouchpadEvent {
    uint32_t type;
    uint32_t timestamp;
    int32_t which;
    int32_t touchpad;
    int32_t finger;
    float x; /* 0..1 */
    float y;
    float pressure;
} HUX_ControllerTouchpadEvent;

/* HUX_CONTROLLERSENSORUPDATE: new values of a controller's sensor. */
typedef struct HUX_ControllerSensorEvent {
    uint32_t type;
    uint32_t timestamp;
    int32_t which;
    int32_t sensor; /* HUX_SensorType */
    float data[3];
    uint64_t timestamp_us; /* sensor time in microseconds, 0 if unknown */
} HUX_ControllerSensorEvent;

/* HUX_AUDIODEVICEADDED (which: the device index) and ...REMOVED (which: the device id). */
typedef struct HUX_AudioDeviceEvent {
    uint32_t type;
    uint32_t timestamp;
    uint32_t which;
    uint8_t iscapture;
    uint8_t padding1;
    uint8_t padding2;
    uint8_t padding3;
} HUX_AudioDeviceEvent;

/* HUX_SENSORUPDATE: new values of an open sensor. */
typedef struct HUX_SensorEvent {
    uint32_t type;
    uint32_t timestamp;
    int32_t which; /* sensor instance id */
    float data[6];
    uint64_t timestamp_us;
} HUX_SensorEvent;

/* HUX_FINGERDOWN, HUX_FINGERUP and HUX_FINGERMOTION: one finger on a touch device. */
typedef struct HUX_TouchFingerEvent {
    uint32_t type;
    uint32_t timestamp;
    int64_t touchid;
    int64_t fingerid;
    float x; /* 0..1 across the window */
    float y;
    float dx;
    float dy;
    float pressure;
    uint32_t windowid;
} HUX_TouchFingerEvent;

/* HUX_MULTIGESTURE: rotation and pinch of two or more fingers. */
typedef struct HUX_MultiGestureEvent {
    uint32_t type;
    uint32_t timestamp;
    int64_t touchid;
    float dtheta;
    float ddist;
    float x;
    float y;
    uint16_t numfingers;
    uint16_t padding;
} HUX_MultiGestureEvent;

/* HUX_DOLLARGESTURE and HUX_DOLLARRECORD: a template gesture recognised or recorded. */
typedef struct HUX_DollarGestureEvent {
    uint32_t type;
    uint32_t timestamp;
    int64_t touchid;
    int64_t gestureid;
    uint32_t numfingers;
    float error;
    float x;
    float y;
} HUX_DollarGestureEvent;

/* The file is a heap block (null for DROPBEGIN and DROPCOMPLETE) that the
   taker of the event frees with HUX_free. */
typedef struct HUX_DropEvent {
    uint32_t type;
    uint32_t timestamp;
    char *file;
    uint32_t windowid; /* 0 for a drop without window */
} HUX_DropEvent;

/* The library never touches data1 and data2. */
typedef struct HUX_UserEvent {
    uint32_t type;
    uint32_t timestamp;
    uint32_t windowid;
    int32_t code;
    void *data1;
    void *data2;
} HUX_UserEvent;

/* The window system's own message: 200 bytes, copied by the queue. */
typedef struct HUX_SysWMmsg HUX_SysWMmsg;

/* A taken event's msg points to a copy that is valid until the next get. */
typedef struct HUX_SysWMEvent {
    uint32_t type;
    uint32_t timestamp;
    HUX_SysWMmsg *msg;
} HUX_SysWMEvent;

/* Any event: read type, then the member of that kind. 56 bytes, copied by value. */
typedef union HUX_Event {
    uint32_t type;
    HUX_CommonEvent common;
    HUX_DisplayEvent display;
    HUX_WindowEvent window;
    HUX_KeyboardEvent keyboard;
    HUX_TextEditingEvent textediting;
    HUX_TextEditingExtEvent texteditingext;
    HUX_TextInputEvent textinput;
    HUX_MouseMotionEvent mousemotion;
    HUX_MouseButtonEvent mousebutton;
    HUX_MouseWheelEvent mousewheel;
    HUX_JoyAxisEvent joyaxis;
    HUX_JoyBallEvent joyball;
    HUX_JoyHatEvent joyhat;
    HUX_JoyButtonEvent joybutton;
    HUX_JoyDeviceEvent joydevice;
    HUX_JoyBatteryEvent joybattery;
    HUX_ControllerTouchpadEvent controllertouchpad;
    HUX_ControllerSensorEvent controllersensor;
    HUX_AudioDeviceEvent audiodevice;
    HUX_SensorEvent sensor;
    HUX_UserEvent user;
    HUX_SysWMEvent syswm;
    HUX_TouchFingerEvent touchfinger;
    HUX_MultiGestureEvent multigesture;
    HUX_DollarGestureEvent dollargesture;
    HUX_DropEvent drop;
    uint8_t raw[56];
} HUX_Event;

/* The record is an interface: it never changes size. */
typedef char HUX_Event_size_is_56[(sizeof(HUX_Event) == 56) ? 1 : -1];

/* What HUX_PeepEvents does. */
typedef enum { HUX_ADDEVENT, HUX_PEEKEVENT, HUX_GETEVENT } HUX_EventAction;

#define HUX_QUERY -1
#define HUX_DISABLE 0
#define HUX_ENABLE 1

/* Filter and watcher callback; a filter drops the event by returning 0. */
typedef int (*HUX_EventFilter)(void *userdata, HUX_Event *event);

/* Reads pending input into the queue. */
extern HUX_DECLSPEC void HUX_PumpEvents(void);

/* Adds (the type range is ignored), peeks at or takes events of types
   minType..maxType; with events null, peek and get only count. Returns the
   number of events handled, -1 on failure. */
extern HUX_DECLSPEC int HUX_PeepEvents(HUX_Event *events, int numevents, HUX_EventAction action, uint32_t minType,
                                       uint32_t maxType);
/* 1 when an event of the type is queued (the queue is not pumped). */
extern HUX_DECLSPEC HUX_bool HUX_HasEvent(uint32_t type);
/* 1 when an event of a type in minType..maxType is queued. */
extern HUX_DECLSPEC HUX_bool HUX_HasEvents(uint32_t minType, uint32_t maxType);
/* Removes every queued event of the type. */
extern HUX_DECLSPEC void HUX_FlushEvent(uint32_t type);
/* Removes every queued event of a type in minType..maxType. */
extern HUX_DECLSPEC void HUX_FlushEvents(uint32_t minType, uint32_t maxType);

/* 1 when an event was taken into *event (or, with event null, is pending). */
extern HUX_DECLSPEC int HUX_PollEvent(HUX_Event *event);
/* Waits for the next event and takes it into *event; 1, or 0 on failure. */
extern HUX_DECLSPEC int HUX_WaitEvent(HUX_Event *event);
/* timeout in ms; 0 polls, negative waits without limit. */
extern HUX_DECLSPEC int HUX_WaitEventTimeout(HUX_Event *event, int timeout);

/* 1 when queued, 0 when the filter dropped it, -1 when it could not be
   queued; a string the event carries stays the caller's unless it was
   queued. */
extern HUX_DECLSPEC int HUX_PushEvent(HUX_Event *event);

/* Sets the function every pushed event passes first (NULL: none) and empties the queue. */
extern HUX_DECLSPEC void HUX_SetEventFilter(HUX_EventFilter filter, void *userdata);
/* Copies the filter and its user data out (either pointer may be NULL); 1 when a filter is set. */
extern HUX_DECLSPEC HUX_bool HUX_GetEventFilter(HUX_EventFilter *filter, void **userdata);
/* Adds a function that sees every pushed event after the filter (the internal
   HUX_POLLSENTINEL too), on the pushing thread; its result is ignored. */
extern HUX_DECLSPEC void HUX_AddEventWatch(HUX_EventFilter filter, void *userdata);
/* Removes the watcher added with the same function and user data. */
extern HUX_DECLSPEC void HUX_DelEventWatch(HUX_EventFilter filter, void *userdata);
/* Removes every queued event for which filter returns 0. */
extern HUX_DECLSPEC void HUX_FilterEvents(HUX_EventFilter filter, void *userdata);

/* state: HUX_QUERY, HUX_DISABLE or HUX_ENABLE; returns the previous state. */
extern HUX_DECLSPEC uint8_t HUX_EventState(uint32_t type, int state);

/* First code of numevents new user types, or 0xFFFFFFFF. */
extern HUX_DECLSPEC uint32_t HUX_RegisterEvents(int numevents);

#ifdef __cplusplus
}
#endif

#endif
