// Buffers and signals shared by the audio tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "HUX_internal.h"
#include "audio/HUX_audio_c.h"
#include "hux_sine_fit.h"

namespace hux_test {

// A byte buffer whose data starts offset bytes past a 16-byte boundary.
class AlignedBuffer {
public:
    AlignedBuffer(size_t size, size_t offset)
        : storage_(size + 32 + offset)
    {
        uintptr_t p = (reinterpret_cast<uintptr_t>(storage_.data()) + 15) & ~uintptr_t(15);
        data_ = reinterpret_cast<uint8_t *>(p) + offset;
    }
    uint8_t *data() { return data_; }
    // Sample i as a T; the buffer may start at any byte.
    template <typename T>
    T Get(size_t i) const
    {
        T v;
        std::memcpy(&v, data_ + i * sizeof(T), sizeof(T));
        return v;
    }
    template <typename T>
    void Set(size_t i, T v)
    {
        std::memcpy(data_ + i * sizeof(T), &v, sizeof(T));
    }

private:
    std::vector<uint8_t> storage_;
    uint8_t *data_;
};

// Runs the chain for src_format/ch/rate -> dst over the given bytes and
// returns the converted bytes.
inline std::vector<uint8_t> ConvertOnce(HUX_AudioFormat sf, int sc, int sr, HUX_AudioFormat df, int dc, int dr,
                                        const std::vector<uint8_t> &in)
{
    HUX_AudioCVT cvt;
    EXPECT_GE(HUX_BuildAudioCVT(&cvt, sf, (uint8_t)sc, sr, df, (uint8_t)dc, dr), 0) << HUX_GetError();
    AlignedBuffer buf(in.size() * cvt.len_mult + 16, 0);
    if (!in.empty()) std::memcpy(buf.data(), in.data(), in.size());
    cvt.buf = buf.data();
    cvt.len = (int)in.size();
    EXPECT_EQ(HUX_ConvertAudio(&cvt), 0);
    return std::vector<uint8_t>(buf.data(), buf.data() + cvt.len_cvt);
}

template <typename T>
std::vector<uint8_t> Bytes(const std::vector<T> &v)
{
    std::vector<uint8_t> b(v.size() * sizeof(T));
    if (!b.empty()) std::memcpy(b.data(), v.data(), b.size());
    return b;
}

template <typename T>
std::vector<T> FromBytes(const std::vector<uint8_t> &b)
{
    std::vector<T> v(b.size() / sizeof(T));
    if (!v.empty()) std::memcpy(v.data(), b.data(), v.size() * sizeof(T));
    return v;
}

}  // namespace hux_test
