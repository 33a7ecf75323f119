// The allocator hooks and the count of live blocks.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <thread>
#include <vector>

#include "HUX_internal.h"
#include "hux_alloc_check.h"
#include "recording_hooks.h"

namespace {

using namespace hux_test;
using MemoryHooks = RecordingHooks;

// Checks what the allocation functions pass to the installed hooks and how the count of live
// blocks moves with them. A new block adds one, a free takes one away, and a resize that moves or
// fails changes nothing. MemoryHooks tests run with the recording hooks from the fixture and read
// the global seen, which is reset before a call whenever that call alone matters. MemoryFunctions
// tests save the hooks themselves and put back any they replace.
TEST_F(MemoryHooks, ZeroSizedRequestsAskForOneByte)
{
    struct Case {
        const char *what;
        void *(*call)();
        // The recorder stores nmemb as 0 for malloc and realloc, so a nonzero value also marks the
        // calloc cases.
        size_t nmemb, size;  // what the hook must see
    } cases[] = {
        {"malloc(0)", [] { return HUX_malloc(0); }, 0, 1},
        {"calloc(0, 8)", [] { return HUX_calloc(0, 8); }, 1, 1},
        {"calloc(8, 0)", [] { return HUX_calloc(8, 0); }, 1, 1},
        {"calloc(3, 5)", [] { return HUX_calloc(3, 5); }, 3, 5},
        {"realloc(NULL, 0)", [] { return HUX_realloc(nullptr, 0); }, 0, 1},
        {"realloc(NULL, 24)", [] { return HUX_realloc(nullptr, 24); }, 0, 24},
    };
    for (const Case &c : cases) {
        int before = HUX_GetNumAllocations();
        // Reset right before the call, so calls == 1 refers to this request alone.
        seen = Seen();
        unsigned char *mem = (unsigned char *)c.call();
        ASSERT_NE(mem, nullptr) << c.what;
        EXPECT_EQ(seen.calls, 1) << c.what;
        EXPECT_EQ(seen.size, c.size) << c.what;
        EXPECT_EQ(seen.nmemb, c.nmemb) << c.what;
        EXPECT_EQ(HUX_GetNumAllocations(), before + 1) << c.what;
        // Only calloc promises zeroed memory, and this covers every byte the hook was asked for,
        // 15 in the 3 by 5 case.
        if (c.nmemb) {
            for (size_t i = 0; i < c.nmemb * c.size; i++) EXPECT_EQ(mem[i], 0) << c.what;
        }
        mem[0] = 0x5A;  // at least one usable byte
        HUX_free(mem);
        EXPECT_EQ(HUX_GetNumAllocations(), before) << c.what;
    }
}

TEST_F(MemoryHooks, ResizeKeepsTheCountWhetherItMovesOrFails)
{
    char *mem = (char *)HUX_malloc(16);
    ASSERT_NE(mem, nullptr);
    strcpy(mem, "kept");
    // Taken while mem is live, so this baseline includes it.
    int live = HUX_GetNumAllocations();

    mem = (char *)HUX_realloc(mem, 1 << 20);  // large enough to move
    ASSERT_NE(mem, nullptr);
    EXPECT_STREQ(mem, "kept");
    EXPECT_EQ(HUX_GetNumAllocations(), live);

    seen.fail_realloc = true;
    // The result is not assigned to mem: a failed resize leaves the old block with the caller, and
    // overwriting the pointer would lose it.
    EXPECT_EQ(HUX_realloc(mem, 1 << 21), nullptr);
    EXPECT_EQ(HUX_GetNumAllocations(), live) << "a failed resize left the old block live";
    seen.fail_realloc = false;
    EXPECT_STREQ(mem, "kept");

    HUX_free(mem);
    EXPECT_EQ(HUX_GetNumAllocations(), live - 1);
    // RecFree counts its calls too, so a 0 after the next line shows that NULL never reached the
    // hook.
    seen.calls = 0;
    HUX_free(nullptr);
    EXPECT_EQ(seen.calls, 0);
    EXPECT_EQ(HUX_GetNumAllocations(), live - 1);
}

// The C library frees a block resized to 0 bytes and returns NULL: the block
// has left the count. A hook that hands back a block instead keeps it live.
TEST_F(MemoryHooks, ResizeToZeroBytes)
{
    int start = HUX_GetNumAllocations();
    void *mem = HUX_malloc(32);
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(HUX_realloc(mem, 0), nullptr);
    // With an existing block, size 0 is passed on as it is. Only a resize of NULL turns it into 1.
    EXPECT_EQ(seen.size, 0u) << "the size went to the hook unchanged";
    EXPECT_EQ(HUX_GetNumAllocations(), start);

    // From here on the hook frees the old block and returns a fresh one of 1 byte, so the count
    // has to follow the returned pointer and not the requested size.
    seen.realloc_zero_keeps = true;
    mem = HUX_malloc(32);
    void *kept = HUX_realloc(mem, 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(HUX_GetNumAllocations(), start + 1);
    // mem is already gone at this point, and only the block the hook returned is left to free.
    HUX_free(kept);
    EXPECT_EQ(HUX_GetNumAllocations(), start);
}

TEST(MemoryFunctions, SetRefusesAMissingHookNamingTheFirst)
{
    HUX_malloc_func m0;
    HUX_calloc_func c0;
    HUX_realloc_func r0;
    HUX_free_func f0;
    // Kept for comparison after each refused call.
    HUX_GetMemoryFunctions(&m0, &c0, &r0, &f0);
    struct Case {
        bool m, c, r, f;
        const char *error;
    } cases[] = {
        {false, true, true, true, "Parameter 'malloc_func' is invalid"},
        {true, false, true, true, "Parameter 'calloc_func' is invalid"},
        {true, true, false, true, "Parameter 'realloc_func' is invalid"},
        {true, true, true, false, "Parameter 'free_func' is invalid"},
        {false, false, false, false, "Parameter 'malloc_func' is invalid"},
        {true, false, false, true, "Parameter 'calloc_func' is invalid"},
    };
    for (const Case &c : cases) {
        HUX_ClearError();
        // Hooks are checked in the order malloc, calloc, realloc, free, and the error names the
        // first one missing. With both calloc and realloc absent, the text names calloc_func.
        EXPECT_EQ(HUX_SetMemoryFunctions(c.m ? RecMalloc : nullptr, c.c ? RecCalloc : nullptr,
                                         c.r ? RecRealloc : nullptr, c.f ? RecFree : nullptr),
                  -1);
        EXPECT_STREQ(HUX_GetError(), c.error);
        HUX_malloc_func m;
        HUX_calloc_func cf;
        HUX_realloc_func r;
        HUX_free_func f;
        HUX_GetMemoryFunctions(&m, &cf, &r, &f);
        // All four are compared, including those for which a valid hook was passed: a refused call
        // must not install part of the set.
        EXPECT_TRUE(m == m0 && cf == c0 && r == r0 && f == f0) << "a refused call changed a hook";
    }
}

TEST(MemoryFunctions, OriginalsStayTheCLibrarysAfterASwap)
{
    HUX_malloc_func om;
    HUX_calloc_func oc;
    HUX_realloc_func orr;
    HUX_free_func of;
    // These also serve to restore the hooks at the end of the test.
    HUX_GetOriginalMemoryFunctions(&om, &oc, &orr, &of);
    HUX_GetOriginalMemoryFunctions(nullptr, nullptr, nullptr, nullptr);  // outputs are optional

    ASSERT_EQ(HUX_SetMemoryFunctions(RecMalloc, RecCalloc, RecRealloc, RecFree), 0);
    HUX_malloc_func m, m2;
    HUX_free_func f;
    HUX_GetMemoryFunctions(&m, nullptr, nullptr, &f);
    // The originals must not follow the swap: m is now RecMalloc, while m2 still equals om.
    HUX_GetOriginalMemoryFunctions(&m2, nullptr, nullptr, nullptr);
    EXPECT_EQ(m, RecMalloc);
    EXPECT_EQ(f, RecFree);
    EXPECT_EQ(m2, om);

    // The originals work on their own: a block from them goes back to them.
    void *mem = om(10);
    ASSERT_NE(mem, nullptr);
    mem = orr(mem, 20);
    ASSERT_NE(mem, nullptr);
    of(mem);
    mem = oc(2, 2);
    ASSERT_NE(mem, nullptr);
    // Byte 3 is the last of the 2 * 2 bytes requested.
    EXPECT_EQ(((char *)mem)[3], 0);
    of(mem);

    // Puts the C library's functions back for the tests that follow, and shows that the originals
    // are accepted as ordinary hooks.
    ASSERT_EQ(HUX_SetMemoryFunctions(om, oc, orr, of), 0);
    HUX_GetMemoryFunctions(&m, nullptr, nullptr, nullptr);
    EXPECT_EQ(m, om);
}

// Runs without the recording hooks, whose shared seen has no lock and could not be used from
// several threads.
TEST(MemoryFunctions, CountStaysExactAcrossThreads)
{
    const int start = HUX_GetNumAllocations();
    const int threads = 8, rounds = 20000;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++) {
        // t is captured by value, since the loop variable changes while the threads are running.
        pool.emplace_back([t] {
            for (int i = 0; i < rounds; i++) {
                // The sizes include 0, so the one-byte replacement for empty requests is counted
                // under load as well. In threads with an even t, the calloc below takes that path
                // too.
                void *a = HUX_malloc((size_t)(i % 64));
                void *b = HUX_calloc((size_t)(t & 1), 16);
                void *c = HUX_realloc(nullptr, (size_t)(i % 3));
                // Resizing a live block must leave the count alone, so each round adds three
                // blocks and removes three.
                c = HUX_realloc(c, 100);
                if (i & 1) {
                    HUX_realloc(b, 0);  // frees it
                } else {
                    HUX_free(b);
                }
                HUX_free(a);
                HUX_free(c);
            }
        });
    }
    for (std::thread &th : pool) th.join();
    // 8 threads with 20000 rounds of 3 blocks make 480000 steps up and as many down. A single lost
    // update would leave the count off its start value.
    EXPECT_EQ(HUX_GetNumAllocations(), start);
}

}  // namespace
