package org.zedoru.test;

import static java.nio.charset.StandardCharsets.UTF_8;

import java.io.File;
import java.nio.file.Files;
import java.util.Arrays;
import java.util.Objects;
import java.util.Set;
import java.util.TreeSet;
import org.zedoru.HUX;
import org.zedoru.HUXEvent;

/**
 * The natives of org.zedoru.HUX in a real VM under -Xcheck:jni: one case a
 * run, named on the command line. "--expect a,b,..." checks that the build
 * runs exactly the cases of the table.
 */
public final class HUXTest {
    static final int INIT_JOYSTICK = 0x200;
    static final int INIT_GAMECONTROLLER = 0x2000;
    static final int INIT_EVENTS = 0x4000;
    static final int QUIT = 0x100;
    static final int TEXTEDITING_EXT = 0x305;
    static final int DROPFILE = 0x1000;
    static final int DROPTEXT = 0x1001;
    static final int JOYSTICK_TYPE_UNKNOWN = 0;
    static final int JOYSTICK_TYPE_GAMECONTROLLER = 1;
    static final int SENSOR_ACCEL = 1;
    /** Set by the build for every run; a hint of this name cannot be set. */
    static final String ENVIRONMENT_HINT = "HUX_JAVA_TEST_FROM_ENVIRONMENT";

    interface Body {
        void run() throws Exception;
    }

    record Case(String name, Body body) {
    }

    static final Case[] CASES = {
        new Case("bounds_and_widening", HUXTest::boundsAndWidening),
        new Case("results", HUXTest::results),
        new Case("handle_zero", HUXTest::handleZero),
        new Case("events", HUXTest::events),
        new Case("texts", HUXTest::texts),
        // Run with HUX_DYNAMIC_API naming hux_java_override.
        new Case("dispatch_override", HUXTest::dispatchOverride),
        new Case("controller_bounds", HUXTest::controllerBounds),
        new Case("mapping_file", HUXTest::mappingFile),
    };

    public static void main(String[] args) throws Exception {
        if (args.length == 2 && args[0].equals("--expect")) {
            Set<String> table = new TreeSet<>();
            for (Case c : CASES) {
                table.add(c.name());
            }
            Set<String> built = new TreeSet<>(Arrays.asList(args[1].split(",")));
            equal(table, built, "cases of the table and of the build");
            return;
        }
        if (args.length != 1) {
            System.err.println("usage: HUXTest CASE | --expect CASE,...");
            System.exit(2);
        }
        for (Case c : CASES) {
            if (c.name().equals(args[0])) {
                c.body().run();
                System.out.println("passed: " + c.name());
                return;
            }
        }
        System.err.println("no case named " + args[0]);
        System.exit(2);
    }

    static void check(boolean ok, String what) {
        if (!ok) {
            throw new AssertionError(what);
        }
    }

    static void equal(Object expected, Object actual, String what) {
        if (!Objects.deepEquals(expected, actual)) {
            throw new AssertionError(what + ": expected <" + show(expected) + "> but was <" + show(actual) + ">");
        }
    }

    static String show(Object value) {
        if (value instanceof byte[] bytes) {
            return Arrays.toString(bytes);
        }
        if (value instanceof float[] floats) {
            return Arrays.toString(floats);
        }
        return String.valueOf(value);
    }

    static void init(int flags) {
        equal(0, HUX.HUX_Init(flags), "HUX_Init: " + HUX.HUX_GetError());
    }

    static int attach(int type, int naxes, int nbuttons, int nhats, byte[] name) {
        int index = HUXTestHelper.attachVirtual(type, naxes, nbuttons, nhats, name);
        check(index >= 0, "attach: " + HUX.HUX_GetError());
        return index;
    }

    static long openJoystick(int index) {
        long joystick = HUX.HUX_JoystickOpen(index);
        check(joystick != 0, "open: " + HUX.HUX_GetError());
        return joystick;
    }

