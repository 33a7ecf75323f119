/* The Xbox One and Xbox Series controller driver. Over USB the pad speaks
   packets with a four-byte header (type, flags, sequence, payload length),
   some of which it wants acknowledged, and some pads need a start-up
   exchange; over Bluetooth it sends plain HID reports. Every output report
   goes through the rumble queue. */
#include "HUX_internal.h"

#include <algorithm>

#include "HUX_hidapi_xbox.h"

namespace {

using namespace hidapi_xbox;

constexpr char HINT_XBOX_ONE[] = "HUX_JOYSTICK_HIDAPI_XBOX_ONE";
constexpr char HINT_HOME_LED[] = "HUX_JOYSTICK_HIDAPI_XBOX_ONE_HOME_LED";

constexpr uint16_t VENDOR_MICROSOFT = 0x045E;
constexpr uint16_t VENDOR_PDP = 0x0E6F;
constexpr uint16_t VENDOR_POWERA = 0x24C6;
constexpr uint16_t VENDOR_RAZER = 0x1532;
constexpr uint16_t PRODUCT_ELITE_SERIES_2 = 0x0B00; /* the one with a colour LED */
constexpr uint16_t PRODUCT_PDP_NEGOTIATING = 0x0246;
constexpr uint16_t PRODUCT_RAZER_SWAPPED_SHOULDERS = 0x0A00;

constexpr int READ_SIZE = 64;
constexpr int STATE_COPY = 64;

/* USB packets: type, flags, sequence, payload length, payload. */
constexpr int USB_HEADER_SIZE = 4;
constexpr uint8_t USB_RESTART = 0x02;
constexpr uint8_t USB_STATUS = 0x03;
constexpr uint8_t USB_MODE = 0x07;
constexpr uint8_t USB_STATE = 0x20;
constexpr uint8_t USB_FLAGS_RESTART = 0x20;
constexpr uint8_t USB_FLAGS_NEEDS_ACK = 0x30; /* both bits */
constexpr int USB_MODE_MIN_SIZE = 5;
constexpr int USB_STATE_MIN_SIZE = 18;
constexpr int USB_STATE_WITH_TRIGGER_BITS = 30;

/* Bluetooth reports by id. */
constexpr uint8_t BT_STATE = 0x01;
constexpr uint8_t BT_GUIDE = 0x02;
constexpr uint8_t BT_BATTERY = 0x04;
constexpr int BT_STATE_MIN_SIZE = 16;
constexpr int BT_SMALL_REPORT_MIN_SIZE = 2;

enum InitState { INIT_START, INIT_NEGOTIATING, INIT_PREPARE_INPUT, INIT_COMPLETE };
enum RumbleState { RUMBLE_IDLE, RUMBLE_QUEUED, RUMBLE_BUSY };

constexpr uint32_t INIT_GIVE_UP_MS = 300;
constexpr uint32_t PREPARE_INPUT_MS = 50;
constexpr uint32_t POWERA_RUMBLE_INIT_PAUSE_MS = 10;
constexpr uint32_t RUMBLE_BUSY_USB_MS = 10;
constexpr uint32_t RUMBLE_BUSY_BLUETOOTH_MS = 50;
constexpr int DEFAULT_HOME_LED_BRIGHTNESS = 20;

constexpr uint8_t INIT0[] = {0x05, 0x20, 0x00, 0x01, 0x00};
constexpr uint8_t INIT1[] = {0x0A, 0x20, 0x00, 0x03, 0x00, 0x01, 0x14}; /* also the home LED report */
constexpr uint8_t SECURITY_PASSED[] = {0x06, 0x20, 0x00, 0x02, 0x01, 0x00};
constexpr uint8_t POWERA_RUMBLE_INIT[] = {0x09, 0x00, 0x00, 0x09, 0x00, 0x0F, 0x00, 0x00, 0x1D, 0x1D, 0xFF, 0x00, 0x00};
constexpr uint8_t INIT2[] = {0x09, 0x00, 0x00, 0x09, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xEB};

constexpr uint8_t PACKET_NO_SEQUENCE = 0x01; /* packets of this type keep byte 2 */
constexpr uint8_t PACKET_HOME_LED = 0x0A;

/* A packet of the start-up table and its length. */
struct Packet {
    const uint8_t *data;
    int size;
};
template <size_t N>
constexpr Packet Bytes(const uint8_t (&data)[N])
{
    return {data, (int)N};
}

struct InitPacket {
    uint16_t vendor_id;  /* 0: any */
    uint16_t product_id; /* 0: any */
    uint16_t exclude_vendor_id;
    uint16_t exclude_product_id;
    Packet packet;
    uint8_t response[2]; /* the first two bytes of the answer to wait for; 0 0: none */
};

constexpr InitPacket INIT_PACKETS[] = {
    {0, 0, 0, 0, Bytes(INIT0), {0, 0}},
    {0, 0, 0, 0, Bytes(INIT1), {0, 0}},
    {VENDOR_PDP, 0, 0, 0, Bytes(SECURITY_PASSED), {0, 0}},
    {VENDOR_POWERA, 0x541A, 0, 0, Bytes(POWERA_RUMBLE_INIT), {0, 0}},
    {VENDOR_POWERA, 0x542A, 0, 0, Bytes(POWERA_RUMBLE_INIT), {0, 0}},
    {VENDOR_POWERA, 0x543A, 0, 0, Bytes(POWERA_RUMBLE_INIT), {0, 0}},
    {0, 0, 0, 0, Bytes(INIT2), {0, 0}},
};
constexpr int NUM_INIT_PACKETS = (int)HUX_arraysize(INIT_PACKETS);

constexpr int ACK_SIZE = 13;
constexpr int USB_RUMBLE_SIZE = 13;
constexpr int BLUETOOTH_RUMBLE_SIZE = 9;
constexpr int LED_SIZE = 9;

struct Context {
    HUX_HIDAPI_Device *device;
    uint16_t vendor_id;
    uint16_t product_id;
    bool bluetooth;
    int init_state;
    int init_packet; /* the next row of INIT_PACKETS to consider */
    uint8_t sequence;
    uint32_t send_time; /* of the last init packet */
    bool has_guide_packet;
    bool has_color_led;
    bool has_paddles;
    bool has_trigger_rumble;
    bool has_share_button;
    uint8_t low_frequency_rumble; /* 0 to 100 each */
    uint8_t high_frequency_rumble;
    uint8_t left_trigger_rumble;
    uint8_t right_trigger_rumble;
    int rumble_state;
    HUX_AtomicInt rumble_time; /* tick of the last rumble write, 0 while none is outstanding; set by the writer */
    bool rumble_pending;
    uint8_t last_state[STATE_COPY];
};

int16_t S16(const uint8_t *data)
{
    return (int16_t)(data[0] | (data[1] << 8));
}

/* A 10-bit trigger value onto the axis range. */
int16_t Trigger(const uint8_t *data)
{
    const int16_t value = (int16_t)(uint16_t)((S16(data) - 512) * 64);
    return value == 0x7FC0 ? 32767 : value;
}

/* Queues a packet behind every other: false when fewer bytes went in. */
bool Queue(HUX_HIDAPI_Device *device, const uint8_t *data, int size)
{
    return QueueReport(device, data, size) == size;
}

/* The home LED brightness a hint text asks for, 0 to 255. */
int HomeLedBrightness(const char *hint)
{
    if (!hint || !*hint) {
        return DEFAULT_HOME_LED_BRIGHTNESS;
    }
    return HintBrightness(hint, 50.0, DEFAULT_HOME_LED_BRIGHTNESS);
}

void SetHomeLedBrightness(uint8_t *packet, int brightness)
{
    packet[5] = brightness > 0 ? 1 : 0;
    packet[6] = (uint8_t)brightness;
}

bool RowApplies(const InitPacket &row, const Context *ctx)
{
    return (!row.vendor_id || row.vendor_id == ctx->vendor_id) &&
        (!row.product_id || row.product_id == ctx->product_id) &&
        !(row.exclude_vendor_id && row.exclude_vendor_id == ctx->vendor_id) &&
        !(row.exclude_product_id && row.exclude_product_id == ctx->product_id);
}

/* Sends the rows from init_packet on until one waits for an answer, the
   last is sent (then input is prepared) or one cannot be queued (false). */
bool SendInitPackets(HUX_HIDAPI_Device *device, Context *ctx)
{
    while (ctx->init_packet < NUM_INIT_PACKETS) {
        const InitPacket &row = INIT_PACKETS[ctx->init_packet];
        if (!RowApplies(row, ctx)) {
            ++ctx->init_packet;
            continue;
        }
        uint8_t packet[HUX_HIDAPI_RUMBLE_MAX_SIZE];
        HUX_memcpy(packet, row.packet.data, (size_t)row.packet.size);
        if (packet[0] != PACKET_NO_SEQUENCE) {
            packet[2] = ctx->sequence++;
        }
        if (packet[0] == PACKET_HOME_LED) {
            SetHomeLedBrightness(packet, HomeLedBrightness(HUX_GetHint(HINT_HOME_LED)));
        }
        ctx->send_time = HUX_GetTicks();
        if (!Queue(device, packet, row.packet.size)) {
            HUX_SetError("Couldn't write Xbox One initialization packet");
            return false;
        }
        if (row.response[0]) {
            return true;
        }
        if (row.packet.data == POWERA_RUMBLE_INIT) {
            HUX_Delay(POWERA_RUMBLE_INIT_PAUSE_MS);
        }
        ++ctx->init_packet;
    }
    ctx->init_state = INIT_PREPARE_INPUT;
    return true;
}

void UpdateInitState(HUX_HIDAPI_Device *device, Context *ctx)
{
    int previous;
    do {
        previous = ctx->init_state;
        switch (ctx->init_state) {
        case INIT_START:
            ctx->init_state = INIT_NEGOTIATING;
            ctx->init_packet = 0;
            if (!SendInitPackets(device, ctx)) {
                return;
            }
            break;
        case INIT_NEGOTIATING:
            if (TicksPassed(ctx->send_time, INIT_GIVE_UP_MS)) {
                ++ctx->init_packet; /* no answer: go on without it */
                if (!SendInitPackets(device, ctx)) {
                    return;
                }
            }
            break;
        case INIT_PREPARE_INPUT:
            if (TicksPassed(ctx->send_time, PREPARE_INPUT_MS)) {
                ctx->init_state = INIT_COMPLETE;
            }
            break;
        default: break;
        }
    } while (ctx->init_state != previous);
}

void RumbleSent(void *userdata)
{
    const uint32_t now = HUX_GetTicks();
    HUX_AtomicSet(&((Context *)userdata)->rumble_time, (int)(now ? now : 1));
}

int UpdateRumble(HUX_HIDAPI_Device *device, Context *ctx)
{
    if (ctx->rumble_state == RUMBLE_QUEUED && HUX_AtomicGet(&ctx->rumble_time)) {
        ctx->rumble_state = RUMBLE_BUSY;
    }
    if (ctx->rumble_state == RUMBLE_BUSY &&
        TicksPassed((uint32_t)HUX_AtomicGet(&ctx->rumble_time),
                    ctx->bluetooth ? RUMBLE_BUSY_BLUETOOTH_MS : RUMBLE_BUSY_USB_MS)) {
        HUX_AtomicSet(&ctx->rumble_time, 0);
        ctx->rumble_state = RUMBLE_IDLE;
    }
    if (!ctx->rumble_pending || ctx->rumble_state != RUMBLE_IDLE) {
        return 0;
    }
    ctx->rumble_pending = false;
    const RumbleLock queue;
    if (!queue) {
        return -1;
    }
    const uint8_t lt = ctx->left_trigger_rumble, rt = ctx->right_trigger_rumble;
    const uint8_t lo = ctx->low_frequency_rumble, hi = ctx->high_frequency_rumble;
    const uint8_t usb[USB_RUMBLE_SIZE] = {0x09, 0x00, 0x00, 0x09, 0x00, 0x0F, lt, rt, lo, hi, 0xFF, 0x00, 0xEB};
    const uint8_t bluetooth[BLUETOOTH_RUMBLE_SIZE] = {0x03, 0x0F, lt, rt, lo, hi, 0x00, 0xFF, 0xEB};
    const uint8_t *report = ctx->bluetooth ? bluetooth : usb;
    const int size = ctx->bluetooth ? BLUETOOTH_RUMBLE_SIZE : USB_RUMBLE_SIZE;
    if (queue.Queue(device, report, size, RumbleSent, ctx) != size) {
        return HUX_SetError("Couldn't send rumble packet");
    }
    ctx->rumble_state = RUMBLE_QUEUED;
    return 0;
}

void SendAck(HUX_HIDAPI_Device *device, const uint8_t *data)
{
    const uint8_t flag = data[0] == 0x04 && data[1] == 0xF0 ? 0x80 : 0x00;
    const uint8_t ack[ACK_SIZE] = {0x01,    0x20, data[2], 0x09, 0x00, data[0], 0x20,
                                   data[3], 0x00, 0x00,    0x00, flag, 0x00};
    if (!Queue(device, ack, ACK_SIZE)) {
        HUX_SetError("Couldn't send ack packet");
    }
}

constexpr ButtonBits USB_BYTE4 = {
    NO_BUTTON,
    NO_BUTTON,
    HUX_CONTROLLER_BUTTON_START,
    HUX_CONTROLLER_BUTTON_BACK,
    HUX_CONTROLLER_BUTTON_A,
    HUX_CONTROLLER_BUTTON_B,
    HUX_CONTROLLER_BUTTON_X,
    HUX_CONTROLLER_BUTTON_Y,
};
constexpr ButtonBits USB_BYTE5 = {
    HUX_CONTROLLER_BUTTON_DPAD_UP,    HUX_CONTROLLER_BUTTON_DPAD_DOWN,    HUX_CONTROLLER_BUTTON_DPAD_LEFT,
    HUX_CONTROLLER_BUTTON_DPAD_RIGHT, HUX_CONTROLLER_BUTTON_LEFTSHOULDER, HUX_CONTROLLER_BUTTON_RIGHTSHOULDER,
    HUX_CONTROLLER_BUTTON_LEFTSTICK,  HUX_CONTROLLER_BUTTON_RIGHTSTICK,
};
constexpr ButtonBits USB_BYTE5_SWAPPED_SHOULDERS = {
    HUX_CONTROLLER_BUTTON_DPAD_UP,    HUX_CONTROLLER_BUTTON_DPAD_DOWN,     HUX_CONTROLLER_BUTTON_DPAD_LEFT,
    HUX_CONTROLLER_BUTTON_DPAD_RIGHT, HUX_CONTROLLER_BUTTON_RIGHTSHOULDER, HUX_CONTROLLER_BUTTON_LEFTSHOULDER,
    HUX_CONTROLLER_BUTTON_LEFTSTICK,  HUX_CONTROLLER_BUTTON_RIGHTSTICK,
};
constexpr ButtonBits BT16_BYTE14 = {
    HUX_CONTROLLER_BUTTON_A,
    HUX_CONTROLLER_BUTTON_B,
    HUX_CONTROLLER_BUTTON_X,
    HUX_CONTROLLER_BUTTON_Y,
    HUX_CONTROLLER_BUTTON_LEFTSHOULDER,
    HUX_CONTROLLER_BUTTON_RIGHTSHOULDER,
    HUX_CONTROLLER_BUTTON_BACK,
    HUX_CONTROLLER_BUTTON_START,
};
constexpr ButtonBits BT16_BYTE15 = {
    HUX_CONTROLLER_BUTTON_LEFTSTICK,
    HUX_CONTROLLER_BUTTON_RIGHTSTICK,
    NO_BUTTON,
    NO_BUTTON,
    NO_BUTTON,
    NO_BUTTON,
    NO_BUTTON,
    NO_BUTTON,
};
constexpr ButtonBits BT_BYTE14 = {
    HUX_CONTROLLER_BUTTON_A,
    HUX_CONTROLLER_BUTTON_B,
    NO_BUTTON,
    HUX_CONTROLLER_BUTTON_X,
    HUX_CONTROLLER_BUTTON_Y,
    NO_BUTTON,
    HUX_CONTROLLER_BUTTON_LEFTSHOULDER,
    HUX_CONTROLLER_BUTTON_RIGHTSHOULDER,
};
constexpr ButtonBits BT_BYTE15 = {
    NO_BUTTON,
    NO_BUTTON,
    NO_BUTTON,
    HUX_CONTROLLER_BUTTON_START,
    HUX_CONTROLLER_BUTTON_GUIDE,
    HUX_CONTROLLER_BUTTON_LEFTSTICK,
    HUX_CONTROLLER_BUTTON_RIGHTSTICK,
    NO_BUTTON,
};
constexpr ButtonBits BT_BYTE15_NO_GUIDE = {
    NO_BUTTON,
    NO_BUTTON,
    NO_BUTTON,
    HUX_CONTROLLER_BUTTON_START,
    NO_BUTTON,
    HUX_CONTROLLER_BUTTON_LEFTSTICK,
    HUX_CONTROLLER_BUTTON_RIGHTSTICK,
    NO_BUTTON,
};

/* Where a packet of some length keeps its paddle bits: the byte, the byte
   whose non-zero value (or difference) means the paddles are remapped and
   read as none, and the bit of each paddle in button order. */
struct PaddleLayout {
    int size;
    int byte;
    int remap_byte;
    uint8_t masks[4];
};
constexpr PaddleLayout USB_PADDLES[] = {
    {33, 32, 18, {0x02, 0x08, 0x01, 0x04}}, /* remapped when bytes 4-5 differ from 18-19 */
    {38, 18, 19, {0x01, 0x02, 0x04, 0x08}},
    {50, 22, 23, {0x01, 0x02, 0x04, 0x08}},
};
constexpr PaddleLayout BLUETOOTH_PADDLES[] = {
    {39, 17, 19, {0x01, 0x02, 0x04, 0x08}},
    {55, 33, 35, {0x01, 0x02, 0x04, 0x08}},
};

template <size_t N>
const PaddleLayout *PaddlesFor(const PaddleLayout (&layouts)[N], int size)
{
    for (const PaddleLayout &layout : layouts) {
        if (layout.size == size) {
            return &layout;
        }
    }
    return nullptr;
}

/* Reads the paddles of a packet, a remapped paddle byte as 0 (written into
   the packet, so that the copy keeps it). */
void HandlePaddles(HUX_Joystick *joystick, Context *ctx, uint8_t *data, const PaddleLayout *layout, bool remapped)
{
    if (remapped) {
        data[layout->byte] = 0;
    }
    if (data[layout->byte] == ctx->last_state[layout->byte]) {
        return;
    }
    const uint8_t first = XBOX360_NUM_BUTTONS + (ctx->has_share_button ? 1 : 0);
    for (int i = 0; i < 4; ++i) {
        HUX_PrivateJoystickButton(joystick, (uint8_t)(first + i), (data[layout->byte] & layout->masks[i]) != 0);
    }
}

void HandleUsbState(HUX_Joystick *joystick, Context *ctx, uint8_t *data, int size)
{
    if (size < USB_STATE_MIN_SIZE) {
        return;
    }
    const uint8_t *last = ctx->last_state;
    if (data[4] != last[4]) {
        ReportBits(joystick, data[4], USB_BYTE4);
    }
    if (data[5] != last[5]) {
        const bool swapped = ctx->vendor_id == VENDOR_RAZER && ctx->product_id == PRODUCT_RAZER_SWAPPED_SHOULDERS;
        ReportBits(joystick, data[5], swapped ? USB_BYTE5_SWAPPED_SHOULDERS : USB_BYTE5);
    }
    if (ctx->has_share_button) {
        const int share = size < 48 ? 18 : size == 48 ? 22 : size == 50 ? 32 : -1;
        if (share >= 0 && share < size && data[share] != last[share]) {
            HUX_PrivateJoystickButton(joystick, HUX_CONTROLLER_BUTTON_MISC1, data[share] & 0x01);
        }
    }
    if (ctx->has_paddles) {
        if (const PaddleLayout *layout = PaddlesFor(USB_PADDLES, size)) {
            const bool remapped =
                layout->size == 33 ? HUX_memcmp(data + 4, data + 18, 2) != 0 : data[layout->remap_byte] != 0;
            HandlePaddles(joystick, ctx, data, layout, remapped);
        }
    }

    int16_t left = Trigger(data + 6), right = Trigger(data + 8);
    if (size == USB_STATE_WITH_TRIGGER_BITS) {
        /* Fully pressed triggers that read 0. */
        if (left == -32768 && (data[22] & 0x80)) {
            left = 32767;
        }
        if (right == -32768 && (data[22] & 0x40)) {
            right = 32767;
        }
    }
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_TRIGGERLEFT, left);
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_TRIGGERRIGHT, right);
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_LEFTX, S16(data + 10));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_LEFTY, (int16_t)~S16(data + 12));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_RIGHTX, S16(data + 14));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_RIGHTY, (int16_t)~S16(data + 16));
    HUX_memcpy(ctx->last_state, data, (size_t)std::min(size, STATE_COPY));
}

