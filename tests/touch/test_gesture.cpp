// Gestures: rotation and pinch, strokes recorded as templates, saved,
// loaded and recognised.
#include <cmath>
#include <cstring>
#include <string>

#include "HUX_internal.h"
#include "hux_alloc_check.h"
#include "hux_input_test.h"

namespace {

using hux_test::Error;
using hux_test::InputTest;
using hux_test::TakeAll;
using hux_test::TakeEvents;

// Draws synthetic finger strokes through the touch input calls and checks the gesture events and
// template bytes that come back. The stroke builders return points, Draw sends them as one finger,
// and TakeDollar picks the resulting events from the queue. Record joins these steps and yields a
// gesture id, which SavedTemplate turns into bytes that Load can give to another device. A
// recording has to be requested before its stroke is drawn, and the tests clear leftover events
// with TakeAll so that the next stroke's counts start from nothing.
struct Point {
    float x, y;
};

constexpr double kPi = 3.14159265358979323846;

// Strokes in the 0..1 square of finger coordinates, densely sampled.
std::vector<Point> Line(Point from, Point to, int n = 100)
{
    std::vector<Point> points;
    // The bound is inclusive, so n steps give n + 1 points and both ends are part of the stroke:
    // 101 points by default.
    for (int i = 0; i <= n; ++i) {
        // The cast comes before the division; in integers i / n would be 0 for every point but the
        // last.
        const float t = (float)i / n;
        points.push_back({from.x + t * (to.x - from.x), from.y + t * (to.y - from.y)});
    }
    return points;
}

// An L: down by size, then right by half of it. Ell(0.4, {0.1, 0.1}) runs from (0.1, 0.1) to (0.1,
// 0.5) and ends at (0.3, 0.5).
std::vector<Point> Ell(float size, Point at)
{
    std::vector<Point> points = Line(at, {at.x, at.y + size});
    const std::vector<Point> foot = Line({at.x, at.y + size}, {at.x + size / 2, at.y + size});
    // The foot starts on the corner that already ends the first line, so its first point is left
    // out: 101 + 100 = 201 points, none repeated.
    points.insert(points.end(), foot.begin() + 1, foot.end());
    return points;
}

// Starts at the right of the centre and returns there: i = 0 gives (x + radius, y), i = 50 gives
// (x, y + radius), and i = 200 closes the circle up to rounding.
std::vector<Point> Circle(float radius, Point center)
{
    std::vector<Point> points;
    for (int i = 0; i <= 200; ++i) {
        const double a = 2 * kPi * i / 200;
        points.push_back({center.x + radius * (float)std::cos(a), center.y + radius * (float)std::sin(a)});
    }
    return points;
}

// One finger draws the stroke.
void Draw(HUX_TouchID touch, const std::vector<Point> &points)
{
    // The stroke needs at least one point, as the first and last are read without a check. A
    // window is not needed, so none is passed.
    HUX_SendTouch(touch, 1, nullptr, HUX_TRUE, points[0].x, points[0].y, 1.0f);
    for (size_t i = 1; i < points.size(); ++i) {
        HUX_SendTouchMotion(touch, 1, nullptr, points[i].x, points[i].y, 1.0f);
    }
    HUX_SendTouch(touch, 1, nullptr, HUX_FALSE, points.back().x, points.back().y, 1.0f);
}

// Works for HUX_DOLLARRECORD as well as HUX_DOLLARGESTURE, since both kinds of event are read
// through the same dollargesture member.
std::vector<HUX_DollarGestureEvent> TakeDollar(uint32_t type)
{
    std::vector<HUX_DollarGestureEvent> out;
    for (const HUX_Event &e : TakeEvents(type)) out.push_back(e.dollargesture);
    return out;
}

// The bytes HUX_SaveDollarTemplate writes for a gesture id; empty when none.
std::string SavedTemplate(HUX_GestureID id)
{
    char buf[1024];
    HUX_RWops *rw = HUX_RWFromMem(buf, sizeof(buf));
    const int saved = HUX_SaveDollarTemplate(id, rw);
    // The stream position after the save is the number of bytes written; it has to be read before
    // the stream is closed.
    const size_t size = (size_t)HUX_RWtell(rw);
    HUX_RWclose(rw);
    // Only a result of 1 counts as saved. The -1 for an unknown id gives an empty string, which
    // the callers' size checks then catch.
    return saved == 1 ? std::string(buf, size) : std::string();
}

// Passes on the library's result: the number of whole templates read, or -1 when there was none or
// the device is unknown. A touch of -1 addresses every device.
int Load(HUX_TouchID touch, const std::string &bytes)
{
    HUX_RWops *rw = HUX_RWFromConstMem(bytes.data(), (int)bytes.size());
    const int loaded = HUX_LoadDollarTemplates(touch, rw);
    HUX_RWclose(rw);
    return loaded;
}

// Records a stroke on one device and returns its id (-1 when none).
HUX_GestureID Record(HUX_TouchID touch, const std::vector<Point> &stroke)
{
    // This arms the device, so the end of the next stroke is reported as a record.
    EXPECT_EQ(HUX_RecordGesture(touch), 1);
    Draw(touch, stroke);
    const std::vector<HUX_DollarGestureEvent> records = TakeDollar(HUX_DOLLARRECORD);
    TakeAll();
    EXPECT_EQ(records.size(), 1u);
    // A stroke that could not be made into a template is reported with id -1 too, so callers have
    // a single value to test for both failures.
    return records.empty() ? -1 : records[0].gestureid;
}

class GestureTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        // Without this the first finger would also drive the mouse and put mouse events among
        // those of the strokes.
        HUX_SetHint(HUX_HINT_TOUCH_MOUSE_EVENTS, "0");
        // The result is the device's index, not its id: device 1 gets index 0 and device 2 index
        // 1, which also shows that no device was there before.
        ASSERT_EQ(HUX_AddTouch(1, HUX_TOUCH_DEVICE_DIRECT, "screen"), 0);
        ASSERT_EQ(HUX_AddTouch(2, HUX_TOUCH_DEVICE_DIRECT, "pad"), 1);
    }
};

