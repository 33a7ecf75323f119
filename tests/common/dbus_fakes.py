#!/usr/bin/python3
"""Fake desktop services on one bus, for the tests of the library's D-Bus users.

    dbus_fakes.py ADDRESS LOGFILE SERVICE...

SERVICE is one of
    screensaver[:COOKIE]          org.freedesktop.ScreenSaver and org.gnome.ScreenSaver
    portal                        org.freedesktop.portal.Desktop with the Inhibit interface
    portal-realtime:MIN,MAX,USEC  ... and the Realtime interface (implies portal)
    portal-settings:KEY=VALUE,... ... and Settings.Read of org.gnome.desktop.interface keys
                                  (cursor-size as an integer, others as strings; implies portal)
    rtkit:MIN,MAX,USEC[,MODE]     org.freedesktop.RealtimeKit1; MODE "refuse" answers with an
                                  error, "late" answers after one second
    ibus-portal                   org.freedesktop.portal.IBus: input contexts that take no keys
    fcitx                         org.freedesktop.portal.Fcitx: input contexts that take no keys
    upower:FILE                   org.freedesktop.UPower with the devices of a JSON file: a list
                                  of objects {"Type": ["u", 2], "Percentage": ["d", 40.0], ...}

Every method call is logged as one line "Interface.Member arg ...". Prints "ready" once every
name is owned.
"""
import json
import sys

import dbus
import dbus.service
import dbus.mainloop.glib
from gi.repository import GLib

PROPS = "org.freedesktop.DBus.Properties"
TYPES = {"u": dbus.UInt32, "i": dbus.Int32, "x": dbus.Int64, "t": dbus.UInt64, "d": dbus.Double,
         "b": dbus.Boolean, "s": dbus.String, "o": dbus.ObjectPath}

log_file = None


def log(interface, member, *args):
    text = " ".join(str(a) for a in args)
    log_file.write(("%s.%s %s" % (interface, member, text)).rstrip() + "\n")
    log_file.flush()


def typed(spec):
    kind, value = spec
    return TYPES[kind](value)


class PropertyObject(dbus.service.Object):
    """An object whose properties come from a table {interface: {name: value}}."""

    def __init__(self, bus, path, props):
        dbus.service.Object.__init__(self, bus, path)
        self.props = props

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        log(PROPS, "Get", interface, name)
        try:
            return self.props[interface][name]
        except KeyError:
            raise dbus.exceptions.DBusException("no property " + name,
                                                name="org.freedesktop.DBus.Error.UnknownProperty")


class ScreenSaver(dbus.service.Object):
    IFACE = "org.freedesktop.ScreenSaver"

    def __init__(self, bus, path, cookie):
        dbus.service.Object.__init__(self, bus, path)
        self.cookie = cookie

    @dbus.service.method(IFACE, in_signature="ss", out_signature="u")
    def Inhibit(self, app, reason):
        log(self.IFACE, "Inhibit", app, "|", reason)
        return dbus.UInt32(self.cookie)

    @dbus.service.method(IFACE, in_signature="u")
    def UnInhibit(self, cookie):
        log(self.IFACE, "UnInhibit", cookie)

    @dbus.service.method(IFACE)
    def SimulateUserActivity(self):
        log(self.IFACE, "SimulateUserActivity")


class GnomeScreenSaver(dbus.service.Object):
    IFACE = "org.gnome.ScreenSaver"

    @dbus.service.method(IFACE)
    def SimulateUserActivity(self):
        log(self.IFACE, "SimulateUserActivity")


class Request(dbus.service.Object):
    IFACE = "org.freedesktop.portal.Request"

    @dbus.service.method(IFACE, path_keyword="path")
    def Close(self, path=None):
        log(self.IFACE, "Close", path)
        self.remove_from_connection()


class RealtimeCalls:
    """The two priority requests of RealtimeKit and the realtime portal."""

    def setup_realtime(self, iface, limits, mode):
        self.rt_iface = iface
        self.mode = mode
        minimum, maximum, usec = (int(v) for v in limits)
        self.props = {iface: {"MinNiceLevel": dbus.Int32(minimum),
                              "MaxRealtimePriority": dbus.Int32(maximum),
                              "RTTimeUSecMax": dbus.Int64(usec)}}

    def answer(self, ok, err):
        if self.mode == "refuse":
            err(dbus.exceptions.DBusException("not permitted", name="org.freedesktop.DBus.Error.AccessDenied"))
        elif self.mode == "late":
            GLib.timeout_add(1000, lambda: ok() and False)
        else:
            ok()


