// A video driver for tests that fills every operation but the GL, Vulkan and
// Metal ones, logs each call, answers from a configuration, and reports
// window events the way a window manager would. EnableGL and EnableVulkan
// fill the GL and Vulkan operations too. It starts through the video core's
// own start and stop steps.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "HUX_internal.h"
#include "events/HUX_events_c.h"
#include "video/HUX_sysvideo.h"
#include "video/HUX_vulkan_internal.h"
#include "events/HUX_keyboard_c.h"
#include "events/HUX_mouse_c.h"

namespace hux_test {

// Parameters run width, height, refresh, format, while the struct starts with the format.
// Mode(1024, 768) is 1024x768 at 60 Hz in RGB888 with null driverdata.
inline HUX_DisplayMode Mode(int w, int h, int refresh = 60, uint32_t format = HUX_PIXELFORMAT_RGB888)
{
    // The braces fill the fields by position, so a change to the field order of HUX_DisplayMode
    // must be matched here.
    return HUX_DisplayMode{format, w, h, refresh, nullptr};
}

// One display of the configuration. VideoInit reads the name, the desktop mode and the modes once
// at start; the lazy modes and the optional answers are read on each call. Entry i of displays
// belongs to display i of the device, so entries must keep their order while the driver runs.
struct DisplaySpec {
    const char *name = nullptr;
    HUX_DisplayMode desktop = Mode(1024, 768);
    // When false, the mode is still set as the display's desktop and current mode; VideoInit only
    // leaves out adding it to the mode list.
    bool list_desktop = true;                 // the desktop mode is listed at start
    std::vector<HUX_DisplayMode> modes;       // listed at start
    std::vector<HUX_DisplayMode> lazy_modes;  // listed by GetDisplayModes on demand
    // When empty, the operation returns -1 and sets no error text; usable works the same way.
    std::optional<HUX_Rect> bounds;           // GetDisplayBounds answers this
    std::optional<HUX_Rect> usable;           // GetDisplayUsableBounds answers this
    // In the order ddpi, hdpi, vdpi. When empty, the operation fails with the error "no DPI".
    std::optional<std::array<float, 3>> dpi;  // GetDisplayDPI answers this
};

// What a foreign window passed to HUX_CreateWindowFrom looks like.
struct NativeWindow {
    // CreateWindowFrom casts the caller's pointer to this type unchecked and copies the four
    // values into the window, so a test must pass a NativeWindow or null.
    int x, y, w, h;
};

// The device's driverdata points back to this object. The operations are lambdas without captures,
// as plain C function pointers require, and find the object through Self, or through Current when
// their signature has no device. Most of them log a line first and then answer from the public
// fields or from results, so a call that is made to fail still shows in the log.
class RecordingVideo {
public:
    // Only builds the device; nothing runs until Start, which leaves time to change the
    // configuration or to enable GL and Vulkan.
    RecordingVideo()
    {
        // Zeroed memory keeps each operation that Fill does not set at null. The block comes from
        // the library's allocator because Delete gives it back with HUX_free.
        device_ = (HUX_VideoDevice *)HUX_calloc(1, sizeof(HUX_VideoDevice));
        device_->name = "recording";
        // Set before any operation can run, since Self reads it on each call. The object must stay
        // at this address as long as the device lives.
        device_->driverdata = this;
        device_->wakeup_lock = HUX_CreateMutex();
        Fill(device_);
    }
    // A device that is still the current one is stopped through the core. Delete sets device_ to
    // null, so the second test frees only a device that was never started or that the stop did not
    // delete.
    ~RecordingVideo()
    {
        if (device_ && HUX_GetVideoDevice() == device_) HUX_VideoQuit();
        if (device_) Delete(device_);
    }
    // A copy would hold the same device_ while driverdata still pointed at the source, and both
    // destructors would try to free it.
    RecordingVideo(const RecordingVideo &) = delete;
    RecordingVideo &operator=(const RecordingVideo &) = delete;

    // Configuration, read when the core calls.
    std::vector<DisplaySpec> displays = {DisplaySpec{}};
    int video_init_result = 0;           // < 0 fails VideoInit with "recorded start failed" after the displays
    // The key is the operation's name as it appears in the log. Setting results["CreateWindow"] =
    // -1 makes that call fail with the error "CreateWindow failed".
    std::map<std::string, int> results;  // result of an int operation by name; 0 when absent
    int window_display_index = -1;       // GetWindowDisplayIndex answer
    HUX_SYSWM_TYPE wm_subsystem = HUX_SYSWM_X11;
    // When true, GetWindowGammaRamp fails with "no gamma" and leaves the caller's ramp untouched.
    bool gamma_read_fails = false;
    uint16_t gamma_first = 0;  // ramp entry i of GetWindowGammaRamp is gamma_first + i
    // Handed back by ShowMessageBox only when its result is 0. It is not checked against the
    // buttons of the box.
    int messagebox_button = 7;

