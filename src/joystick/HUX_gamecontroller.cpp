/* Open game controllers: objects over open joysticks that read the gamepad
   through the bindings of their mapping, the event watcher that turns
   joystick events into controller events inside the same push, the held
   back guide release, the controller start and stop, and what a controller
   forwards to its joystick. */
#include "HUX_internal.h"

#include "HUX_gamecontroller_c.h"

#include <algorithm>

#include "HUX_device_registry.h"
#include "HUX_scoped.h"

// One object stands for one joystick instance: opening the same device again gives the same object
// with a higher ref_count. It owns bindings, last_match_axis and last_hat_mask; name and mapping
// are borrowed and are not freed with it. The fields are used under the joystick lock.
struct HUX_GameController {
    const void *magic; /* &gamecontroller_magic while open */
    // Opened by OpenLocked and closed once, when the last reference to the controller goes.
    HUX_Joystick *joystick;
    int ref_count;
    const char *name; /* the mapping's */
    // HUX_PrivateGameControllerRefreshMapping compares this address to find the controllers that a
    // changed mapping concerns.
    HUX_ControllerMapping *mapping;
    int num_bindings;
    HUX_ExtendedGameControllerBind *bindings;
    /* Per joystick axis, the binding its last event fell into. */
    HUX_ExtendedGameControllerBind **last_match_axis;
    uint8_t *last_hat_mask; /* per joystick hat */
    // The HUX_GetTicks value of the latest guide press; a release is measured against it.
    uint32_t guide_button_down;
    struct HUX_GameController *next; /* next older open controller */
};

