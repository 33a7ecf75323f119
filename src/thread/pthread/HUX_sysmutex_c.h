/* The mutex record, shared with the condition variables. */
#ifndef HUX_sysmutex_c_h_
#define HUX_sysmutex_c_h_

#include <pthread.h>

struct HUX_Mutex {
    pthread_mutex_t id;
};

#endif
