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
// HandleUsbState picks another button table for this pad, whose two shoulder bits are the other
// way round.
constexpr uint16_t PRODUCT_RAZER_SWAPPED_SHOULDERS = 0x0A00;

constexpr int READ_SIZE = 64;
// Must reach past each byte that is compared with the last packet; the furthest are the paddles of
// the 55-byte Bluetooth report, at offset 33.
constexpr int STATE_COPY = 64;

/* USB packets by type. */
constexpr uint8_t USB_ACK = 0x01;
constexpr uint8_t USB_RESTART = 0x02;
constexpr uint8_t USB_STATUS = 0x03;
constexpr uint8_t USB_MODE = 0x07;
constexpr uint8_t USB_STATE = 0x20;
constexpr uint8_t USB_FLAGS_SYSTEM = 0x20;    /* of a restart and of acknowledgements */
// Tested as a mask with both bits required: flags of 0x30 or 0xF0 ask for an acknowledgement, 0x20
// alone does not.
constexpr uint8_t USB_FLAGS_NEEDS_ACK = 0x30; /* both bits */

/* Every USB packet starts with this. */
struct UsbHeader {
    uint8_t type, flags, sequence;
    // Does not count the header, so a 13-byte packet carries 9 here.
    uint8_t length; /* of what follows */
};
static_assert(sizeof(UsbHeader) == 4, "USB packet header");

/* Packet 0x07: the guide button in bit 0. */
struct UsbModePacket {
    UsbHeader header;
    uint8_t guide;
};
static_assert(sizeof(UsbModePacket) == 5, "USB mode packet");

/* Packet 0x20, the state: what every pad sends. Triggers have 10 bits,
   sticks are s16 with Y up. */
struct UsbState {
    UsbHeader header;
    uint8_t buttons[2];
    uint8_t left_trigger[2], right_trigger[2];
    uint8_t left_x[2], left_y[2], right_x[2], right_y[2];
};
static_assert(sizeof(UsbState) == 18, "USB state packet");

/* What longer state packets add, by their length. Below 48 bytes the share
   button (bit 0) follows the state. */
struct UsbShareState {
    UsbState state;
    uint8_t share;
};
static_assert(sizeof(UsbShareState) == 19, "USB state with the share button");

/* 30 bytes: triggers pressed all the way that read 0 set a bit of
   full_triggers. */
struct UsbTriggerBitsState {
    UsbState state;
    uint8_t share, reserved[3], full_triggers, rest[7];
};
static_assert(sizeof(UsbTriggerBitsState) == 30, "USB state with trigger bits");
constexpr uint8_t TRIGGER_LEFT_FULL = 0x80, TRIGGER_RIGHT_FULL = 0x40;

/* 33 bytes, Elite pads of older firmware: the button bytes as pressed,
   which differ from the state's when the paddles are remapped. */
struct UsbElite33State {
    UsbState state;
    uint8_t pressed_buttons[2], reserved[12], paddles;
};
static_assert(sizeof(UsbElite33State) == 33, "USB Elite state, 33 bytes");

/* 38 bytes, Elite pads of newer firmware: a profile other than 0 remaps
   the paddles. */
struct UsbElite38State {
    UsbState state;
    uint8_t paddles, profile, rest[18];
};
static_assert(sizeof(UsbElite38State) == 38, "USB Elite state, 38 bytes");

/* 48 bytes, Series pads of newer firmware; 50 bytes, Elite Series 2 pads
   of newer firmware. */
struct UsbSeriesState {
    // The share byte sits at 18 + 4 = 22 here, and at 18 in the shorter packets, which is why
    // UsbShareByte goes by size.
    UsbState state;
    uint8_t reserved[4], share, rest[25];
};
static_assert(sizeof(UsbSeriesState) == 48, "USB Series state");
struct UsbElite50State {
    // With the 18 bytes of state in front, the paddles are at 22, the profile at 23 and the share
    // button at 32.
    UsbState state;
    uint8_t reserved[4], paddles, profile, reserved2[8], share, rest[17];
};
static_assert(sizeof(UsbElite50State) == 50, "USB Elite state, 50 bytes");

/* Bluetooth reports by id. */
constexpr uint8_t BT_STATE = 0x01;
constexpr uint8_t BT_GUIDE = 0x02;
constexpr uint8_t BT_BATTERY = 0x04;

/* Report 0x01, the state. Sticks are unsigned with 0x8000 at rest,
   triggers have 10 bits, the hat is 1 up, clockwise, and 0 centred. */
struct BluetoothState {
    uint8_t id;
    uint8_t left_x[2], left_y[2], right_x[2], right_y[2];
    uint8_t left_trigger[2], right_trigger[2];
    uint8_t hat, buttons[2];
};
static_assert(sizeof(BluetoothState) == 16, "Bluetooth state report");

/* 17 bytes and more: newer firmware, other button bytes and the share
   button (bit 0); the back bit of buttons[1] is read here. */
struct BluetoothShareState {
    BluetoothState state;
    uint8_t share;
};
static_assert(sizeof(BluetoothShareState) == 17, "Bluetooth state with the share button");
constexpr uint8_t BT_BACK_BIT = 0x04;

