/* The Switch controller driver's per-device state, shared by its protocol
   and set-up (HUX_hidapi_switch.cpp) and its input decoders
   (HUX_hidapi_switch_input.cpp). */
#ifndef HUX_hidapi_switch_h_
#define HUX_hidapi_switch_h_

#include "HUX_hidapi_exchange.h"

namespace hidapi_switch {

/* The controller-type byte of the device-info answers. */
enum ControllerType : int {
    kTypeUnknown = 0,
    kTypeJoyConLeft = 1,
    kTypeJoyConRight = 2,
    kTypeProController = 3,
    kTypeNESLeft = 9,
    kTypeNESRight = 10,
    kTypeSNES = 11,
    kTypeN64 = 12,
    kTypeSEGAGenesis = 13,
};

/* Input report ids. */
constexpr uint8_t kReportSubcommandReply = 0x21;
constexpr uint8_t kReportFullState = 0x30;
constexpr uint8_t kReportSimpleState = 0x3F;
constexpr uint8_t kReportUSBReply = 0x81;

constexpr int kReadBufferSize = 64;
constexpr int kFullStateSize = 48;   /* report 0x30 after its id */
constexpr int kSimpleStateSize = 11; /* report 0x3F after its id */
constexpr int kInputOnlyStateSize = 7;

struct StickCalibration {
    int16_t centre, below, above;
};
struct StickExtents {
    int16_t min, max;
};

/* Zero-allocated by InitDevice. */
struct Context {
    HUX_HIDAPI_Device *device;
    HUX_Joystick *joystick; /* while open */
    bool input_only;
    bool gamecube_form_factor;
    bool use_button_labels;
    bool player_lights;
    int player_index;
    bool synchronous_write;
    int write_attempts;
    int controller_type;
    uint8_t mac[6]; /* in the order of the serial text */
    uint8_t packet_counter; /* 0 to 15, shared by reports 0x01 and 0x10 */
    uint8_t rumble_packet[10]; /* 0x10, counter, left motor, right motor */
    uint8_t read_buffer[kReadBufferSize];
    bool rumble_active;
    uint32_t rumble_sent_tick;
    bool rumble_pending;
    bool rumble_zero_pending;
    uint16_t pending_low, pending_high; /* the strongest held back, per band */
    bool report_sensors;
    bool has_sensor_data;
    uint32_t last_input_tick;
    uint32_t last_imu_reset_tick;
    uint32_t imu_sample_tick;
    uint32_t imu_samples;
    uint32_t imu_update_interval_us;
    uint64_t timestamp_us;
    bool vertical_mode;
    uint8_t last_input_only[kInputOnlyStateSize];
    uint8_t last_simple[kSimpleStateSize];
    uint8_t last_full[kFullStateSize];
    StickCalibration stick_calibration[2][2]; /* [stick][axis] */
    StickExtents stick_extents[2][2];
    StickExtents simple_stick_extents[2][2];
    float imu_scale[6]; /* accelerometer x, y, z, gyroscope x, y, z */
};

inline bool IsClassicType(int type)
{
    return type >= kTypeNESLeft &&
           type <= kTypeSEGAGenesis;
}

/* Subcommand 0x40: the motion sensors on or off. */
bool SetIMUEnabled(Context *ctx, bool enabled);

/* Decoders of the three input reports; state is the report after its id
   (the whole report for input-only pads). */
void HandleFullControllerState(HUX_Joystick *joystick, Context *ctx, const uint8_t *state);
void HandleSimpleControllerState(HUX_Joystick *joystick, Context *ctx, const uint8_t *state);
void HandleInputOnlyControllerState(HUX_Joystick *joystick, Context *ctx, const uint8_t *state);

}  // namespace hidapi_switch

#endif
