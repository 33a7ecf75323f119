// Wayland compositors for the tests, each in its own runtime folder and on
// its own socket, started and stopped by pid: the test compositor (which
// reports requests and takes commands), weston headless and sway headless.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <string.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "hux_test_process.h"
#include "hux_test_tempdir.h"
#include "hux_test_xserver.h"
#include "hux_wait_for.h"

namespace hux_test {

// A program with a pipe to its standard input and one from its standard
// output; standard error goes to a log file.
class Program : public Process {
public:
    bool Start(const std::vector<std::string> &argv, const std::vector<std::string> &env, const std::string &log,
               uid_t uid = 0)
    {
        Spawn spawn{argv, env, log, true, true};
        spawn.uid = uid;
        return Process::Start(spawn);
    }

    void Write(const std::string &line)
    {
        if (!Process::Write(line + "\n")) ADD_FAILURE() << "write failed";
    }

    // Reads output lines until one holds the text; every line read is kept.
    bool WaitForLine(const std::string &text, std::string *found = nullptr, int timeout_ms = 30000)
    {
        return Process::WaitForLine(text, found, timeout_ms, &lines_);
    }

    // Every line read so far, and what is waiting, without blocking.
    const std::vector<std::string> &Lines()
    {
        WaitForLine("\x01never\x01", nullptr, 0);
        return lines_;
    }

    void ClearLines() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
};

inline int SocketCounter()
{
    static int counter = 0;
    return ++counter;
}

// A runtime folder of its own and a socket name made from the pid, so test
// programs run in parallel.
class WaylandServer {
public:
    virtual ~WaylandServer() = default;

    const std::string &runtime_dir() const { return dir_.path(); }
    const std::string &socket() const { return socket_; }
    bool ok() const { return ok_; }

    // Points this process's clients at the server.
    void Use() const
    {
        setenv("XDG_RUNTIME_DIR", runtime_dir().c_str(), 1);
        setenv("WAYLAND_DISPLAY", socket_.c_str(), 1);
        setenv("HUX_VIDEODRIVER", "wayland", 1);
    }

    std::vector<std::string> Env() const { return {"XDG_RUNTIME_DIR=" + runtime_dir(), "WAYLAND_DISPLAY=" + socket_}; }

