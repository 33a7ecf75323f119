// In the guest: whether udev has seen a device node yet, and whether it has
// caught up with the kernel. A node's record in udev's database holds what
// udev made of the node.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace hux_test {

// Whether udev's database lists the node as a joystick.
inline bool UdevListsJoystick(const std::string &node)
{
    struct stat sb;
    if (node.empty() || stat(node.c_str(), &sb) != 0) return false;
    std::ifstream record("/run/udev/data/c" + std::to_string(major(sb.st_rdev)) + ":" +
                         std::to_string(minor(sb.st_rdev)));
    for (std::string line; std::getline(record, line);) {
        if (line == "E:ID_INPUT_JOYSTICK=1") return true;
    }
    return false;
}

// Whether udev has handled every event the kernel sent it: while some wait,
// udevd keeps the file "/run/udev/queue".
inline bool UdevSettled()
{
    return access("/run/udev/queue", F_OK) != 0;
}

}  // namespace hux_test