namespace {

// Only the address matters: it marks a live controller, and the value is not read.
constexpr char GAMECONTROLLER_MAGIC = 0;
hux::OpenList<HUX_GameController> gamecontrollers; /* under the joystick lock */

/* A guide release is held back until this long after its press. */
constexpr uint32_t GUIDE_RELEASE_DELAY_MS = 250;

/* A listed controller with its tag, over an open joystick; otherwise false
   with the handle error. Lock held. */
bool Valid(HUX_GameController *gamecontroller)
{
    // The order matters: the list search compares addresses alone, so magic and joystick are read
    // only once the handle is known to be listed.
    if (!gamecontrollers.Contains(gamecontroller) || gamecontroller->magic != &GAMECONTROLLER_MAGIC ||
        !HUX_PrivateJoystickIsOpen(gamecontroller->joystick)) {
        HUX_InvalidParamError("gamecontroller");
        return false;
    }
    return true;
}

/* f(joystick) under the joystick lock for a valid controller, else fail. */
template <typename R, typename F>
R WithJoystick(HUX_GameController *gamecontroller, R fail, F f)
{
    // R is deduced from fail alone, which is why callers cast it, as in (int16_t)0. The lock stays
    // held while f runs, so another thread that respects it cannot close the controller meanwhile.
    const hux::JoystickLock lock;
    return Valid(gamecontroller) ? f(gamecontroller->joystick) : fail;
}

// Takes no reference and sets no error; the caller must hold the joystick lock.
HUX_GameController *FindByInstance(HUX_JoystickID instance_id)
{
    return gamecontrollers.Find(
        [instance_id](HUX_GameController *c) { return c->joystick->instance_id == instance_id; });
}

/* Pushes the event when its type is enabled; 1 when it was queued. */
int Post(HUX_Event &event)
{
    if (HUX_EventState(event.type, HUX_QUERY) != HUX_ENABLE) {
        return 0;
    }
    return HUX_PushEvent(&event) == 1;
}

// which is a device index for an added controller and an instance id for a removed or remapped
// one.
int PostDeviceEvent(uint32_t type, int32_t which)
{
    HUX_Event event;
    HUX_zero(event);
    event.type = type;
    event.joydevice.which = which;
    return Post(event);
}

/* v lies between a and b, either way round. */
bool InRange(int v, int a, int b)
{
    // Both ends belong to the range. An inverted axis has a larger than b: 100 lies in 32767 to
    // -32768 as well.
    return a < b ? a <= v && v <= b : b <= v && v <= a;
}

// A linear map whose fraction is cut off by the cast: 0 on an input of -32768 to 32767 becomes
// 16383 on an output of 0 to 32767. Equal ranges skip the float arithmetic, which keeps the value
// exact.
int Rescale(int v, int in_min, int in_max, int out_min, int out_max)
{
    if (in_min == out_min && in_max == out_max) {
        return v;
    }
    return out_min + (int)((float)(out_max - out_min) * ((float)(v - in_min) / (float)(in_max - in_min)));
}

/* An axis input as a button: pressed from its middle toward its max. */
uint8_t AxisPressed(const HUX_ExtendedGameControllerBind &b, int value)
{
    const int min = b.input.axis.axis_min;
    const int max = b.input.axis.axis_max;
    // For 0 to 32767 the threshold is 16383 and larger values are pressed; for 0 to -32768 it is
    // -16384 and lower values are pressed. The threshold itself counts as pressed.
    const int threshold = min + (max - min) / 2;
    const bool pressed = max < min ? value <= threshold : value >= threshold;
    return pressed ? HUX_PRESSED : HUX_RELEASED;
}

bool OutputsAxis(const HUX_ExtendedGameControllerBind &b, int axis)
{
    return b.outputType == HUX_CONTROLLER_BINDTYPE_AXIS && b.output.axis.axis == axis;
}

bool OutputsButton(const HUX_ExtendedGameControllerBind &b, int button)
{
    return b.outputType == HUX_CONTROLLER_BINDTYPE_BUTTON && b.output.button == button;
}

// Gives the first match, so the order of the bindings decides when several fit. The pointer goes
// into the bindings array, so it must not be kept across a new load of the mapping.
template <typename P>
const HUX_ExtendedGameControllerBind *FindBinding(HUX_GameController *gamecontroller, P predicate)
{
    const HUX_ExtendedGameControllerBind *begin = gamecontroller->bindings;
    const HUX_ExtendedGameControllerBind *end = begin + gamecontroller->num_bindings;
    const HUX_ExtendedGameControllerBind *b = std::find_if(begin, end, predicate);
    return b != end ? b : nullptr;
}

HUX_GameControllerButtonBind PublicBind(const HUX_ExtendedGameControllerBind *b)
{
    HUX_GameControllerButtonBind bind;
    HUX_zero(bind);
    // Null gives a zeroed bind; the callers use that both as their failure value and for a control
    // without a binding.
    if (!b) {
        return bind;
    }
    bind.bindType = b->inputType;
    switch (b->inputType) {
    case HUX_CONTROLLER_BINDTYPE_BUTTON: bind.value.button = b->input.button; break;
    case HUX_CONTROLLER_BINDTYPE_AXIS: bind.value.axis = b->input.axis.axis; break;
    case HUX_CONTROLLER_BINDTYPE_HAT:
        bind.value.hat.hat = b->input.hat.hat;
        bind.value.hat.hat_mask = b->input.hat.hat_mask;
        break;
    default: break;
    }
    return bind;
}

HUX_JoystickSensorInfo *FindSensor(HUX_Joystick *joystick, int type)
{
    HUX_JoystickSensorInfo *end = joystick->sensors + joystick->nsensors;
    HUX_JoystickSensorInfo *sensor =
        std::find_if(joystick->sensors, end, [type](const HUX_JoystickSensorInfo &s) { return s.type == type; });
    return sensor != end ? sensor : nullptr;
}

/* Posting. */

int ControllerAxis(HUX_GameController *gamecontroller, HUX_GameControllerAxis axis, int16_t value)
{
    if (!Valid(gamecontroller)) {
        return 0;
    }
    HUX_Event event;
    HUX_zero(event);
    event.type = HUX_CONTROLLERAXISMOTION;
    event.joyaxis.which = gamecontroller->joystick->instance_id;
    event.joyaxis.axis = (uint8_t)axis;
    event.joyaxis.value = value;
    return Post(event);
}

int ControllerButton(HUX_GameController *gamecontroller, HUX_GameControllerButton button, uint8_t state)
{
    if (!Valid(gamecontroller) || button == HUX_CONTROLLER_BUTTON_INVALID) {
        return 0;
    }
    uint32_t type;
    if (state == HUX_PRESSED) {
        type = HUX_CONTROLLERBUTTONDOWN;
    } else if (state == HUX_RELEASED) {
        type = HUX_CONTROLLERBUTTONUP;
    } else {
        return 0;
    }

    if (button == HUX_CONTROLLER_BUTTON_GUIDE) {
        HUX_Joystick *joystick = gamecontroller->joystick;
        const uint32_t now = HUX_GetTicks();
        if (state == HUX_PRESSED) {
            // Set even when the press itself is not reported, so that the next release is timed
            // from this press.
            gamecontroller->guide_button_down = now;
            if (joystick->delayed_guide_button) {
                return 0; /* the release before it is still held back */
            }
        } else {
            // Pressed at 1000 and released at 1100, 150 ms remain: the flag is set and no event
            // goes out. HUX_GameControllerHandleDelayedGuideButton repeats the release, and from
            // 1250 on it passes. The signed difference keeps the comparison right when the tick
            // counter wraps.
            if ((int32_t)(gamecontroller->guide_button_down + GUIDE_RELEASE_DELAY_MS - now) > 0) {
                joystick->delayed_guide_button = HUX_TRUE;
                return 0;
            }
            joystick->delayed_guide_button = HUX_FALSE;
        }
    }

    HUX_Event event;
    HUX_zero(event);
    event.type = type;
    event.joybutton.which = gamecontroller->joystick->instance_id;
    event.joybutton.button = (uint8_t)button;
    event.joybutton.state = state;
    return Post(event);
}

/* Reading. */

/* The joystick's stored state; a control it lacks reads as 0. */
int AxisState(const HUX_Joystick *joystick, int axis)
{
    // The index comes from a mapping, which may name more axes than this joystick has.
    return axis >= 0 && axis < joystick->naxes ? joystick->axes[axis].value : 0;
}

uint8_t ButtonState(const HUX_Joystick *joystick, int button)
{
    return button >= 0 && button < joystick->nbuttons ? joystick->buttons[button] : 0;
}

uint8_t HatState(const HUX_Joystick *joystick, int hat)
{
    return hat >= 0 && hat < joystick->nhats ? joystick->hats[hat] : 0;
}

/* The gamepad through the bindings: the first binding that gives the axis a
   value, the first binding of the button that applies. */
int16_t ReadAxis(HUX_GameController *gamecontroller, int axis)
{
    HUX_Joystick *joystick = gamecontroller->joystick;
    for (int i = 0; i < gamecontroller->num_bindings; ++i) {
        const HUX_ExtendedGameControllerBind &b = gamecontroller->bindings[i];
        if (!OutputsAxis(b, axis)) {
            continue;
        }
        int value = 0;
        switch (b.inputType) {
        case HUX_CONTROLLER_BINDTYPE_AXIS: {
            const int v = AxisState(joystick, b.input.axis.axis);
            // A reading outside the binding's input range leaves value at 0, so that a later
            // binding can supply the axis, such as the one for the other half of a split stick.
            if (InRange(v, b.input.axis.axis_min, b.input.axis.axis_max)) {
                value = Rescale(v, b.input.axis.axis_min, b.input.axis.axis_max, b.output.axis.axis_min,
                                b.output.axis.axis_max);
            }
            break;
        }
        case HUX_CONTROLLER_BINDTYPE_BUTTON:
            // A pressed button drives the axis to the axis_max end of its output, a released one
            // gives 0.
            value = ButtonState(joystick, b.input.button) ? b.output.axis.axis_max : 0;
            break;
        case HUX_CONTROLLER_BINDTYPE_HAT:
            value = HatState(joystick, b.input.hat.hat) & b.input.hat.hat_mask ? b.output.axis.axis_max : 0;
            break;
        default: break;
        }
        // 0 does not end the search: with two buttons bound to the two directions of one axis, the
        // first one, when released, must not hide the second.
        if (value != 0 && InRange(value, b.output.axis.axis_min, b.output.axis.axis_max)) {
            return (int16_t)value;
        }
    }
    return 0;
}

uint8_t ReadButton(HUX_GameController *gamecontroller, int button)
{
    HUX_Joystick *joystick = gamecontroller->joystick;
    for (int i = 0; i < gamecontroller->num_bindings; ++i) {
        const HUX_ExtendedGameControllerBind &b = gamecontroller->bindings[i];
        if (!OutputsButton(b, button)) {
            continue;
        }
        switch (b.inputType) {
        case HUX_CONTROLLER_BINDTYPE_AXIS: {
            const int v = AxisState(joystick, b.input.axis.axis);
            if (InRange(v, b.input.axis.axis_min, b.input.axis.axis_max)) {
                // An axis inside its range decides the button even when it reads as released; only
                // one outside it passes the question to the next binding. Button and hat bindings
                // decide at once.
                return AxisPressed(b, v);
            }
            break;
        }
        case HUX_CONTROLLER_BINDTYPE_BUTTON: return ButtonState(joystick, b.input.button);
        case HUX_CONTROLLER_BINDTYPE_HAT:
            return (HatState(joystick, b.input.hat.hat) & b.input.hat.hat_mask) ? HUX_PRESSED : HUX_RELEASED;
        default: break;
        }
    }
    return HUX_RELEASED;
}

/* Event translation. */

void ResetOutput(HUX_GameController *gamecontroller, const HUX_ExtendedGameControllerBind *b)
{
    // Goes through the normal posting calls, so a guide button released here is subject to the
    // release delay as well.
    if (b->outputType == HUX_CONTROLLER_BINDTYPE_AXIS) {
        ControllerAxis(gamecontroller, b->output.axis.axis, 0);
    } else {
        ControllerButton(gamecontroller, b->output.button, HUX_RELEASED);
    }
}

// The ranges are left out of the comparison, so two halves of one output axis count as the same
// output.
bool HasSameOutput(const HUX_ExtendedGameControllerBind *a, const HUX_ExtendedGameControllerBind *b)
{
    if (a->outputType != b->outputType) {
        return false;
    }
    return a->outputType == HUX_CONTROLLER_BINDTYPE_AXIS ? a->output.axis.axis == b->output.axis.axis
                                                         : a->output.button == b->output.button;
}

void HandleJoystickAxis(HUX_GameController *gamecontroller, int axis, int value)
{
    if (!Valid(gamecontroller) || axis < 0 || axis >= gamecontroller->joystick->naxes) {
        return; /* an index no report of this joystick can carry */
    }
    const HUX_ExtendedGameControllerBind *last = gamecontroller->last_match_axis[axis];
    const HUX_ExtendedGameControllerBind *match = FindBinding(gamecontroller, [axis, value](const auto &b) {
        return b.inputType == HUX_CONTROLLER_BINDTYPE_AXIS && b.input.axis.axis == axis &&
            InRange(value, b.input.axis.axis_min, b.input.axis.axis_max);
    });

    // One joystick axis can feed different outputs by range, say 0 to 32767 one button and 0 to
    // -32768 another. Going from 20000 to -20000, the first button is released before the second
    // is pressed; without this it would stay down. The same output gets no reset, which avoids a
    // stray 0 between two axis values.
    if (last && (!match || !HasSameOutput(last, match))) {
        ResetOutput(gamecontroller, last);
    }
    if (match) {
        if (match->outputType == HUX_CONTROLLER_BINDTYPE_AXIS) {
            const int v = Rescale(value, match->input.axis.axis_min, match->input.axis.axis_max,
                                  match->output.axis.axis_min, match->output.axis.axis_max);
            ControllerAxis(gamecontroller, match->output.axis.axis, (int16_t)v);
        } else {
            ControllerButton(gamecontroller, match->output.button, AxisPressed(*match, value));
        }
    }
    // Null when nothing matched, so the reset above happens once and not again with each further
    // event.
    gamecontroller->last_match_axis[axis] = (HUX_ExtendedGameControllerBind *)match;
}

void HandleJoystickButton(HUX_GameController *gamecontroller, int button, uint8_t state)
{
    if (!Valid(gamecontroller)) {
        return;
    }
    const HUX_ExtendedGameControllerBind *b = FindBinding(gamecontroller, [button](const auto &binding) {
        return binding.inputType == HUX_CONTROLLER_BINDTYPE_BUTTON && binding.input.button == button;
    });
    if (!b) {
        return;
    }
    if (b->outputType == HUX_CONTROLLER_BINDTYPE_AXIS) {
        // For an output of 0 to 32767, a press posts 32767 and a release posts 0.
        const int value = state == HUX_PRESSED ? b->output.axis.axis_max : b->output.axis.axis_min;
        ControllerAxis(gamecontroller, b->output.axis.axis, (int16_t)value);
    } else {
        ControllerButton(gamecontroller, b->output.button, state);
    }
}

void HandleJoystickHat(HUX_GameController *gamecontroller, int hat, uint8_t value)
{
    if (!Valid(gamecontroller) || hat < 0 || hat >= gamecontroller->joystick->nhats) {
        return;
    }
    // The XOR leaves the bits that differ: from 0x01 to 0x03 only 0x02 remains, so the binding for
    // 0x01 posts nothing and the one for 0x02 posts its press.
    const int changed = gamecontroller->last_hat_mask[hat] ^ value;
    for (int i = 0; i < gamecontroller->num_bindings; ++i) {
        const HUX_ExtendedGameControllerBind *b = &gamecontroller->bindings[i];
        if (b->inputType != HUX_CONTROLLER_BINDTYPE_HAT || b->input.hat.hat != hat ||
            !(b->input.hat.hat_mask & changed)) {
            continue;
        }
        // A binding whose mask has several bits is on while at least one of them is set.
        if (value & b->input.hat.hat_mask) {
            if (b->outputType == HUX_CONTROLLER_BINDTYPE_AXIS) {
                ControllerAxis(gamecontroller, b->output.axis.axis, (int16_t)b->output.axis.axis_max);
            } else {
                ControllerButton(gamecontroller, b->output.button, HUX_PRESSED);
            }
        } else {
            ResetOutput(gamecontroller, b);
        }
    }
    // Stored after the loop even when no binding matched, so that the next event is compared with
    // the hat's latest position.
    gamecontroller->last_hat_mask[hat] = value;
}

/* Releases whatever the gamepad still shows as pressed or moved. */
void RecenterGameController(HUX_GameController *gamecontroller)
{
    // Reads the joystick's stored state through the bindings, so it must run while the controller
    // is still listed and that state still holds the last values.
    for (int button = 0; button < HUX_CONTROLLER_BUTTON_MAX; ++button) {
        if (ReadButton(gamecontroller, (HUX_GameControllerButton)button)) {
            ControllerButton(gamecontroller, (HUX_GameControllerButton)button, HUX_RELEASED);
        }
    }
    for (int axis = 0; axis < HUX_CONTROLLER_AXIS_MAX; ++axis) {
        if (ReadAxis(gamecontroller, (HUX_GameControllerAxis)axis) != 0) {
            ControllerAxis(gamecontroller, (HUX_GameControllerAxis)axis, 0);
        }
    }
}

/* Opening and closing. */

void LoadButtonMapping(HUX_GameController *gamecontroller, HUX_ControllerMapping *mapping)
{
    // Valid requires the controller to be in the list, which is why OpenLocked adds it before this
    // call.
    if (!Valid(gamecontroller)) {
        return;
    }
    HUX_Joystick *joystick = gamecontroller->joystick;
    gamecontroller->name = mapping->name;
    gamecontroller->num_bindings = 0;
    gamecontroller->mapping = mapping;
    // The old pointers refer to bindings of the previous mapping; left in place, the next axis
    // event would compare its match against them.
    std::fill(gamecontroller->last_match_axis, gamecontroller->last_match_axis + joystick->naxes, nullptr);

    HUX_PrivateParseGameControllerBindings(mapping->mapping, &gamecontroller->bindings, &gamecontroller->num_bindings);

    /* An untouched trigger rests at the bottom of its joystick axis. */
    for (int i = 0; i < gamecontroller->num_bindings; ++i) {
        const HUX_ExtendedGameControllerBind &b = gamecontroller->bindings[i];
        const bool trigger = b.outputType == HUX_CONTROLLER_BINDTYPE_AXIS &&
            (b.output.axis.axis == HUX_CONTROLLER_AXIS_TRIGGERLEFT ||
             b.output.axis.axis == HUX_CONTROLLER_AXIS_TRIGGERRIGHT);
        if (trigger && b.inputType == HUX_CONTROLLER_BINDTYPE_AXIS && b.input.axis.axis < joystick->naxes) {
            // A stored value of 0 on an axis of -32768 to 32767 would be rescaled to 16383, a
            // half-pulled trigger. With the value at axis_min the trigger reads as 0 until a
            // report moves it.
            HUX_JoystickAxisInfo &axis = joystick->axes[b.input.axis.axis];
            axis.value = (int16_t)b.input.axis.axis_min;
            axis.zero = (int16_t)b.input.axis.axis_min;
        }
    }
}

void FreeGameController(HUX_GameController *gamecontroller)
{
    // The controller must not be in the list any more, or later walks would read freed memory.
    // Closing the joystick is left to the caller, since this frees only the object and its own
    // arrays.
    gamecontroller->magic = nullptr;
    HUX_free(gamecontroller->bindings);
    HUX_free(gamecontroller->last_match_axis);
    HUX_free(gamecontroller->last_hat_mask);
    HUX_free(gamecontroller);
}

HUX_GameController *OpenLocked(int device_index)
{
    // The device index is only a position in the current list, so an already open controller is
    // looked for by its instance id.
    const HUX_JoystickID instance_id = HUX_JoystickGetDeviceInstanceID(device_index);
    HUX_GameController *gamecontroller = FindByInstance(instance_id);
    if (gamecontroller) {
        ++gamecontroller->ref_count;
        return gamecontroller;
    }

    // Looked up before the joystick is opened, so a device without a mapping fails with nothing to
    // undo.
    HUX_ControllerMapping *mapping = HUX_PrivateGetControllerMapping(device_index);
    if (!mapping) {
        HUX_SetError("Couldn't find mapping for device (%d)", device_index);
        return nullptr;
    }
    gamecontroller = hux::HeapObject<HUX_GameController>();
    if (!gamecontroller) {
        return nullptr;
    }
    gamecontroller->magic = &GAMECONTROLLER_MAGIC;
    gamecontroller->joystick = HUX_JoystickOpen(device_index);
    if (!gamecontroller->joystick) {
        // The object has no arrays and no open joystick yet, so a plain free is enough.
        HUX_free(gamecontroller);
        return nullptr;
    }

    HUX_Joystick *joystick = gamecontroller->joystick;
    // A joystick without axes or hats gets no array for them, which is why the failure check below
    // pairs each pointer with its count.
    if (joystick->naxes > 0) {
        gamecontroller->last_match_axis = (HUX_ExtendedGameControllerBind **)HUX_calloc(
            (size_t)joystick->naxes, sizeof(*gamecontroller->last_match_axis));
    }
    if (joystick->nhats > 0) {
        gamecontroller->last_hat_mask = (uint8_t *)HUX_calloc((size_t)joystick->nhats, 1);
    }
    if ((joystick->naxes > 0 && !gamecontroller->last_match_axis) ||
        (joystick->nhats > 0 && !gamecontroller->last_hat_mask)) {
        HUX_OutOfMemory();
        HUX_JoystickClose(joystick);
        FreeGameController(gamecontroller);
        return nullptr;
    }

    gamecontrollers.Add(gamecontroller);
    LoadButtonMapping(gamecontroller, mapping);
    gamecontroller->ref_count = 1;
    return gamecontroller;
}

}  // namespace