TEST_F(GestureTest, OneFingerMakesNoMultiGesture)
{
    Draw(1, Ell(0.3f, {0.2f, 0.2f}));
    EXPECT_TRUE(TakeEvents(HUX_MULTIGESTURE).empty());
    EXPECT_TRUE(TakeEvents(HUX_DOLLARGESTURE).empty()) << "no templates";
}

TEST_F(GestureTest, TwoFingersRotateAndPinch)
{
    // Two fingers on a circle around (0.5, 0.5), turning in small steps.
    const float r = 0.2f;
    // Finger 2 sits half a turn from finger 1, so the centre between them is (0.5, 0.5). At angle
    // 0 they are at (0.7, 0.5) and (0.3, 0.5).
    auto at = [&](double a, int finger) {
        const double b = a + (finger == 2 ? kPi : 0.0);
        return Point{0.5f + r * (float)std::cos(b), 0.5f + r * (float)std::sin(b)};
    };
    HUX_SendTouch(1, 1, nullptr, HUX_TRUE, at(0, 1).x, at(0, 1).y, 1.0f);
    HUX_SendTouch(1, 2, nullptr, HUX_TRUE, at(0, 2).x, at(0, 2).y, 1.0f);
    // Ten steps of 0.05 radians, with one motion per finger in each step, make the 20 events
    // expected below.
    for (int step = 1; step <= 10; ++step) {
        for (int finger : {1, 2}) {
            const Point p = at(0.05 * step, finger);
            HUX_SendTouchMotion(1, finger, nullptr, p.x, p.y, 1.0f);
        }
    }
    std::vector<HUX_Event> multi = TakeEvents(HUX_MULTIGESTURE);
    ASSERT_EQ(multi.size(), 20u);
    for (const HUX_Event &e : multi) {
        EXPECT_GT(e.multigesture.dtheta, 0.0f);
        // The fingers move one after the other, so between the two motions they are not quite
        // opposite. A step is about 0.2 * 0.05 = 0.01 long, which shifts the centre by at most
        // 0.005, well inside the tolerances here.
        EXPECT_NEAR(e.multigesture.ddist, 0.0f, 0.01f);
        EXPECT_EQ(e.multigesture.numfingers, 2);
        EXPECT_EQ(e.multigesture.touchid, 1);
        EXPECT_NEAR(e.multigesture.x, 0.5f, 0.02f);
    }

    // Apart along the line between them: the distance grows, no rotation.
    const Point p1 = at(0.5, 1), p2 = at(0.5, 2);
    // Adding half the offset from the centre takes the finger from 0.2 to 0.3 away. It stays on
    // the line through both fingers, so even with only one of them moved the angle is unchanged.
    HUX_SendTouchMotion(1, 1, nullptr, p1.x + (p1.x - 0.5f) * 0.5f, p1.y + (p1.y - 0.5f) * 0.5f, 1.0f);
    HUX_SendTouchMotion(1, 2, nullptr, p2.x + (p2.x - 0.5f) * 0.5f, p2.y + (p2.y - 0.5f) * 0.5f, 1.0f);
    multi = TakeEvents(HUX_MULTIGESTURE);
    ASSERT_EQ(multi.size(), 2u);
    for (const HUX_Event &e : multi) {
        EXPECT_GT(e.multigesture.ddist, 0.0f);
        EXPECT_NEAR(e.multigesture.dtheta, 0.0f, 0.05f);
    }
    TakeAll();
}

