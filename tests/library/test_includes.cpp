// The direction of the library's includes: no file outside a driver includes
// that driver's headers (but the named exceptions), the runtime includes
// nothing of the layers above it, the pixel engine nothing of the video core,
// no include climbs with "../", and every source begins with the internal
// header.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Drivers and platform back-ends: their headers are theirs alone.
constexpr const char *DRIVERS[] = {"video/x11",       "video/wayland",  "video/kmsdrm",    "video/dummy",
                                   "video/offscreen", "joystick/linux", "joystick/hidapi", "joystick/virtual",
                                   "hid/linux",       "haptic/linux",   "sensor/dummy",    "power/linux",
                                   "locale/unix",     "url/unix",       "thread/pthread",  "timer/unix"};

// Where a core or another driver calls one driver directly, and why.
constexpr struct {
    const char *file, *header, *reason;
} DRIVER_EXCEPTIONS[] = {
    {"joystick/HUX_joystick.cpp", "joystick/hidapi/HUX_hidapijoystick_c.h",
     "the joystick core asks the HIDAPI driver whether it serves a device before the others see it"},
    {"joystick/HUX_joystick_identity.cpp", "joystick/hidapi/HUX_hidapijoystick_c.h",
     "a device's identity asks the HIDAPI driver for the controllers it knows"},
    {"joystick/linux/HUX_sysjoystick.cpp", "joystick/hidapi/HUX_hidapijoystick_c.h",
     "the Linux driver leaves the devices that the HIDAPI driver serves"},
    {"haptic/linux/HUX_syshaptic.cpp", "joystick/linux/HUX_sysjoystick_c.h",
     "force feedback on an open joystick reads the Linux joystick's device node"},
};

// The pixel engine sits below the video core and its drivers.
constexpr const char *PIXELS = "pixels";
constexpr const char *ABOVE_PIXELS[] = {"video", "render", "events"};

// Sources that do not begin with the internal header, and why.
constexpr const char *INTERNAL_HEADER_EXCEPTIONS[] = {
    "dispatch/HUX_dynapi.cpp",                // the exported entries: the names without the renaming
    "video/wayland/HUX_waylandinterfaces.c",  // protocol tables: only libwayland's types
};

// The runtime under everything else: the files at the top of src/ (but the
// start-up, which starts every subsystem) and these folders.
constexpr const char *RUNTIME[] = {"stdlib", "atomic", "thread",       "timer",      "cpuinfo",
                                   "locale", "stream", "sharedobject", "filesystem", "core/unix"};

// What the runtime may include from elsewhere, and why.
constexpr const char *RUNTIME_MAY_INCLUDE[] = {
    "dispatch/HUX_pending_types.h",  // HUX_internal.h: the types of functions not built yet
};

bool Below(const std::string &path, const std::string &folder)
{
    return path.compare(0, folder.size() + 1, folder + "/") == 0;
}

