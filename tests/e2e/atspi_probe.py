"""Looks at the running program the way a screen reader does, over AT-SPI.

Usage:
  atspi_probe.py names TITLE        every control of the shown window whose
                                    name holds TITLE that can take the focus
                                    has a name, and no other control of that
                                    window has the same one
  atspi_probe.py showing NAME       some shown object of the program is
                                    called NAME
  atspi_probe.py unreadable NAME TEXT
                                    the object called NAME does not give TEXT
                                    away (value, text, name, description)
  atspi_probe.py listen FILE READY  writes "role<TAB>name" of every object of
                                    the program that says it shows, one a line,
                                    into FILE; creates READY once listening
Exit status 0 when the check holds, 1 when it does not, 2 when the program
cannot be found on the accessibility bus.
"""
import os
import sys
import time

import pyatspi

PROGRAM = "korvane-riruz"


def program():
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name == PROGRAM:
                return app
        time.sleep(0.1)
    print(f"{PROGRAM} is not on the accessibility bus", file=sys.stderr)
    sys.exit(2)


def walk(node):
    yield node
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from walk(child)


def shown_window(title):
    for _ in range(100):
        app = program()
        for index in range(app.childCount):
            window = app.getChildAtIndex(index)
            if window is not None and title in window.name and window.getState().contains(pyatspi.STATE_SHOWING):
                return window
        time.sleep(0.1)
    print(f"no shown window named like '{title}'", file=sys.stderr)
    sys.exit(1)


def check_names(title):
    window = shown_window(title)
    focusable = [node for node in walk(window)
                 if node is not window and node.getState().contains(pyatspi.STATE_FOCUSABLE)]
    by_name = {}
    for node in focusable:
        by_name.setdefault(node.name, []).append(node.getRoleName())
    faults = [f"'{name}' ({', '.join(roles)})" for name, roles in by_name.items()
              if not name.strip() or len(roles) > 1]
    print(f"{window.name}: {len(focusable)} focusable controls")
    if len(focusable) < 5:
        print("too few focusable controls: the walk did not reach the window's controls", file=sys.stderr)
        return 1
    if faults:
        print("without a name of their own: " + "; ".join(faults), file=sys.stderr)
        return 1
    return 0


def check_showing(name):
    for _ in range(50):
        if any(node.name == name and node.getState().contains(pyatspi.STATE_SHOWING) for node in walk(program())):
            return 0
        time.sleep(0.1)
    print(f"nothing called '{name}' is shown", file=sys.stderr)
    return 1


def check_unreadable(name, secret):
    found = [node for node in walk(program()) if node.name == name]
    if not found:
        print(f"nothing is called '{name}'", file=sys.stderr)
        return 1
    for node in found:
        told = [node.name, node.description]
        try:
            text = node.queryText()
            told.append(text.getText(0, text.characterCount))
        except NotImplementedError:
            pass
        try:
            told.append(str(node.queryValue().currentValue))
        except NotImplementedError:
            pass
        if any(secret in said for said in told):
            print(f"'{name}' gives its secret away", file=sys.stderr)
            return 1
    return 0


def listen(path, ready):
    out = open(path, "a", buffering=1)

    def shown(event):
        if event.detail1 != 1:
            return
        try:
            if event.source.getApplication().name != PROGRAM:
                return
            out.write(f"{event.source.getRoleName()}\t{event.source.name}\n")
        except Exception as error:  # the object may be gone already
            out.write(f"?\t{error}\n")

    pyatspi.Registry.registerEventListener(shown, "object:state-changed:showing")
    # As screen readers do: the name changes keep the client's cache of names
    # current, so a notice is read with what it says now.
    pyatspi.Registry.registerEventListener(lambda event: None, "object:property-change:accessible-name")
    open(ready, "w").close()
    pyatspi.Registry.start()


def main():
    command, arguments = sys.argv[1], sys.argv[2:]
    if command == "names":
        return check_names(arguments[0])
    if command == "showing":
        return check_showing(arguments[0])
    if command == "unreadable":
        return check_unreadable(arguments[0], arguments[1])
    if command == "listen":
        return listen(arguments[0], arguments[1])
    sys.exit(__doc__)


sys.exit(main())
