// The X11 message box on Xvfb: keys and the window manager's close reach
// the box in its child process; the caller gets the chosen button.
#include "x11_input_test.h"

#include <atomic>
#include <future>

#include "hux_memory_hooks.h"

namespace hux_x11_test {
namespace {

class X11MessageBox : public X11InputTest {
protected:
    struct Result {
        int rc;
        int button;
        std::string error;
    };

    // Shows a box on another thread; act gets the box's window.
    template <typename Act>
    Result Show(const HUX_MessageBoxData &data, Act act)
    {
        std::future<Result> box = std::async(std::launch::async, [&data] {
            Result r;
            r.button = -2;
            r.rc = HUX_ShowMessageBox(&data, &r.button);
            r.error = HUX_GetError();
            return r;
        });
        Window found = None;
        WaitFor([&] { return (found = FindBox(data.title)) != None; });
        EXPECT_NE(found, (Window)None) << "no box appeared";
        if (found != None) {
            // Its input is selected at creation; the focus can go to it once
            // it is viewable.
            EXPECT_TRUE(WaitFor([&] {
                XWindowAttributes attr;
                return XGetWindowAttributes(dpy(), found, &attr) && attr.map_state == IsViewable;
            })) << "the box was not shown";
            act(found);
        }
        return box.get();
    }

    Window FindBox(const char *title)
    {
        Window root, parent, *children = nullptr;
        unsigned int n = 0;
        Window found = None;
        if (!XQueryTree(dpy(), client().root(), &root, &parent, &children, &n)) return None;
        // WM_NAME is in the locale's encoding, whatever its type.
        for (unsigned int i = 0; i < n && found == None; ++i)
            if (client().Get(children[i], "WM_NAME").bytes == title) found = children[i];
        if (children) XFree(children);
        return found;
    }

    void KeyTo(Window w, const char *key)
    {
        XSetInputFocus(dpy(), w, RevertToParent, CurrentTime);
        XSync(dpy(), False);
        Xdotool({"key", key});
    }
};

const HUX_MessageBoxButtonData kButtons[] = {
    {HUX_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 10, "Cancel"},
    {HUX_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 20, "OK"},
    {0, 30, "Other"},
};

HUX_MessageBoxData BoxData(const char *title, int numbuttons = 3)
{
    HUX_MessageBoxData data;
    memset(&data, 0, sizeof(data));
    data.title = title;
    data.message = "First line\r\nsecond line\n";
    data.numbuttons = numbuttons;
    data.buttons = kButtons;
    return data;
}

TEST_F(X11MessageBox, KeysAndCloseChooseTheButton)
{
    StartXvfb();
    const struct {
        const char *key;  // nullptr: the window manager's close
        int button;
    } cases[] = {{"Return", 20}, {"Escape", 10}, {"KP_Enter", 20}, {nullptr, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key ? c.key : "close");
        const HUX_MessageBoxData data = BoxData("hux box");
        const Result r = Show(data, [&](Window w) {
            if (c.key) {
                KeyTo(w, c.key);
            } else {
                XEvent e = ClientMessage32(w, "WM_PROTOCOLS", (long)client().Intern("WM_DELETE_WINDOW"));
                Send(w, e);
            }
        });
        EXPECT_EQ(r.rc, 0) << r.error;
        EXPECT_EQ(r.button, c.button);
    }
}

TEST_F(X11MessageBox, NineButtonsAreRefused)
{
    StartXvfb();
    HUX_MessageBoxButtonData nine[9];
    for (int i = 0; i < 9; ++i) nine[i] = {0, i, "b"};
    HUX_MessageBoxData data = BoxData("nine");
    data.numbuttons = 9;
    data.buttons = nine;
    int button = -2;
    EXPECT_EQ(X11_ShowMessageBox(&data, &button), -1);
    EXPECT_EQ(button, -1);
}

// The child uses no allocator of the library: hooks that abort outside
// the process that set them, while another thread allocates through them.
pid_t hook_owner;
void *OwnMalloc(size_t n)
{
    if (getpid() != hook_owner) abort();
    return malloc(n);
}
void *OwnCalloc(size_t n, size_t s)
{
    if (getpid() != hook_owner) abort();
    return calloc(n, s);
}
void *OwnRealloc(void *p, size_t n)
{
    if (getpid() != hook_owner) abort();
    return realloc(p, n);
}
void OwnFree(void *p)
{
    if (getpid() != hook_owner) abort();
    free(p);
}

TEST_F(X11MessageBox, TheChildNeedsNothingOfTheLibrary)
{
    StartXvfb();
    hook_owner = getpid();
    hux_test::ScopedMemoryHooks hooks(OwnMalloc, OwnCalloc, OwnRealloc, OwnFree);
    ASSERT_TRUE(hooks.installed());
    std::atomic<bool> stop{false};
    // The address sanitizer's allocator is not fork-safe: a child forked
    // while another thread allocates can block in malloc inside the X
    // libraries. Its build keeps the hooks' check without that thread.
#ifdef __SANITIZE_ADDRESS__
    std::thread allocator;
#else
    std::thread allocator([&] {
        while (!stop) HUX_free(HUX_malloc(64));
    });
#endif
    const HUX_MessageBoxData data = BoxData("hooked box");
    const Result r = Show(data, [&](Window w) { KeyTo(w, "Return"); });
    stop = true;
    if (allocator.joinable()) allocator.join();
    EXPECT_EQ(r.rc, 0) << r.error;
    EXPECT_EQ(r.button, 20);
}

}  // namespace
}  // namespace hux_x11_test
