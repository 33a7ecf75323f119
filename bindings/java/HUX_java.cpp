/* The natives of the Java class org.zedoru.HUX. Each converts its arguments,
   calls the library's exported entry (through the dispatch table, so an
   override build serves Java too) and converts the result. They keep no
   state and allocate nothing of their own. */
#include "HUX.h"

#include "HUX_java_text.h"
#include "org_zedoru_HUX.h"

#include <stdint.h>
#include <stdio.h>

namespace {

/* Handles are object addresses in a Java long; 0 is NULL. */
template <typename T>
T *Object(jlong handle)
{
    // The cast to intptr_t first cuts the 64-bit jlong to pointer width, so the conversion also
    // holds where pointers have 32 bits. T is taken on trust: the handle must come from Handle()
    // for an object of that same type.
    return reinterpret_cast<T *>(static_cast<intptr_t>(handle));
}

// Where pointers have 32 bits the sign is extended: address 0x80000000 becomes a negative Java
// long, and Object() cuts it back to the same address. Java must therefore test a handle against
// 0, not for being positive.
jlong Handle(const void *object)
{
    return static_cast<jlong>(reinterpret_cast<intptr_t>(object));
}

// The object must still be open, because a handle is a bare address and nothing here looks it up.
HUX_Joystick *Joystick(jlong handle)
{
    return Object<HUX_Joystick>(handle);
}

// Controller and joystick handles are both plain jlong values, so no compiler catches a mix-up
// between them.
HUX_GameController *Controller(jlong handle)
{
    return Object<HUX_GameController>(handle);
}

/* "true iff 1": the library said HUX_TRUE. */
jboolean TrueIfOne(int result)
{
    // Stricter than Boolean(): a result such as -1 or 2 gives false here, where a plain test for
    // nonzero would give true.
    return result == HUX_TRUE ? JNI_TRUE : JNI_FALSE;
}

/* "true iff 0": the library call succeeded. */
jboolean TrueIfZero(int result)
{
    // The error code itself is lost on the way to Java; after a false, the reason has to come from
    // the library's error text.
    return result == 0 ? JNI_TRUE : JNI_FALSE;
}

jboolean Boolean(HUX_bool value)
{
    // Any nonzero value counts as true, unlike in TrueIfOne().
    return value ? JNI_TRUE : JNI_FALSE;
}

/* Strengths and colours: the low bits of the Java int. */
uint16_t Low16(jint value)
{
    // Values wrap and are not clamped: 65535 stays 65535, 65536 becomes 0 and -1 becomes 65535.
    return static_cast<uint16_t>(value);
}

uint8_t Low8(jint value)
{
    // The same wrapping at eight bits: 255 stays 255, 256 becomes 0 and -1 becomes 255.
    return static_cast<uint8_t>(value);
}

/* Durations: the Java int as unsigned milliseconds. */
uint32_t Milliseconds(jint value)
{
    // Java has no unsigned int, so -1 arrives as 4294967295 ms, the longest duration, and not as
    // an error.
    return static_cast<uint32_t>(value);
}

/* Codes of the library's enumerations, passed unchanged. */
HUX_SensorType Sensor(jint type)
{
    // No range check is made here; a code outside the enumeration reaches the library as it is.
    return static_cast<HUX_SensorType>(type);
}

HUX_GameControllerAxis Axis(jint axis)
{
    // The cast compiles whether the type is a plain int or a real enumeration, so a change of the
    // declaration needs no change here.
    return static_cast<HUX_GameControllerAxis>(axis);
}

HUX_GameControllerButton Button(jint button)
{
    return static_cast<HUX_GameControllerButton>(button);
}

/* A String argument pinned for the scope; false when it could not be (a
   failed pin holds nothing). */
class PinnedText {
public:
    // Members are initialised in the order of their declaration, so text_ must stay declared
    // before pinned_: HUX_PinJavaText fills it while pinned_ is being initialised.
    PinnedText(JNIEnv *env, jstring string)
        : env_(env)
        , pinned_(HUX_PinJavaText(env, string, &text_))
    { }
    // Releasing gives the characters back to the VM and frees the heap copy, if the text needed
    // one. After a failed pin there is nothing to do, since HUX_PinJavaText has already undone its
    // own partial work.
    ~PinnedText()
    {
        if (pinned_) {
            HUX_ReleaseJavaText(env_, &text_);
        }
    }
    // A copy would release the same characters twice. Its text could also point into the small
    // buffer inside the first object, which may be gone by then.
    PinnedText(const PinnedText &) = delete;
    PinnedText &operator=(const PinnedText &) = delete;

