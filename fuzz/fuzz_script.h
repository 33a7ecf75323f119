// The input of a target that plays a peer, read front to back as a script
// of small fields; past its end every field reads as 0.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

class FuzzScript {
public:
    FuzzScript(const uint8_t *data, size_t size)
        : p_(data)
        , end_(data + size)
    { }
    bool more() const { return p_ < end_; }
    uint8_t U8() { return p_ < end_ ? *p_++ : 0; }
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= (uint32_t)U8() << (8 * i);
        return v;
    }
    // n bytes, those past the end as 0.
    std::vector<uint8_t> Bytes(size_t n)
    {
        const std::string taken = Text(n);
        std::vector<uint8_t> out(taken.begin(), taken.end());
        out.resize(n, 0);
        return out;
    }
    // At most n bytes: those that are left.
    std::string Text(size_t n)
    {
        const size_t take = n < (size_t)(end_ - p_) ? n : (size_t)(end_ - p_);
        std::string out((const char *)p_, take);
        p_ += take;
        return out;
    }

private:
    const uint8_t *p_, *end_;
};
