/* Audio streams: conversion of audio put in pieces of any size. The source
   is converted to float at the smaller channel count, resampled with the
   history of earlier pieces, then converted to the destination; the result
   waits in a data queue. */
#include "HUX_internal.h"

#include "HUX_audio_c.h"
#include "HUX_dataqueue.h"

#include <algorithm>
#include <climits>

#include "HUX_scoped.h"

namespace {

// Feeds a byte queue from puts of whole source frames: a put with nothing to convert goes straight
// to the queue, others pass in chunks through one internal put. When the rates differ, every
// output frame needs input on both sides of it, so the stream carries three things between calls:
// source bytes too few to process, converted frames held back as look-ahead, and the history
// already resampled. Output therefore lags behind input until a flush pushes silence through and
// ends the stretch. Reading only drains the queue and converts nothing.
typedef int (*ResampleFunc)(HUX_AudioStream *stream, const void *inbuf, int inbuflen, void *outbuf, int outbuflen);
typedef void (*ResetResamplerFunc)(HUX_AudioStream *stream);
typedef void (*CleanupResamplerFunc)(HUX_AudioStream *stream);

}  // namespace

// Sizes come in three units here: bytes for the buffers, samples for the resampler padding, and
// frames for the positions and segment counters. Convert through the frame sizes or
// pre_resample_channels when mixing them.
struct HUX_AudioStream {
    HUX_AudioCVT cvt_before_resampling;
    HUX_AudioCVT cvt_after_resampling;
    HUX_DataQueue *queue;
    // True until the first internal put of a stretch; while it is set, resampler_padding holds
    // nothing that belongs to the stretch and is not put in front of the input.
    HUX_bool first_run;
    // Source-format bytes waiting until they amount to one look-ahead. Between calls the filled
    // part is shorter than the buffer, because a full buffer is processed at once. The size is 0
    // and the pointer unused when the rates are equal.
    uint8_t *staging_buffer;
    int staging_buffer_size;
    int staging_buffer_filled;
    // Base as allocated; users get a pointer rounded up to 16 bytes, so only this one may be
    // passed to realloc or free. Nothing in it outlives one internal put.
    uint8_t *work_buffer_base;
    int work_buffer_len;
    int src_sample_frame_size;
    HUX_AudioFormat src_format;
    uint8_t src_channels;
    int src_rate;
    int dst_sample_frame_size;
    HUX_AudioFormat dst_format;
    uint8_t dst_channels;
    int dst_rate;
    // Destination over source rate, used only to size the output space. Frame positions are kept
    // exactly in resample_position, so rounding here cannot cause drift.
    double rate_incr;
    uint8_t pre_resample_channels;
    int packetlen;
    // Counts samples over all channels, not frames. From 48000 to 44100 Hz the padding is
    // ceil(48000 * 512 / 44100) = 558 frames, so 1116 samples in stereo.
    int resampler_padding_samples;
    // The look-ahead: the newest converted frames, not yet resampled, which go in front of the
    // next input.
    float *resampler_padding;
    // The history: the last resampled input frames, as floats, the same length as the look-ahead.
    // It supplies the frames before the start of the next input.
    void *resampler_state;
    ResampleFunc resampler_func;
    ResetResamplerFunc reset_resampler_func;
    CleanupResamplerFunc cleanup_resampler_func;

    /* Since creation, the last clear or the last flush: where the next
       resampled frame lies, source frames put and resampled frames made. */
    HUX_ResamplePosition resample_position;
    int64_t segment_frames_in;
    int64_t segment_frames_out;
    /* Weights of every phase when there are few, else null. */
    float *resample_weights;
};

