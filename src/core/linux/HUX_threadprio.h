/* Internal entry points of the thread-priority service choice. */
#ifndef HUX_threadprio_h_
#define HUX_threadprio_h_

#ifdef __cplusplus
extern "C" {
#endif

/* For tests: the next request to the desktop's realtime service chooses the
   service and reads its limits again, starting from the defaults. No other
   thread may change a priority meanwhile. */
void HUX_LinuxForgetRealtimeService(void);

#ifdef __cplusplus
}
#endif

#endif
