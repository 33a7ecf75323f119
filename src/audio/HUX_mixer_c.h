/* Internal interface of the mixer. */
#ifndef HUX_mixer_c_h_
#define HUX_mixer_c_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* HUX_MixAudioFormat through the plain loops alone, or with the SSE2 loops
   where the format and volume allow (the processor must have SSE2); both
   give the same bytes. */
void HUX_MixAudioFormatWith(uint8_t *dst, const uint8_t *src, HUX_AudioFormat format, uint32_t len, int volume,
                            HUX_bool sse2);

#ifdef __cplusplus
}
#endif

#endif