/* Within the layer. */

HUX_INTERNAL void HUX_PrivateGameControllerRefreshMapping(HUX_ControllerMapping *mapping)
{
    // Takes no lock itself: the caller must hold the joystick lock, as the list requires. Each
    // matching controller gets its new bindings before the event is posted, so whoever handles the
    // event already reads through them.
    for (HUX_GameController *c = gamecontrollers.First(); c; c = c->next) {
        if (c->mapping == mapping) {
            LoadButtonMapping(c, mapping);
            PostDeviceEvent(HUX_CONTROLLERDEVICEREMAPPED, c->joystick->instance_id);
        }
    }
}

namespace {

/* The joystick lock that a successful HUX_TryLockJoysticks took. */
struct TakenJoystickLock {
    // Takes nothing: the lock is already held when the object is made, and the destructor gives it
    // back on the way out.
    TakenJoystickLock() { }
    ~TakenJoystickLock() { HUX_UnlockJoysticks(); }
    // A copy would unlock a second time.
    TakenJoystickLock(const TakenJoystickLock &) = delete;
    TakenJoystickLock &operator=(const TakenJoystickLock &) = delete;
};

}  // namespace

/* The reports push their events with the joystick lock held. An event that
   another thread pushes while the lock is taken elsewhere is left alone:
   waiting for the lock here, inside the watcher lock, would reverse the
   lock order. */
