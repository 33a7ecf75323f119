// X servers, window managers and a client connection of the test's own for
// the X11 driver's tests. Every server picks its own display number
// (-displayfd), so test programs run in parallel.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include "HUX_internal.h"
#include "hux_test_blocked.h"
#include "hux_test_process.h"
#include "hux_test_tempdir.h"
#include "hux_wait_for.h"
#include "hux_test_xserver.h"
#include "video/HUX_sysvideo.h"
#include "video/x11/HUX_x11modes.h"
#include "video/x11/HUX_x11window.h"

namespace hux_x11_test {

// A program of these tests, under the shared keeper: stopped with SIGTERM
// first and SIGKILL two seconds later.
class Process : public hux_test::Process {
public:
    // keep_fd stays open in the program under its own number; output goes
    // to log (or nowhere).
    bool Start(const std::vector<std::string> &argv, const std::vector<std::string> &env = {}, int keep_fd = -1,
               const std::string &log = "")
    {
        hux_test::Spawn spawn{argv, env, log.empty() ? "/dev/null" : log};
        spawn.keep_fd = keep_fd;
        spawn.term_ms = 2000;
        return hux_test::Process::Start(spawn);
    }
};

// A running X server; name() is its display, ":N".
class XServer {
public:
    // Xvfb with one 1280x720x24 screen, and the extra arguments.
    static std::unique_ptr<XServer> Xvfb(const std::vector<std::string> &extra = {})
    {
        std::vector<std::string> argv = {"Xvfb", "-screen", "0", "1280x720x24", "-nolisten", "tcp", "-noreset"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return Launch(argv);
    }

    // Xorg with the dummy driver and the configuration in the tree:
    // outputs DUMMY0 to DUMMY15, DUMMY0 connected.
    static std::unique_ptr<XServer> DummyXorg()
    {
        return Launch({"Xorg", "-config", HUX_TEST_SOURCE_DIR "/tests/x11/dummy.conf", "-noreset", "-nolisten", "tcp",
                       "-novtswitch", "-sharevts"},
                      true);
    }

    const std::string &name() const { return name_; }
    bool ok() const { return !name_.empty(); }

private:
    static std::unique_ptr<XServer> Launch(std::vector<std::string> argv, bool xorg = false)
    {
        auto server = std::unique_ptr<XServer>(new XServer);
        if (xorg) {
            argv.push_back("-logfile");
            argv.push_back(server->dir_.File("xorg.log"));
        }
        server->name_ = hux_test::StartXServer(server->process_, argv, server->dir_.File("server.log"));
        return server;
    }

    XServer() = default;

    hux_test::TempDir dir_;
    hux_test::Process process_;
    std::string name_;
};

// The test's own connection, for reading back what the library did.
class Client {
public:
    explicit Client(const std::string &display)
        : dpy_(XOpenDisplay(display.c_str()))
    { }
    ~Client()
    {
        if (dpy_) XCloseDisplay(dpy_);
    }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    Display *dpy() const { return dpy_; }
    Window root() const { return DefaultRootWindow(dpy_); }
    // None when the server has no such atom yet (nothing is interned).
    Atom Find(const char *name) const { return XInternAtom(dpy_, name, True); }
    Atom Intern(const char *name) const { return XInternAtom(dpy_, name, False); }

    struct Property {
        Atom type = None;
        int format = 0;
        std::vector<long> items;  // format 32
        std::string bytes;        // format 8
        bool exists() const { return format != 0; }
    };

    Property Get(Window w, const char *name) const
    {
        Property prop;
        const Atom atom = Find(name);
        if (atom == None) return prop;
        unsigned char *data = nullptr;
        unsigned long count = 0, left = 0;
        if (XGetWindowProperty(dpy_, w, atom, 0, 1 << 20, False, AnyPropertyType, &prop.type, &prop.format, &count,
                               &left, &data) != Success)
            return prop;
        if (data) {
            if (prop.format == 32) prop.items.assign((long *)data, (long *)data + count);
            else if (prop.format == 8) prop.bytes.assign((char *)data, count);
            XFree(data);
        }
        return prop;
    }

    std::string AtomName(Atom atom) const
    {
        char *name = XGetAtomName(dpy_, atom);
        std::string s = name ? name : "";
        if (name) XFree(name);
        return s;
    }