void HandleUsbPacket(HUX_HIDAPI_Device *device, Context *ctx, HUX_Joystick *joystick, uint8_t *data, int size)
{
    if (size < USB_HEADER_SIZE) {
        return;
    }
    switch (data[0]) {
    case USB_RESTART:
        if (data[1] == USB_FLAGS_RESTART) {
            ctx->init_state = INIT_START;
        }
        break;
    case USB_STATUS:
        if (ctx->init_state <= INIT_PREPARE_INPUT) {
            ctx->init_state = INIT_COMPLETE;
        }
        break;
    case USB_MODE:
        if (joystick && size >= USB_MODE_MIN_SIZE) {
            HUX_PrivateJoystickButton(joystick, HUX_CONTROLLER_BUTTON_GUIDE, data[4] & 0x01);
        }
        break;
    case USB_STATE:
        if (ctx->init_state <= INIT_PREPARE_INPUT) {
            ctx->init_state = INIT_COMPLETE; /* the pad is ready; this one is not decoded */
        } else if (joystick) {
            HandleUsbState(joystick, ctx, data, size);
        }
        break;
    default: break;
    }

    if ((data[1] & USB_FLAGS_NEEDS_ACK) == USB_FLAGS_NEEDS_ACK) {
        SendAck(device, data);
    }
    if (ctx->init_state == INIT_NEGOTIATING && ctx->init_packet < NUM_INIT_PACKETS) {
        const InitPacket &row = INIT_PACKETS[ctx->init_packet];
        if (data[0] == row.response[0] && data[1] == row.response[1]) {
            ++ctx->init_packet;
            SendInitPackets(device, ctx);
        }
    }
}