namespace {

/* Source frames converted per internal put at most (or the look-ahead, when
   that is longer): keeps the work buffer small and its sizes far from
   overflow. */
constexpr int CHUNK_FRAMES = 4096;

/* Bytes of the look-ahead, the staging buffer and the work buffer must stay
   well inside an int. */
constexpr int64_t MAX_PADDING_BYTES = INT_MAX / 64;

/* Rate pairs with at most this many phases keep a table of their weights. */
constexpr int MAX_CACHED_PHASES = 1024;

// Resamples inbuflen bytes of float frames and returns the bytes written. The caller must have a
// full look-ahead lying directly after the input, since it is read as the right padding. The
// history is updated only after resampling, which still needs the old one.
int ResampleAudioStream(HUX_AudioStream *stream, const void *_inbuf, int inbuflen, void *_outbuf, int outbuflen)
{
    const float *inbuf = (const float *)_inbuf;
    float *outbuf = (float *)_outbuf;
    const int chans = stream->pre_resample_channels;
    const int padframes = stream->resampler_padding_samples / chans;
    const int framelen = chans * (int)sizeof(float);
    float *history = (float *)stream->resampler_state;
    HUX_assert(inbuf != ((const float *)outbuf));

    /* The look-ahead tail follows the input in the work buffer. */
    const int retval =
        HUX_ResampleAudio(chans, stream->src_rate, stream->dst_rate, history, inbuf + inbuflen / 4, padframes, inbuf,
                          inbuflen, outbuf, outbuflen, stream->resample_weights, &stream->resample_position);
    // Flush subtracts this count from the expected total to find how many frames it may still
    // emit.
    stream->segment_frames_out += retval / framelen;

    /* The end of this input is the history of the next. */
    const int inframes = inbuflen / framelen;
    // A first put of 600 frames with a 558-frame look-ahead resamples only 42, so the input can be
    // shorter than the history. Then the oldest 42 frames drop out, the other 516 move down and
    // the 42 new ones follow.
    if (inframes >= padframes) {
        HUX_memcpy(history, inbuf + (inframes - padframes) * chans, (size_t)padframes * framelen);
    } else {
        // The two ranges can overlap, hence memmove.
        HUX_memmove(history, history + inframes * chans, (size_t)(padframes - inframes) * framelen);
        HUX_memcpy(history + (padframes - inframes) * chans, inbuf, (size_t)inframes * framelen);
    }
    return retval;
}

// Makes the next input start as if silence came before it. The look-ahead needs no clearing,
// because ResetSegment sets first_run and it is then not read.
void ResetAudioStreamResampler(HUX_AudioStream *stream)
{
    HUX_memset(stream->resampler_state, 0, (size_t)stream->resampler_padding_samples * sizeof(float));
}

void CleanupAudioStreamResampler(HUX_AudioStream *stream)
{
    // The history and the weight table belong to the resampler and are released only here, not in
    // HUX_FreeAudioStream itself.
    HUX_free(stream->resampler_state);
    HUX_SIMDFree(stream->resample_weights);
}

/* Starts a new stretch of input at time 0. */
void ResetSegment(HUX_AudioStream *stream)
{
    // Drops the look-ahead without touching its bytes: the next put will not prepend it.
    stream->first_run = HUX_TRUE;
    stream->staging_buffer_filled = 0;
    stream->resample_position.frame = 0;
    stream->resample_position.remainder = 0;
    stream->segment_frames_in = 0;
    stream->segment_frames_out = 0;
}

// Returns the work buffer aligned to 16 bytes with room for newlen bytes, or null with the error
// set. It only grows, and a caller must not rely on old contents: after a realloc the aligned
// start may sit at a different offset from the base.
uint8_t *EnsureStreamBufferSize(HUX_AudioStream *stream, int64_t newlen)
{
    // Leaves room for the 32 extra bytes, of which rounding up uses at most 15, and keeps the
    // length within an int.
    if (newlen > INT_MAX - 32) {
        HUX_OutOfMemory();
        return nullptr;
    }
    if (newlen > stream->work_buffer_len) {
        uint8_t *ptr = (uint8_t *)HUX_realloc(stream->work_buffer_base, (size_t)newlen + 32);
        if (!ptr) {
            HUX_OutOfMemory();
            return nullptr;
        }
        stream->work_buffer_base = ptr;
        stream->work_buffer_len = (int)newlen;
    }
    return (uint8_t *)(((uintptr_t)stream->work_buffer_base + 15) & ~(uintptr_t)15);
}

bool SameRate(const HUX_AudioStream *stream)
{
    return stream->src_rate == stream->dst_rate;
}

// Converts one piece and queues the result. When the rates differ, buf must hold at least one
// look-ahead of frames, or there would be too little to hold back. A non-null maxputbytes caps the
// bytes queued and is reduced by them, so one limit can span several calls.
int AudioStreamPutInternal(HUX_AudioStream *stream, const void *buf, int buflen, int *maxputbytes)
{
    const int neededpaddingbytes = stream->resampler_padding_samples * (int)sizeof(float);
    const int paddingbytes = stream->first_run ? 0 : neededpaddingbytes;
    stream->first_run = HUX_FALSE;

    // The buffer is laid out as look-ahead, converted input, then resampled output. Each
    // conversion works in place, so its len_mult growth must be counted before anything is
    // written.
    int64_t workbuflen = buflen;
    if (stream->cvt_before_resampling.needed) {
        workbuflen *= stream->cvt_before_resampling.len_mult;
    }
    int64_t resamplebuflen = 0;
    if (!SameRate(stream)) {
        const int framesize = stream->pre_resample_channels * (int)sizeof(float);
        const int64_t frames = workbuflen / framesize;
        // Rounded up with one frame spare: 4096 frames from 44100 to 48000 Hz give 4458.2, so 4460
        // are reserved. Too little space would cut the output short.
        resamplebuflen = ((int64_t)HUX_ceil((double)frames * stream->rate_incr) + 1) * framesize;
        workbuflen += resamplebuflen;
    }
    if (stream->cvt_after_resampling.needed) {
        workbuflen *= stream->cvt_after_resampling.len_mult;
    }
    workbuflen += neededpaddingbytes;

    uint8_t *workbuf = EnsureStreamBufferSize(stream, workbuflen);
    if (!workbuf) {
        return -1;
    }

    // The input starts behind the gap for the look-ahead, so it can be converted in place before
    // the look-ahead is copied in front.
    uint8_t *resamplebuf = workbuf + paddingbytes;
    HUX_memcpy(resamplebuf, buf, (size_t)buflen);

    if (stream->cvt_before_resampling.needed) {
        stream->cvt_before_resampling.buf = resamplebuf;
        stream->cvt_before_resampling.len = buflen;
        if (HUX_ConvertAudio(&stream->cvt_before_resampling) == -1) {
            return -1;
        }
        buflen = stream->cvt_before_resampling.len_cvt;
    }

    uint8_t *output = workbuf;
    if (!SameRate(stream)) {
        if (paddingbytes) {
            // Must precede the copy back into resampler_padding below, which overwrites these
            // frames.
            HUX_memcpy(workbuf, stream->resampler_padding, (size_t)paddingbytes);
            buflen += paddingbytes;
        }
        HUX_assert(buflen >= neededpaddingbytes);
        /* Hold back the tail as the next call's look-ahead. */
        HUX_memcpy(stream->resampler_padding, workbuf + (buflen - neededpaddingbytes), (size_t)neededpaddingbytes);
        output = workbuf + buflen;
        // A first put of exactly one look-ahead has nothing to resample yet; all of it is held
        // back.
        if (buflen > neededpaddingbytes) {
            buflen = stream->resampler_func(stream, workbuf, buflen - neededpaddingbytes, output, (int)resamplebuflen);
        } else {
            buflen = 0;
        }
    }

    if (stream->cvt_after_resampling.needed && buflen > 0) {
        stream->cvt_after_resampling.buf = output;
        stream->cvt_after_resampling.len = buflen;
        if (HUX_ConvertAudio(&stream->cvt_after_resampling) == -1) {
            return -1;
        }
        buflen = stream->cvt_after_resampling.len_cvt;
    }

    // Trims the silence a flush adds: whatever exceeds the limit is dropped here.
    if (maxputbytes) {
        buflen = std::min(buflen, *maxputbytes);
        *maxputbytes -= buflen;
    }
    return buflen > 0 ? HUX_WriteToDataQueue(stream->queue, output, (size_t)buflen) : 0;
}

/* Samples of value 0: zero bytes are full scale in the unsigned formats. */
void FillWithSilence(uint8_t *buf, int len, HUX_AudioFormat format)
{
    HUX_memset(buf, 0, (size_t)len);
    if (!HUX_AUDIO_ISSIGNED(format)) {
        const int size = HUX_AUDIO_BITSIZE(format) / 8;
        // Byte index of the most significant byte of a sample. Setting it to 0x80 gives the
        // midpoint: unsigned 16-bit little-endian becomes 00 80, which is 32768. With 8-bit
        // samples every byte is set.
        const int high = HUX_AUDIO_ISBIGENDIAN(format) ? 0 : size - 1;
        for (int i = high; i < len; i += size) {
            buf[i] = 0x80;
        }
    }
}

/* Puts a run of at least a look-ahead's worth of source frames, in chunks
   that each carry that much. */
int AudioStreamPutChunked(HUX_AudioStream *stream, const uint8_t *buf, int len)
{
    // Stopping below two chunks leaves the last put at least one chunk long whenever the loop ran.
    // With 4096-frame chunks, 10000 frames go as 4096 and 5904, never leaving a remainder shorter
    // than the look-ahead.
    const int chunk = std::max(CHUNK_FRAMES * stream->src_sample_frame_size, stream->staging_buffer_size);
    while (len >= 2 * chunk) {
        if (AudioStreamPutInternal(stream, buf, chunk, nullptr) < 0) {
            return -1;
        }
        buf += chunk;
        len -= chunk;
    }
    return AudioStreamPutInternal(stream, buf, len, nullptr);
}

}  // namespace

