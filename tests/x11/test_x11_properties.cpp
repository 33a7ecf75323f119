// X11 window properties, grabs and attention: title, icon, gamma, colour
// profile, window-system information, drop acceptance, urgency, grabs.
#include "x11_test.h"

#include <locale.h>

#include <chrono>

#include "hux_alloc_check.h"

namespace hux_x11_test {
namespace {

// Drives the X11 video driver on a test X server and checks over the test's own connection what it
// leaves in window properties, colour cells, hints and grabs. A case starts the server, then the
// driver, makes a window, changes it through the public API or a directly called X11_ function,
// and reads the result. SyncLibrary() or XSync() stands between a change and its reading because
// the server does not order requests of two connections against each other. The colour cell case
// needs no server and works on a hand-filled Visual.
class X11Properties : public X11Test {
protected:
    // Creates the window hidden and shows it as a second step. A failed creation comes back as
    // null, for the caller to assert on.
    HUX_Window *Shown(int w = 100, int h = 80)
    {
        HUX_Window *window = CreateWindow(10, 10, w, h, HUX_WINDOW_HIDDEN);
        if (window) HUX_ShowWindow(window);
        return window;
    }

    // A window without WM_HINTS gives a null pointer and counts as not urgent. The flag is read
    // before the hints are freed.
    bool Urgent(HUX_Window *window)
    {
        XWMHints *hints = XGetWMHints(dpy(), XWindow(window));
        const bool urgent = hints && (hints->flags & XUrgencyHint);
        if (hints) XFree(hints);
        return urgent;
    }

    // Whether the test's own client can take the pointer, then gives it back.
    bool ClientCanGrabPointer(Window on)
    {
        // The grab waits for the server's answer. It also fails on a window that is not viewable,
        // so the window passed in has to be mapped for false to mean that someone else holds the
        // pointer.
        const int r =
            XGrabPointer(dpy(), on, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        // Releases only this client's own grab, so it does nothing after a failed attempt. The
        // request is merely buffered; XSync gets it to the server before the library next asks for
        // the pointer.
        XUngrabPointer(dpy(), CurrentTime);
        XSync(dpy(), False);
        return r == GrabSuccess;
    }
};

// One title under one locale. A null wm_name leaves the bytes of WM_NAME unchecked, though the
// property must still exist.
struct TitleCase {
    const char *locale;
    const char *title;
    const char *wm_name;      // expected afterwards
    const char *net_wm_name;  // expected afterwards
};

TEST_F(X11Properties, TitlesGoToBothNamesWhenTheLocaleCanHoldThem)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = CreateWindow(0, 0, 64, 64, HUX_WINDOW_HIDDEN, "first");
    ASSERT_NE(window, nullptr);
    // The rows share one window, so each title has to replace the one before. The empty title
    // follows "Grüße" and must overwrite it in both properties, not delete them.
    const TitleCase cases[] = {
        {"C", "Hello", "Hello", "Hello"},
        {"C.UTF-8", "Grüße", nullptr, "Grüße"},
        {"C", "", "", ""},
    };
    for (const TitleCase &c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_NE(setlocale(LC_ALL, c.locale), nullptr);
        HUX_SetWindowTitle(window, c.title);
        SyncLibrary();
        const Client::Property net = client().Get(XWindow(window), "_NET_WM_NAME");
        EXPECT_EQ(net.type, client().Find("UTF8_STRING"));
        EXPECT_EQ(net.bytes, c.net_wm_name);
        const Client::Property wm = client().Get(XWindow(window), "WM_NAME");
        EXPECT_TRUE(wm.exists());
        if (c.wm_name) EXPECT_EQ(wm.bytes, c.wm_name);
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    setlocale(LC_ALL, "C");
}

TEST_F(X11Properties, IconsAreWrittenAsCardinalsAndRemoved)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = CreateWindow(0, 0, 64, 64, HUX_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    // Both pixels lie in one row, so they can be written as consecutive 32-bit values without
    // regard to the pitch. Both alphas, 0xFF and 0x80, set the top bit, which brings out the sign
    // extension below.
    HUX_Surface *icon = HUX_CreateRGBSurfaceWithFormat(0, 2, 1, 32, HUX_PIXELFORMAT_ARGB8888);
    ASSERT_NE(icon, nullptr);
    ((uint32_t *)icon->pixels)[0] = 0xFF112233;
    ((uint32_t *)icon->pixels)[1] = 0x80445566;
    HUX_SetWindowIcon(window, icon);
    HUX_FreeSurface(icon);
    SyncLibrary();
    const Client::Property prop = client().Get(XWindow(window), "_NET_WM_ICON");
    EXPECT_EQ(prop.type, (Atom)XA_CARDINAL);
    // Xlib hands 32-bit items back sign-extended.
    const std::vector<long> expected = {2, 1, (int32_t)0xFF112233, (int32_t)0x80445566};
    EXPECT_EQ(prop.items, expected);

    // A null icon has to delete the property, not leave an empty one.
    X11_SetWindowIcon(device_, window, nullptr);
    SyncLibrary();
    EXPECT_FALSE(client().Get(XWindow(window), "_NET_WM_ICON").exists());
}

TEST_F(X11Properties, GammaRampsFillTheDirectColorMap)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = CreateWindow(0, 0, 64, 64, HUX_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    // Three runs of 256 entries: red from 0, green from 256, blue from 512.
    uint16_t ramp[768];
    for (int i = 0; i < 256; ++i) {
        // Red falls, green rises and blue stays level, so swapped channels or a reversed index
        // would show. Multiplying by 257 repeats a byte in both halves (100 gives 0x6464), so the
        // values survive a server that keeps 8 bits.
        ramp[i] = (uint16_t)(65535 - i * 257);
        ramp[256 + i] = (uint16_t)(i * 257);
        ramp[512 + i] = 4 * 257;  // the server keeps 8 bits a channel
    }
    ASSERT_EQ(X11_SetWindowGammaRamp(device_, window, ramp), 0) << HUX_GetError();
    SyncLibrary();
    XColor cells[3];
    const int index[3] = {0, 100, 255};
    // Puts the same index into each of the three 8-bit fields: 100 becomes 0x646464. One query
    // then reads cell 100 of every channel, here red 39835, green 25700 and blue 1028.
    for (int i = 0; i < 3; ++i) cells[i].pixel = (unsigned long)index[i] * 0x010101;
    XQueryColors(dpy(), X11_Window(window)->colormap, cells, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cells[i].red, ramp[index[i]]);
        EXPECT_EQ(cells[i].green, ramp[256 + index[i]]);
        EXPECT_EQ(cells[i].blue, 4 * 257);
    }
    // The driver goes down before the variable is set and comes up again after it, so the second
    // window is made wholly under the new setting.
    HUX_VideoQuit();