    /** Axis 0 at the minimum, axis 1 at the maximum and one button pressed, from the next update. */
    static void setExtremes(long joystick, int button) {
        equal(0, HUXTestHelper.setVirtualAxis(joystick, 0, -32768), "set axis 0");
        equal(0, HUXTestHelper.setVirtualAxis(joystick, 1, 32767), "set axis 1");
        equal(0, HUXTestHelper.setVirtualButton(joystick, button, 1), "set button " + button);
    }

    static void drain(HUXEvent event) {
        while (HUX.HUX_PollEvent(event)) {
        }
    }

    static void boundsAndWidening() {
        equal(-32768, HUX.HUX_JOYSTICK_AXIS_MIN(), "axis minimum");
        equal(32767, HUX.HUX_JOYSTICK_AXIS_MAX(), "axis maximum");
        init(INIT_JOYSTICK);
        int index = attach(JOYSTICK_TYPE_UNKNOWN, 2, 2, 1, "Widening pad".getBytes(UTF_8));
        long joystick = openJoystick(index);
        setExtremes(joystick, 1);
        equal(0, HUXTestHelper.setVirtualHat(joystick, 0, 0xFF), "set hat 0");
        HUX.HUX_JoystickUpdate();

        equal(-32768, HUX.HUX_JoystickGetAxis(joystick, 0), "axis at the minimum, sign-extended");
        equal(32767, HUX.HUX_JoystickGetAxis(joystick, 1), "axis at the maximum");
        equal(0, HUX.HUX_JoystickGetButton(joystick, 0), "released button");
        equal(1, HUX.HUX_JoystickGetButton(joystick, 1), "pressed button");
        equal(255, HUX.HUX_JoystickGetHat(joystick, 0), "hat 0xFF, zero-extended");
        equal(0, HUX.HUX_JoystickGetAxis(joystick, 2), "axis out of range");
        equal("Joystick only has 2 axes", HUX.HUX_GetError(), "axis range error");

        equal(2, HUX.HUX_JoystickNumAxes(joystick), "axes");
        equal(0, HUX.HUX_JoystickNumBalls(joystick), "balls");
        equal(2, HUX.HUX_JoystickNumButtons(joystick), "buttons");
        equal(1, HUX.HUX_JoystickNumHats(joystick), "hats");
        equal(1, HUX.HUX_NumJoysticks(), "joysticks");
        check(HUX.HUX_JoystickGetAttached(joystick), "attached");
        int id = HUX.HUX_JoystickInstanceID(joystick);
        equal(HUX.HUX_JoystickGetDeviceInstanceID(index), id, "instance id");
        equal(joystick, HUX.HUX_JoystickFromInstanceID(id), "joystick from its instance id");
        String guid = HUX.HUX_JoystickGUIDString(joystick);
        check(guid.matches("[0-9a-f]{32}") && !guid.equals("0".repeat(32)), "GUID text " + guid);
        HUX.HUX_JoystickClose(joystick);
        equal(0L, HUX.HUX_JoystickFromInstanceID(id), "closed joystick");
        HUX.HUX_Quit();
    }

