/* The packet queue: a chain of data packets and a pool of spare ones. */
#include "HUX_internal.h"

#include "HUX_dataqueue.h"

#include <algorithm>

#include "HUX_scoped.h"

// Bytes are appended at the tail of a chain of fixed-size packets and read from its head. A packet
// whose bytes have all been read moves to the pool, and a write or reservation that needs a packet
// looks there before asking the heap. In each chained packet the bytes from startpos up to datalen
// are unread; queued_bytes is their sum, so between calls head is null exactly when the count is
// zero. Clearing joins the data chain to the pool and then trims the result.
static_assert(sizeof(HUX_DataQueuePacket) == 24, "packet header is three words");

namespace {

constexpr size_t DEFAULT_PACKET_SIZE = 1024;

void FreePackets(HUX_DataQueuePacket *packet)
{
    while (packet) {
        // Read before the free, because the link lives in the block being released.
        HUX_DataQueuePacket *next = packet->next;
        HUX_free(packet);
        packet = next;
    }
}

// Header and payload share one block, so one free releases both. Nothing is initialised here: the
// caller sets datalen, startpos and next.
HUX_DataQueuePacket *NewPacket(size_t packet_size)
{
    return (HUX_DataQueuePacket *)HUX_malloc(sizeof(HUX_DataQueuePacket) + packet_size);
}

/* A packet from the pool, or a new one, at the end of the data chain. */
HUX_DataQueuePacket *AllocatePacket(HUX_DataQueue *queue)
{
    HUX_DataQueuePacket *packet = queue->pool;
    if (packet) {
        queue->pool = packet->next;
    } else {
        packet = NewPacket(queue->packet_size);
        if (!packet) {
            return nullptr;
        }
    }
    // A pooled packet still carries the counts and link of its last use.
    packet->datalen = 0;
    packet->startpos = 0;
    packet->next = nullptr;

    // Holds only if every packet linked earlier has received bytes by now, so a caller must add
    // bytes to the new packet before the next call.
    HUX_assert((queue->head != nullptr) == (queue->queued_bytes != 0));
    if (queue->tail) {
        queue->tail->next = packet;
    } else {
        queue->head = packet;
    }
    queue->tail = packet;
    return packet;
}

}  // namespace

HUX_DataQueue *HUX_NewDataQueue(size_t packet_size, size_t initialslack)
{
    HUX_DataQueue *queue = hux::HeapObject<HUX_DataQueue>();
    if (!queue) {
        return nullptr;
    }
    queue->packet_size = packet_size ? packet_size : DEFAULT_PACKET_SIZE;

    // Rounds up to whole packets: with 1024-byte packets a slack of 1500 gives 2523 / 1024 = 2,
    // and a slack of 0 gives none.
    const size_t count = (initialslack + queue->packet_size - 1) / queue->packet_size;
    for (size_t i = 0; i < count; ++i) {
        HUX_DataQueuePacket *packet = NewPacket(queue->packet_size);
        if (!packet) {
            continue; /* a smaller pool still works */
        }
        packet->datalen = 0;
        packet->startpos = 0;
        packet->next = queue->pool;
        queue->pool = packet;
    }
    return queue;
}

void HUX_FreeDataQueue(HUX_DataQueue *queue)
{
    if (queue) {
        FreePackets(queue->head);
        FreePackets(queue->pool);
        HUX_free(queue);
    }
}

void HUX_ClearDataQueue(HUX_DataQueue *queue, size_t slack)
{
    if (!queue) {
        return;
    }
    /* One chain of every packet, data packets first. */
    HUX_DataQueuePacket *packet = queue->head;
    if (packet) {
        queue->tail->next = queue->pool;
    } else {
        packet = queue->pool;
    }
    queue->head = nullptr;
    queue->tail = nullptr;
    queue->queued_bytes = 0;
    queue->pool = packet;

    // Rounded up as in HUX_NewDataQueue, so a slack of 1 keeps one whole packet.
    const size_t keep = (slack + queue->packet_size - 1) / queue->packet_size;
    HUX_DataQueuePacket *prev = nullptr;
    for (size_t i = 0; packet && i < keep; ++i) {
        prev = packet;
        packet = packet->next;
    }
    // prev is the last packet kept, and packet the first surplus one. The chain must be cut
    // between them before the surplus is freed.
    if (prev) {
        prev->next = nullptr;
    } else {
        queue->pool = nullptr;
    }
    FreePackets(packet);
}

