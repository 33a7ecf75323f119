// What the game-controller tests share: a fixture that runs the
// game-controller subsystem, texts handed out by the library, and virtual
// pads that a mapping of the test's own describes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../joystick/hux_joystick_test.h"
#include "joystick/HUX_gamecontroller_c.h"

namespace hux_test {

// The store holds the built-in rows once this runs.
class GameControllerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_GAMECONTROLLER), 0) << HUX_GetError(); }
    void TearDown() override { HUX_Quit(); }
};

inline std::string Error()
{
    return HUX_GetError();
}

// A text the caller owns, as a string ("(null)" for none); frees it.
inline std::string Take(char *text)
{
    std::string s = text ? text : "(null)";
    HUX_free(text);
    return s;
}

inline std::string Text(const char *text)
{
    return text ? text : "(null)";
}

inline std::string GUIDText(HUX_JoystickGUID guid)
{
    char text[33];
    HUX_JoystickGetGUIDString(guid, text, sizeof(text));
    return text;
}

inline HUX_JoystickGUID GUID(const std::string &text)
{
    return HUX_JoystickGetGUIDFromString(text.c_str());
}

// A virtual joystick that describes no gamepad itself, with the given
// mapping elements stored for its GUID; attach events are taken.
inline int AttachMapped(const std::string &elements, int naxes = 6, int nbuttons = 16, int nhats = 1,
                        const std::string &name = "Test Pad")
{
    const int index = HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_UNKNOWN, naxes, nbuttons, nhats);
    EXPECT_GE(index, 0) << HUX_GetError();
    const std::string line = GUIDText(HUX_JoystickGetDeviceGUID(index)) + "," + name + "," + elements;
    EXPECT_GE(HUX_GameControllerAddMapping(line.c_str()), 0) << HUX_GetError();
    TakeAll();
    return index;
}

}  // namespace hux_test
