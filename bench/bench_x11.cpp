// A 1280x720 window surface update through the X11 driver against a
// hand-written XShmPutImage or XPutImage and XSync loop on the same server,
// in the same run: one Xvfb with shared memory, one without.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "hux_bench.h"

#include "HUX.h"

namespace {

// The server's screen size is spelled out again in its argument list, so a change here has to be
// made there too.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// An Xvfb for the whole run, on a display it picks itself.
class Server {
public:
    // Returns once the server has reported its display or the wait has failed. After a failure the
    // name stays empty, which is what the benchmarks test for.
    explicit Server(bool shm)
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // Has the server stopped even if the benchmark dies without running destructors.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = open("/dev/null", O_RDWR);
            // Keeps the server's messages out of the benchmark's report.
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            std::vector<const char *> argv = {"Xvfb",      "-screen", "0",          "1280x720x24",
                                              "-nolisten", "tcp",     "-displayfd", fd.c_str()};
            if (!shm) {
                argv.push_back("-extension");
                argv.push_back("MIT-SHM");
            }
            // execvp needs the closing null. The array only borrows the text of fd, which
            // therefore has to live until the call.
            argv.push_back(nullptr);
            execvp(argv[0], const_cast<char *const *>(argv.data()));
            // Reached only if the exec failed. _exit skips the exit handlers and stdio buffers
            // inherited from the parent, and closing the pipe ends the parent's wait.
            _exit(127);
        }
        // With its own write end open, the parent would never see end of file if the server died.
        close(fds[1]);
        std::string number;
        // The server writes its display number and a newline, so "99" and a newline become ":99".
        // Each wait for a byte is limited to 20 seconds.
        struct pollfd p = {fds[0], POLLIN, 0};
        char c;
        while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~Server()
    {
        // Without a child, pid_ is -1, and kill would then signal every process it may reach.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string &name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

Server &ServerFor(bool shm)
{
    // Both servers start on the first call, whichever is asked for, and run until the program
    // exits.
    static Server with_shm(true);
    static Server without_shm(false);
    return shm ? with_shm : without_shm;
}

void FillPattern(uint8_t *pixels, int pitch)
{
    for (int y = 0; y < kHeight; ++y) {
        // The pitch is in bytes and may exceed the row's pixels, so the step is taken before the
        // cast.
        uint32_t *row = (uint32_t *)(pixels + y * pitch);
        // The pixel at x = 1, y = 1 is 0x040404.
        for (int x = 0; x < kWidth; ++x) row[x] = (uint32_t)(x * 0x010203 + y * 0x030201);
    }
}

// The library: a window surface, updated whole.
void BM_update_library(benchmark::State &state, bool shm)
{
    const Server &server = ServerFor(shm);
    // The driver is only given its name, so the display has to be in the environment before it
    // starts.
    setenv("DISPLAY", server.name().c_str(), 1);
    if (server.name().empty() || HUX_VideoInit("x11") != 0) {
        state.SkipWithError("no X server");
        return;
    }
    HUX_Window *window = HUX_CreateWindow("bench", 0, 0, kWidth, kHeight, HUX_WINDOW_SHOWN);
    HUX_Surface *surface = window ? HUX_GetWindowSurface(window) : nullptr;
    if (!surface) {
        state.SkipWithError(HUX_GetError());
        HUX_VideoQuit();
        return;
    }
    // Drawn once, so that the loop times the update alone.
    FillPattern((uint8_t *)surface->pixels, surface->pitch);
    for (auto _ : state) {
        HUX_UpdateWindowSurface(window);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kWidth * kHeight * 4);
    HUX_DestroyWindow(window);
    HUX_VideoQuit();
}

// The reference: a window and an image of its own, put and synced.
void BM_update_xlib(benchmark::State &state, bool shm)
{
    const Server &server = ServerFor(shm);
    Display *dpy = server.name().empty() ? nullptr : XOpenDisplay(server.name().c_str());
    if (!dpy) {
        state.SkipWithError("no X server");
        return;
    }
    const int screen = DefaultScreen(dpy);
    Visual *visual = DefaultVisual(dpy, screen);
    const int depth = DefaultDepth(dpy, screen);
    const Window w = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0, kWidth, kHeight, 0, 0, 0);
    XMapWindow(dpy, w);
    const GC gc = XCreateGC(dpy, w, 0, nullptr);
    XShmSegmentInfo info = {};
    XImage *image = nullptr;
    if (shm) {
        image = XShmCreateImage(dpy, visual, (unsigned)depth, ZPixmap, nullptr, &info, kWidth, kHeight);
        // The segment is sized from the row length Xlib chose, so the image has to be created
        // first.
        info.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * kHeight, IPC_CREAT | 0600);
        info.shmaddr = image->data = (char *)shmat(info.shmid, nullptr, 0);
        info.readOnly = False;
        XShmAttach(dpy, &info);
        // The server must have attached before the next line marks the segment for removal. The
        // memory then lasts until the last process detaches, and nothing is left behind after a
        // crash.
        XSync(dpy, False);
        shmctl(info.shmid, IPC_RMID, nullptr);
    } else {
        // XDestroyImage releases this buffer with free, so it has to come from malloc.
        char *pixels = (char *)malloc((size_t)kWidth * kHeight * 4);
        image = XCreateImage(dpy, visual, (unsigned)depth, ZPixmap, 0, pixels, kWidth, kHeight, 32, 0);
    }
    FillPattern((uint8_t *)image->data, image->bytes_per_line);
    // Gets the setup requests out of the way before timing starts.
    XSync(dpy, False);
    for (auto _ : state) {
        if (shm) {
            XShmPutImage(dpy, w, gc, image, 0, 0, 0, 0, kWidth, kHeight, False);
        } else {
            XPutImage(dpy, w, gc, image, 0, 0, 0, 0, kWidth, kHeight);
        }
        // Waits for the server to work through the put, which otherwise might only be queued.
        XSync(dpy, False);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kWidth * kHeight * 4);
    if (shm) {
        // The server detaches first, then this process. The image drops its pointer because the
        // address is no longer mapped when it is destroyed.
        XShmDetach(dpy, &info);
        XSync(dpy, False);
        shmdt(info.shmaddr);
        image->data = nullptr;
    }
    XDestroyImage(image);
    XFreeGC(dpy, gc);
    XDestroyWindow(dpy, w);
    XCloseDisplay(dpy);
}

// Real time, because the server's share of the work is done in another process and doesn't show in
// this one's processor time.
BENCHMARK_CAPTURE(BM_update_library, shm, true)
    ->Name("update_1280x720_shm/HUX_UpdateWindowSurface")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_update_xlib, shm, true)
    ->Name("update_1280x720_shm/XShmPutImage_XSync")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_update_library, plain, false)
    ->Name("update_1280x720_plain/HUX_UpdateWindowSurface")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_update_xlib, plain, false)
    ->Name("update_1280x720_plain/XPutImage_XSync")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

HUX_BENCH_MAIN();