TEST_F(GestureTest, RecordedStrokesAreSavedLoadedAndRecognised)
{
    const HUX_GestureID ell = Record(1, Ell(0.4f, {0.1f, 0.1f}));
    ASSERT_NE(ell, -1) << Error();
    const std::string saved = SavedTemplate(ell);
    ASSERT_EQ(saved.size(), 512u) << "64 points of two floats";

    // Another device takes the same template and finds it by the same id.
    EXPECT_EQ(Load(2, saved), 1);
    char buf[2048];
    HUX_RWops *rw = HUX_RWFromMem(buf, sizeof(buf));
    // Saving everything covers all devices, so the one template held by both is written twice,
    // device 1's copy first and device 2's at byte 512.
    EXPECT_EQ(HUX_SaveAllDollarTemplates(rw), 2);
    EXPECT_EQ(HUX_RWtell(rw), 1024);
    HUX_RWclose(rw);
    EXPECT_EQ(std::string(buf + 512, 512), saved);

    // The circle goes the other way, recorded on device 2 and loaded into device 1. From here both
    // devices know both shapes, which the loop below relies on.
    const HUX_GestureID circle = Record(2, Circle(0.2f, {0.5f, 0.5f}));
    ASSERT_NE(circle, -1);
    EXPECT_NE(circle, ell);
    EXPECT_TRUE(SavedTemplate(circle).size() == 512u);
    EXPECT_TRUE(Load(1, SavedTemplate(circle)) == 1);

    // Strokes drawn elsewhere and at other sizes match their own template.
    const struct {
        std::vector<Point> stroke;
        HUX_GestureID expected;
    } strokes[] = {
        {Ell(0.2f, {0.6f, 0.5f}), ell},
        {Circle(0.1f, {0.3f, 0.7f}), circle},
    };
    for (HUX_TouchID touch : {1, 2}) {
        for (const auto &s : strokes) {
            Draw(touch, s.stroke);
            const std::vector<HUX_DollarGestureEvent> found = TakeDollar(HUX_DOLLARGESTURE);
            // One event per stroke although the device holds two templates: only the best match is
            // reported.
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].gestureid, s.expected) << touch;
            EXPECT_EQ(found[0].touchid, touch);
            EXPECT_EQ(found[0].numfingers, 1u);
            EXPECT_LT(found[0].error, 30.0f) << "a close match in the 256-unit square";
            TakeAll();
        }
    }
}

