/* Uses the installed library: version, a checksum, and one event through the
   queue. Prints "HUX <version>: ok" when everything agrees. */
#include <stdio.h>
#include <string.h>

#include "HUX.h"

static int fail(const char *what)
{
    printf("%s: %s\n", what, HUX_GetError());
    return 1;
}

int main(void)
{
    HUX_Version compiled, linked;
    HUX_Event event;
    const char *check = "123456789";

    /* The macro fills in the version of the headers at compile time; HUX_GetVersion asks the
       library that was actually loaded. */
    HUX_VERSION(&compiled);
    HUX_GetVersion(&linked);
    if (memcmp(&compiled, &linked, sizeof(compiled)) != 0) {
        printf("headers of %d.%d.%d, library of %d.%d.%d\n", compiled.major, compiled.minor, compiled.patch,
               linked.major, linked.minor, linked.patch);
        return 1;
    }
    /* The standard check value of CRC-32 for the nine digits. */
    if (HUX_crc32(0, check, strlen(check)) != 0xCBF43926u) {
        printf("wrong CRC-32\n");
        return 1;
    }
    if (HUX_Init(HUX_INIT_EVENTS) < 0) {
        return fail("HUX_Init");
    }
    memset(&event, 0, sizeof(event));
    event.type = HUX_USEREVENT;
    event.user.code = 42;
    if (HUX_PushEvent(&event) != 1) {
        return fail("HUX_PushEvent");
    }
    /* Cleared so that the check below cannot pass on the 42 left from the push. */
    memset(&event, 0, sizeof(event));
    /* Skips other events that initialization may have queued. An empty queue also ends the loop,
       so the type is tested again afterwards. */
    while (HUX_PollEvent(&event) && event.type != HUX_USEREVENT) { }
    if (event.type != HUX_USEREVENT || event.user.code != 42) {
        printf("the pushed event did not come back\n");
        return 1;
    }
    HUX_Quit();
    printf("HUX %d.%d.%d: ok\n", linked.major, linked.minor, linked.patch);
    return 0;
}
