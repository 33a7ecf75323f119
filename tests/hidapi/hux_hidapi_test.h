// What the HIDAPI tests share: the joystick subsystem over FakeHID with the
// test driver in the match list, and event helpers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "hux_fakehid.h"
#include "hux_hidapi_driver_test.h"
#include "hux_hidapi_test_driver.h"
#include "../events/hux_events_test.h"

namespace hux_test {

class HidapiTest : public ::testing::Test {
protected:
    void TearDown() override { HUX_Quit(); }

    // Starts the joystick subsystem; the events of the start are taken.
    void Start()
    {
        ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0) << HUX_GetError();
        start_events = TakeAll();
    }
    FakeHidDevice &AddPad(const std::wstring &name = L"Test Pad")
    {
        return fake.Add(TestDriver::kVendor, TestDriver::kProduct, name);
    }
    HUX_Joystick *Open(int index = 0)
    {
        HUX_Joystick *joystick = HUX_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr) << HUX_GetError();
        TakeAll();
        return joystick;
    }

    FakeHID fake;
    TestDriver driver;
    std::vector<HUX_Event> start_events;
};

}  // namespace hux_test
