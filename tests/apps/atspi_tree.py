#!/usr/bin/python3
# Reads the demonstration's accessibility tree as a screen reader does, through AT-SPI (pyatspi), and
# checks what a reader needs of it: the form's name, the combo box's value, list and press action,
# the check box's toggle action, the side buttons' names, the browse's visible cells, the tree
# menu's focus event when Down makes an entry current, what the reader hears when Down and Page
# Down move the browse and when Right changes the combo box's entry. Prints one line per finding and
# "N passed, N failed" at the end; exits 1 on any failure.
#   atspi_tree.py <title of the form> <seconds to wait for the client>
import sys
import time

import pyatspi

TITLE = sys.argv[1]
WAIT = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
FIRST_RECORD = ["00001", "Cliente 1", "7,01"]
passed = failed = 0


def check(ok, what):
    global passed, failed
    if ok:
        passed += 1
        print("ok: " + what)
    else:
        failed += 1
        print("FAIL: " + what)


def walk(node, depth=0, limit=40):
    # Depth-first, bounded: a reader walks the tree the same way.
    if node is None or depth > limit:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(min(count, 500)):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1, limit)


def role(node):
    try:
        return node.getRole()
    except Exception:
        return None


def name(node):
    try:
        return node.name or ""
    except Exception:
        return ""


def actions(node):
    try:
        a = node.queryAction()
        return [a.getName(i) for i in range(a.nActions)]
    except NotImplementedError:
        return []


def listen_until(done, seconds):
    # Runs the event loop until done() holds (looked at every 200 ms) or the seconds have passed.
    from gi.repository import GLib
    end = time.time() + seconds

    def poll():
        if done() or time.time() > end:
            pyatspi.Registry.stop()
            return False
        return True

    GLib.timeout_add(200, poll)
    pyatspi.Registry.start()


def first_row(node):
    # The first visible row's first three cells of a table; None for a table without the table
    # interface (the calendar's and the grids' views are tables too).
    try:
        table = node.queryTable()
    except NotImplementedError:
        return None
    if table.nRows < 1:
        return []
    return [name(table.getAccessibleAt(0, c)) for c in range(min(table.nColumns, 3))]


def find_form():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        for node in walk(app):
            if role(node) == pyatspi.ROLE_DIALOG and name(node) == TITLE:
                # the form is ready once its browse holds its first page
                if any(role(n) == pyatspi.ROLE_TABLE and first_row(n) == FIRST_RECORD for n in walk(node)):
                    return node
    return None


form = None
deadline = time.time() + WAIT
while form is None and time.time() < deadline:
    form = find_form()
    if form is None:
        time.sleep(0.5)
check(form is not None, "a dialog named %r (the form) whose browse reads its first record %r" % (TITLE, FIRST_RECORD))
if form is None:
    print("%d passed, %d failed" % (passed, failed))
    sys.exit(1)

nodes = list(walk(form))
# As a reader does, it listens for changes of names, values and selections (the toolkit's bridge
# sends only the events someone listens for).
pyatspi.Registry.registerEventListener(lambda event: None, "object:property-change:accessible-name",
                                       "object:property-change:accessible-value", "object:value-changed",
                                       "object:selection-changed")
combos = [n for n in nodes if role(n) == pyatspi.ROLE_COMBO_BOX]
check(len(combos) == 1, "one combo box")
if combos:
    box = combos[0]
    check(name(box) == "Norte", "the combo box reads what it shows: %r" % name(box))
    check(box.childCount >= 1 and role(box.getChildAtIndex(0)) == pyatspi.ROLE_LIST,
          "the combo box's list is its child")
    check("Press" in actions(box), "the combo box can be pressed: %r" % actions(box))

checks = [n for n in nodes if role(n) == pyatspi.ROLE_CHECK_BOX]
check(len(checks) == 1, "one check box")
if checks:
    check("Toggle" in actions(checks[0]), "the check box toggles: %r" % actions(checks[0]))

sides = sorted(name(n) for n in nodes if "_buttonget_" in name(n))
check(len(sides) == 3 and all(s.startswith("_TGet_") for s in sides),
      "the side buttons of the date, amount and yes/no fields are named after their fields: %r" % sides)