int16_t BluetoothStick(const uint8_t *data)
{
    return (int16_t)((data[0] | (data[1] << 8)) - 0x8000);
}

void HandleBluetoothState(HUX_Joystick *joystick, Context *ctx, uint8_t *data, int size)
{
    const uint8_t *last = ctx->last_state;
    if (size == BT_STATE_MIN_SIZE) {
        if (data[14] != last[14]) {
            ReportBits(joystick, data[14], BT16_BYTE14);
        }
        if (data[15] != last[15]) {
            ReportBits(joystick, data[15], BT16_BYTE15);
        }
    } else {
        if (data[14] != last[14]) {
            ReportBits(joystick, data[14], BT_BYTE14);
        }
        if (data[15] != last[15]) {
            ReportBits(joystick, data[15], ctx->has_guide_packet ? BT_BYTE15_NO_GUIDE : BT_BYTE15);
        }
        const bool back = (data[15] & 0x04) != 0, share = (data[16] & 0x01) != 0;
        if (ctx->has_share_button) {
            HUX_PrivateJoystickButton(joystick, HUX_CONTROLLER_BUTTON_BACK, back);
            HUX_PrivateJoystickButton(joystick, HUX_CONTROLLER_BUTTON_MISC1, share);
        } else {
            HUX_PrivateJoystickButton(joystick, HUX_CONTROLLER_BUTTON_BACK, back || share);
        }
        if (ctx->has_paddles) {
            if (const PaddleLayout *layout = PaddlesFor(BLUETOOTH_PADDLES, size)) {
                HandlePaddles(joystick, ctx, data, layout, data[layout->remap_byte] != 0);
            }
        }
    }
    if (data[13] != last[13]) {
        ReportDpad(joystick, data[13] - 1); /* 1 is up here */
    }
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_TRIGGERLEFT, Trigger(data + 9));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_TRIGGERRIGHT, Trigger(data + 11));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_LEFTX, BluetoothStick(data + 1));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_LEFTY, BluetoothStick(data + 3));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_RIGHTX, BluetoothStick(data + 5));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_RIGHTY, BluetoothStick(data + 7));
    HUX_memcpy(ctx->last_state, data, (size_t)std::min(size, STATE_COPY));
}