    setenv("HUX_VIDEO_X11_NODIRECTCOLOR", "1", 1);
    StartVideo();
    window = CreateWindow(0, 0, 64, 64, HUX_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(X11_SetWindowGammaRamp(device_, window, ramp), -1);
    EXPECT_STREQ(HUX_GetError(), "Window doesn't have DirectColor visual");
}

// Visuals with more cells than the ramp has entries: cell i reads entry
// i * 255 / (n - 1).
TEST(X11Gamma, WideVisualsSpreadTheRampOverTheirCells)
{
    // Ten bits a channel, red in bits 20 to 29, green in 10 to 19, blue in 0 to 9, which gives the
    // 1024 cells.
    Visual visual = {};
    visual.c_class = DirectColor;
    visual.red_mask = 0x3FF00000;
    visual.green_mask = 0xFFC00;
    visual.blue_mask = 0x3FF;
    visual.map_entries = 1024;
    uint16_t ramp[768];
    // Every entry differs and the largest, 767 * 80 = 61360, still fits 16 bits, so a matching
    // value proves both the entry and the channel.
    for (int i = 0; i < 768; ++i) ramp[i] = (uint16_t)(i * 80);
    std::vector<XColor> cells(1024);
    X11_FillDirectColorCells(&visual, 1024, ramp, cells.data());
    // Integer division rounds down: cell 512 gives 130560 / 1023 = 127 and cell 1022 gives 254, so
    // only the last cell reaches entry 255.
    struct {
        int cell;
        int entry;
    } cases[] = {{0, 0}, {1, 0}, {512, 127}, {1022, 254}, {1023, 255}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cell);
        const XColor &cell = cells[(size_t)c.cell];
        // The cell number is repeated in each channel's field: cell 1 has pixel 0x100401.
        EXPECT_EQ(cell.pixel, ((unsigned long)c.cell << 20) | ((unsigned long)c.cell << 10) | (unsigned long)c.cell);
        EXPECT_EQ(cell.red, ramp[c.entry]);
        EXPECT_EQ(cell.green, ramp[256 + c.entry]);
        EXPECT_EQ(cell.blue, ramp[512 + c.entry]);
        EXPECT_EQ(cell.flags, DoRed | DoGreen | DoBlue);
    }