    // GL: contexts are the numbers 1, 2, ... as pointers; GL_GetProcAddress
    // answers from gl_procs.
    std::map<std::string, void *> gl_procs;
    // GL_GetSwapInterval answers this. A successful GL_SetSwapInterval overwrites it, so a test
    // can preset it or read it back.
    int swap_interval = 0;
    std::optional<std::array<int, 3>> default_profile;  // GL_DefaultProfileConfig: mask, major, minor
    // Vulkan: the instance extensions of every window.
    std::vector<const char *> vulkan_extensions = {"VK_KHR_surface", "VK_KHR_recording_surface"};

    // Writes into the live device, so it must not be called once the device is deleted; the same
    // holds for EnableVulkan.
    void EnableGL() { FillGL(device_); }
    void EnableVulkan() { FillVulkan(device_); }

    // Null once the device has been deleted.
    HUX_VideoDevice *device() { return device_; }
    // The core's start with this device in place of a driver choice.
    int Start() { return HUX_VideoInitWithDevice(device_); }
    // Turns true when Delete has run, which lets a test check that the core released the device.
    bool deleted() const { return device_ == nullptr; }

    // The calls so far, and with Take() the log is emptied.
    const std::vector<std::string> &calls() const { return calls_; }
    // The swap hands over the whole log and leaves an empty one, so the next Take returns only
    // what was called in between. Counters and records such as pumps and updates are not reset.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(calls_);
        return out;
    }
    // The logged calls of one operation.
    std::vector<std::string> Calls(const std::string &op) const
    {
        std::vector<std::string> out;
        for (const std::string &c : calls_) {
            // Matches the bare name or the name followed by a space. Asking for "CreateWindow"
            // finds "CreateWindow 1 0 0 640 480" but not "CreateWindowFrom 1", where an F follows
            // the name.
            if (c == op || c.rfind(op + " ", 0) == 0) out.push_back(c);
        }
        return out;
    }
    int Count(const std::string &op) const { return (int)Calls(op).size(); }

    // PumpEvents is counted here instead of logged, so pumping does not add lines between the
    // calls a test compares.
    int pumps = 0;
    // Filled by GetDisplayBounds in place of a log line, also when the display has no bounds to
    // answer. Calls("GetDisplayBounds") therefore finds nothing.
    std::vector<int> bounds_queries;  // displays whose bounds were asked for
    // This and the next two stay -1 until ShowMessageBox runs, and then hold what the core
    // reported during the latest box.
    int messagebox_count_inside = -1;
    int cursor_inside = -1;    // cursor shown while the box was up
    int relative_inside = -1;  // relative mouse mode while the box was up
    // Two separate stores. Each Has operation is true exactly when its string is not empty, so
    // setting an empty text reads as having none.
    std::string clipboard, primary;
    // Pixels handed out by CreateWindowFramebuffer, by window id.
    std::map<uint32_t, std::vector<uint32_t>> framebuffers;
    // One entry for each UpdateWindowFramebuffer call, with copies of its rectangles, also for
    // calls that are made to fail.
    std::vector<std::vector<HUX_Rect>> updates;

private:
    // Valid only for a device made by this class, because driverdata is cast without a check.
    static RecordingVideo *Self(HUX_VideoDevice *d) { return (RecordingVideo *)d->driverdata; }
    // For callbacks that receive no device, such as those of the mouse, the shaper and the hit
    // test. It needs this driver to be the core's current device.
    static RecordingVideo *Current() { return Self(HUX_GetVideoDevice()); }

    // Joins the name and the arguments with single spaces: Log("SetWindowSize", 1, 640, 480)
    // stores "SetWindowSize 1 640 480". Text is not quoted, so a title with spaces runs on in the
    // line.
    template <typename... Args>
    void Log(const char *op, Args... args)
    {
        std::ostringstream line;
        line << op;
        ((line << " " << args), ...);
        calls_.push_back(line.str());
    }
    // Turns the configured number into an answer: 0 when the name is absent, a value of 0 or more
    // as it is, and for a negative one an error. With -5 configured the caller gets what
    // HUX_SetError returns, not -5 itself.
    int Result(const char *op)
    {
        auto it = results.find(op);
        if (it == results.end() || it->second >= 0) return it == results.end() ? 0 : it->second;
        return HUX_SetError("%s failed", op);
    }

    // Runs as the device's DeleteDevice and from the destructor. The owner is fetched first
    // because driverdata is gone once the device is freed, and clearing device_ keeps the
    // destructor from freeing it again.
    static void Delete(HUX_VideoDevice *d)
    {
        RecordingVideo *self = Self(d);
        HUX_DestroyMutex(d->wakeup_lock);
        HUX_free(d);
        self->device_ = nullptr;
    }

