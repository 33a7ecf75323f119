// docs/HINTS.md lists every hint and environment name the sources read, and
// nothing else.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "docs_sources.h"
#include "hint_scan.h"

namespace {

using docs::HintRules;
using docs::SourceFile;

/* Where the library reads a name it does not write as a literal there. */
const HintRules kRules = {
    {
        {"src/HUX_hints.cpp", "name", {}},                     // the hint store: its callers' names
        {"src/HUX_hints.cpp", "hint -> name", {}},             // the same, for every stored hint
        {"src/stdlib/HUX_getenv.cpp", "name", {}},             // HUX_getenv itself
        {"src/audio/HUX_wave.cpp", "hint", {}},                // the HUX_HINT_WAVE_* macros
        {"src/events/HUX_mouse.cpp", "watcher . name", {}},    // the table of mouse hints
        {"src/events/HUX_eventpump.cpp", "watch . name", {}},  // the table of event hints
        {"src/events/HUX_eventpump.cpp", "EVENT_HINTS [ i ] . name", {}},
        {"src/joystick/HUX_gamecontroller_mappings.cpp", "name", {}},     // "hint:" fields of mappings
        {"src/joystick/hidapi/HUX_hidapi_driver_common.h", "First", {}},  // each driver's enabling hints
        {"src/joystick/hidapi/HUX_hidapi_driver_common.h", "Rest", {}},
        {"src/joystick/hidapi/HUX_hidapi_switch.cpp", "HomeLEDHint ( ctx )", {}},  // the two home light hints
        {"src/core/linux/HUX_udev.cpp", "p . unless_hint_false", {}},              // the accelerometer hint
        {"src/core/linux/HUX_dbus_screensaver.cpp", "name", {}},                   // application name and reason
        {"src/video/HUX_memoryvideo.cpp", "kind -> save_frames", {}},              // the two save-frames variables
        {"src/video/wayland/HUX_waylandwindowops.cpp", "name", {}},                // the two Qt surface hints
        {"src/video/HUX_egl.cpp", "ext", {"<extension>"}},                         // one variable per extension
        {"src/video/HUX_video_gl.cpp", "extension", {"<extension>"}},
        {"src/url/unix/HUX_sysurl.cpp", "environ", {"LD_PRELOAD"}},  // left out of the opener's environment
    },
    {
        {"HUX_FIRSTEVENT", "an event name of the event log"},
        {"HUX_USEREVENT", "an event name of the event log"},
        {"HUX_DISPLAYEVENT_ORIENTATION", "an event name of the event log"},
        {"HUX_DISPLAYEVENT_CONNECTED", "an event name of the event log"},
        {"HUX_DISPLAYEVENT_DISCONNECTED", "an event name of the event log"},
        {"HUX_PIXELFORMAT_UNKNOWN", "the name of pixel format 0"},
        {"HUX_SELECTION", "the X property that receives selections"},
        {"HUX_JOYSTICK_HIDAPI_COMBINED", "the label of the combined Joy-Con driver, never read"},
    },
};

// Gathers everything that is scanned for reads. Headers inside src belong here and not with the
// public ones, since they hold code that reads hints: some entries of kRules name such a header.
// The order of the two parts does not affect which names are found.
std::vector<SourceFile> Sources()
{
    std::vector<SourceFile> sources = docs::ReadFiles("src", {".c", ".cpp", ".h", ".inc"});
    const std::vector<SourceFile> java = docs::ReadFiles("bindings", {".c", ".cpp", ".h"});
    sources.insert(sources.end(), java.begin(), java.end());
    return sources;
}

TEST(HintsPage, ListsExactlyTheNamesTheSourcesRead)
{
    // The public headers go in as the second argument, so they supply macro values but add no
    // names of their own.
    const docs::HintScan scan = docs::ScanHintReads(Sources(), docs::ReadFiles("include", {".h"}), kRules);
    for (const std::string &problem : scan.problems) {
        // Problems do not stop the test, so one run shows unlisted reads and stale rules together
        // with the differences from the page.
        ADD_FAILURE() << problem;
    }
    std::string page;
    // Without the page every name would be reported as missing, so the test ends here if it cannot
    // be read.
    ASSERT_TRUE(docs::ReadFile("docs/HINTS.md", &page));
    std::map<std::string, int> listed;
    for (const docs::TableName &row : docs::TableNames(page)) {
        // insert leaves an existing entry alone and returns false in second. The map therefore
        // still holds the first line of a repeated name, and the message can give both lines.
        EXPECT_TRUE(listed.insert({row.name, row.line}).second)
            << row.name << " is listed twice, on lines " << listed[row.name] << " and " << row.line;
    }
    // The page and the scan are compared in both directions: this loop finds names the page lacks,
    // the next one finds rows that no source backs.
    for (const std::string &name : scan.names) {
        EXPECT_TRUE(listed.count(name)) << "the sources read " << name << ", which docs/HINTS.md does not list";
    }
    for (const auto &[name, line] : listed) {
        EXPECT_TRUE(scan.names.count(name)) << "docs/HINTS.md:" << line << " lists " << name << ", which nothing reads";
    }
    // An empty page and an empty scan would agree with each other, so the scan must also have
    // found a plausible number of names.
    EXPECT_GT(scan.names.size(), 100u);
}

/* The scan on small sources: what it finds, and what it refuses. */
struct ScanCase {
    const char *what;
    std::vector<SourceFile> sources;
    std::vector<SourceFile> headers;
    // The first list holds the indirect reads and the second the names that are no hints, as in
    // kRules; an empty pair of braces leaves both out.
    HintRules rules;
    std::set<std::string> names;
    // The expected number of problems, counting unlisted reads and unused rules alike.
    size_t problems;
};

// Some expected values come from more than one step. The rule for b.cpp gives two problems: the
// read in a.cpp is unlisted, and the rule itself matches nothing. In the environ case one rule
// covers both the declaration and the use. The mapping case splits "hint:" across two literals, so
// it passes only if they are joined before the search, and its name ends at the colon after
// HUX_LABELS. HUX_UNUSED stays out both as a header macro and as a source constant, because
// neither name is used.
const std::vector<ScanCase> kScanCases = {
    {"a literal argument of each reader",
     {{"a.cpp",
       "f() { HUX_GetHint(\"A\"); HUX_GetHintBoolean(\"B\", 1); HUX_getenv(\"C\");\n"
       "getenv(\"D\"); HUX_AddHintCallback(\"E\", cb, 0); HUX_DelHintCallback(\"F\", cb, 0);\n"
       "secure_getenv(\"G\"); HUX_getenv_REAL(\"H\"); }"}},
     {},
     {},
     {"A", "B", "C", "D", "E", "F", "G", "H"},
     0},
    {"a constant and a macro as the argument",
     {{"a.cpp",
       "constexpr const char K[] = \"HUX_K\";\n#define M \"NOT_HUX\"\nf() { HUX_GetHint(K); HUX_getenv(M); }"}},
     {},
     {},
     {"HUX_K", "NOT_HUX"},
     0},
    {"a hint literal in a table, and a public macro used in one",
     {{"a.cpp", "T t[] = { { \"HUX_IN_TABLE\", cb }, { HUX_HINT_PUBLIC, cb } };"}},
     {{"include/h.h", "#define HUX_HINT_PUBLIC \"HUX_PUBLIC\"\n#define HUX_HINT_UNUSED \"HUX_UNUSED\"\n"}},
     {},
     {"HUX_IN_TABLE", "HUX_PUBLIC"},
     0},
    {"a constant that nothing uses reads nothing",
     {{"a.cpp", "constexpr char kUnused[] = \"HUX_UNUSED\";"}},
     {},
     {},
     {},
     0},
    {"comments and name prefixes are not reads",
     {{"a.cpp", "// HUX_GetHint(\"HUX_A\")\n/* \"HUX_B\" */ s = \"HUX_PREFIX_\";"}},
     {},
     {},
     {},
     0},
    {"declarations of the readers are not reads",
     {{"a.cpp", "const char *HUX_GetHint(const char *name);\nchar *HUX_getenv(const char *name) { return 0; }"}},
     {},
     {},
     {},
     0},
    {"a hint field of a mapping joined from two literals",
     {{"a.cpp", "const char *m = \"03000000,Pad,a:b0,hi\" \"nt:!HUX_LABELS:=1,\";"}},
     {},
     {},
     {"HUX_LABELS"},
     0},
    {"an indirect read that no rule lists", {{"a.cpp", "f(const char *n) { HUX_getenv(n); }"}}, {}, {}, {}, 1},
    {"an indirect read that a rule lists, with its names",
     {{"a.cpp", "f(S *s) { HUX_getenv(s -> name); }"}},
     {},
     {{{"a.cpp", "s -> name", {"<pattern>"}}}, {}},
     {"<pattern>"},
     0},
    {"a rule for the same argument in another file does not cover it",
     {{"a.cpp", "f(const char *n) { HUX_getenv(n); }"}},
     {},
     {{{"b.cpp", "n", {}}}, {}},
     {},
     2},
    {"the environment walked through environ",
     {{"a.cpp", "extern char **environ; f() { return environ[0]; }"}},
     {},
     {{{"a.cpp", "environ", {"LD_PRELOAD"}}}, {}},
     {"LD_PRELOAD"},
     0},
    {"a literal listed as no hint",
     {{"a.cpp", "s = \"HUX_EVENT_NAME\";"}},
     {},
     {{}, {{"HUX_EVENT_NAME", "a name"}}},
     {},
     0},
    {"a not-hint entry that matches nothing", {{"a.cpp", ""}}, {}, {{}, {{"HUX_GONE", "gone"}}}, {}, 1},
};

// Runs the whole scan on each case, so the cases also cover the order in which its steps work
// together. A new kind of read or rule should get a case here, since the test on the real tree
// shows only that page and sources agree.
TEST(HintsPage, ScanFindsReadsAndRefusesUnknownOnes)
{
    for (const ScanCase &c : kScanCases) {
        SCOPED_TRACE(c.what);
        const docs::HintScan scan = docs::ScanHintReads(c.sources, c.headers, c.rules);
        // Names are compared as sets, so a name found by several routes, such as a reading call
        // and the literal inside it, appears once.
        EXPECT_EQ(scan.names, c.names);
        EXPECT_EQ(scan.problems.size(), c.problems);
    }
}

TEST(HintsPage, TableNamesAreTheFirstCodeCells)
{
    const std::string page = "# T\n\n| Name | Kind |\n|------|------|\n| `HUX_A` | hint |\n| plain | env |\n"
                             "| `<pattern>` | env |\nText with `HUX_B` in it.\n";
    const std::vector<docs::TableName> names = docs::TableNames(page);
    // Ends the test on a wrong size, because the checks below index into the list.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].name, "HUX_A");
    EXPECT_EQ(names[0].line, 5);
    EXPECT_EQ(names[1].name, "<pattern>");
}

}  // namespace