std::string Folder(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

bool InRuntime(const std::string &path)
{
    if (Folder(path).empty()) return path != "HUX.cpp";
    for (const char *folder : RUNTIME)
        if (Below(path, folder)) return true;
    return false;
}

// Why the file (a path below src/) may not include the header it names as
// written, "" when it may. exists tells whether a path below src/ is a file.
template <typename Exists>
std::string Violation(const std::string &file, const std::string &written, Exists exists)
{
    if (written.find("../") != std::string::npos) return "climbs with ../";
    // A name alone is of the file's own folder; a path is from src/.
    std::string header = written;
    if (written.find('/') == std::string::npos && !Folder(file).empty()) header = Folder(file) + "/" + written;
    if (!exists(header)) {
        if (!exists(written)) return "";  // public, generated or of the system
        header = written;
    }
    for (const char *driver : DRIVERS) {
        if (!Below(header, driver) || Below(file, driver)) continue;
        bool excepted = false;
        for (const auto &e : DRIVER_EXCEPTIONS) excepted |= file == e.file && header == e.header;
        if (!excepted) return std::string("includes a header of ") + driver;
    }
    if (Below(file, PIXELS))
        for (const char *above : ABOVE_PIXELS)
            if (Below(header, above)) return std::string("the pixel engine includes ") + header;
    if (InRuntime(file) && !InRuntime(header)) {
        for (const char *allowed : RUNTIME_MAY_INCLUDE)
            if (header == allowed) return "";
        return "the runtime includes " + header;
    }
    return "";
}

TEST(Includes, RulesTellTheDirections)
{
    const std::vector<std::string> files = {"video/x11/HUX_x11video.h",
                                            "joystick/linux/HUX_sysjoystick_c.h",
                                            "video/HUX_sysvideo.h",
                                            "pixels/HUX_pixels_c.h",
                                            "events/HUX_events_c.h",
                                            "thread/HUX_thread_c.h",
                                            "HUX_error_c.h",
                                            "core/linux/HUX_dbus.h",
                                            "dispatch/HUX_pending_types.h"};
    const auto exists = [&](const std::string &p) {
        for (const std::string &f : files)
            if (f == p) return true;
        return false;
    };
    const struct {
        const char *file, *written, *verdict;
    } cases[] = {
        {"video/x11/HUX_x11window.cpp", "HUX_x11video.h", ""},
        {"video/x11/HUX_x11window.cpp", "video/x11/HUX_x11video.h", ""},
        {"core/linux/HUX_ime.cpp", "video/x11/HUX_x11video.h", "includes a header of video/x11"},
        {"video/HUX_video.cpp", "x11/HUX_x11video.h", ""},  // not a path from src/: no such header
        {"events/HUX_events.cpp", "thread/HUX_thread_c.h", ""},
        {"thread/HUX_thread.cpp", "events/HUX_events_c.h", "the runtime includes events/HUX_events_c.h"},
        {"HUX_hints.cpp", "core/linux/HUX_dbus.h", "the runtime includes core/linux/HUX_dbus.h"},
        {"HUX.cpp", "events/HUX_events_c.h", ""},
        {"HUX_internal.h", "dispatch/HUX_pending_types.h", ""},
        {"HUX_hints.cpp", "HUX_error_c.h", ""},
        {"timer/HUX_timer.cpp", "../HUX_error_c.h", "climbs with ../"},
        {"stdlib/HUX_string.cpp", "HUX.h", ""},
        {"haptic/linux/HUX_syshaptic.cpp", "joystick/linux/HUX_sysjoystick_c.h", ""},
        {"haptic/HUX_haptic.cpp", "joystick/linux/HUX_sysjoystick_c.h", "includes a header of joystick/linux"},
        {"pixels/HUX_blit.cpp", "video/HUX_sysvideo.h", "the pixel engine includes video/HUX_sysvideo.h"},
        {"video/HUX_video.cpp", "pixels/HUX_pixels_c.h", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Violation(c.file, c.written, exists), c.verdict) << c.file << ": " << c.written;
}

TEST(Includes, TheLibraryFollowsThem)
{
    const fs::path src = fs::path(HUX_TEST_SOURCE_DIR) / "src";
    const auto exists = [&](const std::string &p) { return fs::is_regular_file(src / p); };
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    const std::regex any_include(R"re(^\s*#\s*include\s*([<"][^">]+[">]))re");
    int files = 0;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".c" && ext != ".inc")) continue;
        const std::string file = fs::relative(entry.path(), src).generic_string();
        ++files;
        std::ifstream in(entry.path());
        std::smatch m;
        bool first = true;
        for (std::string line; std::getline(in, line);) {
            if (first && ext != ".h" && ext != ".inc" && std::regex_search(line, m, any_include)) {
                bool excepted = false;
                for (const char *e : INTERNAL_HEADER_EXCEPTIONS) excepted |= file == e;
                if (!excepted) EXPECT_EQ(m[1], "\"HUX_internal.h\"") << file << ": the first include";
                first = false;
            }
            if (!std::regex_search(line, m, include)) continue;
            const std::string verdict = Violation(file, m[1], exists);
            EXPECT_EQ(verdict, "") << file << ": #include \"" << m[1] << "\"";
        }
    }
    EXPECT_GT(files, 300);
}

}  // namespace