    static void results() {
        init(INIT_JOYSTICK);
        equal(INIT_JOYSTICK | INIT_EVENTS, HUX.HUX_WasInit(INIT_JOYSTICK | INIT_EVENTS), "subsystems running");
        long joystick = openJoystick(attach(JOYSTICK_TYPE_UNKNOWN, 1, 1, 0, "Motor pad".getBytes(UTF_8)));
        check(HUX.HUX_JoystickHasRumble(joystick), "has rumble");
        check(HUX.HUX_JoystickHasRumbleTriggers(joystick), "has trigger rumble");
        check(HUX.HUX_JoystickHasLED(joystick), "has a light");

        // Strengths and colours are the low bits of the Java int.
        HUXTestHelper.setRequestResult(0);
        check(HUX.HUX_JoystickRumble(joystick, 0x1FFFF, 0x10000, 100), "rumble answered 0");
        equal(0xFFFF0000, HUXTestHelper.lastRequest(HUXTestHelper.RUMBLE), "rumble strengths");
        check(HUX.HUX_JoystickRumbleTriggers(joystick, 0x10007, 0x2ABCD, -1), "trigger rumble answered 0");
        equal(0x0007ABCD, HUXTestHelper.lastRequest(HUXTestHelper.RUMBLE_TRIGGERS), "trigger strengths");
        check(HUX.HUX_JoystickSetLED(joystick, 256, 0x1FF, 0x80), "light answered 0");
        equal(0x00FF80, HUXTestHelper.lastRequest(HUXTestHelper.LED), "colour");

        HUXTestHelper.setRequestResult(-1);
        check(!HUX.HUX_JoystickRumble(joystick, 1, 2, 0), "rumble answered -1");
        equal(0x00010002, HUXTestHelper.lastRequest(HUXTestHelper.RUMBLE), "failed rumble strengths");
        check(!HUX.HUX_JoystickRumbleTriggers(joystick, 3, 4, 0), "trigger rumble answered -1");
        check(!HUX.HUX_JoystickSetLED(joystick, 1, 2, 3), "light answered -1");
        HUX.HUX_JoystickClose(joystick);

        check(!HUX.HUX_SetHint(ENVIRONMENT_HINT, "from Java"), "a hint that an environment variable names");
        equal("environment".getBytes(UTF_8), HUXTestHelper.getHint(ENVIRONMENT_HINT), "the environment's value");
        check(HUX.HUX_SetHint("HUX_JAVA_TEST_HINT", "set"), "a hint of no environment variable");
        check(!HUX.HUX_SetHint(null, "value"), "null name");
        check(!HUX.HUX_SetHint("HUX_JAVA_TEST_HINT", null), "null value");
        equal("set".getBytes(UTF_8), HUXTestHelper.getHint("HUX_JAVA_TEST_HINT"), "hint after null arguments");
        HUX.HUX_Quit();
        equal(0, HUX.HUX_WasInit(INIT_JOYSTICK | INIT_EVENTS), "nothing runs after quit");
    }

    static void handleZero() {
        init(INIT_JOYSTICK);
        equal(null, HUX.HUX_JoystickNameForIndex(7), "name of a missing device");
        String error = HUX.HUX_GetError();
        check(!error.isEmpty(), "index error text");

        check(!HUX.HUX_JoystickGetAttached(0), "joystick 0 attached");
        check(!HUX.HUX_GameControllerGetAttached(0), "controller 0 attached");
        equal(error, HUX.HUX_GetError(), "handle 0 sets no error text in the attached natives");

        equal(-1, HUX.HUX_JoystickNumAxes(0), "axes of joystick 0");
        equal("Parameter 'joystick' is invalid", HUX.HUX_GetError(), "error of joystick 0");
        equal(-1, HUX.HUX_JoystickNumButtons(0), "buttons of joystick 0");
        equal(-1, HUX.HUX_JoystickNumHats(0), "hats of joystick 0");
        equal(-1, HUX.HUX_JoystickNumBalls(0), "balls of joystick 0");
        equal(-1, HUX.HUX_JoystickInstanceID(0), "instance id of joystick 0");
        equal(0, HUX.HUX_JoystickGetAxis(0, 0), "axis of joystick 0");
        equal(0, HUX.HUX_JoystickGetButton(0, 0), "button of joystick 0");
        equal(0, HUX.HUX_JoystickGetHat(0, 0), "hat of joystick 0");
        equal(null, HUX.HUX_JoystickName(0), "name of joystick 0");
        check(!HUX.HUX_JoystickRumble(0, 1, 1, 0), "rumble of joystick 0");
        check(!HUX.HUX_JoystickHasRumble(0), "rumble capability of joystick 0");
        check(!HUX.HUX_JoystickSetLED(0, 1, 1, 1), "light of joystick 0");
        equal("0".repeat(32), HUX.HUX_JoystickGUIDString(0), "GUID text of joystick 0");
        HUX.HUX_JoystickClose(0);
        HUX.HUX_GameControllerClose(0);

        float[] values = { 1.5f, 2.5f, 3.5f };
        equal(-1, HUX.HUX_GameControllerGetSensorData(0, SENSOR_ACCEL, values, 3), "sensor data of controller 0");
        equal(new float[] { 1.5f, 2.5f, 3.5f }, values, "sensor values after a failure");
        equal(-1, HUX.HUX_GameControllerGetSensorData(0, SENSOR_ACCEL, null, 3), "sensor data into null");
        HUX.HUX_Quit();
    }