// Returns null with nothing left allocated on failure. Equal rates need a single conversion and no
// resampler; different rates convert to float, resample, then convert to the destination.
HUX_AudioStream *HUX_NewAudioStream(uint16_t src_format, uint8_t src_channels, int src_rate, uint16_t dst_format,
                                    uint8_t dst_channels, int dst_rate)
{
    /* Checked first: the sizes below divide by the channel count and the
       rates. */
    if (HUX_CheckAudioCVTArguments(src_format, src_channels, src_rate, dst_format, dst_channels, dst_rate) < 0) {
        return nullptr;
    }
    const uint8_t pre_resample_channels = std::min(src_channels, dst_channels);
    const int src_frame_size = (HUX_AUDIO_BITSIZE(src_format) / 8) * src_channels;
    const int64_t padding_frames = HUX_ResamplerPadding(src_rate, dst_rate);
    // The same number of frames is stored both in the source format and as floats, so the larger
    // frame size decides.
    if (padding_frames * std::max(src_frame_size, pre_resample_channels * (int)sizeof(float)) > MAX_PADDING_BYTES) {
        HUX_SetError("Source rate is too high for the destination rate");
        return nullptr;
    }

    HUX_AudioStream *retval = hux::HeapObject<HUX_AudioStream>();
    if (!retval) {
        return nullptr;
    }
    retval->pre_resample_channels = pre_resample_channels;
    retval->first_run = HUX_TRUE;
    retval->src_sample_frame_size = src_frame_size;
    retval->src_format = src_format;
    retval->src_channels = src_channels;
    retval->src_rate = src_rate;
    retval->dst_sample_frame_size = (HUX_AUDIO_BITSIZE(dst_format) / 8) * dst_channels;
    retval->dst_format = dst_format;
    retval->dst_channels = dst_channels;
    retval->dst_rate = dst_rate;
    retval->packetlen = 4096;
    retval->rate_incr = (double)dst_rate / (double)src_rate;

    retval->resampler_padding_samples = (int)padding_frames * pre_resample_channels;
    // At equal rates the padding is 0 samples; asking for at least one keeps a null result an
    // unambiguous failure.
    retval->resampler_padding =
        (float *)HUX_calloc((size_t)std::max(retval->resampler_padding_samples, 1), sizeof(float));
    if (!retval->resampler_padding) {
        HUX_FreeAudioStream(retval);
        HUX_OutOfMemory();
        return nullptr;
    }

    // Exactly one look-ahead in source frames, the least that an internal put accepts when
    // resampling.
    retval->staging_buffer_size = (int)padding_frames * src_frame_size;
    if (retval->staging_buffer_size > 0) {
        retval->staging_buffer = (uint8_t *)HUX_malloc((size_t)retval->staging_buffer_size);
        if (!retval->staging_buffer) {
            HUX_FreeAudioStream(retval);
            HUX_OutOfMemory();
            return nullptr;
        }
    }

    // The whole conversion goes into the second stage. Both rates are passed as dst_rate, so it
    // changes only format and channels.
    if (src_rate == dst_rate) {
        retval->cvt_before_resampling.needed = HUX_FALSE;
        if (HUX_BuildAudioCVT(&retval->cvt_after_resampling, src_format, src_channels, dst_rate, dst_format,
                              dst_channels, dst_rate) < 0) {
            HUX_FreeAudioStream(retval);
            return nullptr;
        }
    } else {
        if (HUX_BuildAudioCVT(&retval->cvt_before_resampling, src_format, src_channels, src_rate, HUX_AUDIO_F32SYS,
                              pre_resample_channels, src_rate) < 0) {
            HUX_FreeAudioStream(retval);
            return nullptr;
        }
        if (!retval->resampler_func) {
            retval->resampler_state = HUX_calloc((size_t)std::max(retval->resampler_padding_samples, 1), sizeof(float));
            if (!retval->resampler_state) {
                HUX_FreeAudioStream(retval);
                HUX_OutOfMemory();
                return nullptr;
            }
            const int phases = HUX_ResamplePhases(src_rate, dst_rate);
            // From 44100 to 48000 Hz the common divisor is 300, giving 160 phases and a small
            // table. Pairs with more phases leave the pointer null, and the weights are computed
            // for each frame.
            if (phases <= MAX_CACHED_PHASES) {
                // The weights are read and written with aligned vector instructions, which plain
                // heap memory need not satisfy.
                retval->resample_weights =
                    (float *)HUX_SIMDAlloc((size_t)phases * HUX_RESAMPLE_WEIGHTS_PER_PHASE * sizeof(float));
                if (!retval->resample_weights) {
                    // The cleanup callback is not set yet, so HUX_FreeAudioStream would not
                    // release the history.
                    HUX_free(retval->resampler_state);
                    retval->resampler_state = nullptr;
                    HUX_FreeAudioStream(retval);
                    HUX_OutOfMemory();
                    return nullptr;
                }
                HUX_ComputeResampleWeights(src_rate, dst_rate, retval->resample_weights);
            }
            retval->resampler_func = ResampleAudioStream;
            retval->reset_resampler_func = ResetAudioStreamResampler;
            retval->cleanup_resampler_func = CleanupAudioStreamResampler;
        }
        if (HUX_BuildAudioCVT(&retval->cvt_after_resampling, HUX_AUDIO_F32SYS, pre_resample_channels, dst_rate,
                              dst_format, dst_channels, dst_rate) < 0) {
            HUX_FreeAudioStream(retval);
            return nullptr;
        }
    }

    retval->queue = HUX_NewDataQueue((size_t)retval->packetlen, (size_t)retval->packetlen * 2);
    if (!retval->queue) {
        HUX_FreeAudioStream(retval);
        return nullptr;
    }
    return retval;
}