/* The Elite Series 2's longer reports: 39 bytes, and 55 of newer firmware. */
struct BluetoothElite39State {
    // The paddles are at offset 17 and the profile at 19; in the 55-byte report the same two move
    // to 33 and 35.
    BluetoothState state;
    uint8_t share, paddles, reserved, profile, rest[19];
};
static_assert(sizeof(BluetoothElite39State) == 39, "Bluetooth Elite state, 39 bytes");
struct BluetoothElite55State {
    BluetoothState state;
    uint8_t share, reserved[16], paddles, reserved2, profile, rest[19];
};
static_assert(sizeof(BluetoothElite55State) == 55, "Bluetooth Elite state, 55 bytes");

/* Reports 0x02 (the guide button in bit 0) and 0x04 (the battery). */
struct BluetoothByteReport {
    uint8_t id, value;
};
static_assert(sizeof(BluetoothByteReport) == 2, "Bluetooth guide and battery reports");

// The order matters: HandleUsbPacket tests for a start-up still under way with <=
// INIT_PREPARE_INPUT, so a new state has to go before or after INIT_COMPLETE accordingly.
enum InitState { INIT_START, INIT_NEGOTIATING, INIT_PREPARE_INPUT, INIT_COMPLETE };
// A rumble goes from idle to queued when UpdateRumble hands it over, to busy once RumbleSent has
// stamped it, and back to idle after a pause.
enum RumbleState { RUMBLE_IDLE, RUMBLE_QUEUED, RUMBLE_BUSY };

// How long one row of INIT_PACKETS may wait for its answer before the exchange goes on with the
// next.
constexpr uint32_t INIT_GIVE_UP_MS = 300;
constexpr uint32_t PREPARE_INPUT_MS = 50;
constexpr uint32_t POWERA_RUMBLE_INIT_PAUSE_MS = 10;
// The least time between a rumble write and the next one, counted from when the first was really
// written and not from when it was queued.
constexpr uint32_t RUMBLE_BUSY_USB_MS = 10;
constexpr uint32_t RUMBLE_BUSY_BLUETOOTH_MS = 50;
constexpr int DEFAULT_HOME_LED_BRIGHTNESS = 20;

// The third byte of these packets is only a place for the sequence number, which SendInitPackets
// fills in. The fourth is the payload length: 1 here, in a packet of 4 + 1 = 5 bytes.
constexpr uint8_t INIT0[] = {0x05, 0x20, 0x00, 0x01, 0x00};
constexpr uint8_t INIT1[] = {0x0A, 0x20, 0x00, 0x03, 0x00, 0x01, 0x14}; /* also the home LED report */
constexpr uint8_t SECURITY_PASSED[] = {0x06, 0x20, 0x00, 0x02, 0x01, 0x00};
constexpr uint8_t POWERA_RUMBLE_INIT[] = {0x09, 0x00, 0x00, 0x09, 0x00, 0x0F, 0x00, 0x00, 0x1D, 0x1D, 0xFF, 0x00, 0x00};
constexpr uint8_t INIT2[] = {0x09, 0x00, 0x00, 0x09, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xEB};

constexpr uint8_t PACKET_NO_SEQUENCE = 0x01; /* packets of this type keep their sequence */
constexpr uint8_t PACKET_HOME_LED = 0x0A;

/* Packet 0x0A, the home LED. */
struct HomeLedPacket {
    UsbHeader header;
    uint8_t reserved, on, brightness;
};
static_assert(sizeof(HomeLedPacket) == sizeof(INIT1), "home LED packet");

/* Packet 0x01, the acknowledgement of a packet that asked for one: its
   type, flags and length. */
struct AckPacket {
    UsbHeader header;
    uint8_t reserved, type, flags, length, reserved2[3], extra, reserved3;
};
static_assert(sizeof(AckPacket) == 13, "acknowledgement packet");
/* The acknowledgement of a packet of this type and flags sets extra. */
constexpr uint8_t ACK_EXTRA_TYPE = 0x04, ACK_EXTRA_FLAGS = 0xF0, ACK_EXTRA = 0x80;

/* A packet of the start-up table and its length. */
struct Packet {
    // Borrowed, not owned. SendInitPackets also compares this pointer to recognise the PowerA
    // packet, so the rows must refer to the arrays themselves and not to copies.
    const uint8_t *data;
    int size;
};
template <size_t N>
constexpr Packet Bytes(const uint8_t (&data)[N])
{
    // Takes the size from the array type, so a row cannot disagree with its packet about the
    // length.
    return {data, (int)N};
}

// A row is sent only to pads that pass all four id tests, where 0 switches a test off. The two
// exclusions are 0 throughout the present table.
struct InitPacket {
    uint16_t vendor_id;  /* 0: any */
    uint16_t product_id; /* 0: any */
    uint16_t exclude_vendor_id;
    uint16_t exclude_product_id;
    Packet packet;
    uint8_t response[2]; /* the first two bytes of the answer to wait for; 0 0: none */
};

// Sent from top to bottom. Each response here is 0 0, so nothing waits and one call of
// SendInitPackets normally runs through to the end. A PDP pad, for example, gets INIT0, INIT1,
// SECURITY_PASSED and INIT2.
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

constexpr int USB_RUMBLE_SIZE = 13;
constexpr int BLUETOOTH_RUMBLE_SIZE = 9;
constexpr int LED_SIZE = 9;

