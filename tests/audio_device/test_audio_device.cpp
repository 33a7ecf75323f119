// The audio device interface of a build without audio drivers: every call
// fails with its fixed text or returns its neutral value.
#include <gtest/gtest.h>

#include <string>

#include "HUX_internal.h"

namespace {

// Calls the audio device interface with no driver present and checks both the return value and the
// error text. The error is state shared by all calls, so each check reads it straight after the
// call it belongs to, and tests clear it or plant a marker where an older message could pass for a
// new one. The fixture starts each test with no error and drops hints and subsystems afterwards.
class AudioDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { HUX_ClearError(); }
    void TearDown() override
    {
        // NoDrivers sets the audio driver hint, which would otherwise change what
        // HUX_AudioInit(nullptr) reports in a later test.
        HUX_ClearHints();
        HUX_Quit();
    }
};

TEST_F(AudioDeviceTest, NoDrivers)
{
    EXPECT_EQ(HUX_GetNumAudioDrivers(), 0);
    // With a count of 0, index 0 is already out of range.
    EXPECT_EQ(HUX_GetAudioDriver(0), nullptr);
    EXPECT_EQ(HUX_GetAudioDriver(-1), nullptr);
    EXPECT_EQ(HUX_GetCurrentAudioDriver(), nullptr);

    EXPECT_EQ(HUX_AudioInit(nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "No available audio device");
    EXPECT_EQ(HUX_AudioInit("abc"), -1);
    EXPECT_STREQ(HUX_GetError(), "Audio target 'abc' not available");
    // An empty name still counts as a name; it is not treated like null.
    EXPECT_EQ(HUX_AudioInit(""), -1);
    EXPECT_STREQ(HUX_GetError(), "Audio target '' not available");
    // A null name falls back to the hint, and the message quotes the whole list, not its single
    // entries.
    HUX_SetHint(HUX_HINT_AUDIODRIVER, "pulse,alsa");
    EXPECT_EQ(HUX_AudioInit(nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Audio target 'pulse,alsa' not available");

    HUX_AudioQuit();
    EXPECT_EQ(HUX_GetCurrentAudioDriver(), nullptr);
}

TEST_F(AudioDeviceTest, DeviceListsNeedADriver)
{
    HUX_AudioSpec spec{};
    char *name = nullptr;
    for (int iscapture : {0, 1}) {
        // The device count returns -1 without setting an error, so this marker has to survive the
        // call.
        HUX_SetError("untouched");
        EXPECT_EQ(HUX_GetNumAudioDevices(iscapture), -1);
        EXPECT_STREQ(HUX_GetError(), "untouched");

        EXPECT_EQ(HUX_GetAudioDeviceName(0, iscapture), nullptr);
        EXPECT_STREQ(HUX_GetError(), "Audio subsystem is not initialized");

        // The null spec is reported ahead of the missing subsystem; with a spec given, the second
        // message appears.
        EXPECT_EQ(HUX_GetAudioDeviceSpec(0, iscapture, nullptr), -1);
        EXPECT_STREQ(HUX_GetError(), "Parameter 'spec' is invalid");
        EXPECT_EQ(HUX_GetAudioDeviceSpec(0, iscapture, &spec), -1);
        EXPECT_STREQ(HUX_GetError(), "Audio subsystem is not initialized");

        EXPECT_EQ(HUX_GetDefaultAudioInfo(&name, nullptr, iscapture), -1);
        EXPECT_STREQ(HUX_GetError(), "Parameter 'spec' is invalid");
        EXPECT_EQ(HUX_GetDefaultAudioInfo(&name, &spec, iscapture), -1);
        EXPECT_STREQ(HUX_GetError(), "Audio subsystem is not initialized");
    }
    // The failed calls did not store anything through the name pointer.
    EXPECT_EQ(name, nullptr);
}

TEST_F(AudioDeviceTest, OpeningFails)
{
    // A complete, plausible request, so that the failures below come from the missing subsystem
    // and not from its fields.
    HUX_AudioSpec desired{};
    desired.freq = 48000;
    desired.format = HUX_AUDIO_F32;
    desired.channels = 2;
    desired.samples = 1024;
    HUX_AudioSpec obtained{};

    // Failure is device ID 0 here, while HUX_OpenAudio below returns -1 and has its own text.
    EXPECT_EQ(HUX_OpenAudioDevice(nullptr, 0, &desired, nullptr, 0), 0u);
    EXPECT_STREQ(HUX_GetError(), "Audio subsystem is not initialized");
    EXPECT_EQ(HUX_OpenAudioDevice("Speakers", 1, &desired, &obtained, HUX_AUDIO_ALLOW_ANY_CHANGE), 0u);
    EXPECT_STREQ(HUX_GetError(), "Audio subsystem is not initialized");
    EXPECT_EQ(HUX_OpenAudioDevice(nullptr, 0, nullptr, &obtained, 0), 0u);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'desired' is invalid");

    EXPECT_EQ(HUX_OpenAudio(&desired, &obtained), -1);
    EXPECT_STREQ(HUX_GetError(), "HUX not built with audio support");
    // The failed open must not leave the audio subsystem marked as initialised.
    EXPECT_EQ(HUX_WasInit(HUX_INIT_AUDIO), 0u);
    EXPECT_EQ(HUX_OpenAudio(nullptr, nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'desired' is invalid");
}

TEST_F(AudioDeviceTest, EveryDeviceIdIsUnknown)
{
    // A std::string makes EXPECT_EQ compare the text; two char pointers would be compared by
    // address.
    const std::string invalid = "Invalid audio device ID";
    uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (HUX_AudioDeviceID id : {0u, 1u, 2u, 16u, 17u}) {
        SCOPED_TRACE(id);
        HUX_ClearError();
        EXPECT_EQ(HUX_GetAudioDeviceStatus(id), HUX_AUDIO_STOPPED);
        EXPECT_EQ(HUX_GetError(), invalid);
        const struct {
            const char *name;
            // These calls return nothing, so the error text is the only sign of failure. The
            // captureless lambda fits this pointer type and fixes the extra pause argument.
            void (*call)(HUX_AudioDeviceID);
        } calls[] = {
            {"close", HUX_CloseAudioDevice},       {"pause", [](HUX_AudioDeviceID d) { HUX_PauseAudioDevice(d, 1); }},
            {"lock", HUX_LockAudioDevice},         {"unlock", HUX_UnlockAudioDevice},
            {"clear queue", HUX_ClearQueuedAudio},
        };
        for (const auto &c : calls) {
            // Every call leaves the same message, so without clearing, an earlier one could hide a
            // call that sets none.
            HUX_ClearError();
            c.call(id);
            EXPECT_EQ(HUX_GetError(), invalid) << c.name;
        }
        HUX_ClearError();
        EXPECT_EQ(HUX_QueueAudio(id, data, sizeof(data)), -1);
        EXPECT_EQ(HUX_GetError(), invalid);
        // Dequeuing and asking for the size report an unknown device simply as 0 bytes.
        EXPECT_EQ(HUX_DequeueAudio(id, data, sizeof(data)), 0u);
        EXPECT_EQ(HUX_GetQueuedAudioSize(id), 0u);
    }
    EXPECT_EQ(HUX_DequeueAudio(3, data, 0), 0u);
    // The first byte still has its starting value, so the failed dequeues did not overwrite it.
    EXPECT_EQ(data[0], 1);
}

TEST_F(AudioDeviceTest, SingleDeviceInterfaceUsesDeviceOne)
{
    const std::string invalid = "Invalid audio device ID";
    HUX_ClearError();
    EXPECT_EQ(HUX_GetAudioStatus(), HUX_AUDIO_STOPPED);
    EXPECT_EQ(HUX_GetError(), invalid);
    // The unary plus turns the lambda into a plain function pointer; the braced list needs all its
    // elements to have one type.
    for (void (*call)(void) : {HUX_CloseAudio, HUX_LockAudio, HUX_UnlockAudio, +[] { HUX_PauseAudio(0); }}) {
        HUX_ClearError();
        call();
        EXPECT_EQ(HUX_GetError(), invalid);
    }
    // Nothing is mixed without device 1.
    uint8_t dst[4] = {10, 20, 30, 40};
    // Nonzero samples at full volume, so any mixing would change dst.
    const uint8_t src[4] = {1, 1, 1, 1};
    HUX_ClearError();
    HUX_MixAudio(dst, src, sizeof(dst), 128);
    EXPECT_EQ(HUX_GetError(), invalid);
    EXPECT_EQ(dst[0], 10);
    EXPECT_EQ(dst[3], 40);
}

}  // namespace
