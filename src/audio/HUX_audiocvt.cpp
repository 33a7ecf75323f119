/* Audio formats and the one-shot conversion chain. */
#include "HUX_internal.h"

#include "HUX_audio_c.h"

#include <cstring>

#include "HUX_byteswap.h"

namespace {

// Flag bit for big-endian samples. Masking it off compares two formats regardless of byte order;
// flipping it gives the byte-swapped format.
constexpr HUX_AudioFormat FORMAT_BIG_ENDIAN = 0x1000;

int BytesPerSample(HUX_AudioFormat format)
{
    return HUX_AUDIO_BITSIZE(format) / 8;
}

}  // namespace

// The byte that fills a buffer with silence. For unsigned 16-bit samples a repeated 0x80 gives
// 0x8080, close to the midpoint 0x8000 and the same in either byte order.
uint8_t HUX_SilenceValueForFormat(HUX_AudioFormat format)
{
    switch (format) {
    case HUX_AUDIO_U8:
    case HUX_AUDIO_U16LSB:
    case HUX_AUDIO_U16MSB: return 0x80;
    default: return 0x00;
    }
}

// Derives silence and the buffer size in bytes from format, channels and samples, which must be
// set first. Two-byte stereo with 4096 samples gives 2 * 2 * 4096 = 16384.
void HUX_CalculateAudioSpec(HUX_AudioSpec *spec)
{
    spec->silence = HUX_SilenceValueForFormat(spec->format);
    spec->size = (uint32_t)BytesPerSample(spec->format) * spec->channels * spec->samples;
}

int HUX_SupportedAudioFormat(HUX_AudioFormat format)
{
    switch (format) {
    case HUX_AUDIO_U8:
    case HUX_AUDIO_S8:
    case HUX_AUDIO_U16LSB:
    case HUX_AUDIO_S16LSB:
    case HUX_AUDIO_U16MSB:
    case HUX_AUDIO_S16MSB:
    case HUX_AUDIO_S32LSB:
    case HUX_AUDIO_S32MSB:
    case HUX_AUDIO_F32LSB:
    case HUX_AUDIO_F32MSB: return 1;
    default: return 0;
    }
}

// The range matches HUX_channel_converters, which is indexed with the count minus 1.
int HUX_SupportedChannelCount(int channels)
{
    return channels >= 1 && channels <= 8;
}

// Appends to the chain. While a chain is built, filter_index is the number of filters in it; the
// null kept after the last one ends the run.
int HUX_AddAudioCVTFilter(HUX_AudioCVT *cvt, HUX_AudioCVTFilter filter)
{
    if (cvt->filter_index >= HUX_AUDIOCVT_MAX_FILTERS) {
        return HUX_SetError("Too many filters needed for conversion, exceeded maximum of %d", HUX_AUDIOCVT_MAX_FILTERS);
    }
    HUX_assert(filter != nullptr);
    cvt->filters[cvt->filter_index++] = filter;
    cvt->filters[cvt->filter_index] = nullptr;
    return 0;
}

// Each filter calls this as its last step, so the chain runs as nested calls. While running,
// filter_index is the position of the current filter, and format describes the data as that filter
// left it.
void HUX_RunNextAudioCVTFilter(HUX_AudioCVT *cvt, HUX_AudioFormat format)
{
    const int next = ++cvt->filter_index;
    if (next < HUX_AUDIOCVT_MAX_FILTERS + 1 && cvt->filters[next]) {
        cvt->filters[next](cvt, format);
    }
}

namespace {

// Copies through memcpy, so p needs no alignment. Bytes after the last whole unit stay as they
// are.
template <typename T>
void SwapUnits(uint8_t *p, int len)
{
    for (int i = 0; i < len / (int)sizeof(T); ++i, p += sizeof(T)) {
        T v;
        std::memcpy(&v, p, sizeof(T));
        v = hux::ByteSwap(v);
        std::memcpy(p, &v, sizeof(T));
    }
}

}  // namespace