    // Test this before Text(). It is false for a null String, for characters the VM could not
    // supply and for a failed allocation of the rewritten copy.
    explicit operator bool() const { return pinned_; }
    // Standard UTF-8, valid until this object is destroyed. The text ends at the first U+0000 of
    // the String, so "a\0b" arrives as "a". Null after a failed pin.
    const char *Text() const { return text_.text; }

private:
    // A JNIEnv belongs to one thread, so the object must be destroyed on the thread that made it,
    // as a local variable in a native is.
    JNIEnv *env_;
    HUX_JavaText text_;
    bool pinned_;
};

/* Event texts that whoever takes the event frees. */
void FreeEventText(HUX_Event *event)
{
    // The type tells which member of the event holds the pointer. Call this once per polled event,
    // after the last use of its texts.
    switch (event->type) {
    case HUX_DROPFILE:
    case HUX_DROPTEXT: HUX_free(event->drop.file); break;
    case HUX_TEXTEDITING_EXT: HUX_free(event->texteditingext.text); break;
    // Other events are left alone. A new event type that hands over allocated text needs its own
    // case above, or each one polled leaks its text.
    default: break;
    }
}

}  // namespace

extern "C" {

/* Start-up, hints, errors and events. */

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1Init(JNIEnv *, jclass, jint flags)
{
    // The flags keep their bit pattern, so a flag in bit 31, negative in Java, arrives intact. The
    // library's int goes back unchanged, not turned into a boolean as in many other natives.
    return HUX_Init(static_cast<uint32_t>(flags));
}

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1InitSubSystem(JNIEnv *, jclass, jint flags)
{
    return HUX_InitSubSystem(static_cast<uint32_t>(flags));
}

JNIEXPORT void JNICALL Java_org_zedoru_HUX_HUX_1QuitSubSystem(JNIEnv *, jclass, jint flags)
{
    HUX_QuitSubSystem(static_cast<uint32_t>(flags));
}

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1WasInit(JNIEnv *, jclass, jint flags)
{
    // A set bit 31 makes the returned mask negative, so Java should compare it with 0 for
    // inequality, not with "greater than".
    return static_cast<jint>(HUX_WasInit(static_cast<uint32_t>(flags)));
}

JNIEXPORT void JNICALL Java_org_zedoru_HUX_HUX_1Quit(JNIEnv *, jclass)
{
    HUX_Quit();
}

JNIEXPORT jboolean JNICALL Java_org_zedoru_HUX_HUX_1SetHint(JNIEnv *env, jclass, jstring jname, jstring jtext)
{
    const PinnedText name(env, jname);
    // A null name ends the call here, so the library never sees a null text from Java.
    if (!name) {
        return JNI_FALSE;
    }
    // Pinned only after the first pin succeeded: a failed one may have left an OutOfMemoryError
    // pending, and most JNI calls are not allowed then. If this pin fails, the return still
    // releases the name.
    const PinnedText value(env, jtext);
    if (!value) {
        return JNI_FALSE;
    }
    // Both texts stay pinned until the call has returned, and are released in reverse order
    // afterwards.
    return TrueIfOne(HUX_SetHint(name.Text(), value.Text()));
}

JNIEXPORT jstring JNICALL Java_org_zedoru_HUX_HUX_1GetError(JNIEnv *env, jclass)
{
    // A NULL text becomes a null String. The helper is needed because NewStringUTF expects
    // modified UTF-8, which differs from standard UTF-8 for characters beyond U+FFFF.
    return HUX_NewJavaString(env, HUX_GetError());
}

JNIEXPORT void JNICALL Java_org_zedoru_HUX_HUX_1PumpEvents(JNIEnv *, jclass)
{
    HUX_PumpEvents();
}

/* The fields are looked up before the poll: an object that cannot take the
   event leaves it queued, with the VM's NoSuchFieldError pending. */
JNIEXPORT jboolean JNICALL Java_org_zedoru_HUX_HUX_1PollEvent(JNIEnv *env, jclass, jobject object)
{
    // GetObjectClass must not be given null, so this case returns before any JNI call and leaves
    // the queue alone.
    if (!object) {
        return JNI_FALSE;
    }
    // This is the object's own class, so a subclass works too: GetFieldID also finds inherited
    // fields.
    jclass cls = env->GetObjectClass(object);
    // "I" is the JNI signature of int. A field of the right name but another type, such as long,
    // counts as missing.
    jfieldID type = env->GetFieldID(cls, "type", "I");
    if (!type) {
        return JNI_FALSE;
    }
    jfieldID timestamp = env->GetFieldID(cls, "timestamp", "I");
    if (!timestamp) {
        return JNI_FALSE;
    }
    HUX_Event event;
    // False here means that no event was waiting and no exception is pending, which tells it apart
    // from a failed field lookup.
    if (!HUX_PollEvent(&event)) {
        return JNI_FALSE;
    }
    env->SetIntField(object, type, static_cast<jint>(event.type));
    // The bits are kept but Java reads them as signed: a timestamp of 2147483648 shows as
    // -2147483648. Differences taken in Java int arithmetic still come out right across that
    // point.
    env->SetIntField(object, timestamp, static_cast<jint>(event.common.timestamp));
    // Java receives just the type and the timestamp, so nobody else can free a text that came with
    // the event.
    FreeEventText(&event);
    return JNI_TRUE;
}

/* Joysticks. */

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1JOYSTICK_1AXIS_1MIN(JNIEnv *, jclass)
{
    // The value comes from the header this file is compiled with, so Java needs no constant of its
    // own that could drift from it.
    return HUX_JOYSTICK_AXIS_MIN;
}

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1JOYSTICK_1AXIS_1MAX(JNIEnv *, jclass)
{
    return HUX_JOYSTICK_AXIS_MAX;
}

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1NumJoysticks(JNIEnv *, jclass)
{
    return HUX_NumJoysticks();
}

JNIEXPORT jstring JNICALL Java_org_zedoru_HUX_HUX_1JoystickNameForIndex(JNIEnv *env, jclass, jint device_index)
{
    return HUX_NewJavaString(env, HUX_JoystickNameForIndex(device_index));
}

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1JoystickGetDeviceInstanceID(JNIEnv *, jclass, jint device_index)
{
    return HUX_JoystickGetDeviceInstanceID(device_index);
}

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1JoystickGetDeviceProductVersion(JNIEnv *, jclass, jint device_index)
{
    return HUX_JoystickGetDeviceProductVersion(device_index);
}

JNIEXPORT jlong JNICALL Java_org_zedoru_HUX_HUX_1JoystickOpen(JNIEnv *, jclass, jint device_index)
{
    // A NULL result becomes handle 0, which Java must check before it uses the handle.
    return Handle(HUX_JoystickOpen(device_index));
}

JNIEXPORT jlong JNICALL Java_org_zedoru_HUX_HUX_1JoystickFromInstanceID(JNIEnv *, jclass, jint instance_id)
{
    return Handle(HUX_JoystickFromInstanceID(instance_id));
}

JNIEXPORT void JNICALL Java_org_zedoru_HUX_HUX_1JoystickClose(JNIEnv *, jclass, jlong joystick)
{
    // The handle is passed by value, so Java still holds the old number afterwards and must drop
    // it once the object is gone.
    HUX_JoystickClose(Joystick(joystick));
}

JNIEXPORT void JNICALL Java_org_zedoru_HUX_HUX_1JoystickUpdate(JNIEnv *, jclass)
{
    HUX_JoystickUpdate();
}

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1JoystickEventState(JNIEnv *, jclass, jint state)
{
    return HUX_JoystickEventState(state);
}

JNIEXPORT jboolean JNICALL Java_org_zedoru_HUX_HUX_1JoystickGetAttached(JNIEnv *, jclass, jlong joystick)
{
    // Handle 0 answers false without a library call. Most other natives pass it on as NULL and
    // leave the answer to the library.
    return joystick ? TrueIfOne(HUX_JoystickGetAttached(Joystick(joystick))) : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1JoystickInstanceID(JNIEnv *, jclass, jlong joystick)
{
    return HUX_JoystickInstanceID(Joystick(joystick));
}

JNIEXPORT jstring JNICALL Java_org_zedoru_HUX_HUX_1JoystickName(JNIEnv *env, jclass, jlong joystick)
{
    return HUX_NewJavaString(env, HUX_JoystickName(Joystick(joystick)));
}

JNIEXPORT jstring JNICALL Java_org_zedoru_HUX_HUX_1JoystickGUIDString(JNIEnv *env, jclass, jlong joystick)
{
    char text[64];
    HUX_JoystickGetGUIDString(HUX_JoystickGetGUID(Joystick(joystick)), text, sizeof(text));
    // NewStringUTF is called directly, which suits plain ASCII, the same in standard and modified
    // UTF-8. Text that may hold other characters has to go through HUX_NewJavaString.
    return env->NewStringUTF(text);
}

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1JoystickNumAxes(JNIEnv *, jclass, jlong joystick)
{
    return HUX_JoystickNumAxes(Joystick(joystick));
}

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1JoystickNumBalls(JNIEnv *, jclass, jlong joystick)
{
    return HUX_JoystickNumBalls(Joystick(joystick));
}

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1JoystickNumButtons(JNIEnv *, jclass, jlong joystick)
{
    return HUX_JoystickNumButtons(Joystick(joystick));
}

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1JoystickNumHats(JNIEnv *, jclass, jlong joystick)
{
    return HUX_JoystickNumHats(Joystick(joystick));
}

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1JoystickGetAxis(JNIEnv *, jclass, jlong joystick, jint axis)
{
    return HUX_JoystickGetAxis(Joystick(joystick), axis);
}

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1JoystickGetButton(JNIEnv *, jclass, jlong joystick, jint button)
{
    return HUX_JoystickGetButton(Joystick(joystick), button);
}

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1JoystickGetHat(JNIEnv *, jclass, jlong joystick, jint hat)
{
    return HUX_JoystickGetHat(Joystick(joystick), hat);
}

JNIEXPORT jboolean JNICALL Java_org_zedoru_HUX_HUX_1JoystickRumble(JNIEnv *, jclass, jlong joystick, jint low,
                                                                   jint high, jint duration_ms)
{
    // The arguments wrap as described at Low16() and Milliseconds(), so Java code that computes a
    // strength must clamp it first.
    return TrueIfZero(HUX_JoystickRumble(Joystick(joystick), Low16(low), Low16(high), Milliseconds(duration_ms)));
}

JNIEXPORT jboolean JNICALL Java_org_zedoru_HUX_HUX_1JoystickRumbleTriggers(JNIEnv *, jclass, jlong joystick, jint left,
                                                                           jint right, jint duration_ms)
{
    return TrueIfZero(
        HUX_JoystickRumbleTriggers(Joystick(joystick), Low16(left), Low16(right), Milliseconds(duration_ms)));
}

JNIEXPORT jboolean JNICALL Java_org_zedoru_HUX_HUX_1JoystickHasRumble(JNIEnv *, jclass, jlong joystick)
{
    return Boolean(HUX_JoystickHasRumble(Joystick(joystick)));
}

JNIEXPORT jboolean JNICALL Java_org_zedoru_HUX_HUX_1JoystickHasRumbleTriggers(JNIEnv *, jclass, jlong joystick)
{
    return Boolean(HUX_JoystickHasRumbleTriggers(Joystick(joystick)));
}

JNIEXPORT jboolean JNICALL Java_org_zedoru_HUX_HUX_1JoystickHasLED(JNIEnv *, jclass, jlong joystick)
{
    return Boolean(HUX_JoystickHasLED(Joystick(joystick)));
}

JNIEXPORT jboolean JNICALL Java_org_zedoru_HUX_HUX_1JoystickSetLED(JNIEnv *, jclass, jlong joystick, jint red,
                                                                   jint green, jint blue)
{
    // Each channel keeps its low byte, so a shifted packed colour needs no mask: for 0x112233,
    // passing it shifted right by 8 as green gives 0x1122, which is cut to 0x22.
    return TrueIfZero(HUX_JoystickSetLED(Joystick(joystick), Low8(red), Low8(green), Low8(blue)));
}

/* Game controllers. */

JNIEXPORT jboolean JNICALL Java_org_zedoru_HUX_HUX_1IsGameController(JNIEnv *, jclass, jint device_index)
{
    return TrueIfOne(HUX_IsGameController(device_index));
}

JNIEXPORT jstring JNICALL Java_org_zedoru_HUX_HUX_1GameControllerNameForIndex(JNIEnv *env, jclass, jint device_index)
{
    return HUX_NewJavaString(env, HUX_GameControllerNameForIndex(device_index));
}

JNIEXPORT jlong JNICALL Java_org_zedoru_HUX_HUX_1GameControllerOpen(JNIEnv *, jclass, jint device_index)
{
    return Handle(HUX_GameControllerOpen(device_index));
}

JNIEXPORT jlong JNICALL Java_org_zedoru_HUX_HUX_1GameControllerFromInstanceID(JNIEnv *, jclass, jint instance_id)
{
    return Handle(HUX_GameControllerFromInstanceID(instance_id));
}

JNIEXPORT jlong JNICALL Java_org_zedoru_HUX_HUX_1GameControllerFromPlayerIndex(JNIEnv *, jclass, jint player_index)
{
    return Handle(HUX_GameControllerFromPlayerIndex(player_index));
}

JNIEXPORT void JNICALL Java_org_zedoru_HUX_HUX_1GameControllerClose(JNIEnv *, jclass, jlong controller)
{
    HUX_GameControllerClose(Controller(controller));
}

JNIEXPORT void JNICALL Java_org_zedoru_HUX_HUX_1GameControllerUpdate(JNIEnv *, jclass)
{
    HUX_GameControllerUpdate();
}

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1GameControllerEventState(JNIEnv *, jclass, jint state)
{
    return HUX_GameControllerEventState(state);
}

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1GameControllerAddMapping(JNIEnv *env, jclass, jstring jmapping)
{
    const PinnedText mapping(env, jmapping);
    // This -1 is made here without a library call, so the library's error text does not explain
    // it.
    if (!mapping) {
        return -1;
    }
    return HUX_GameControllerAddMapping(mapping.Text());
}

/* Prints what it loads and what came of it. The error text may be left
   over from an earlier call. */
JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1GameControllerAddMappingsFromFile(JNIEnv *env, jclass, jstring jpath)
{
    const PinnedText path(env, jpath);
    if (!path) {
        return -1;
    }
    printf("NATIVE METHOD: loading from  \"%s\"\n", path.Text());
    // Flushed before the load, so the line is visible even if stdout is buffered and the load
    // takes long or never returns.
    fflush(stdout);
    // The stream's pointer is not kept here, so the final 1 (freerw) leaves closing it to the
    // library. "rb" keeps the bytes of the file untranslated on platforms that tell text from
    // binary.
    const int result = HUX_GameControllerAddMappingsFromRW(HUX_RWFromFile(path.Text(), "rb"), 1);
    printf("             result %d  %s\n", result, HUX_GetError());
    fflush(stdout);
    return result;
}

JNIEXPORT jstring JNICALL Java_org_zedoru_HUX_HUX_1GameControllerGetStringForAxis(JNIEnv *env, jclass, jint axis)
{
    return HUX_NewJavaString(env, HUX_GameControllerGetStringForAxis(Axis(axis)));
}

JNIEXPORT jstring JNICALL Java_org_zedoru_HUX_HUX_1GameControllerGetStringForButton(JNIEnv *env, jclass, jint button)
{
    return HUX_NewJavaString(env, HUX_GameControllerGetStringForButton(Button(button)));
}

JNIEXPORT jboolean JNICALL Java_org_zedoru_HUX_HUX_1GameControllerGetAttached(JNIEnv *, jclass, jlong controller)
{
    return controller ? TrueIfOne(HUX_GameControllerGetAttached(Controller(controller))) : JNI_FALSE;
}

JNIEXPORT jlong JNICALL Java_org_zedoru_HUX_HUX_1GameControllerGetJoystick(JNIEnv *, jclass, jlong controller)
{
    // The result is a joystick handle and belongs with the Joystick natives, not with the
    // controller ones.
    return Handle(HUX_GameControllerGetJoystick(Controller(controller)));
}

JNIEXPORT jstring JNICALL Java_org_zedoru_HUX_HUX_1GameControllerName(JNIEnv *env, jclass, jlong controller)
{
    return HUX_NewJavaString(env, HUX_GameControllerName(Controller(controller)));
}

JNIEXPORT jstring JNICALL Java_org_zedoru_HUX_HUX_1GameControllerPath(JNIEnv *env, jclass, jlong controller)
{
    return HUX_NewJavaString(env, HUX_GameControllerPath(Controller(controller)));
}

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1GameControllerGetType(JNIEnv *, jclass, jlong controller)
{
    return HUX_GameControllerGetType(Controller(controller));
}

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1GameControllerGetPlayerIndex(JNIEnv *, jclass, jlong controller)
{
    return HUX_GameControllerGetPlayerIndex(Controller(controller));
}

JNIEXPORT void JNICALL Java_org_zedoru_HUX_HUX_1GameControllerSetPlayerIndex(JNIEnv *, jclass, jlong controller,
                                                                             jint player_index)
{
    HUX_GameControllerSetPlayerIndex(Controller(controller), player_index);
}

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1GameControllerGetAxis(JNIEnv *, jclass, jlong controller, jint axis)
{
    // The library's int16_t is widened with its sign, so -32768 stays -32768 in Java.
    return HUX_GameControllerGetAxis(Controller(controller), Axis(axis));
}

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1GameControllerGetButton(JNIEnv *, jclass, jlong controller, jint button)
{
    return HUX_GameControllerGetButton(Controller(controller), Button(button));
}

JNIEXPORT jboolean JNICALL Java_org_zedoru_HUX_HUX_1GameControllerRumble(JNIEnv *, jclass, jlong controller, jint low,
                                                                         jint high, jint duration_ms)
{
    return TrueIfZero(
        HUX_GameControllerRumble(Controller(controller), Low16(low), Low16(high), Milliseconds(duration_ms)));
}

JNIEXPORT jboolean JNICALL Java_org_zedoru_HUX_HUX_1GameControllerRumbleTriggers(JNIEnv *, jclass, jlong controller,
                                                                                 jint left, jint right,
                                                                                 jint duration_ms)
{
    return TrueIfZero(
        HUX_GameControllerRumbleTriggers(Controller(controller), Low16(left), Low16(right), Milliseconds(duration_ms)));
}

JNIEXPORT jboolean JNICALL Java_org_zedoru_HUX_HUX_1GameControllerHasSensor(JNIEnv *, jclass, jlong controller,
                                                                            jint type)
{
    return Boolean(HUX_GameControllerHasSensor(Controller(controller), Sensor(type)));
}

JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1GameControllerSetSensorEnabled(JNIEnv *, jclass, jlong controller,
                                                                               jint type, jboolean enabled)
{
    // Any nonzero jboolean is turned into exactly HUX_TRUE. The result is the library's own int,
    // not a "worked" boolean as the rumble natives give.
    return HUX_GameControllerSetSensorEnabled(Controller(controller), Sensor(type), enabled ? HUX_TRUE : HUX_FALSE);
}

JNIEXPORT jboolean JNICALL Java_org_zedoru_HUX_HUX_1GameControllerIsSensorEnabled(JNIEnv *, jclass, jlong controller,
                                                                                  jint type)
{
    return TrueIfOne(HUX_GameControllerIsSensorEnabled(Controller(controller), Sensor(type)));
}

JNIEXPORT jfloat JNICALL Java_org_zedoru_HUX_HUX_1GameControllerGetSensorDataRate(JNIEnv *, jclass, jlong controller,
                                                                                  jint type)
{
    return HUX_GameControllerGetSensorDataRate(Controller(controller), Sensor(type));
}

/* Only the library call runs while the array is pinned. */
JNIEXPORT jint JNICALL Java_org_zedoru_HUX_HUX_1GameControllerGetSensorData(JNIEnv *env, jclass, jlong controller,
                                                                            jint type, jfloatArray values, jint count)
{
    // GetArrayLength needs a real array. As with the bad strings above, this -1 sets no library
    // error.
    if (!values) {
        return -1;
    }
    const jsize length = env->GetArrayLength(values);
    // Keeps the library from writing past the end of the Java array. With a length of 3, a count
    // of 6 becomes 3, 2 stays 2 and -1 becomes 0.
    const int bounded = count < 0 ? 0 : (count > length ? length : count);
    // The VM may hold up garbage collection until the release, so no other JNI call and nothing
    // that waits on another Java thread may come in between.
    float *data = static_cast<float *>(env->GetPrimitiveArrayCritical(values, nullptr));
    // The VM could not supply the memory; nothing is pinned, so there is nothing to release.
    if (!data) {
        return -1;
    }
    const int result = HUX_GameControllerGetSensorData(Controller(controller), Sensor(type), data, bounded);
    // Mode 0 writes the values back if the VM handed out a copy; JNI_ABORT would lose them. The
    // release runs whatever the result, since each successful pin needs one.
    env->ReleasePrimitiveArrayCritical(values, data, 0);
    return result;
}

}  // extern "C"

/* The natives reach the library through its exported entries only. */
#ifdef HUX_Init
#error "the Java natives include only the public headers"
#endif