TEST_F(GestureTest, StraightStrokesMakeUsableTemplates)
{
    // Lines that point at the origin keep no width after the rotation: that
    // axis must neither divide by zero nor blow rounding noise up to the
    // whole square.
    const struct {
        // The second stroke is a shorter piece of the same line in the same direction. The first
        // two rows differ only in the direction of drawing and still have to be told apart.
        std::vector<Point> stroke, again;
    } lines[] = {
        {Line({0.1f, 0.0f}, {0.9f, 0.0f}), Line({0.2f, 0.0f}, {0.6f, 0.0f})},
        {Line({0.9f, 0.0f}, {0.1f, 0.0f}), Line({0.7f, 0.0f}, {0.3f, 0.0f})},
        {Line({0.0f, 0.1f}, {0.0f, 0.9f}), Line({0.0f, 0.2f}, {0.0f, 0.7f})},
        {Line({0.1f, 0.1f}, {0.9f, 0.9f}), Line({0.3f, 0.3f}, {0.6f, 0.6f})},
    };
    // Kept in the order of the table, so ids[i] belongs to lines[i]. Recognition waits until all
    // four are recorded, so that each stroke has to win against the other three templates.
    std::vector<HUX_GestureID> ids;
    for (const auto &l : lines) {
        const HUX_GestureID id = Record(1, l.stroke);
        ASSERT_NE(id, -1) << Error();
        ids.push_back(id);
        const std::string bytes = SavedTemplate(id);
        ASSERT_EQ(bytes.size(), 512u);
        float values[128];
        // The bytes are copied out because a string's buffer gives no promise of float alignment.
        // The 128 values are 64 points with x at even and y at odd indices.
        std::memcpy(values, bytes.data(), sizeof(values));
        float extent[2] = {0.0f, 0.0f};
        for (int i = 0; i < 128; ++i) {
            ASSERT_TRUE(std::isfinite(values[i])) << i;
            // Collects the largest distance from zero for each axis; i % 2 selects x or y.
            extent[i % 2] = std::max(extent[i % 2], std::fabs(values[i]));
        }
        EXPECT_LE(std::max(extent[0], extent[1]), 256.0f);
        // The smaller extent is the line's width. Scaling rounding noise to the full square would
        // bring it far above 1.
        EXPECT_LT(std::min(extent[0], extent[1]), 1.0f) << "a line stays a line";
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        Draw(1, lines[i].again);
        const std::vector<HUX_DollarGestureEvent> found = TakeDollar(HUX_DOLLARGESTURE);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].gestureid, ids[i]) << i;
        EXPECT_LT(found[0].error, 5.0f) << i;
        TakeAll();
    }
}

// With no motion between down and up there is no path to sample. The record event still arrives,
// so a caller waiting for it is not left hanging, but its id is -1 and no template is stored.
TEST_F(GestureTest, ATapRecordsNothing)
{
    EXPECT_EQ(HUX_RecordGesture(1), 1);
    EXPECT_EQ(HUX_RecordGesture(3), 0) << "no such device";
    HUX_SendTouch(1, 1, nullptr, HUX_TRUE, 0.5f, 0.5f, 1.0f);
    HUX_SendTouch(1, 1, nullptr, HUX_FALSE, 0.5f, 0.5f, 1.0f);
    const std::vector<HUX_DollarGestureEvent> records = TakeDollar(HUX_DOLLARRECORD);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].gestureid, -1);
    EXPECT_EQ(Error(), "ERROR: NumPoints = 0");
    char buf[512];
    HUX_RWops *rw = HUX_RWFromMem(buf, sizeof(buf));
    EXPECT_EQ(HUX_SaveAllDollarTemplates(rw), 0);
    HUX_RWclose(rw);
}

