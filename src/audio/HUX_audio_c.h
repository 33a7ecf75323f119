/* Internal interface of the audio conversion code. */
#ifndef HUX_audio_c_h_
#define HUX_audio_c_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sample formats and specs. */
uint8_t HUX_SilenceValueForFormat(HUX_AudioFormat format);
void HUX_CalculateAudioSpec(HUX_AudioSpec *spec);
int HUX_SupportedAudioFormat(HUX_AudioFormat format);
int HUX_SupportedChannelCount(int channels);

/* Chain building and running. The checks of HUX_BuildAudioCVT on formats,
   channel counts and rates: 0, or -1 with the error text. */
int HUX_CheckAudioCVTArguments(HUX_AudioFormat src_format, int src_channels, int src_rate, HUX_AudioFormat dst_format,
                               int dst_channels, int dst_rate);
int HUX_AddAudioCVTFilter(HUX_AudioCVT *cvt, HUX_AudioCVTFilter filter);
/* Runs the next filter of the chain, if any, after one has finished. */
void HUX_RunNextAudioCVTFilter(HUX_AudioCVT *cvt, HUX_AudioFormat format);
void HUX_Convert_Byteswap(HUX_AudioCVT *cvt, HUX_AudioFormat format);

/* Sample-type converters, chosen once. */
extern HUX_AudioCVTFilter HUX_Convert_S8_to_F32;
extern HUX_AudioCVTFilter HUX_Convert_U8_to_F32;
extern HUX_AudioCVTFilter HUX_Convert_S16_to_F32;
extern HUX_AudioCVTFilter HUX_Convert_U16_to_F32;
extern HUX_AudioCVTFilter HUX_Convert_S32_to_F32;
extern HUX_AudioCVTFilter HUX_Convert_F32_to_S8;
extern HUX_AudioCVTFilter HUX_Convert_F32_to_U8;
extern HUX_AudioCVTFilter HUX_Convert_F32_to_S16;
extern HUX_AudioCVTFilter HUX_Convert_F32_to_U16;
extern HUX_AudioCVTFilter HUX_Convert_F32_to_S32;
void HUX_ChooseAudioConverters(void);

/* Channel converters: [source channels - 1][destination channels - 1], null
   on the diagonal. */
extern const HUX_AudioCVTFilter HUX_channel_converters[8][8];
void HUX_ConvertStereoToMono_SSE3(HUX_AudioCVT *cvt, HUX_AudioFormat format);
void HUX_ConvertMonoToStereo_SSE(HUX_AudioCVT *cvt, HUX_AudioFormat format);

/* Resampler. The filter tables: entry j is the weight at j / 512 input
   frames, and its difference to entry j + 1. */
constexpr int HUX_RESAMPLER_ZERO_CROSSINGS = 5;
constexpr int HUX_RESAMPLER_SAMPLES_PER_ZERO_CROSSING = 512;
constexpr int HUX_RESAMPLER_FILTER_SIZE = HUX_RESAMPLER_SAMPLES_PER_ZERO_CROSSING * HUX_RESAMPLER_ZERO_CROSSINGS + 1;
extern const float *const HUX_ResamplerFilter;
extern const float *const HUX_ResamplerFilterDifference;

/* Frames the resampler may read before the first and after the last input
   frame. */
int HUX_ResamplerPadding(int inrate, int outrate);

/* Where the next output frame of a stream lies: frame + remainder / outrate
   input frames after the start of the next input. */
typedef struct HUX_ResamplePosition {
    int64_t frame;
    int64_t remainder;
} HUX_ResamplePosition;

/* Output frames fall on outrate / gcd(inrate, outrate) positions between two
   input frames. HUX_ComputeResampleWeights fills 12 floats per position, a
   16-byte aligned table that spares the resampler computing them. */
constexpr int HUX_RESAMPLE_WEIGHTS_PER_PHASE = 12;
int HUX_ResamplePhases(int inrate, int outrate);
void HUX_ComputeResampleWeights(int inrate, int outrate, float *table);

/* Resamples interleaved float frames. lpadding and rpadding hold padframes
   frames before and after the input. Without a position the output starts
   at the first input frame and has inframes * outrate / inrate frames; with
   one, it goes on from that position up to the end of the input and the
   position moves on. Never more than outbytes are written. weights is a
   table of HUX_ComputeResampleWeights or null. Returns the bytes written. */
int HUX_ResampleAudio(int chans, int inrate, int outrate, const float *lpadding, const float *rpadding, int padframes,
                      const float *inbuf, int inbuflen, float *outbuf, int outbuflen, const float *weights,
                      HUX_ResamplePosition *position);

/* Chain filter for the given channel count (1, 2, 4, 6 or 8), else null. */
HUX_AudioCVTFilter HUX_ChooseCVTResampler(int channels);

#ifdef __cplusplus
}
#endif

#endif