    /** Objects that cannot take an event: no "timestamp", no "type", or no int field. */
    static final class TypeOnly {
        int type;
    }

    static final class TimestampOnly {
        int timestamp;
    }

    static final class LongFields {
        long type;
        long timestamp;
    }

    static void events() {
        // Every poll takes the next event: no end-of-cycle marker.
        check(HUX.HUX_SetHint("HUX_POLL_SENTINEL", "0"), "poll sentinel off");
        init(INIT_EVENTS);
        HUXEvent event = new HUXEvent();
        drain(event);
        event.type = 0x1234;
        event.timestamp = 0x5678;
        check(!HUX.HUX_PollEvent(event), "poll of an empty queue");
        equal(0x1234, event.type, "type after an empty poll");
        equal(0x5678, event.timestamp, "timestamp after an empty poll");

        equal(1, HUXTestHelper.pushQuit(), "push quit");
        check(!HUX.HUX_PollEvent(null), "poll into null");
        check(HUX.HUX_PollEvent(event), "quit queued after a poll into null");
        equal(QUIT, event.type, "quit type");
        check(event.timestamp >= 0 && event.timestamp < 600000, "quit timestamp " + event.timestamp);

        for (Object unfit : new Object[] { new TypeOnly(), new TimestampOnly(), new LongFields() }) {
            String name = unfit.getClass().getSimpleName();
            equal(1, HUXTestHelper.pushQuit(), "push quit");
            try {
                HUX.HUX_PollEvent(unfit);
                throw new AssertionError(name + ": no NoSuchFieldError");
            } catch (NoSuchFieldError expected) {
            }
            check(HUX.HUX_PollEvent(event), name + ": event still queued");
            equal(QUIT, event.type, name + ": type of the queued event");
        }

        // The taker frees the texts that events carry.
        for (int type : new int[] { DROPFILE, DROPTEXT, TEXTEDITING_EXT }) {
            equal(1, HUXTestHelper.pushText(type, "warm".getBytes(UTF_8)), "push " + type);
            check(HUX.HUX_PollEvent(event), "poll " + type);
            int before = HUXTestHelper.numAllocations();
            equal(1, HUXTestHelper.pushText(type, "/tmp/dropped file.txt".getBytes(UTF_8)), "push " + type);
            check(HUXTestHelper.numAllocations() > before, "the text is a heap block");
            check(HUX.HUX_PollEvent(event), "poll " + type);
            equal(type, event.type, "type " + type);
            equal(before, HUXTestHelper.numAllocations(), "live heap blocks after polling " + type);
        }
        HUX.HUX_Quit();
    }

