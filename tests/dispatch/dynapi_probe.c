/* A small program that uses the exported interface, for tests that need a
   fresh process (the jump table is filled once per process). */
#include <pthread.h>
#include <stdio.h>
#include <string.h>

#include "HUX.h"

/* Runs one scenario, chosen by the first argument, and prints its result on standard output for
   the calling test to compare. In the race mode two threads meet at the barrier and leave their
   texts in results, which main reads only after joining both. */
static pthread_barrier_t barrier;
static const char *results[2];
/* A thread's error text ends with the thread. */
static char error_copy[64];

static void *racer(void *arg)
{
    int which = (int)(size_t)arg;
    /* Holds both threads until each has arrived, so that their first library calls, and with them
       the table fill, happen as close together as possible. */
    pthread_barrier_wait(&barrier);
    if (which == 0) {
        results[0] = HUX_GetPlatform();
    } else {
        HUX_SetError("racer %d", 7);
        snprintf(error_copy, sizeof(error_copy), "%s", HUX_GetError());
        results[1] = error_copy;
    }
    return NULL;
}

int main(int argc, char **argv)
{
    const char *mode = argc > 1 ? argv[1] : "revision";
    if (strcmp(mode, "revision") == 0) {
        printf("%s\n", HUX_GetRevision());
    } else if (strcmp(mode, "version") == 0) {
        HUX_Version v;
        HUX_GetVersion(&v);
        printf("%u.%u.%u\n", v.major, v.minor, v.patch);
    } else if (strcmp(mode, "version-null-first") == 0) {
        HUX_Version v;
        HUX_GetVersion(NULL);
        HUX_SetHint(HUX_HINT_LEGACY_VERSION, "1");
        HUX_GetVersion(&v);
        printf("%u.%u.%u\n", v.major, v.minor, v.patch);
        /* Comes after a query that has already read the hint, so the second line printed shows
           whether a later change counts. */
        HUX_SetHint(HUX_HINT_LEGACY_VERSION, "0");
        HUX_GetVersion(&v);
        printf("%u.%u.%u\n", v.major, v.minor, v.patch);
    } else if (strcmp(mode, "race") == 0) {
        pthread_t t[2];
        pthread_barrier_init(&barrier, NULL, 2);
        for (int i = 0; i < 2; i++) {
            pthread_create(&t[i], NULL, racer, (void *)(size_t)i);
        }
        for (int i = 0; i < 2; i++) {
            pthread_join(t[i], NULL);
        }
        printf("%s|%s\n", results[0], results[1]);
    } else if (strcmp(mode, "init") == 0) {
        int rc = HUX_Init(HUX_INIT_TIMER);
        printf("%d %s %x\n", rc, HUX_GetPlatform(), HUX_WasInit(0));
        HUX_Quit();
    } else {
        /* A distinct exit status, so a mistyped mode cannot pass for success. */
        return 2;
    }
    return 0;
}