    // The window's origin on the root window.
    void RootPosition(Window w, int *x, int *y) const
    {
        Window child;
        XTranslateCoordinates(dpy_, w, root(), 0, 0, x, y, &child);
    }

private:
    Display *dpy_;
};

// Polls cond every 10 ms until it holds or timeout_ms have passed; the
// servers, window managers and input methods beside a test are slow on a
// loaded machine, so the default is generous.
template <typename Cond>
bool WaitFor(Cond cond, int timeout_ms = hux_test::DEVICE_WAIT_MS)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= deadline) return cond();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Whether a thread of this process (a kernel thread id) sleeps in poll(),
// as a wait for the X connection does.
inline bool SleepsInPoll(pid_t tid)
{
    return hux_test::InCall(tid, hux_test::POLL_CALLS);
}

// openbox on the server, ready once it announces itself on the root.
class Openbox {
public:
    explicit Openbox(const std::string &display)
    {
        process_.Start({"openbox", "--sm-disable"}, {"DISPLAY=" + display, "HOME=" + home_.path()}, -1,
                       home_.File("openbox.log"));
        Client client(display);
        const Atom check = client.Intern("_NET_SUPPORTING_WM_CHECK");
        // Announced, and managing: a window of ours gets mapped.
        ready_ = WaitFor([&] {
            Atom type;
            int format;
            unsigned long n = 0, left;
            unsigned char *data = nullptr;
            const bool announced = XGetWindowProperty(client.dpy(), client.root(), check, 0, 1, False, XA_WINDOW, &type,
                                                      &format, &n, &left, &data) == Success &&
                n == 1;
            if (data) XFree(data);
            return announced;
        });
        if (!ready_) return;
        // A map request that arrives while it starts up is lost: ask again.
        const Window probe = XCreateSimpleWindow(client.dpy(), client.root(), 0, 0, 10, 10, 0, 0, 0);
        ready_ = false;
        for (int tries = 0; tries < 20 && !ready_; ++tries) {
            XUnmapWindow(client.dpy(), probe);
            XMapWindow(client.dpy(), probe);
            ready_ = WaitFor(
                [&] {
                    XWindowAttributes attr;
                    XGetWindowAttributes(client.dpy(), probe, &attr);
                    return attr.map_state == IsViewable;
                },
                500);
        }
        XDestroyWindow(client.dpy(), probe);
        XSync(client.dpy(), False);
    }
    bool ok() const { return ready_; }
    std::string log() const { return hux_test::ReadFile(home_.File("openbox.log")); }

private:
    hux_test::TempDir home_;
    Process process_;
    bool ready_ = false;
};

// A test that starts its server, may start a window manager, and runs the
// X11 driver against them; everything stops with the test.
class X11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name :
             {"HUX_VIDEODRIVER", "HUX_VIDEO_X11_WMCLASS", "HUX_VIDEO_X11_NODIRECTCOLOR", "HUX_VIDEO_X11_VISUALID"})
            unsetenv(name);
        // No session bus: libdbus must not start one for this display.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/hux-no-bus", 1);
    }

    void TearDown() override
    {
        HUX_VideoQuit();
        HUX_Quit();
        wm_.reset();
        client_.reset();
        server_.reset();
    }

    void StartServer(std::unique_ptr<XServer> server)
    {
        server_ = std::move(server);
        ASSERT_TRUE(server_->ok()) << "the X server did not start";
        setenv("DISPLAY", server_->name().c_str(), 1);
        client_ = std::make_unique<Client>(server_->name());
        ASSERT_NE(client_->dpy(), nullptr);
    }
    void StartXvfb(const std::vector<std::string> &extra = {}) { StartServer(XServer::Xvfb(extra)); }

    void StartOpenbox()
    {
        wm_ = std::make_unique<Openbox>(server_->name());
        ASSERT_TRUE(wm_->ok()) << "openbox did not start: " << wm_->log();
    }

    void StartVideo()
    {
        ASSERT_EQ(HUX_VideoInit("x11"), 0) << HUX_GetError();
        device_ = HUX_GetVideoDevice();
        ASSERT_NE(device_, nullptr);
    }

    X11_VideoData *video() const { return X11_Video(device_); }
    // What the library still buffers reaches the server.
    void SyncLibrary() { X11_XSync(video()->display, False); }
    Display *dpy() const { return client_->dpy(); }
    // The test's connection, which reads the server once the library's
    // requests so far are in.
    Client &client()
    {
        if (device_ && HUX_GetVideoDevice() == device_) SyncLibrary();
        return *client_;
    }

    HUX_Window *CreateWindow(int x, int y, int w, int h, uint32_t flags = 0, const char *title = "test")
    {
        HUX_Window *window = HUX_CreateWindow(title, x, y, w, h, flags);
        EXPECT_NE(window, nullptr) << HUX_GetError();
        return window;
    }

    static Window XWindow(HUX_Window *window) { return X11_Window(window)->x_window; }

    // Runs body, and this test's stop, in a forked child: for state that is
    // process-wide (X error handlers).
    template <typename Body>
    void RunInChild(Body body)
    {
        hux_test::RunInChild([&] {
            body();
            TearDown();
        });
    }

    std::unique_ptr<XServer> server_;
    std::unique_ptr<Client> client_;
    std::unique_ptr<Openbox> wm_;
    HUX_VideoDevice *device_ = nullptr;
};

}  // namespace hux_x11_test
