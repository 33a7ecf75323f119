// Text input, the screen keyboard and the screensaver switch, with and
// without video.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "video_core_test.h"

namespace hux_video_core_test {
namespace {

using Calls = std::vector<std::string>;

TEST_F(VideoCoreTest, TextInputWithoutVideo)
{
    // The event state's tables live while the events run.
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_EVENTS), 0);
    ASSERT_EQ(HUX_GetVideoDevice(), nullptr);
    // Stopping first gives a known state, whatever the event subsystem enabled at its start.
    HUX_StopTextInput();
    EXPECT_FALSE(HUX_IsTextInputActive());
    HUX_StartTextInput();
    EXPECT_TRUE(HUX_IsTextInputActive());
    // With no driver to ask, the switch still shows in the event state: text editing events are
    // enabled by the start and disabled by the stop.
    EXPECT_EQ(HUX_EventState(HUX_TEXTEDITING, HUX_QUERY), HUX_ENABLE);
    // These calls have no driver to go to and must simply return.
    HUX_SetTextInputRect(nullptr);
    HUX_ClearComposition();
    EXPECT_FALSE(HUX_IsTextInputShown());
    EXPECT_FALSE(HUX_HasScreenKeyboardSupport());
    HUX_StopTextInput();
    EXPECT_FALSE(HUX_IsTextInputActive());
    EXPECT_EQ(HUX_EventState(HUX_TEXTEDITING, HUX_QUERY), HUX_DISABLE);

    EXPECT_TRUE(HUX_IsScreenSaverEnabled());
    HUX_DisableScreenSaver();
    EXPECT_TRUE(HUX_IsScreenSaverEnabled()) << "no device, nothing to hold off";
}

TEST_F(VideoCoreTest, VideoStartHoldsTheScreensaverAndStartsTextInput)
{
    // A null hint counts as not set: the screensaver is held off and text input starts. "1" leaves
    // the screensaver alone. A driver with a screen keyboard does not get text input started, as
    // that would bring up the keyboard unasked.
    struct Case {
        const char *allow_screensaver;
        bool screen_keyboard;
        Calls calls;
    } cases[] = {
        {nullptr, false, {"VideoInit", "SuspendScreenSaver 1", "StartTextInput"}},
        {"1", false, {"VideoInit", "StartTextInput"}},
        {"0", true, {"VideoInit", "SuspendScreenSaver 1"}},
    };
    for (const Case &c : cases) {
        HUX_SetHint("HUX_VIDEO_ALLOW_SCREENSAVER", c.allow_screensaver);
        RecordingVideo video;
        if (c.screen_keyboard) {
            // The slot is filled before Start(), because video start is what decides whether text
            // input begins.
            video.device()->HasScreenKeyboardSupport = [](HUX_VideoDevice *) { return HUX_TRUE; };
        }
        ASSERT_EQ(video.Start(), 0);
        EXPECT_EQ(video.Take(), c.calls);
        EXPECT_EQ(HUX_IsScreenSaverEnabled(), c.allow_screensaver && *c.allow_screensaver == '1');
        EXPECT_EQ(HUX_IsTextInputActive(), !c.screen_keyboard);
        HUX_VideoQuit();
        // Take() above emptied the record, so this sees just the shutdown. The release is expected
        // only where the start suspended the screensaver.
        EXPECT_EQ(video.Calls("SuspendScreenSaver"),
                  c.allow_screensaver && *c.allow_screensaver == '1' ? Calls{} : Calls{"SuspendScreenSaver 0"})
            << "video stop lets the screensaver run again";
    }
}

TEST_F(RecordingTest, ScreensaverCallsTheDriverOnChanges)
{
    Start();
    EXPECT_FALSE(HUX_IsScreenSaverEnabled());
    // Video start already suspended the screensaver, so disabling it again must not reach the
    // driver.
    HUX_DisableScreenSaver();
    EXPECT_TRUE(video.Take().empty());
    HUX_EnableScreenSaver();
    HUX_EnableScreenSaver();
    EXPECT_TRUE(HUX_IsScreenSaverEnabled());
    HUX_DisableScreenSaver();
    HUX_DisableScreenSaver();
    // Four calls leave two records, since a repeated request changes nothing.
    EXPECT_EQ(video.Take(), (Calls{"SuspendScreenSaver 0", "SuspendScreenSaver 1"}));
    HUX_EnableScreenSaver();
    EXPECT_EQ(video.Take(), Calls{"SuspendScreenSaver 0"});
}

TEST_F(RecordingTest, TextInputAndTheScreenKeyboard)
{
    Start();
    HUX_Window *window = Window();
    // Video start switched text input on. It is stopped here so that the next start is seen from
    // the off state.
    HUX_StopTextInput();
    video.Take();
    EXPECT_FALSE(HUX_IsTextInputActive());

    HUX_StartTextInput();
    EXPECT_EQ(video.Take(), Calls{"StartTextInput"}) << "no focus, no screen keyboard";
    HUX_SetKeyboardFocus(window);
    // Drops whatever the focus change itself made the driver do.
    video.Take();
    HUX_StopTextInput();
    // The two directions mirror each other: stopping ends text input before the keyboard is
    // hidden, and starting shows the keyboard before text input begins.
    EXPECT_EQ(video.Take(), (Calls{"StopTextInput", "HideScreenKeyboard 1"}));
    EXPECT_FALSE(HUX_IsTextInputActive());
    HUX_StartTextInput();
    EXPECT_EQ(video.Take(), (Calls{"ShowScreenKeyboard 1", "StartTextInput"}));
    EXPECT_TRUE(HUX_IsTextInputActive());

    HUX_Rect rect = {1, 2, 3, 4};
    HUX_SetTextInputRect(&rect);
    HUX_ClearComposition();
    EXPECT_EQ(video.Take(), (Calls{"SetTextInputRect", "ClearComposition"}));

    EXPECT_FALSE(HUX_IsScreenKeyboardShown(nullptr));
    video.device()->IsScreenKeyboardShown = [](HUX_VideoDevice *, HUX_Window *w) { return (HUX_bool)(w != nullptr); };
    EXPECT_TRUE(HUX_IsScreenKeyboardShown(window));
    EXPECT_FALSE(HUX_IsScreenKeyboardShown(nullptr)) << "a NULL window never reaches the driver";
    // Whether text input is shown is the driver's answer, separate from the active state checked
    // above.
    video.device()->IsTextInputShown = [](HUX_VideoDevice *) { return HUX_TRUE; };
    EXPECT_TRUE(HUX_IsTextInputShown());
}

}  // namespace
}  // namespace hux_video_core_test
