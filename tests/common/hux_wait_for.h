// Waiting in tests for something another thread, process or device does.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace hux_test {

// How long a test waits for a kernel device or a peer that runs beside it: a
// loaded host slows the guest and the servers a great deal, and a wait ends
// as soon as what it waits for holds.
constexpr int DEVICE_WAIT_MS = 30000;

// Waits until pred() holds, calling step() between tries, at most timeout_ms.
inline bool WaitFor(const std::function<bool()> &pred, const std::function<void()> &step, int timeout_ms = 15000,
                    int interval_ms = 10)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(interval_ms));
    }
    return true;
}

}  // namespace hux_test
