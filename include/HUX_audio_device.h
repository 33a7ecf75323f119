/* Audio drivers and devices. This build has no audio driver: device lists are
   empty and opening a device fails. */
#ifndef HUX_audio_device_h_
#define HUX_audio_device_h_

#include "HUX_stdinc.h"
#include "HUX_audio_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 1 to 16 name open devices; 0 is failure. */
typedef uint32_t HUX_AudioDeviceID;

/* The play state of an open device. */
typedef enum { HUX_AUDIO_STOPPED = 0, HUX_AUDIO_PLAYING = 1, HUX_AUDIO_PAUSED = 2 } HUX_AudioStatus;

/* What HUX_OpenAudioDevice may change instead of converting. */
#define HUX_AUDIO_ALLOW_FREQUENCY_CHANGE 0x00000001
#define HUX_AUDIO_ALLOW_FORMAT_CHANGE 0x00000002
#define HUX_AUDIO_ALLOW_CHANNELS_CHANGE 0x00000004
#define HUX_AUDIO_ALLOW_SAMPLES_CHANGE 0x00000008
#define HUX_AUDIO_ALLOW_ANY_CHANGE                                                                        \
    (HUX_AUDIO_ALLOW_FREQUENCY_CHANGE | HUX_AUDIO_ALLOW_FORMAT_CHANGE | HUX_AUDIO_ALLOW_CHANNELS_CHANGE | \
     HUX_AUDIO_ALLOW_SAMPLES_CHANGE)

#define HUX_HINT_AUDIODRIVER "HUX_AUDIODRIVER"

/* The number of built-in audio drivers: 0 in this build. */
extern HUX_DECLSPEC int HUX_GetNumAudioDrivers(void);
/* The name of driver index, or NULL when there is none. */
extern HUX_DECLSPEC const char *HUX_GetAudioDriver(int index);
/* Starts the named driver, else the one "HUX_AUDIODRIVER" names, else the first that works; 0 or
   -1. */
extern HUX_DECLSPEC int HUX_AudioInit(const char *driver_name);
/* Closes every open device and stops the driver; nothing when none runs. */
extern HUX_DECLSPEC void HUX_AudioQuit(void);
/* The running driver's name, or NULL. */
extern HUX_DECLSPEC const char *HUX_GetCurrentAudioDriver(void);

/* The number of output (iscapture 0) or capture devices, or -1 when no driver runs. */
extern HUX_DECLSPEC int HUX_GetNumAudioDevices(int iscapture);
/* The name of device index, owned by the library, or NULL with the error text. */
extern HUX_DECLSPEC const char *HUX_GetAudioDeviceName(int index, int iscapture);
/* Copies the format of device index into spec; 0 or -1. */
extern HUX_DECLSPEC int HUX_GetAudioDeviceSpec(int index, int iscapture, HUX_AudioSpec *spec);
/* The default device's name (for HUX_free) and format; 0 or -1. */
extern HUX_DECLSPEC int HUX_GetDefaultAudioInfo(char **name, HUX_AudioSpec *spec, int iscapture);

/* Opens a device (NULL: the default) for desired, filling obtained; the device id, or 0. */
extern HUX_DECLSPEC HUX_AudioDeviceID HUX_OpenAudioDevice(const char *device, int iscapture,
                                                          const HUX_AudioSpec *desired, HUX_AudioSpec *obtained,
                                                          int allowed_changes);
/* Stops and closes an open device. */
extern HUX_DECLSPEC void HUX_CloseAudioDevice(HUX_AudioDeviceID dev);
/* Pauses (pause_on non-zero) or resumes the device's callback. */
extern HUX_DECLSPEC void HUX_PauseAudioDevice(HUX_AudioDeviceID dev, int pause_on);
/* Playing, paused, or stopped (also for an unknown id). */
extern HUX_DECLSPEC HUX_AudioStatus HUX_GetAudioDeviceStatus(HUX_AudioDeviceID dev);
/* Holds the device's callback off until HUX_UnlockAudioDevice. */
extern HUX_DECLSPEC void HUX_LockAudioDevice(HUX_AudioDeviceID dev);
/* Lets the device's callback run again. */
extern HUX_DECLSPEC void HUX_UnlockAudioDevice(HUX_AudioDeviceID dev);

/* Queueing, for devices opened without a callback. */

/* Appends len bytes to the queue of an output device; 0 or -1. */
extern HUX_DECLSPEC int HUX_QueueAudio(HUX_AudioDeviceID dev, const void *data, uint32_t len);
/* Moves up to len captured bytes into data; the bytes moved. */
extern HUX_DECLSPEC uint32_t HUX_DequeueAudio(HUX_AudioDeviceID dev, void *data, uint32_t len);
/* Bytes waiting in the device's queue; 0 for a device without one. */
extern HUX_DECLSPEC uint32_t HUX_GetQueuedAudioSize(HUX_AudioDeviceID dev);
/* Drops what waits in the device's queue. */
extern HUX_DECLSPEC void HUX_ClearQueuedAudio(HUX_AudioDeviceID dev);

/* The single-device interface, on device 1. */

/* Opens device 1 for desired; fails in this build, which refuses to start audio. 0 or -1. */
extern HUX_DECLSPEC int HUX_OpenAudio(HUX_AudioSpec *desired, HUX_AudioSpec *obtained);
/* Closes device 1. */
extern HUX_DECLSPEC void HUX_CloseAudio(void);
/* Pauses or resumes device 1. */
extern HUX_DECLSPEC void HUX_PauseAudio(int pause_on);
/* The state of device 1. */
extern HUX_DECLSPEC HUX_AudioStatus HUX_GetAudioStatus(void);
/* Locks device 1. */
extern HUX_DECLSPEC void HUX_LockAudio(void);
/* Unlocks device 1. */
extern HUX_DECLSPEC void HUX_UnlockAudio(void);
/* HUX_MixAudioFormat in the format of device 1; while it is not open nothing is mixed. */
extern HUX_DECLSPEC void HUX_MixAudio(uint8_t *dst, const uint8_t *src, uint32_t len, int volume);

#ifdef __cplusplus
}
#endif

#endif
