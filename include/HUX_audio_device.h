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

typedef enum {
    HUX_AUDIO_STOPPED = 0,
    HUX_AUDIO_PLAYING = 1,
    HUX_AUDIO_PAUSED = 2
} HUX_AudioStatus;

/* What HUX_OpenAudioDevice may change instead of converting. */
#define HUX_AUDIO_ALLOW_FREQUENCY_CHANGE 0x00000001
#define HUX_AUDIO_ALLOW_FORMAT_CHANGE 0x00000002
#define HUX_AUDIO_ALLOW_CHANNELS_CHANGE 0x00000004
#define HUX_AUDIO_ALLOW_SAMPLES_CHANGE 0x00000008
#define HUX_AUDIO_ALLOW_ANY_CHANGE                                                              \
    (HUX_AUDIO_ALLOW_FREQUENCY_CHANGE | HUX_AUDIO_ALLOW_FORMAT_CHANGE | HUX_AUDIO_ALLOW_CHANNELS_CHANGE | \
     HUX_AUDIO_ALLOW_SAMPLES_CHANGE)

#define HUX_HINT_AUDIODRIVER "HUX_AUDIODRIVER"

extern HUX_DECLSPEC int HUX_GetNumAudioDrivers(void);
extern HUX_DECLSPEC const char *HUX_GetAudioDriver(int index);
extern HUX_DECLSPEC int HUX_AudioInit(const char *driver_name);
extern HUX_DECLSPEC void HUX_AudioQuit(void);
extern HUX_DECLSPEC const char *HUX_GetCurrentAudioDriver(void);

extern HUX_DECLSPEC int HUX_GetNumAudioDevices(int iscapture);
extern HUX_DECLSPEC const char *HUX_GetAudioDeviceName(int index, int iscapture);
extern HUX_DECLSPEC int HUX_GetAudioDeviceSpec(int index, int iscapture, HUX_AudioSpec *spec);
extern HUX_DECLSPEC int HUX_GetDefaultAudioInfo(char **name, HUX_AudioSpec *spec, int iscapture);

extern HUX_DECLSPEC HUX_AudioDeviceID HUX_OpenAudioDevice(const char *device, int iscapture,
                                                          const HUX_AudioSpec *desired,
                                                          HUX_AudioSpec *obtained, int allowed_changes);
extern HUX_DECLSPEC void HUX_CloseAudioDevice(HUX_AudioDeviceID dev);
extern HUX_DECLSPEC void HUX_PauseAudioDevice(HUX_AudioDeviceID dev, int pause_on);
extern HUX_DECLSPEC HUX_AudioStatus HUX_GetAudioDeviceStatus(HUX_AudioDeviceID dev);
extern HUX_DECLSPEC void HUX_LockAudioDevice(HUX_AudioDeviceID dev);
extern HUX_DECLSPEC void HUX_UnlockAudioDevice(HUX_AudioDeviceID dev);

/* Queueing, for devices opened without a callback. */
extern HUX_DECLSPEC int HUX_QueueAudio(HUX_AudioDeviceID dev, const void *data, uint32_t len);
extern HUX_DECLSPEC uint32_t HUX_DequeueAudio(HUX_AudioDeviceID dev, void *data, uint32_t len);
extern HUX_DECLSPEC uint32_t HUX_GetQueuedAudioSize(HUX_AudioDeviceID dev);
extern HUX_DECLSPEC void HUX_ClearQueuedAudio(HUX_AudioDeviceID dev);

/* The single-device interface, on device 1. */
extern HUX_DECLSPEC int HUX_OpenAudio(HUX_AudioSpec *desired, HUX_AudioSpec *obtained);
extern HUX_DECLSPEC void HUX_CloseAudio(void);
extern HUX_DECLSPEC void HUX_PauseAudio(int pause_on);
extern HUX_DECLSPEC HUX_AudioStatus HUX_GetAudioStatus(void);
extern HUX_DECLSPEC void HUX_LockAudio(void);
extern HUX_DECLSPEC void HUX_UnlockAudio(void);
extern HUX_DECLSPEC void HUX_MixAudio(uint8_t *dst, const uint8_t *src, uint32_t len, int volume);

#ifdef __cplusplus
}
#endif

#endif