    static void texts() {
        init(INIT_JOYSTICK);
        // Characters beyond U+FFFF, in both directions, in short and long texts.
        for (String name : new String[] { "Pad \uD83C\uDFAE \u00E9", "\uD83C\uDFAE".repeat(100) }) {
            int index = attach(JOYSTICK_TYPE_UNKNOWN, 1, 0, 0, name.getBytes(UTF_8));
            equal(name, HUX.HUX_JoystickNameForIndex(index), "device name");
            long joystick = openJoystick(index);
            equal(name, HUX.HUX_JoystickName(joystick), "joystick name");
            HUX.HUX_JoystickClose(joystick);

            check(HUX.HUX_SetHint("HUX_JAVA_TEST_TEXT", name), "set hint");
            equal(name.getBytes(UTF_8), HUXTestHelper.getHint("HUX_JAVA_TEST_TEXT"), "hint value");
        }
        // Bytes that are not UTF-8 read as U+FFFD, one for each longest bad start.
        int bad = attach(JOYSTICK_TYPE_UNKNOWN, 1, 0, 0,
                new byte[] { 'B', 'a', 'd', (byte) 0xFF, (byte) 0xF0, (byte) 0x9F, '!', (byte) 0xED, (byte) 0xA0,
                    (byte) 0x80 });
        equal("Bad\uFFFD\uFFFD!\uFFFD\uFFFD\uFFFD", HUX.HUX_JoystickNameForIndex(bad), "name with bad bytes");
        // A lone surrogate is U+FFFD; U+0000 ends the library's text.
        check(HUX.HUX_SetHint("HUX_JAVA_TEST_TEXT", "lone \uD83C."), "set hint");
        equal("lone \uFFFD.".getBytes(UTF_8), HUXTestHelper.getHint("HUX_JAVA_TEST_TEXT"), "lone surrogate");
        check(HUX.HUX_SetHint("HUX_JAVA_TEST_TEXT", "cut\u0000here"), "set hint");
        equal("cut".getBytes(UTF_8), HUXTestHelper.getHint("HUX_JAVA_TEST_TEXT"), "text with U+0000");
        HUX.HUX_Quit();
    }

    /** The override answers product version 0xFFFF and writes as many sensor values as it is asked for. */
    static void dispatchOverride() {
        equal(65535, HUX.HUX_JoystickGetDeviceProductVersion(0), "product version 0xFFFF, zero-extended");
        record Bound(int length, int count, int written) {
        }
        for (Bound b : new Bound[] { new Bound(3, 10, 3), new Bound(2, 10, 2), new Bound(3, 2, 2),
            new Bound(3, -1, 0), new Bound(0, 3, 0) }) {
            float[] values = new float[b.length()];
            Arrays.fill(values, -1.0f);
            float[] expected = values.clone();
            for (int i = 0; i < b.written(); ++i) {
                expected[i] = i + 1;
            }
            equal(0, HUX.HUX_GameControllerGetSensorData(0, SENSOR_ACCEL, values, b.count()), "sensor data " + b);
            equal(expected, values, "values written for " + b);
        }
    }

