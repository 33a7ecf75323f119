// The sweep's values by type: the bad values of each kind of type and a
// factory of valid ones, one row per type of the slot list.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <map>
#include <string>

#include "HUX.h"
#include "sweep.h"

namespace hux_sweep {
namespace {

// Objects made for calls and what calls return: never freed, never
// destroyed, so still reachable when the leak check runs at exit.
std::vector<int64_t> *kept = new std::vector<int64_t>;

// Integers, enums and addresses all travel in the i member, widened to 64 bits by the caller.
hux_sweep_word Int(int64_t i)
{
    hux_sweep_word w;
    w.i = i;
    return w;
}

// Fills the d member, which shares its bytes with i: -1.0 is stored as 0xBFF0000000000000, not as
// the integer -1, so such a word has to be read back through d.
hux_sweep_word Real(double d)
{
    hux_sweep_word w;
    w.d = d;
    return w;
}

// Records the address in kept before wrapping it, so an object made for a call stays reachable at
// exit. NULL becomes the word 0 and is not recorded. Addresses that own no live block, such as
// closed handles and functions, go through Int instead.
hux_sweep_word Ptr(const void *p)
{
    Keep((int64_t)(intptr_t)p);
    return Int((int64_t)(intptr_t)p);
}

// Zeroed memory large enough for any record, array or text a call takes
// with the valid counts below.
constexpr size_t kBlockSize = 65536;
// Each call gives a new block, so two arguments that both come from here never overlap. Read as
// text the block is an empty string, and read as an array it holds only zero elements.
void *Block()
{
    // aligned_alloc wants a size that is a multiple of the alignment; 65536 is 1024 times 64. A
    // change of kBlockSize has to keep that.
    void *p = aligned_alloc(64, kBlockSize);
    memset(p, 0, kBlockSize);
    Keep((int64_t)(intptr_t)p);
    return p;
}

// Kinds of types and their bad values.
enum class Kind { Pointer, Iconv, Int32, Uint32, Int64, Uint64, Int16, Uint16, Uint8, Enum, Real, Record, Point };

// An index or count far past any table, whose allocation would be large.
constexpr int64_t kHuge = int64_t(1) << 30;

// The text is more than a label for reports: the value lists of kRuledOut are matched against it,
// so renaming one here changes which calls are ruled out.
void AddInts(std::vector<Value> &out, std::initializer_list<std::pair<int64_t, const char *>> values)
{
    for (const auto &[i, text] : values) out.push_back({Int(i), text});
}

// Appends to out without clearing it. Only Enum looks at past_last and only Pointer looks at
// closed; the other kinds ignore both.
void Bad(Kind kind, int64_t past_last, hux_sweep_word (*closed)(), std::vector<Value> &out)
{
    // The words hold the addresses of these arrays, so they must be static: the planned calls are
    // used long after this function returns. A forked child sees them at the same addresses. In
    // the mixed pair the x values lie 4294967295 apart, which does not fit in an int.
    static const HUX_Point far_points[][2] = {{{INT_MIN, INT_MIN}, {INT_MIN, INT_MIN}},
                                              {{INT_MAX, INT_MAX}, {INT_MAX, INT_MAX}},
                                              {{INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}}};
    // A record passed by value travels as a pointer to its bytes, so these arrays must be at least
    // as long as any type given Kind::Record.
    static const unsigned char zeros[16] = {0};
    static const unsigned char ones[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    switch (kind) {
    case Kind::Pointer:
        AddInts(out, {{0, "NULL"}});
        // The word 0 is only a placeholder: RunCall sees make set and calls it instead, so the
        // handle is opened and closed in the process that uses it.
        if (closed) out.push_back({Int(0), "closed", closed});
        break;
    case Kind::Point:
        AddInts(out, {{0, "NULL"}});
        out.push_back({Int((int64_t)(intptr_t)far_points[0]), "INT_MIN-points"});
        out.push_back({Int((int64_t)(intptr_t)far_points[1]), "INT_MAX-points"});
        out.push_back({Int((int64_t)(intptr_t)far_points[2]), "mixed-points"});
        break;
    // -1 is included because the C library's iconv_open reports failure as (iconv_t)-1, so that
    // value can reach a caller in place of a descriptor.
    case Kind::Iconv: AddInts(out, {{0, "NULL"}, {-1, "-1"}}); break;
    case Kind::Int32:
        AddInts(out, {{0, "0"}, {-1, "-1"}, {INT_MIN, "INT_MIN"}, {INT_MAX, "INT_MAX"}, {kHuge, "2^30"}});
        break;
    case Kind::Uint32:
        // The values are the unsigned twins of the Int32 ones: 4294967295 and 2147483648 have the
        // low 32 bits of -1 and INT_MIN. They keep the signed names so that one word in kRuledOut
        // covers int and uint32_t parameters alike.
        AddInts(out, {{0, "0"}, {UINT32_MAX, "-1"}, {0x80000000u, "INT_MIN"}, {INT_MAX, "INT_MAX"}, {kHuge, "2^30"}});
        break;
    case Kind::Int64:
        // The 32-bit limits stay in beside the 64-bit ones, because they are the edges wherever a
        // 64-bit value is narrowed to an int.
        AddInts(out,
                {{0, "0"},
                 {-1, "-1"},
                 {INT_MIN, "INT_MIN"},
                 {INT_MAX, "INT_MAX"},
                 {kHuge, "2^30"},
                 {INT64_MIN, "INT64_MIN"},
                 {INT64_MAX, "INT64_MAX"}});
        break;
    case Kind::Uint64:
        // The words are signed, so -1 sets all 64 bits and reads as 18446744073709551615 in a
        // size_t. INT_MIN is sign-extended to 0xFFFFFFFF80000000, a huge size rather than
        // 2147483648.
        AddInts(out, {{0, "0"}, {-1, "SIZE_MAX"}, {INT_MIN, "INT_MIN"}, {INT_MAX, "INT_MAX"}, {kHuge, "2^30"}});
        break;
    case Kind::Int16: AddInts(out, {{0, "0"}, {-1, "-1"}, {INT16_MIN, "INT16_MIN"}, {INT16_MAX, "INT16_MAX"}}); break;
    // 65535 is named "-1" for its bit pattern; the same holds for 255 in the uint8_t case.
    case Kind::Uint16: AddInts(out, {{0, "0"}, {UINT16_MAX, "-1"}}); break;
    case Kind::Uint8: AddInts(out, {{0, "0"}, {UINT8_MAX, "-1"}}); break;
    case Kind::Enum:
        AddInts(out, {{0, "0"}, {-1, "-1"}, {INT_MIN, "INT_MIN"}, {INT_MAX, "INT_MAX"}});
        // 0 means that the row gives no such value, and INT_MAX is already in the list above, so
        // neither is added twice. HUX_BlendFactor, with 0xB, gets 0, -1, INT_MIN, INT_MAX and then
        // 11.
        if (past_last != 0 && past_last != INT_MAX) out.push_back({Int(past_last), "past-last"});
        break;
    case Kind::Real:
        // Both int limits are exact as doubles. Narrowed to a float, INT_MAX rounds up to
        // 2147483648, one more than an int can hold.
        for (const auto &[d, text] : std::initializer_list<std::pair<double, const char *>>{
                 {0.0, "0"}, {-1.0, "-1"}, {INT_MIN, "INT_MIN"}, {INT_MAX, "INT_MAX"}, {NAN, "NaN"}, {INFINITY, "inf"}})
            out.push_back({Real(d), text});
        break;
    case Kind::Record:
        out.push_back({Int((int64_t)(intptr_t)zeros), "zeros"});
        out.push_back({Int((int64_t)(intptr_t)ones), "ones"});
        break;
    }
}

// Valid objects.

int ReturnZero(void *)
{
    // The thread made for a HUX_Thread argument runs this and ends at once, so it may already be
    // over when the call gets its handle.
    return 0;
}
uint32_t TimerAgain(uint32_t interval, void *)
{
    return interval;
}
int KeepEvent(void *, HUX_Event *)
{
    return 1;
}
void HintSeen(void *, const char *, const char *, const char *) { }
void LogNothing(void *, int, HUX_LogPriority, const char *) { }
// Only the first byte of each element is compared, so this works for any element size from 1 up
// and still gives the consistent order that sorting and searching need. Elements of a zeroed block
// all compare equal.
int Compare(const void *a, const void *b)
{
    return memcmp(a, b, 1);
}
HUX_HitTestResult HitNormal(HUX_Window *, const HUX_Point *, void *)
{
    return HUX_HITTEST_NORMAL;
}
void DestroyNothing(void *) { }
HUX_AssertState AnswerIgnore(const HUX_AssertData *, void *)
{
    return HUX_ASSERTION_IGNORE;
}
// These four forward to the C allocator and add no header of their own, so a block from one of
// them, or from plain malloc, can go to any other.
void *Malloc(size_t size)
{
    return malloc(size);
}
void *Calloc(size_t n, size_t size)
{
    return calloc(n, size);
}
void *Realloc(void *p, size_t size)
{
    return realloc(p, size);
}
void Free(void *p)
{
    free(p);
}

// A function's address is no heap block, so it goes through Int and is not recorded in kept.
template <typename F>
hux_sweep_word Fn(F *fn)
{
    return Int((int64_t)(intptr_t)fn);
}

// Attaches another device on each call and opens it by the index that the attach returned, so the
// result does not depend on how many devices there already are. Nothing here detaches it. A failed
// attach, reported as a negative index, gives NULL.
HUX_Joystick *VirtualJoystick()
{
    const int index = HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 1);
    return index < 0 ? NULL : HUX_JoystickOpen(index);
}

// Attaches the same kind of device as VirtualJoystick, since it is the controller type that lets
// it be opened through the controller functions.
HUX_GameController *VirtualController()
{
    const int index = HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 1);
    return index < 0 ? NULL : HUX_GameControllerOpen(index);
}

hux_sweep_word Window()
{
    // If no window can be made, the word is 0 and the call gets NULL for this argument.
    return Ptr(HUX_CreateWindow("sweep", 0, 0, 8, 8, HUX_WINDOW_HIDDEN));
}

// Handles after their close: what the call gets is the address of a freed
// record (NULL where the state makes none).
hux_sweep_word ClosedWindow()
{
    // The pointer is returned after the destroy on purpose, and through Int, so kept does not list
    // it. Where creation fails, the word is 0 and the call repeats the "NULL" one.
    HUX_Window *window = HUX_CreateWindow("sweep", 0, 0, 8, 8, HUX_WINDOW_HIDDEN);
    if (window) HUX_DestroyWindow(window);
    return Int((int64_t)(intptr_t)window);
}

hux_sweep_word ClosedJoystick()
{
    // Only the handle is closed; the virtual device behind it stays attached.
    HUX_Joystick *joystick = VirtualJoystick();
    if (joystick) HUX_JoystickClose(joystick);
    return Int((int64_t)(intptr_t)joystick);
}

hux_sweep_word ClosedController()
{
    HUX_GameController *controller = VirtualController();
    if (controller) HUX_GameControllerClose(controller);
    return Int((int64_t)(intptr_t)controller);
}

hux_sweep_word ClosedHidDevice()
{
    // A failed open skips the close and gives the word 0.
    HUX_hid_device *device = HUX_hid_open_path("/dev/null", 0);
    if (device) HUX_hid_close(device);
    return Int((int64_t)(intptr_t)device);
}

hux_sweep_word Point()
{
    // The point sits at the start of a whole zeroed block, so a count above 1 reads further points
    // at 0,0 and stays inside the block up to its 65536 bytes.
    HUX_Point *point = (HUX_Point *)Block();
    *point = {1, 1};
    return Ptr(point);
}
hux_sweep_word Surface()
{
    // The size and format agree with the numbers in NamedNumbers (8 by 8, 32 bits, ARGB8888), so a
    // surface and loose pixel arguments describe the same image.
    return Ptr(HUX_CreateRGBSurfaceWithFormat(0, 8, 8, 32, HUX_PIXELFORMAT_ARGB8888));
}

hux_sweep_word Cursor()
{
    HUX_Cursor *cursor = HUX_CreateSystemCursor(HUX_SYSTEM_CURSOR_ARROW);
    // Falls back to the default cursor where no system cursor can be made; the word is 0 only if
    // that is missing too.
    return Ptr(cursor ? cursor : HUX_GetDefaultCursor());
}

hux_sweep_word LockedMutex()
{
    HUX_Mutex *mutex = HUX_CreateMutex();
    // A condition wait needs its mutex held by the waiting thread. RunCall makes the arguments and
    // the call on one thread, so locking it here meets that.
    HUX_LockMutex(mutex);
    return Ptr(mutex);
}

hux_sweep_word Rect()
{
    // The 4 by 4 rectangle lies wholly inside the 8 by 8 surface and window, so clipping to them
    // leaves it as it is.
    HUX_Rect *r = (HUX_Rect *)Block();
    *r = {0, 0, 4, 4};
    return Ptr(r);
}

hux_sweep_word FRect()
{
    HUX_FRect *r = (HUX_FRect *)Block();
    *r = {0.0f, 0.0f, 4.0f, 4.0f};
    return Ptr(r);
}

hux_sweep_word AudioSpec()
{
    HUX_AudioSpec *spec = (HUX_AudioSpec *)Block();
    // The fields not set here keep the zeros of the block.
    spec->freq = 44100;
    spec->format = HUX_AUDIO_S16;
    spec->channels = 2;
    spec->samples = 1024;
    return Ptr(spec);
}

hux_sweep_word AssertData()
{
    // Answered without a handler: a report needs no prompt.
    HUX_AssertData *data = (HUX_AssertData *)Block();
    data->always_ignore = 1;
    data->condition = "sweep";
    return Ptr(data);
}

hux_sweep_word VirtualDesc()
{
    HUX_VirtualJoystickDesc *desc = (HUX_VirtualJoystickDesc *)Block();
    // The shape is the one VirtualJoystick attaches: 6 axes, 15 buttons and 1 hat. If one changes,
    // the other should follow.
    desc->version = HUX_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc->type = HUX_JOYSTICK_TYPE_GAMECONTROLLER;
    desc->naxes = 6;
    desc->nbuttons = 15;
    desc->nhats = 1;
    return Ptr(desc);
}

hux_sweep_word WMInfo()
{
    HUX_SysWMinfo *info = (HUX_SysWMinfo *)Block();
    // The version is filled in before the call, so this record, unlike a plain block, does not
    // reach the library all zero.
    HUX_VERSION(&info->version);
    return Ptr(info);
}

hux_sweep_word JoystickGUID()
{
    HUX_JoystickGUID *guid = (HUX_JoystickGUID *)Block();
    // The GUID comes from an open joystick; if none can be opened, the record stays all zeros. The
    // result is a pointer, as a record passed by value is handed over that way.
    HUX_Joystick *joystick = VirtualJoystick();
    if (joystick) *guid = HUX_JoystickGetGUID(joystick);
    return Ptr(guid);
}

// One row per type of the slot list; a pointer type without a row takes a
// zeroed block (records, arrays, texts and outputs).
struct TypeRow {
    // Picks the set of bad values in Bad; valid alone decides what the type gets while another
    // parameter is being varied.
    Kind kind;
    // Called anew for each argument, in the process of the call, so an object made by one call is
    // not reused by the next.
    hux_sweep_word (*valid)();
    int64_t past_last = 0;                 // enums: the first value after the last one
    hux_sweep_word (*closed)() = nullptr;  // handles: one after its close
};

const std::map<std::string, TypeRow> &Types()
{
    // The table holds only function pointers, so building it calls nothing in the library and it
    // can be read in any state, before init included. Keys are compared as exact text, const and
    // the space before the star included, which is why "HUX_Rect *" and "const HUX_Rect *" each
    // have a row. Fields are positional: a row that sets closed has to write the 0 for past_last
    // first.
    static const std::map<std::string, TypeRow> rows = {
        // Integers.
        {"int", {Kind::Int32, [] { return Int(1); }}},
        {"unsigned int", {Kind::Uint32, [] { return Int(1); }}},
        {"long", {Kind::Int64, [] { return Int(1); }}},
        {"long long", {Kind::Int64, [] { return Int(1); }}},
        {"int64_t", {Kind::Int64, [] { return Int(1); }}},
        {"uint64_t", {Kind::Uint64, [] { return Int(1); }}},
        {"size_t", {Kind::Uint64, [] { return Int(16); }}},
        {"uint32_t", {Kind::Uint32, [] { return Int(1); }}},
        {"int16_t", {Kind::Int16, [] { return Int(1); }}},
        {"uint16_t", {Kind::Uint16, [] { return Int(1); }}},
        {"uint8_t", {Kind::Uint8, [] { return Int(1); }}},
        {"HUX_bool", {Kind::Int32, [] { return Int(1); }}},
        {"HUX_AudioFormat", {Kind::Uint16, [] { return Int(HUX_AUDIO_S16); }}},
        {"HUX_Keymod", {Kind::Uint16, [] { return Int(0); }}},
        {"HUX_Keycode", {Kind::Int32, [] { return Int('a'); }}},
        {"HUX_AudioDeviceID", {Kind::Uint32, [] { return Int(1); }}},
        {"HUX_TouchID", {Kind::Int64, [] { return Int(1); }}},
        {"HUX_GestureID", {Kind::Int64, [] { return Int(1); }}},
        {"HUX_JoystickID",
         {Kind::Int32,
          [] {
              // The joystick is left open, so the id still belongs to an open device during the
              // call. Without a joystick the id is 0.
              HUX_Joystick *joystick = VirtualJoystick();
              return Int(joystick ? HUX_JoystickInstanceID(joystick) : 0);
          }}},
        {"HUX_TLSID", {Kind::Uint32, [] { return Int(HUX_TLSCreate()); }}},
        {"HUX_TimerID", {Kind::Int32, [] { return Int(HUX_AddTimer(100000, TimerAgain, NULL)); }}},
        // Enumerations and the integer types used as ones.
        {"HUX_GameControllerAxis", {Kind::Enum, [] { return Int(0); }, HUX_CONTROLLER_AXIS_MAX}},
        {"HUX_GameControllerButton", {Kind::Enum, [] { return Int(0); }, HUX_CONTROLLER_BUTTON_MAX}},
        {"HUX_SensorType", {Kind::Enum, [] { return Int(HUX_SENSOR_ACCEL); }, HUX_SENSOR_GYRO_R + 1}},
        {"HUX_LogPriority", {Kind::Enum, [] { return Int(HUX_LOG_PRIORITY_INFO); }, HUX_NUM_LOG_PRIORITIES}},
        {"HUX_ThreadPriority",
         {Kind::Enum, [] { return Int(HUX_THREAD_PRIORITY_NORMAL); }, HUX_THREAD_PRIORITY_TIME_CRITICAL + 1}},
        {"HUX_GLattr", {Kind::Enum, [] { return Int(0); }, HUX_GL_FLOATBUFFERS + 1}},
        {"HUX_YUV_CONVERSION_MODE",
         {Kind::Enum, [] { return Int(HUX_YUV_CONVERSION_BT601); }, HUX_YUV_CONVERSION_AUTOMATIC + 1}},
        {"HUX_SystemCursor", {Kind::Enum, [] { return Int(0); }, HUX_NUM_SYSTEM_CURSORS}},
        {"HUX_HintPriority", {Kind::Enum, [] { return Int(HUX_HINT_NORMAL); }, HUX_HINT_OVERRIDE + 1}},
        {"HUX_FlashOperation", {Kind::Enum, [] { return Int(HUX_FLASH_BRIEFLY); }, HUX_FLASH_UNTIL_FOCUSED + 1}},
        {"HUX_EventAction", {Kind::Enum, [] { return Int(HUX_PEEKEVENT); }, HUX_GETEVENT + 1}},
        {"HUX_BlendMode", {Kind::Enum, [] { return Int(HUX_BLENDMODE_BLEND); }, HUX_BLENDMODE_MUL * 2}},
        {"HUX_BlendFactor", {Kind::Enum, [] { return Int(HUX_BLENDFACTOR_ONE); }, 0xB}},
        {"HUX_BlendOperation", {Kind::Enum, [] { return Int(HUX_BLENDOPERATION_ADD); }, 0x6}},
        {"HUX_ScaleMode", {Kind::Enum, [] { return Int(HUX_ScaleModeNearest); }, HUX_ScaleModeBest + 1}},
        {"HUX_RendererFlip", {Kind::Enum, [] { return Int(HUX_FLIP_NONE); }, 0x4}},
        {"HUX_Scancode", {Kind::Enum, [] { return Int(4); }, HUX_NUM_SCANCODES}},
        // Floating point.
        {"float", {Kind::Real, [] { return Real(1.0); }}},
        {"double", {Kind::Real, [] { return Real(1.0); }}},
        // Records by value.
        {"HUX_JoystickGUID", {Kind::Record, JoystickGUID}},
        {"HUX_GUID", {Kind::Record, [] { return Ptr(Block()); }}},
        // Handles.
        {"HUX_Window *", {Kind::Pointer, Window, 0, ClosedWindow}},
        {"HUX_Surface *", {Kind::Pointer, Surface}},
        {"HUX_RWops *", {Kind::Pointer, [] { return Ptr(HUX_RWFromMem(Block(), (int)kBlockSize)); }}},
        {"HUX_Joystick *", {Kind::Pointer, [] { return Ptr(VirtualJoystick()); }, 0, ClosedJoystick}},
        {"HUX_GameController *", {Kind::Pointer, [] { return Ptr(VirtualController()); }, 0, ClosedController}},
        {"HUX_Haptic *", {Kind::Pointer, [] { return Ptr(HUX_HapticOpen(0)); }}},
        {"HUX_Sensor *", {Kind::Pointer, [] { return Ptr(HUX_SensorOpen(0)); }}},
        // No HID devices on the host: /dev/null stands in for a closed one.
        {"HUX_hid_device *", {Kind::Pointer, [] { return Ptr(NULL); }, 0, ClosedHidDevice}},
        {"HUX_Renderer *", {Kind::Pointer, [] { return Ptr(NULL); }}},  // no renderer in this build
        {"HUX_Texture *", {Kind::Pointer, [] { return Ptr(NULL); }}},
        {"HUX_GLContext", {Kind::Pointer, [] { return Ptr(NULL); }}},
        {"HUX_MetalView", {Kind::Pointer, [] { return Ptr(NULL); }}},
        {"VkInstance", {Kind::Pointer, [] { return Ptr(NULL); }}},
        {"HUX_Cursor *", {Kind::Pointer, Cursor}},
        {"HUX_AudioStream *",
         {Kind::Pointer, [] { return Ptr(HUX_NewAudioStream(HUX_AUDIO_S16, 2, 44100, HUX_AUDIO_F32, 2, 48000)); }}},
        {"HUX_Thread *", {Kind::Pointer, [] { return Ptr(HUX_CreateThread(ReturnZero, "sweep", NULL)); }}},
        {"HUX_Mutex *", {Kind::Pointer, [] { return Ptr(HUX_CreateMutex()); }}},
        {"HUX_Semaphore *", {Kind::Pointer, [] { return Ptr(HUX_CreateSemaphore(1)); }}},
        {"HUX_Cond *", {Kind::Pointer, [] { return Ptr(HUX_CreateCond()); }}},
        {"HUX_PixelFormat *", {Kind::Pointer, [] { return Ptr(HUX_AllocFormat(HUX_PIXELFORMAT_INDEX8)); }}},
        {"const HUX_PixelFormat *", {Kind::Pointer, [] { return Ptr(HUX_AllocFormat(HUX_PIXELFORMAT_ARGB8888)); }}},
        {"HUX_Palette *", {Kind::Pointer, [] { return Ptr(HUX_AllocPalette(256)); }}},
        {"FILE *", {Kind::Pointer, [] { return Ptr(fopen("/dev/null", "rb")); }}},
        {"HUX_iconv_t", {Kind::Iconv, [] { return Ptr(HUX_iconv_open("UTF-8", "UTF-8")); }}},
        // Records.
        {"const HUX_Point *", {Kind::Point, Point}},
        {"const HUX_Rect *", {Kind::Pointer, Rect}},
        {"HUX_Rect *", {Kind::Pointer, Rect}},
        {"const HUX_FRect *", {Kind::Pointer, FRect}},
        {"HUX_FRect *", {Kind::Pointer, FRect}},
        {"HUX_AudioSpec *", {Kind::Pointer, AudioSpec}},
        {"const HUX_AudioSpec *", {Kind::Pointer, AudioSpec}},
        {"HUX_AssertData *", {Kind::Pointer, AssertData}},
        {"const HUX_VirtualJoystickDesc *", {Kind::Pointer, VirtualDesc}},
        {"HUX_SysWMinfo *", {Kind::Pointer, WMInfo}},
        // Texts.
        {"const char *", {Kind::Pointer, [] { return Ptr("a"); }}},
        {"const wchar_t *", {Kind::Pointer, [] { return Ptr(L"a"); }}},
        // Functions.
        {"HUX_ThreadFunction", {Kind::Pointer, [] { return Fn(ReturnZero); }}},
        {"HUX_TimerCallback", {Kind::Pointer, [] { return Fn(TimerAgain); }}},
        {"HUX_EventFilter", {Kind::Pointer, [] { return Fn(KeepEvent); }}},
        {"HUX_HintCallback", {Kind::Pointer, [] { return Fn(HintSeen); }}},
        {"HUX_LogOutputFunction", {Kind::Pointer, [] { return Fn(LogNothing); }}},
        {"HUX_CompareCallback", {Kind::Pointer, [] { return Fn(Compare); }}},
        {"HUX_HitTest", {Kind::Pointer, [] { return Fn(HitNormal); }}},
        {"HUX_TLSDestructorCallback", {Kind::Pointer, [] { return Fn(DestroyNothing); }}},
        {"HUX_AssertionHandler", {Kind::Pointer, [] { return Fn(AnswerIgnore); }}},
        {"HUX_malloc_func", {Kind::Pointer, [] { return Fn(Malloc); }}},
        {"HUX_calloc_func", {Kind::Pointer, [] { return Fn(Calloc); }}},
        {"HUX_realloc_func", {Kind::Pointer, [] { return Fn(Realloc); }}},
        {"HUX_free_func", {Kind::Pointer, [] { return Fn(Free); }}},
    };
    return rows;
}

// Valid values that a parameter's name asks for, before its type's: numbers
// and texts by "TYPE NAME", objects by "FUNCTION.NAME".
const std::map<std::string, int64_t> &NamedNumbers()
{
    // The type is part of the key because one name can mean two things: src_format is a pixel
    // format as uint32_t and an audio format as uint16_t. The pitch of 32 is 8 pixels times 4
    // bytes. inbytesleft is 1 because the default text "a" has one byte before its terminator,
    // while the size_t row would give 16. A change to the image size has to be made in all of
    // these rows together.
    static const std::map<std::string, int64_t> rows = {
        // An 8x8 image of 4-byte pixels.
        {"int w", 8},
        {"int h", 8},
        {"int width", 8},
        {"int height", 8},
        {"int depth", 32},
        {"int bpp", 32},
        {"int pitch", 32},
        {"int src_pitch", 32},
        {"int dst_pitch", 32},
        {"uint32_t format", HUX_PIXELFORMAT_ARGB8888},
        {"uint32_t pixel_format", HUX_PIXELFORMAT_ARGB8888},
        {"uint32_t src_format", HUX_PIXELFORMAT_ARGB8888},
        {"uint32_t dst_format", HUX_PIXELFORMAT_ARGB8888},
        // Flags, positions, indices and waits from 0.
        {"uint32_t flags", 0},
        {"int x", 0},
        {"int y", 0},
        {"int device_index", 0},
        {"int joystick_index", 0},
        {"int displayIndex", 0},
        {"int index", 0},
        {"int modeIndex", 0},
        {"int mapping_index", 0},
        {"int category", 0},
        {"int iscapture", 0},
        {"int whence", HUX_RW_SEEK_SET},
        {"int timeout", 0},
        {"uint32_t timeout", 0},
        {"uint32_t ms", 0},
        // Numbers of their own kind.
        {"int radix", 10},
        {"int base", 10},
        {"int volume", HUX_MIX_MAXVOLUME},
        {"int src_rate", 44100},
        {"int dst_rate", 48000},
        {"uint8_t src_channels", 2},
        {"uint8_t dst_channels", 2},
        {"uint16_t src_format", HUX_AUDIO_S16},
        {"uint16_t dst_format", HUX_AUDIO_F32},
        {"uint32_t type", HUX_USEREVENT},
        {"uint32_t maxType", UINT32_MAX},
        // Counts within the valid records and texts.
        {"int ncolors", 16},
        {"int cbGUID", 33},
        {"int size", 16},
        {"int len", 16},
        {"uint32_t len", 16},
        {"int maxlen", 16},
        {"int num_values", 3},
        {"size_t inbytesleft", 1},
    };
    return rows;
}

const std::map<std::string, const char *> &NamedTexts()
{
    // The keys carry a space on both sides of the star, since the lookup joins the type "const
    // char *", a space and the name. Texts not listed here get "a" from their type's row.
    static const std::map<std::string, const char *> rows = {
        {"const char * mode", "rb"},        {"const char * tocode", "UTF-8"},   {"const char * fromcode", "UTF-8"},
        {"const char * name", "HUX_SWEEP"}, {"const char * file", "/dev/null"}, {"const char * sofile", "libm.so.6"},
    };
    return rows;
}

// Blocks of the right allocator, objects of the right kind.
const std::map<std::string, hux_sweep_word (*)()> &NamedObjects()
{
    // Keyed by function, because type and name are not enough: HUX_realloc and HUX_SIMDRealloc
    // both call their block mem, but each needs one from its own allocator.
    static const std::map<std::string, hux_sweep_word (*)()> rows = {
        {"HUX_realloc.mem", [] { return Ptr(HUX_malloc(16)); }},
        {"HUX_SIMDRealloc.mem", [] { return Ptr(HUX_SIMDAlloc(16)); }},
        {"HUX_LoadFunction.handle", [] { return Ptr(HUX_LoadObject("libm.so.6")); }},
        // The calling thread, never another process's.
        {"HUX_LinuxSetThreadPriority.threadID", [] { return Int(gettid()); }},
        {"HUX_LinuxSetThreadPriorityAndPolicy.threadID", [] { return Int(gettid()); }},
        {"HUX_CondWait.mutex", LockedMutex},  // a wait unlocks it
        {"HUX_CondWaitTimeout.mutex", LockedMutex},
    };
    return rows;
}

}  // namespace