// Swaps in place with the length unchanged, and hands on the format with its byte-order bit
// flipped, so the next filter sees what the data now is. 8-bit formats must not get here; the
// builders never add this filter for them.
void HUX_Convert_Byteswap(HUX_AudioCVT *cvt, HUX_AudioFormat format)
{
    switch (HUX_AUDIO_BITSIZE(format)) {
    case 16: SwapUnits<uint16_t>(cvt->buf, cvt->len_cvt); break;
    case 32: SwapUnits<uint32_t>(cvt->buf, cvt->len_cvt); break;
    case 64: SwapUnits<uint64_t>(cvt->buf, cvt->len_cvt); break;
    default: HUX_assert(!"unhandled byteswap datatype!"); break;
    }
    HUX_RunNextAudioCVTFilter(cvt, (HUX_AudioFormat)(format ^ FORMAT_BIG_ENDIAN));
}

namespace {

/* Converters to and from float, by the format without its big-endian bit. */
struct TypeConverters {
    HUX_AudioFormat format;
    // Addresses of the converter variables, not their values: the variables are filled by
    // HUX_ChooseAudioConverters, and a copy in this table could miss that choice.
    HUX_AudioCVTFilter *to_float;
    HUX_AudioCVTFilter *from_float;
};

const TypeConverters TYPE_CONVERTERS[] = {
    {HUX_AUDIO_S8, &HUX_Convert_S8_to_F32, &HUX_Convert_F32_to_S8},
    {HUX_AUDIO_U8, &HUX_Convert_U8_to_F32, &HUX_Convert_F32_to_U8},
    {HUX_AUDIO_S16, &HUX_Convert_S16_to_F32, &HUX_Convert_F32_to_S16},
    {HUX_AUDIO_U16, &HUX_Convert_U16_to_F32, &HUX_Convert_F32_to_U16},
    {HUX_AUDIO_S32, &HUX_Convert_S32_to_F32, &HUX_Convert_F32_to_S32},
};

// Finds the row for either byte order. Float formats have no row and give null, so callers test
// for float first.
const TypeConverters *FindTypeConverters(HUX_AudioFormat format)
{
    for (const TypeConverters &t : TYPE_CONVERTERS) {
        if (t.format == (format & ~FORMAT_BIG_ENDIAN)) {
            return &t;
        }
    }
    return nullptr;
}

// Reads the converter variable at the time of the call, so HUX_ChooseAudioConverters must have run
// before.
HUX_AudioCVTFilter ConverterToFloat(HUX_AudioFormat format)
{
    const TypeConverters *t = FindTypeConverters(format);
    return t ? *t->to_float : nullptr;
}

HUX_AudioCVTFilter ConverterFromFloat(HUX_AudioFormat format)
{
    const TypeConverters *t = FindTypeConverters(format);
    return t ? *t->from_float : nullptr;
}

bool NeedsByteswap(HUX_AudioFormat format)
{
    return HUX_AUDIO_ISBIGENDIAN(format) && HUX_AUDIO_BITSIZE(format) > 8;
}

// Adds the filters that bring the source to native float: 1 if there were any, 0 if none were
// needed, -1 on error. The swap comes first because the converters expect native order.
int BuildAudioTypeCVTToFloat(HUX_AudioCVT *cvt, HUX_AudioFormat src_fmt)
{
    int retval = 0;
    if (NeedsByteswap(src_fmt)) {
        if (HUX_AddAudioCVTFilter(cvt, HUX_Convert_Byteswap) < 0) {
            return -1;
        }
        retval = 1;
    }
    if (!HUX_AUDIO_ISFLOAT(src_fmt)) {
        const int bits = HUX_AUDIO_BITSIZE(src_fmt);
        HUX_AudioCVTFilter filter = ConverterToFloat(src_fmt);
        if (!filter) {
            return HUX_SetError("No conversion from source format to float available");
        }
        if (HUX_AddAudioCVTFilter(cvt, filter) < 0) {
            return -1;
        }
        // Widening grows the data: 8-bit samples by 4, 16-bit ones by 2. len_mult is the buffer
        // size needed in multiples of the input, len_ratio the expected final length.
        if (bits < 32) {
            const int mult = 32 / bits;
            cvt->len_mult *= mult;
            cvt->len_ratio *= mult;
        }
        retval = 1;
    }
    return retval;
}

// Reverse of BuildAudioTypeCVTToFloat: converts first, then swaps.
int BuildAudioTypeCVTFromFloat(HUX_AudioCVT *cvt, HUX_AudioFormat dst_fmt)
{
    int retval = 0;
    if (!HUX_AUDIO_ISFLOAT(dst_fmt)) {
        const int bits = HUX_AUDIO_BITSIZE(dst_fmt);
        HUX_AudioCVTFilter filter = ConverterFromFloat(dst_fmt);
        if (!filter) {
            return HUX_SetError("No conversion from float to format 0x%.4x available", dst_fmt);
        }
        if (HUX_AddAudioCVTFilter(cvt, filter) < 0) {
            return -1;
        }
        // Only the final length shrinks. len_mult stays, because the buffer still had to hold the
        // wider floats earlier in the chain.
        if (bits < 32) {
            cvt->len_ratio /= (32 / bits);
        }
        retval = 1;
    }
    if (NeedsByteswap(dst_fmt)) {
        if (HUX_AddAudioCVTFilter(cvt, HUX_Convert_Byteswap) < 0) {
            return -1;
        }
        retval = 1;
    }
    return retval;
}

/* The rates ride in the two last filter slots of a resampling chain. */
constexpr int SRC_RATE_SLOT = 8;
constexpr int DST_RATE_SLOT = 9;
// Keeps the chain and its closing null clear of the rate slots. At most four filters are present
// once the resampler is added, and two more can follow.
constexpr int MAX_RESAMPLE_CHAIN = 6;

// Adds the resampler, which runs after the channel converter and so works on dst_channels. With 3,
// 5 or 7 channels there is no filter, and a change of rate fails.
int BuildAudioResampleCVT(HUX_AudioCVT *cvt, int dst_channels, int src_rate, int dst_rate)
{
    if (src_rate == dst_rate) {
        return 0;
    }
    HUX_AudioCVTFilter filter = HUX_ChooseCVTResampler(dst_channels);
    if (!filter) {
        return HUX_SetError("No conversion available for these rates");
    }
    if (HUX_AddAudioCVTFilter(cvt, filter) < 0) {
        return -1;
    }
    if (cvt->filter_index > MAX_RESAMPLE_CHAIN) {
        return HUX_SetError("Too many filters needed for conversion, exceeded maximum of %d", MAX_RESAMPLE_CHAIN + 1);
    }
    // Numbers stored as pointers, never called; ResampleCVT casts them back.
    cvt->filters[SRC_RATE_SLOT] = (HUX_AudioCVTFilter)(uintptr_t)(int64_t)src_rate;
    cvt->filters[DST_RATE_SLOT] = (HUX_AudioCVTFilter)(uintptr_t)(int64_t)dst_rate;

    // From 44100 to 48000 the ratio is about 1.088: len_ratio takes it as it is, while len_mult
    // takes it rounded up to 2. Going down, the output is no longer than the input and needs no
    // such factor.
    if (src_rate < dst_rate) {
        const double mult = (double)dst_rate / src_rate;
        cvt->len_mult *= (int)HUX_ceil(mult);
        cvt->len_ratio *= mult;
    } else {
        cvt->len_ratio /= (double)src_rate / dst_rate;
    }
    /* The resampler writes behind its input in the same buffer. */
    cvt->len_mult *= 2;
    return 1;
}

}  // namespace

