// X servers for tests that need one: each picks a free display number and
// tells it through -displayfd, so test programs run in parallel.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "hux_test_process.h"

namespace hux_test {

// Starts the X server of argv (output to log) and waits for its display
// number; its display, ":N", or empty when it did not start.
inline std::string StartXServer(Process &process, std::vector<std::string> argv, const std::string &log,
                                int timeout_ms = 30000)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return "";
    argv.push_back("-displayfd");
    argv.push_back(std::to_string(fds[1]));
    Spawn spawn{argv, {}, log};
    spawn.keep_fd = fds[1];
    spawn.term_ms = 2000;  // it removes its socket and lock file
    process.Start(spawn);
    close(fds[1]);
    std::string number;
    struct pollfd p = {fds[0], POLLIN, 0};
    while (poll(&p, 1, timeout_ms) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    return number.empty() ? "" : ":" + number;
}

// Xvfb with one screen of the size, and the extra arguments.
class Xvfb {
public:
    explicit Xvfb(const std::string &size = "1024x768x24", const std::vector<std::string> &extra = {})
    {
        // -noreset: a server that resets when its last client leaves can
        // refuse a client that connects meanwhile.
        std::vector<std::string> argv = {"Xvfb", "-screen", "0", size, "-nolisten", "tcp", "-noreset"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        display_ = StartXServer(process_, argv, "/dev/null");
    }
    const std::string &display() const { return display_; }

private:
    Process process_;
    std::string display_;
};

}  // namespace hux_test