HUX_JoystickPowerLevel BluetoothBattery(uint8_t status)
{
    if ((status & 0x0C) == 0) {
        return HUX_JOYSTICK_POWER_WIRED;
    }
    switch (status & 0x03) {
    case 0: return HUX_JOYSTICK_POWER_LOW;
    case 1: return HUX_JOYSTICK_POWER_MEDIUM;
    default: return HUX_JOYSTICK_POWER_FULL;
    }
}

void HandleBluetoothReport(Context *ctx, HUX_Joystick *joystick, uint8_t *data, int size)
{
    if (!joystick) {
        return;
    }
    if (data[0] == BT_STATE) {
        if (size >= BT_STATE_MIN_SIZE) {
            HandleBluetoothState(joystick, ctx, data, size);
        }
    } else if (size < BT_SMALL_REPORT_MIN_SIZE) {
        return;
    } else if (data[0] == BT_GUIDE) {
        ctx->has_guide_packet = true;
        HUX_PrivateJoystickButton(joystick, HUX_CONTROLLER_BUTTON_GUIDE, data[1] & 0x01);
    } else if (data[0] == BT_BATTERY) {
        HUX_PrivateJoystickBatteryLevel(joystick, BluetoothBattery(data[1]));
    }
}

void HomeLedHintChanged(void *userdata, const char *, const char *, const char *value)
{
    if (!value || !*value) {
        return;
    }
    Context *ctx = (Context *)userdata;
    uint8_t report[sizeof(INIT1)];
    HUX_memcpy(report, INIT1, sizeof(report));
    SetHomeLedBrightness(report, HomeLedBrightness(value));
    const hux::JoystickLock lock;
    HUX_HIDAPI_SendRumble(ctx->device, report, sizeof(report));
}

