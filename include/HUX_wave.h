/* RIFF WAVE files: read only. */
#ifndef HUX_wave_h_
#define HUX_wave_h_

#include "HUX_stdinc.h"
#include "HUX_audio_types.h"
#include "HUX_rwops.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HUX_HINT_WAVE_RIFF_CHUNK_SIZE "HUX_WAVE_RIFF_CHUNK_SIZE"
#define HUX_HINT_WAVE_TRUNCATION "HUX_WAVE_TRUNCATION"
#define HUX_HINT_WAVE_FACT_CHUNK "HUX_WAVE_FACT_CHUNK"

/* Decodes the whole file into one new buffer (free it with HUX_FreeWAV) and
   describes it in spec; returns spec, or NULL on failure. Closes src when
   freesrc is non-zero. */
extern HUX_DECLSPEC HUX_AudioSpec *HUX_LoadWAV_RW(HUX_RWops *src, int freesrc, HUX_AudioSpec *spec, uint8_t **audio_buf,
                                                  uint32_t *audio_len);
/* Frees a buffer of HUX_LoadWAV_RW; NULL is ignored. */
extern HUX_DECLSPEC void HUX_FreeWAV(uint8_t *audio_buf);

#ifdef __cplusplus
}
#endif

#endif
