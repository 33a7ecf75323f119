// A mouse driver for the tests: it fills the chosen operations of the mouse
// record, as a video driver does at its start, and records every call.
#pragma once

#include <tuple>
#include <vector>

#include "hux_input_test.h"

namespace hux_test {

// One bit for each operation that Install can fill in. kAllMouseOps covers bits 0 to 9, so a new
// operation needs the next bit and a larger shift there.
enum MouseOp : unsigned {
    kCreateCursor = 1 << 0,
    kCreateSystemCursor = 1 << 1,
    kShowCursor = 1 << 2,
    kMoveCursor = 1 << 3,
    kFreeCursor = 1 << 4,
    kWarpMouse = 1 << 5,
    kWarpMouseGlobal = 1 << 6,
    kSetRelativeMouseMode = 1 << 7,
    kCaptureMouse = 1 << 8,
    kGetGlobalMouseState = 1 << 9,
    kAllMouseOps = (1 << 10) - 1,
};

// What the driver allocates for each cursor. The mouse holds a pointer to the first member, and Of
// turns it back into the whole record. pixels holds the rows one after the other without padding,
// so a 16 x 2 cursor has 32 values.
struct TestCursor {
    HUX_Cursor cursor;  // first: the mouse sees only this
    int w, h, hot_x, hot_y;
    int system_id;  // -1 for a colour cursor
    std::vector<uint32_t> pixels;
};

// The operations are plain function pointers without a context argument, so they reach the driver
// through self_. Only one driver may therefore exist at a time: a second would take over the
// calls, and its end would leave self_ null for the first.
class TestMouseDriver {
public:
    TestMouseDriver() { self_ = this; }
    // After this an operation that still gets called would write through a null pointer, so the
    // mouse must be stopped while the driver is alive.
    ~TestMouseDriver() { self_ = nullptr; }

    // Sets all ten entries, the ones not chosen to null, so a later call replaces the earlier
    // choice completely. This lets a test see how the mouse behaves when an operation is missing.
    void Install(unsigned ops)
    {
        HUX_Mouse *m = HUX_GetMouse();
        m->CreateCursor = (ops & kCreateCursor) ? CreateCursor : nullptr;
        m->CreateSystemCursor = (ops & kCreateSystemCursor) ? CreateSystemCursor : nullptr;
        m->ShowCursor = (ops & kShowCursor) ? ShowCursor : nullptr;
        m->MoveCursor = (ops & kMoveCursor) ? MoveCursor : nullptr;
        m->FreeCursor = (ops & kFreeCursor) ? FreeCursor : nullptr;
        m->WarpMouse = (ops & kWarpMouse) ? WarpMouse : nullptr;
        m->WarpMouseGlobal = (ops & kWarpMouseGlobal) ? WarpMouseGlobal : nullptr;
        m->SetRelativeMouseMode = (ops & kSetRelativeMouseMode) ? SetRelativeMouseMode : nullptr;
        m->CaptureMouse = (ops & kCaptureMouse) ? CaptureMouse : nullptr;
        m->GetGlobalMouseState = (ops & kGetGlobalMouseState) ? GetGlobalMouseState : nullptr;
    }

    // What the driver answers.
    int relative_result = 0;
    int capture_result = 0;

    // What it was asked.
    std::vector<HUX_Cursor *> shown;  // null: hidden
    std::vector<HUX_Cursor *> moved;
    std::vector<std::tuple<HUX_Window *, int, int>> warps;
    std::vector<std::pair<int, int>> global_warps;
    std::vector<HUX_bool> relative_calls;
    std::vector<HUX_Window *> captures;
    // Raised by both create operations and lowered by FreeCursor.
    int live_cursors = 0;
    uint32_t surface_format = 0;  // of the last CreateCursor

