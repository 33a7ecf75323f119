/* The event system's internal interface: queue, pump, quit and senders. */
#ifndef HUX_events_c_h_
#define HUX_events_c_h_

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HUX_VideoDevice HUX_VideoDevice;
typedef struct HUX_VideoDisplay HUX_VideoDisplay;

/* Size of the window-system message that a SYSWMEVENT points to. */
constexpr int HUX_SYSWMMSG_SIZE = 200;

/* Queue start and stop (0 or -1). */
int HUX_StartEventLoop(void);
void HUX_StopEventLoop(void);

/* HUX_PeepEvents; include_sentinel lets a poll sentinel count as an event
   when no other sentinel is queued behind it. */
int HUX_PeepEventsInternal(HUX_Event *events, int numevents, HUX_EventAction action, uint32_t minType, uint32_t maxType,
                           HUX_bool include_sentinel);

/* A poll's take: HUX_PeepEventsInternal of one event of any type with the
   sentinel counted, in one pass. 1 when it took an event other than the
   sentinel that ends the polling cycle; else 0, with the error set when the
   queue is shut down. */
int HUX_PollQueuedEvent(HUX_Event *event);

/* Number of poll sentinels in the queue. */
int HUX_GetPendingSentinels(void);

/* Automatic joystick and sensor updates of the pump. */
HUX_bool HUX_ShouldUpdateJoysticks(void);
HUX_bool HUX_ShouldUpdateSensors(void);
void HUX_CalculateShouldUpdateJoysticks(HUX_bool hint_value);
void HUX_CalculateShouldUpdateSensors(HUX_bool hint_value);

/* Events of the type are delivered. */
inline HUX_bool HUX_IsEventEnabled(uint32_t type)
{
    return HUX_EventState(type, HUX_QUERY) == HUX_ENABLE;
}

/* Pushes a record with only its type set when the type is enabled; 1 when
   queued. */
int HUX_SendAppEvent(uint32_t type);
int HUX_SendKeymapChangedEvent(void);
int HUX_SendLocaleChangedEvent(void);
/* The queue copies the message, which may live on the caller's stack. */
int HUX_SendSysWMEvent(HUX_SysWMmsg *msg);

/* The pump; push_sentinel queues a poll sentinel behind what it read. */
void HUX_PumpEventsInternal(HUX_bool push_sentinel);

/* Wakes a thread that waits in the video driver. */
void HUX_SendWakeupEvent(void);
/* The video core stops device: from now on no push wakes a wait in it. */
void HUX_ForgetWakeupDevice(HUX_VideoDevice *device);

/* Quit signals. */
int HUX_QuitInit(void);
void HUX_QuitQuit(void);
void HUX_SendPendingSignalEvents(void);
int HUX_SendQuit(void);

/* Logs an event entering the queue at the level of "HUX_EVENT_LOGGING". */
void HUX_LogEvent(const HUX_Event *event);
void HUX_EventLoggingChanged(void *userdata, const char *name, const char *oldValue, const char *hint);

/* Window, display, clipboard and drop senders; 1 when an event was posted. */
int HUX_SendWindowEvent(HUX_Window *window, uint8_t windowevent, int data1, int data2);
int HUX_SendDisplayEvent(HUX_VideoDisplay *display, uint8_t displayevent, int data1);
int HUX_SendClipboardUpdate(void);
int HUX_SendDrop(HUX_Window *window, uint32_t type, const char *text);
int HUX_SendDropFile(HUX_Window *window, const char *file);
int HUX_SendDropText(HUX_Window *window, const char *text);
int HUX_SendDropComplete(HUX_Window *window);

/* Pushes an event that carries the heap string text (already stored in the
   record); the string is freed unless the event was queued. Returns the
   push result. */
int HUX_PushEventWithText(HUX_Event *event, char *text);

#ifdef __cplusplus
}
#endif

#endif