TEST_F(GestureTest, RecordingEveryDevice)
{
    // Device 2 holds two templates, device 1 none.
    const std::string two(1024, '\0');
    // 1024 bytes are two templates of 512. They are identical, yet both are stored and counted.
    ASSERT_EQ(Load(2, two), 2);

    EXPECT_EQ(HUX_RecordGesture(-1), 1);
    Draw(1, Ell(0.3f, {0.2f, 0.2f}));
    const std::vector<HUX_DollarGestureEvent> records = TakeDollar(HUX_DOLLARRECORD);
    TakeAll();
    // Two devices store the stroke but only one event reports it.
    ASSERT_EQ(records.size(), 1u);
    const HUX_GestureID id = records[0].gestureid;
    ASSERT_NE(id, -1);
    char buf[4096];
    HUX_RWops *rw = HUX_RWFromMem(buf, sizeof(buf));
    // One template on device 1 and 2 + 1 on device 2 make four. Device 1 is written first, so the
    // new template is the first and the last of the four, at bytes 0 and 3 * 512.
    ASSERT_EQ(HUX_SaveAllDollarTemplates(rw), 4);
    HUX_RWclose(rw);
    EXPECT_EQ(std::string(buf, 512), std::string(buf + 3 * 512, 512)) << "stored on both devices";
    EXPECT_EQ(SavedTemplate(id), std::string(buf, 512)) << "the record reports the stored template's id";

    // The request is used up; a single device's recording stays its own.
    EXPECT_EQ(HUX_RecordGesture(2), 1);
    Draw(2, Circle(0.2f, {0.5f, 0.5f}));
    TakeAll();
    rw = HUX_RWFromMem(buf, sizeof(buf));
    // One on device 1 and four on device 2. Had the circle gone to both devices, this would be 6.
    EXPECT_EQ(HUX_SaveAllDollarTemplates(rw), 5);
    HUX_RWclose(rw);

    TakeAll();
    HUX_TouchQuit();
    EXPECT_EQ(HUX_RecordGesture(-1), 1) << "even with no device";
    EXPECT_EQ(Load(-1, std::string(512, '\0')), 1) << "counted without any device";
}

// The hash of a template whose points are all (v, v).
uint64_t ExpectedHash(uint64_t coordinate)
{
    // Multiplies by 33 and adds, once for each of the 128 coordinates, wrapping modulo 2^64. With
    // coordinate 1 the first step gives 5381 * 33 + 1 = 177574; ~0ull acts as -1 and gives 177572.
    uint64_t h = 5381;
    for (int i = 0; i < 128; ++i) h = h * 33 + coordinate;
    return h;
}

TEST_F(GestureTest, TemplateIdsHashTheirPoints)
{
    const float inf = __builtin_inff(), nan = __builtin_nanf("");
    // Each float with the integer the hash has to use for it. Fractions are cut toward zero, 1e19
    // keeps its value although it exceeds the signed range, larger values count as 0, and NaN or
    // anything below the signed range counts as 1 << 63. C++ leaves such out-of-range conversions
    // undefined, so the results are spelled out.
    const struct {
        float v;
        uint64_t as_integer;
    } cases[] = {
        {0.0f, 0}, {1.75f, 1},           {-1.75f, ~0ull},    {1e19f, (uint64_t)1e19f}, {1e30f, 0},
        {inf, 0},  {-1e30f, 1ull << 63}, {-inf, 1ull << 63}, {nan, 1ull << 63},
    };
    for (const auto &c : cases) {
        std::string bytes(512, '\0');
        for (int i = 0; i < 128; ++i) std::memcpy(&bytes[i * 4], &c.v, 4);
        // 0, 1e30 and infinity share one hash. Without a fresh device the lookup by id could
        // return the template of an earlier case.
        HUX_DelTouch(1);  // a device without templates
        // Index 1 and not 0, because device 2 moved into the freed first place.
        ASSERT_EQ(HUX_AddTouch(1, HUX_TOUCH_DEVICE_DIRECT, "screen"), 1);
        ASSERT_EQ(Load(1, bytes), 1);
        // The comparison is on bytes, so it also works for NaN, which never equals itself as a
        // float.
        EXPECT_EQ(SavedTemplate((HUX_GestureID)ExpectedHash(c.as_integer)), bytes) << c.v;
    }
}