HUX_INTERNAL int HUX_GameControllerEventWatcher(void *, HUX_Event *event)
{
    // The type is tested first, so events of other kinds cost no attempt at the lock, and no lock
    // is held on the early return.
    if (event->type < HUX_JOYAXISMOTION || event->type > HUX_JOYBATTERYUPDATED || !HUX_TryLockJoysticks()) {
        return 1;
    }
    const TakenJoystickLock lock;
    switch (event->type) {
    case HUX_JOYAXISMOTION:
        // Events of a joystick that is not open as a controller find no object here and cause
        // nothing.
        if (HUX_GameController *c = FindByInstance(event->joyaxis.which)) {
            HandleJoystickAxis(c, event->joyaxis.axis, event->joyaxis.value);
        }
        break;
    case HUX_JOYHATMOTION:
        if (HUX_GameController *c = FindByInstance(event->joyhat.which)) {
            HandleJoystickHat(c, event->joyhat.hat, event->joyhat.value);
        }
        break;
    case HUX_JOYBUTTONDOWN:
    case HUX_JOYBUTTONUP:
        if (HUX_GameController *c = FindByInstance(event->joybutton.which)) {
            HandleJoystickButton(c, event->joybutton.button, event->joybutton.state);
        }
        break;
    case HUX_JOYDEVICEADDED:
        // which holds a device index here, unlike in the other cases, where it is an instance id.
        if (HUX_IsGameController(event->joydevice.which)) {
            PostDeviceEvent(HUX_CONTROLLERDEVICEADDED, event->joydevice.which);
        }
        break;
    case HUX_JOYDEVICEREMOVED:
        // The releases go out before the removed event, while the controller can still be looked
        // up. The removed event follows even when the joystick was not open as a controller.
        if (HUX_GameController *c = FindByInstance(event->joydevice.which)) {
            RecenterGameController(c);
        }
        PostDeviceEvent(HUX_CONTROLLERDEVICEREMOVED, event->joydevice.which);
        break;
    default: break;
    }
    // The joystick event is left unmodified; the controller events are pushed in addition to it.
    return 1;
}

