// Private message buses and fake desktop services for the tests of the
// D-Bus users, and a way to run a case in a child process (the D-Bus client
// keeps once-per-process state).
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HUX_internal.h"
#include "core/linux/HUX_dbus.h"
#include "hux_test_process.h"
#include "hux_test_tempdir.h"

namespace hux_test {

// A started program whose standard output the test reads.
class Child : public Process {
public:
    Child() = default;
    Child(const std::vector<std::string> &argv, const std::vector<std::string> &env = {}) { Start(argv, env); }
    explicit Child(bool quiet)
        : quiet_(quiet)
    { }

    // env: NAME=VALUE to set, NAME alone to unset.
    bool Start(const std::vector<std::string> &argv, const std::vector<std::string> &env = {})
    {
        return Process::Start({argv, env, quiet_ ? "/dev/null" : "", false, true});
    }

    // Reads standard output until a line holds the text; false at the end of
    // the output or after the timeout.
    bool WaitForLine(const std::string &text, std::string *line = nullptr, int timeout_ms = 30000)
    {
        return Process::WaitForLine(text, line, timeout_ms);
    }

private:
    bool quiet_ = false;  // standard error goes to /dev/null
};

// A private bus daemon. Its configuration lists no service folders, so
// nothing is ever started on demand; any peer may own any name.
class TestBus {
public:
    explicit TestBus(const std::string &type = "session")
    {
        const std::string socket = dir_.File("bus");
        dir_.Write("bus.conf",
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig>\n"
                   "  <type>" +
                       type +
                       "</type>\n"
                       "  <listen>unix:path=" +
                       socket +
                       "</listen>\n"
                       "  <auth>EXTERNAL</auth>\n"
                       "  <policy context=\"default\">\n"
                       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "    <allow eavesdrop=\"true\"/>\n"
                       "    <allow own=\"*\"/>\n"
                       "  </policy>\n"
                       "</busconfig>\n");
        daemon_.Start(
            {"dbus-daemon", "--nofork", "--nopidfile", "--print-address=1", "--config-file=" + dir_.File("bus.conf")});
        daemon_.WaitForLine("unix:", &address_);
    }

    bool ok() const { return !address_.empty(); }
    const std::string &address() const { return address_; }
    void Kill() { daemon_.Stop(); }

private:
    TempDir dir_;
    Child daemon_{true};  // its start-up warnings are noise here
    std::string address_;
};

// An address where no bus listens.
inline std::string DeadBusAddress()
{
    return "unix:path=/nonexistent/hux-no-bus";
}

// The fake services of dbus_fakes.py on one bus: each argument names a
// service and its options. Every method call the fakes receive is logged as
// one line, "Interface.Member arg arg ...".
class FakeServices {
public:
    FakeServices(const std::string &address, const std::vector<std::string> &services)
    {
        std::vector<std::string> argv = {"/usr/bin/python3", HUX_TEST_SOURCE_DIR "/tests/common/dbus_fakes.py", address,
                                         log_.File("calls.log")};
        argv.insert(argv.end(), services.begin(), services.end());
        process_.Start(argv);
        ready_ = process_.WaitForLine("ready");
    }

    bool ok() const { return ready_; }

    std::vector<std::string> Log() const
    {
        std::ifstream in(log_.File("calls.log"));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }

    // Lines of the log that begin with the text.
    std::vector<std::string> Calls(const std::string &prefix) const
    {
        std::vector<std::string> out;
        for (const std::string &l : Log())
            if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
        return out;
    }

    void Stop() { process_.Stop(); }

private:
    TempDir log_;
    Child process_;
    bool ready_ = false;
};

// Returns once the peer that owns node has handled every message sent to
// it before on conn (one connection's messages arrive in order).
inline bool SyncWith(DBusConnection *conn, const char *node)
{
    char *xml = nullptr;
    const bool ok =
        HUX_DBus_CallMethodOnConnection(conn, node, "/", "org.freedesktop.DBus.Introspectable", "Introspect",
                                        DBUS_TYPE_INVALID, DBUS_TYPE_STRING, &xml, DBUS_TYPE_INVALID);
    HUX_free(xml);
    return ok;
}

}  // namespace hux_test
