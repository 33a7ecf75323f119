// Window, display, clipboard and drop events and their state rules.
#include <cstring>
#include <string>

#include "hux_events_test.h"

namespace {

using hux_test::EventsTest;
using hux_test::Queued;
using hux_test::TakeAll;
using hux_test::TestVideoDevice;
using hux_test::Types;

// Sends reports through the library's send functions and compares three results: the return value,
// the state left in the window or display, and the events found in the queue. Queued events are
// boiled down to small records with equality and stream operators, so one comparison covers
// content, count and order, and a failure prints readable values. Reading the queue also empties
// it, so later expectations start from nothing. Drop events need more care than the others: they
// carry heap strings that the reader frees, and an open drop can outlast a single test.
struct WindowEvent {
    uint8_t id;
    int data1, data2;
    bool operator==(const WindowEvent &o) const { return id == o.id && data1 == o.data1 && data2 == o.data2; }
};

std::ostream &operator<<(std::ostream &os, const WindowEvent &e)
{
    // The cast matters: uint8_t is a character type to a stream, so an id would be printed as a
    // character instead of a number.
    return os << "{" << (int)e.id << ", " << e.data1 << ", " << e.data2 << "}";
}

// Takes the whole queue, not just window events. The EXPECT checks don't stop the loop, so an
// entry of another type or window fails here and is still copied into the result, where it upsets
// the caller's comparison too.
std::vector<WindowEvent> TakeWindowEvents(uint32_t windowid)
{
    std::vector<WindowEvent> out;
    for (const HUX_Event &e : TakeAll()) {
        EXPECT_EQ(e.type, (uint32_t)HUX_WINDOWEVENT);
        EXPECT_EQ(e.window.windowid, windowid);
        out.push_back({e.window.event, e.window.data1, e.window.data2});
    }
    return out;
}

constexpr uint32_t SHOWN = HUX_WINDOW_SHOWN, HIDDEN = HUX_WINDOW_HIDDEN, MIN = HUX_WINDOW_MINIMIZED,
                   MAX = HUX_WINDOW_MAXIMIZED, MOUSE = HUX_WINDOW_MOUSE_FOCUS, INPUT = HUX_WINDOW_INPUT_FOCUS,
                   FULL = HUX_WINDOW_FULLSCREEN;

// For events that set or clear a state, a report that repeats the present state returns 0 and
// queues nothing. For example, MINIMIZED on SHOWN | MAX gives 1 and leaves SHOWN | MIN, because
// minimizing clears the maximized bit; MINIMIZED on MIN gives 0.
TEST_F(EventsTest, WindowStateRules)
{
    struct Case {
        uint8_t id;
        uint32_t flags_before;
        // Must come back unchanged in the queued event; the TAKE_FOCUS row uses 3 and 4 so that
        // swapped or zeroed values would show.
        int data1, data2;
        int result;
        uint32_t flags_after;
    } cases[] = {
        {HUX_WINDOWEVENT_SHOWN, HIDDEN | MIN, 0, 0, 1, SHOWN},
        {HUX_WINDOWEVENT_SHOWN, SHOWN, 0, 0, 0, SHOWN},
        {HUX_WINDOWEVENT_HIDDEN, SHOWN | MAX, 0, 0, 1, HIDDEN | MAX},
        {HUX_WINDOWEVENT_HIDDEN, HIDDEN, 0, 0, 0, HIDDEN},
        {HUX_WINDOWEVENT_MINIMIZED, SHOWN | MAX, 0, 0, 1, SHOWN | MIN},
        {HUX_WINDOWEVENT_MINIMIZED, MIN, 0, 0, 0, MIN},
        {HUX_WINDOWEVENT_MAXIMIZED, SHOWN | MIN, 0, 0, 1, SHOWN | MAX},
        {HUX_WINDOWEVENT_MAXIMIZED, MAX, 0, 0, 0, MAX},
        {HUX_WINDOWEVENT_RESTORED, SHOWN | MIN | MAX, 0, 0, 1, SHOWN},
        {HUX_WINDOWEVENT_RESTORED, SHOWN, 0, 0, 0, SHOWN},
        {HUX_WINDOWEVENT_ENTER, SHOWN, 0, 0, 1, SHOWN | MOUSE},
        {HUX_WINDOWEVENT_ENTER, MOUSE, 0, 0, 0, MOUSE},
        {HUX_WINDOWEVENT_LEAVE, MOUSE | INPUT, 0, 0, 1, INPUT},
        {HUX_WINDOWEVENT_LEAVE, INPUT, 0, 0, 0, INPUT},
        {HUX_WINDOWEVENT_FOCUS_GAINED, MOUSE, 0, 0, 1, MOUSE | INPUT},
        {HUX_WINDOWEVENT_FOCUS_GAINED, INPUT, 0, 0, 0, INPUT},
        {HUX_WINDOWEVENT_FOCUS_LOST, INPUT | MOUSE, 0, 0, 1, MOUSE},
        {HUX_WINDOWEVENT_FOCUS_LOST, SHOWN, 0, 0, 0, SHOWN},
        {HUX_WINDOWEVENT_TAKE_FOCUS, SHOWN, 3, 4, 1, SHOWN},
        {HUX_WINDOWEVENT_ICCPROF_CHANGED, SHOWN, 0, 0, 1, SHOWN},
        {HUX_WINDOWEVENT_DISPLAY_CHANGED, SHOWN, 1, 0, 1, SHOWN},
        {200, SHOWN, 5, 6, 1, SHOWN},
    };
    TestVideoDevice video;
    HUX_Window *w = video.window();
    for (const Case &c : cases) {
        // Overwriting the flags makes each row independent of the one before it.
        w->flags = c.flags_before;
        EXPECT_EQ(HUX_SendWindowEvent(w, c.id, c.data1, c.data2), c.result) << "id " << (int)c.id;
        EXPECT_EQ(w->flags, c.flags_after) << "id " << (int)c.id;
        // Taken for rows that expect nothing as well, so a stray event fails in its own row and
        // isn't carried into the next.
        const std::vector<WindowEvent> queued = TakeWindowEvents(w->id);
        if (c.result) {
            EXPECT_EQ(queued, std::vector<WindowEvent>({{c.id, c.data1, c.data2}})) << "id " << (int)c.id;
        } else {
            EXPECT_TRUE(queued.empty()) << "id " << (int)c.id;
        }
    }
    EXPECT_EQ(HUX_SendWindowEvent(nullptr, HUX_WINDOWEVENT_SHOWN, 0, 0), 0);
}

// The queue isn't read between the reports of 10, 20 and 30, 40. The second replaces the first, so
// a program that reads late finds one MOVED event with the current place instead of a trail of old
// ones.
TEST_F(EventsTest, MovesKeepOnlyTheNewestPosition)
{
    TestVideoDevice video;
    HUX_Window *w = video.window();
    EXPECT_EQ(HUX_SendWindowEvent(w, HUX_WINDOWEVENT_MOVED, 10, 20), 1);
    EXPECT_EQ(HUX_SendWindowEvent(w, HUX_WINDOWEVENT_MOVED, 10, 20), 0) << "same place";
    EXPECT_EQ(HUX_SendWindowEvent(w, HUX_WINDOWEVENT_MOVED, 30, 40), 1);
    EXPECT_EQ(w->x, 30);
    EXPECT_EQ(w->y, 40);
    EXPECT_EQ(w->windowed.x, 30);
    EXPECT_EQ(TakeWindowEvents(w->id), std::vector<WindowEvent>({{HUX_WINDOWEVENT_MOVED, 30, 40}}));

    // An undefined position in either coordinate drops the whole report. The other coordinate is a
    // valid 5, so a half-applied report would show as x being 5 instead of 30.
    for (int undefined : {(int)HUX_WINDOWPOS_UNDEFINED, (int)HUX_WINDOWPOS_UNDEFINED_DISPLAY(2)}) {
        EXPECT_EQ(HUX_SendWindowEvent(w, HUX_WINDOWEVENT_MOVED, undefined, 5), 0);
        EXPECT_EQ(HUX_SendWindowEvent(w, HUX_WINDOWEVENT_MOVED, 5, undefined), 0);
    }
    EXPECT_EQ(w->x, 30);
    EXPECT_EQ(w->windowed.x, 30);

    // Set directly in the struct, so the flag alone separates this move from the ones above.
    w->flags |= HUX_WINDOW_FULLSCREEN;
    EXPECT_EQ(HUX_SendWindowEvent(w, HUX_WINDOWEVENT_MOVED, 0, 0), 1);
    EXPECT_EQ(w->windowed.x, 30) << "a fullscreen window keeps its windowed place";
}

// One RESIZED report also queues a SIZE_CHANGED. After 100 by 100 and then 200 by 200, no entry
// with 100 is left; the comparison also fixes the order of the three entries that remain.
TEST_F(EventsTest, ResizesQueueTheNewestSizeOnly)
{
    TestVideoDevice video;
    HUX_Window *w = video.window();
    EXPECT_EQ(HUX_SendWindowEvent(w, HUX_WINDOWEVENT_RESIZED, 100, 100), 1);
    EXPECT_EQ(w->w, 100);
    EXPECT_EQ(HUX_SendWindowEvent(w, HUX_WINDOWEVENT_RESIZED, 200, 200), 1);
    EXPECT_EQ(TakeWindowEvents(w->id),
              std::vector<WindowEvent>({{HUX_WINDOWEVENT_RESIZED, 200, 200},
                                        {HUX_WINDOWEVENT_SIZE_CHANGED, 200, 200},
                                        {HUX_WINDOWEVENT_RESIZED, 200, 200}}));

    EXPECT_EQ(HUX_SendWindowEvent(w, HUX_WINDOWEVENT_RESIZED, 200, 200), 0);
    // A width that no report used, so finding 200 afterwards proves that the call wrote it
    // although it returned 0.
    w->windowed.w = 1;
    EXPECT_EQ(HUX_SendWindowEvent(w, HUX_WINDOWEVENT_RESIZED, 200, 200), 0);
    EXPECT_EQ(w->windowed.w, 200) << "the windowed size follows even an unchanged report";
    EXPECT_EQ(Queued(), 0);
}

// EXPOSED goes to a, b and a again. The second one for a removes only the first one for a, so the
// queue reads b, a. If the window id were ignored, the last event would be alone in the queue.
TEST_F(EventsTest, StaleEventsOfOtherWindowsStay)
{
    TestVideoDevice video(2);
    HUX_Window *a = video.window(0), *b = video.window(1);
    HUX_SendWindowEvent(a, HUX_WINDOWEVENT_EXPOSED, 0, 0);
    HUX_SendWindowEvent(b, HUX_WINDOWEVENT_EXPOSED, 0, 0);
    HUX_SendWindowEvent(a, HUX_WINDOWEVENT_EXPOSED, 0, 0);
    std::vector<uint32_t> ids;
    for (const HUX_Event &e : TakeAll()) ids.push_back(e.window.windowid);
    EXPECT_EQ(ids, (std::vector<uint32_t>{b->id, a->id}));
}

// Each block has its own video device, so the number of windows is set by the constructor
// argument. With one window a CLOSE is followed by QUIT; with two, or with the hint at 0, only the
// window event comes.
TEST_F(EventsTest, ClosingTheLastWindowAsksToQuit)
{
    {
        TestVideoDevice video(1);
        EXPECT_EQ(HUX_SendWindowEvent(video.window(), HUX_WINDOWEVENT_CLOSE, 0, 0), 1);
        EXPECT_EQ(Types(TakeAll()), (std::vector<uint32_t>{HUX_WINDOWEVENT, HUX_QUIT}));
        HUX_EventState(HUX_WINDOWEVENT, HUX_DISABLE);
        // CLOSE is a request and leaves the window in place, so the same window can be sent
        // another one.
        EXPECT_EQ(HUX_SendWindowEvent(video.window(), HUX_WINDOWEVENT_CLOSE, 0, 0), 0);
        EXPECT_EQ(Types(TakeAll()), std::vector<uint32_t>{HUX_QUIT}) << "quit even when CLOSE is off";
        // The next block expects window events again, and their switch isn't tied to the video
        // device that ends here.
        HUX_EventState(HUX_WINDOWEVENT, HUX_ENABLE);
    }
    {
        TestVideoDevice video(2);
        HUX_SendWindowEvent(video.window(), HUX_WINDOWEVENT_CLOSE, 0, 0);
        EXPECT_EQ(Types(TakeAll()), std::vector<uint32_t>{HUX_WINDOWEVENT});
    }
    {
        HUX_SetHint("HUX_QUIT_ON_LAST_WINDOW_CLOSE", "0");
        TestVideoDevice video(1);
        HUX_SendWindowEvent(video.window(), HUX_WINDOWEVENT_CLOSE, 0, 0);
        EXPECT_EQ(Types(TakeAll()), std::vector<uint32_t>{HUX_WINDOWEVENT});
    }
}

// The return value tells whether an event was queued, not whether the report was applied. A caller
// can't read 0 as "nothing changed": here the minimized bit is set all the same.
TEST_F(EventsTest, DisabledWindowEventsStillChangeTheWindow)
{
    TestVideoDevice video;
    HUX_Window *w = video.window();
    HUX_EventState(HUX_WINDOWEVENT, HUX_DISABLE);
    EXPECT_EQ(HUX_SendWindowEvent(w, HUX_WINDOWEVENT_MINIMIZED, 0, 0), 0);
    EXPECT_TRUE(w->flags & HUX_WINDOW_MINIMIZED);
    EXPECT_EQ(Queued(), 0);
}

// Orientation is stored state: UNKNOWN matches the starting value and is dropped, PORTRAIT is new
// and queued, PORTRAIT again is dropped. The null display queues nothing either, so two events
// remain.
TEST_F(EventsTest, DisplayEventsCarryTheDisplayIndex)
{
    TestVideoDevice video;
    HUX_VideoDisplay *second = video.display(1);
    EXPECT_EQ(HUX_SendDisplayEvent(second, HUX_DISPLAYEVENT_ORIENTATION, HUX_ORIENTATION_UNKNOWN), 0);
    EXPECT_EQ(HUX_SendDisplayEvent(second, HUX_DISPLAYEVENT_ORIENTATION, HUX_ORIENTATION_PORTRAIT), 1);
    EXPECT_EQ(second->orientation, HUX_ORIENTATION_PORTRAIT);
    EXPECT_EQ(HUX_SendDisplayEvent(second, HUX_DISPLAYEVENT_ORIENTATION, HUX_ORIENTATION_PORTRAIT), 0);
    EXPECT_EQ(HUX_SendDisplayEvent(video.display(0), HUX_DISPLAYEVENT_CONNECTED, 0), 1);
    EXPECT_EQ(HUX_SendDisplayEvent(nullptr, HUX_DISPLAYEVENT_CONNECTED, 0), 0);

    const std::vector<HUX_Event> events = TakeAll();
    // Stops the test if the count is wrong, since the lines below index the vector.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].display.display, 1u);
    EXPECT_EQ(events[0].display.event, HUX_DISPLAYEVENT_ORIENTATION);
    EXPECT_EQ(events[0].display.data1, HUX_ORIENTATION_PORTRAIT);
    EXPECT_EQ(events[1].display.display, 0u);
    EXPECT_EQ(events[1].display.event, HUX_DISPLAYEVENT_CONNECTED);
}

TEST_F(EventsTest, ClipboardUpdates)
{
    EXPECT_EQ(HUX_SendClipboardUpdate(), 1);
    // Disabling the type also discards events of that type already waiting, which is why the
    // update queued above is gone at the end.
    HUX_EventState(HUX_CLIPBOARDUPDATE, HUX_DISABLE);
    EXPECT_EQ(HUX_SendClipboardUpdate(), 0);
    EXPECT_EQ(Types(TakeAll()), std::vector<uint32_t>{});
}

// Holds the file name as its own string, because TakeDrops frees the one in the event.
struct Drop {
    uint32_t type;
    uint32_t windowid;
    std::string file;  // "-" for none
    bool operator==(const Drop &o) const { return type == o.type && windowid == o.windowid && file == o.file; }
};

std::ostream &operator<<(std::ostream &os, const Drop &d)
{
    // The number base stays set on a stream, so std::dec is needed before the window id.
    return os << "{" << std::hex << d.type << std::dec << ", " << d.windowid << ", " << d.file << "}";
}

// Takes the drop events, freeing their strings as a taker must.
std::vector<Drop> TakeDrops()
{
    std::vector<Drop> out;
    for (HUX_Event &e : TakeAll()) {
        // The copy has to be made before the free below. A null file becomes "-", since a
        // std::string can't be built from a null pointer.
        out.push_back({e.type, e.drop.windowid, e.drop.file ? e.drop.file : "-"});
        HUX_free(e.drop.file);
    }
    return out;
}

// A drop without window stays open for the whole process: each case starts
// with none open, whatever the cases before it left.
class DropTest : public EventsTest {
protected:
    void SetUp() override
    {
        EventsTest::SetUp();
        HUX_SendDropComplete(nullptr);
        // Comes last because completing a leftover drop queues a DROPCOMPLETE, which would
        // otherwise head the list a test compares.
        HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    }
};

// No call sends DROPBEGIN by itself: the first item queues it, and a second item for the same open
// drop adds only its own event. A null window is reported as window id 0.
TEST_F(DropTest, ADropIsFramedByBeginAndComplete)
{
    TestVideoDevice video;
    const uint32_t id = video.window()->id;
    EXPECT_EQ(HUX_SendDropFile(video.window(), "/tmp/a"), 1);
    EXPECT_EQ(HUX_SendDropFile(video.window(), "/tmp/b"), 1);
    EXPECT_EQ(HUX_SendDropComplete(video.window()), 1);
    EXPECT_EQ(HUX_SendDropText(nullptr, "text"), 1);
    EXPECT_EQ(TakeDrops(),
              (std::vector<Drop>{{HUX_DROPBEGIN, id, "-"},
                                 {HUX_DROPFILE, id, "/tmp/a"},
                                 {HUX_DROPFILE, id, "/tmp/b"},
                                 {HUX_DROPCOMPLETE, id, "-"},
                                 {HUX_DROPBEGIN, 0, "-"},
                                 {HUX_DROPTEXT, 0, "text"}}));
    // The text drop is still open at this point, so this ends it, and the next file starts a new
    // drop with its own BEGIN.
    EXPECT_EQ(HUX_SendDropComplete(nullptr), 1);
    EXPECT_EQ(HUX_SendDropFile(video.window(), "/tmp/c"), 1);
    EXPECT_EQ(TakeDrops(),
              (std::vector<Drop>{{HUX_DROPCOMPLETE, 0, "-"}, {HUX_DROPBEGIN, id, "-"}, {HUX_DROPFILE, id, "/tmp/c"}}));
}

TEST_F(DropTest, OnlyTheItemTypeDecidesWhetherADropIsPosted)
{
    HUX_EventState(HUX_DROPFILE, HUX_DISABLE);
    EXPECT_EQ(HUX_SendDropFile(nullptr, "/x"), 0);
    EXPECT_EQ(Queued(), 0) << "not even DROPBEGIN";
    HUX_EventState(HUX_DROPFILE, HUX_ENABLE);
    HUX_EventState(HUX_DROPBEGIN, HUX_DISABLE);
    EXPECT_EQ(HUX_SendDropFile(nullptr, "/x"), 1);
    // The BEGIN shows two things: its own disabled state isn't consulted, and the file refused
    // above did not open a drop.
    EXPECT_EQ(TakeDrops(), (std::vector<Drop>{{HUX_DROPBEGIN, 0, "-"}, {HUX_DROPFILE, 0, "/x"}}));
}

TEST_F(DropTest, AFailedCompleteLeavesTheDropOpen)
{
    HUX_SetEventFilter([](void *, HUX_Event *e) { return e->type == HUX_DROPCOMPLETE ? 0 : 1; }, nullptr);
    EXPECT_EQ(HUX_SendDropText(nullptr, "a"), 1);
    EXPECT_EQ(HUX_SendDropComplete(nullptr), 0);
    HUX_SetEventFilter(nullptr, nullptr);  // also flushes, freeing the text
    EXPECT_EQ(HUX_SendDropText(nullptr, "b"), 1);
    // There is no BEGIN before "b", because the drop that "a" opened never got its COMPLETE into
    // the queue and so counts as open.
    EXPECT_EQ(TakeDrops(), (std::vector<Drop>{{HUX_DROPTEXT, 0, "b"}}));
}

// Every way a queued or refused drop can end without a taker frees its
// string; the allocation count is back where it began once the queue stops.
TEST(DropStrings, AreFreedOnEveryPath)
{
    // Each path starts with a dropped file already queued. The "stop" path does nothing itself, so
    // that shutting down is what has to free the strings.
    struct Path {
        const char *name;
        std::function<void()> run;
    } paths[] = {
        {"flush", [] { HUX_FlushEvent(HUX_DROPFILE); }},
        {"disable", [] { HUX_EventState(HUX_DROPFILE, HUX_DISABLE); }},
        {"filter events", [] { HUX_FilterEvents([](void *, HUX_Event *) { return 0; }, nullptr); }},
        {"set filter", [] { HUX_SetEventFilter(nullptr, nullptr); }},
        {"stop", [] {}},
        {"filter refusal",
         [] {
             HUX_SetEventFilter([](void *, HUX_Event *e) { return e->type == HUX_DROPFILE ? 0 : 1; }, nullptr);
             EXPECT_EQ(HUX_SendDropFile(nullptr, "/refused"), 0);
         }},
        {"full queue",
         [] {
             HUX_Event e = hux_test::UserEvent(HUX_USEREVENT);
             // Ends at the first push that fails, so the file sent next finds no room.
             while (HUX_PushEvent(&e) == 1) { }
             EXPECT_EQ(HUX_SendDropFile(nullptr, "/no/room"), 0);
         }},
    };
    for (const Path &path : paths) {
        // Counted before the subsystem starts, so memory the subsystem itself keeps after HUX_Quit
        // would show up as well.
        const int start = HUX_GetNumAllocations();
        ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_EVENTS), 0);
        ASSERT_EQ(HUX_SendDropFile(nullptr, "/dropped/file"), 1);
        HUX_Event ext;
        HUX_zero(ext);
        ext.type = HUX_TEXTEDITING_EXT;
        // A second kind of event that owns a heap string; pushing it hands the string over. The
        // flush and disable paths name only DROPFILE, so there this string is left for the
        // shutdown to free.
        ext.texteditingext.text = HUX_strdup("a long composition");
        ASSERT_EQ(HUX_PushEvent(&ext), 1);
        path.run();
        HUX_Quit();
        EXPECT_EQ(HUX_GetNumAllocations(), start) << path.name;
    }
}

}  // namespace
