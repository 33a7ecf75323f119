/* Gestures: rotation and pinch of two or more fingers, and strokes matched
   against templates with the $1 unistroke recogniser. */
#include "HUX_internal.h"

#include "HUX_events_c.h"
#include "HUX_gesture_c.h"

namespace {

// Turns the finger events of registered touch devices into gesture events. Finger events keep a
// device's finger count and centroid up to date; motion with two or more fingers is reported at
// once as rotation and pinch, while the centroid's trail is kept as a stroke. When a finger lifts,
// the stroke is brought to a common form and either stored as a template or compared with the
// device's templates. The device records sit in one shared array, and a device must be added there
// before its events have an effect. Templates can also be written to and read from a stream.
constexpr int DOLLAR_POINTS = 64;     /* points of a normalised stroke */
constexpr int MAX_PATH_POINTS = 1024; /* the stroke as recorded */
constexpr float DOLLAR_SIZE = 256.0f;
constexpr double ROTATION_LIMIT = 0.7853981633974483;      /* pi / 4 */
constexpr double ROTATION_PRECISION = 0.03490658503988659; /* 2 degrees */
// The two shares add up to 1, so a weighted sum of the interval's ends always lies inside it.
constexpr double PHI = 0.618033989;
constexpr double PHI_COMPLEMENT = 0.381966011;
// Starting score of the search. Normalised coordinates stay within 256 of the origin, so two such
// points are at most about 724 apart, well below this.
constexpr float NO_MATCH = 10000.0f;
/* An extent below this share of the other one is flat: the stroke is a line,
   and the flat axis takes the other axis's scale. */
constexpr float FLAT_RATIO = 1e-4f;

// Templates are read and written as raw memory, so padding in the point type would change the
// stored form.
static_assert(sizeof(HUX_FPoint) == 8, "a template point is two 32-bit floats");

// The first numPoints entries of p are valid, and length is the sum of the distances between them.
// Once p is full both stop growing, so they still agree.
struct DollarPath {
    float length;
    int numPoints;
    HUX_FPoint p[MAX_PATH_POINTS];
};

// The points are in normalised form. The hash is computed from them and serves as the gesture id,
// so it must be recomputed if the points change.
struct DollarTemplate {
    HUX_FPoint path[DOLLAR_POINTS];
    uint64_t hash;
};

/* A template on disk: its points and nothing else. */
constexpr size_t TEMPLATE_BYTES = sizeof(HUX_FPoint) * DOLLAR_POINTS;
static_assert(TEMPLATE_BYTES == 512);

// State of one device. Records are moved by realloc and by plain assignment, so the type has to
// stay copyable byte by byte.
struct GestureTouch {
    HUX_TouchID id;
    // Mean position of the fingers that are down. With no finger down it keeps an old value, which
    // the next finger down multiplies by zero.
    HUX_FPoint centroid;
    DollarPath dollarPath;
    uint16_t numDownFingers;
    int numDollarTemplates;
    // Heap array owned by this record, freed when the device is deleted or at quit.
    DollarTemplate *dollarTemplate;
    bool recording;
};

GestureTouch *gesture_touches = nullptr;
int gesture_touch_count = 0;
// Set while a recording for all devices is pending; the first recorded stroke to end on one of
// them clears it.
bool record_all = false;

// The pointer goes into the shared array. Adding a device may move that array and deleting one
// reorders it, so don't keep the pointer across either.
GestureTouch *GetGestureTouch(HUX_TouchID id)
{
    for (int i = 0; i < gesture_touch_count; ++i) {
        if (gesture_touches[i].id == id) {
            return &gesture_touches[i];
        }
    }
    return nullptr;
}

float Distance(const HUX_FPoint &a, const HUX_FPoint &b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return HUX_sqrtf(dx * dx + dy * dy);
}

/* A coordinate as the 64-bit integer the hash takes: truncated toward zero
   and wrapped; 0 from 2^64 up, the top bit alone from -2^63 down and for
   NaN. */
uint64_t HashCoordinate(float value)
{
    const double v = value;
    constexpr double two63 = 9223372036854775808.0;
    if (v >= 2.0 * two63) {
        return 0;
    }
    // Written as a negated comparison so that NaN, which fails every comparison, lands here too.
    if (!(v > -two63)) {
        return 1ull << 63;
    }
    // From 2^63 up the value no longer fits a signed 64-bit integer, so it is converted to
    // unsigned directly.
    if (v >= two63) {
        return (uint64_t)v;
    }
    // Converting a negative double straight to unsigned is undefined, hence the signed step: -12.7
    // becomes -12, then 2^64 - 12.
    return (uint64_t)(int64_t)v;
}

// Mixes x and y of each point in order, with unsigned wraparound. Fractions are dropped first, so
// 12.2 and 12.9 contribute the same, and equal hashes don't prove equal points.
uint64_t HashDollar(const HUX_FPoint *points)
{
    uint64_t hash = 5381;
    for (int i = 0; i < DOLLAR_POINTS; ++i) {
        hash = hash * 33 + HashCoordinate(points[i].x);
        hash = hash * 33 + HashCoordinate(points[i].y);
    }
    return hash;
}

// Returns 1 when all 64 points were written, else 0, so callers can add the results up. The hash
// is left out because loading computes it again from the points.
int SaveTemplate(const DollarTemplate *templ, HUX_RWops *dst)
{
    if (!dst) {
        return 0;
    }
    return HUX_RWwrite(dst, templ->path, sizeof(HUX_FPoint), DOLLAR_POINTS) == DOLLAR_POINTS;
}

// Returns the new template's index, or the out-of-memory result with pointer and count unchanged.
// The path must not point into this device's own template array, since the realloc may move that
// before the copy.
int AddDollarGestureOne(GestureTouch *touch, const HUX_FPoint *path)
{
    DollarTemplate *templates = (DollarTemplate *)HUX_realloc(
        touch->dollarTemplate, (size_t)(touch->numDollarTemplates + 1) * sizeof(*templates));
    if (!templates) {
        return HUX_OutOfMemory();
    }
    touch->dollarTemplate = templates;
    DollarTemplate &templ = templates[touch->numDollarTemplates];
    HUX_memcpy(templ.path, path, TEMPLATE_BYTES);
    templ.hash = HashDollar(templ.path);
    return touch->numDollarTemplates++;
}

/* To one device, or to every device; the index of the new template. */
int AddDollarGesture(GestureTouch *touch, const HUX_FPoint *path)
{
    if (touch) {
        return AddDollarGestureOne(touch, path);
    }
    if (gesture_touch_count == 0) {
        return HUX_SetError("no gesture touch devices registered");
    }
    int index = -1;
    for (int i = 0; i < gesture_touch_count; ++i) {
        // A failure stops the loop, but devices already visited keep the template. On success the
        // index is the one in the last device, as devices may hold different numbers of templates.
        index = AddDollarGestureOne(&gesture_touches[i], path);
        if (index < 0) {
            return -1;
        }
    }
    return index;
}

// Mean distance between points of equal index after turning the stroke by theta. The turn is about
// the origin, which is where normalising puts the stroke's centroid.
float DollarDifference(const HUX_FPoint *points, const HUX_FPoint *templ, float theta)
{
    const float c = (float)HUX_cos(theta), s = (float)HUX_sin(theta);
    float dist = 0.0f;
    for (int i = 0; i < DOLLAR_POINTS; ++i) {
        const HUX_FPoint p = {points[i].x * c - points[i].y * s, points[i].x * s + points[i].y * c};
        dist += Distance(p, templ[i]);
    }
    return dist / DOLLAR_POINTS;
}

/* The least difference over the rotations from -pi/4 to pi/4, by golden
   section search. */
float BestDollarDifference(const HUX_FPoint *points, const HUX_FPoint *templ)
{
    double ta = -ROTATION_LIMIT, tb = ROTATION_LIMIT;
    // The first probes are at about -0.185 and 0.185 radians.
    float x1 = (float)(PHI * ta + PHI_COMPLEMENT * tb);
    float f1 = DollarDifference(points, templ, x1);
    float x2 = (float)(PHI_COMPLEMENT * ta + PHI * tb);
    float f2 = DollarDifference(points, templ, x2);
    // Each pass keeps 0.618 of the interval and reuses one of the two probes, so it costs one new
    // comparison. From 1.571 radians the width falls to about 0.033 in eight passes, which ends
    // the loop.
    while (HUX_fabs(ta - tb) > ROTATION_PRECISION) {
        if (f1 < f2) {
            tb = x2;
            x2 = x1;
            f2 = f1;
            x1 = (float)(PHI * ta + PHI_COMPLEMENT * tb);
            f1 = DollarDifference(points, templ, x1);
        } else {
            ta = x1;
            x1 = x2;
            f1 = f2;
            x2 = (float)(PHI_COMPLEMENT * ta + PHI * tb);
            f2 = DollarDifference(points, templ, x2);
        }
    }
    return f1 < f2 ? f1 : f2;
}

/* The scale of one axis: its extent, or the other's when it is flat. */
float AxisExtent(float extent, float other)
{
    return extent > other * FLAT_RATIO ? extent : other;
}

/* Resamples the path to 64 points, rotates it by its indicative angle and
   scales it into the 256-unit square; 64, or 0 when it cannot. */
int DollarNormalize(const DollarPath *path, HUX_FPoint *points, bool is_recording)
{
    float length = path->length;
    // Without a recorded length the segments are summed here. A path whose points coincide still
    // gives 0, produces no samples below and is turned down.
    if (!(length > 0.0f)) {
        length = 0.0f;
        for (int i = 1; i < path->numPoints; ++i) {
            length += Distance(path->p[i - 1], path->p[i]);
        }
    }

    // 64 points have 63 gaps between them.
    const float interval = length / (DOLLAR_POINTS - 1);
    // Starting with a full interval makes the path's first point the first sample, since t is then
    // 0.
    float dist = interval;
    HUX_FPoint centroid = {0.0f, 0.0f};
    int k = 0;
    for (int i = 1; i < path->numPoints; ++i) {
        const HUX_FPoint &a = path->p[i - 1], &b = path->p[i];
        const float d = Distance(a, b);
        // One long segment can yield many samples, with dist going negative as t advances. For a
        // single segment from 0 to 126 the interval is 2 and the samples are 0, 2, 4 up to 124.
        // The comparison is strict, so a segment of zero length never reaches the division by d.
        while (k < DOLLAR_POINTS && dist + d > interval) {
            const float t = (interval - dist) / d;
            points[k] = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
            centroid.x += points[k].x;
            centroid.y += points[k].y;
            ++k;
            dist -= interval;
        }
        dist += d;
    }
    // The strict comparison can leave the end of the path unsampled, so 63 samples are enough; the
    // last slot is filled from the path's final point.
    if (k < DOLLAR_POINTS - 1) {
        if (is_recording) {
            HUX_SetError("ERROR: NumPoints = %i", k);
        }
        return 0;
    }
    points[DOLLAR_POINTS - 1] = path->p[path->numPoints - 1];
    centroid.x /= DOLLAR_POINTS;
    centroid.y /= DOLLAR_POINTS;

    /* The rotation adds the angle; stored templates are made the same way. */
    const float theta = (float)HUX_atan2(centroid.y - points[0].y, centroid.x - points[0].x);
    const double c = HUX_cos(theta), s = HUX_sin(theta);
    // The box starts at the centroid, so the extents measured below include it.
    HUX_FPoint min = centroid, max = centroid;
    for (int i = 0; i < DOLLAR_POINTS; ++i) {
        const double px = points[i].x - centroid.x, py = points[i].y - centroid.y;
        points[i].x = (float)(px * c - py * s + centroid.x);
        points[i].y = (float)(px * s + py * c + centroid.y);
        min.x = points[i].x < min.x ? points[i].x : min.x;
        min.y = points[i].y < min.y ? points[i].y : min.y;
        max.x = points[i].x > max.x ? points[i].x : max.x;
        max.y = points[i].y > max.y ? points[i].y : max.y;
    }

    const float w = max.x - min.x, h = max.y - min.y;
    const float scale_w = AxisExtent(w, h), scale_h = AxisExtent(h, w);
    // Both extents are zero when the points coincide, and then neither axis can lend the other a
    // scale. The negated tests also catch NaN.
    if (!(scale_w > 0.0f) || !(scale_h > 0.0f) || !__builtin_isfinite(scale_w) || !__builtin_isfinite(scale_h)) {
        if (is_recording) {
            HUX_SetError("ERROR: the stroke has no extent");
        }
        return 0;
    }
    for (int i = 0; i < DOLLAR_POINTS; ++i) {
        // Moves the centroid to the origin while scaling: with an extent of 0.5, an offset of 0.25
        // becomes 128.
        points[i].x = DOLLAR_SIZE * (points[i].x - centroid.x) / scale_w;
        points[i].y = DOLLAR_SIZE * (points[i].y - centroid.y) / scale_h;
    }
    return DOLLAR_POINTS;
}

float DollarRecognize(const DollarPath *path, int *bestTempl, const GestureTouch *touch)
{
    // Zeroed because normalising can return before it has written all 64 points, while the
    // comparison reads all of them.
    HUX_FPoint points[DOLLAR_POINTS] = {};
    DollarNormalize(path, points, false);
    float best = NO_MATCH;
    *bestTempl = -1;
    for (int i = 0; i < touch->numDollarTemplates; ++i) {
        const float diff = BestDollarDifference(points, touch->dollarTemplate[i].path);
        // Strictly less, so the earlier of two equal templates wins and a NaN difference is never
        // chosen.
        if (diff < best) {
            best = diff;
            *bestTempl = i;
        }
    }
    return best;
}

// The centroid sent is the one after the motion, because FingerMotion moves it before calling
// this.
void SendGestureMulti(const GestureTouch *touch, float dtheta, float ddist)
{
    if (!HUX_IsEventEnabled(HUX_MULTIGESTURE)) {
        return;
    }
    HUX_Event event;
    HUX_zero(event);
    event.type = HUX_MULTIGESTURE;
    event.multigesture.touchid = touch->id;
    event.multigesture.dtheta = dtheta;
    event.multigesture.ddist = ddist;
    event.multigesture.x = touch->centroid.x;
    event.multigesture.y = touch->centroid.y;
    event.multigesture.numfingers = touch->numDownFingers;
    HUX_PushEvent(&event);
}

void SendGestureDollar(const GestureTouch *touch, HUX_GestureID gestureId, float error)
{
    if (!HUX_IsEventEnabled(HUX_DOLLARGESTURE)) {
        return;
    }
    HUX_Event event;
    HUX_zero(event);
    event.type = HUX_DOLLARGESTURE;
    event.dollargesture.touchid = touch->id;
    event.dollargesture.gestureid = gestureId;
    event.dollargesture.numfingers = touch->numDownFingers + 1u; /* the lifted finger counts */
    event.dollargesture.error = error;
    event.dollargesture.x = touch->centroid.x;
    event.dollargesture.y = touch->centroid.y;
    HUX_PushEvent(&event);
}

// An id of -1 reports that no template was stored. Finger count, error and position stay zero.
void SendDollarRecord(const GestureTouch *touch, HUX_GestureID gestureId)
{
    if (!HUX_IsEventEnabled(HUX_DOLLARRECORD)) {
        return;
    }
    HUX_Event event;
    HUX_zero(event);
    event.type = HUX_DOLLARRECORD;
    event.dollargesture.touchid = touch->id;
    event.dollargesture.gestureid = gestureId;
    HUX_PushEvent(&event);
}

/* The stroke ends: stored as a template when recording, else matched. */
void FinishStroke(GestureTouch *touch)
{
    if (!touch->recording) {
        if (touch->numDollarTemplates == 0) {
            return;
        }
        int best;
        const float error = DollarRecognize(&touch->dollarPath, &best, touch);
        // The index stays -1 when no template scored below the starting limit, and then no event
        // is sent.
        if (best >= 0) {
            SendGestureDollar(touch, (HUX_GestureID)touch->dollarTemplate[best].hash, error);
        }
        return;
    }

    touch->recording = false;
    HUX_FPoint path[DOLLAR_POINTS];
    const bool normalized = DollarNormalize(&touch->dollarPath, path, true) != 0;
    int index = -1;
    // One stroke serves the request for all devices, so the other devices' flags are cleared even
    // when the stroke could not be normalised.
    if (record_all) {
        if (normalized) {
            index = AddDollarGesture(nullptr, path);
        }
        for (int i = 0; i < gesture_touch_count; ++i) {
            gesture_touches[i].recording = false;
        }
        record_all = false;
    } else if (normalized) {
        index = AddDollarGesture(touch, path);
    }
    /* Every device that took the template holds the same points. */
    SendDollarRecord(touch, index >= 0 ? (HUX_GestureID)HashDollar(path) : -1);
}

// Folds the finger into the running mean: with one finger at 0.2, a second at 0.6 gives (1 * 0.2 +
// 0.6) / 2 = 0.4. Another finger also restarts the stroke at its own position.
void FingerDown(GestureTouch *touch, float x, float y)
{
    const unsigned n = ++touch->numDownFingers;
    touch->centroid.x = ((float)(n - 1) * touch->centroid.x + x) / (float)n;
    touch->centroid.y = ((float)(n - 1) * touch->centroid.y + y) / (float)n;
    touch->dollarPath.length = 0.0f;
    touch->dollarPath.p[0] = {x, y};
    touch->dollarPath.numPoints = 1;
}

void FingerMotion(GestureTouch *touch, float x, float y, float dx, float dy)
{
    DollarPath &path = touch->dollarPath;
    if (path.numPoints < MAX_PATH_POINTS) {
        // The centroid is stored before this motion moves it, so the path runs one step behind.
        path.p[path.numPoints] = touch->centroid;
        if (path.numPoints > 0) {
            path.length += Distance(path.p[path.numPoints], path.p[path.numPoints - 1]);
        }
        ++path.numPoints;
    }

    // The finger's former position is rebuilt from the deltas, as positions of single fingers are
    // not kept.
    const HUX_FPoint last_point = {x - dx, y - dy};
    const HUX_FPoint last_centroid = touch->centroid;
    // Moving one of n fingers shifts the mean by 1/n of its movement.
    touch->centroid.x += dx / touch->numDownFingers;
    touch->centroid.y += dy / touch->numDownFingers;
    if (touch->numDownFingers < 2) {
        return;
    }

    HUX_FPoint lv = {last_point.x - last_centroid.x, last_point.y - last_centroid.y};
    const float lDist = HUX_sqrtf(lv.x * lv.x + lv.y * lv.y);
    HUX_FPoint v = {x - touch->centroid.x, y - touch->centroid.y};
    const float Dist = HUX_sqrtf(v.x * v.x + v.y * v.y);
    float dtheta = 0.0f, ddist = 0.0f;
    if (lDist != 0.0f) {
        ddist = Dist - lDist;
        /* A finger on the centroid has no direction. */
        if (Dist != 0.0f) {
            lv.x /= lDist;
            lv.y /= lDist;
            v.x /= Dist;
            v.y /= Dist;
            // Cross and dot product of the two unit vectors give the signed turn about the
            // centroid: from (1, 0) to (0, 1) they are 1 and 0, which is pi / 2.
            dtheta = HUX_atan2f(lv.x * v.y - lv.y * v.x, lv.x * v.x + lv.y * v.y);
        }
    }
    SendGestureMulti(touch, dtheta, ddist);
}

// The stroke is finished before the centroid changes, so its event still includes the lifted
// finger's share. Then that share is removed: a mean of 0.4 over two fingers, less one at 0.6,
// gives (2 * 0.4 - 0.6) / 1 = 0.2.
void FingerUp(GestureTouch *touch, float x, float y)
{
    const unsigned n = --touch->numDownFingers;
    FinishStroke(touch);
    if (n > 0) {
        touch->centroid.x = ((float)(n + 1) * touch->centroid.x - x) / (float)n;
        touch->centroid.y = ((float)(n + 1) * touch->centroid.y - y) / (float)n;
    }
}

}  // namespace

