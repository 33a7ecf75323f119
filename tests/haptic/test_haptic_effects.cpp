// Effects as the kernel gets them: directions, lengths and limits, envelopes,
// periodic phases, conditions and the two motors.
#include "hux_haptic_test.h"

#include "haptic/linux/HUX_syshaptic_c.h"

namespace {

// Checks HUX_SYS_ToFFEffect, which turns a HUX_HapticEffect into the ff_effect that the Linux
// kernel takes, by converting effects one at a time and comparing the fields. Directed builds a
// zeroed effect and writes its direction through the constant member, whatever the type, so the
// tests rest on periodic and ramp effects keeping their direction in the same place. The
// conversion returns 0, or -1 with a text for HUX_GetError. Lengths and envelope levels above
// 0x7FFF are expected to be cut to that limit.
HUX_HapticEffect Directed(uint16_t type, uint8_t direction_type, int32_t d0, int32_t d1 = 0)
{
    HUX_HapticEffect e;
    HUX_zero(e);
    e.type = type;
    e.constant.direction.type = direction_type;
    e.constant.direction.dir[0] = d0;
    e.constant.direction.dir[1] = d1;
    return e;
}

// Angles are in hundredths of a degree and become 16-bit fractions of a turn, as angle * 32768 /
// 18000: 9000 gives 16384, or 0x4000. Polar angles are scaled as they are. Cartesian and spherical
// ones first gain a quarter turn, so (1, 1) is 4500 + 9000 = 13500, which gives 24576, or 0x6000.
// A zero vector and a steering axis both give 0x4000.
TEST(HapticEffects, Directions)
{
    struct Case {
        uint8_t type;
        int32_t d0, d1;
        uint16_t expected;
    };
    // Sums below zero are wrapped before they are scaled: -9001 + 9000 = -1 becomes 35999, and
    // 35999 * 32768 / 18000 is cut to 65534, or 0xFFFE. The INT32_MAX row adds in 64 bits because
    // the extra 9000 would overflow an int32_t.
    const Case cases[] = {
        {HUX_HAPTIC_POLAR, 0, 0, 0},
        {HUX_HAPTIC_POLAR, 9000, 0, 0x4000},
        {HUX_HAPTIC_POLAR, 18000, 0, 0x8000},
        {HUX_HAPTIC_POLAR, 27000, 0, 0xC000},
        {HUX_HAPTIC_POLAR, -9000, 0, 0xC000},
        {HUX_HAPTIC_POLAR, 36000, 0, 0},
        {HUX_HAPTIC_CARTESIAN, 1, 0, 0x4000},
        {HUX_HAPTIC_CARTESIAN, -1, 0, 0xC000},
        {HUX_HAPTIC_CARTESIAN, 0, 1, 0x8000},
        {HUX_HAPTIC_CARTESIAN, 0, -1, 0},
        {HUX_HAPTIC_CARTESIAN, 0, 0, 0x4000},
        {HUX_HAPTIC_CARTESIAN, 1, 1, 0x6000},
        {HUX_HAPTIC_CARTESIAN, 1, -1, 0x2000},
        {HUX_HAPTIC_CARTESIAN, -1, 1, 0xA000},
        {HUX_HAPTIC_CARTESIAN, -1, -1, 0xE000},
        {HUX_HAPTIC_SPHERICAL, 0, 0, 0x4000},
        {HUX_HAPTIC_SPHERICAL, 9000, 0, 0x8000},
        {HUX_HAPTIC_SPHERICAL, 27000, 0, 0},
        /* Below -9000 the angle is brought into one turn first. */
        {HUX_HAPTIC_SPHERICAL, -9001, 0, 0xFFFE},
        {HUX_HAPTIC_SPHERICAL, -18000, 0, 0xC000},
        {HUX_HAPTIC_SPHERICAL, INT32_MAX, 0, (uint16_t)((((int64_t)INT32_MAX + 9000) % 36000) * 32768 / 18000)},
        {HUX_HAPTIC_STEERING_AXIS, 12345, 0, 0x4000},
    };
    for (const Case &c : cases) {
        const HUX_HapticEffect e = Directed(HUX_HAPTIC_CONSTANT, c.type, c.d0, c.d1);
        ff_effect out;
        ASSERT_EQ(HUX_SYS_ToFFEffect(&out, &e), 0) << HUX_GetError();
        EXPECT_EQ(out.direction, c.expected) << "type " << (int)c.type << " (" << c.d0 << ", " << c.d1 << ")";
    }
    // A sine effect carries the unsupported direction type here, so the check is shown to cover
    // more than constant effects.
    const HUX_HapticEffect bad = Directed(HUX_HAPTIC_SINE, 4, 0);
    ff_effect out;
    EXPECT_EQ(HUX_SYS_ToFFEffect(&out, &bad), -1);
    EXPECT_STREQ(HUX_GetError(), "Haptic: Unsupported direction type.");
}

TEST(HapticEffects, ConstantLimitsAndEnvelope)
{
    HUX_HapticEffect e = Directed(HUX_HAPTIC_CONSTANT, HUX_HAPTIC_POLAR, 0);
    HUX_HapticConstant &c = e.constant;
    // 40000, 0x9000, 0x8000 and 0xFFFF are past 32767 and must come out as 0x7FFF, while 100, 200
    // and 0x7FFF are in range and must pass unchanged.
    c.length = 40000;
    c.delay = 0x9000;
    c.button = 1;
    c.interval = 0x8000;
    c.level = -1234;
    c.attack_length = 0xFFFF;
    c.attack_level = 100;
    c.fade_length = 200;
    c.fade_level = 0x7FFF;
    ff_effect out;
    ASSERT_EQ(HUX_SYS_ToFFEffect(&out, &e), 0);
    EXPECT_EQ(out.type, FF_CONSTANT);
    EXPECT_EQ(out.replay.length, 0x7FFF);
    EXPECT_EQ(out.replay.delay, 0x7FFF);
    EXPECT_EQ(out.trigger.button, BTN_SOUTH);
    EXPECT_EQ(out.trigger.interval, 0x7FFF);
    EXPECT_EQ(out.u.constant.level, -1234);
    EXPECT_EQ(out.u.constant.envelope.attack_length, 0x7FFF);
    EXPECT_EQ(out.u.constant.envelope.attack_level, 100);
    EXPECT_EQ(out.u.constant.envelope.fade_length, 200);
    EXPECT_EQ(out.u.constant.envelope.fade_level, 0x7FFF);

    // c refers into e, so this changes the same effect. An endless length becomes 0, and so does
    // the missing button. out still holds 0x7FFF and BTN_SOUTH from the first conversion, so both
    // zeros must be written by the second.
    c.length = HUX_HAPTIC_INFINITY;
    c.button = 0;
    ASSERT_EQ(HUX_SYS_ToFFEffect(&out, &e), 0);
    EXPECT_EQ(out.replay.length, 0);
    EXPECT_EQ(out.trigger.button, 0);
}

TEST(HapticEffects, PeriodicWaveforms)
{
    struct Case {
        uint16_t type;
        uint16_t waveform;
    };
    for (const Case &k : {Case{HUX_HAPTIC_SINE, FF_SINE}, Case{HUX_HAPTIC_TRIANGLE, FF_TRIANGLE},
                          Case{HUX_HAPTIC_SAWTOOTHUP, FF_SAW_UP}, Case{HUX_HAPTIC_SAWTOOTHDOWN, FF_SAW_DOWN}}) {
        HUX_HapticEffect e = Directed(k.type, HUX_HAPTIC_CARTESIAN, 1, 0);
        HUX_HapticPeriodic &p = e.periodic;
        p.length = 500;
        p.period = 40000;
        // The magnitude keeps its sign, whereas period and fade_length are cut to 0x7FFF. The
        // phase has the same scale as a direction: 9000 * 32768 / 18000 = 16384.
        p.magnitude = -20000;
        p.offset = 300;
        p.phase = 9000;
        p.fade_length = 0x9000;
        ff_effect out;
        ASSERT_EQ(HUX_SYS_ToFFEffect(&out, &e), 0);
        EXPECT_EQ(out.type, FF_PERIODIC);
        EXPECT_EQ(out.direction, 0x4000);
        EXPECT_EQ(out.u.periodic.waveform, k.waveform);
        EXPECT_EQ(out.u.periodic.period, 0x7FFF);
        EXPECT_EQ(out.u.periodic.magnitude, -20000);
        EXPECT_EQ(out.u.periodic.offset, 300);
        EXPECT_EQ(out.u.periodic.phase, 16384) << "a quarter turn";
        EXPECT_EQ(out.u.periodic.envelope.fade_length, 0x7FFF);
    }
}

TEST(HapticEffects, ConditionsRampAndMotors)
{
    struct Case {
        uint16_t type;
        uint16_t ff_type;
    };
    for (const Case &k : {Case{HUX_HAPTIC_SPRING, FF_SPRING}, Case{HUX_HAPTIC_DAMPER, FF_DAMPER},
                          Case{HUX_HAPTIC_INERTIA, FF_INERTIA}, Case{HUX_HAPTIC_FRICTION, FF_FRICTION}}) {
        HUX_HapticEffect e = Directed(k.type, 7 /* not looked at */, 0);
        HUX_HapticCondition &c = e.condition;
        // Each field has its own base plus the axis index, so a swapped field or axis shows up as
        // a wrong number. 0xF000 is past 0x7FFF because saturations, unlike lengths, are not cut.
        for (int i = 0; i < 3; ++i) {
            c.right_sat[i] = (uint16_t)(0xF000 + i);
            c.left_sat[i] = (uint16_t)(100 + i);
            c.right_coeff[i] = (int16_t)(-200 - i);
            c.left_coeff[i] = (int16_t)(300 + i);
            c.deadband[i] = (uint16_t)(400 + i);
            c.center[i] = (int16_t)(-500 - i);
        }
        ff_effect out;
        ASSERT_EQ(HUX_SYS_ToFFEffect(&out, &e), 0) << HUX_GetError();
        EXPECT_EQ(out.type, k.ff_type);
        EXPECT_EQ(out.direction, 0);
        // The kernel's ff_effect holds two condition axes, so the third set of values filled in
        // above is dropped.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(out.u.condition[i].right_saturation, 0xF000 + i) << "copied unchanged";
            EXPECT_EQ(out.u.condition[i].left_saturation, 100 + i);
            EXPECT_EQ(out.u.condition[i].right_coeff, -200 - i);
            EXPECT_EQ(out.u.condition[i].left_coeff, 300 + i);
            EXPECT_EQ(out.u.condition[i].deadband, 400 + i);
            EXPECT_EQ(out.u.condition[i].center, -500 - i);
        }
    }

