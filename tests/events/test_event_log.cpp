// Event logging: what each level writes and how lines look.
#include <cstring>
#include <string>

#include "hux_events_test.h"

namespace {

using hux_test::UserEvent;

// Captures what the log writes, one string per message, in lines. A test sets the logging hint,
// then either calls Logged() to add one event and get its lines back, or pushes by itself and
// reads lines directly.
class EventLogTest : public hux_test::EventsTest {
protected:
    void SetUp() override
    {
        EventsTest::SetUp();
        // The lambda captures nothing, so it converts to a plain function pointer; the vector
        // reaches it as userdata instead.
        HUX_LogSetOutputFunction(
            [](void *userdata, int, HUX_LogPriority, const char *message) {
                ((std::vector<std::string> *)userdata)->push_back(message);
            },
            &lines);
    }
    void TearDown() override
    {
        // Detached before the base stops the library, so that nothing logged during HUX_Quit() is
        // appended and no pointer to lines outlives the fixture.
        HUX_LogSetOutputFunction(nullptr, nullptr);
        EventsTest::TearDown();
    }

    // Adds the event directly, so that its timestamp stays 0.
    std::vector<std::string> Logged(HUX_Event e)
    {
        // Drops lines from earlier calls, so the result belongs to this event alone. The event
        // itself stays queued, as nothing here takes it out.
        lines.clear();
        EXPECT_EQ(HUX_PeepEvents(&e, 1, HUX_ADDEVENT, 0, 0), 1);
        return lines;
    }

