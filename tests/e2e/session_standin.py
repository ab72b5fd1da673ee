#!/usr/bin/env python3
"""Stands in for logind on the system bus and for the desktops' screen savers
on the session bus, and sends their signals when told on standard input, one
word a line:
  lock        Lock on the session the caller asked about
  lock-other  Lock on another session
  sleep/wake  PrepareForSleep(true) / PrepareForSleep(false)
  saver-on    ActiveChanged(true) of org.freedesktop.ScreenSaver
  gnome-on    ActiveChanged(true) of org.gnome.ScreenSaver
  saver-off   ActiveChanged(false) of both
Writes READY_FILE once it holds every name, and appends to ASKED_FILE each
process id asked about with GetSessionByPID.
Usage: session_standin.py READY_FILE ASKED_FILE"""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

LOGIN1 = "org.freedesktop.login1"
MANAGER = "org.freedesktop.login1.Manager"
SESSION = "org.freedesktop.login1.Session"
OWN_SESSION = "/org/freedesktop/login1/session/_31"
OTHER_SESSION = "/org/freedesktop/login1/session/_32"


class Manager(dbus.service.Object):
    def __init__(self, bus, asked_file):
        super().__init__(bus, "/org/freedesktop/login1")
        self.asked_file = asked_file

    @dbus.service.method(MANAGER, in_signature="u", out_signature="o")
    def GetSessionByPID(self, pid):
        with open(self.asked_file, "a") as asked:
            asked.write(f"{int(pid)}\n")
        return dbus.ObjectPath(OWN_SESSION)

    @dbus.service.method(MANAGER, in_signature="s", out_signature="o")
    def GetSession(self, session_id):
        return dbus.ObjectPath(OWN_SESSION)

    @dbus.service.signal(MANAGER, signature="b")
    def PrepareForSleep(self, start):
        pass


class Session(dbus.service.Object):
    @dbus.service.signal(SESSION, signature="")
    def Lock(self):
        pass


def screen_saver(interface):
    class ScreenSaver(dbus.service.Object):
        @dbus.service.signal(interface, signature="b")
        def ActiveChanged(self, active):
            pass

    return ScreenSaver


def main():
    ready_file, asked_file = sys.argv[1], sys.argv[2]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    system = dbus.SystemBus()
    session = dbus.SessionBus()
    names = [dbus.service.BusName(LOGIN1, system),
             dbus.service.BusName("org.freedesktop.ScreenSaver", session),
             dbus.service.BusName("org.gnome.ScreenSaver", session)]
    manager = Manager(system, asked_file)
    own = Session(system, OWN_SESSION)
    other = Session(system, OTHER_SESSION)
    freedesktop = screen_saver("org.freedesktop.ScreenSaver")(session, "/org/freedesktop/ScreenSaver")
    gnome = screen_saver("org.gnome.ScreenSaver")(session, "/org/gnome/ScreenSaver")
    actions = {
        "lock": own.Lock,
        "lock-other": other.Lock,
        "sleep": lambda: manager.PrepareForSleep(True),
        "wake": lambda: manager.PrepareForSleep(False),
        "saver-on": lambda: freedesktop.ActiveChanged(True),
        "gnome-on": lambda: gnome.ActiveChanged(True),
        "saver-off": lambda: (freedesktop.ActiveChanged(False), gnome.ActiveChanged(False)),
    }
    loop = GLib.MainLoop()

    def command(stream, condition):
        line = stream.readline()
        if not line:
            loop.quit()
            return False
        word = line.strip()
        if word in actions:
            actions[word]()
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, command)
    open(ready_file, "w").close()
    loop.run()
    del names  # a name is released when its object goes


if __name__ == "__main__":
    main()
