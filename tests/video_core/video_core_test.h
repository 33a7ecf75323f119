// Shared pieces of the video core tests: a fixture that leaves no device,
// hints or events behind, and event helpers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "HUX_internal.h"
#include "hux_recording_video.h"

namespace hux_video_core_test {

using hux_test::DisplaySpec;
using hux_test::Mode;
using hux_test::RecordingVideo;

// Gives the tests a known start and a full shutdown, and helps them read the event queue. SetUp
// removes environment variables that could choose another driver or make drivers save frames;
// TearDown stops video first, then the library. RecordingTest adds the recording driver as a
// member, which outlives TearDown, so video stops while the driver's log still exists.
class VideoCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("HUX_VIDEODRIVER");
        unsetenv("HUX_VIDEO_DUMMY_SAVE_FRAMES");
        unsetenv("HUX_VIDEO_OFFSCREEN_SAVE_FRAMES");
    }
    void TearDown() override
    {
        HUX_VideoQuit();
        HUX_Quit();
    }
};

// A started recording driver with its windows.
class RecordingTest : public VideoCoreTest {
protected:
    void Start()
    {
        ASSERT_EQ(video.Start(), 0) << HUX_GetError();
        // Drops the events and calls of the start-up itself, so a test sees what it caused.
        HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
        video.Take();
    }
    HUX_Window *Window(int w = 200, int h = 100, uint32_t flags = 0, int x = 10, int y = 20)
    {
        HUX_Window *window = HUX_CreateWindow("test", x, y, w, h, flags);
        EXPECT_NE(window, nullptr) << HUX_GetError();
        return window;
    }

    RecordingVideo video;
};

struct WindowEvent {
    uint8_t id;
    int data1, data2;
    bool operator==(const WindowEvent &o) const { return id == o.id && data1 == o.data1 && data2 == o.data2; }
};

// gtest prints a failed comparison through this. The cast makes the id, a uint8_t, come out as a
// number and not as a character.
inline std::ostream &operator<<(std::ostream &os, const WindowEvent &e)
{
    return os << "{" << (int)e.id << ", " << e.data1 << ", " << e.data2 << "}";
}

// Takes the queued window events of one window; other events stay.
inline std::vector<WindowEvent> TakeWindowEvents(HUX_Window *window)
{
    std::vector<WindowEvent> out;
    std::vector<HUX_Event> others;
    HUX_Event e;
    const uint32_t id = window->id;
    // The whole queue is drained, because a peep can filter by event type but not by window.
    while (HUX_PeepEvents(&e, 1, HUX_GETEVENT, HUX_FIRSTEVENT, HUX_LASTEVENT) == 1) {
        if (e.type == HUX_WINDOWEVENT && e.window.windowid == id) {
            out.push_back({e.window.event, e.window.data1, e.window.data2});
        } else {
            others.push_back(e);
        }
    }
    // Put back in the order they were taken, so the other events keep their sequence.
    for (HUX_Event &o : others) HUX_PeepEvents(&o, 1, HUX_ADDEVENT, 0, 0);
    return out;
}

inline std::vector<uint32_t> TakeEventTypes()
{
    std::vector<uint32_t> out;
    HUX_Event e;
    while (HUX_PeepEvents(&e, 1, HUX_GETEVENT, HUX_FIRSTEVENT, HUX_LASTEVENT) == 1) out.push_back(e.type);
    return out;
}

}  // namespace hux_video_core_test