void Keep(int64_t word)
{
    // Zero is skipped, as it points to nothing. Other words are stored unexamined, so a call's
    // plain integer result may be in the list too; that does no harm, because nothing follows or
    // frees the entries.
    if (word) kept->push_back(word);
}

bool BadValues(const std::string &type, std::vector<Value> &out)
{
    // An exact row comes before the general pointer rule, so "const HUX_Point *" gets the far
    // points as well as NULL.
    const auto row = Types().find(type);
    if (row != Types().end()) {
        Bad(row->second.kind, row->second.past_last, row->second.closed, out);
        return true;
    }
    // Pointer types without a row get NULL as their only bad value. Handle types whose name has no
    // star, such as HUX_GLContext, would miss this test and so need a row. On false, out is left
    // as it was.
    if (!type.empty() && type.back() == '*') {
        Bad(Kind::Pointer, 0, nullptr, out);
        return true;
    }
    return false;
}

hux_sweep_word ValidArgument(const hux_sweep_function &f, int param)
{
    const hux_sweep_param &p = f.params[param];
    // The most specific source wins: first the function and parameter, then the type and name as a
    // number or a text, and last the type alone. For HUX_realloc the key "HUX_realloc.mem" is
    // found here, so the type's row is never looked at.
    const auto object = NamedObjects().find(std::string(f.name) + "." + p.name);
    if (object != NamedObjects().end()) return object->second();
    // A parameter of type "const char *" named mode gives "const char * mode" and so "rb"; an "int
    // w" gives 8, where the int row would give 1.
    const std::string key = std::string(p.type) + " " + p.name;
    const auto number = NamedNumbers().find(key);
    if (number != NamedNumbers().end()) return Int(number->second);
    const auto text = NamedTexts().find(key);
    if (text != NamedTexts().end()) return Ptr(text->second);
    const auto row = Types().find(p.type);
    // A row may yield NULL, as the renderer and texture rows do, and that is passed on as it is;
    // the zeroed block is used only when there is no row.
    return row != Types().end() ? row->second.valid() : Ptr(Block());
}

}  // namespace hux_sweep
