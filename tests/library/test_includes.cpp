// The direction of the library's includes: no file outside a window-system
// driver includes that driver's headers, the runtime includes nothing of the
// layers above it, and no include climbs with "../".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Window-system drivers: their headers are theirs alone.
constexpr const char *WINDOW_SYSTEM_DRIVERS[] = {"video/x11", "video/wayland", "video/kmsdrm"};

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
    for (const char *driver : WINDOW_SYSTEM_DRIVERS)
        if (Below(header, driver) && !Below(file, driver)) return std::string("includes a header of ") + driver;
    if (InRuntime(file) && !InRuntime(header)) {
        for (const char *allowed : RUNTIME_MAY_INCLUDE)
            if (header == allowed) return "";
        return "the runtime includes " + header;
    }
    return "";
}

TEST(Includes, RulesTellTheDirections)
{
    const std::vector<std::string> files = {"video/x11/HUX_x11video.h", "events/HUX_events_c.h",
                                            "thread/HUX_thread_c.h",    "HUX_error_c.h",
                                            "core/linux/HUX_dbus.h",    "dispatch/HUX_pending_types.h"};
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
    };
    for (const auto &c : cases)
        EXPECT_EQ(Violation(c.file, c.written, exists), c.verdict) << c.file << ": " << c.written;
}

TEST(Includes, TheLibraryFollowsThem)
{
    const fs::path src = fs::path(HUX_TEST_SOURCE_DIR) / "src";
    const auto exists = [&](const std::string &p) { return fs::is_regular_file(src / p); };
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    int files = 0;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".c" && ext != ".inc")) continue;
        const std::string file = fs::relative(entry.path(), src).generic_string();
        ++files;
        std::ifstream in(entry.path());
        std::smatch m;
        for (std::string line; std::getline(in, line);) {
            if (!std::regex_search(line, m, include)) continue;
            const std::string verdict = Violation(file, m[1], exists);
            EXPECT_EQ(verdict, "") << file << ": #include \"" << m[1] << "\"";
        }
    }
    EXPECT_GT(files, 300);
}

}  // namespace