// Accepts whole source frames only. Success does not mean output is available: when resampling,
// frames may remain in the staging buffer or the look-ahead.
int HUX_AudioStreamPut(HUX_AudioStream *stream, const void *buf, int len)
{
    if (!stream) {
        return HUX_InvalidParamError("stream");
    }
    if (!buf) {
        return HUX_InvalidParamError("buf");
    }
    if (len == 0) {
        return 0;
    }
    if (len < 0) {
        return HUX_InvalidParamError("len");
    }
    if ((len % stream->src_sample_frame_size) != 0) {
        return HUX_SetError("Can't add partial sample frames");
    }

    if (!stream->cvt_before_resampling.needed && !stream->cvt_after_resampling.needed && SameRate(stream)) {
        return HUX_WriteToDataQueue(stream->queue, buf, (size_t)len);
    }
    if (SameRate(stream)) {
        return AudioStreamPutChunked(stream, (const uint8_t *)buf, len);
    }

    // Counts staged frames too, since flush derives the total output length from everything put.
    stream->segment_frames_in += len / stream->src_sample_frame_size;
    const uint8_t *src = (const uint8_t *)buf;
    while (len > 0) {
        // With 558 frames needed and 300 staged, a put of 1000 first tops up with 258 and
        // processes the staging buffer; the remaining 742 then go directly from the caller's
        // buffer. Staged bytes must go first to keep the order.
        if (stream->staging_buffer_filled == 0 && len >= stream->staging_buffer_size) {
            return AudioStreamPutChunked(stream, src, len);
        }
        if (stream->staging_buffer_filled + len < stream->staging_buffer_size) {
            HUX_memcpy(stream->staging_buffer + stream->staging_buffer_filled, src, (size_t)len);
            stream->staging_buffer_filled += len;
            return 0;
        }
        const int amount = stream->staging_buffer_size - stream->staging_buffer_filled;
        HUX_assert(amount > 0);
        HUX_memcpy(stream->staging_buffer + stream->staging_buffer_filled, src, (size_t)amount);
        stream->staging_buffer_filled = 0;
        if (AudioStreamPutInternal(stream, stream->staging_buffer, stream->staging_buffer_size, nullptr) < 0) {
            return -1;
        }
        src += amount;
        len -= amount;
    }
    return 0;
}