// One per device. The update calls, the rumble calls and the hint callback share it; rumble_time
// is the one field that RumbleSent writes when a report has gone out, and so the one that is
// atomic.
struct Context {
    HUX_HIDAPI_Device *device;
    uint16_t vendor_id;
    uint16_t product_id;
    bool bluetooth;
    int init_state;
    int init_packet; /* the next row of INIT_PACKETS to consider */
    // Runs on through restarts and wraps after 255.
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

// Little-endian, low byte first. A 10-bit trigger value also goes through here and stays positive,
// 1023 at most.
int16_t S16(const uint8_t *data)
{
    return (int16_t)(data[0] | (data[1] << 8));
}

/* A 10-bit trigger value onto the axis range. */
int16_t Trigger(const uint8_t *data)
{
    // Moves 0 to 1023 around zero and scales by 64: 0 gives -32768, 512 gives 0 and 1023 gives 511
    // * 64 = 32704, or 0x7FC0. That last value is then raised to 32767, so that a full pull
    // reaches the end of the axis.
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
    // No hint and an empty one both mean the default. HomeLedHintChanged sorts these out earlier
    // and sends nothing for them.
    if (!hint || !*hint) {
        return DEFAULT_HOME_LED_BRIGHTNESS;
    }
    return HintBrightness(hint, 50.0, DEFAULT_HOME_LED_BRIGHTNESS);
}

void SetHomeLedBrightness(HomeLedPacket &packet, int brightness)
{
    // The on byte has to follow the brightness: 0 switches the light off, 20 gives on 1 and
    // brightness 20. The caller keeps the value within 0 to 255, as the cast would cut off more.
    packet.on = brightness > 0 ? 1 : 0;
    packet.brightness = (uint8_t)brightness;
}

bool RowApplies(const InitPacket &row, const Context *ctx)
{
    // For example, the PowerA rows need both vendor and product to match, while the PDP row has
    // product 0 and so fits any PDP pad.
    return (!row.vendor_id || row.vendor_id == ctx->vendor_id) &&
        (!row.product_id || row.product_id == ctx->product_id) &&
        !(row.exclude_vendor_id && row.exclude_vendor_id == ctx->vendor_id) &&
        !(row.exclude_product_id && row.exclude_product_id == ctx->product_id);
}

/* Sends the rows from init_packet on until one waits for an answer, the
   last is sent (then input is prepared) or one cannot be queued (false). */
bool SendInitPackets(HUX_HIDAPI_Device *device, Context *ctx)
{
    // The position is kept in the context and not in a local, so that a later call can resume
    // after the row that waited.
    while (ctx->init_packet < NUM_INIT_PACKETS) {
        const InitPacket &row = INIT_PACKETS[ctx->init_packet];
        if (!RowApplies(row, ctx)) {
            ++ctx->init_packet;
            continue;
        }
        // The table is constant, so the sequence and the brightness are written into a copy. A
        // longer row than this buffer holds must not be added.
        uint8_t packet[HUX_HIDAPI_RUMBLE_MAX_SIZE];
        HUX_memcpy(packet, row.packet.data, (size_t)row.packet.size);
        UsbHeader &header = ReportAs<UsbHeader>(packet);
        if (header.type != PACKET_NO_SEQUENCE) {
            // The number is used up even when the packet cannot be queued afterwards.
            header.sequence = ctx->sequence++;
        }
        if (header.type == PACKET_HOME_LED) {
            SetHomeLedBrightness(ReportAs<HomeLedPacket>(packet), HomeLedBrightness(HUX_GetHint(HINT_HOME_LED)));
        }
        // Taken for each row, so both the wait for an answer and the pause before input count from
        // the latest packet.
        ctx->send_time = HUX_GetTicks();
        if (!Queue(device, packet, row.packet.size)) {
            HUX_SetError("Couldn't write Xbox One initialization packet");
            return false;
        }
        // init_packet stays on this row: HandleUsbPacket compares answers with its response, and
        // UpdateInitState steps over it when none comes.
        if (row.response[0]) {
            return true;
        }
        // Blocks the caller for 10 ms, which keeps INIT2, the next row that applies, from
        // following this packet at once.
        if (row.packet.data == POWERA_RUMBLE_INIT) {
            HUX_Delay(POWERA_RUMBLE_INIT_PAUSE_MS);
        }
        ++ctx->init_packet;
    }
    // Reached also when the remaining rows were all skipped, so the exchange always moves on from
    // negotiating once the table is used up.
    ctx->init_state = INIT_PREPARE_INPUT;
    return true;
}

// Advances the start-up by as many steps as are due now, then returns. Waiting is done by coming
// back on a later update: from a restart, the rows go out in one pass and the state turns complete
// in a pass at least 50 ms after the last of them.
void UpdateInitState(HUX_HIDAPI_Device *device, Context *ctx)
{
    int previous;
    do {
        previous = ctx->init_state;
        switch (ctx->init_state) {
        case INIT_START:
            // Set before sending, because SendInitPackets may move the state on to
            // INIT_PREPARE_INPUT and that must not be overwritten. Starting at row 0 again makes a
            // restart in the middle of an exchange repeat the whole table.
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
            // A status or state packet can end this pause sooner, through HandleUsbPacket.
            if (TicksPassed(ctx->send_time, PREPARE_INPUT_MS)) {
                ctx->init_state = INIT_COMPLETE;
            }
            break;
        default: break;
        }
    } while (ctx->init_state != previous);
}

// Called once a queued rumble has been written. It leaves rumble_state alone and only stamps the
// time; UpdateRumble draws the conclusion on its next call.
void RumbleSent(void *userdata)
{
    const uint32_t now = HUX_GetTicks();
    // 0 stands for no write outstanding, so a tick count of exactly 0 is stored as 1.
    HUX_AtomicSet(&((Context *)userdata)->rumble_time, (int)(now ? now : 1));
}

// Called on each new strength and from the regular updates, so a strength that arrives too early
// is sent later. Strengths are not lined up: the context holds only the newest, and several
// changes during the pause end in one report.
int UpdateRumble(HUX_HIDAPI_Device *device, Context *ctx)
{
    // Falls through on purpose: a write that was stamped long ago can pass from queued to busy to
    // idle in this one call.
    if (ctx->rumble_state == RUMBLE_QUEUED && HUX_AtomicGet(&ctx->rumble_time)) {
        ctx->rumble_state = RUMBLE_BUSY;
    }
    if (ctx->rumble_state == RUMBLE_BUSY &&
        TicksPassed((uint32_t)HUX_AtomicGet(&ctx->rumble_time),
                    ctx->bluetooth ? RUMBLE_BUSY_BLUETOOTH_MS : RUMBLE_BUSY_USB_MS)) {
        // Cleared before the next report is queued, or its wait would be judged by the stamp of
        // the one before.
        HUX_AtomicSet(&ctx->rumble_time, 0);
        ctx->rumble_state = RUMBLE_IDLE;
    }
    // Not an error: the strength stays pending and a later update sends it.
    if (!ctx->rumble_pending || ctx->rumble_state != RUMBLE_IDLE) {
        return 0;
    }
    ctx->rumble_pending = false;
    const RumbleLock queue;
    if (!queue) {
        return -1;
    }
    // The pending values are read here and not when they were set, so one report carries all four
    // motors as they stand now. A change of the triggers alone therefore repeats the main motors'
    // strength.
    const uint8_t lt = ctx->left_trigger_rumble, rt = ctx->right_trigger_rumble;
    const uint8_t lo = ctx->low_frequency_rumble, hi = ctx->high_frequency_rumble;
    // Both forms hold the motors in the same order, triggers first and then low and high, but
    // start at different places: byte 6 over USB, byte 2 over Bluetooth. The USB length byte is 13
    // - 4 = 9.
    const uint8_t usb[USB_RUMBLE_SIZE] = {0x09, 0x00, 0x00, 0x09, 0x00, 0x0F, lt, rt, lo, hi, 0xFF, 0x00, 0xEB};
    const uint8_t bluetooth[BLUETOOTH_RUMBLE_SIZE] = {0x03, 0x0F, lt, rt, lo, hi, 0x00, 0xFF, 0xEB};
    const uint8_t *report = ctx->bluetooth ? bluetooth : usb;
    const int size = ctx->bluetooth ? BLUETOOTH_RUMBLE_SIZE : USB_RUMBLE_SIZE;
    if (queue.Queue(device, report, size, RumbleSent, ctx) != size) {
        return HUX_SetError("Couldn't send rumble packet");
    }
    // From here on nothing more is sent until RumbleSent has run and the pause after it has
    // passed.
    ctx->rumble_state = RUMBLE_QUEUED;
    return 0;
}

// Answers with the packet's own sequence number, type and length, by which the pad can match it.
// The unset bytes are 0 from the initialiser.
void SendAck(HUX_HIDAPI_Device *device, const UsbHeader &packet)
{
    AckPacket ack = {};
    // The payload length comes out as 13 - 4 = 9, without the header.
    ack.header = {USB_ACK, USB_FLAGS_SYSTEM, packet.sequence, (uint8_t)(sizeof(ack) - sizeof(ack.header))};
    ack.type = packet.type;
    ack.flags = USB_FLAGS_SYSTEM;
    ack.length = packet.length;
    // Both have to match exactly: type 0x04 with flags 0xF0 sets 0x80, the same type with flags
    // 0x30 does not.
    ack.extra = packet.type == ACK_EXTRA_TYPE && packet.flags == ACK_EXTRA_FLAGS ? ACK_EXTRA : 0;
    if (!Queue(device, (const uint8_t *)&ack, (int)sizeof(ack))) {
        HUX_SetError("Couldn't send ack packet");
    }
}

// Lowest bit first, as in the other tables: 0x10 is A and 0x80 is Y, and the two lowest bits
// report nothing.
constexpr ButtonBits USB_BUTTONS0 = {
    NO_BUTTON,
    NO_BUTTON,
    HUX_CONTROLLER_BUTTON_START,
    HUX_CONTROLLER_BUTTON_BACK,
    HUX_CONTROLLER_BUTTON_A,
    HUX_CONTROLLER_BUTTON_B,
    HUX_CONTROLLER_BUTTON_X,
    HUX_CONTROLLER_BUTTON_Y,
};
constexpr ButtonBits USB_BUTTONS1 = {
    HUX_CONTROLLER_BUTTON_DPAD_UP,    HUX_CONTROLLER_BUTTON_DPAD_DOWN,    HUX_CONTROLLER_BUTTON_DPAD_LEFT,
    HUX_CONTROLLER_BUTTON_DPAD_RIGHT, HUX_CONTROLLER_BUTTON_LEFTSHOULDER, HUX_CONTROLLER_BUTTON_RIGHTSHOULDER,
    HUX_CONTROLLER_BUTTON_LEFTSTICK,  HUX_CONTROLLER_BUTTON_RIGHTSTICK,
};
constexpr ButtonBits USB_BUTTONS1_SWAPPED_SHOULDERS = {
    HUX_CONTROLLER_BUTTON_DPAD_UP,    HUX_CONTROLLER_BUTTON_DPAD_DOWN,     HUX_CONTROLLER_BUTTON_DPAD_LEFT,
    HUX_CONTROLLER_BUTTON_DPAD_RIGHT, HUX_CONTROLLER_BUTTON_RIGHTSHOULDER, HUX_CONTROLLER_BUTTON_LEFTSHOULDER,
    HUX_CONTROLLER_BUTTON_LEFTSTICK,  HUX_CONTROLLER_BUTTON_RIGHTSTICK,
};
// For Bluetooth state reports of exactly 16 bytes; longer ones use the BT_BUTTONS tables, where
// the same bits mean other buttons. Bit 0x04, for one, is X here and unused there.
constexpr ButtonBits BT16_BUTTONS0 = {
    HUX_CONTROLLER_BUTTON_A,
    HUX_CONTROLLER_BUTTON_B,
    HUX_CONTROLLER_BUTTON_X,
    HUX_CONTROLLER_BUTTON_Y,
    HUX_CONTROLLER_BUTTON_LEFTSHOULDER,
    HUX_CONTROLLER_BUTTON_RIGHTSHOULDER,
    HUX_CONTROLLER_BUTTON_BACK,
    HUX_CONTROLLER_BUTTON_START,
};
constexpr ButtonBits BT16_BUTTONS1 = {
    HUX_CONTROLLER_BUTTON_LEFTSTICK,
    HUX_CONTROLLER_BUTTON_RIGHTSTICK,
    NO_BUTTON,
    NO_BUTTON,
    NO_BUTTON,
    NO_BUTTON,
    NO_BUTTON,
    NO_BUTTON,
};
constexpr ButtonBits BT_BUTTONS0 = {
    HUX_CONTROLLER_BUTTON_A,
    HUX_CONTROLLER_BUTTON_B,
    NO_BUTTON,
    HUX_CONTROLLER_BUTTON_X,
    HUX_CONTROLLER_BUTTON_Y,
    NO_BUTTON,
    HUX_CONTROLLER_BUTTON_LEFTSHOULDER,
    HUX_CONTROLLER_BUTTON_RIGHTSHOULDER,
};
// Bit 0x04 is the back button, left out because HandleBluetoothState has to combine it with the
// share byte.
constexpr ButtonBits BT_BUTTONS1 = {
    NO_BUTTON,
    NO_BUTTON,
    NO_BUTTON,
    HUX_CONTROLLER_BUTTON_START,
    HUX_CONTROLLER_BUTTON_GUIDE,
    HUX_CONTROLLER_BUTTON_LEFTSTICK,
    HUX_CONTROLLER_BUTTON_RIGHTSTICK,
    NO_BUTTON,
};
// Used once the pad has sent a guide report of its own. With both sources active, the state would
// report the guide button as well.
constexpr ButtonBits BT_BUTTONS1_NO_GUIDE = {
    NO_BUTTON,
    NO_BUTTON,
    NO_BUTTON,
    HUX_CONTROLLER_BUTTON_START,
    NO_BUTTON,
    HUX_CONTROLLER_BUTTON_LEFTSTICK,
    HUX_CONTROLLER_BUTTON_RIGHTSTICK,
    NO_BUTTON,
};

/* Where a state packet of some length keeps its paddle bits, the bit of
   each paddle in button order, and what shows they are remapped (and then
   read as none): a profile byte other than 0, or button bytes as pressed
   that differ from the state's. */
constexpr size_t NONE = SIZE_MAX;
// Offsets count from the start of the packet, header or report id included. Just one of profile
// and pressed_buttons is given; the other is NONE, and PaddlesRemapped picks its test by that.
struct PaddleLayout {
    int size;
    size_t paddles;
    size_t profile;
    size_t pressed_buttons;
    uint8_t masks[4];
};
/* A layout whose profile byte tells a remap. */
template <typename State>
constexpr PaddleLayout ProfilePaddles()
{
    return {sizeof(State), offsetof(State, paddles), offsetof(State, profile), NONE, {0x01, 0x02, 0x04, 0x08}};
}
// The 33-byte packet orders its bits differently: the paddles in button order are 0x02, 0x08, 0x01
// and 0x04, against 0x01, 0x02, 0x04 and 0x08 elsewhere.
constexpr PaddleLayout USB_PADDLES[] = {
    {sizeof(UsbElite33State),
     offsetof(UsbElite33State, paddles),
     NONE,
     offsetof(UsbElite33State, pressed_buttons),
     {0x02, 0x08, 0x01, 0x04}},
    ProfilePaddles<UsbElite38State>(),
    ProfilePaddles<UsbElite50State>(),
};
constexpr PaddleLayout BLUETOOTH_PADDLES[] = {
    ProfilePaddles<BluetoothElite39State>(),
    ProfilePaddles<BluetoothElite55State>(),
};

// Only an exact size finds a layout. For any other the result is nullptr and the callers leave the
// paddles as last reported.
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

bool PaddlesRemapped(const uint8_t *data, const PaddleLayout &layout)
{
    if (layout.pressed_buttons != NONE) {
        // Equal bytes mean that no paddle is acting as another button at the moment, so the
        // paddles can be reported as themselves.
        return HUX_memcmp(ReportAs<UsbState>(data).buttons, data + layout.pressed_buttons, 2) != 0;
    }
    return data[layout.profile] != 0;
}

/* Reads the paddles of a packet, a remapped paddle byte as 0 (written into
   the packet, so that the copy keeps it). */
void HandlePaddles(HUX_Joystick *joystick, Context *ctx, uint8_t *data, const PaddleLayout &layout)
{
    // Without this a remapped paddle would press both its own button and the one it stands for.
    // Turning to a remapped profile with a paddle held reads as a release, since the byte drops to
    // 0.
    if (PaddlesRemapped(data, layout)) {
        data[layout.paddles] = 0;
    }
    const uint8_t paddles = data[layout.paddles];
    // Compares the bytes after the remap has been applied, which works because last_state was
    // copied from a packet treated the same way.
    if (paddles == ctx->last_state[layout.paddles]) {
        return;
    }
    // The paddles come after the share button when there is one: buttons 15 to 18 without it, 16
    // to 19 with it. OpenJoystick counts nbuttons by the same rule.
    const uint8_t first = XBOX360_NUM_BUTTONS + (ctx->has_share_button ? 1 : 0);
    for (int i = 0; i < 4; ++i) {
        // One changed bit sends all four again. In the 33-byte packet 0x08 is masks[1], so it
        // presses button 16 on a pad without a share button.
        HUX_PrivateJoystickButton(joystick, (uint8_t)(first + i), (paddles & layout.masks[i]) != 0);
    }
}

/* Where a USB state packet of size bytes keeps its share bit; 0 when it
   has none. */
size_t UsbShareByte(int size)
{
    switch (size) {
    case (int)sizeof(UsbSeriesState): return offsetof(UsbSeriesState, share);
    case (int)sizeof(UsbElite50State): return offsetof(UsbElite50State, share);
    default:
        // So 19 to 47 bytes give offset 18, 48 gives 22 and 50 gives 32, while 18, 49 or 51 bytes
        // give 0. Offset 0 is free to mean none, as the type byte is there.
        return size >= (int)sizeof(UsbShareState) && size < (int)sizeof(UsbSeriesState) ? offsetof(UsbShareState, share)
                                                                                        : 0;
    }
}

// Decodes one state packet into button changes and axis values. The packet's size tells which
// extra fields it has, and the context's flags tell which of them this pad is known to use. data
// is writable because HandlePaddles may clear a byte in it.
void HandleUsbState(HUX_Joystick *joystick, Context *ctx, uint8_t *data, int size)
{
    if (size < (int)sizeof(UsbState)) {
        return;
    }
    const UsbState &state = ReportAs<UsbState>(data);
    const UsbState &last = ReportAs<UsbState>(ctx->last_state);
    ReportChangedBits(joystick, state.buttons[0], last.buttons[0], USB_BUTTONS0);
    const bool swapped = ctx->vendor_id == VENDOR_RAZER && ctx->product_id == PRODUCT_RAZER_SWAPPED_SHOULDERS;
    ReportChangedBits(joystick, state.buttons[1], last.buttons[1],
                      swapped ? USB_BUTTONS1_SWAPPED_SHOULDERS : USB_BUTTONS1);
    if (ctx->has_share_button) {
        const size_t share = UsbShareByte(size);
        // Offset 0 has to be ruled out first; the comparison covers the whole byte, but only bit 0
        // reaches the button.
        if (share && data[share] != ctx->last_state[share]) {
            HUX_PrivateJoystickButton(joystick, HUX_CONTROLLER_BUTTON_MISC1, data[share] & 0x01);
        }
    }
    if (ctx->has_paddles) {
        if (const PaddleLayout *layout = PaddlesFor(USB_PADDLES, size)) {
            HandlePaddles(joystick, ctx, data, *layout);
        }
    }

    int16_t left = Trigger(state.left_trigger), right = Trigger(state.right_trigger);
    if (size == (int)sizeof(UsbTriggerBitsState)) {
        const uint8_t full = ReportAs<UsbTriggerBitsState>(data).full_triggers;
        // The bit counts only for a trigger that reads 0, which Trigger has made -32768; any other
        // reading is kept as the finer one.
        if (left == -32768 && (full & TRIGGER_LEFT_FULL)) {
            left = 32767;
        }
        if (right == -32768 && (full & TRIGGER_RIGHT_FULL)) {
            right = 32767;
        }
    }
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_TRIGGERLEFT, left);
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_TRIGGERRIGHT, right);
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_LEFTX, S16(state.left_x));
    // Complemented, as Y points up on the wire and down on the axis; 32767 becomes -32768.
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_LEFTY, (int16_t)~S16(state.left_y));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_RIGHTX, S16(state.right_x));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_RIGHTY, (int16_t)~S16(state.right_y));
    // Last, because last is a view of this buffer and the share and paddle tests read it too. It
    // also stores the paddle byte as HandlePaddles left it.
    HUX_memcpy(ctx->last_state, data, (size_t)std::min(size, STATE_COPY));
}