    std::vector<std::string> lines;
};

using Lines = std::vector<std::string>;

// Zeroing the whole record makes every field a test leaves unset print as 0 or a null pointer,
// which the expected lines rely on.
HUX_Event Typed(uint32_t type)
{
    HUX_Event e;
    HUX_zero(e);
    e.type = type;
    return e;
}

// Levels add up: 1 logs the key event, 2 adds motion, 3 adds the syswm event, and 7 acts like 3.
// An unset, empty or negative level logs nothing, and a poll sentinel stays silent even at 7.
TEST_F(EventLogTest, LevelsChooseWhatIsLogged)
{
    struct Case {
        const char *level;
        bool key, motion, syswm;
    } cases[] = {
        {nullptr, false, false, false}, {"", false, false, false}, {"-1", false, false, false},
        {"1", true, false, false},      {"2", true, true, false},  {"3", true, true, true},
        {"7", true, true, true},
    };
    for (const Case &c : cases) {
        HUX_SetHint("HUX_EVENT_LOGGING", c.level);
        const char *level = c.level ? c.level : "unset";
        EXPECT_EQ(Logged(Typed(HUX_KEYDOWN)).size(), c.key ? 1u : 0u) << level;
        EXPECT_EQ(Logged(Typed(HUX_MOUSEMOTION)).size(), c.motion ? 1u : 0u) << level;
        EXPECT_EQ(Logged(Typed(HUX_SYSWMEVENT)).size(), c.syswm ? 1u : 0u) << level;
        EXPECT_TRUE(Logged(Typed(HUX_POLLSENTINEL)).empty()) << level;
    }
}

// A filter that returns 0 drops the event, so the push returns 0 and writes no line. With the
// filter gone the same record is queued and logged once. Only the count is compared, because a
// push stamps the event with the current tick.
TEST_F(EventLogTest, OnlyQueuedEventsAreLogged)
{
    HUX_SetHint("HUX_EVENT_LOGGING", "1");
    HUX_SetEventFilter([](void *, HUX_Event *) { return 0; }, nullptr);
    lines.clear();
    HUX_Event e = Typed(HUX_QUIT);
    EXPECT_EQ(HUX_PushEvent(&e), 0);
    EXPECT_TRUE(lines.empty());
    HUX_SetEventFilter(nullptr, nullptr);
    EXPECT_EQ(HUX_PushEvent(&e), 1);
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(EventLogTest, LinesNameTheTypeAndItsFields)
{
    HUX_SetHint("HUX_EVENT_LOGGING", "3");
    // The state stays 0 and prints as "released"; 'a' and 0x40 print in decimal, as 97 and 64.
    HUX_Event key = Typed(HUX_KEYUP);
    key.keyboard.windowid = 3;
    key.keyboard.repeat = 1;
    key.keyboard.keysym.scancode = 4;
    key.keyboard.keysym.keycode = 'a';
    key.keyboard.keysym.mod = 0x40;
    HUX_Event window = Typed(HUX_WINDOWEVENT);
    window.window.windowid = 2;
    window.window.event = HUX_WINDOWEVENT_SIZE_CHANGED;
    window.window.data1 = 640;
    window.window.data2 = -1;
    // Differs from window only in an event id that has no name, so the fields around it must still
    // print.
    HUX_Event bad_window = window;
    bad_window.window.event = 200;
    HUX_Event display = Typed(HUX_DISPLAYEVENT);
    display.display.display = 1;
    display.display.event = HUX_DISPLAYEVENT_ORIENTATION;
    display.display.data1 = 3;
    HUX_Event axis = Typed(HUX_JOYAXISMOTION);
    axis.joyaxis.which = -2;
    axis.joyaxis.axis = 1;
    axis.joyaxis.value = -32768;
    HUX_Event wheel = Typed(HUX_MOUSEWHEEL);
    wheel.mousewheel.y = 1;
    wheel.mousewheel.preciseY = 1.5f;
    wheel.mousewheel.direction = 1;
    HUX_Event drop = Typed(HUX_DROPBEGIN);
    drop.drop.windowid = 5;
    HUX_Event finger = Typed(HUX_FINGERDOWN);
    finger.touchfinger.touchid = -1;
    finger.touchfinger.fingerid = 7;
    finger.touchfinger.x = 0.25f;

    // The two joystick battery and extended text editing rows have no name in the log and show
    // their type in decimal. User events print their offset from HUX_USEREVENT, left out when it
    // is 0.
    struct Case {
        HUX_Event event;
        const char *line;
    } cases[] = {
        {Typed(HUX_FIRSTEVENT), "HUX EVENT: HUX_FIRSTEVENT (THIS IS PROBABLY A BUG!)"},
        {Typed(HUX_QUIT), "HUX EVENT: HUX_QUIT (timestamp=0)"},
        {Typed(HUX_CLIPBOARDUPDATE), "HUX EVENT: HUX_CLIPBOARDUPDATE"},
        {key, "HUX EVENT: HUX_KEYUP (timestamp=0 windowid=3 state=released repeat=true scancode=4 keycode=97 mod=64)"},
        {window,
         "HUX EVENT: HUX_WINDOWEVENT (timestamp=0 windowid=2 event=HUX_WINDOWEVENT_SIZE_CHANGED data1=640 "
         "data2=-1)"},
        {bad_window,
         "HUX EVENT: HUX_WINDOWEVENT (timestamp=0 windowid=2 event=UNKNOWN (bug? fixme?) data1=640 "
         "data2=-1)"},
        {display, "HUX EVENT: HUX_DISPLAYEVENT (timestamp=0 display=1 event=HUX_DISPLAYEVENT_ORIENTATION data1=3)"},
        {axis, "HUX EVENT: HUX_JOYAXISMOTION (timestamp=0 which=-2 axis=1 value=-32768)"},
        {wheel,
         "HUX EVENT: HUX_MOUSEWHEEL (timestamp=0 windowid=0 which=0 x=0 y=1 preciseX=0.000000 "
         "preciseY=1.500000 direction=flipped)"},
        {drop, "HUX EVENT: HUX_DROPBEGIN (file='(null)' timestamp=0 windowid=5)"},
        {finger,
         "HUX EVENT: HUX_FINGERDOWN (timestamp=0 touchid=-1 fingerid=7 x=0.250000 y=0.000000 dx=0.000000 "
         "dy=0.000000 pressure=0.000000)"},
        {Typed(HUX_JOYBATTERYUPDATED), "HUX EVENT: UNKNOWN #1543! (Bug? FIXME?)"},
        {Typed(HUX_TEXTEDITING_EXT), "HUX EVENT: UNKNOWN #773! (Bug? FIXME?)"},
        {UserEvent(HUX_USEREVENT, -4),
         "HUX EVENT: HUX_USEREVENT (timestamp=0 windowid=0 code=-4 data1=(nil) "
         "data2=(nil))"},
        {UserEvent(HUX_USEREVENT + 5, 1),
         "HUX EVENT: HUX_USEREVENT+5 (timestamp=0 windowid=0 code=1 data1=(nil) "
         "data2=(nil))"},
    };
    for (const Case &c : cases) {
        // Comparing whole vectors also checks that exactly one line was written.
        EXPECT_EQ(Logged(c.event), Lines{c.line});
    }
}

// Each value prints as 39 characters, 48 with its " data[0]=" label, after 21 for the timestamp
// and sensor. The third value would reach 21 + 3 * 48 = 165, so the text is cut at 127.
TEST_F(EventLogTest, LongDetailsAreCut)
{
    HUX_SetHint("HUX_EVENT_LOGGING", "2");
    HUX_Event sensor = Typed(HUX_SENSORUPDATE);
    for (float &v : sensor.sensor.data) v = -1e30f;
    const Lines got = Logged(sensor);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size(), strlen("HUX EVENT: HUX_SENSORUPDATE") + 127);
    // rfind() from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(got[0].rfind("HUX EVENT: HUX_SENSORUPDATE (timestamp=0 which=0 data[0]=-1000000015", 0), 0u);
}

// Uses no fixture, since the subsystem has to stop inside the test body for the report to be read.
TEST(EventQueueStatistics, TheStopReportsTheHighestCount)
{
    std::vector<std::string> lines;
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_EVENTS), 0);
    HUX_SetHint("HUX_EVENT_QUEUE_STATISTICS", "1");
    HUX_LogSetOutputFunction([](void *userdata, int, HUX_LogPriority,
                                const char *message) { ((std::vector<std::string> *)userdata)->push_back(message); },
                             &lines);
    for (int i = 0; i < 3; ++i) {
        HUX_Event e = UserEvent(HUX_USEREVENT);
        HUX_PushEvent(&e);
    }
    // Empties the queue before the stop, so the 3 reported is the peak and not what is left.
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    HUX_QuitSubSystem(HUX_INIT_EVENTS);
    EXPECT_EQ(lines, Lines{"HUX EVENT QUEUE: Maximum events in-flight: 3"}) << "the log drops the newline";
    // lines is local, so the output function must let go of it before the test returns.
    HUX_LogSetOutputFunction(nullptr, nullptr);
    HUX_Quit();
}

}  // namespace