/* What the joystick core and start-up call. */

HUX_INTERNAL void HUX_GameControllerHandleDelayedGuideButton(HUX_Joystick *joystick)
{
    if (HUX_GameController *c =
            gamecontrollers.Find([joystick](HUX_GameController *g) { return g->joystick == joystick; })) {
        // Runs the release through the same time check again: when it is still too early the flag
        // stays set for another call, otherwise the flag is cleared and the event is posted.
        ControllerButton(c, HUX_CONTROLLER_BUTTON_GUIDE, HUX_RELEASED);
    }
}

HUX_INTERNAL int HUX_GameControllerInit(void)
{
    /* One watcher, however often the subsystem restarts over a running
       joystick subsystem. */
    HUX_DelEventWatch(HUX_GameControllerEventWatcher, nullptr);
    HUX_AddEventWatch(HUX_GameControllerEventWatcher, nullptr);

    // Joysticks already present may have been announced before the watcher was there to see it, so
    // each one that is a controller is announced here by its device index.
    const int count = HUX_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (HUX_IsGameController(i)) {
            PostDeviceEvent(HUX_CONTROLLERDEVICEADDED, i);
        }
    }
    return 0;
}

HUX_INTERNAL void HUX_GameControllerQuit(void)
{
    // HUX_GameControllerClose takes the same lock again inside, so the lock has to allow nested
    // use by one thread.
    const hux::JoystickLock lock;
    while (HUX_GameController *c = gamecontrollers.First()) {
        // One close then frees the object, however many opens are outstanding, so each pass
        // removes the head of the list.
        c->ref_count = 1;
        HUX_GameControllerClose(c);
    }
}

/* Opening and closing. */

HUX_GameController *HUX_GameControllerOpen(int joystick_index)
{
    return HUX_WithJoysticksLocked([joystick_index] { return OpenLocked(joystick_index); });
}

