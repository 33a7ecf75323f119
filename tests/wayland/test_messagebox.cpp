// The Wayland message box: the command line given to zenity, the answer it
// prints, its failures, and a real zenity on Xvfb pressed with xdotool.
#include "wayland_test.h"

#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace hux_wayland_test {
namespace {

using hux_test::TempDir;

// A zenity on PATH that writes its arguments, one a line, prints the
// answer it is given and exits with the status it is given.
class FakeZenity {
public:
    // The script's directory goes in front of the old PATH, so its zenity is found before an
    // installed one while the other tools stay reachable. The defaults set here are an empty
    // answer, status 0 and no signal.
    FakeZenity()
    {
        // The shell expands the variables when the script runs, so a test can change the answer
        // between boxes without rewriting the file. The answer is printed without an added
        // newline. With FAKE_ZENITY_SIGNAL set, the shell kills itself after printing and never
        // reaches its exit line.
        const std::string script = dir_.Write("zenity",
                                              "#!/bin/sh\n"
                                              "printf '%s\\n' \"$@\" > \"$FAKE_ZENITY_ARGS\"\n"
                                              "printf '%s' \"$FAKE_ZENITY_ANSWER\"\n"
                                              "[ -n \"$FAKE_ZENITY_SIGNAL\" ] && kill -9 $$\n"
                                              "exit ${FAKE_ZENITY_STATUS:-0}\n");
        chmod(script.c_str(), 0755);
        old_path_ = getenv("PATH") ? getenv("PATH") : "";
        setenv("PATH", (dir_.path() + ":" + old_path_).c_str(), 1);
        setenv("FAKE_ZENITY_ARGS", dir_.File("args").c_str(), 1);
        // Ran() takes the presence of this file as proof of a run, so it must not exist
        // beforehand.
        unlink(dir_.File("args").c_str());
        setenv("WAYLAND_DISPLAY", "hux-fake-zenity-display", 1);  // zenity needs a display
        Answer("", 0);
        unsetenv("FAKE_ZENITY_SIGNAL");
    }
    // Only PATH gets its earlier value back; the others, WAYLAND_DISPLAY among them, end up unset.
    ~FakeZenity()
    {
        setenv("PATH", old_path_.c_str(), 1);
        for (const char *name :
             {"FAKE_ZENITY_ARGS", "FAKE_ZENITY_ANSWER", "FAKE_ZENITY_STATUS", "FAKE_ZENITY_SIGNAL", "WAYLAND_DISPLAY"})
            unsetenv(name);
    }

    // Holds for every later run until the next call, since both values stay in the environment
    // that the script inherits.
    void Answer(const std::string &text, int status)
    {
        setenv("FAKE_ZENITY_ANSWER", text.c_str(), 1);
        setenv("FAKE_ZENITY_STATUS", std::to_string(status).c_str(), 1);
    }

    // Stays true once any box has started the script, so a check for false only means something
    // before the first run.
    bool Ran() const { return access(dir_.File("args").c_str(), F_OK) == 0; }