# The keyboard in the tree menu: the window takes the keyboard (as a click on it would give it),
# the menu the focus, and Down makes its first entry current: the reader hears of that entry.
# (the entries carry the names the accessibility mode gives every control, as the server's own
# accessible names would)
trees = [n for n in nodes if role(n) == pyatspi.ROLE_TREE and n.childCount
         and name(n.getChildAtIndex(0)).startswith("_TRmtMenuItem_")]
check(len(trees) == 1, "one tree menu")
if trees:
    import subprocess
    from gi.repository import GLib

    heard = []

    def on_focus(event):
        # (the bridge gives a tree's entries the table-cell role)
        if event.detail1 and role(event.source) in (pyatspi.ROLE_TREE_ITEM, pyatspi.ROLE_TABLE_CELL):
            heard.append(name(event.source))

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    windows = subprocess.run(["xdotool", "search", "--name", "demonstra"], capture_output=True, text=True,
                             timeout=20).stdout.split()
    for w in windows:
        subprocess.run(["xdotool", "windowfocus", w], timeout=20)
    trees[0].queryComponent().grabFocus()

    def press_down():
        subprocess.run(["xdotool", "key", "Down"], timeout=20)
        return False

    GLib.timeout_add(1500, press_down)
    GLib.timeout_add(8000, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    first = name(trees[0].getChildAtIndex(0)) if trees[0].childCount else None
    check(first is not None and first in heard, "Down in the tree menu: the reader hears %r (heard %r)" % (first, heard))
    check(trees[0].getChildAtIndex(0).getState().contains(pyatspi.STATE_FOCUSED), "the current entry is focused")

# Down in the browse moves the server's cursor: the reader hears a cell of the next record.
browses = [n for n in nodes if role(n) == pyatspi.ROLE_TABLE and first_row(n) == FIRST_RECORD]
if trees and browses:
    cells = []

    def on_cell(event):
        if event.detail1 and role(event.source) == pyatspi.ROLE_TABLE_CELL and not name(event.source).startswith("_"):
            cells.append(name(event.source))

    pyatspi.Registry.registerEventListener(on_cell, "object:state-changed:focused")
    # a click on the first record's second cell gives the browse the focus (the table has no
    # focus action of its own)
    box = browses[0].queryTable().getAccessibleAt(0, 1).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2), "click", "1"],
                   timeout=20)
    GLib.timeout_add(2500, press_down)
    GLib.timeout_add(8000, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    second = ["00002", "Cliente 2", "14.02"]
    heard_second = [c for c in cells if c in second]
    check(len(heard_second) == 1, "Down in the browse: the reader hears the next record once (heard %r)" % cells)

    # Page Down keeps the current row while the server sends the next page: the reader hears the
    # current cell of the new page, once.
    del cells[:]

    def press_page_down():
        subprocess.run(["xdotool", "key", "Next"], timeout=20)
        return False

    def new_page_heard():
        return any(c.startswith("Cliente ") and c not in ("Cliente 1", "Cliente 2") for c in cells)

    GLib.timeout_add(500, press_page_down)
    listen_until(new_page_heard, 20)
    listen_until(lambda: False, 1.5)  # (heard once: nothing more comes)
    current = name(browses[0].queryTable().getAccessibleAt(1, 1))
    check(current.startswith("Cliente ") and current != "Cliente 2" and cells.count(current) == 1,
          "Page Down in the browse: the reader hears the new page's current cell %r once (heard %r)" % (current, cells))

# The combo box's new entry (Right, as the user presses it): the reader hears the name change and
# reads what the box now shows. (The server then retitles the form: this comes last.)
if combos:
    import subprocess
    from gi.repository import GLib

    names = []

    def on_name(event):
        if role(event.source) == pyatspi.ROLE_COMBO_BOX:
            names.append(name(event.source))

    pyatspi.Registry.registerEventListener(on_name, "object:property-change:accessible-name")
    combos[0].queryComponent().grabFocus()

    def press_right():
        subprocess.run(["xdotool", "key", "Right"], timeout=20)
        return False

    GLib.timeout_add(1000, press_right)
    listen_until(lambda: "Sul" in names, 20)
    check("Sul" in names and name(combos[0]) == "Sul",
          "Right on the combo box: the reader hears its new entry as shown (heard %r)" % names)

print("%d passed, %d failed" % (passed, failed))
sys.exit(1 if failed else 0)
