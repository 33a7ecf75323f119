/* Writes log lines to standard error for the tests to compare. */
#include <pthread.h>
#include <string.h>

#include "HUX.h"

/* Logs 100 lines of 1000 equal letters. Since each thread has its own letter, a line with two
   different letters shows that output was mixed. */
static void *LogLines(void *arg)
{
    char text[1001];
    memset(text, *(const char *)arg, 1000);
    text[1000] = '\0';
    for (int i = 0; i < 100; i++) {
        HUX_Log("%s", text);
    }
    return NULL;
}

static int Threads(void)
{
    /* Static, so the pointers given to the threads do not depend on this function's frame. */
    static const char letters[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    pthread_t threads[8];
    for (int i = 0; i < 8; i++) {
        if (pthread_create(&threads[i], NULL, LogLines, (void *)&letters[i]) != 0) {
            return 1;
        }
    }
    for (int i = 0; i < 8; i++) {
        /* Returning from main ends the process, so every thread must finish its lines first. */
        pthread_join(threads[i], NULL);
    }
    return 0;
}

static int Lines(void)
{
    char long_text[301];
    memset(long_text, 'L', 300);
    long_text[300] = '\0';

    /* The texts "dropped" lie below the default threshold of their category and must not appear in
       the output. */
    HUX_Log("hello %d", 42);
    HUX_LogInfo(HUX_LOG_CATEGORY_VIDEO, "dropped");
    HUX_LogCritical(HUX_LOG_CATEGORY_VIDEO, "video critical\n");
    HUX_LogMessage(HUX_LOG_CATEGORY_ERROR, HUX_LOG_PRIORITY_CRITICAL, "error text\r\n");
    HUX_LogError(HUX_LOG_CATEGORY_ERROR, "dropped");
    HUX_LogWarn(HUX_LOG_CATEGORY_ASSERT, "assert warn\n\n");
    HUX_LogInfo(HUX_LOG_CATEGORY_ASSERT, "dropped");
    HUX_LogVerbose(HUX_LOG_CATEGORY_TEST, "test verbose\r");
    HUX_LogDebug(HUX_LOG_CATEGORY_APPLICATION, "dropped");
    HUX_LogError(HUX_LOG_CATEGORY_APPLICATION, "%s", long_text);
    /* The same debug call was dropped above; with the lower threshold it now passes. */
    HUX_LogSetPriority(HUX_LOG_CATEGORY_APPLICATION, HUX_LOG_PRIORITY_DEBUG);
    HUX_LogDebug(HUX_LOG_CATEGORY_APPLICATION, "after lowering");
    return 0;
}

/* Exit status 2 means a missing or unknown mode, 1 a thread that could not be started. */
int main(int argc, char **argv)
{
    if (argc < 2) {
        return 2;
    }
    if (strcmp(argv[1], "lines") == 0) {
        return Lines();
    }
    if (strcmp(argv[1], "threads") == 0) {
        return Threads();
    }
    return 2;
}
