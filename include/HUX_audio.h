/* Audio conversion: the one-shot conversion chain, audio streams and mixing.
   Sample formats and HUX_AudioSpec are in HUX_audio_types.h. */
#ifndef HUX_audio_h_
#define HUX_audio_h_

#include "HUX_stdinc.h"
#include "HUX_audio_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- One-shot conversion ---------------------------------------------- */

struct HUX_AudioCVT;

/* One step of a conversion chain: converts cvt->buf in place from format,
   then runs the next filter of the chain. */
typedef void (*HUX_AudioCVTFilter)(struct HUX_AudioCVT *cvt, HUX_AudioFormat format);

#define HUX_AUDIOCVT_MAX_FILTERS 9

/* Filled by HUX_BuildAudioCVT. The caller sets buf and len, with buf holding
   at least len * len_mult bytes; after HUX_ConvertAudio buf holds len_cvt
   bytes of converted data. Packed, so that every compiler sees one layout. */
typedef struct HUX_AudioCVT {
    int needed; /* 1 when the chain holds a filter */
    HUX_AudioFormat src_format;
    HUX_AudioFormat dst_format;
    double rate_incr; /* destination rate / source rate */
    uint8_t *buf;
    int len;          /* bytes of source data in buf */
    int len_cvt;      /* bytes of converted data in buf */
    int len_mult;     /* buf must hold len * len_mult bytes */
    double len_ratio; /* len_cvt is about len * len_ratio */
    HUX_AudioCVTFilter filters[HUX_AUDIOCVT_MAX_FILTERS + 1];
    int filter_index;
} __attribute__((packed)) HUX_AudioCVT;

/* Returns 1 when a conversion is needed, 0 when the formats agree, -1 on
   error. */
extern HUX_DECLSPEC int HUX_BuildAudioCVT(HUX_AudioCVT *cvt, HUX_AudioFormat src_format, uint8_t src_channels,
                                          int src_rate, HUX_AudioFormat dst_format, uint8_t dst_channels, int dst_rate);
/* Runs the chain over cvt->buf in place; 0, or -1 without a buffer. Afterwards buf holds len_cvt
   bytes. */
extern HUX_DECLSPEC int HUX_ConvertAudio(HUX_AudioCVT *cvt);

/* ---- Audio streams ---------------------------------------------------- */

/* Converts audio that is put in pieces of whole source frames, any number
   of them at a time; the result is read in whole destination frames. With
   two rates the last frames put are held back until more arrive or the
   stream is flushed. */
typedef struct HUX_AudioStream HUX_AudioStream;

/* A stream between the two formats, or NULL with the error text. */
extern HUX_DECLSPEC HUX_AudioStream *HUX_NewAudioStream(uint16_t src_format, uint8_t src_channels, int src_rate,
                                                        uint16_t dst_format, uint8_t dst_channels, int dst_rate);
/* Adds len bytes of source audio; 0, or -1 when len is not a whole number
   of source frames ("Can't add partial sample frames"). */
extern HUX_DECLSPEC int HUX_AudioStreamPut(HUX_AudioStream *stream, const void *buf, int len);
/* Moves up to len bytes of converted audio into buf; the bytes moved, or -1
   when len is not a whole number of destination frames. */
extern HUX_DECLSPEC int HUX_AudioStreamGet(HUX_AudioStream *stream, void *buf, int len);
/* Bytes of converted audio ready to get; 0 for a NULL stream. */
extern HUX_DECLSPEC int HUX_AudioStreamAvailable(HUX_AudioStream *stream);
/* Converts what is held back, as if silence followed; 0 or -1. */
extern HUX_DECLSPEC int HUX_AudioStreamFlush(HUX_AudioStream *stream);
/* Drops converted and held-back audio and the resampler's history. */
extern HUX_DECLSPEC void HUX_AudioStreamClear(HUX_AudioStream *stream);
/* Frees the stream; NULL is ignored. */
extern HUX_DECLSPEC void HUX_FreeAudioStream(HUX_AudioStream *stream);

/* ---- Mixing ----------------------------------------------------------- */

#define HUX_MIX_MAXVOLUME 128

/* Adds len bytes of src, scaled by volume / 128, into dst, clipping to the
   format's range. */
extern HUX_DECLSPEC void HUX_MixAudioFormat(uint8_t *dst, const uint8_t *src, HUX_AudioFormat format, uint32_t len,
                                            int volume);

#ifdef __cplusplus
}
#endif

#endif