def realtime_methods(iface):
    class Methods:
        @dbus.service.method(iface, in_signature="ttu", async_callbacks=("ok", "err"))
        def MakeThreadRealtimeWithPID(self, pid, tid, priority, ok, err):
            log(iface, "MakeThreadRealtimeWithPID", pid, tid, priority)
            self.answer(ok, err)

        @dbus.service.method(iface, in_signature="tti", async_callbacks=("ok", "err"))
        def MakeThreadHighPriorityWithPID(self, pid, tid, nice, ok, err):
            log(iface, "MakeThreadHighPriorityWithPID", pid, tid, nice)
            self.answer(ok, err)
    return Methods


RTKIT = "org.freedesktop.RealtimeKit1"
PORTAL_RT = "org.freedesktop.portal.Realtime"


class RealtimeKit(PropertyObject, RealtimeCalls, realtime_methods(RTKIT)):
    def __init__(self, bus, options):
        PropertyObject.__init__(self, bus, "/org/freedesktop/RealtimeKit1", {})
        self.setup_realtime(RTKIT, options[:3], options[3] if len(options) > 3 else "")


class Portal(PropertyObject, RealtimeCalls, realtime_methods(PORTAL_RT)):
    IFACE = "org.freedesktop.portal.Inhibit"

    def __init__(self, bus, realtime, settings):
        PropertyObject.__init__(self, bus, "/org/freedesktop/portal/desktop", {})
        self.bus = bus
        self.requests = 0
        self.settings = settings
        if realtime:
            self.setup_realtime(PORTAL_RT, realtime, "")

    @dbus.service.method("org.freedesktop.portal.Settings", in_signature="ss", out_signature="v")
    def Read(self, namespace, key):
        log("org.freedesktop.portal.Settings", "Read", namespace, key)
        if namespace != "org.gnome.desktop.interface" or key not in self.settings:
            raise dbus.exceptions.DBusException("no setting " + key, name="org.freedesktop.portal.Error.NotFound")
        value = self.settings[key]
        # The portal answers a variant that holds the value's variant.
        if key == "cursor-size":
            return dbus.Int32(int(value), variant_level=2)
        return dbus.String(value, variant_level=2)

    @dbus.service.method(IFACE, in_signature="sua{sv}", out_signature="o")
    def Inhibit(self, window, flags, options):
        log(self.IFACE, "Inhibit", repr(str(window)), flags, "reason=" + str(options.get("reason")))
        self.requests += 1
        path = "/org/freedesktop/portal/desktop/request/fake/%d" % self.requests
        Request(self.bus, path)
        return dbus.ObjectPath(path)


class UPowerDevice(PropertyObject):
    IFACE = "org.freedesktop.UPower.Device"

    @dbus.service.method(IFACE)
    def Refresh(self):
        log(self.IFACE, "Refresh", self.__dbus_object_path__)


class UPower(dbus.service.Object):
    IFACE = "org.freedesktop.UPower"

    def __init__(self, bus, table):
        dbus.service.Object.__init__(self, bus, "/org/freedesktop/UPower")
        self.paths = []
        for i, device in enumerate(table):
            path = "/org/freedesktop/UPower/devices/battery_%d" % i
            UPowerDevice(bus, path, {UPowerDevice.IFACE: {k: typed(v) for k, v in device.items()}})
            self.paths.append(dbus.ObjectPath(path))

    @dbus.service.method(IFACE, out_signature="ao")
    def EnumerateDevices(self):
        log(self.IFACE, "EnumerateDevices")
        return dbus.Array(self.paths, signature="o")


IBUS_IC = "org.freedesktop.IBus.InputContext"
FCITX_IC = "org.fcitx.Fcitx.InputContext1"


class IBusContext(dbus.service.Object):
    """Logs every call; takes no key."""

    @dbus.service.method(IBUS_IC)
    def FocusIn(self):
        log(IBUS_IC, "FocusIn")

    @dbus.service.method(IBUS_IC)
    def FocusOut(self):
        log(IBUS_IC, "FocusOut")

    @dbus.service.method(IBUS_IC)
    def Reset(self):
        log(IBUS_IC, "Reset")

    @dbus.service.method(IBUS_IC, in_signature="u")
    def SetCapabilities(self, caps):
        log(IBUS_IC, "SetCapabilities", caps)

    @dbus.service.method(IBUS_IC, in_signature="iiii")
    def SetCursorLocation(self, x, y, w, h):
        log(IBUS_IC, "SetCursorLocation", x, y, w, h)

    @dbus.service.method(IBUS_IC, in_signature="uuu", out_signature="b")
    def ProcessKeyEvent(self, keysym, keycode, state):
        log(IBUS_IC, "ProcessKeyEvent", hex(keysym), keycode, hex(state))
        return False


