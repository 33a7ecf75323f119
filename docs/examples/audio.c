/* Audio without a device: a WAV file read from memory, a stream that
   resamples it, the one-shot conversion and mixing. */
#include <stdio.h>
#include <stdlib.h>

#include "HUX.h"

enum { RATE = 22050, FRAMES = 2205 };

/* A mono 16-bit PCM WAV file of a rising ramp, written with the stream
   helpers. */
static size_t WriteWAV(uint8_t *file, size_t size)
{
    HUX_RWops *out = HUX_RWFromMem(file, (int)size);
    size_t length;
    HUX_RWwrite(out, "RIFF", 4, 1);
    HUX_WriteLE32(out, 36 + FRAMES * 2);
    HUX_RWwrite(out, "WAVEfmt ", 8, 1);
    HUX_WriteLE32(out, 16);
    HUX_WriteLE16(out, 1); /* PCM */
    HUX_WriteLE16(out, 1); /* channels */
    HUX_WriteLE32(out, RATE);
    HUX_WriteLE32(out, RATE * 2);
    HUX_WriteLE16(out, 2); /* bytes per frame */
    HUX_WriteLE16(out, 16);
    HUX_RWwrite(out, "data", 4, 1);
    HUX_WriteLE32(out, FRAMES * 2);
    for (int i = 0; i < FRAMES; ++i) {
        HUX_WriteLE16(out, (uint16_t)(int16_t)(i * 10 - 11000));
    }
    length = (size_t)HUX_RWtell(out);
    HUX_RWclose(out);
    return length;
}

int main(void)
{
    static uint8_t file[8192];
    HUX_AudioSpec spec;
    HUX_AudioStream *stream;
    HUX_AudioCVT cvt;
    uint8_t *samples = NULL, *stereo;
    uint32_t length = 0;
    float *converted;
    int available, got;
    int16_t mixed[2] = {20000, -20000}, loud[2] = {20000, -20000};

    size_t size = WriteWAV(file, sizeof(file));
    /* Decodes the whole file; the buffer is freed with HUX_FreeWAV. */
    if (!HUX_LoadWAV_RW(HUX_RWFromConstMem(file, (int)size), 1, &spec, &samples, &length)) {
        printf("HUX_LoadWAV_RW failed: %s\n", HUX_GetError());
        return 1;
    }

    /* Put whole source frames in any number per call; get whole destination frames. */
    stream = HUX_NewAudioStream(spec.format, spec.channels, spec.freq, HUX_AUDIO_F32, 2, 48000);
    if (!stream || HUX_AudioStreamPut(stream, samples, (int)length) < 0 || HUX_AudioStreamFlush(stream) < 0) {
        printf("stream failed: %s\n", HUX_GetError());
        return 1;
    }
    available = HUX_AudioStreamAvailable(stream);
    converted = (float *)malloc((size_t)available);
    got = HUX_AudioStreamGet(stream, converted, available);

    /* The one-shot chain converts in place; buf must hold len * len_mult bytes. */
    HUX_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, spec.format, 2, spec.freq);
    stereo = (uint8_t *)malloc((size_t)length * (size_t)cvt.len_mult);
    HUX_memcpy(stereo, samples, length);
    cvt.buf = stereo;
    cvt.len = (int)length;
    HUX_ConvertAudio(&cvt);

    /* Mixing adds with clipping: two loud samples saturate. */
    HUX_MixAudioFormat((uint8_t *)mixed, (const uint8_t *)loud, HUX_AUDIO_S16, sizeof(mixed), HUX_MIX_MAXVOLUME);

    printf("%u Hz, %u channel(s), %u bytes; stream %d bytes of float stereo; one-shot %d bytes; mixed %d %d\n",
           (unsigned)spec.freq, (unsigned)spec.channels, (unsigned)length, got, cvt.len_cvt, mixed[0], mixed[1]);

    free(stereo);
    free(converted);
    HUX_FreeAudioStream(stream);
    HUX_FreeWAV(samples);
    return length == FRAMES * 2 && got / 8 > 4700 && got / 8 < 4900 && cvt.len_cvt == (int)length * 2 &&
            mixed[0] == 32767 && mixed[1] == -32768
        ? 0
        : 1;
}