HUX_bool InitDevice(HUX_HIDAPI_Device *device)
{
    Context *ctx = CreateContext<Context>(device);
    if (!ctx) {
        return HUX_FALSE;
    }
    ctx->vendor_id = device->vendor_id;
    ctx->product_id = device->product_id;
    ctx->bluetooth = HUX_IsJoystickBluetoothXboxOne(ctx->vendor_id, ctx->product_id);
    ctx->has_color_led = ctx->vendor_id == VENDOR_MICROSOFT && ctx->product_id == PRODUCT_ELITE_SERIES_2;
    ctx->has_paddles = HUX_IsJoystickXboxOneElite(ctx->vendor_id, ctx->product_id);
    ctx->has_trigger_rumble = ctx->vendor_id == VENDOR_MICROSOFT;
    ctx->has_share_button = HUX_IsJoystickXboxSeriesX(ctx->vendor_id, ctx->product_id);
    ctx->sequence = 1;
    /* The others get the start-up packets once they send a restart. */
    const bool negotiates = ctx->vendor_id == VENDOR_PDP && ctx->product_id == PRODUCT_PDP_NEGOTIATING;
    ctx->init_state = negotiates ? INIT_START : INIT_COMPLETE;
    device->type = HUX_CONTROLLER_TYPE_XBOXONE;
    return HIDAPI_JoystickConnected(device, nullptr);
}