/* A NULL, closed or foreign handle is ignored, without an error. */
void HUX_GameControllerClose(HUX_GameController *gamecontroller)
{
    const hux::JoystickLock lock;
    // Valid is not used, because it would set an error and would refuse a controller whose
    // joystick is no longer open, leaving it unfreed. The order counts: a reference is dropped
    // only for a listed handle with its tag. Two opens need two closes.
    if (!gamecontrollers.Contains(gamecontroller) || gamecontroller->magic != &GAMECONTROLLER_MAGIC ||
        --gamecontroller->ref_count > 0) {
        return;
    }
    HUX_JoystickClose(gamecontroller->joystick);
    gamecontrollers.Remove(gamecontroller);
    FreeGameController(gamecontroller);
}

HUX_GameController *HUX_GameControllerFromInstanceID(HUX_JoystickID joyid)
{
    // The result carries no new reference, so it is good only while some opener keeps the
    // controller open.
    return HUX_WithJoysticksLocked([joyid] { return FindByInstance(joyid); });
}

HUX_GameController *HUX_GameControllerFromPlayerIndex(int player_index)
{
    return HUX_WithJoysticksLocked([player_index]() -> HUX_GameController * {
        HUX_Joystick *joystick = HUX_JoystickFromPlayerIndex(player_index);
        // A joystick can have a player index without being open as a controller; the result is
        // null then too.
        return joystick ? FindByInstance(joystick->instance_id) : nullptr;
    });
}

char *HUX_GameControllerMapping(HUX_GameController *gamecontroller)
{
    return WithJoystick(gamecontroller, (char *)nullptr, [gamecontroller](HUX_Joystick *joystick) {
        return CreateMappingString(gamecontroller->mapping, joystick->guid);
    });
}

void HUX_GameControllerUpdate(void)
{
    // Controller events come from the joystick events, by way of the watcher, so there is no
    // separate polling of controllers.
    HUX_JoystickUpdate();
}

int HUX_GameControllerEventState(int state)
{
    // The types are treated as one unbroken run of numbers from first to last, so both loops
    // depend on their order in the enum.
    const uint32_t first = HUX_CONTROLLERAXISMOTION;
    const uint32_t last = HUX_CONTROLLERSENSORUPDATE;
    if (state == HUX_QUERY) {
        // One enabled type is enough for the answer HUX_ENABLE; otherwise the answer for the last
        // type is returned.
        int answer = HUX_DISABLE;
        for (uint32_t type = first; type <= last; ++type) {
            answer = HUX_EventState(type, HUX_QUERY);
            if (answer == HUX_ENABLE) {
                break;
            }
        }
        return answer;
    }
    for (uint32_t type = first; type <= last; ++type) {
        HUX_EventState(type, state);
    }
    return state;
}

/* The gamepad. */

/* An axis, button or sensor type comes from C and may hold any int: the
   calls below read it once as an int and never hold it as the enum. */

int16_t HUX_GameControllerGetAxis(HUX_GameController *gamecontroller, HUX_GameControllerAxis axis)
{
    // An axis that no binding outputs reads as 0 without an error, so out-of-range numbers need no
    // check of their own.
    const int a = axis;
    return WithJoystick(gamecontroller, (int16_t)0, [=](HUX_Joystick *) { return ReadAxis(gamecontroller, a); });
}

uint8_t HUX_GameControllerGetButton(HUX_GameController *gamecontroller, HUX_GameControllerButton button)
{
    const int b = button;
    return WithJoystick(gamecontroller, (uint8_t)0, [=](HUX_Joystick *) { return ReadButton(gamecontroller, b); });
}

HUX_bool HUX_GameControllerHasAxis(HUX_GameController *gamecontroller, HUX_GameControllerAxis axis)
{
    const int a = axis;
    return WithJoystick(gamecontroller, (HUX_bool)HUX_FALSE, [=](HUX_Joystick *) -> HUX_bool {
        // Answers for the mapping: a binding is enough, whether or not the joystick has the
        // control it names.
        return FindBinding(gamecontroller, [a](const auto &b) { return OutputsAxis(b, a); }) != nullptr;
    });
}

HUX_bool HUX_GameControllerHasButton(HUX_GameController *gamecontroller, HUX_GameControllerButton button)
{
    const int n = button;
    return WithJoystick(gamecontroller, (HUX_bool)HUX_FALSE, [=](HUX_Joystick *) -> HUX_bool {
        return FindBinding(gamecontroller, [n](const auto &b) { return OutputsButton(b, n); }) != nullptr;
    });
}

/* An invalid axis or button gives a bind of kind none and no error. */
HUX_GameControllerButtonBind HUX_GameControllerGetBindForAxis(HUX_GameController *gamecontroller,
                                                              HUX_GameControllerAxis axis)
{
    const int a = axis;
    return WithJoystick(gamecontroller, PublicBind(nullptr), [=](HUX_Joystick *) {
        const auto outputs = [a](const auto &b) { return OutputsAxis(b, a); };
        // The invalid value is turned away before the search, so that a binding whose output was
        // stored with it cannot match.
        return PublicBind(a == HUX_CONTROLLER_AXIS_INVALID ? nullptr : FindBinding(gamecontroller, outputs));
    });
}

HUX_GameControllerButtonBind HUX_GameControllerGetBindForButton(HUX_GameController *gamecontroller,
                                                                HUX_GameControllerButton button)
{
    const int n = button;
    return WithJoystick(gamecontroller, PublicBind(nullptr), [=](HUX_Joystick *) {
        const auto outputs = [n](const auto &b) { return OutputsButton(b, n); };
        return PublicBind(n == HUX_CONTROLLER_BUTTON_INVALID ? nullptr : FindBinding(gamecontroller, outputs));
    });
}

/* The device. */