    // Adds the configured displays in order and then installs the mouse callbacks, so display i of
    // the core lines up with entry i of displays.
    static int VideoInit(HUX_VideoDevice *d)
    {
        RecordingVideo *self = Self(d);
        self->Log("VideoInit");
        for (const DisplaySpec &spec : self->displays) {
            HUX_VideoDisplay display;
            // The local struct starts with indeterminate contents, so it is cleared before the few
            // fields below are set.
            HUX_zero(display);
            display.name = (char *)spec.name;
            display.desktop_mode = spec.desktop;
            display.current_mode = spec.desktop;
            display.driverdata = HUX_malloc(8);  // the core frees it at stop
            const int index = HUX_AddVideoDisplay(&display, HUX_FALSE);
            if (index < 0) {
                // The core did not take the display, so its driverdata still belongs to this
                // function and would leak.
                HUX_free(display.driverdata);
                return -1;
            }
            // Modes go to the entry in the device's array, not to the local display, which is gone
            // after this pass. The desktop mode comes first, then the others in the order given.
            if (spec.list_desktop) HUX_AddDisplayMode(&d->displays[index], &spec.desktop);
            for (const HUX_DisplayMode &mode : spec.modes) HUX_AddDisplayMode(&d->displays[index], &mode);
        }
        // The pointer operations of the mouse state, as a window system gives them.
        HUX_Mouse *mouse = HUX_GetMouse();
        // Answers 0 whatever results holds; this name is not looked up there.
        mouse->SetRelativeMouseMode = [](HUX_bool on) {
            Current()->Log("SetRelativeMouseMode", on);
            return 0;
        };
        mouse->WarpMouse = [](HUX_Window *w, int x, int y) { Current()->Log("WarpMouse", w->id, x, y); };
        // Tested last, so a failed start leaves the mouse callbacks installed as well.
        if (self->video_init_result < 0) return HUX_SetError("recorded start failed");
        return 0;
    }

    // Pointer distance within the device's array, so &d->displays[1] gives 1. The pointer must be
    // to an element of that array; a copy of a display has no index.
    static int DisplayIndex(HUX_VideoDevice *d, HUX_VideoDisplay *display) { return (int)(display - d->displays); }

