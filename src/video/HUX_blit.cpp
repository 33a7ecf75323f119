/* Blit map life and the lists of maps that target a surface. */
#include "HUX_internal.h"

#include "HUX_blit.h"

// Links blit maps and destination surfaces both ways: a map's dst names the surface, whose
// blitmap_list has nodes pointing back at the map. Invalidating a map cuts both links, and freeing
// one invalidates it first, so it leaves the list before its memory goes. Removing a node frees
// the node but not its entry.
HUX_BlitMap *HUX_AllocBlitMap(void)
{
    HUX_BlitMap *map = (HUX_BlitMap *)HUX_calloc(1, sizeof(*map));
    if (!map) {
        HUX_OutOfMemory();
        return NULL;
    }
    map->info.r = map->info.g = map->info.b = map->info.a = 0xFF;
    return map;
}

void HUX_InvalidateMap(HUX_BlitMap *map)
{
    if (!map) {
        return;
    }
    if (map->dst) {
        HUX_ListRemove(&map->dst->blitmap_list, map);
    }
    map->dst = NULL;
    map->src_palette_version = 0;
    map->dst_palette_version = 0;
    HUX_free(map->info.table);
    map->info.table = NULL;
}

void HUX_InvalidateAllBlitMap(HUX_Surface *surface)
{
    HUX_ListNode *node = surface->blitmap_list;
    // Emptied before the walk, so that HUX_ListRemove, reached through HUX_InvalidateMap, finds
    // nothing and cannot free the node this loop still uses.
    surface->blitmap_list = NULL;
    while (node) {
        HUX_ListNode *next = node->next;
        HUX_InvalidateMap((HUX_BlitMap *)node->entry);
        HUX_free(node);
        node = next;
    }
}

void HUX_FreeBlitMap(HUX_BlitMap *map)
{
    if (map) {
        HUX_InvalidateMap(map);
        HUX_free(map);
    }
}

int HUX_ListAdd(HUX_ListNode **head, void *entry)
{
    HUX_ListNode *node = (HUX_ListNode *)HUX_malloc(sizeof(*node));
    if (!node) {
        return HUX_OutOfMemory();
    }
    node->entry = entry;
    node->next = *head;
    *head = node;
    return 0;
}

void HUX_ListRemove(HUX_ListNode **head, void *entry)
{
    // link is the address of the pointer leading to the node, so the head needs no special case;
    // only the first match goes, and an absent entry changes nothing.
    for (HUX_ListNode **link = head; *link; link = &(*link)->next) {
        if ((*link)->entry == entry) {
            HUX_ListNode *node = *link;
            *link = node->next;
            HUX_free(node);
            return;
        }
    }
}