    // Valid only for cursors made by this driver, or for the first member of another TestCursor.
    static TestCursor *Of(HUX_Cursor *cursor) { return (TestCursor *)cursor; }

private:
    static HUX_Cursor *CreateCursor(HUX_Surface *surface, int hot_x, int hot_y)
    {
        TestCursor *c = new TestCursor{{}, surface->w, surface->h, hot_x, hot_y, -1, {}};
        self_->surface_format = surface->format->format;
        for (int y = 0; y < surface->h; ++y) {
            // The pitch counts bytes and may be larger than the visible row, so the row start is
            // worked out on a byte pointer. Reading 32-bit values relies on the surface having 4
            // bytes a pixel.
            const uint32_t *row = (const uint32_t *)((const uint8_t *)surface->pixels + y * surface->pitch);
            c->pixels.insert(c->pixels.end(), row, row + surface->w);
        }
        ++self_->live_cursors;
        return &c->cursor;
    }
    static HUX_Cursor *CreateSystemCursor(HUX_SystemCursor id)
    {
        ++self_->live_cursors;
        // System cursors have no size or pixels here; a test recognises them by system_id.
        return &(new TestCursor{{}, 0, 0, 0, 0, (int)id, {}})->cursor;
    }
    static int ShowCursor(HUX_Cursor *cursor)
    {
        self_->shown.push_back(cursor);
        return 0;
    }
    static void MoveCursor(HUX_Cursor *cursor) { self_->moved.push_back(cursor); }
    static void FreeCursor(HUX_Cursor *cursor)
    {
        --self_->live_cursors;
        // Deletes the whole TestCursor, not just the member the mouse knows, so the pointer must
        // come from one of the create operations.
        delete Of(cursor);
    }
    static void WarpMouse(HUX_Window *window, int x, int y) { self_->warps.push_back({window, x, y}); }
    static int WarpMouseGlobal(int x, int y)
    {
        self_->global_warps.push_back({x, y});
        return 0;
    }
    static int SetRelativeMouseMode(HUX_bool enabled)
    {
        self_->relative_calls.push_back(enabled);
        return self_->relative_result;
    }
    static int CaptureMouse(HUX_Window *window)
    {
        self_->captures.push_back(window);
        return self_->capture_result;
    }
    // Fixed answers, so that a test can recognise values that came from the driver.
    static uint32_t GetGlobalMouseState(int *x, int *y)
    {
        *x = 1000;
        *y = 2000;
        return HUX_BUTTON_RMASK;
    }

    // Inline, so that several test files can include this header without a separate definition.
    static inline TestMouseDriver *self_ = nullptr;
};

// The input state with a test mouse driver; every cursor is gone at the end.
class MouseTest : public InputTest {
protected:
    void TearDown() override
    {
        // The base class has to stop the mouse first, since the cursors are released there; before
        // that the count may rightly be above zero.
        InputTest::TearDown();
        EXPECT_EQ(driver.live_cursors, 0) << "the mouse stop releases every cursor";
    }

    // The driver's own cursor, handed over as a driver does at its start.
    HUX_Cursor *HandOverDefaultCursor()
    {
        HUX_Cursor *def = HUX_CreateSystemCursor(HUX_SYSTEM_CURSOR_ARROW);
        // A new cursor is put at the head of the list, so moving the head on by one unlinks it.
        // This works only as long as no other cursor is made in between.
        HUX_GetMouse()->cursors = def->next;  // not one of the listed cursors
        HUX_SetDefaultCursor(def);
        return def;
    }

    // Gives the window keyboard and mouse focus and forgets the events.
    void Focus(HUX_Window *w)
    {
        HUX_SetKeyboardFocus(w);
        HUX_SetMouseFocus(w);
        // Comes last, to discard the events that the focus changes themselves put in the queue.
        TakeAll();
    }

    // As a member it outlives TearDown, so the cursors released there still find their driver.
    TestMouseDriver driver;
};

// The fields of a motion event that tests compare, without the rest of the event, such as its
// timestamp.
struct Motion {
    uint32_t which;
    int x, y, xrel, yrel;
    uint32_t state;
    bool operator==(const Motion &o) const
    {
        return which == o.which && x == o.x && y == o.y && xrel == o.xrel && yrel == o.yrel && state == o.state;
    }
};

inline std::ostream &operator<<(std::ostream &os, const Motion &m)
{
    return os << "{" << m.which << ", " << m.x << ", " << m.y << ", " << m.xrel << ", " << m.yrel << ", " << m.state
              << "}";
}

// Turns the motion events from TakeEvents into Motion records in the same order, so that a test
// can compare a whole sequence at once.
inline std::vector<Motion> TakeMotions()
{
    std::vector<Motion> out;
    for (const HUX_Event &e : TakeEvents(HUX_MOUSEMOTION)) {
        const HUX_MouseMotionEvent &m = e.mousemotion;
        out.push_back({m.which, m.x, m.y, m.xrel, m.yrel, m.state});
    }
    return out;
}

}  // namespace hux_test