HUX_INTERNAL void HUX_GestureProcessEvent(HUX_Event *event)
{
    // Gesture events pushed from here come back through this function as well, and this test ends
    // that round.
    if (event->type != HUX_FINGERDOWN && event->type != HUX_FINGERUP && event->type != HUX_FINGERMOTION) {
        return;
    }
    const HUX_TouchFingerEvent &finger = event->touchfinger;
    GestureTouch *touch = GetGestureTouch(finger.touchid);
    if (!touch) {
        return;
    }
    if (event->type == HUX_FINGERDOWN) {
        FingerDown(touch, finger.x, finger.y);
        return;
    }
    /* Motion and ups of fingers whose down this device never saw. */
    if (touch->numDownFingers == 0) {
        return;
    }
    if (event->type == HUX_FINGERMOTION) {
        FingerMotion(touch, finger.x, finger.y, finger.dx, finger.dy);
    } else {
        FingerUp(touch, finger.x, finger.y);
    }
}

// The record starts zeroed: no fingers, no templates, not recording. Growing the array may move
// all records.
HUX_INTERNAL int HUX_GestureAddTouch(HUX_TouchID touchId)
{
    GestureTouch *records =
        (GestureTouch *)HUX_realloc(gesture_touches, (size_t)(gesture_touch_count + 1) * sizeof(*records));
    if (!records) {
        return HUX_OutOfMemory();
    }
    gesture_touches = records;
    GestureTouch &record = records[gesture_touch_count++];
    HUX_zero(record);
    record.id = touchId;
    return 0;
}