TEST_F(GestureTest, LoadingAndSavingErrors)
{
    // 1000 bytes hold one template of 512 and 488 bytes over.
    EXPECT_EQ(Load(1, std::string(1000, '\0')), 1) << "a partial template is dropped";
    EXPECT_EQ(Load(1, std::string(100, '\0')), -1);
    EXPECT_EQ(Error(), "could not read any dollar gesture from rwops");
    EXPECT_EQ(Load(9, std::string(512, '\0')), -1);
    EXPECT_EQ(Error(), "given touch id not found");
    EXPECT_EQ(HUX_LoadDollarTemplates(1, nullptr), 0);
    // Three templates go to every device but are counted once, not once per device.
    EXPECT_EQ(Load(-1, std::string(1536, '\0')), 3);

    EXPECT_EQ(HUX_SaveDollarTemplate(12345, nullptr), -1);
    EXPECT_EQ(Error(), "Unknown gestureId");
    // Relies on the loads above: they stored all-zero templates, whose id is ExpectedHash(0). The
    // id is looked up before the stream matters, hence 0 here and -1 for the unknown one.
    EXPECT_EQ(HUX_SaveDollarTemplate((HUX_GestureID)ExpectedHash(0), nullptr), 0) << "known, but no stream";
    EXPECT_EQ(HUX_SaveAllDollarTemplates(nullptr), 0);

    // Room for one template of 512 bytes but not for the 1024 that two need, while the devices
    // hold more than that.
    char small[700];
    HUX_RWops *rw = HUX_RWFromMem(small, sizeof(small));
    EXPECT_EQ(HUX_SaveAllDollarTemplates(rw), 1) << "only whole templates count";
    HUX_RWclose(rw);
}

TEST_F(GestureTest, FingerEventsWithoutADownChangeNothing)
{
    // Events the application pushes itself reach the recogniser too.
    HUX_Event e;
    // Leaves the finger id and the other unset fields at 0, so the pushed events name a finger
    // that never came down.
    HUX_zero(e);
    e.type = HUX_FINGERMOTION;
    e.touchfinger.touchid = 1;
    e.touchfinger.x = 0.5f;
    e.touchfinger.dx = 0.1f;
    HUX_PushEvent(&e);
    // An up without a down must not lower the finger count: the two real fingers below still have
    // to be reported as 2.
    e.type = HUX_FINGERUP;
    HUX_PushEvent(&e);
    TakeAll();

    HUX_SendTouch(1, 1, nullptr, HUX_TRUE, 0.25f, 0.5f, 1.0f);
    HUX_SendTouch(1, 2, nullptr, HUX_TRUE, 0.75f, 0.5f, 1.0f);
    HUX_SendTouchMotion(1, 2, nullptr, 0.75f, 0.75f, 1.0f);
    // The second finger onto the first, where the centroid then lies: no
    // direction, no NaN.
    HUX_SendTouchMotion(1, 2, nullptr, 0.25f, 0.5f, 1.0f);
    const std::vector<HUX_Event> multi = TakeEvents(HUX_MULTIGESTURE);
    // One event for each of the two motions; the degenerate one is reported too, with finite
    // values.
    ASSERT_EQ(multi.size(), 2u);
    for (const HUX_Event &m : multi) {
        EXPECT_TRUE(std::isfinite(m.multigesture.dtheta));
        EXPECT_TRUE(std::isfinite(m.multigesture.ddist));
        EXPECT_TRUE(std::isfinite(m.multigesture.x));
        EXPECT_EQ(m.multigesture.numfingers, 2);
    }
    TakeAll();
}

}  // namespace