    // Gives the arguments of the latest run only, because the script's redirection empties the
    // file each time. An empty argument comes back as an empty string, and a missing file gives an
    // empty list.
    std::vector<std::string> Args() const
    {
        std::ifstream in(dir_.File("args"));
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

private:
    TempDir dir_;
    std::string old_path_;
};

// Copies neither the buttons nor the texts: the result points into the caller's vector and
// strings, which must outlive it and must not be resized meanwhile. Fields not set here are zero.
HUX_MessageBoxData Box(uint32_t flags, const char *title, const char *message,
                       const std::vector<HUX_MessageBoxButtonData> &buttons)
{
    HUX_MessageBoxData data;
    HUX_zero(data);
    data.flags = flags;
    data.title = title;
    data.message = message;
    data.numbuttons = (int)buttons.size();
    data.buttons = buttons.data();
    return data;
}

TEST(WaylandMessageBox, CommandLine)
{
    FakeZenity zenity;
    struct Case {
        const char *name;
        uint32_t flags;
        const char *title, *message;
        std::vector<HUX_MessageBoxButtonData> buttons;
        // A run of neighbouring arguments, not the whole command line, so a case can list just the
        // part it is about.
        std::vector<std::string> args;
    } cases[] = {
        {"error icon",
         HUX_MESSAGEBOX_ERROR,
         "T",
         "M",
         {{0, 1, "OK"}},
         {"--question", "--switch", "--no-wrap", "--no-markup", "--icon-name", "dialog-error", "--title", "T", "--text",
          "M", "--extra-button", "OK"}},
        {"warning icon", HUX_MESSAGEBOX_WARNING, "T", "M", {}, {"--icon-name", "dialog-warning", "--title", "T"}},
        {"mixed flags give information",
         HUX_MESSAGEBOX_ERROR | HUX_MESSAGEBOX_WARNING,
         "T",
         "M",
         {},
         {"--icon-name", "dialog-information"}},
        {"no flags", 0, "T", "M", {}, {"--icon-name", "dialog-information"}},
        {"empty texts stay empty",
         0,
         "",
         nullptr,
         {{0, 3, ""}, {0, 4, nullptr}, {0, 5, "Go"}},
         {"dialog-information", "--title=", "--text=", "--extra-button=", "--extra-button=", "--extra-button", "Go"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HUX_MessageBoxData data = Box(c.flags, c.title, c.message, c.buttons);
        // 99 is neither -1 nor a button id, so the check below also proves that the call wrote the
        // id.
        int id = 99;
        ASSERT_EQ(Wayland_ShowMessageBox(&data, &id), 0) << HUX_GetError();
        EXPECT_EQ(id, -1) << "nothing printed: closed without a button";
        const std::vector<std::string> args = zenity.Args();
        // The expected arguments appear in this order, without gaps.
        auto at = std::search(args.begin(), args.end(), c.args.begin(), c.args.end());
        // An extra argument inside the run breaks the match too. In the last case an empty title
        // has to arrive as the single argument "--title=", while "Go" follows its option as a
        // separate one.
        EXPECT_NE(at, args.end()) << ::testing::PrintToString(args);
        // The script sees its arguments as they were passed, so a quote character here would have
        // become part of the text shown.
        for (const std::string &a : args) EXPECT_EQ(a.find('"'), std::string::npos) << "no quote characters: " << a;
    }
}

// The printed text is matched against the labels to find the id. Exit status 1 with a label still
// counts as an answer, as zenity exits that way for an extra button.
TEST(WaylandMessageBox, Answers)
{
    FakeZenity zenity;
    const std::vector<HUX_MessageBoxButtonData> buttons = {
        {0, 10, "Cancel"}, {0, 11, "Retry"}, {0, 12, "Cancel"}, {0, 13, "A much longer label"}, {0, 14, nullptr}};
    const HUX_MessageBoxData data = Box(0, "T", "M", buttons);
    struct Case {
        const char *printed;
        int status;
        int id;
    } cases[] = {
        {"Retry\n", 1, 11},
        {"Cancel\n", 1, 10},                // the first of equal labels
        {"A much longer label\n", 1, 13},   // the longest label fits
        {"A much longer label!\n", 1, -1},  // longer than any: no match
        {"retry\n", 1, -1},                 // exact case
        {"\n", 1, -1},                      // closed without a button
        {"Retry", 0, 11},                   // no newline
    };
    // The longest label has 19 characters, and with "!" the output has 20. Were it cut to 19, it
    // would wrongly give id 13 instead of -1. The bare newline must not match the button whose
    // label is null.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.printed);
        zenity.Answer(c.printed, c.status);
        int id = 99;
        ASSERT_EQ(Wayland_ShowMessageBox(&data, &id), 0) << HUX_GetError();
        EXPECT_EQ(id, c.id);
    }
    zenity.Answer("Retry\n", 1);
    EXPECT_EQ(Wayland_ShowMessageBox(&data, nullptr), 0) << "no id wanted";
}

TEST(WaylandMessageBox, Failures)
{
    FakeZenity zenity;
    // One more than the limit of 8, so the call has to fail before it starts anything.
    const std::vector<HUX_MessageBoxButtonData> nine(9, HUX_MessageBoxButtonData{0, 1, "B"});
    HUX_MessageBoxData data = Box(0, "T", "M", nine);
    int id = 5;
    EXPECT_EQ(Wayland_ShowMessageBox(&data, &id), -1);
    EXPECT_STREQ(HUX_GetError(), "Too many buttons (8 max allowed)");
    EXPECT_FALSE(zenity.Ran()) << "no process is started";

    // Lowers only the count; the array still holds nine. Eight is just within the limit, so the
    // failure that follows comes from the exit status 200.
    data.numbuttons = 8;
    zenity.Answer("", 200);
    EXPECT_EQ(Wayland_ShowMessageBox(&data, &id), -1);
    EXPECT_STREQ(HUX_GetError(), "zenity reported error or failed to launch: 200");

    // "B" with status 0 would be a good answer, and the script prints it before it is killed. The
    // death by signal has to win over the text already written.
    zenity.Answer("B\n", 0);
    setenv("FAKE_ZENITY_SIGNAL", "1", 1);
    EXPECT_EQ(Wayland_ShowMessageBox(&data, &id), -1);
    EXPECT_STREQ(HUX_GetError(), "zenity failed for some reason");
    unsetenv("FAKE_ZENITY_SIGNAL");

    // No zenity anywhere on the path.
    const std::string path = getenv("PATH");
    // The old value was copied into a string first, because setenv may invalidate the pointer that
    // getenv returned. The fake cannot be found now, so the 129 expected below does not come from
    // its exit status.
    setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(Wayland_ShowMessageBox(&data, &id), -1);
    EXPECT_STREQ(HUX_GetError(), "zenity reported error or failed to launch: 129");
    setenv("PATH", path.c_str(), 1);
}

TEST(WaylandMessageBox, NothingToShowOnIsNoMessageSystem)
{
    FakeZenity zenity;
    // Has to follow the construction of FakeZenity, which sets WAYLAND_DISPLAY itself.
    for (const char *name : {"WAYLAND_DISPLAY", "DISPLAY"}) unsetenv(name);
    hux_test::TempDir runtime;
    // Without WAYLAND_DISPLAY, libwayland tries the default socket name in this directory; an
    // empty one makes sure that no running compositor is found there.
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    const std::vector<HUX_MessageBoxButtonData> buttons = {{0, 1, "OK"}};
    const HUX_MessageBoxData data = Box(0, "T", "M", buttons);
    int id = 5;
    // An error left from earlier would spoil the check that this failure sets no message of its
    // own. The general call further down is the one that reports the missing message system.
    HUX_ClearError();
    EXPECT_EQ(Wayland_ShowMessageBox(&data, &id), -1);
    EXPECT_STREQ(HUX_GetError(), "");
    EXPECT_FALSE(zenity.Ran());
    EXPECT_EQ(HUX_ShowMessageBox(&data, &id), -1);
    EXPECT_STREQ(HUX_GetError(), "No message system available");
    // No X server has to run at :77, since the fake script never opens a display.
    setenv("DISPLAY", ":77", 1);
    EXPECT_EQ(Wayland_ShowMessageBox(&data, &id), 0) << "an X display will do";
    EXPECT_TRUE(zenity.Ran());
}

// Goes through the general entry point with no video set up by the test. The id 2 can only come
// from matching the printed "No", as id starts at 0 and "Yes" has 1.
TEST(WaylandMessageBox, ReachedThroughTheVideoCoreWithoutVideo)
{
    FakeZenity zenity;
    unsetenv("DISPLAY");
    zenity.Answer("No\n", 1);
    const std::vector<HUX_MessageBoxButtonData> buttons = {{0, 1, "Yes"}, {0, 2, "No"}};
    const HUX_MessageBoxData data = Box(HUX_MESSAGEBOX_WARNING, "Title", "Message", buttons);
    int id = 0;
    ASSERT_EQ(HUX_ShowMessageBox(&data, &id), 0) << HUX_GetError();
    EXPECT_EQ(id, 2);
    EXPECT_TRUE(zenity.Ran());
}

// Uses no FakeZenity, so PATH leads to the installed program.
TEST(WaylandMessageBox, RealZenityPressedWithReturn)
{
    hux_test::Xvfb xvfb;
    ASSERT_FALSE(xvfb.display().empty());
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    // Makes GTK open its window on the X server, where xdotool can find it and send keys; xdotool
    // does not reach Wayland windows.
    setenv("GDK_BACKEND", "x11", 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("NO_AT_BRIDGE", "1", 1);

    const std::vector<HUX_MessageBoxButtonData> buttons = {{0, 7, "First"}, {0, 8, "Second"}};
    // The title is also what the presser's xdotool search looks for, so the two must be changed
    // together.
    const HUX_MessageBoxData data = Box(0x40, "HUX zenity test", "Press a button", buttons);

    // Once the dialog's window is shown, Return presses the first extra
    // button; pressed again while the window is there (a key that comes
    // before the dialog takes keys is lost). The presser is a process started
    // before the box, so that no thread forks while the box does.
    hux_test::Process presser({{"/bin/sh", "-c",
                                "w=$(xdotool search --sync --onlyvisible --name 'HUX zenity test' | head -n 1)\n"
                                "while xdotool getwindowname \"$w\" >/dev/null 2>&1; do\n"
                                "  xdotool windowfocus --sync \"$w\" key Return\n"
                                "  sleep 0.5\n"
                                "done\n"},
                               {},
                               "/dev/null"});
    // Checked before the box opens, because the call below waits for an answer and without the
    // presser nothing would press a button.
    ASSERT_TRUE(presser.Running());
    int id = 0;
    const int result = Wayland_ShowMessageBox(&data, &id);
    // Comes before the result is asserted, since a failed ASSERT leaves the test at once. If no
    // window ever appeared, the search with --sync would still be waiting.
    presser.Stop();
    ASSERT_EQ(result, 0) << HUX_GetError();
    EXPECT_EQ(id, 7);
}

}  // namespace
}  // namespace hux_wayland_test