HUX_INTERNAL int HUX_GestureDelTouch(HUX_TouchID touchId)
{
    GestureTouch *record = GetGestureTouch(touchId);
    if (!record) {
        return -1;
    }
    // The last record is then copied into the gap, taking its template pointer along, so order is
    // not kept. The old slot lies beyond the count and is not freed again.
    HUX_free(record->dollarTemplate);
    *record = gesture_touches[--gesture_touch_count];
    return 0;
}

// The template arrays go first, since their pointers are in the array freed after them. Resetting
// pointer and count lets devices be added again later.
HUX_INTERNAL void HUX_GestureQuit(void)
{
    for (int i = 0; i < gesture_touch_count; ++i) {
        HUX_free(gesture_touches[i].dollarTemplate);
    }
    HUX_free(gesture_touches);
    gesture_touches = nullptr;
    gesture_touch_count = 0;
    record_all = false;
}

// A negative id asks for all devices and returns 1 even if there are none; otherwise the result is
// 1 only if the device was found. The recording itself ends when a finger lifts.
int HUX_RecordGesture(HUX_TouchID touchId)
{
    if (touchId < 0) {
        record_all = true;
    }
    for (int i = 0; i < gesture_touch_count; ++i) {
        if (touchId < 0 || gesture_touches[i].id == touchId) {
            gesture_touches[i].recording = true;
            if (touchId >= 0) {
                return 1;
            }
        }
    }
    return touchId < 0 ? 1 : 0;
}