int HUX_WriteToDataQueue(HUX_DataQueue *queue, const void *data, size_t len)
{
    if (!queue) {
        return HUX_InvalidParamError("queue");
    }
    const uint8_t *src = (const uint8_t *)data;
    // State for undoing a failed write. Of the packets already queued only the tail can gain
    // bytes, so its length is the only one saved.
    HUX_DataQueuePacket *orighead = queue->head;
    HUX_DataQueuePacket *origtail = queue->tail;
    const size_t origlen = origtail ? origtail->datalen : 0;
    const size_t origqueued = queue->queued_bytes;
    const size_t packet_size = queue->packet_size;

    while (len > 0) {
        HUX_DataQueuePacket *packet = queue->tail;
        HUX_assert(!packet || packet->datalen <= packet_size);
        // A partly filled tail is topped up first: with 1000 of 1024 bytes used, a write of 100
        // puts 24 there and 76 in a new packet.
        if (!packet || packet->datalen >= packet_size) {
            packet = AllocatePacket(queue);
            if (!packet) {
                /* Give back everything this call added. */
                if (origtail) {
                    FreePackets(origtail->next);
                    origtail->next = nullptr;
                    origtail->datalen = origlen;
                } else {
                    FreePackets(queue->head);
                }
                queue->head = orighead;
                queue->tail = origtail;
                queue->queued_bytes = origqueued;
                // Allocation fails only after the pool has run empty, and any pool packets this
                // call took were freed above with the new ones.
                queue->pool = nullptr;
                return HUX_OutOfMemory();
            }
        }
        const size_t n = std::min(len, packet_size - packet->datalen);
        HUX_memcpy(packet->data + packet->datalen, src, n);
        packet->datalen += n;
        queue->queued_bytes += n;
        src += n;
        len -= n;
    }
    return 0;
}

// Copies as HUX_ReadFromDataQueue does but changes neither packets nor count, so a second peek
// sees the same bytes.
size_t HUX_PeekIntoDataQueue(HUX_DataQueue *queue, void *buf, size_t len)
{
    if (!queue) {
        return 0;
    }
    uint8_t *dst = (uint8_t *)buf;
    size_t copied = 0;
    for (HUX_DataQueuePacket *packet = queue->head; packet && copied < len; packet = packet->next) {
        const size_t n = std::min(len - copied, packet->datalen - packet->startpos);
        HUX_memcpy(dst + copied, packet->data + packet->startpos, n);
        copied += n;
    }
    return copied;
}

size_t HUX_ReadFromDataQueue(HUX_DataQueue *queue, void *buf, size_t len)
{
    if (!queue) {
        return 0;
    }
    uint8_t *dst = (uint8_t *)buf;
    size_t copied = 0;
    HUX_DataQueuePacket *packet;
    while (copied < len && (packet = queue->head) != nullptr) {
        const size_t avail = packet->datalen - packet->startpos;
        const size_t n = std::min(len - copied, avail);
        HUX_assert(queue->queued_bytes >= avail);
        HUX_memcpy(dst + copied, packet->data + packet->startpos, n);
        packet->startpos += n;
        queue->queued_bytes -= n;
        copied += n;
        // A drained packet leaves the chain even if it has room left, so head never rests on a
        // packet without unread bytes.
        if (packet->startpos == packet->datalen) {
            queue->head = packet->next;
            HUX_assert(packet->next || packet == queue->tail);
            packet->next = queue->pool;
            queue->pool = packet;
        }
    }
    HUX_assert((queue->head != nullptr) == (queue->queued_bytes != 0));
    // The last packet is now in the pool; a stale tail would make the next write append to it
    // there.
    if (!queue->head) {
        queue->tail = nullptr;
    }
    return copied;
}

size_t HUX_CountDataQueue(HUX_DataQueue *queue)
{
    return queue ? queue->queued_bytes : 0;
}

void *HUX_ReserveSpaceInDataQueue(HUX_DataQueue *queue, size_t len)
{
    if (!queue) {
        HUX_InvalidParamError("queue");
        return nullptr;
    }
    if (len == 0) {
        HUX_InvalidParamError("len");
        return nullptr;
    }
    // The space must be contiguous, so it cannot span two packets.
    if (len > queue->packet_size) {
        HUX_SetError("len is larger than packet size");
        return nullptr;
    }
    HUX_DataQueuePacket *packet = queue->tail;
    // If the tail is too short its remaining room stays unused, since later writes continue in the
    // new packet.
    if (packet && queue->packet_size - packet->datalen >= len) {
        void *space = packet->data + packet->datalen;
        // The bytes count as queued at once, so the caller must fill them before anything reads or
        // peeks that far.
        packet->datalen += len;
        queue->queued_bytes += len;
        return space;
    }
    packet = AllocatePacket(queue);
    if (!packet) {
        HUX_OutOfMemory();
        return nullptr;
    }
    packet->datalen = len;
    queue->queued_bytes += len;
    return packet->data;
}