// Ends the stretch, so that input put afterwards starts again at position 0. Nothing is pushed if
// nothing was put or the rates are equal.
int HUX_AudioStreamFlush(HUX_AudioStream *stream)
{
    if (!stream) {
        return HUX_InvalidParamError("stream");
    }
    HUX_assert((stream->dst_rate != stream->src_rate) || (stream->staging_buffer_filled == 0));

    /* Everything held back goes through the resampler with silence after it,
       up to the length the whole input of this stretch converts to. */
    if (!SameRate(stream) && (stream->staging_buffer_filled > 0 || !stream->first_run)) {
        // For 1000 frames from 44100 to 48000 Hz the total is 1088, rounded down. Frames already
        // made are subtracted, and the rest bounds both puts below.
        const int64_t total = stream->segment_frames_in * stream->dst_rate / stream->src_rate;
        const int64_t remaining = std::max<int64_t>(total - stream->segment_frames_out, 0);
        int maxbytes = (int)std::min<int64_t>(remaining * stream->dst_sample_frame_size, INT_MAX);

        if (stream->staging_buffer_filled > 0) {
            // Staged data is filled up to a full look-ahead, since a shorter piece cannot be
            // processed. The fill starts on a frame boundary, as puts take whole frames only.
            FillWithSilence(stream->staging_buffer + stream->staging_buffer_filled,
                            stream->staging_buffer_size - stream->staging_buffer_filled, stream->src_format);
            if (AudioStreamPutInternal(stream, stream->staging_buffer, stream->staging_buffer_size, &maxbytes) < 0) {
                ResetSegment(stream);
                return -1;
            }
        }
        // After the put above, or the last ordinary one, real frames still sit in the look-ahead.
        // One more look-ahead of silence pushes them through the resampler.
        FillWithSilence(stream->staging_buffer, stream->staging_buffer_size, stream->src_format);
        if (AudioStreamPutInternal(stream, stream->staging_buffer, stream->staging_buffer_size, &maxbytes) < 0) {
            ResetSegment(stream);
            return -1;
        }
    }
    ResetSegment(stream);
    return 0;
}