// Stops at the first bad argument, which decides the error text. The highest accepted rate is
// 0x3FFFFE.
int HUX_CheckAudioCVTArguments(HUX_AudioFormat src_format, int src_channels, int src_rate, HUX_AudioFormat dst_format,
                               int dst_channels, int dst_rate)
{
    if (!HUX_SupportedAudioFormat(src_format)) {
        return HUX_SetError("Invalid source format");
    }
    if (!HUX_SupportedAudioFormat(dst_format)) {
        return HUX_SetError("Invalid destination format");
    }
    if (!HUX_SupportedChannelCount(src_channels)) {
        return HUX_SetError("Invalid source channels");
    }
    if (!HUX_SupportedChannelCount(dst_channels)) {
        return HUX_SetError("Invalid destination channels");
    }
    if (src_rate <= 0) {
        return HUX_SetError("Source rate is equal to or less than zero");
    }
    if (dst_rate <= 0) {
        return HUX_SetError("Destination rate is equal to or less than zero");
    }
    if (src_rate >= 0x3FFFFF) {
        return HUX_SetError("Source rate is too high");
    }
    if (dst_rate >= 0x3FFFFF) {
        return HUX_SetError("Destination rate is too high");
    }
    return 0;
}

// Plans a conversion: 1 if filters are needed, 0 if the data can stay as it is, -1 on error. The
// caller then sets len and a buf of len * len_mult bytes and calls HUX_ConvertAudio; setting buf
// before is useless, as cvt is zeroed here.
int HUX_BuildAudioCVT(HUX_AudioCVT *cvt, HUX_AudioFormat src_format, uint8_t src_channels, int src_rate,
                      HUX_AudioFormat dst_format, uint8_t dst_channels, int dst_rate)
{
    if (!cvt) {
        return HUX_InvalidParamError("cvt");
    }
    HUX_zerop(cvt);

    if (HUX_CheckAudioCVTArguments(src_format, src_channels, src_rate, dst_format, dst_channels, dst_rate) < 0) {
        return -1;
    }

    cvt->src_format = src_format;
    cvt->dst_format = dst_format;
    cvt->needed = 0;
    cvt->filter_index = 0;
    cvt->len_mult = 1;
    cvt->len_ratio = 1.0;
    cvt->rate_incr = (double)dst_rate / (double)src_rate;

    HUX_ChooseAudioConverters();

    // With equal rates and channels, formats that differ only in byte order need a single swap and
    // no detour through float.
    if (src_rate == dst_rate && src_channels == dst_channels) {
        if (src_format == dst_format) {
            return 0;
        }
        if ((src_format & ~FORMAT_BIG_ENDIAN) == (dst_format & ~FORMAT_BIG_ENDIAN)) {
            if (HUX_AUDIO_BITSIZE(dst_format) == 8) {
                return 0;
            }
            if (HUX_AddAudioCVTFilter(cvt, HUX_Convert_Byteswap) < 0) {
                return -1;
            }
            cvt->needed = 1;
            return 1;
        }
    }

    // From here the order is fixed: to float, channels, rate, then the target format, since the
    // middle steps work on native float only.
    if (BuildAudioTypeCVTToFloat(cvt, src_format) < 0) {
        return -1;
    }

    HUX_AudioCVTFilter channel_converter = HUX_channel_converters[src_channels - 1][dst_channels - 1];
    if ((channel_converter == nullptr) != (src_channels == dst_channels)) {
        return HUX_SetError("Invalid channel combination");
    }
    if (channel_converter) {
        if (src_channels == 2 && dst_channels == 1 && HUX_HasSSE3()) {
            channel_converter = HUX_ConvertStereoToMono_SSE3;
        } else if (src_channels == 1 && dst_channels == 2 && HUX_HasSSE()) {
            channel_converter = HUX_ConvertMonoToStereo_SSE;
        }
        if (HUX_AddAudioCVTFilter(cvt, channel_converter) < 0) {
            return -1;
        }
        if (dst_channels > src_channels) {
            // Rounded up so that the buffer is never short: 8-bit samples from 6 to 8 channels
            // need 4 * 8 / 6 = 5.33, hence 6.
            cvt->len_mult = (cvt->len_mult * dst_channels + src_channels - 1) / src_channels;
        }
        cvt->len_ratio = cvt->len_ratio * dst_channels / src_channels;
    }

    if (BuildAudioResampleCVT(cvt, dst_channels, src_rate, dst_rate) < 0) {
        return -1;
    }
    if (BuildAudioTypeCVTFromFloat(cvt, dst_format) < 0) {
        return -1;
    }

    cvt->needed = cvt->filter_index != 0;
    return cvt->needed;
}

