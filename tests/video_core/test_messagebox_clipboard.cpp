// The message-box front and the clipboard front.
#include "video_core_test.h"

#include <algorithm>

namespace hux_video_core_test {
namespace {

class MessageBoxTest : public RecordingTest { };

constexpr HUX_Scancode kScancodeA = 4;  // the USB usage of the A key

// Fields not set here are zeroed. The struct keeps the bare pointers, so title, message and the
// buttons array must outlive the returned value.
HUX_MessageBoxData Box(const char *title, const char *message, int numbuttons,
                       const HUX_MessageBoxButtonData *buttons = nullptr)
{
    HUX_MessageBoxData data;
    HUX_zero(data);
    data.title = title;
    data.message = message;
    data.numbuttons = numbuttons;
    data.buttons = buttons;
    return data;
}

TEST_F(MessageBoxTest, TheDriversBoxComesFirst)
{
    Start();
    const HUX_MessageBoxButtonData buttons[2] = {{1, 10, "Yes"}, {2, 20, "No"}};
    const HUX_MessageBoxData data = Box("Title", nullptr, 2, buttons);
    int pressed = -5;
    EXPECT_EQ(HUX_ShowMessageBox(&data, &pressed), 0) << HUX_GetError();
    EXPECT_EQ(pressed, 7);
    EXPECT_EQ(video.messagebox_count_inside, 1) << "the box counts while it is up";
    EXPECT_EQ(HUX_GetMessageBoxCount(), 0);
    EXPECT_EQ(video.Take(), (std::vector<std::string>{"ShowMessageBox Title  2", "button 1 10 Yes", "button 2 20 No"}))
        << "a missing message is shown as empty";

    // Take emptied the log above, so the next Take lists just the two boxes below. The missing
    // title leaves two spaces in "ShowMessageBox  m 0", and the simple box supplies its own single
    // button, recorded in the same order as {1, 10, "Yes"}.
    const HUX_MessageBoxData no_buttons = Box(nullptr, "m", 0);
    EXPECT_EQ(HUX_ShowMessageBox(&no_buttons, nullptr), 0) << "zero buttons and no answer wanted";

    EXPECT_EQ(HUX_ShowSimpleMessageBox(HUX_MESSAGEBOX_WARNING, "Simple", "text", nullptr), 0);
    EXPECT_EQ(video.Take(),
              (std::vector<std::string>{"ShowMessageBox  m 0", "ShowMessageBox Simple text 1", "button 3 0 OK"}));
}

TEST_F(MessageBoxTest, AFailedBoxKeepsItsText)
{
    Start();
    video.results["ShowMessageBox"] = -1;
    const HUX_MessageBoxData data = Box("t", "m", 0);
    // -5 turning into -1 shows that the answer is written even when no box could be shown, while
    // the error text stays that of the driver's box.
    int pressed = -5;
    EXPECT_EQ(HUX_ShowMessageBox(&data, &pressed), -1);
    EXPECT_STREQ(HUX_GetError(), "ShowMessageBox failed") << "the text of the box that failed";
    EXPECT_EQ(pressed, -1) << "the X11 box, which could not be shown";
    EXPECT_EQ(HUX_GetMessageBoxCount(), 0);
}

TEST_F(MessageBoxTest, RefusedData)
{
    Start();
    EXPECT_EQ(HUX_ShowMessageBox(nullptr, nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'messageboxdata' is invalid");
    // Zero buttons are accepted, so -1 is the first count refused. Both refusals come before the
    // driver is called and leave the box count at 0.
    const HUX_MessageBoxData negative = Box("t", "m", -1);
    EXPECT_EQ(HUX_ShowMessageBox(&negative, nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Invalid number of buttons");
    EXPECT_TRUE(video.Calls("ShowMessageBox").empty());
    EXPECT_EQ(HUX_GetMessageBoxCount(), 0);
}

TEST_F(MessageBoxTest, MouseAndKeyboardStateAroundTheBox)
{
    Start();
    HUX_Window *window = Window();
    HUX_SetKeyboardFocus(window);
    ASSERT_EQ(HUX_SetRelativeMouseMode(HUX_TRUE), 0) << HUX_GetError();
    HUX_ShowCursor(0);
    HUX_SendKeyboardKey(HUX_PRESSED, kScancodeA);
    // Drops the calls made by the setup, so that calls.front() below is the first thing the
    // message box does.
    video.Take();

    const HUX_MessageBoxData data = Box("t", "m", 0);
    ASSERT_EQ(HUX_ShowMessageBox(&data, nullptr), 0);
    EXPECT_EQ(video.cursor_inside, 1) << "the cursor shows while the box is up";
    EXPECT_EQ(video.relative_inside, HUX_FALSE);
    EXPECT_EQ(HUX_GetKeyboardState(nullptr)[kScancodeA], 0) << "held keys are released";
    EXPECT_EQ(HUX_ShowCursor(-1), 0) << "and hidden again after";
    EXPECT_TRUE(HUX_GetRelativeMouseMode());
    const std::vector<std::string> calls = video.Take();
    EXPECT_EQ(calls.front(), "SetRelativeMouseMode 0");
    // The second search starts at raised, not at the beginning, so it also proves the order:
    // relative mode comes back after the window is raised. If no raise was recorded, raised is the
    // end and both checks fail.
    const auto raised = std::find(calls.begin(), calls.end(), "RaiseWindow 1");
    EXPECT_NE(raised, calls.end()) << "the focused window returns";
    EXPECT_NE(std::find(raised, calls.end(), "SetRelativeMouseMode 1"), calls.end()) << "then relative mode";
    EXPECT_EQ(HUX_GetKeyboardFocus(), window);
}

TEST_F(VideoCoreTest, NoMessageSystem)
{
    EXPECT_EQ(HUX_ShowSimpleMessageBox(0, "t", "m", nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "No message system available");
    EXPECT_EQ(HUX_GetMessageBoxCount(), 0);
}

// What get returns belongs to the caller, who must release it with HUX_free.
struct SelectionCalls {
    const char *name;
    int (*set)(const char *);
    char *(*get)(void);
    HUX_bool (*has)(void);
};

// The tests index this table directly: 0 must stay the clipboard and 1 the primary selection.
const SelectionCalls kSelections[] = {
    {"clipboard", HUX_SetClipboardText, HUX_GetClipboardText, HUX_HasClipboardText},
    {"primary selection", HUX_SetPrimarySelectionText, HUX_GetPrimarySelectionText, HUX_HasPrimarySelectionText},
};

// Copies the text into a std::string before freeing it. A nullptr is reported and becomes
// "(null)", because building a std::string from a null pointer is undefined.
std::string Get(const SelectionCalls &s)
{
    char *text = s.get();
    EXPECT_NE(text, nullptr);
    std::string out = text ? text : "(null)";
    HUX_free(text);
    return out;
}

TEST_F(VideoCoreTest, ClipboardKeptByTheCore)
{
    HUX_SetHint("HUX_VIDEODRIVER", "dummy");
    ASSERT_EQ(HUX_VideoInit(nullptr), 0);
    for (const SelectionCalls &s : kSelections) {
        SCOPED_TRACE(s.name);
        EXPECT_FALSE(s.has());
        EXPECT_EQ(Get(s), "");
        EXPECT_EQ(s.set("hello"), 0);
        EXPECT_TRUE(s.has());
        // Both copies are held until after the pointer comparison. Were the first freed early, the
        // allocator could hand out the same address again and the check would mean nothing.
        char *first = s.get();
        char *second = s.get();
        EXPECT_STREQ(first, "hello");
        EXPECT_NE(first, second) << "every get is a new copy";
        HUX_free(first);
        HUX_free(second);
        // Setting nullptr clears the text, and get then gives an empty string, not nullptr. This
        // also leaves both texts empty after the loop, which the check of the primary selection
        // below relies on.
        EXPECT_EQ(s.set(nullptr), 0);
        EXPECT_FALSE(s.has());
        EXPECT_EQ(Get(s), "");
    }
    HUX_SetClipboardText("kept");
    EXPECT_EQ(Get(kSelections[1]), "") << "the two texts are apart";
    HUX_SetPrimarySelectionText("also kept");  // freed at video stop
}

TEST_F(MessageBoxTest, ClipboardOfTheDriver)
{
    Start();
    EXPECT_EQ(HUX_SetClipboardText("a"), 0);
    EXPECT_EQ(HUX_SetPrimarySelectionText(nullptr), 0);
    EXPECT_EQ(video.clipboard, "a");
    EXPECT_EQ(video.primary, "");
    // Changes the driver's text behind the core's back. A core that had cached the "a" set above
    // would return it here.
    video.clipboard = "from the window system";
    EXPECT_EQ(Get(kSelections[0]), "from the window system");
    EXPECT_TRUE(HUX_HasClipboardText());
    EXPECT_FALSE(HUX_HasPrimarySelectionText());
    EXPECT_EQ(video.device()->clipboard_text, nullptr) << "the core keeps nothing";
}

}  // namespace
}  // namespace hux_video_core_test