    static void controllerBounds() {
        init(INIT_GAMECONTROLLER);
        int index = attach(JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0, "Java controller".getBytes(UTF_8));
        check(HUX.HUX_IsGameController(index), "a virtual controller is a game controller");
        equal("Java controller", HUX.HUX_GameControllerNameForIndex(index), "controller name for index");
        long controller = HUX.HUX_GameControllerOpen(index);
        check(controller != 0, "open: " + HUX.HUX_GetError());
        long joystick = HUX.HUX_GameControllerGetJoystick(controller);
        check(joystick != 0, "the controller's joystick");
        setExtremes(joystick, 0);
        HUX.HUX_GameControllerUpdate();

        equal(-32768, HUX.HUX_GameControllerGetAxis(controller, 0), "left x at the minimum, sign-extended");
        equal(32767, HUX.HUX_GameControllerGetAxis(controller, 1), "left y at the maximum");
        equal(1, HUX.HUX_GameControllerGetButton(controller, 0), "button a");
        equal(0, HUX.HUX_GameControllerGetButton(controller, 1), "button b");
        check(HUX.HUX_GameControllerGetAttached(controller), "attached");
        equal("Java controller", HUX.HUX_GameControllerName(controller), "controller name");
        equal("leftx", HUX.HUX_GameControllerGetStringForAxis(0), "name of axis 0");
        equal("a", HUX.HUX_GameControllerGetStringForButton(0), "name of button 0");
        equal(null, HUX.HUX_GameControllerGetStringForAxis(99), "name of axis 99");

        HUXTestHelper.setRequestResult(0);
        check(HUX.HUX_GameControllerRumble(controller, 0x1FFFF, 0x10000, 0), "controller rumble");
        equal(0xFFFF0000, HUXTestHelper.lastRequest(HUXTestHelper.RUMBLE), "controller rumble strengths");
        check(HUX.HUX_GameControllerRumbleTriggers(controller, 5, 0x10006, 0), "controller trigger rumble");
        equal(0x00050006, HUXTestHelper.lastRequest(HUXTestHelper.RUMBLE_TRIGGERS), "controller trigger strengths");

        HUX.HUX_GameControllerSetPlayerIndex(controller, 2);
        equal(2, HUX.HUX_GameControllerGetPlayerIndex(controller), "player index");
        equal(controller, HUX.HUX_GameControllerFromPlayerIndex(2), "controller from its player index");
        equal(controller, HUX.HUX_GameControllerFromInstanceID(HUX.HUX_JoystickInstanceID(joystick)),
                "controller from its instance id");

        // A virtual controller has no sensors: the values stay.
        float[] values = { 1.5f, 2.5f, 3.5f };
        check(!HUX.HUX_GameControllerHasSensor(controller, SENSOR_ACCEL), "no accelerometer");
        equal(-1, HUX.HUX_GameControllerSetSensorEnabled(controller, SENSOR_ACCEL, true), "enable a missing sensor");
        check(!HUX.HUX_GameControllerIsSensorEnabled(controller, SENSOR_ACCEL), "missing sensor enabled");
        equal(0.0f, HUX.HUX_GameControllerGetSensorDataRate(controller, SENSOR_ACCEL), "rate of a missing sensor");
        equal(-1, HUX.HUX_GameControllerGetSensorData(controller, SENSOR_ACCEL, values, 10), "missing sensor data");
        equal(new float[] { 1.5f, 2.5f, 3.5f }, values, "values after a failure");
        HUX.HUX_GameControllerClose(controller);
        HUX.HUX_Quit();
    }

    static String captured(Runnable call) {
        check(HUXTestHelper.startCapture(), "capture standard output");
        call.run();
        return new String(HUXTestHelper.endCapture(), UTF_8);
    }

    static void mappingFile() throws Exception {
        init(INIT_GAMECONTROLLER);
        File dir = Files.createTempDirectory("hux-java-mappings").toFile();
        String missing = new File(dir, "missing.txt").getPath();
        int[] result = new int[1];
        String out = captured(() -> result[0] = HUX.HUX_GameControllerAddMappingsFromFile(missing));
        equal(-1, result[0], "mappings from a missing file");
        equal("NATIVE METHOD: loading from  \"" + missing + "\"\n             result -1  Invalid RWops\n", out,
                "what loading a missing file prints");
        equal("Invalid RWops", HUX.HUX_GetError(), "error of a missing file");

        File file = new File(dir, "mappings.txt");
        Files.writeString(file.toPath(),
                "0300000034120000cdab000000010000,Java Pad One,a:b0,b:b1,leftx:a0,platform:Linux,\r\n"
                        + "0300000034120000cdab000000020000,Java Pad Two,a:b0,b:b1,lefty:a1,platform:Linux,\r\n");
        out = captured(() -> result[0] = HUX.HUX_GameControllerAddMappingsFromFile(file.getPath()));
        equal(2, result[0], "mappings from two CR-LF lines");
        check(out.startsWith("NATIVE METHOD: loading from  \"" + file.getPath() + "\"\n             result 2  "),
                "what loading the file prints: " + out);

        out = captured(() -> result[0] = HUX.HUX_GameControllerAddMappingsFromFile(null));
        equal(-1, result[0], "mappings from a null path");
        equal("", out, "a null path prints nothing");
        equal(-1, HUX.HUX_GameControllerAddMapping(null), "null mapping");
        file.delete();
        dir.delete();
        HUX.HUX_Quit();
    }
}