const char *HUX_GameControllerName(HUX_GameController *gamecontroller)
{
    return WithJoystick(gamecontroller, (const char *)nullptr, [gamecontroller](HUX_Joystick *joystick) {
        // The mapping name "*" is a placeholder, so the joystick's own name is given in its place.
        return HUX_strcmp(gamecontroller->name, "*") == 0 ? HUX_JoystickName(joystick) : gamecontroller->name;
    });
}

const char *HUX_GameControllerPath(HUX_GameController *gamecontroller)
{
    return WithJoystick(gamecontroller, (const char *)nullptr, HUX_JoystickPath);
}

HUX_GameControllerType HUX_GameControllerGetType(HUX_GameController *gamecontroller)
{
    return WithJoystick(gamecontroller, HUX_CONTROLLER_TYPE_UNKNOWN, [](HUX_Joystick *joystick) {
        return HUX_GetJoystickGameControllerTypeFromGUID(joystick->guid, joystick->name);
    });
}

HUX_GameControllerType HUX_GameControllerTypeForIndex(int joystick_index)
{
    // One lock spans both lookups, so that the GUID and the name belong to the same device even
    // when another thread is changing the device list.
    return HUX_WithJoysticksLocked([joystick_index] {
        return HUX_GetJoystickGameControllerTypeFromGUID(HUX_JoystickGetDeviceGUID(joystick_index),
                                                         HUX_JoystickNameForIndex(joystick_index));
    });
}

int HUX_GameControllerGetPlayerIndex(HUX_GameController *gamecontroller)
{
    return WithJoystick(gamecontroller, -1, HUX_JoystickGetPlayerIndex);
}

void HUX_GameControllerSetPlayerIndex(HUX_GameController *gamecontroller, int player_index)
{
    // WithJoystick needs a value to return, so the lambda gives a 0 that is dropped.
    WithJoystick(gamecontroller, 0, [player_index](HUX_Joystick *joystick) {
        HUX_JoystickSetPlayerIndex(joystick, player_index);
        return 0;
    });
}

uint16_t HUX_GameControllerGetVendor(HUX_GameController *gamecontroller)
{
    return WithJoystick(gamecontroller, (uint16_t)0, HUX_JoystickGetVendor);
}

uint16_t HUX_GameControllerGetProduct(HUX_GameController *gamecontroller)
{
    return WithJoystick(gamecontroller, (uint16_t)0, HUX_JoystickGetProduct);
}

uint16_t HUX_GameControllerGetProductVersion(HUX_GameController *gamecontroller)
{
    return WithJoystick(gamecontroller, (uint16_t)0, HUX_JoystickGetProductVersion);
}

uint16_t HUX_GameControllerGetFirmwareVersion(HUX_GameController *gamecontroller)
{
    return WithJoystick(gamecontroller, (uint16_t)0, HUX_JoystickGetFirmwareVersion);
}

const char *HUX_GameControllerGetSerial(HUX_GameController *gamecontroller)
{
    return WithJoystick(gamecontroller, (const char *)nullptr, HUX_JoystickGetSerial);
}

HUX_bool HUX_GameControllerGetAttached(HUX_GameController *gamecontroller)
{
    return WithJoystick(gamecontroller, (HUX_bool)HUX_FALSE, HUX_JoystickGetAttached);
}

HUX_Joystick *HUX_GameControllerGetJoystick(HUX_GameController *gamecontroller)
{
    // No reference is added: the controller goes on holding its open joystick, so the caller must
    // not close it on its account.
    return WithJoystick(gamecontroller, (HUX_Joystick *)nullptr, [](HUX_Joystick *joystick) { return joystick; });
}

/* Requests. */

int HUX_GameControllerRumble(HUX_GameController *gamecontroller, uint16_t low_frequency_rumble,
                             uint16_t high_frequency_rumble, uint32_t duration_ms)
{
    // -1 is the answer for an invalid controller; otherwise the joystick call's own result is
    // passed on unchanged.
    return WithJoystick(gamecontroller, -1, [=](HUX_Joystick *joystick) {
        return HUX_JoystickRumble(joystick, low_frequency_rumble, high_frequency_rumble, duration_ms);
    });
}

int HUX_GameControllerRumbleTriggers(HUX_GameController *gamecontroller, uint16_t left_rumble, uint16_t right_rumble,
                                     uint32_t duration_ms)
{
    return WithJoystick(gamecontroller, -1, [=](HUX_Joystick *joystick) {
        return HUX_JoystickRumbleTriggers(joystick, left_rumble, right_rumble, duration_ms);
    });
}

HUX_bool HUX_GameControllerHasLED(HUX_GameController *gamecontroller)
{
    return WithJoystick(gamecontroller, (HUX_bool)HUX_FALSE, HUX_JoystickHasLED);
}

HUX_bool HUX_GameControllerHasRumble(HUX_GameController *gamecontroller)
{
    return WithJoystick(gamecontroller, (HUX_bool)HUX_FALSE, HUX_JoystickHasRumble);
}

HUX_bool HUX_GameControllerHasRumbleTriggers(HUX_GameController *gamecontroller)
{
    return WithJoystick(gamecontroller, (HUX_bool)HUX_FALSE, HUX_JoystickHasRumbleTriggers);
}

int HUX_GameControllerSetLED(HUX_GameController *gamecontroller, uint8_t red, uint8_t green, uint8_t blue)
{
    return WithJoystick(gamecontroller, -1,
                        [=](HUX_Joystick *joystick) { return HUX_JoystickSetLED(joystick, red, green, blue); });
}

int HUX_GameControllerSendEffect(HUX_GameController *gamecontroller, const void *data, int size)
{
    return WithJoystick(gamecontroller, -1,
                        [=](HUX_Joystick *joystick) { return HUX_JoystickSendEffect(joystick, data, size); });
}

/* Touchpads. */

int HUX_GameControllerGetNumTouchpads(HUX_GameController *gamecontroller)
{
    return WithJoystick(gamecontroller, 0, [](HUX_Joystick *joystick) { return joystick->ntouchpads; });
}

