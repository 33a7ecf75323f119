/* The GameCube adapter driver: four controller ports on one device, one
   joystick per occupied port, axis ranges learnt as they go, and one rumble
   report for all ports. The Nintendo adapter reports port changes; the
   adapter in PC mode sends one short report per port and has all four
   joysticks from the start. */
#include "HUX_internal.h"

#include "HUX_hidapi_exchange.h"

namespace {

using namespace hidapi;

// InitDevice tells the two adapters apart by vendor, starts the Nintendo one and announces the
// joysticks it can already name. From then on UpdateDevice drains the pending reports, hands each
// to the handler for the adapter's mode, and sends one rumble report if a port's value changed.
// The Context ties it together: its joysticks array maps ports to instance ids, and requests that
// come with a joystick find their port through PortOf. RumbleJoystick records a value and leaves
// the sending to the next update or to CloseJoystick.
constexpr uint16_t USB_VENDOR_NINTENDO = 0x057E;
constexpr uint16_t USB_PRODUCT_NINTENDO_GAMECUBE_ADAPTER = 0x0337;
constexpr uint16_t USB_VENDOR_DRAGONRISE = 0x0079;
constexpr uint16_t USB_PRODUCT_EVORETRO_GAMECUBE_ADAPTER = 0x1846;

constexpr char HINT_GAMECUBE[] = "HUX_JOYSTICK_HIDAPI_GAMECUBE";
constexpr char HINT_RUMBLE_BRAKE[] = "HUX_JOYSTICK_GAMECUBE_RUMBLE_BRAKE";

constexpr int PORTS = 4;
constexpr int AXES = 6;
constexpr int BUTTONS = 12;
// The range each axis starts with. It is narrower than a byte's 0 to 255, and Axis widens it when
// a reading falls outside.
constexpr uint8_t AXIS_MIN = 40;
constexpr uint8_t AXIS_MAX = 216;

constexpr uint8_t START_COMMAND = 0x13;
constexpr uint8_t RUMBLE_REPORT = 0x11;
constexpr uint8_t ADAPTER_REPORT = 0x21;
// The report id and four port blocks: 1 + 4 * 9 = 37.
constexpr int ADAPTER_REPORT_SIZE = 37;
constexpr int PORT_BLOCK_SIZE = 9;
constexpr int PC_MODE_REPORT_SIZE = 10;
constexpr uint32_t START_PAUSE_MS = 10;
constexpr int READ_SIZE = 64;

/* Port status bits. */
constexpr uint8_t STATUS_RUMBLE_POWER = 0x04;
// Two bits, of which one is enough: 0x10 is a wired controller, and 0x20, the wireless bit, counts
// as connected as well.
constexpr uint8_t STATUS_CONNECTED = 0x30;
constexpr uint8_t STATUS_WIRELESS = 0x20;

/* Rumble values per port. */
constexpr uint8_t RUMBLE_OFF = 0;
constexpr uint8_t RUMBLE_ON = 1;
constexpr uint8_t RUMBLE_BRAKE = 2;

// Zeroed when created, then completed by InitDevice. The hint watchers hold a pointer to it as
// their userdata, so it has to outlive them.
struct Context {
    HUX_HIDAPI_Device *device;
    bool pc_mode;
    // Instance id by port. The index is also the player index and the port's place in the reports.
    HUX_JoystickID joysticks[PORTS]; /* -1: none */
    bool wireless[PORTS];
    uint8_t min_axis[PORTS][AXES];
    uint8_t max_axis[PORTS][AXES];
    bool rumble_allowed[PORTS];
    // Byte 0 is the report id and byte 1 + port the value for that port, so one report carries the
    // state of every port.
    uint8_t rumble[1 + PORTS]; /* the rumble report */
    // Set when a value in rumble differs from before, cleared when the report is queued.
    bool rumble_update;
    bool use_button_labels;
    bool use_rumble_brake;
    int announcing; /* the port whose joystick is being announced, or -1 */
};

/* One bit of a report: the joystick button it gives. */
struct ButtonBit {
    // byte counts from the pointer given to ReportButtons. In PC mode that is packet[1], so {1, 7,
    // 4} reads bit 7 of packet[2] and reports button 4.
    uint8_t byte, bit, button;
};

/* The adapter's port block, from its first button byte. */
constexpr ButtonBit ADAPTER_BUTTONS[BUTTONS] = {
    {0, 0, 0}, {0, 2, 1}, {0, 1, 2}, {0, 3, 3}, {0, 4, 4},  {0, 5, 5},
    {0, 6, 6}, {0, 7, 7}, {1, 0, 8}, {1, 1, 9}, {1, 2, 10}, {1, 3, 11},
};

/* The PC-mode report, from byte 1. */
constexpr ButtonBit PC_MODE_BUTTONS[BUTTONS] = {
    {0, 1, 0}, {0, 2, 1}, {0, 0, 2}, {0, 3, 3}, {1, 7, 4},  {1, 5, 5},
    {1, 6, 6}, {1, 4, 7}, {1, 1, 8}, {0, 7, 9}, {0, 5, 10}, {0, 4, 11},
};

// Runs when a port gets a joystick, so that a newly connected controller does not inherit the
// range learnt from the one before it. HUX_memset can fill these arrays because an entry is a
// single byte.
void ResetAxisRange(Context *ctx, int port)
{
    HUX_memset(ctx->min_axis[port], AXIS_MIN, sizeof(ctx->min_axis[port]));
    HUX_memset(ctx->max_axis[port], AXIS_MAX, sizeof(ctx->max_axis[port]));
}

// Expects a real instance id: -1 marks an empty port, so searching for it would find the first
// empty one.
int PortOf(const Context *ctx, HUX_JoystickID id)
{
    for (int port = 0; port < PORTS; ++port) {
        if (ctx->joysticks[port] == id) {
            return port;
        }
    }
    return -1;
}

// Swaps buttons 1 and 2 when labels are not used; the other numbers pass unchanged.
uint8_t RemapButton(const Context *ctx, uint8_t button)
{
    if (!ctx->use_button_labels) {
        if (button == 1) {
            return 2;
        }
        if (button == 2) {
            return 1;
        }
    }
    return button;
}

// Widens the learnt range first, so v lies within lo to hi when it is mapped. A reading of 230
// against the initial 40 to 216 raises hi to 230 and gives the top of the output range; from then
// on 216 falls a little short of it. As the range starts at 40 to 216 and can just grow, lo stays
// below hi.
int16_t Axis(Context *ctx, int port, int axis, uint8_t v)
{
    uint8_t &lo = ctx->min_axis[port][axis];
    uint8_t &hi = ctx->max_axis[port][axis];
    if (v < lo) {
        lo = v;
    }
    if (v > hi) {
        hi = v;
    }
    return HIDAPI_ClampToS16(HIDAPI_RemapVal(v, lo, hi, -32768.0f, 32767.0f));
}

void ReportButtons(HUX_Joystick *joystick, const Context *ctx, const ButtonBit (&bits)[BUTTONS], const uint8_t *bytes)
{
    for (const ButtonBit &b : bits) {
        HUX_PrivateJoystickButton(joystick, RemapButton(ctx, b.button), (bytes[b.byte] >> b.bit) & 1);
    }
}

/* The rumble report, when a port's value changed since the last. */
void SendRumbleUpdate(HUX_HIDAPI_Device *device, Context *ctx)
{
    // Changes on several ports between two calls go out together, as the report covers them all.
    if (ctx->rumble_update) {
        HUX_HIDAPI_SendRumble(device, ctx->rumble, sizeof(ctx->rumble));
        ctx->rumble_update = false;
    }
}

/* The player index follows the port, also while the id is announced. */
void ConnectPort(HUX_HIDAPI_Device *device, Context *ctx, int port)
{
    ResetAxisRange(ctx, port);
    // GetDevicePlayerIndex may be asked about the new id before it can be found in joysticks;
    // while this is set, the answer is the port being connected.
    ctx->announcing = port;
    HIDAPI_JoystickConnected(device, &ctx->joysticks[port]);
    ctx->announcing = -1;
}

// Brings a port in line with its status byte and acts on changes of connection alone. Status 0x14
// is wired with rumble power, so rumble is allowed; 0x24 is wireless, so it is refused despite the
// power bit. Both flags are refreshed with every report, and thus follow a change of power while
// the controller stays connected.
void HandlePortStatus(HUX_HIDAPI_Device *device, Context *ctx, int port, uint8_t status)
{
    ctx->wireless[port] = (status & STATUS_WIRELESS) != 0;
    ctx->rumble_allowed[port] = (status & STATUS_RUMBLE_POWER) && !ctx->wireless[port];
    if (status & STATUS_CONNECTED) {
        if (ctx->joysticks[port] == -1) {
            ConnectPort(device, ctx, port);
        }
    } else if (ctx->joysticks[port] != -1) {
        // The id is passed on before it is cleared, since the port's entry is where it is kept.
        HIDAPI_JoystickDisconnected(device, ctx->joysticks[port]);
        ctx->joysticks[port] = -1;
    }
}

bool IsAdapterReport(const uint8_t *packet, int size)
{
    // The size is tested first. It also covers the block reads that follow: the last byte used is
    // 1 + 9 * 3 + 8 = 36.
    return size >= ADAPTER_REPORT_SIZE && packet[0] == ADAPTER_REPORT;
}

void HandleNintendoPacket(HUX_HIDAPI_Device *device, Context *ctx, const uint8_t *packet, int size)
{
    if (!IsAdapterReport(packet, size)) {
        return;
    }
    for (int port = 0; port < PORTS; ++port) {
        // A block holds the status byte, two button bytes and six axis bytes. Port 2 starts at 1 +
        // 9 * 2 = 19, with its buttons at 20 and 21 and its axes at 22 to 27.
        const uint8_t *block = &packet[1 + PORT_BLOCK_SIZE * port];
        // Comes before the input, so a controller that has just gone is skipped below and one that
        // has just arrived has its id.
        HandlePortStatus(device, ctx, port, block[0]);
        if (ctx->joysticks[port] == -1) {
            continue;
        }
        HUX_Joystick *joystick = HUX_JoystickFromInstanceID(ctx->joysticks[port]);
        // A connected controller that nobody has opened has no joystick to report to, but its
        // status has been handled.
        if (!joystick) {
            continue;
        }
        ReportButtons(joystick, ctx, ADAPTER_BUTTONS, &block[1]);
        for (int axis = 0; axis < AXES; ++axis) {
            HUX_PrivateJoystickAxis(joystick, (uint8_t)axis, Axis(ctx, port, axis, block[3 + axis]));
        }
    }
}

void HandlePCModePacket(Context *ctx, const uint8_t *packet, int size)
{
    // Byte 0 is the port counted from 1. The check keeps the index below within 0 to 3.
    if (size != PC_MODE_REPORT_SIZE || packet[0] < 1 || packet[0] > PORTS) {
        return;
    }
    const int port = packet[0] - 1;
    HUX_Joystick *joystick = HUX_JoystickFromInstanceID(ctx->joysticks[port]);
    if (!joystick) {
        return;
    }
    ReportButtons(joystick, ctx, PC_MODE_BUTTONS, &packet[1]);
    // Put in the adapter's axis order: axes 2 and 3 come from bytes 6 and 5, swapped and inverted,
    // so a raw 0 becomes 255. The inversion comes before Axis, which means the learnt range is
    // that of the inverted values.
    const uint8_t raw[AXES] = {
        packet[3], packet[4], (uint8_t)(255 - packet[6]), (uint8_t)(255 - packet[5]), packet[7], packet[8],
    };
    for (int axis = 0; axis < AXES; ++axis) {
        HUX_PrivateJoystickAxis(joystick, (uint8_t)axis, Axis(ctx, port, axis, raw[axis]));
    }
}

void RumbleBrakeHintChanged(void *userdata, const char *, const char *, const char *hint)
{
    // A hint without a value leaves the setting as it was.
    if (hint) {
        const hux::JoystickLock lock;
        ((Context *)userdata)->use_rumble_brake = HUX_GetStringBoolean(hint, HUX_FALSE);
    }
}

// Names the instantiation once, so that adding and removing the watcher pass the same function.
constexpr auto LabelsHintChanged = ButtonLabelsHintChanged<Context>;

HUX_bool IsSupportedDevice(HUX_HIDAPI_Device *, const char *, HUX_GameControllerType, uint16_t vendor_id,
                           uint16_t product_id, uint16_t, int, int, int, int)
{
    return (vendor_id == USB_VENDOR_NINTENDO && product_id == USB_PRODUCT_NINTENDO_GAMECUBE_ADAPTER) ||
        (vendor_id == USB_VENDOR_DRAGONRISE && product_id == USB_PRODUCT_EVORETRO_GAMECUBE_ADAPTER);
}

// The order matters: the context must be complete before a port is connected, because connecting
// writes the port's id and may ask for its player index.
HUX_bool InitDevice(HUX_HIDAPI_Device *device)
{
    Context *ctx = CreateContext<Context>(device);
    if (!ctx) {
        return HUX_FALSE;
    }
    // The context comes zeroed, and 0 would read as an id instead of an empty port.
    for (HUX_JoystickID &id : ctx->joysticks) {
        id = -1;
    }
    ctx->announcing = -1;
    ctx->rumble[0] = RUMBLE_REPORT;
    ctx->pc_mode = device->vendor_id != USB_VENDOR_NINTENDO;

    /* Named before any port is announced. */
    HIDAPI_SetDeviceName(device, "Nintendo GameCube Controller");

    if (ctx->pc_mode) {
        // These reports carry no connection status, so every port gets its joystick here and
        // HandlePCModePacket has none to add or remove.
        for (int port = 0; port < PORTS; ++port) {
            ConnectPort(device, ctx, port);
        }
    } else {
        /* hidraw takes no report shorter than two bytes: then the command
           goes with one zero byte after it. */
        const uint8_t start[2] = {START_COMMAND, 0x00};
        if (HUX_hid_write(device->dev, start, 1) != 1 && HUX_hid_write(device->dev, start, 2) != 2) {
            HUX_LogDebug(HUX_LOG_CATEGORY_INPUT, "HIDAPI_DriverGameCube_InitDevice(): Couldn't initialize WUP-028");
            return HUX_FALSE;
        }
        HUX_Delay(START_PAUSE_MS);
        uint8_t packet[ADAPTER_REPORT_SIZE];
        // Announces the controllers found in reports that have already arrived. A port missing
        // from them is picked up later by UpdateDevice, through the same HandlePortStatus.
        ReadReports(device, packet, [&](const uint8_t *report, int size) {
            if (IsAdapterReport(report, size)) {
                for (int port = 0; port < PORTS; ++port) {
                    HandlePortStatus(device, ctx, port, report[1 + PORT_BLOCK_SIZE * port]);
                }
            }
        });
    }

    // Registered last, so a failed start leaves no watcher behind that points to the context.
    HUX_AddHintCallback(HINT_RUMBLE_BRAKE, RumbleBrakeHintChanged, ctx);
    HUX_AddHintCallback(HINT_USE_BUTTON_LABELS, LabelsHintChanged, ctx);
    return HUX_TRUE;
}

int GetDevicePlayerIndex(HUX_HIDAPI_Device *device, HUX_JoystickID id)
{
    const Context *ctx = Ctx<Context>(device);
    const int port = PortOf(ctx, id);
    // An unknown id gives the port being announced, and -1 when there is none.
    return port >= 0 ? port : ctx->announcing;
}

HUX_bool UpdateDevice(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx<Context>(device);
    uint8_t packet[READ_SIZE];
    ReadReports(device, packet, [&](const uint8_t *report, int size) {
        if (ctx->pc_mode) {
            HandlePCModePacket(ctx, report, size);
        } else {
            HandleNintendoPacket(device, ctx, report, size);
        }
    });
    // After the reads, so rumble values set since the previous pass leave in a single report.
    SendRumbleUpdate(device, ctx);
    return HUX_TRUE;
}

HUX_bool OpenJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    const Context *ctx = Ctx<Context>(device);
    // Fails for an id that no port holds, as after a disconnect.
    const int port = PortOf(ctx, joystick->instance_id);
    if (port < 0) {
        return HUX_FALSE;
    }
    joystick->nbuttons = BUTTONS;
    joystick->naxes = AXES;
    joystick->epowerlevel = ctx->wireless[port] ? HUX_JOYSTICK_POWER_UNKNOWN : HUX_JOYSTICK_POWER_WIRED;
    return HUX_TRUE;
}

int RumbleJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *joystick, uint16_t low, uint16_t high)
{
    Context *ctx = Ctx<Context>(device);
    if (ctx->pc_mode) {
        return HUX_Unsupported();
    }
    const int port = PortOf(ctx, joystick->instance_id);
    if (port < 0) {
        return HUX_SetError("Couldn't find joystick");
    }
    // Tested before rumble_allowed, which is false for a wireless port too and would blame the
    // missing cable.
    if (ctx->wireless[port]) {
        return HUX_SetError("Nintendo GameCube WaveBird controllers do not support rumble");
    }
    if (!ctx->rumble_allowed[port]) {
        return HUX_SetError("Second USB cable for WUP-028 not connected");
    }
    // The motor takes no strength, just a state. With the brake hint, low = 0 and high = 500 gives
    // off, 0 and 0 gives brake, and any low above 0 gives on. Without it, either value above 0
    // gives on.
    uint8_t value;
    if (ctx->use_rumble_brake) {
        value = low == 0 && high != 0 ? RUMBLE_OFF : low == 0 && high == 0 ? RUMBLE_BRAKE : RUMBLE_ON;
    } else {
        value = low || high ? RUMBLE_ON : RUMBLE_OFF;
    }
    // Repeating the current value queues nothing. A result of 0 means the value is recorded, not
    // that it has reached the adapter.
    if (ctx->rumble[1 + port] != value) {
        ctx->rumble[1 + port] = value;
        ctx->rumble_update = true;
    }
    return 0;
}