class FcitxContext(dbus.service.Object):
    """Logs every call; takes no key."""

    @dbus.service.method(FCITX_IC)
    def FocusIn(self):
        log(FCITX_IC, "FocusIn")

    @dbus.service.method(FCITX_IC)
    def FocusOut(self):
        log(FCITX_IC, "FocusOut")

    @dbus.service.method(FCITX_IC)
    def Reset(self):
        log(FCITX_IC, "Reset")

    @dbus.service.method(FCITX_IC)
    def CloseIC(self):
        log(FCITX_IC, "CloseIC")

    @dbus.service.method(FCITX_IC)
    def DestroyIC(self):
        log(FCITX_IC, "DestroyIC")

    @dbus.service.method(FCITX_IC, in_signature="t")
    def SetCapability(self, caps):
        log(FCITX_IC, "SetCapability", caps)

    @dbus.service.method(FCITX_IC, in_signature="iiii")
    def SetCursorRect(self, x, y, w, h):
        log(FCITX_IC, "SetCursorRect", x, y, w, h)

    @dbus.service.method(FCITX_IC, in_signature="uuubu", out_signature="b")
    def ProcessKeyEvent(self, keysym, keycode, state, release, time):
        log(FCITX_IC, "ProcessKeyEvent", hex(keysym), keycode, hex(state), bool(release), time)
        return False


class IBusPortal(dbus.service.Object):
    IFACE = "org.freedesktop.IBus.Portal"

    def __init__(self, bus):
        dbus.service.Object.__init__(self, bus, "/org/freedesktop/IBus")
        self.bus = bus
        self.count = 0

    @dbus.service.method(IFACE, in_signature="s", out_signature="o")
    def CreateInputContext(self, client):
        log(self.IFACE, "CreateInputContext", client)
        self.count += 1
        path = "/org/freedesktop/IBus/InputContext_%d" % self.count
        IBusContext(self.bus, path)
        return dbus.ObjectPath(path)


class FcitxPortal(dbus.service.Object):
    IFACE = "org.fcitx.Fcitx.InputMethod1"

    def __init__(self, bus):
        dbus.service.Object.__init__(self, bus, "/org/freedesktop/portal/inputmethod")
        self.bus = bus
        self.count = 0

    @dbus.service.method(IFACE, in_signature="a(ss)", out_signature="oay")
    def CreateInputContext(self, args):
        log(self.IFACE, "CreateInputContext", " ".join("%s=%s" % (k, v) for k, v in args))
        self.count += 1
        path = "/org/freedesktop/portal/inputcontext/%d" % self.count
        FcitxContext(self.bus, path)
        return dbus.ObjectPath(path), dbus.ByteArray(b"0123456789abcdef")


def main():
    global log_file
    address, log_path = sys.argv[1], sys.argv[2]
    log_file = open(log_path, "a")
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)
    keep = []
    portal_realtime = None
    portal_settings = {}
    for spec in sys.argv[3:]:
        kind, _, options = spec.partition(":")
        opts = options.split(",") if options else []
        if kind == "screensaver":
            keep.append(dbus.service.BusName("org.freedesktop.ScreenSaver", bus))
            keep.append(dbus.service.BusName("org.gnome.ScreenSaver", bus))
            keep.append(ScreenSaver(bus, "/org/freedesktop/ScreenSaver", int(opts[0]) if opts else 7))
            keep.append(GnomeScreenSaver(bus, "/org/gnome/ScreenSaver"))
        elif kind in ("portal", "portal-realtime"):
            portal_realtime = opts if kind == "portal-realtime" else portal_realtime
        elif kind == "portal-settings":
            portal_settings = dict(o.split("=", 1) for o in opts)
        elif kind == "rtkit":
            keep.append(dbus.service.BusName(RTKIT, bus))
            keep.append(RealtimeKit(bus, opts))
        elif kind == "ibus-portal":
            keep.append(dbus.service.BusName("org.freedesktop.portal.IBus", bus))
            keep.append(IBusPortal(bus))
        elif kind == "fcitx":
            keep.append(dbus.service.BusName("org.freedesktop.portal.Fcitx", bus))
            keep.append(FcitxPortal(bus))
        elif kind == "upower":
            with open(opts[0]) as f:
                table = json.load(f)
            keep.append(dbus.service.BusName("org.freedesktop.UPower", bus))
            keep.append(UPower(bus, table))
        else:
            sys.exit("unknown service " + spec)
    if any(s.partition(":")[0] in ("portal", "portal-realtime", "portal-settings") for s in sys.argv[3:]):
        keep.append(dbus.service.BusName("org.freedesktop.portal.Desktop", bus))
        keep.append(Portal(bus, portal_realtime, portal_settings))
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