    // Without a ramp: linear over the full range.
    X11_FillDirectColorCells(&visual, 1024, nullptr, cells.data());
    EXPECT_EQ(cells[1023].red, 65535);
    // 341 is a third of 1023, so the expected value is exactly 21845.
    EXPECT_EQ(cells[341].green, 65535 * 341 / 1023);
}

TEST_F(X11Properties, TheColourProfileIsTheRootsProperty)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = CreateWindow(0, 0, 64, 64, HUX_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    size_t size = 99;
    EXPECT_EQ(HUX_GetWindowICCProfile(window, &size), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Screen is not calibrated.\n");

    // Interning creates the atom but no property, which makes this a different case from the call
    // above.
    const Atom icc = client().Intern("_ICC_PROFILE");
    XSync(dpy(), False);
    EXPECT_EQ(HUX_GetWindowICCProfile(window, &size), nullptr) << "the atom alone is no profile";
    EXPECT_STREQ(HUX_GetError(), "Screen is not calibrated.\n");

    const std::string profile = "ICC profile bytes";
    // The profile is set on the root, not on the window. With 8-bit items the element count is the
    // byte count, 17, and no terminator is stored, hence the comparison by size below.
    XChangeProperty(dpy(), client().root(), icc, XA_CARDINAL, 8, PropModeReplace, (const unsigned char *)profile.data(),
                    (int)profile.size());
    XSync(dpy(), False);
    void *data = HUX_GetWindowICCProfile(window, &size);
    ASSERT_NE(data, nullptr) << HUX_GetError();
    EXPECT_EQ(std::string((const char *)data, size), profile);
    HUX_free(data);
}

TEST_F(X11Properties, WindowSystemInformationForTheLibrarysMajorVersion)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = CreateWindow(0, 0, 64, 64, HUX_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    HUX_SysWMinfo info;
    HUX_zero(info);
    // The version is an input: the caller fills it in before the call, and the call judges it, as
    // major 3 shows below.
    HUX_VERSION(&info.version);
    ASSERT_TRUE(HUX_GetWindowWMInfo(window, &info)) << HUX_GetError();
    EXPECT_EQ(info.subsystem, HUX_SYSWM_X11);
    EXPECT_EQ((Display *)info.info.x11.display, video()->display);
    EXPECT_EQ(info.info.x11.window, XWindow(window));

    info.version.major = 3;
    EXPECT_FALSE(X11_GetWindowWMInfo(device_, window, &info));
    EXPECT_STREQ(HUX_GetError(), "Application not compiled with HUX 2");
}

TEST_F(X11Properties, DropAcceptanceIsTheXdndAwareProperty)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = CreateWindow(0, 0, 64, 64, HUX_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    X11_AcceptDragAndDrop(window, HUX_TRUE);
    SyncLibrary();
    const Client::Property aware = client().Get(XWindow(window), "XdndAware");
    EXPECT_EQ(aware.type, (Atom)XA_ATOM);
    // XdndAware carries the XDND protocol version as its single item.
    EXPECT_EQ(aware.items, std::vector<long>{5});
    X11_AcceptDragAndDrop(window, HUX_FALSE);
    SyncLibrary();
    EXPECT_FALSE(client().Get(XWindow(window), "XdndAware").exists());
    EXPECT_EQ(HUX_SetWindowHitTest(
                  window, [](HUX_Window *, const HUX_Point *, void *) { return HUX_HITTEST_NORMAL; }, nullptr),
              0);
}

// urgent stands for both the hint on the server and the driver's flash_active; timed says whether
// a stop tick is set.
struct FlashCase {
    HUX_FlashOperation operation;
    bool focused;
    bool urgent;
    bool timed;
};

TEST_F(X11Properties, FlashingSetsTheUrgencyHintUnlessFocused)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = CreateWindow(0, 0, 64, 64, HUX_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    // The order matters, as the rows share one window. Cancel follows a brief flash and must clear
    // its stop tick, and the first focused row follows a flash still running, so it must take the
    // urgency away.
    const FlashCase cases[] = {
        {HUX_FLASH_BRIEFLY, false, true, true},        {HUX_FLASH_CANCEL, false, false, false},
        {HUX_FLASH_UNTIL_FOCUSED, false, true, false}, {HUX_FLASH_BRIEFLY, true, false, false},
        {HUX_FLASH_UNTIL_FOCUSED, true, false, false},
    };
    for (const FlashCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.operation << (c.focused ? " focused" : ""));
        // Focus is only pretended, by setting the flag on the window record.
        if (c.focused) window->flags |= HUX_WINDOW_INPUT_FOCUS;
        else window->flags &= ~HUX_WINDOW_INPUT_FOCUS;
        ASSERT_EQ(X11_FlashWindow(device_, window, c.operation), 0) << HUX_GetError();
        SyncLibrary();
        EXPECT_EQ(Urgent(window), c.urgent);
        EXPECT_EQ(X11_Window(window)->flash_active != 0, c.urgent);
        EXPECT_EQ(X11_Window(window)->flash_stop_tick != 0, c.timed);
    }
    window->flags &= ~HUX_WINDOW_INPUT_FOCUS;

    // A brief flash ends with the first pump after a second.
    const uint32_t start = HUX_GetTicks();
    ASSERT_EQ(HUX_FlashWindow(window, HUX_FLASH_BRIEFLY), 0);
    uint32_t ended = 0;
    EXPECT_TRUE(WaitFor([&] {
        HUX_PumpEvents();
        // Rewritten at every poll, so after the wait it holds the tick of the poll that found the
        // hint gone.
        ended = HUX_GetTicks();
        SyncLibrary();
        return !Urgent(window);
    }));
    EXPECT_GE(ended - start, 1000u) << "not before its second";
    EXPECT_FALSE(X11_Window(window)->flash_active);
}

TEST_F(X11Properties, GrabsTakeThePointerAndTheKeyboard)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = Shown();
    ASSERT_NE(window, nullptr);
    const Window other = XCreateSimpleWindow(dpy(), client().root(), 0, 0, 50, 50, 0, 0, 0);
    XMapWindow(dpy(), other);
    XSync(dpy(), False);