// Handles the packet by its type first, then acknowledges it if asked, then lets it answer the
// start-up row that is waiting. Acknowledgement and start-up do not need an open joystick; only
// the button and stick reports do.
void HandleUsbPacket(HUX_HIDAPI_Device *device, Context *ctx, HUX_Joystick *joystick, uint8_t *data, int size)
{
    if (size < (int)sizeof(UsbHeader)) {
        return;
    }
    const UsbHeader &header = ReportAs<UsbHeader>(data);
    switch (header.type) {
    case USB_RESTART:
        if (header.flags == USB_FLAGS_SYSTEM) {
            // Only marks the restart; the packets themselves go out from UpdateInitState, called
            // in UpdateDevice.
            ctx->init_state = INIT_START;
        }
        break;
    case USB_STATUS:
        // A status packet shows a running pad, so what is left of the start-up is dropped. A
        // restart that comes later begins it again.
        if (ctx->init_state <= INIT_PREPARE_INPUT) {
            ctx->init_state = INIT_COMPLETE;
        }
        break;
    case USB_MODE:
        if (joystick && size >= (int)sizeof(UsbModePacket)) {
            HUX_PrivateJoystickButton(joystick, HUX_CONTROLLER_BUTTON_GUIDE,
                                      ReportAs<UsbModePacket>(data).guide & 0x01);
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

    // Done for unknown types as well, as the switch ignores those but the pad may still expect its
    // answer.
    if ((header.flags & USB_FLAGS_NEEDS_ACK) == USB_FLAGS_NEEDS_ACK) {
        SendAck(device, header);
    }
    // Looks at the state after the switch, so a packet that has just completed or restarted the
    // start-up does not also count as an answer.
    if (ctx->init_state == INIT_NEGOTIATING && ctx->init_packet < NUM_INIT_PACKETS) {
        const InitPacket &row = INIT_PACKETS[ctx->init_packet];
        if (header.type == row.response[0] && header.flags == row.response[1]) {
            // Steps past the answered row before sending, since SendInitPackets begins with the
            // row that init_packet names.
            ++ctx->init_packet;
            SendInitPackets(device, ctx);
        }
    }
}

// Shifts the unsigned range down by half: 0x0000 gives -32768, 0x8000 gives 0 and 0xFFFF gives
// 32767.
int16_t BluetoothStick(const uint8_t *data)
{
    return (int16_t)((data[0] | (data[1] << 8)) - 0x8000);
}

// The caller has checked for at least 16 bytes. The report's size then chooses between the older
// button layout, at exactly 16, and the newer one with a share byte, which any longer report has
// room for.
void HandleBluetoothState(HUX_Joystick *joystick, Context *ctx, uint8_t *data, int size)
{
    const BluetoothState &state = ReportAs<BluetoothState>(data);
    const BluetoothState &last = ReportAs<BluetoothState>(ctx->last_state);
    if (size == (int)sizeof(BluetoothState)) {
        ReportChangedBits(joystick, state.buttons[0], last.buttons[0], BT16_BUTTONS0);
        ReportChangedBits(joystick, state.buttons[1], last.buttons[1], BT16_BUTTONS1);
    } else {
        ReportChangedBits(joystick, state.buttons[0], last.buttons[0], BT_BUTTONS0);
        ReportChangedBits(joystick, state.buttons[1], last.buttons[1],
                          ctx->has_guide_packet ? BT_BUTTONS1_NO_GUIDE : BT_BUTTONS1);
        const bool back = (state.buttons[1] & BT_BACK_BIT) != 0;
        const bool share = (ReportAs<BluetoothShareState>(data).share & 0x01) != 0;
        // Both buttons are reported each time without a comparison. On a pad without a share
        // button that bit counts as back as well, so either of the two presses it.
        if (ctx->has_share_button) {
            HUX_PrivateJoystickButton(joystick, HUX_CONTROLLER_BUTTON_BACK, back);
            HUX_PrivateJoystickButton(joystick, HUX_CONTROLLER_BUTTON_MISC1, share);
        } else {
            HUX_PrivateJoystickButton(joystick, HUX_CONTROLLER_BUTTON_BACK, back || share);
        }
        if (ctx->has_paddles) {
            if (const PaddleLayout *layout = PaddlesFor(BLUETOOTH_PADDLES, size)) {
                HandlePaddles(joystick, ctx, data, *layout);
            }
        }
    }
    if (state.hat != last.hat) {
        // The shift also turns the centred 0 into -1.
        ReportDpad(joystick, state.hat - 1); /* 1 is up here */
    }
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_TRIGGERLEFT, Trigger(state.left_trigger));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_TRIGGERRIGHT, Trigger(state.right_trigger));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_LEFTX, BluetoothStick(state.left_x));
    // No complement here, unlike over USB: these Y values already grow in the direction of the
    // axis.
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_LEFTY, BluetoothStick(state.left_y));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_RIGHTX, BluetoothStick(state.right_x));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_RIGHTY, BluetoothStick(state.right_y));
    HUX_memcpy(ctx->last_state, data, (size_t)std::min(size, STATE_COPY));
}