    // Installs the operations that do not depend on GL or Vulkan. Handlers that change the
    // window's state in the core do so by sending an event or setting the focus; most others only
    // log and answer.
    static void Fill(HUX_VideoDevice *d)
    {
        d->VideoInit = VideoInit;
        d->VideoQuit = [](HUX_VideoDevice *d) { Self(d)->Log("VideoQuit"); };
        d->ResetTouch = [](HUX_VideoDevice *d) { Self(d)->Log("ResetTouch"); };
        d->GetDisplayBounds = [](HUX_VideoDevice *d, HUX_VideoDisplay *display, HUX_Rect *rect) {
            RecordingVideo *self = Self(d);
            const int index = DisplayIndex(d, display);
            self->bounds_queries.push_back(index);
            const auto &bounds = self->displays[index].bounds;
            if (!bounds) return -1;
            *rect = *bounds;
            return 0;
        };
        d->GetDisplayUsableBounds = [](HUX_VideoDevice *d, HUX_VideoDisplay *display, HUX_Rect *rect) {
            RecordingVideo *self = Self(d);
            const auto &usable = self->displays[DisplayIndex(d, display)].usable;
            if (!usable) return -1;
            *rect = *usable;
            return 0;
        };
        d->GetDisplayDPI = [](HUX_VideoDevice *d, HUX_VideoDisplay *display, float *ddpi, float *hdpi, float *vdpi) {
            const auto &dpi = Self(d)->displays[DisplayIndex(d, display)].dpi;
            if (!dpi) return HUX_SetError("no DPI");
            // Each output may be null on its own, so a caller can ask for just one of the three
            // values.
            if (ddpi) *ddpi = (*dpi)[0];
            if (hdpi) *hdpi = (*dpi)[1];
            if (vdpi) *vdpi = (*dpi)[2];
            return 0;
        };
        // Logs each request, so a test can see when and how often the core asks for the modes it
        // was not given at start.
        d->GetDisplayModes = [](HUX_VideoDevice *d, HUX_VideoDisplay *display) {
            RecordingVideo *self = Self(d);
            const int index = DisplayIndex(d, display);
            self->Log("GetDisplayModes", index);
            for (const HUX_DisplayMode &mode : self->displays[index].lazy_modes) HUX_AddDisplayMode(display, &mode);
        };
        // The mode is logged as one word such as "1024x768@60". The driver keeps no record of it
        // and leaves the display's fields alone.
        d->SetDisplayMode = [](HUX_VideoDevice *d, HUX_VideoDisplay *display, HUX_DisplayMode *mode) {
            RecordingVideo *self = Self(d);
            self->Log("SetDisplayMode", DisplayIndex(d, display),
                      std::to_string(mode->w) + "x" + std::to_string(mode->h) + "@" +
                          std::to_string(mode->refresh_rate));
            return self->Result("SetDisplayMode");
        };

        d->CreateWindow = [](HUX_VideoDevice *d, HUX_Window *w) {
            Self(d)->Log("CreateWindow", w->id, w->x, w->y, w->w, w->h);
            return Self(d)->Result("CreateWindow");
        };
        // The line holds only the id, as it is written before the geometry is known. The native
        // values are copied even when the configured result is a failure; null data leaves the
        // window as it was.
        d->CreateWindowFrom = [](HUX_VideoDevice *d, HUX_Window *w, const void *data) {
            Self(d)->Log("CreateWindowFrom", w->id);
            const NativeWindow *native = (const NativeWindow *)data;
            if (native) {
                w->x = native->x;
                w->y = native->y;
                w->w = native->w;
                w->h = native->h;
            }
            return Self(d)->Result("CreateWindowFrom");
        };
        d->SetWindowTitle = [](HUX_VideoDevice *d, HUX_Window *w) { Self(d)->Log("SetWindowTitle", w->id, w->title); };
        d->SetWindowIcon = [](HUX_VideoDevice *d, HUX_Window *w, HUX_Surface *icon) {
            Self(d)->Log("SetWindowIcon", w->id, icon->w, icon->h);
        };
        d->SetWindowPosition = [](HUX_VideoDevice *d, HUX_Window *w) {
            Self(d)->Log("SetWindowPosition", w->id, w->x, w->y);
        };
        d->SetWindowSize = [](HUX_VideoDevice *d, HUX_Window *w) { Self(d)->Log("SetWindowSize", w->id, w->w, w->h); };
        d->SetWindowMinimumSize = [](HUX_VideoDevice *d, HUX_Window *w) {
            Self(d)->Log("SetWindowMinimumSize", w->id, w->min_w, w->min_h);
        };
        d->SetWindowMaximumSize = [](HUX_VideoDevice *d, HUX_Window *w) {
            Self(d)->Log("SetWindowMaximumSize", w->id, w->max_w, w->max_h);
        };
        // Four different numbers, so swapped outputs show up in a test. They are written even when
        // the configured result is a failure.
        d->GetWindowBordersSize = [](HUX_VideoDevice *d, HUX_Window *w, int *top, int *left, int *bottom, int *right) {
            Self(d)->Log("GetWindowBordersSize", w->id);
            *top = 1;
            *left = 2;
            *bottom = 3;
            *right = 4;
            return Self(d)->Result("GetWindowBordersSize");
        };
        // Acts as a display with two pixels per window unit: a 640x480 window answers 1280x960.
        // The call is not logged.
        d->GetWindowSizeInPixels = [](HUX_VideoDevice *, HUX_Window *w, int *pw, int *ph) {
            *pw = 2 * w->w;
            *ph = 2 * w->h;
        };
        d->SetWindowOpacity = [](HUX_VideoDevice *d, HUX_Window *w, float opacity) {
            Self(d)->Log("SetWindowOpacity", w->id, opacity);
            return Self(d)->Result("SetWindowOpacity");
        };
        d->SetWindowModalFor = [](HUX_VideoDevice *d, HUX_Window *modal, HUX_Window *parent) {
            Self(d)->Log("SetWindowModalFor", modal->id, parent->id);
            return Self(d)->Result("SetWindowModalFor");
        };
        d->SetWindowInputFocus = [](HUX_VideoDevice *d, HUX_Window *w) {
            Self(d)->Log("SetWindowInputFocus", w->id);
            // Focus moves through the core right away, before the configured result is looked up,
            // so it also moves when the call reports failure.
            HUX_SetKeyboardFocus(w);
            return Self(d)->Result("SetWindowInputFocus");
        };
        d->ShowWindow = [](HUX_VideoDevice *d, HUX_Window *w) { Self(d)->Log("ShowWindow", w->id); };
        d->HideWindow = [](HUX_VideoDevice *d, HUX_Window *w) { Self(d)->Log("HideWindow", w->id); };
        d->RaiseWindow = [](HUX_VideoDevice *d, HUX_Window *w) { Self(d)->Log("RaiseWindow", w->id); };
        d->MaximizeWindow = [](HUX_VideoDevice *d, HUX_Window *w) {
            Self(d)->Log("MaximizeWindow", w->id);
            // Reports the new state at once from inside the request, as do minimize and restore
            // below, so the event is sent before the core's call returns.
            HUX_SendWindowEvent(w, HUX_WINDOWEVENT_MAXIMIZED, 0, 0);
        };
        d->MinimizeWindow = [](HUX_VideoDevice *d, HUX_Window *w) {
            Self(d)->Log("MinimizeWindow", w->id);
            HUX_SendWindowEvent(w, HUX_WINDOWEVENT_MINIMIZED, 0, 0);
        };
        d->RestoreWindow = [](HUX_VideoDevice *d, HUX_Window *w) {
            Self(d)->Log("RestoreWindow", w->id);
            HUX_SendWindowEvent(w, HUX_WINDOWEVENT_RESTORED, 0, 0);
        };
        d->SetWindowBordered = [](HUX_VideoDevice *d, HUX_Window *w, HUX_bool on) {
            Self(d)->Log("SetWindowBordered", w->id, on);
        };
        d->SetWindowResizable = [](HUX_VideoDevice *d, HUX_Window *w, HUX_bool on) {
            Self(d)->Log("SetWindowResizable", w->id, on);
        };
        d->SetWindowAlwaysOnTop = [](HUX_VideoDevice *d, HUX_Window *w, HUX_bool on) {
            Self(d)->Log("SetWindowAlwaysOnTop", w->id, on);
        };
        d->SetWindowFullscreen = [](HUX_VideoDevice *d, HUX_Window *w, HUX_VideoDisplay *display, HUX_bool on) {
            Self(d)->Log("SetWindowFullscreen", w->id, DisplayIndex(d, display), on);
        };
        d->SetWindowGammaRamp = [](HUX_VideoDevice *d, HUX_Window *w, const uint16_t *ramp) {
            // The ramp holds three channels of 256 entries in a row. The line shows the first
            // entry of each channel, then the last entry of the first channel, in that order.
            Self(d)->Log("SetWindowGammaRamp", w->id, ramp[0], ramp[256], ramp[512], ramp[255]);
            return Self(d)->Result("SetWindowGammaRamp");
        };
        d->GetWindowGammaRamp = [](HUX_VideoDevice *d, HUX_Window *w, uint16_t *ramp) {
            RecordingVideo *self = Self(d);
            self->Log("GetWindowGammaRamp", w->id);
            if (self->gamma_read_fails) return HUX_SetError("no gamma");
            // Covers all 3 * 256 = 768 entries, and the sum is cut to 16 bits. From gamma_first =
            // 65000, entry 600 is 65600 - 65536 = 64.
            for (int i = 0; i < 768; ++i) ramp[i] = (uint16_t)(self->gamma_first + i);
            return 0;
        };
        d->GetWindowICCProfile = [](HUX_VideoDevice *d, HUX_Window *w, size_t *size) {
            Self(d)->Log("GetWindowICCProfile", w->id);
            *size = 3;
            // A fresh heap copy for each call, which the caller then owns. The size of 3 leaves
            // out the terminating zero.
            return (void *)HUX_strdup("icc");
        };
        d->GetWindowDisplayIndex = [](HUX_VideoDevice *d, HUX_Window *) { return Self(d)->window_display_index; };
        d->SetWindowMouseRect = [](HUX_VideoDevice *d, HUX_Window *w) {
            // The rectangle is not an argument, so it is read from the window as it stands at the
            // time of the call.
            const HUX_Rect &r = w->mouse_rect;
            Self(d)->Log("SetWindowMouseRect", w->id, r.x, r.y, r.w, r.h);
        };
        d->SetWindowMouseGrab = [](HUX_VideoDevice *d, HUX_Window *w, HUX_bool on) {
            Self(d)->Log("SetWindowMouseGrab", w->id, on);
        };
        d->SetWindowKeyboardGrab = [](HUX_VideoDevice *d, HUX_Window *w, HUX_bool on) {
            Self(d)->Log("SetWindowKeyboardGrab", w->id, on);
        };
        d->DestroyWindow = [](HUX_VideoDevice *d, HUX_Window *w) {
            RecordingVideo *self = Self(d);
            self->Log("DestroyWindow", w->id);
            // Frees the window's shaper, if it has one, so a shaper pointer must not be used after
            // its window is destroyed. The framebuffer has its own destroy operation.
            self->shapers_.erase(w);
        };
        d->CreateWindowFramebuffer = [](HUX_VideoDevice *d, HUX_Window *w, uint32_t *format, void **pixels,
                                        int *pitch) {
            RecordingVideo *self = Self(d);
            self->Log("CreateWindowFramebuffer", w->id, w->w, w->h);
            // Returns before anything is touched, so a failure leaves an earlier buffer and the
            // outputs as they were.
            if (const int result = self->Result("CreateWindowFramebuffer")) return result;
            std::vector<uint32_t> &buffer = self->framebuffers[w->id];
            // The product is formed in size_t to avoid int overflow. Refilling clears the pixels
            // and may move them, so a pointer from an earlier call for this window is no longer
            // valid. A row of 640 pixels has a pitch of 640 * 4 = 2560 bytes.
            buffer.assign((size_t)w->w * w->h, 0);
            *format = HUX_PIXELFORMAT_RGB888;
            *pixels = buffer.data();
            *pitch = w->w * 4;
            return 0;
        };
        d->UpdateWindowFramebuffer = [](HUX_VideoDevice *d, HUX_Window *w, const HUX_Rect *rects, int count) {
            RecordingVideo *self = Self(d);
            self->Log("UpdateWindowFramebuffer", w->id, count);
            // Copies the rectangles, since the caller's array need not outlive the call. A count
            // of 0 still adds an empty entry.
            self->updates.emplace_back(rects, rects + count);
            return self->Result("UpdateWindowFramebuffer");
        };
        d->DestroyWindowFramebuffer = [](HUX_VideoDevice *d, HUX_Window *w) {
            Self(d)->Log("DestroyWindowFramebuffer", w->id);
            // Frees the pixels, so the pointer handed out for this window must not be used
            // afterwards.
            Self(d)->framebuffers.erase(w->id);
        };
        d->OnWindowEnter = [](HUX_VideoDevice *d, HUX_Window *w) { Self(d)->Log("OnWindowEnter", w->id); };
        d->FlashWindow = [](HUX_VideoDevice *d, HUX_Window *w, HUX_FlashOperation operation) {
            Self(d)->Log("FlashWindow", w->id, (int)operation);
            return Self(d)->Result("FlashWindow");
        };

        d->CreateShaper = [](HUX_Window *w) {
            RecordingVideo *self = Current();
            self->Log("CreateShaper", w->id);
            // Any configured value but 0 gives null. The cast is needed because both returns of
            // the lambda must have the same type.
            if (self->Result("CreateShaper")) return (HUX_WindowShaper *)nullptr;
            auto shaper = std::make_unique<HUX_WindowShaper>();
            HUX_zerop(shaper.get());
            shaper->window = w;
            // The map owns the shaper and the core gets a plain pointer. A second shaper for the
            // same window replaces and frees the first.
            return (self->shapers_[w] = std::move(shaper)).get();
        };
        d->SetWindowShape = [](HUX_WindowShaper *shaper, HUX_Surface *shape, HUX_WindowShapeMode *mode) {
            // A null mode is logged as -1. The window comes from the shaper, where CreateShaper
            // stored it.
            Current()->Log("SetWindowShape", shaper->window->id, shape->w, shape->h, mode ? mode->mode : -1);
            return Current()->Result("SetWindowShape");
        };
        d->ResizeWindowShape = [](HUX_Window *w) {
            Current()->Log("ResizeWindowShape", w->id);
            return 0;
        };
        d->GetWindowWMInfo = [](HUX_VideoDevice *d, HUX_Window *w, HUX_SysWMinfo *info) {
            Self(d)->Log("GetWindowWMInfo", w->id);
            info->subsystem = Self(d)->wm_subsystem;
            // True only for a result of 0, so a positive value in results also means failure here.
            // The subsystem is filled in either way.
            return (HUX_bool)(Self(d)->Result("GetWindowWMInfo") == 0);
        };

        d->WaitEventTimeout = [](HUX_VideoDevice *d, int timeout) { return Self(d)->Wait(timeout); };
        // The window is ignored: wake-ups are counted for the whole driver, not for each window.
        d->SendWakeupEvent = [](HUX_VideoDevice *d, HUX_Window *) { Self(d)->Wake(); };
        d->PumpEvents = [](HUX_VideoDevice *d) { ++Self(d)->pumps; };
        d->SuspendScreenSaver = [](HUX_VideoDevice *d) {
            // Logs the device's flag as it is at this moment, so the line tells whether the saver
            // was being suspended or allowed.
            Self(d)->Log("SuspendScreenSaver", d->suspend_screensaver);
            return 0;
        };
        d->StartTextInput = [](HUX_VideoDevice *d) { Self(d)->Log("StartTextInput"); };
        d->StopTextInput = [](HUX_VideoDevice *d) { Self(d)->Log("StopTextInput"); };
        d->SetTextInputRect = [](HUX_VideoDevice *d, const HUX_Rect *) { Self(d)->Log("SetTextInputRect"); };
        d->ClearComposition = [](HUX_VideoDevice *d) { Self(d)->Log("ClearComposition"); };
        d->IsTextInputShown = [](HUX_VideoDevice *) { return HUX_FALSE; };
        d->HasScreenKeyboardSupport = [](HUX_VideoDevice *) { return HUX_FALSE; };
        d->ShowScreenKeyboard = [](HUX_VideoDevice *d, HUX_Window *w) { Self(d)->Log("ShowScreenKeyboard", w->id); };
        d->HideScreenKeyboard = [](HUX_VideoDevice *d, HUX_Window *w) { Self(d)->Log("HideScreenKeyboard", w->id); };
        d->IsScreenKeyboardShown = [](HUX_VideoDevice *, HUX_Window *) { return HUX_FALSE; };

        d->SetClipboardText = [](HUX_VideoDevice *d, const char *text) {
            // Keeps its own copy, so the caller's text may go away. The text must not be null.
            Self(d)->clipboard = text;
            return 0;
        };
        // Hands out a heap copy that the caller owns, an empty string when nothing is stored.
        d->GetClipboardText = [](HUX_VideoDevice *d) { return HUX_strdup(Self(d)->clipboard.c_str()); };
        d->HasClipboardText = [](HUX_VideoDevice *d) { return (HUX_bool)!Self(d)->clipboard.empty(); };
        d->SetPrimarySelectionText = [](HUX_VideoDevice *d, const char *text) {
            Self(d)->primary = text;
            return 0;
        };
        d->GetPrimarySelectionText = [](HUX_VideoDevice *d) { return HUX_strdup(Self(d)->primary.c_str()); };
        d->HasPrimarySelectionText = [](HUX_VideoDevice *d) { return (HUX_bool)!Self(d)->primary.empty(); };

        // Writes one line for the box and then one "button" line for each button, so
        // Calls("button") lists them in order. The core's state is sampled before the result is
        // looked up and is therefore recorded for a failing box too.
        d->ShowMessageBox = [](HUX_VideoDevice *d, const HUX_MessageBoxData *data, int *buttonid) {
            RecordingVideo *self = Self(d);
            self->Log("ShowMessageBox", data->title, data->message, data->numbuttons);
            for (int i = 0; i < data->numbuttons; ++i) {
                const HUX_MessageBoxButtonData &b = data->buttons[i];
                self->Log("button", b.flags, b.buttonid, b.text);
            }
            self->messagebox_count_inside = HUX_GetMessageBoxCount();
            self->cursor_inside = HUX_ShowCursor(-1);
            self->relative_inside = HUX_GetRelativeMouseMode();
            // On failure the caller's button id is left unset.
            if (const int result = self->Result("ShowMessageBox")) return result;
            *buttonid = self->messagebox_button;
            return 0;
        };
        d->SetWindowHitTest = [](HUX_Window *w, HUX_bool enabled) {
            Current()->Log("SetWindowHitTest", w->id, enabled);
            return Current()->Result("SetWindowHitTest");
        };
        d->AcceptDragAndDrop = [](HUX_Window *w, HUX_bool accept) {
            Current()->Log("AcceptDragAndDrop", w->id, accept);
        };

        // Gives the core the means to free the device; deleted() reports when that has happened.
        d->DeleteDevice = Delete;
    }