    HUX_HapticEffect ramp = Directed(HUX_HAPTIC_RAMP, HUX_HAPTIC_POLAR, 18000);
    ramp.ramp.start = -1000;
    ramp.ramp.end = 2000;
    ramp.ramp.attack_level = 0xFFFF;
    ff_effect out;
    ASSERT_EQ(HUX_SYS_ToFFEffect(&out, &ramp), 0);
    EXPECT_EQ(out.type, FF_RAMP);
    EXPECT_EQ(out.direction, 0x8000);
    EXPECT_EQ(out.u.ramp.start_level, -1000);
    EXPECT_EQ(out.u.ramp.end_level, 2000);
    EXPECT_EQ(out.u.ramp.envelope.attack_level, 0x7FFF);

    HUX_HapticEffect motors;
    HUX_zero(motors);
    motors.type = HUX_HAPTIC_LEFTRIGHT;
    motors.leftright.length = HUX_HAPTIC_INFINITY;
    // Motor strengths are cut to 0x7FFF and then doubled: 0x4000 becomes 0x8000, while 0x8000 is
    // first cut to 0x7FFF and becomes 0xFFFE.
    motors.leftright.large_magnitude = 0x4000;
    motors.leftright.small_magnitude = 0x8000;
    ASSERT_EQ(HUX_SYS_ToFFEffect(&out, &motors), 0);
    EXPECT_EQ(out.type, FF_RUMBLE);
    EXPECT_EQ(out.replay.length, 0);
    EXPECT_EQ(out.u.rumble.strong_magnitude, 0x8000);
    EXPECT_EQ(out.u.rumble.weak_magnitude, 0xFFFE);

    // Types without a conversion must fail with a text. The casts give the braced list a single
    // element type, which the loop needs.
    for (uint16_t type : {(uint16_t)HUX_HAPTIC_CUSTOM, (uint16_t)HUX_HAPTIC_GAIN, (uint16_t)0}) {
        HUX_HapticEffect other;
        HUX_zero(other);
        other.type = type;
        EXPECT_EQ(HUX_SYS_ToFFEffect(&out, &other), -1);
        EXPECT_STREQ(HUX_GetError(), "Haptic: Unknown effect type.");
    }
}

}  // namespace