// Bits 2 and 3 both clear mean wired, whatever the level. Otherwise the low two bits are the
// level: 0x04 is low, 0x05 medium, and 0x06 or 0x07 full.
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

// Reports are dropped while no joystick is open, since each one decoded here ends in a joystick
// event and Bluetooth has no start-up exchange to keep going.
void HandleBluetoothReport(Context *ctx, HUX_Joystick *joystick, uint8_t *data, int size)
{
    if (!joystick) {
        return;
    }
    if (data[0] == BT_STATE) {
        if (size >= (int)sizeof(BluetoothState)) {
            HandleBluetoothState(joystick, ctx, data, size);
        }
        return;
    }
    if (size < (int)sizeof(BluetoothByteReport)) {
        return;
    }
    const BluetoothByteReport &report = ReportAs<BluetoothByteReport>(data);
    if (report.id == BT_GUIDE) {
        // Stays set for as long as the context lives, so one guide report is enough to stop
        // reading that button from the state.
        ctx->has_guide_packet = true;
        HUX_PrivateJoystickButton(joystick, HUX_CONTROLLER_BUTTON_GUIDE, report.value & 0x01);
    } else if (report.id == BT_BATTERY) {
        HUX_PrivateJoystickBatteryLevel(joystick, BluetoothBattery(report.value));
    }
}

