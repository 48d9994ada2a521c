# SPDX-License-Identifier: MIT
# A screen reader's view of a program, for the end-to-end tests: pyatspi,
# the library Orca and Accerciser use, driven by commands on stdin, one per
# line, answering on stdout with lines of fields separated by '|':
#
#   find NAME        app|NAME|CHILDREN, once the application is on the desktop
#                    (or no-app|NAME after ten seconds)
#   list             object|ID|ROLE|NAME|STATES|SCREEN|WINDOW|ACTIONS for the
#                    application's objects, parents first; ID is the object's
#                    accessible id, STATES comma-separated and sorted, SCREEN
#                    and WINDOW the extents x,y,w,h in screen and window
#                    coordinates; then listed|COUNT
#   states ID        states|ID|STATES, asked anew
#   act ID           acted|ID|RESULT after performing action 0 ("click")
#   focus ID         focused|ID|RESULT after asking the object to take the focus
#   at X Y           at|ID of the deepest object under a screen point
#   count NAME       count|NAME|N: how many applications of that name there are
#   group ID         group|ID|N|M: the object is the Nth of the M members of
#                    its group (its member-of relation), as a reader says "N of M"
#   binding ID       binding|ID|KEYS: the key binding of its action 0
#   keys NAME        listens to every key press and release, as a screen
#                    reader does, and takes the keys of that name for itself;
#                    then keys|NAME. Each key is printed as key|TYPE|NAME with
#                    TYPE pressed or released.
#
# Whatever arrives of object:state-changed:checked, object:state-changed:focused,
# focus: and window:activate is printed as event|TYPE|ID|DETAIL1, from the
# moment the listeners are registered, which "ready" says.
#
# Run it with the system's Python: it needs the gi module of the Debian packages.

import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

application = None


def say(*fields):
    print("|".join(str(f) for f in fields), flush=True)


def ident(accessible):
    try:
        return accessible.accessibleId or accessible.name
    except Exception:
        return "?"


def states(accessible):
    names = [pyatspi.stateToString(s) for s in accessible.getState().getStates()]
    return ",".join(sorted(names))


def extents(accessible, kind):
    try:
        box = accessible.queryComponent().getExtents(kind)
    except NotImplementedError:
        return "-"
    return "%d,%d,%d,%d" % (box.x, box.y, box.width, box.height)


def actions(accessible):
    try:
        action = accessible.queryAction()
    except NotImplementedError:
        return "-"
    return ",".join(action.getName(i) for i in range(action.nActions))


def walk(accessible):
    yield accessible
    for i in range(accessible.childCount):
        yield from walk(accessible.getChildAtIndex(i))


def find_object(wanted):
    for accessible in walk(application):
        if ident(accessible) == wanted:
            return accessible
    return None


def find_application(name, tries):
    global application
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        candidate = desktop.getChildAtIndex(i)
        if candidate is not None and candidate.name == name:
            application = candidate
            say("app", name, candidate.childCount)
            return False
    if tries <= 0:
        say("no-app", name)
        return False
    GLib.timeout_add(100, find_application, name, tries - 1)
    return False


def deepest_at(x, y):
    # Down from the application's frames, asking each object for its child
    # at the point, as a screen reader follows the pointer.
    found = None
    for i in range(application.childCount):
        accessible = application.getChildAtIndex(i)
        while accessible is not None:
            try:
                component = accessible.queryComponent()
            except NotImplementedError:
                break
            if not component.contains(x, y, pyatspi.DESKTOP_COORDS):
                break
            found = accessible
            accessible = component.getAccessibleAtPoint(x, y, pyatspi.DESKTOP_COORDS)
    return found


def group_place(accessible):
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_MEMBER_OF:
            members = [relation.getTarget(i) for i in range(relation.getNTargets())]
            return members.index(accessible) + 1, len(members)
    return 0, 0


taken_keys = None


def on_key(event):
    kind = "pressed" if event.type == pyatspi.KEY_PRESSED_EVENT else "released"
    say("key", kind, event.event_string)
    return event.event_string == taken_keys


def count_applications(name):
    desktop = pyatspi.Registry.getDesktop(0)
    children = (desktop.getChildAtIndex(i) for i in range(desktop.childCount))
    return sum(1 for child in children if child is not None and child.name == name)


def command(line):
    words = line.split()
    if not words:
        return
    if words[0] == "find":
        find_application(words[1], 100)
    elif words[0] == "list":
        count = 0
        for accessible in walk(application):
            if accessible == application:
                continue
            count += 1
            say("object", ident(accessible), accessible.getRoleName(), accessible.name, states(accessible),
                extents(accessible, pyatspi.DESKTOP_COORDS), extents(accessible, pyatspi.WINDOW_COORDS),
                actions(accessible))
        say("listed", count)
    elif words[0] == "states":
        say("states", words[1], states(find_object(words[1])))
    elif words[0] == "act":
        say("acted", words[1], find_object(words[1]).queryAction().doAction(0))
    elif words[0] == "focus":
        say("focused", words[1], find_object(words[1]).queryComponent().grabFocus())
    elif words[0] == "count":
        say("count", words[1], count_applications(words[1]))
    elif words[0] == "group":
        say("group", words[1], *group_place(find_object(words[1])))
    elif words[0] == "binding":
        say("binding", words[1], find_object(words[1]).queryAction().getKeyBinding(0))
    elif words[0] == "keys":
        global taken_keys
        taken_keys = words[1]
        pyatspi.Registry.registerKeystrokeListener(
            on_key, mask=pyatspi.allModifiers(), kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
            synchronous=True, preemptive=True)
        say("keys", words[1])
    elif words[0] == "at":
        say("at", ident(deepest_at(int(words[1]), int(words[2]))))
    else:
        say("unknown", words[0])


def on_input(source, condition):
    line = sys.stdin.readline()
    if not line:
        pyatspi.Registry.stop()
        return False
    try:
        command(line)
    except Exception as error:  # the test reads the failure instead of hanging
        say("error", line.strip(), repr(error))
    return True


def on_event(event):
    say("event", event.type, ident(event.source), event.detail1)


pyatspi.Registry.registerEventListener(
    on_event, "object:state-changed:checked", "object:state-changed:focused", "focus:", "window:activate")
GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
say("ready")
pyatspi.Registry.start()