    // Streaming a null char pointer is not allowed, so a null path gets a printable text before it
    // is logged.
    static std::string Path(const char *path) { return path ? path : "(default)"; }

    static void FillGL(HUX_VideoDevice *d)
    {
        d->GL_LoadLibrary = [](HUX_VideoDevice *d, const char *path) {
            Self(d)->Log("GL_LoadLibrary", Path(path));
            // A failed load returns before the driver path is written, so the configuration keeps
            // its earlier value.
            if (const int result = Self(d)->Result("GL_LoadLibrary")) return result;
            // The copy is cut to the size of the field and always terminated. Without a path a
            // fixed name is stored, so the field is not empty after a successful load.
            HUX_strlcpy(d->gl_config.driver_path, path ? path : "libGL.recording", sizeof(d->gl_config.driver_path));
            return 0;
        };
        d->GL_GetProcAddress = [](HUX_VideoDevice *d, const char *name) {
            RecordingVideo *self = Self(d);
            self->Log("GL_GetProcAddress", name);
            auto it = self->gl_procs.find(name);
            // A name the test did not register answers null, as for a function the library lacks.
            return it == self->gl_procs.end() ? nullptr : it->second;
        };
        d->GL_UnloadLibrary = [](HUX_VideoDevice *d) { Self(d)->Log("GL_UnloadLibrary"); };
        d->GL_CreateContext = [](HUX_VideoDevice *d, HUX_Window *w) {
            RecordingVideo *self = Self(d);
            self->Log("GL_CreateContext", w->id);
            if (self->Result("GL_CreateContext")) return (HUX_GLContext) nullptr;
            // Counting up before use keeps 0 free to mean no context. A failed call uses up no
            // number, and deleting a context does not release its number.
            return (HUX_GLContext)(intptr_t)++self->contexts_;
        };
        d->GL_MakeCurrent = [](HUX_VideoDevice *d, HUX_Window *w, HUX_GLContext context) {
            // A null window is logged as 0, so releasing the current context reads "GL_MakeCurrent
            // 0 0".
            Self(d)->Log("GL_MakeCurrent", w ? (int)w->id : 0, (intptr_t)context);
            return Self(d)->Result("GL_MakeCurrent");
        };
        d->GL_SetSwapInterval = [](HUX_VideoDevice *d, int interval) {
            Self(d)->Log("GL_SetSwapInterval", interval);
            // A failure keeps the earlier interval, so GL_GetSwapInterval goes on answering the
            // last one that was accepted.
            if (const int result = Self(d)->Result("GL_SetSwapInterval")) return result;
            Self(d)->swap_interval = interval;
            return 0;
        };
        d->GL_GetSwapInterval = [](HUX_VideoDevice *d) { return Self(d)->swap_interval; };
        d->GL_SwapWindow = [](HUX_VideoDevice *d, HUX_Window *w) {
            Self(d)->Log("GL_SwapWindow", w->id);
            return Self(d)->Result("GL_SwapWindow");
        };
        d->GL_DeleteContext = [](HUX_VideoDevice *d, HUX_GLContext context) {
            Self(d)->Log("GL_DeleteContext", (intptr_t)context);
        };
        d->GL_DefaultProfileConfig = [](HUX_VideoDevice *d, int *mask, int *major, int *minor) {
            RecordingVideo *self = Self(d);
            // Without a configured profile the outputs keep the values the caller put there.
            if (!self->default_profile) return;
            *mask = (*self->default_profile)[0];
            *major = (*self->default_profile)[1];
            *minor = (*self->default_profile)[2];
        };
    }