void HomeLedHintChanged(void *userdata, const char *, const char *, const char *value)
{
    // An empty hint asks for no change, so the light is left as it is.
    if (!value || !*value) {
        return;
    }
    Context *ctx = (Context *)userdata;
    uint8_t report[sizeof(INIT1)];
    // A copy of INIT1 with only the on and brightness bytes replaced; the sequence byte stays 0 as
    // it stands in the table.
    HUX_memcpy(report, INIT1, sizeof(report));
    SetHomeLedBrightness(ReportAs<HomeLedPacket>(report), HomeLedBrightness(value));
    // The callback can be run from a change of the hint, outside the joystick calls, so it takes
    // the lock itself before it queues the report.
    const hux::JoystickLock lock;
    HUX_HIDAPI_SendRumble(ctx->device, report, sizeof(report));
}

// Fills the context's flags once from the vendor and product ids; later code asks the flags and
// not the ids, apart from the start-up rows and the swapped shoulders.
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
    // INIT_COMPLETE lets state packets through at once. In any earlier state the first one would
    // only end the start-up and not be decoded.
    ctx->init_state = negotiates ? INIT_START : INIT_COMPLETE;
    device->type = HUX_CONTROLLER_TYPE_XBOXONE;
    return HIDAPI_JoystickConnected(device, nullptr);
}