uint32_t GetJoystickCapabilities(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    const Context *ctx = Ctx<Context>(device);
    if (ctx->pc_mode) {
        return 0;
    }
    const int port = PortOf(ctx, joystick->instance_id);
    // Follows the latest status report, so the answer can change while the joystick is open.
    return port >= 0 && !ctx->wireless[port] && ctx->rumble_allowed[port] ? HUX_JOYCAP_RUMBLE : 0;
}

void CloseJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *)
{
    // A value recorded since the last update, such as a stop just before closing, goes out now
    // instead of waiting for the next pass.
    SendRumbleUpdate(device, Ctx<Context>(device));
}

// Removes the watchers with the same function and userdata they were added with. The context must
// still exist here, since until then a hint change can write to it.
void FreeDevice(HUX_HIDAPI_Device *device)
{
    HUX_DelHintCallback(HINT_RUMBLE_BRAKE, RumbleBrakeHintChanged, device->context);
    HUX_DelHintCallback(HINT_USE_BUTTON_LABELS, LabelsHintChanged, device->context);
}

}  // namespace

// SetDevicePlayerIndex is left to the default that ignores it, as the port decides the index.
HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverGameCube = Driver<EnablingHints<HINT_GAMECUBE>>({
    .IsSupportedDevice = IsSupportedDevice,
    .InitDevice = InitDevice,
    .GetDevicePlayerIndex = GetDevicePlayerIndex,
    .UpdateDevice = UpdateDevice,
    .OpenJoystick = OpenJoystick,
    .RumbleJoystick = RumbleJoystick,
    .GetJoystickCapabilities = GetJoystickCapabilities,
    .CloseJoystick = CloseJoystick,
    .FreeDevice = FreeDevice,
});