    static void FillVulkan(HUX_VideoDevice *d)
    {
        d->Vulkan_LoadLibrary = [](HUX_VideoDevice *d, const char *path) {
            Self(d)->Log("Vulkan_LoadLibrary", Path(path));
            if (const int result = Self(d)->Result("Vulkan_LoadLibrary")) return result;
            HUX_strlcpy(d->vulkan_config.loader_path, path ? path : "libvulkan.recording",
                        sizeof(d->vulkan_config.loader_path));
            d->vulkan_config.vkGetInstanceProcAddr = (void *)&FillVulkan;
            return 0;
        };
        d->Vulkan_UnloadLibrary = [](HUX_VideoDevice *d) { Self(d)->Log("Vulkan_UnloadLibrary"); };
        d->Vulkan_GetInstanceExtensions = [](HUX_VideoDevice *d, HUX_Window *, unsigned *count, const char **names) {
            const std::vector<const char *> &wanted = Self(d)->vulkan_extensions;
            // The helper gets the configured list and fills the caller's count and names from it.
            // The call is not logged.
            return HUX_Vulkan_GetInstanceExtensions_Helper(count, names, (unsigned)wanted.size(), wanted.data());
        };
        d->Vulkan_CreateSurface = [](HUX_VideoDevice *d, HUX_Window *w, VkInstance, VkSurfaceKHR *surface) {
            // The surface handle is the window's id, so window 3 gets surface 3. It is written
            // even when the configured result makes the call answer false.
            Self(d)->Log("Vulkan_CreateSurface", w->id);
            *surface = (VkSurfaceKHR)(intptr_t)w->id;
            return (HUX_bool)(Self(d)->Result("Vulkan_CreateSurface") == 0);
        };
    }