// Takes converted bytes from the queue, in whole destination frames, and returns the number the
// queue reports as read.
int HUX_AudioStreamGet(HUX_AudioStream *stream, void *buf, int len)
{
    if (!stream) {
        return HUX_InvalidParamError("stream");
    }
    if (!buf) {
        return HUX_InvalidParamError("buf");
    }
    if (len <= 0) {
        return 0;
    }
    if ((len % stream->dst_sample_frame_size) != 0) {
        return HUX_SetError("Can't request partial sample frames");
    }
    return (int)HUX_ReadFromDataQueue(stream->queue, buf, (size_t)len);
}

// Counts queued bytes only, not frames still held back; a null stream gives 0.
int HUX_AudioStreamAvailable(HUX_AudioStream *stream)
{
    return stream ? (int)std::min<size_t>(HUX_CountDataQueue(stream->queue), INT_MAX) : 0;
}

// Discards queued output as well as staged and held-back input, unlike a flush, which converts
// what is held back.
void HUX_AudioStreamClear(HUX_AudioStream *stream)
{
    if (!stream) {
        HUX_InvalidParamError("stream");
        return;
    }
    HUX_ClearDataQueue(stream->queue, (size_t)stream->packetlen * 2);
    if (stream->reset_resampler_func) {
        stream->reset_resampler_func(stream);
    }
    ResetSegment(stream);
}

// Accepts null. The cleanup callback reads its pointers from the stream, so it must run before the
// stream itself is freed.
void HUX_FreeAudioStream(HUX_AudioStream *stream)
{
    if (stream) {
        if (stream->cleanup_resampler_func) {
            stream->cleanup_resampler_func(stream);
        }
        HUX_FreeDataQueue(stream->queue);
        HUX_free(stream->staging_buffer);
        HUX_free(stream->work_buffer_base);
        HUX_free(stream->resampler_padding);
        HUX_free(stream);
    }
}