int HUX_GameControllerGetNumTouchpadFingers(HUX_GameController *gamecontroller, int touchpad)
{
    return WithJoystick(gamecontroller, 0, [touchpad](HUX_Joystick *joystick) {
        // An unknown touchpad reads as 0 fingers without an error, unlike in
        // HUX_GameControllerGetTouchpadFinger.
        return touchpad >= 0 && touchpad < joystick->ntouchpads ? joystick->touchpads[touchpad].nfingers : 0;
    });
}

int HUX_GameControllerGetTouchpadFinger(HUX_GameController *gamecontroller, int touchpad, int finger, uint8_t *state,
                                        float *x, float *y, float *pressure)
{
    return WithJoystick(gamecontroller, -1, [=](HUX_Joystick *joystick) {
        if (touchpad < 0 || touchpad >= joystick->ntouchpads) {
            return HUX_InvalidParamError("touchpad");
        }
        const HUX_JoystickTouchpadInfo &pad = joystick->touchpads[touchpad];
        if (finger < 0 || finger >= pad.nfingers) {
            return HUX_InvalidParamError("finger");
        }
        const HUX_JoystickTouchpadFingerInfo &info = pad.fingers[finger];
        // Each output may be null when the caller does not want it. The checks come before the
        // first write, so a failed call leaves the outputs untouched.
        if (state) {
            *state = info.state;
        }
        if (x) {
            *x = info.x;
        }
        if (y) {
            *y = info.y;
        }
        if (pressure) {
            *pressure = info.pressure;
        }
        return 0;
    });
}

/* Sensors. */

HUX_bool HUX_GameControllerHasSensor(HUX_GameController *gamecontroller, HUX_SensorType type)
{
    const int t = type;
    return WithJoystick(gamecontroller, (HUX_bool)HUX_FALSE,
                        [t](HUX_Joystick *joystick) -> HUX_bool { return FindSensor(joystick, t) != nullptr; });
}

int HUX_GameControllerSetSensorEnabled(HUX_GameController *gamecontroller, HUX_SensorType type, HUX_bool enabled)
{
    const int t = type;
    return WithJoystick(gamecontroller, -1, [t, enabled](HUX_Joystick *joystick) {
        HUX_JoystickSensorInfo *sensor = FindSensor(joystick, t);
        if (!sensor) {
            return HUX_Unsupported();
        }
        // Both sides are reduced to HUX_TRUE or HUX_FALSE, so that different nonzero values
        // compare as the same state.
        const HUX_bool on = enabled ? HUX_TRUE : HUX_FALSE;
        // A repeated request must not reach the count: enabling one sensor twice would otherwise
        // leave nsensors_enabled at 1 after it was disabled.
        if (on == (sensor->enabled ? HUX_TRUE : HUX_FALSE)) {
            return 0;
        }
        /* The driver switches its sensors with the first on and the last off. */
        const int switch_at = on ? 0 : 1;
        // With two sensors, the first switched on finds a count of 0 and calls the driver, the
        // second finds 1 and does not. On the way off, a count of 2 leaves the driver alone and a
        // count of 1 switches it. When the driver fails, the count and the flag keep their old
        // values.
        if (joystick->nsensors_enabled == switch_at && joystick->driver->SetSensorsEnabled(joystick, on) < 0) {
            return -1;
        }
        joystick->nsensors_enabled += on ? 1 : -1;
        sensor->enabled = on;
        return 0;
    });
}

HUX_bool HUX_GameControllerIsSensorEnabled(HUX_GameController *gamecontroller, HUX_SensorType type)
{
    const int t = type;
    return WithJoystick(gamecontroller, (HUX_bool)HUX_FALSE, [t](HUX_Joystick *joystick) -> HUX_bool {
        const HUX_JoystickSensorInfo *sensor = FindSensor(joystick, t);
        return sensor && sensor->enabled;
    });
}

float HUX_GameControllerGetSensorDataRate(HUX_GameController *gamecontroller, HUX_SensorType type)
{
    const int t = type;
    return WithJoystick(gamecontroller, 0.0f, [t](HUX_Joystick *joystick) {
        const HUX_JoystickSensorInfo *sensor = FindSensor(joystick, t);
        return sensor ? sensor->rate : 0.0f;
    });
}

int HUX_GameControllerGetSensorDataWithTimestamp(HUX_GameController *gamecontroller, HUX_SensorType type,
                                                 uint64_t *timestamp, float *data, int num_values)
{
    const int t = type;
    return WithJoystick(gamecontroller, -1, [=](HUX_Joystick *joystick) {
        const HUX_JoystickSensorInfo *sensor = FindSensor(joystick, t);
        if (!sensor) {
            return HUX_Unsupported();
        }
        // A negative request copies nothing, and one above the array size is cut to it; both still
        // return 0, and entries of data beyond count stay as the caller left them. The stored
        // values are given without asking whether the sensor is enabled.
        const int count = std::clamp(num_values, 0, (int)HUX_arraysize(sensor->data));
        if (data) {
            std::copy(sensor->data, sensor->data + count, data);
        }
        if (timestamp) {
            *timestamp = sensor->timestamp_us;
        }
        return 0;
    });
}

int HUX_GameControllerGetSensorData(HUX_GameController *gamecontroller, HUX_SensorType type, float *data,
                                    int num_values)
{
    return HUX_GameControllerGetSensorDataWithTimestamp(gamecontroller, type, nullptr, data, num_values);
}

/* Glyph names of another platform. */

const char *HUX_GameControllerGetAppleSFSymbolsNameForButton(HUX_GameController *, HUX_GameControllerButton)
{
    return nullptr;
}

const char *HUX_GameControllerGetAppleSFSymbolsNameForAxis(HUX_GameController *, HUX_GameControllerAxis)
{
    return nullptr;
}
