/* The event queue: user event types, a filter, a watcher, peeking and
   polling; key names and the keyboard state. */
#include <stdio.h>
#include <string.h>

#include "HUX.h"

/* A filter sees every pushed event first; returning 0 drops it. */
static int DropOddCodes(void *userdata, HUX_Event *event)
{
    (void)userdata;
    return !(event->type >= HUX_USEREVENT && (event->user.code & 1));
}

/* A watcher sees what passed the filter, on the pushing thread; that
   includes the queue's own HUX_POLLSENTINEL. */
static int CountUserEvents(void *userdata, HUX_Event *event)
{
    if (event->type >= HUX_USEREVENT) {
        ++*(int *)userdata;
    }
    return 0;
}

int main(void)
{
    HUX_Event event;
    uint32_t type;
    int watched = 0, taken = 0, queued;
    const uint8_t *keys;
    int numkeys, quit = 0;
    HUX_Scancode forward;
    HUX_Keycode escape;

    if (HUX_Init(HUX_INIT_EVENTS) < 0) {
        printf("HUX_Init failed: %s\n", HUX_GetError());
        return 1;
    }
    type = HUX_RegisterEvents(1);
    HUX_SetEventFilter(DropOddCodes, NULL);
    HUX_AddEventWatch(CountUserEvents, &watched);

    for (int code = 0; code < 4; ++code) {
        memset(&event, 0, sizeof(event));
        event.type = type;
        event.user.code = code;
        HUX_PushEvent(&event); /* 1 queued, 0 dropped by the filter, -1 failed */
    }
    /* Peeking with no array only counts. */
    queued = HUX_PeepEvents(NULL, 0, HUX_PEEKEVENT, type, type);

    /* The headers name no keys: look up the ones the program needs, once.
       Scancodes name places on the keyboard, keycodes what the layout puts
       there. */
    forward = HUX_GetScancodeFromName("W");
    escape = HUX_GetKeyFromName("Escape");

    /* Each poll pumps first; a poll cycle ends with 0 once the queue is empty. */
    while (HUX_PollEvent(&event)) {
        if (event.type == type) {
            ++taken;
        } else if (event.type == HUX_KEYDOWN && event.keyboard.keysym.keycode == escape) {
            quit = 1;
        }
    }
    keys = HUX_GetKeyboardState(&numkeys);
    printf("%d queued, %d watched, %d taken; %d keys, %s is %s, %s %s\n", queued, watched, taken, numkeys,
           HUX_GetScancodeName(forward), keys[forward] ? "down" : "up", HUX_GetKeyName(escape),
           quit ? "pressed" : "not pressed");

    HUX_DelEventWatch(CountUserEvents, &watched);
    HUX_SetEventFilter(NULL, NULL);
    HUX_Quit();
    return queued == 2 && watched == 2 && taken == 2 && forward != HUX_SCANCODE_UNKNOWN && escape != 0 ? 0 : 1;
}
