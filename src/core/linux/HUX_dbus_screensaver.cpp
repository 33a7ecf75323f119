/* Screensaver inhibition and the user-activity nudge over D-Bus: the
   screensaver service, or the desktop portal inside a sandbox. */
#include "HUX_internal.h"

#include "HUX_dbus.h"
#include "HUX_sandbox.h"

namespace {

// Keeps the session from going idle on request and releases that hold later. A nonzero cookie or a
// non-null request path marks an active inhibition, and both the nudge and the on/off switch test
// this pair first. Switching on picks the portal in a sandbox and the screensaver service
// otherwise; switching off follows whichever of the two is set.
uint32_t screensaver_cookie = 0; /* of an active screensaver inhibition */
// Heap copy owned here; PortalRelease and HUX_DBus_ScreensaverForget free it.
char *inhibit_handle = nullptr;  /* request path of an active portal inhibition */

constexpr char PORTAL_NODE[] = "org.freedesktop.portal.Desktop";
constexpr char PORTAL_PATH[] = "/org/freedesktop/portal/desktop";
constexpr char PORTAL_INTERFACE[] = "org.freedesktop.portal.Inhibit";
constexpr char PORTAL_REQUEST_INTERFACE[] = "org.freedesktop.portal.Request";
constexpr char SCREENSAVER_NODE[] = "org.freedesktop.ScreenSaver";
constexpr char SCREENSAVER_PATH[] = "/org/freedesktop/ScreenSaver";
constexpr char SCREENSAVER_INTERFACE[] = "org.freedesktop.ScreenSaver";

constexpr uint32_t PORTAL_INHIBIT_IDLE = 8;

/* A hint's text, or the fallback when it is unset or empty. */
const char *HintOr(const char *name, const char *fallback)
{
    // The returned text is borrowed, either from the hint or from the fallback, so callers do not
    // free it.
    const char *value = HUX_GetHint(name);
    return (value && *value) ? value : fallback;
}

const char *InhibitReason(void)
{
    return HintOr("HUX_SCREENSAVER_INHIBIT_ACTIVITY_NAME", "Playing a game");
}

// The arguments must go in the order string, uint32, a{sv}. The call is reached with no inhibition
// active, so storing the new path overwrites no older one.
HUX_bool PortalInhibit(HUX_DBusContext *dbus)
{
    DBusMessage *msg = dbus->message_new_method_call(PORTAL_NODE, PORTAL_PATH, PORTAL_INTERFACE, "Inhibit");
    if (!msg) {
        return HUX_FALSE;
    }
    HUX_bool result = HUX_FALSE;
    const char *parent_window = "";
    const uint32_t flags = PORTAL_INHIBIT_IDLE;
    DBusMessageIter iter;
    if (dbus->message_append_args(msg, DBUS_TYPE_STRING, &parent_window, DBUS_TYPE_UINT32, &flags, DBUS_TYPE_INVALID)) {
        // The iterator starts behind the two arguments already appended, which makes the
        // dictionary the third.
        dbus->message_iter_init_append(msg, &iter);
        if (HUX_DBus_AppendDictWithKeyValue(&iter, "reason", InhibitReason())) {
            result = HUX_DBus_CallWithBasicReply(dbus->session_conn, msg, DBUS_TYPE_OBJECT_PATH, &inhibit_handle);
        }
    }
    dbus->message_unref(msg);
    return result;
}

// Closing the request object ends the inhibition. If sending fails the path is kept, so the
// inhibition still counts as active and a later call can try again.
HUX_bool PortalRelease(void)
{
    if (!HUX_DBus_CallVoidMethod(PORTAL_NODE, inhibit_handle, PORTAL_REQUEST_INTERFACE, "Close", DBUS_TYPE_INVALID)) {
        return HUX_FALSE;
    }
    HUX_free(inhibit_handle);
    inhibit_handle = nullptr;
    return HUX_TRUE;
}

HUX_bool ScreensaverInhibit(void)
{
    const char *app = HintOr("HUX_APP_NAME", "My HUX application");
    const char *reason = InhibitReason();
    if (!HUX_DBus_CallMethod(SCREENSAVER_NODE, SCREENSAVER_PATH, SCREENSAVER_INTERFACE, "Inhibit", DBUS_TYPE_STRING,
                             &app, DBUS_TYPE_STRING, &reason, DBUS_TYPE_INVALID, DBUS_TYPE_UINT32, &screensaver_cookie,
                             DBUS_TYPE_INVALID)) {
        return HUX_FALSE;
    }
    // A cookie of 0 means "none" here, so a reply carrying 0 is reported as failure.
    return screensaver_cookie != 0 ? HUX_TRUE : HUX_FALSE;
}

HUX_bool ScreensaverRelease(void)
{
    if (!HUX_DBus_CallVoidMethod(SCREENSAVER_NODE, SCREENSAVER_PATH, SCREENSAVER_INTERFACE, "UnInhibit",
                                 DBUS_TYPE_UINT32, &screensaver_cookie, DBUS_TYPE_INVALID)) {
        return HUX_FALSE;
    }
    // Cleared after a successful send; a failed one keeps the cookie needed for the next attempt.
    screensaver_cookie = 0;
    return HUX_TRUE;
}

}  // namespace

void HUX_DBus_ScreensaverTickle(void)
{
    if (screensaver_cookie != 0 || inhibit_handle) {
        return;
    }
    static const struct {
        const char *node, *path, *interface;
    } services[] = {
        {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
        {SCREENSAVER_NODE, SCREENSAVER_PATH, SCREENSAVER_INTERFACE},
    };
    // Both services are nudged and the results ignored, since a desktop may offer either one.
    // Without a session connection the calls do nothing.
    for (const auto &s : services) {
        HUX_DBus_CallVoidMethod(s.node, s.path, s.interface, "SimulateUserActivity", DBUS_TYPE_INVALID);
    }
}

HUX_bool HUX_DBus_ScreensaverInhibit(HUX_bool inhibit)
{
    const bool active = screensaver_cookie != 0 || inhibit_handle;
    // Requests are not counted: after two calls to inhibit, one release ends it. A request for the
    // current state succeeds without starting D-Bus.
    if ((inhibit && active) || (!inhibit && !active)) {
        return HUX_TRUE;
    }
    HUX_DBusContext *dbus = HUX_DBus_GetContext();
    if (!dbus) {
        return HUX_FALSE;
    }
    if (!inhibit) {
        /* Releases the inhibition that is held, whichever way it was made. */
        return inhibit_handle ? PortalRelease() : ScreensaverRelease();
    }
    return HUX_DetectSandbox() != HUX_SANDBOX_NONE ? PortalInhibit(dbus) : ScreensaverInhibit();
}

// Sends no Close, because HUX_DBus_Quit calls this after the session connection is gone.
void HUX_DBus_ScreensaverForget(void)
{
    HUX_free(inhibit_handle);
    inhibit_handle = nullptr;
}
