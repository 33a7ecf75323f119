/* First-in first-out byte queue of fixed-size packets, with a pool of spare
   packets so that a steady producer and consumer stop allocating. No lock:
   callers serialise access. */
#ifndef HUX_dataqueue_h_
#define HUX_dataqueue_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HUX_DataQueuePacket {
    size_t datalen;  /* bytes filled */
    size_t startpos; /* bytes already read */
    struct HUX_DataQueuePacket *next;
    uint8_t data[];
} HUX_DataQueuePacket;

typedef struct HUX_DataQueue {
    HUX_DataQueuePacket *head; /* first packet with data */
    HUX_DataQueuePacket *tail; /* last packet with data */
    HUX_DataQueuePacket *pool; /* spare packets */
    size_t packet_size;
    size_t queued_bytes;
} HUX_DataQueue;

/* packet_size 0 means 1024; initialslack bytes of spare packets are made at
   once. NULL with "Out of memory". */
HUX_DataQueue *HUX_NewDataQueue(size_t packet_size, size_t initialslack);
void HUX_FreeDataQueue(HUX_DataQueue *queue);
/* Drops all data, keeping spare packets for at most slack bytes. */
void HUX_ClearDataQueue(HUX_DataQueue *queue, size_t slack);
/* 0, or -1 with the queue unchanged. */
int HUX_WriteToDataQueue(HUX_DataQueue *queue, const void *data, size_t len);
size_t HUX_ReadFromDataQueue(HUX_DataQueue *queue, void *buf, size_t len);
size_t HUX_PeekIntoDataQueue(HUX_DataQueue *queue, void *buf, size_t len);
size_t HUX_CountDataQueue(HUX_DataQueue *queue);
/* len bytes at the end of the queue for the caller to fill, or NULL. */
void *HUX_ReserveSpaceInDataQueue(HUX_DataQueue *queue, size_t len);

#ifdef __cplusplus
}
#endif

#endif
