/* The evdev input layer: the keyboards, mice and touch devices that udev
   reports, opened and read record by record into key, text, button, motion,
   wheel and touch reports. */
#include "HUX_internal.h"

#include "HUX_evdev.h"
#include "HUX_syscalls.h"
#include "HUX_udev.h"
#include "events/HUX_keyboard_c.h"
#include "events/HUX_mouse_c.h"
#include "events/HUX_scancode_tables_c.h"
#include "events/HUX_touch_c.h"
#include "HUX_scoped.h"

#include <fcntl.h>
#include <linux/input.h>

namespace {

// ReadDevice takes the kernel's records straight into an array of this struct and divides the byte
// count by its size, so a different layout has to stop the build: 72 bytes read are three records.
static_assert(sizeof(struct input_event) == 24, "16 bytes of time, type, code, value");
static_assert(sizeof(struct input_absinfo) == 24, "value, minimum, maximum, fuzz, flat, resolution");
static_assert(EV_SYN == 0 && EV_KEY == 1 && EV_REL == 2 && EV_ABS == 3 && SYN_REPORT == 0 && SYN_DROPPED == 3);
static_assert(BTN_LEFT == 0x110 && BTN_TASK == 0x117 && BTN_TOUCH == 0x14A);
static_assert(REL_X == 0 && REL_Y == 1 && REL_HWHEEL == 6 && REL_WHEEL == 8 && REL_WHEEL_HI_RES == 11 &&
              REL_HWHEEL_HI_RES == 12);
static_assert(ABS_MT_SLOT == 0x2F && ABS_MT_POSITION_X == 0x35 && ABS_MT_POSITION_Y == 0x36 &&
              ABS_MT_TRACKING_ID == 0x39 && ABS_MT_PRESSURE == 0x3A);

constexpr size_t READ_EVENTS = 32; /* records per read */
constexpr size_t NAME_SIZE = 64;
constexpr int TOUCH_CLASSES = HUX_UDEV_DEVICE_TOUCHSCREEN | HUX_UDEV_DEVICE_TOUCHPAD;
constexpr int INPUT_CLASSES = HUX_UDEV_DEVICE_MOUSE | HUX_UDEV_DEVICE_KEYBOARD | TOUCH_CLASSES;
static_assert(TOUCH_CLASSES == 0x50 && INPUT_CLASSES == 0x53);
/* High-resolution wheels count 120 units per detent. */
constexpr float HIGH_RES_DETENT = 120.0f;
/* The slot request carries the axis code and one value per slot in the
   size field of its request number. */
constexpr int MAX_TOUCH_SLOTS = (int)(_IOC_SIZEMASK / sizeof(int32_t)) - 1;

/* The buttons of BTN_LEFT to BTN_TASK. */
constexpr uint8_t MOUSE_BUTTONS[] = {
    HUX_BUTTON_LEFT, HUX_BUTTON_RIGHT,  HUX_BUTTON_MIDDLE, HUX_BUTTON_X1,
    HUX_BUTTON_X2,   HUX_BUTTON_X2 + 1, HUX_BUTTON_X2 + 2, HUX_BUTTON_X2 + 3,
};
static_assert(sizeof(MOUSE_BUTTONS) == BTN_TASK - BTN_LEFT + 1);
// The kernel numbers right (0x111) before middle (0x112), while the HUX values run the other way
// round, so a button is looked up in the table rather than computed from its code.
static_assert(HUX_BUTTON_RIGHT == 3 && HUX_BUTTON_MIDDLE == 2 && HUX_BUTTON_X1 == 4);

/* The slot values that ABS_MT_* records and the slot request carry. */
struct SlotAxis {
    int code;
    int HUX_EVDEV_TouchSlot::*field;
};
constexpr SlotAxis SLOT_AXES[] = {{ABS_MT_POSITION_X, &HUX_EVDEV_TouchSlot::x},
                                  {ABS_MT_POSITION_Y, &HUX_EVDEV_TouchSlot::y},
                                  {ABS_MT_PRESSURE, &HUX_EVDEV_TouchSlot::pressure}};

// Set from the first HUX_EVDEV_Init to the last HUX_EVDEV_Quit. The helpers below use it
// unchecked, which holds because the udev callback is subscribed after it is created and
// unsubscribed before it is freed.
HUX_EVDEV_State *_this = nullptr;

typedef HUX_EVDEV_Item Item;
typedef HUX_EVDEV_TouchscreenData TouchData;

int SetRelativeMouseMode(HUX_bool)
{
    return 0; /* the devices report motion either way */
}

/* Sums held to the ends of the int range. */
void Accumulate(int &sum, int value)
{
    sum = HUX_ClampToInt((int64_t)sum + value);
}

/* An axis value in 0..1 of its range. */
float Normalize(int value, int minimum, int range)
{
    // With minimum 100 and range 400, a value of 300 gives 0.5. Subtracting in double avoids int
    // overflow, and an axis with no extent gives 0 instead of a division by zero.
    return range == 0 ? 0.0f : (float)(((double)value - minimum) / range);
}

/* Touch devices. */

bool GetAbs(int fd, int axis, struct input_absinfo *info)
{
    return HUX_syscalls.ioctl(fd, EVIOCGABS(axis), info) >= 0;
}

void SetLimits(const struct input_absinfo &info, int *min, int *max, int *range)
{
    *min = info.minimum;
    *max = info.maximum;
    *range = (int)((int64_t)info.maximum - info.minimum);
}

// InitTouchscreen also calls this on half-built data, before name or slots is set, so both
// pointers have to start out null.
void FreeTouchData(TouchData *data)
{
    if (data) {
        HUX_free(data->slots);
        HUX_free(data->name);
        HUX_free(data);
    }
}

// Builds the touch record in the order name, axis limits, slots, touch registration, and hands it
// to the item only when all of it worked. A failure frees what was built and returns a negative
// status; the descriptor stays open for DeviceAdded to close.
int InitTouchscreen(Item *item, int udev_class)
{
    TouchData *data = hux::HeapObject<TouchData>();
    if (!data) {
        return -1;
    }
    char name[NAME_SIZE] = "";
    if (HUX_syscalls.ioctl(item->fd, EVIOCGNAME(sizeof(name)), name) < 0) {
        FreeTouchData(data);
        return HUX_SetError("Failed to get evdev touchscreen name");
    }
    name[sizeof(name) - 1] = '\0';
    data->name = HUX_strdup(name);
    if (!data->name) {
        FreeTouchData(data);
        return HUX_OutOfMemory();
    }

    struct input_absinfo slots, x, y, pressure;
    // With a 14-bit size field MAX_TOUCH_SLOTS is 16383 / 4 - 1 = 4094. The highest accepted
    // maximum, 4093, makes 4094 slots, and SyncDevice then asks for 4095 words or 16380 bytes,
    // which still fits the field.
    bool ok = GetAbs(item->fd, ABS_MT_SLOT, &slots) && slots.maximum >= 0 && slots.maximum < MAX_TOUCH_SLOTS;
    // A highest slot of 0 means a single contact: its position then comes from ABS_X and ABS_Y,
    // and BTN_TOUCH tells press from release.
    const bool multitouch = ok && slots.maximum != 0;
    ok = ok && GetAbs(item->fd, multitouch ? ABS_MT_POSITION_X : ABS_X, &x) &&
        GetAbs(item->fd, multitouch ? ABS_MT_POSITION_Y : ABS_Y, &y) && GetAbs(item->fd, ABS_MT_PRESSURE, &pressure);
    if (!ok) {
        FreeTouchData(data);
        return HUX_SetError("Failed to get evdev touchscreen limits");
    }
    data->max_slots = multitouch ? slots.maximum + 1 : 1;
    SetLimits(x, &data->min_x, &data->max_x, &data->range_x);
    SetLimits(y, &data->min_y, &data->max_y, &data->range_y);
    SetLimits(pressure, &data->min_pressure, &data->max_pressure, &data->range_pressure);

    data->slots = (HUX_EVDEV_TouchSlot *)HUX_calloc((size_t)data->max_slots, sizeof(*data->slots));
    if (!data->slots) {
        FreeTouchData(data);
        return HUX_OutOfMemory();
    }
    // The zero fill left the ids at 0, which is a valid finger id, so the slots have to be marked
    // empty.
    for (int i = 0; i < data->max_slots; ++i) {
        data->slots[i].tracking_id = -1;
    }

    const HUX_TouchDeviceType type =
        (udev_class & HUX_UDEV_DEVICE_TOUCHPAD) ? HUX_TOUCH_DEVICE_INDIRECT_ABSOLUTE : HUX_TOUCH_DEVICE_DIRECT;
    // Registration comes last, so no earlier failure has to undo it. The descriptor serves as the
    // touch id here, in the touch reports and in DestroyTouchscreen.
    const int status = HUX_AddTouch(item->fd, type, data->name);
    if (status < 0) {
        FreeTouchData(data);
        return status;
    }
    item->touchscreen_data = data;
    return 0;
}

void DestroyTouchscreen(Item *item)
{
    if (!item->is_touchscreen) {
        return;
    }
    HUX_DelTouch(item->fd);
    FreeTouchData(item->touchscreen_data);
    item->touchscreen_data = nullptr;
}

/* A slot value the kernel reports; records whether it changed. */
void SyncValue(HUX_EVDEV_TouchSlot *slot, int *field, int value)
{
    // Empty slots are left alone, and a pending DOWN or UP stays: only a slot with nothing to
    // report becomes a MOVE.
    if (slot->tracking_id >= 0 && *field != value) {
        *field = value;
        if (slot->delta == EVDEV_TOUCH_SLOTDELTA_NONE) {
            slot->delta = EVDEV_TOUCH_SLOTDELTA_MOVE;
        }
    }
}

/* Compares the slots with the kernel's after records were dropped; the
   differences go out at the next report. */
void SyncDevice(Item *item)
{
    if (!item->is_touchscreen) {
        return;
    }
    TouchData *data = item->touchscreen_data;
    // The request takes the axis code in word 0 and returns the slot values after it, so slot i is
    // found in values[i + 1].
    const size_t count = (size_t)data->max_slots + 1;
    int32_t *values = (int32_t *)HUX_calloc(count, sizeof(*values));
    if (!values) {
        return;
    }
    const unsigned long request = EVIOCGMTSLOTS(count * sizeof(*values));
    auto query = [&](int axis) {
        values[0] = axis;
        return HUX_syscalls.ioctl(item->fd, request, values) >= 0;
    };

    // Ids are compared before positions, because SyncValue skips a slot without a finger; a finger
    // that went down in the gap needs its id first to get its coordinates.
    if (query(ABS_MT_TRACKING_ID)) {
        for (int i = 0; i < data->max_slots; ++i) {
            HUX_EVDEV_TouchSlot &slot = data->slots[i];
            const int id = values[i + 1];
            if (slot.tracking_id < 0 && id >= 0) {
                slot.tracking_id = id;
                slot.delta = EVDEV_TOUCH_SLOTDELTA_DOWN;
            } else if (slot.tracking_id >= 0 && id < 0) {
                /* The finger's id goes when its release is reported. */
                slot.delta = EVDEV_TOUCH_SLOTDELTA_UP;
            }
        }
        bool ok = true;
        for (const SlotAxis &axis : SLOT_AXES) {
            ok = ok && query(axis.code);
            for (int i = 0; ok && i < data->max_slots; ++i) {
                SyncValue(&data->slots[i], &(data->slots[i].*axis.field), values[i + 1]);
            }
        }
        // The dropped records may have included a slot change, so the kernel's current slot is
        // read too; otherwise later ABS_MT_* values could land in the wrong slot.
        struct input_absinfo info;
        if (ok && GetAbs(item->fd, ABS_MT_SLOT, &info)) {
            data->current_slot = info.value;
        }
    }
    HUX_free(values);
}

/* The device list. */

void FreeItem(Item *item)
{
    HUX_free(item->path);
    HUX_free(item);
}

int DeviceAdded(const char *dev_path, int udev_class)
{
    Item *prev;
    if (_this->devices.FindPath(dev_path, &prev)) {
        return 0; /* opened already */
    }
    Item *item = hux::HeapObject<Item>();
    if (!item) {
        return -1;
    }
    // O_NONBLOCK lets the read loop in ReadDevice end when the queue is empty instead of stalling
    // the poll. O_CLOEXEC keeps the descriptor out of programs started later.
    item->fd = HUX_syscalls.open(dev_path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (item->fd < 0) {
        HUX_free(item);
        return HUX_SetError("Unable to open %s", dev_path);
    }
    item->path = HUX_strdup(dev_path);
    if (!item->path) {
        HUX_syscalls.close(item->fd);
        HUX_free(item);
        return HUX_OutOfMemory();
    }

    uint64_t relbit[1] = {0};
    if (HUX_syscalls.ioctl(item->fd, EVIOCGBIT(EV_REL, sizeof(relbit)), relbit) >= 0) {
        item->relative_mouse = HUX_TestBit(relbit, REL_X) && HUX_TestBit(relbit, REL_Y);
        item->high_res_wheel = HUX_TestBit(relbit, REL_WHEEL_HI_RES);
        item->high_res_hwheel = HUX_TestBit(relbit, REL_HWHEEL_HI_RES);
    }

    if (udev_class & TOUCH_CLASSES) {
        item->is_touchscreen = HUX_TRUE;
        const int status = InitTouchscreen(item, udev_class);
        if (status < 0) {
            HUX_syscalls.close(item->fd);
            FreeItem(item);
            return status;
        }
    }

    _this->devices.Append(item);
    // Picks up fingers that already rest on a touch device and the slot the kernel has selected;
    // they go out at the first SYN_REPORT.
    SyncDevice(item);
    return 0;
}

int DeviceRemoved(const char *dev_path)
{
    Item *prev;
    Item *item = _this->devices.FindPath(dev_path, &prev);
    if (!item) {
        return -1;
    }
    _this->devices.Unlink(item, prev);
    DestroyTouchscreen(item);
    HUX_syscalls.close(item->fd);
    // dev_path may be the item's own path, as in HUX_EVDEV_Quit, so it must not be read after
    // this.
    FreeItem(item);
    return 0;
}

void UdevCallback(HUX_UDEV_deviceevent udev_event, int udev_class, const char *dev_path)
{
    if (!dev_path) {
        return;
    }
    switch (udev_event) {
    case HUX_UDEV_DEVICEADDED:
        // A device that is also classed as a joystick is left alone even with key or mouse bits.
        // Removal has no such test, since DeviceRemoved ignores paths it does not know.
        if ((udev_class & INPUT_CLASSES) && !(udev_class & HUX_UDEV_DEVICE_JOYSTICK)) {
            DeviceAdded(dev_path, udev_class);
        }
        break;
    case HUX_UDEV_DEVICEREMOVED: DeviceRemoved(dev_path); break;
    }
}

/* Records. */

HUX_Window *MouseFocus(void)
{
    return HUX_GetMouse()->focus;
}

void HandleKey(Item *item, int code, int value)
{
    if (code >= BTN_LEFT && code <= BTN_TASK) {
        if (value == 0 || value == 1) {
            HUX_SendMouseButton(MouseFocus(), (uint32_t)item->fd, value ? HUX_PRESSED : HUX_RELEASED,
                                MOUSE_BUTTONS[code - BTN_LEFT]);
        }
        return;
    }
    if (code == BTN_TOUCH && item->is_touchscreen) {
        TouchData *data = item->touchscreen_data;
        if (data->max_slots == 1) {
            data->slots[0].delta = value ? EVDEV_TOUCH_SLOTDELTA_DOWN : EVDEV_TOUCH_SLOTDELTA_UP;
        }
        return;
    }
    const HUX_Scancode scancode = HUX_EVDEV_translate_keycode(code);
    if (scancode != HUX_SCANCODE_UNKNOWN) {
        if (value == 0) {
            HUX_SendKeyboardKey(HUX_RELEASED, scancode);
        } else if (value == 1 || value == 2) {
            HUX_SendKeyboardKey(HUX_PRESSED, scancode); /* an auto-repeat repeats the press */
        }
    }
    // The text layer also gets keys without a scancode, and it gets the raw value because it tells
    // 2, a repeat, from 1.
    HUX_EVDEV_kbd_keycode(_this->kbd, (unsigned int)code, value);
}

/* The slot that ABS_MT_* values address, or NULL outside the slots. */
HUX_EVDEV_TouchSlot *CurrentSlot(Item *item)
{
    TouchData *data = item->touchscreen_data;
    // The order of the tests matters: touchscreen_data is followed only after is_touchscreen
    // holds. HandleAbs stores current_slot as the device sent it, so its range is tested here on
    // each use.
    if (!item->is_touchscreen || data->current_slot < 0 || data->current_slot >= data->max_slots) {
        return nullptr;
    }
    return &data->slots[data->current_slot];
}

void SetSlotValue(HUX_EVDEV_TouchSlot *slot, int *field, int value)
{
    *field = value;
    // A DOWN or UP from the same report outranks the movement and carries the new position with
    // it.
    if (slot->delta == EVDEV_TOUCH_SLOTDELTA_NONE) {
        slot->delta = EVDEV_TOUCH_SLOTDELTA_MOVE;
    }
}

/* ABS_X and ABS_Y: a single-touch position or an absolute pointer. */
void SetPosition(Item *item, int HUX_EVDEV_TouchSlot::*slot_field, int *mouse_field, int value)
{
    if (item->is_touchscreen) {
        if (item->touchscreen_data->max_slots == 1) {
            item->touchscreen_data->slots[0].*slot_field = value;
        }
    } else if (!item->relative_mouse) {
        *mouse_field = value;
        // An absolute device may report 0 as a real position, so a flag and not the value tells
        // Report that it moved.
        item->mouse_moved = HUX_TRUE;
    }
}

void HandleAbs(Item *item, int code, int value)
{
    HUX_EVDEV_TouchSlot *slot = CurrentSlot(item);
    switch (code) {
    case ABS_MT_SLOT:
        if (item->is_touchscreen) {
            item->touchscreen_data->current_slot = value;
        }
        break;
    case ABS_MT_TRACKING_ID:
        // An id of 0 or more puts a finger in the slot, and -1 lifts it; the old id stays because
        // ReportTouches needs it for the release.
        if (slot && value >= 0) {
            slot->tracking_id = value;
            slot->delta = EVDEV_TOUCH_SLOTDELTA_DOWN;
        } else if (slot) {
            slot->delta = EVDEV_TOUCH_SLOTDELTA_UP;
        }
        break;
    case ABS_MT_POSITION_X:
    case ABS_MT_POSITION_Y:
    case ABS_MT_PRESSURE:
        for (const SlotAxis &axis : SLOT_AXES) {
            if (slot && axis.code == code) {
                SetSlotValue(slot, &(slot->*axis.field), value);
            }
        }
        break;
    case ABS_X: SetPosition(item, &HUX_EVDEV_TouchSlot::x, &item->mouse_x, value); break;
    case ABS_Y: SetPosition(item, &HUX_EVDEV_TouchSlot::y, &item->mouse_y, value); break;
    }
}

/* A wheel's plain records count only while it has no high-resolution ones,
   which only a high-resolution wheel sends. */
void AddWheel(int &sum, bool high_res, bool high_res_record, int value)
{
    // A detent of a high-resolution wheel arrives as 120 units and also as one plain step; adding
    // both would give 121.
    if (high_res_record) {
        HUX_assert(high_res);
    } else if (high_res) {
        return;
    }
    Accumulate(sum, value);
}

void HandleRel(Item *item, int code, int value)
{
    switch (code) {
    case REL_X:
    case REL_Y:
        if (item->relative_mouse) {
            Accumulate(code == REL_X ? item->mouse_x : item->mouse_y, value);
        }
        break;
    case REL_WHEEL:
    case REL_WHEEL_HI_RES: AddWheel(item->mouse_wheel, item->high_res_wheel, code == REL_WHEEL_HI_RES, value); break;
    case REL_HWHEEL:
    case REL_HWHEEL_HI_RES:
        AddWheel(item->mouse_hwheel, item->high_res_hwheel, code == REL_HWHEEL_HI_RES, value);
        break;
    }
}

void ReportTouches(Item *item)
{
    TouchData *data = item->touchscreen_data;
    for (int i = 0; i < data->max_slots; ++i) {
        HUX_EVDEV_TouchSlot &slot = data->slots[i];
        if (slot.delta == EVDEV_TOUCH_SLOTDELTA_NONE) {
            continue;
        }
        const float x = Normalize(slot.x, data->min_x, data->range_x);
        const float y = Normalize(slot.y, data->min_y, data->range_y);
        // Without a pressure range there is no reading to scale, so full pressure is sent instead
        // of the 0 that Normalize would give.
        const float pressure =
            data->range_pressure > 0 ? Normalize(slot.pressure, data->min_pressure, data->range_pressure) : 1.0f;
        switch (slot.delta) {
        case EVDEV_TOUCH_SLOTDELTA_DOWN:
            HUX_SendTouch(item->fd, slot.tracking_id, nullptr, HUX_TRUE, x, y, pressure);
            break;
        case EVDEV_TOUCH_SLOTDELTA_UP:
            HUX_SendTouch(item->fd, slot.tracking_id, nullptr, HUX_FALSE, x, y, pressure);
            slot.tracking_id = -1;
            break;
        case EVDEV_TOUCH_SLOTDELTA_MOVE:
            HUX_SendTouchMotion(item->fd, slot.tracking_id, nullptr, x, y, pressure);
            break;
        case EVDEV_TOUCH_SLOTDELTA_NONE: break;
        }
        slot.delta = EVDEV_TOUCH_SLOTDELTA_NONE;
    }
}

/* SYN_REPORT: what the records since the last one gathered. */
void Report(Item *item)
{
    // Relative motion counts when a sum is not 0, so movement that cancels out, +3 and -3, sends
    // nothing; absolute motion counts by its flag.
    if (item->relative_mouse ? (item->mouse_x || item->mouse_y) : item->mouse_moved) {
        HUX_SendMouseMotion(MouseFocus(), (uint32_t)item->fd, item->relative_mouse, item->mouse_x, item->mouse_y);
        // Relative sums start again from 0, but an absolute position stays: a report that changes
        // only x still sends the last y.
        if (item->relative_mouse) {
            item->mouse_x = item->mouse_y = 0;
        }
        item->mouse_moved = HUX_FALSE;
    }
    if (item->mouse_wheel || item->mouse_hwheel) {
        // A high-resolution sum of 60 becomes 0.5 and a plain sum of 2 stays 2.0, so both kinds of
        // wheel report in detents.
        const float x = (float)item->mouse_hwheel / (item->high_res_hwheel ? HIGH_RES_DETENT : 1.0f);
        const float y = (float)item->mouse_wheel / (item->high_res_wheel ? HIGH_RES_DETENT : 1.0f);
        HUX_SendMouseWheel(MouseFocus(), (uint32_t)item->fd, x, y, HUX_MOUSEWHEEL_NORMAL);
        item->mouse_wheel = item->mouse_hwheel = 0;
    }
    if (item->is_touchscreen) {
        ReportTouches(item);
    }
    item->out_of_sync = HUX_FALSE;
}

/* One block of records; false when the rest of it is to be dropped. */
bool HandleEvent(Item *item, const struct input_event &event)
{
    if (item->out_of_sync && event.type == EV_SYN && event.code != SYN_REPORT) {
        return false;
    }
    // Key and button events go out at once, while motion, wheel and touch values are gathered
    // until SYN_REPORT, so x and y of one movement arrive together.
    switch (event.type) {
    case EV_KEY: HandleKey(item, event.code, event.value); break;
    case EV_ABS: HandleAbs(item, event.code, event.value); break;
    case EV_REL: HandleRel(item, event.code, event.value); break;
    case EV_SYN:
        if (event.code == SYN_REPORT) {
            Report(item);
        } else if (event.code == SYN_DROPPED) {
            if (item->is_touchscreen) {
                item->out_of_sync = HUX_TRUE;
            }
            SyncDevice(item);
        }
        break;
    }
    return true;
}

// Reads until the queue is empty or the read fails. An unplugged device is not closed here; it
// stays in the list until udev reports its removal.
void ReadDevice(Item *item)
{
    struct input_event events[READ_EVENTS];
    for (;;) {
        const ssize_t len = HUX_syscalls.read(item->fd, events, sizeof(events));
        if (len <= 0) {
            break;
        }
        const size_t count = (size_t)len / sizeof(events[0]);
        for (size_t i = 0; i < count && HandleEvent(item, events[i]); ++i) { }
    }
}

}  // namespace

HUX_INTERNAL int HUX_EVDEV_Init(void)
{
    if (!_this) {
        _this = hux::HeapObject<HUX_EVDEV_State>();
        if (!_this) {
            return -1;
        }
        // The callback uses _this, so the state has to exist before the subscription; a failed
        // subscription takes it down again so that a later call can start afresh.
        if (HUX_UDEV_Subscribe(UdevCallback) < 0) {
            HUX_free(_this);
            _this = nullptr;
            return -1;
        }
        HUX_UDEV_Scan();
        // A null result is accepted: HUX_EVDEV_kbd_keycode then does nothing, and keys still
        // report scancodes without text.
        _this->kbd = HUX_EVDEV_kbd_init();
    }
    HUX_GetMouse()->SetRelativeMouseMode = SetRelativeMouseMode;
    _this->ref_count++;
    return 0;
}

HUX_INTERNAL void HUX_EVDEV_Quit(void)
{
    if (!_this || --_this->ref_count > 0) {
        return;
    }
    // Unsubscribed first so that no notice can reach the callback while the state is torn down.
    HUX_UDEV_Unsubscribe(UdevCallback);
    HUX_EVDEV_kbd_quit(_this->kbd);
    _this->kbd = nullptr;
    while (_this->devices.head) {
        DeviceRemoved(_this->devices.head->path);
    }
    HUX_assert(_this->devices.head == nullptr);
    HUX_assert(_this->devices.tail == nullptr);
    HUX_assert(_this->devices.count == 0);
    HUX_free(_this);
    _this = nullptr;
}

HUX_INTERNAL void HUX_EVDEV_Poll(void)
{
    if (!_this) {
        return;
    }
    // Hot-plug notices change the list, so they are handled before the walk below holds a pointer
    // into it.
    HUX_UDEV_Poll();
    for (Item *item = _this->devices.head; item; item = item->next) {
        ReadDevice(item);
    }
}

HUX_INTERNAL HUX_Scancode HUX_EVDEV_translate_keycode(int keycode)
{
    return HUX_GetScancodeFromTable(HUX_SCANCODE_TABLE_LINUX, keycode);
}

HUX_INTERNAL const HUX_EVDEV_State *HUX_EVDEV_GetState(void)
{
    return _this;
}