    X11_SetWindowMouseGrab(device_, window, HUX_TRUE);
    EXPECT_TRUE(X11_Window(window)->mouse_grabbed);
    EXPECT_FALSE(ClientCanGrabPointer(other));
    X11_SetWindowMouseGrab(device_, window, HUX_FALSE);
    EXPECT_FALSE(X11_Window(window)->mouse_grabbed);
    EXPECT_TRUE(ClientCanGrabPointer(other));

    X11_SetWindowKeyboardGrab(device_, window, HUX_TRUE);
    // The keyboard grab returns its status directly. Only the later, successful grab leaves
    // something to release.
    EXPECT_EQ(XGrabKeyboard(dpy(), other, False, GrabModeAsync, GrabModeAsync, CurrentTime), AlreadyGrabbed);
    X11_SetWindowKeyboardGrab(device_, window, HUX_FALSE);
    EXPECT_EQ(XGrabKeyboard(dpy(), other, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
    XUngrabKeyboard(dpy(), CurrentTime);
    XSync(dpy(), False);

    // A hidden window is grabbed when it is shown, not now.
    window->flags |= HUX_WINDOW_HIDDEN;
    // Only the flag says hidden; the X window is still mapped. So it is the driver that holds
    // back, not the server refusing an unviewable window.
    X11_SetWindowMouseGrab(device_, window, HUX_TRUE);
    EXPECT_FALSE(X11_Window(window)->mouse_grabbed);
    EXPECT_TRUE(ClientCanGrabPointer(other));
}

// Another client holding the pointer: 100 tries 50 ms apart, once; later
// requests skip the tries but still raise the window.
TEST_F(X11Properties, APointerHeldElsewhereIsTriedForFiveSecondsOnce)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = Shown();
    ASSERT_NE(window, nullptr);
    const Window other = XCreateSimpleWindow(dpy(), client().root(), 0, 0, 50, 50, 0, 0, 0);
    XMapRaised(dpy(), other);
    ASSERT_EQ(XGrabPointer(dpy(), other, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
              GrabSuccess);
    XSync(dpy(), False);

    auto timed_grab = [&] {
        const auto start = std::chrono::steady_clock::now();
        X11_SetWindowMouseGrab(device_, window, HUX_TRUE);
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    const long first = timed_grab();
    // 100 tries with 50 ms between them take 4950 ms, or 5000 if the last one waits too; the upper
    // limit leaves room for a slow machine.
    EXPECT_GE(first, 4900);
    EXPECT_LT(first, 9000);
    EXPECT_FALSE(X11_Window(window)->mouse_grabbed);
    EXPECT_TRUE(video()->pointer_grab_broken);

    // Puts the other window back on top, so that the raise by the second request can be seen.
    XRaiseWindow(dpy(), other);
    XSync(dpy(), False);
    EXPECT_LT(timed_grab(), 500);
    EXPECT_FALSE(X11_Window(window)->mouse_grabbed);
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    XQueryTree(dpy(), client().root(), &root, &parent, &children, &n);
    ASSERT_GT(n, 0u);
    // XQueryTree lists children from bottom to top, so the last one is the topmost.
    EXPECT_EQ(children[n - 1], XWindow(window)) << "raised all the same";
    XFree(children);
}

}  // namespace
}  // namespace hux_x11_test