    std::string Log() const
    {
        std::ifstream in(dir_.File("server.log"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

protected:
    WaylandServer(const std::string &kind)
        : socket_("hux-" + kind + "-" + std::to_string(getpid()) + "-" + std::to_string(SocketCounter()))
    {
        chmod(dir_.path().c_str(), 0700);
    }

    bool WaitForSocket(int timeout_ms = DEVICE_WAIT_MS)
    {
        const std::string path = dir_.File(socket_);
        return WaitFor([&] { return Accepts(path) || !program_.Running(); }, [] {}, timeout_ms, 20) && Accepts(path);
    }

    // A connection to the socket succeeds: its file appears before the
    // server listens on it.
    static bool Accepts(const std::string &path)
    {
        struct sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        if (path.size() >= sizeof(addr.sun_path)) return false;
        memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool ok = fd >= 0 && ::connect(fd, (struct sockaddr *)&addr, sizeof(addr)) == 0;
        if (fd >= 0) close(fd);
        return ok;
    }

    TempDir dir_;
    std::string socket_;
    Program program_;
    bool ok_ = false;
};

// The test compositor with the globals given as NAME:VERSION.
class TestCompositor : public WaylandServer {
public:
    explicit TestCompositor(const std::vector<std::string> &globals, const std::vector<std::string> &options = {})
        : WaylandServer("test")
    {
        std::vector<std::string> argv = {HUX_TEST_COMPOSITOR, socket_};
        for (const std::string &g : globals) {
            argv.push_back("--global");
            argv.push_back(g);
        }
        argv.insert(argv.end(), options.begin(), options.end());
        ok_ = program_.Start(argv, {"XDG_RUNTIME_DIR=" + runtime_dir()}, dir_.File("server.log")) &&
            program_.WaitForLine("ready");
    }

    // The globals of a desktop compositor at the versions the driver binds.
    static std::vector<std::string> Desktop()
    {
        return {"wl_compositor:4",     "xdg_wm_base:3",
                "wp_viewporter:1",     "zxdg_decoration_manager_v1:1",
                "xdg_activation_v1:1", "zwp_idle_inhibit_manager_v1:1"};
    }

    // Runs a command and waits for its answer.
    bool Command(const std::string &line)
    {
        program_.Write(line);
        std::string answer;
        if (!program_.WaitForLine("", &answer)) return false;
        while (answer != "ok" && answer.rfind("error", 0) != 0) {
            if (!program_.WaitForLine("", &answer)) return false;
        }
        EXPECT_EQ(answer, "ok") << line;
        return answer == "ok";
    }

    bool WaitForLine(const std::string &text, std::string *found = nullptr, int timeout_ms = 30000)
    {
        return program_.WaitForLine(text, found, timeout_ms);
    }

    // The reported lines that begin with the text.
    std::vector<std::string> Reports(const std::string &prefix)
    {
        std::vector<std::string> out;
        for (const std::string &l : program_.Lines())
            if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
        return out;
    }

    void ClearReports() { program_.ClearLines(); }
};

// weston on its headless back end, drawing with pixman.
class Weston : public WaylandServer {
public:
    explicit Weston(const std::vector<std::string> &options = {})
        : WaylandServer("weston")
    {
        std::vector<std::string> argv = {"weston",
                                         "--backend=headless-backend.so",
                                         "--socket=" + socket_,
                                         "--use-pixman",
                                         "--idle-time=0",
                                         "--width=1280",
                                         "--height=720"};
        argv.insert(argv.end(), options.begin(), options.end());
        ok_ = program_.Start(argv, {"XDG_RUNTIME_DIR=" + runtime_dir(), "WAYLAND_DISPLAY", "DISPLAY"},
                             dir_.File("server.log")) &&
            WaitForSocket();
    }

    // weston on its X11 back end, one window of 800x600 on the X display:
    // a seat with pointer and keyboard that X input drives.
    Weston(const std::string &x_display, int)
        : WaylandServer("weston")
    {
        ok_ = program_.Start({"weston", "--backend=x11-backend.so", "--socket=" + socket_, "--use-pixman",
                              "--idle-time=0", "--width=800", "--height=600"},
                             {"XDG_RUNTIME_DIR=" + runtime_dir(), "WAYLAND_DISPLAY", "DISPLAY=" + x_display},
                             dir_.File("server.log")) &&
            WaitForSocket();
    }
};

// sway on its headless back end, run as nobody in a runtime folder that
// nobody owns; one output of 1920x1080 at scale 1.5, floating windows.
class Sway : public WaylandServer {
public:
    static constexpr uid_t kUid = 65534;

    explicit Sway(const std::string &extra_config = "")
        : WaylandServer("sway")
    {
        chown(dir_.path().c_str(), kUid, kUid);
        const std::string config = dir_.Write("sway.conf",
                                              "xwayland disable\n"
                                              "output HEADLESS-1 resolution 1920x1080 scale 1.5\n"
                                              "for_window [title=\".*\"] floating enable\n"
                                              "default_border none\n" +
                                                  extra_config);
        chown(config.c_str(), kUid, kUid);
        ok_ = program_.Start({"sway", "-c", config},
                             {"XDG_RUNTIME_DIR=" + runtime_dir(), "WAYLAND_DISPLAY=" + socket_, "WLR_BACKENDS=headless",
                              "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                              "HOME=" + runtime_dir()},
                             dir_.File("server.log"), kUid) &&
            FindSocket() && WaitForIpc();
    }

    // swaymsg with the arguments; its output.
    std::string Msg(const std::vector<std::string> &args)
    {
        std::vector<std::string> argv = {"/usr/bin/swaymsg", "-s", ipc_};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv).out;
    }

    // A frame of the output as a binary PPM.
    std::string Grab() { return RunProcess({"/usr/bin/grim", "-t", "ppm", "-"}, Env()).out; }

private:
    // sway names its socket itself.
    bool FindSocket()
    {
        return WaitForEntry([&](const std::filesystem::directory_entry &entry, const std::string &name) {
            if (name.rfind("wayland-", 0) != 0 || !entry.is_socket() || !Accepts(entry.path().string())) return false;
            socket_ = name;
            return true;
        });
    }

    bool WaitForIpc()
    {
        return WaitForEntry([&](const std::filesystem::directory_entry &entry, const std::string &name) {
            if (name.rfind("sway-ipc.", 0) != 0) return false;
            ipc_ = entry.path().string();
            return true;
        });
    }

    // Waits while sway runs for an entry of its runtime folder that takes.
    bool WaitForEntry(const std::function<bool(const std::filesystem::directory_entry &, const std::string &)> &takes)
    {
        bool found = false;
        WaitFor(
            [&] {
                for (const auto &entry : std::filesystem::directory_iterator(runtime_dir()))
                    if ((found = takes(entry, entry.path().filename().string()))) return true;
                return !program_.Running();
            },
            [] {}, DEVICE_WAIT_MS, 20);
        return found;
    }

    std::string ipc_;
};

}  // namespace hux_test
