/* Audio drivers and devices. This build has no audio driver: the driver list
   is empty, so no driver runs, the device lists stay empty and no device can
   be open. Every call checks its arguments and then fails as a build without
   a running driver does. */
#include "HUX_internal.h"

namespace {

constexpr char NOT_INITIALIZED[] = "Audio subsystem is not initialized";

/* Id 1 is the single-device interface's; HUX_OpenAudioDevice hands out 2 on. */
constexpr HUX_AudioDeviceID LEGACY_DEVICE = 1;

/* No driver runs, so every device id is unknown. */
bool DeviceIsOpen(HUX_AudioDeviceID)
{
    HUX_SetError("Invalid audio device ID");
    return false;
}

HUX_AudioDeviceID OpenDevice(const HUX_AudioSpec *desired)
{
    if (!desired) {
        HUX_InvalidParamError("desired");
        return 0;
    }
    HUX_SetError(NOT_INITIALIZED);
    return 0;
}

}  // namespace

int HUX_GetNumAudioDrivers(void)
{
    return 0;
}

const char *HUX_GetAudioDriver(int)
{
    return nullptr;
}

int HUX_AudioInit(const char *driver_name)
{
    if (!driver_name) {
        driver_name = HUX_GetHint(HUX_HINT_AUDIODRIVER);
    }
    /* No driver could be tried: name what was asked for, even an empty name. */
    if (driver_name) {
        return HUX_SetError("Audio target '%s' not available", driver_name);
    }
    return HUX_SetError("No available audio device");
}

void HUX_AudioQuit(void) { }

const char *HUX_GetCurrentAudioDriver(void)
{
    return nullptr;
}

int HUX_GetNumAudioDevices(int)
{
    return -1;
}

const char *HUX_GetAudioDeviceName(int, int)
{
    HUX_SetError(NOT_INITIALIZED);
    return nullptr;
}

int HUX_GetAudioDeviceSpec(int, int, HUX_AudioSpec *spec)
{
    if (!spec) {
        return HUX_InvalidParamError("spec");
    }
    return HUX_SetError(NOT_INITIALIZED);
}

int HUX_GetDefaultAudioInfo(char **, HUX_AudioSpec *spec, int)
{
    if (!spec) {
        return HUX_InvalidParamError("spec");
    }
    return HUX_SetError(NOT_INITIALIZED);
}

HUX_AudioDeviceID HUX_OpenAudioDevice(const char *, int, const HUX_AudioSpec *desired, HUX_AudioSpec *, int)
{
    return OpenDevice(desired);
}

void HUX_CloseAudioDevice(HUX_AudioDeviceID devid)
{
    DeviceIsOpen(devid);
}

void HUX_PauseAudioDevice(HUX_AudioDeviceID devid, int)
{
    DeviceIsOpen(devid);
}

HUX_AudioStatus HUX_GetAudioDeviceStatus(HUX_AudioDeviceID devid)
{
    DeviceIsOpen(devid);
    return HUX_AUDIO_STOPPED;
}

void HUX_LockAudioDevice(HUX_AudioDeviceID devid)
{
    DeviceIsOpen(devid);
}

void HUX_UnlockAudioDevice(HUX_AudioDeviceID devid)
{
    DeviceIsOpen(devid);
}

int HUX_QueueAudio(HUX_AudioDeviceID devid, const void *, uint32_t)
{
    DeviceIsOpen(devid);
    return -1;
}

uint32_t HUX_DequeueAudio(HUX_AudioDeviceID devid, void *, uint32_t len)
{
    if (len > 0) {
        DeviceIsOpen(devid);
    }
    return 0;
}

uint32_t HUX_GetQueuedAudioSize(HUX_AudioDeviceID devid)
{
    DeviceIsOpen(devid);
    return 0;
}

void HUX_ClearQueuedAudio(HUX_AudioDeviceID devid)
{
    DeviceIsOpen(devid);
}

int HUX_OpenAudio(HUX_AudioSpec *desired, HUX_AudioSpec *)
{
    if (!desired) {
        return HUX_InvalidParamError("desired");
    }
    /* Start-up refuses audio in this build and says why. */
    if (!HUX_WasInit(HUX_INIT_AUDIO) && HUX_InitSubSystem(HUX_INIT_AUDIO) < 0) {
        return -1;
    }
    return OpenDevice(desired) == LEGACY_DEVICE ? 0 : -1;
}

void HUX_CloseAudio(void)
{
    HUX_CloseAudioDevice(LEGACY_DEVICE);
}

void HUX_PauseAudio(int pause_on)
{
    HUX_PauseAudioDevice(LEGACY_DEVICE, pause_on);
}

HUX_AudioStatus HUX_GetAudioStatus(void)
{
    return HUX_GetAudioDeviceStatus(LEGACY_DEVICE);
}

void HUX_LockAudio(void)
{
    HUX_LockAudioDevice(LEGACY_DEVICE);
}

void HUX_UnlockAudio(void)
{
    HUX_UnlockAudioDevice(LEGACY_DEVICE);
}

/* Mixes in device 1's format; with no device open nothing is mixed. */
void HUX_MixAudio(uint8_t *, const uint8_t *, uint32_t, int)
{
    DeviceIsOpen(LEGACY_DEVICE);
}
