// Heap blocks aligned for vector code.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <vector>

#include "HUX_internal.h"

namespace {

// Offset of the caller's pointer inside its heap block.
size_t OffsetInBlock(void *p)
{
    void *block;
    // The allocator keeps the heap block's address in the 8 bytes just below the pointer it hands
    // out.
    memcpy(&block, (uint8_t *)p - 8, sizeof(block));
    return (size_t)((uint8_t *)p - (uint8_t *)block);
}

TEST(SIMDAlloc, AlignedWithTheBlockAddressBelow)
{
    const size_t a = HUX_SIMDGetAlignment();
    ASSERT_TRUE(a == 8 || a == 16 || a == 32 || a == 64) << a;
    for (size_t len : {0, 1, 15, 16, 17, 100, 4096}) {
        uint8_t *p = (uint8_t *)HUX_SIMDAlloc(len);
        ASSERT_NE(p, nullptr) << len;
        EXPECT_EQ((uintptr_t)p % a, 0u) << len;
        // 8 bytes for the stored address plus 1 to a bytes of padding; with a = 32 the offset lies
        // between 9 and 40.
        EXPECT_GE(OffsetInBlock(p), 9u) << len;
        EXPECT_LE(OffsetInBlock(p), 8 + a) << len;
        // With a = 16, length 17 gets 15 more bytes and fills 32; a multiple of a gets none.
        memset(p, 0xAB, len + (a - len % a) % a);  // usable up to the rounded length
        HUX_SIMDFree(p);
    }
    HUX_SIMDFree(nullptr);
}

TEST(SIMDAlloc, OverflowingSizesFail)
{
    // Adding room for the address and the padding would wrap such a size round to a small one.
    EXPECT_EQ(HUX_SIMDAlloc(SIZE_MAX), nullptr);
    EXPECT_EQ(HUX_SIMDAlloc(SIZE_MAX - 8), nullptr);
    EXPECT_EQ(HUX_SIMDRealloc(nullptr, SIZE_MAX), nullptr);
    uint8_t *p = (uint8_t *)HUX_SIMDAlloc(4);
    ASSERT_NE(p, nullptr);
    memcpy(p, "abc", 4);
    EXPECT_EQ(HUX_SIMDRealloc(p, SIZE_MAX), nullptr);
    EXPECT_STREQ((char *)p, "abc") << "a failed resize keeps the old block";
    HUX_SIMDFree(p);
}

TEST(SIMDRealloc, KeepsTheContentWhileGrowingAndShrinking)
{
    const size_t a = HUX_SIMDGetAlignment();
    void *fresh = HUX_SIMDRealloc(nullptr, 0);
    EXPECT_NE(fresh, nullptr) << "NULL allocates";
    EXPECT_EQ((uintptr_t)fresh % a, 0u);
    HUX_SIMDFree(fresh);
    uint8_t *p = nullptr;
    size_t len = 0;
    std::vector<size_t> sizes;
    // Gives 1, 8, 19, 35 and so on.
    for (size_t n = 1; n < 300000; n = n * 3 / 2 + 7) sizes.push_back(n);
    // Appends the same sizes backwards, so the largest comes twice and a resize to the same length
    // is covered.
    for (size_t i = sizes.size(); i-- > 0;) sizes.push_back(sizes[i]);
    for (size_t n : sizes) {
        uint8_t *q = (uint8_t *)HUX_SIMDRealloc(p, n);
        ASSERT_NE(q, nullptr) << n;
        ASSERT_EQ((uintptr_t)q % a, 0u) << n;
        const size_t kept = std::min(len, n);
        for (size_t i = 0; i < kept; i++) ASSERT_EQ(q[i], (uint8_t)(i * 7 + 1)) << "byte " << i << " of " << n;
        // Only bytes past the kept part are written, so older ones have to survive each later
        // resize.
        for (size_t i = kept; i < n; i++) q[i] = (uint8_t)(i * 7 + 1);
        p = q;
        len = n;
    }
    HUX_SIMDFree(p);
}

}  // namespace