// Returns the number of templates written. One that was recorded for all devices is written once
// per device, so two devices with the same three templates give six.
int HUX_SaveAllDollarTemplates(HUX_RWops *dst)
{
    int saved = 0;
    for (int i = 0; i < gesture_touch_count; ++i) {
        const GestureTouch &touch = gesture_touches[i];
        for (int j = 0; j < touch.numDollarTemplates; ++j) {
            saved += SaveTemplate(&touch.dollarTemplate[j], dst);
        }
    }
    return saved;
}

int HUX_SaveDollarTemplate(HUX_GestureID gestureId, HUX_RWops *dst)
{
    for (int i = 0; i < gesture_touch_count; ++i) {
        const GestureTouch &touch = gesture_touches[i];
        for (int j = 0; j < touch.numDollarTemplates; ++j) {
            // The first match is saved and the search ends, so a template held by several devices
            // is written once.
            if (touch.dollarTemplate[j].hash == (uint64_t)gestureId) {
                return SaveTemplate(&touch.dollarTemplate[j], dst);
            }
        }
    }
    return HUX_SetError("Unknown gestureId");
}

// A negative id loads into all devices. Returns the number of templates loaded; a null stream
// gives 0 without setting an error.
int HUX_LoadDollarTemplates(HUX_TouchID touchId, HUX_RWops *src)
{
    if (!src) {
        return 0;
    }
    GestureTouch *target = nullptr;
    if (touchId >= 0) {
        target = GetGestureTouch(touchId);
        if (!target) {
            return HUX_SetError("given touch id not found");
        }
    }
    int loaded = 0;
    HUX_FPoint points[DOLLAR_POINTS];
    // A short read ends the loop, so of 700 bytes the first 512 make a template and the other 188
    // are ignored.
    while (HUX_RWread(src, points, sizeof(HUX_FPoint), DOLLAR_POINTS) == (size_t)DOLLAR_POINTS) {
        if (target) {
            loaded += AddDollarGestureOne(target, points) >= 0;
        } else {
            for (int i = 0; i < gesture_touch_count; ++i) {
                AddDollarGestureOne(&gesture_touches[i], points);
            }
            // Counts templates read, not the copies handed to the devices.
            ++loaded;
        }
    }
    if (loaded == 0) {
        return HUX_SetError("could not read any dollar gesture from rwops");
    }
    return loaded;
}
