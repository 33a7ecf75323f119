// Builds RIFF WAVE files in memory, byte by byte, for the reader's tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace wave_files {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes &b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

inline void Put32(Bytes &b, uint32_t v)
{
    Put16(b, uint16_t(v));
    Put16(b, uint16_t(v >> 16));
}

inline void PutId(Bytes &b, const char *id)
{
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(id[i]));
}

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A chunk with its padding byte; declared overrides the length field.
inline Bytes Chunk(const char *id, const Bytes &data, int64_t declared = -1)
{
    Bytes b;
    PutId(b, id);
    Put32(b, declared < 0 ? uint32_t(data.size()) : uint32_t(declared));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1) b.push_back(0);
    return b;
}

// "RIFF", length, "WAVE" and the chunks; riff_length overrides the length.
inline Bytes Riff(std::initializer_list<Bytes> chunks, int64_t riff_length = -1)
{
    Bytes body = Cat(chunks);
    Bytes b;
    PutId(b, "RIFF");
    Put32(b, riff_length < 0 ? uint32_t(body.size() + 4) : uint32_t(riff_length));
    PutId(b, "WAVE");
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// The 16 basic fmt bytes, then cbSize and extra when extra is given.
inline Bytes Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t block_align, uint16_t bits,
                 const Bytes *extra = nullptr)
{
    Bytes b;
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * block_align);
    Put16(b, block_align);
    Put16(b, bits);
    if (extra) {
        Put16(b, uint16_t(extra->size()));
        b.insert(b.end(), extra->begin(), extra->end());
    }
    return b;
}

// Extensible header extra: valid bits, channel mask, SubFormat GUID.
inline Bytes ExtensibleExtra(uint16_t valid_bits, uint32_t encoding, bool standard_tail = true)
{
    static const uint8_t tail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    Bytes b;
    Put16(b, valid_bits);
    Put32(b, 0x3);
    Put32(b, encoding);
    for (int i = 0; i < 12; ++i) b.push_back(standard_tail ? tail[i] : uint8_t(i + 1));
    return b;
}

inline const int16_t kMsPresets[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};

// MS ADPCM extra: samples per block, the preset pairs and any further pairs.
inline Bytes MsAdpcmExtra(uint16_t samples_per_block, std::initializer_list<std::pair<int16_t, int16_t>> more = {},
                          int presets = 7)
{
    Bytes b;
    Put16(b, samples_per_block);
    Put16(b, uint16_t(presets + more.size()));
    for (int i = 0; i < presets; ++i) {
        Put16(b, uint16_t(kMsPresets[i][0]));
        Put16(b, uint16_t(kMsPresets[i][1]));
    }
    for (auto [c1, c2] : more) {
        Put16(b, uint16_t(c1));
        Put16(b, uint16_t(c2));
    }
    return b;
}

inline Bytes U16(uint16_t v)
{
    Bytes b;
    Put16(b, v);
    return b;
}

inline Bytes U32(uint32_t v)
{
    Bytes b;
    Put32(b, v);
    return b;
}

}  // namespace wave_files