HUX_bool UpdateDevice(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx<Context>(device);
    return UpdateOneJoystick<READ_SIZE>(
        device,
        [&](HUX_Joystick *joystick, uint8_t *data, int size) {
            if (ctx->bluetooth) {
                HandleBluetoothReport(ctx, joystick, data, size);
            } else {
                HandleUsbPacket(device, ctx, joystick, data, size);
            }
        },
        [&](HUX_Joystick *) {
            UpdateInitState(device, ctx);
            UpdateRumble(device, ctx);
        });
}

HUX_bool OpenJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    Context *ctx = Ctx<Context>(device);
    ctx->low_frequency_rumble = ctx->high_frequency_rumble = 0;
    ctx->left_trigger_rumble = ctx->right_trigger_rumble = 0;
    ctx->rumble_state = RUMBLE_IDLE;
    HUX_AtomicSet(&ctx->rumble_time, 0);
    ctx->rumble_pending = false;
    HUX_zero(ctx->last_state);

    joystick->nbuttons = XBOX360_NUM_BUTTONS + (ctx->has_share_button ? 1 : 0) + (ctx->has_paddles ? 4 : 0);
    joystick->naxes = XBOX360_NUM_AXES;
    if (!ctx->bluetooth) {
        joystick->epowerlevel = HUX_JOYSTICK_POWER_WIRED;
    }
    HUX_AddHintCallback(HINT_HOME_LED, HomeLedHintChanged, ctx);
    return HUX_TRUE;
}

int RumbleJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *, uint16_t low_frequency_rumble,
                   uint16_t high_frequency_rumble)
{
    Context *ctx = Ctx<Context>(device);
    ctx->low_frequency_rumble = (uint8_t)(low_frequency_rumble / 655);
    ctx->high_frequency_rumble = (uint8_t)(high_frequency_rumble / 655);
    ctx->rumble_pending = true;
    return UpdateRumble(device, ctx);
}

int RumbleJoystickTriggers(HUX_HIDAPI_Device *device, HUX_Joystick *, uint16_t left_rumble, uint16_t right_rumble)
{
    Context *ctx = Ctx<Context>(device);
    if (!ctx->has_trigger_rumble) {
        return HUX_Unsupported();
    }
    ctx->left_trigger_rumble = (uint8_t)(left_rumble / 655);
    ctx->right_trigger_rumble = (uint8_t)(right_rumble / 655);
    ctx->rumble_pending = true;
    return UpdateRumble(device, ctx);
}

uint32_t GetJoystickCapabilities(HUX_HIDAPI_Device *device, HUX_Joystick *)
{
    const Context *ctx = Ctx<Context>(device);
    return HUX_JOYCAP_RUMBLE | (ctx->has_trigger_rumble ? HUX_JOYCAP_RUMBLE_TRIGGERS : 0) |
        (ctx->has_color_led ? HUX_JOYCAP_LED : 0);
}