HUX_bool UpdateDevice(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx<Context>(device);
    // The first callback takes each report, by the connection's own format. The second moves the
    // timed work on: the start-up exchange and any rumble that had to wait.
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
    // Whatever an earlier open left pending is forgotten here, so the new one starts idle and with
    // zero strengths. Clearing last_state makes a button that is already held show up as a change
    // in the first packet.
    ctx->low_frequency_rumble = ctx->high_frequency_rumble = 0;
    ctx->left_trigger_rumble = ctx->right_trigger_rumble = 0;
    ctx->rumble_state = RUMBLE_IDLE;
    HUX_AtomicSet(&ctx->rumble_time, 0);
    ctx->rumble_pending = false;
    HUX_zero(ctx->last_state);

    // 15 buttons, 16 with share, 19 with paddles only. HandlePaddles numbers its buttons on the
    // same count, so the two have to change together.
    joystick->nbuttons = XBOX360_NUM_BUTTONS + (ctx->has_share_button ? 1 : 0) + (ctx->has_paddles ? 4 : 0);
    joystick->naxes = XBOX360_NUM_AXES;
    // Over Bluetooth the level is left alone here and comes from the battery report.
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
    // Dividing by 655 brings 0 to 65535 onto the pad's 0 to 100: 65535 gives 100, 32768 gives 50,
    // and anything below 655 gives 0.
    ctx->low_frequency_rumble = (uint8_t)(low_frequency_rumble / 655);
    ctx->high_frequency_rumble = (uint8_t)(high_frequency_rumble / 655);
    ctx->rumble_pending = true;
    // A return of 0 can also mean that the strength is still waiting for the pause to end.
    return UpdateRumble(device, ctx);
}

