/* Audio sample formats and the format record shared by devices, conversion
   and the WAV reader. */
#ifndef HUX_audio_types_h_
#define HUX_audio_types_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bits 0-7: bits per sample; 0x100 float; 0x1000 big-endian; 0x8000 signed. */
typedef uint16_t HUX_AudioFormat;

#define HUX_AUDIO_U8 0x0008
#define HUX_AUDIO_S8 0x8008
#define HUX_AUDIO_U16LSB 0x0010
#define HUX_AUDIO_S16LSB 0x8010
#define HUX_AUDIO_U16MSB 0x1010
#define HUX_AUDIO_S16MSB 0x9010
#define HUX_AUDIO_U16 HUX_AUDIO_U16LSB
#define HUX_AUDIO_S16 HUX_AUDIO_S16LSB
#define HUX_AUDIO_S32LSB 0x8020
#define HUX_AUDIO_S32MSB 0x9020
#define HUX_AUDIO_S32 HUX_AUDIO_S32LSB
#define HUX_AUDIO_F32LSB 0x8120
#define HUX_AUDIO_F32MSB 0x9120
#define HUX_AUDIO_F32 HUX_AUDIO_F32LSB
#define HUX_AUDIO_U16SYS HUX_AUDIO_U16LSB
#define HUX_AUDIO_S16SYS HUX_AUDIO_S16LSB
#define HUX_AUDIO_S32SYS HUX_AUDIO_S32LSB
#define HUX_AUDIO_F32SYS HUX_AUDIO_F32LSB

#define HUX_AUDIO_BITSIZE(x) ((x)&0xFF)
#define HUX_AUDIO_ISFLOAT(x) ((x)&0x100)
#define HUX_AUDIO_ISBIGENDIAN(x) ((x)&0x1000)
#define HUX_AUDIO_ISSIGNED(x) ((x)&0x8000)

/* Fills or drains len bytes of a device buffer. */
typedef void (*HUX_AudioCallback)(void *userdata, uint8_t *stream, int len);

/* A device or file format: rate in Hz, sample format, channels, the silence byte, frames per
   buffer and its bytes; the callback and its data of a device. */
typedef struct HUX_AudioSpec {
    int freq;
    HUX_AudioFormat format;
    uint8_t channels;
    uint8_t silence;
    uint16_t samples;
    uint16_t padding;
    uint32_t size;
    HUX_AudioCallback callback;
    void *userdata;
} HUX_AudioSpec;

#ifdef __cplusplus
}
#endif

#endif