int SetJoystickLED(HUX_HIDAPI_Device *device, HUX_Joystick *, uint8_t red, uint8_t green, uint8_t blue)
{
    if (!Ctx<Context>(device)->has_color_led) {
        return HUX_Unsupported();
    }
    const uint8_t report[LED_SIZE] = {0x0E, 0x00, 0x00, 0x05, 0x00, 0x00, red, green, blue};
    return SendReport(device, report, sizeof(report), "Couldn't send LED packet");
}

void CloseJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *)
{
    HUX_DelHintCallback(HINT_HOME_LED, HomeLedHintChanged, Ctx<Context>(device));
}

}  // namespace

HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverXboxOne = Driver<EnablingHints<HINT_XBOX_ONE, HINT_XBOX>>({
    .IsSupportedDevice = IsSupportedType<HUX_CONTROLLER_TYPE_XBOXONE>,
    .InitDevice = InitDevice,
    .UpdateDevice = UpdateDevice,
    .OpenJoystick = OpenJoystick,
    .RumbleJoystick = RumbleJoystick,
    .RumbleJoystickTriggers = RumbleJoystickTriggers,
    .GetJoystickCapabilities = GetJoystickCapabilities,
    .SetJoystickLED = SetJoystickLED,
    .CloseJoystick = CloseJoystick,
});