int RumbleJoystickTriggers(HUX_HIDAPI_Device *device, HUX_Joystick *, uint16_t left_rumble, uint16_t right_rumble)
{
    Context *ctx = Ctx<Context>(device);
    // Refused before anything is stored, so the trigger strengths stay 0 and the reports for the
    // main motors carry 0 for them.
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
    // Has to agree with the refusals in RumbleJoystickTriggers and SetJoystickLED, which test the
    // same two flags.
    return HUX_JOYCAP_RUMBLE | (ctx->has_trigger_rumble ? HUX_JOYCAP_RUMBLE_TRIGGERS : 0) |
        (ctx->has_color_led ? HUX_JOYCAP_LED : 0);
}

int SetJoystickLED(HUX_HIDAPI_Device *device, HUX_Joystick *, uint8_t red, uint8_t green, uint8_t blue)
{
    if (!Ctx<Context>(device)->has_color_led) {
        return HUX_Unsupported();
    }
    // The fourth byte is the payload length, 9 - 4 = 5: two zero bytes and then red, green and
    // blue.
    const uint8_t report[LED_SIZE] = {0x0E, 0x00, 0x00, 0x05, 0x00, 0x00, red, green, blue};
    return SendReport(device, report, sizeof(report), "Couldn't send LED packet");
}

void CloseJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *)
{
    // Takes the same three arguments as the registration in OpenJoystick, and is needed because
    // the callback holds the context.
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