// Runs the chain in place; the result is the first len_cvt bytes of buf. Without filters it
// succeeds and leaves the data alone.
int HUX_ConvertAudio(HUX_AudioCVT *cvt)
{
    if (!cvt) {
        return HUX_InvalidParamError("cvt");
    }
    if (!cvt->buf) {
        return HUX_SetError("No buffer allocated for conversion");
    }
    cvt->len_cvt = cvt->len;
    if (!cvt->filters[0]) {
        return 0;
    }
    // Turns filter_index from the count left by the builder into a running position. Only the
    // first filter is called here; the others follow through HUX_RunNextAudioCVTFilter.
    cvt->filter_index = 0;
    cvt->filters[0](cvt, cvt->src_format);
    return 0;
}

/* Resampling filters of the chain. */
namespace {

/* Zero frames standing for the silence before and after a buffer: more than
   the filter reaches, for the widest frame. */
constexpr int ZERO_PADDING_FRAMES = 8;
const float ZERO_PADDING[ZERO_PADDING_FRAMES * 8] = {};

// Resamples from the front of the buffer into the space behind the input, because a longer output
// written in place would overwrite frames still to be read.
void ResampleCVT(HUX_AudioCVT *cvt, int chans, HUX_AudioFormat format)
{
    HUX_assert(format == HUX_AUDIO_F32SYS);
    const int inrate = (int)(intptr_t)cvt->filters[SRC_RATE_SLOT];
    const int outrate = (int)(intptr_t)cvt->filters[DST_RATE_SLOT];
    const float *src = (const float *)cvt->buf;
    const int srclen = cvt->len_cvt;
    float *dst = (float *)(cvt->buf + srclen);
    // Room left behind the input, in 64 bits because the product may exceed an int. For 4000 bytes
    // of 16-bit stereo from 44100 to 48000, len_mult is 8 and the float input 8000 bytes, leaving
    // 24000.
    const int64_t capacity = (int64_t)cvt->len * cvt->len_mult - srclen;
    const int dstlen =
        HUX_ResampleAudio(chans, inrate, outrate, ZERO_PADDING, ZERO_PADDING, ZERO_PADDING_FRAMES, src, srclen, dst,
                          capacity > 0x7FFFFFFF ? 0x7FFFFFFF : (int)capacity, nullptr, nullptr);
    cvt->len_cvt = dstlen;
    // The next filter reads from the start of buf. The areas overlap when the output is longer
    // than the input, hence memmove.
    HUX_memmove(cvt->buf, dst, dstlen);
    HUX_RunNextAudioCVTFilter(cvt, format);
}

// A filter is not told the channel count, so each count gets a function of its own.
template <int CHANNELS>
void ResampleCVTChannels(HUX_AudioCVT *cvt, HUX_AudioFormat format)
{
    ResampleCVT(cvt, CHANNELS, format);
}

}  // namespace

HUX_AudioCVTFilter HUX_ChooseCVTResampler(int channels)
{
    switch (channels) {
    case 1: return ResampleCVTChannels<1>;
    case 2: return ResampleCVTChannels<2>;
    case 4: return ResampleCVTChannels<4>;
    case 6: return ResampleCVTChannels<6>;
    case 8: return ResampleCVTChannels<8>;
    default: return nullptr;
    }
}