    // A wait ends at a wake-up or when its time runs out.
    int Wait(int timeout)
    {
        // The count lets a wake-up sent before the wait end it at once, and two wake-ups end two
        // waits. Testing the count also guards against spurious returns of the condition variable.
        std::unique_lock<std::mutex> lock(wait_mutex_);
        auto woken = [this] { return wakeups_ > 0; };
        bool got;
        // A negative timeout waits without limit. With 0 the timed wait below only checks whether
        // a wake-up is pending.
        if (timeout < 0) {
            wait_cond_.wait(lock, woken);
            got = true;
        } else {
            got = wait_cond_.wait_for(lock, std::chrono::milliseconds(timeout), woken);
        }
        // Each successful wait uses up one wake-up, still under the lock, so two waiters cannot
        // take the same one.
        if (got) --wakeups_;
        return got ? 1 : 0;
    }
    // May be called from another thread. The count changes under the lock, so a waiter cannot miss
    // it between its check and its sleep. All waiters are notified, but one wake-up lets only one
    // of them through.
    void Wake()
    {
        std::lock_guard<std::mutex> lock(wait_mutex_);
        ++wakeups_;
        wait_cond_.notify_all();
    }

    // Owned here until Delete runs, and null from then on.
    HUX_VideoDevice *device_ = nullptr;
    // Not guarded by a lock, so operations that log must not run at the same time. Waiting and
    // waking, which may happen on different threads, do not log.
    std::vector<std::string> calls_;
    // Owns the shapers by window; an entry lives until DestroyWindow or until a new shaper
    // replaces it.
    std::map<HUX_Window *, std::unique_ptr<HUX_WindowShaper>> shapers_;
    int contexts_ = 0;
    // Guards wakeups_ and nothing else.
    std::mutex wait_mutex_;
    std::condition_variable wait_cond_;
    int wakeups_ = 0;
};

}  // namespace hux_test
