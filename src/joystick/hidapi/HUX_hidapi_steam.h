/* The Steam Controller's message layer: the assembler that joins 20-byte
   feature segments into messages, and the decoder of state messages. */
#ifndef HUX_hidapi_steam_h_
#define HUX_hidapi_steam_h_

#include "HUX_internal.h"

constexpr int STEAM_SEGMENT_SIZE = 20; /* report id, header, 18 message bytes */
constexpr int STEAM_SEGMENT_PAYLOAD = 18;
constexpr int STEAM_MAX_SEGMENTS = 8;
constexpr uint8_t STEAM_REPORT_ID = 0x03;

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SteamControllerPacketAssembler {
    uint8_t buffer[STEAM_MAX_SEGMENTS * STEAM_SEGMENT_PAYLOAD + 1];
    int expected_segment; /* the segment number awaited next */
    HUX_bool is_ble;
} SteamControllerPacketAssembler;

typedef struct SteamControllerState {
    uint32_t controller_type; /* 2 after a message with a header */
    uint32_t packet_number;
    uint64_t buttons;
    int16_t left_pad_x, left_pad_y, right_pad_x, right_pad_y;
    int16_t left_stick_x, left_stick_y;
    uint16_t left_trigger, right_trigger; /* 0 to 32767 */
    int16_t accel_x, accel_y, accel_z;
    int16_t gyro_x, gyro_y, gyro_z;
    float orientation[4];
    /* What the left values were last, for messages that carry one of them. */
    int16_t prev_left_pad_x, prev_left_pad_y, prev_left_stick_x, prev_left_stick_y;
} SteamControllerState;

void HUX_Steam_InitAssembler(SteamControllerPacketAssembler *assembler, HUX_bool is_ble);
/* Adds one segment: the message length once its last segment came (the
   message is at the start of buffer), 0 for more to come or a segment that
   is not ours, -1 for a bad size or a segment out of order. */
int HUX_Steam_AddSegment(SteamControllerPacketAssembler *assembler, const uint8_t *segment, int length);
/* Decodes a message of length bytes into state: false for a message that
   is no state, or repeats the last one. */
HUX_bool HUX_Steam_DecodeState(SteamControllerState *state, const uint8_t *message, int length);

#ifdef __cplusplus
}
#endif

#endif
