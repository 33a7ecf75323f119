// The data queue: packets, the spare pool, clear, reserve, and a write that
// runs out of memory leaving the queue as it was.
#include <numeric>

#include "audio_test_util.h"
#include "HUX_dataqueue.h"
#include "hux_alloc_check.h"
#include "hux_memory_hooks.h"

namespace {

// Drives a packet queue through its public calls, then looks at its pool, head and tail to see how
// the bytes were split over packets. Counting supplies the bytes and PoolSize walks the spare
// list. In the out-of-memory test LimitedMalloc stands between the queue and the real allocator;
// it reads real_malloc and allowed, so both must be set before the hooks go in.
size_t PoolSize(const HUX_DataQueue *q)
{
    size_t n = 0;
    for (const HUX_DataQueuePacket *p = q->pool; p; p = p->next) ++n;
    return n;
}

// Byte i holds (i + 1) mod 256, because the uint8_t counter wraps from 255 to 0.
std::vector<uint8_t> Counting(size_t n)
{
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), (uint8_t)1);
    return v;
}

TEST(DataQueue, PacketsAndPool)
{
    // Size 0 gives the default of 1024 bytes, and 2500 bytes of slack round up to three spare
    // packets.
    HUX_DataQueue *q = HUX_NewDataQueue(0, 2500);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->packet_size, 1024u);
    EXPECT_EQ(PoolSize(q), 3u);

    const std::vector<uint8_t> data = Counting(3000);
    ASSERT_EQ(HUX_WriteToDataQueue(q, data.data(), data.size()), 0);
    EXPECT_EQ(HUX_CountDataQueue(q), 3000u);
    // 3000 bytes split as 1024 + 1024 + 952, which takes all three spares.
    EXPECT_EQ(PoolSize(q), 0u);
    EXPECT_EQ(q->head->datalen, 1024u);
    EXPECT_EQ(q->head->next->datalen, 1024u);
    EXPECT_EQ(q->tail->datalen, 952u);

    std::vector<uint8_t> peek(10);
    EXPECT_EQ(HUX_PeekIntoDataQueue(q, peek.data(), 10), 10u);
    EXPECT_EQ(HUX_CountDataQueue(q), 3000u);

    std::vector<uint8_t> out(4000);
    EXPECT_EQ(HUX_ReadFromDataQueue(q, out.data(), 1500), 1500u);
    // The first packet is used up and goes to the pool; 1500 - 1024 = 476 bytes are gone from the
    // second.
    EXPECT_EQ(PoolSize(q), 1u);
    EXPECT_EQ(q->head->startpos, 476u);
    // Asking for more than is queued returns just the 1500 bytes left.
    EXPECT_EQ(HUX_ReadFromDataQueue(q, out.data() + 1500, 2500), 1500u);
    EXPECT_EQ(q->head, nullptr);
    EXPECT_EQ(q->tail, nullptr);
    out.resize(3000);
    EXPECT_EQ(out, data);
    EXPECT_TRUE(std::equal(peek.begin(), peek.end(), data.begin()));
    EXPECT_EQ(HUX_ReadFromDataQueue(q, out.data(), 10), 0u);

    // Reused packets only: no allocation for the next write.
    const int blocks = HUX_GetNumAllocations();
    // Draining the queue put its three packets back in the pool, exactly what 3000 bytes need.
    ASSERT_EQ(HUX_WriteToDataQueue(q, data.data(), 3000), 0);
    EXPECT_EQ(HUX_GetNumAllocations(), blocks);
    HUX_FreeDataQueue(q);
}

TEST(DataQueue, ClearKeepsTheSlack)
{
    HUX_DataQueue *q = HUX_NewDataQueue(1024, 0);
    const std::vector<uint8_t> data = Counting(3000);
    ASSERT_EQ(HUX_WriteToDataQueue(q, data.data(), data.size()), 0);
    // Slack of 1024 bytes keeps one of the three packets; slack 0 below keeps none.
    HUX_ClearDataQueue(q, 1024);
    EXPECT_EQ(HUX_CountDataQueue(q), 0u);
    EXPECT_EQ(q->head, nullptr);
    EXPECT_EQ(PoolSize(q), 1u);
    ASSERT_EQ(HUX_WriteToDataQueue(q, data.data(), 10), 0);
    HUX_ClearDataQueue(q, 0);
    EXPECT_EQ(PoolSize(q), 0u);
    HUX_FreeDataQueue(q);
    HUX_ClearDataQueue(nullptr, 0);
    HUX_FreeDataQueue(nullptr);
    EXPECT_EQ(HUX_CountDataQueue(nullptr), 0u);
    EXPECT_EQ(HUX_ReadFromDataQueue(nullptr, nullptr, 4), 0u);
}

