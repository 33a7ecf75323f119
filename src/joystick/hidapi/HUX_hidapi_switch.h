/* The Switch controller driver's per-device state, shared by its protocol
   and set-up (HUX_hidapi_switch.cpp) and its input decoders
   (HUX_hidapi_switch_input.cpp). */
#ifndef HUX_hidapi_switch_h_
#define HUX_hidapi_switch_h_

#include "HUX_internal.h"

#include "HUX_hidapi_exchange.h"

namespace hidapi_switch {

/* The controller-type byte of the device-info answers. */
enum ControllerType : int {
    TYPE_UNKNOWN = 0,
    TYPE_JOY_CON_LEFT = 1,
    TYPE_JOY_CON_RIGHT = 2,
    TYPE_PRO_CONTROLLER = 3,
    TYPE_NES_LEFT = 9,
    TYPE_NES_RIGHT = 10,
    TYPE_SNES = 11,
    TYPE_N64 = 12,
    TYPE_SEGA_GENESIS = 13,
};

/* Input report ids. */
constexpr uint8_t REPORT_SUBCOMMAND_REPLY = 0x21;
constexpr uint8_t REPORT_FULL_STATE = 0x30;
constexpr uint8_t REPORT_SIMPLE_STATE = 0x3F;
constexpr uint8_t REPORT_USB_REPLY = 0x81;

constexpr int READ_BUFFER_SIZE = 64;
constexpr int FULL_STATE_SIZE = 48;   /* report 0x30 after its id */
constexpr int SIMPLE_STATE_SIZE = 11; /* report 0x3F after its id */
constexpr int INPUT_ONLY_STATE_SIZE = 7;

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
    uint8_t mac[6];            /* in the order of the serial text */
    uint8_t packet_counter;    /* 0 to 15, shared by reports 0x01 and 0x10 */
    uint8_t rumble_packet[10]; /* 0x10, counter, left motor, right motor */
    uint8_t read_buffer[READ_BUFFER_SIZE];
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
    uint8_t last_input_only[INPUT_ONLY_STATE_SIZE];
    uint8_t last_simple[SIMPLE_STATE_SIZE];
    uint8_t last_full[FULL_STATE_SIZE];
    StickCalibration stick_calibration[2][2]; /* [stick][axis] */
    StickExtents stick_extents[2][2];
    StickExtents simple_stick_extents[2][2];
    float imu_scale[6]; /* accelerometer x, y, z, gyroscope x, y, z */
};

inline bool IsClassicType(int type)
{
    return type >= TYPE_NES_LEFT && type <= TYPE_SEGA_GENESIS;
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