TEST(DataQueue, Reserve)
{
    HUX_DataQueue *q = HUX_NewDataQueue(1024, 0);
    const std::vector<uint8_t> data = Counting(924);
    ASSERT_EQ(HUX_WriteToDataQueue(q, data.data(), data.size()), 0);
    // 924 + 100 fills the packet to exactly 1024, so the space lies in the current tail.
    uint8_t *space = (uint8_t *)HUX_ReserveSpaceInDataQueue(q, 100);
    EXPECT_EQ(space, q->tail->data + 924);
    EXPECT_EQ(HUX_CountDataQueue(q), 1024u);
    // The tail is full now, so even 8 bytes start a new packet.
    uint8_t *next = (uint8_t *)HUX_ReserveSpaceInDataQueue(q, 8);
    EXPECT_EQ(next, q->tail->data);
    EXPECT_EQ(q->tail->datalen, 8u);

    EXPECT_EQ(HUX_ReserveSpaceInDataQueue(q, 2000), nullptr);
    EXPECT_STREQ(HUX_GetError(), "len is larger than packet size");
    EXPECT_EQ(HUX_ReserveSpaceInDataQueue(q, 0), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'len' is invalid");
    EXPECT_EQ(HUX_ReserveSpaceInDataQueue(nullptr, 4), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'queue' is invalid");
    EXPECT_EQ(HUX_WriteToDataQueue(nullptr, data.data(), 4), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'queue' is invalid");
    HUX_FreeDataQueue(q);
}

// Allocations fail after the first `allowed` ones.
int allowed = 0;
HUX_malloc_func real_malloc;
void *LimitedMalloc(size_t size)
{
    // The count is tested before it drops: with allowed at 1 the first call passes and later ones
    // get null.
    return allowed-- > 0 ? real_malloc(size) : nullptr;
}

TEST(DataQueue, FailedWriteLeavesTheQueueAsItWas)
{
    HUX_DataQueue *q = HUX_NewDataQueue(1024, 0);
    const std::vector<uint8_t> data = Counting(3000);
    ASSERT_EQ(HUX_WriteToDataQueue(q, data.data(), 1500), 0);
    HUX_DataQueuePacket *head = q->head, *tail = q->tail;
    HUX_SetError("before");  // the thread's error record exists before memory runs out

    {
        HUX_calloc_func c;
        HUX_realloc_func r;
        HUX_free_func f;
        HUX_GetMemoryFunctions(&real_malloc, &c, &r, &f);
        // The tail has 1024 - 476 = 548 bytes free, so the other 2452 need three packets. The
        // second allocation fails with the write already under way, which is the state that has to
        // be undone.
        allowed = 1;  // one more packet, then nothing
        hux_test::ScopedMemoryHooks hooks(LimitedMalloc);
        ASSERT_TRUE(hooks.installed());
        EXPECT_EQ(HUX_WriteToDataQueue(q, data.data(), 3000), -1);
    }
    EXPECT_STREQ(HUX_GetError(), "Out of memory");
    EXPECT_EQ(HUX_CountDataQueue(q), 1500u);
    EXPECT_EQ(q->head, head);
    EXPECT_EQ(q->tail, tail);
    // Back to 1500 - 1024 bytes, with no new packet linked behind it.
    EXPECT_EQ(q->tail->datalen, 476u);
    EXPECT_EQ(q->tail->next, nullptr);

    std::vector<uint8_t> out(1500);
    EXPECT_EQ(HUX_ReadFromDataQueue(q, out.data(), 3000), 1500u);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
    HUX_FreeDataQueue(q);
}

}  // namespace
