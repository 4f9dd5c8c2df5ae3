"""Journey 6: every window the main window's menus open appears whole on the screen, title bar
and frame included, and closes again with its own button (or Escape)."""
import os
import subprocess
import sys

import journey as j

SHOTS = sys.argv[1]
MAIN = "TAL * Project"
SCREEN = (1280, 1024)  # the harness's virtual screen

# Entries that open a window and change nothing by being opened and closed.
ENTRIES = [
    ("File", "Import QOR-1 File..."),
    ("Components", "Basin Model", "Open..."),
    ("Components", "Meteorologic Model", "Open..."),
    ("Components", "Control Specifications", "Open..."),
    ("Components", "Unit Hydrographs..."),
    ("Components", "S-Graphs..."),
    ("Components", "Soil Moisture Accounting Units..."),
    ("Simulate", "Run Configuration..."),
    ("Simulate", "Run Manager..."),
    ("Simulate", "Simulation Manager..."),
    ("Simulate", "Optimization Run Configuration..."),
    ("Simulate", "Optimization Manager..."),
    ("View", "Project Message Log"),
    ("Options", "Project Attributes..."),
    ("Help", "About TAL"),
]


def shown_titles():
    titles = set()
    for w in j.windows():
        try:
            if w.getState().contains(j.pyatspi.STATE_SHOWING):
                titles.add(w.name)
        except Exception:
            pass
    return titles


def frame_on_screen(title):
    """The window manager's frame around the window: (left, top, right, bottom)."""
    wid = int(j.x_window(title))
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True,
                          text=True).stdout.splitlines()
    frame = None
    for line in tree:
        fields = line.split()
        if not fields or not fields[0].startswith("0x"):
            continue
        depth = len(line) - len(line.lstrip())
        size, place = fields[-2], fields[-1]
        width, height = (int(v) for v in size.split("+")[0].split("x"))
        left, top = j.screen_place_of(place)
        if depth == 5:  # a child of the root: a frame, a menu or the icon manager
            frame = (left, top, left + width, top + height)
        if int(fields[0], 16) == wid:
            return frame
    raise j.JourneyError("no frame for " + repr(title))


def close(title):
    window = j.window(title)
    for name in ("Close", "Cancel", "OK"):
        try:
            button = j.find(window, "push button", name, timeout=0.5)
        except j.JourneyError:
            continue
        j.click(button)
        break
    else:
        j.key("Escape", window_title=title)
    j.window_gone(title)


main = j.window(MAIN)
before = shown_titles()
faults = []
for path in ENTRIES:
    j.menu(main, *path)
    opened = j.wait_for("a window from " + " > ".join(path),
                        lambda: sorted(shown_titles() - before))
    for title in opened:
        left, top, right, bottom = frame_on_screen(title)
        if left < 0 or top < 0 or right > SCREEN[0] or bottom > SCREEN[1]:
            faults.append(f"{' > '.join(path)}: {title!r} at {left},{top} to {right},{bottom}")
            j.screenshot(os.path.join(SHOTS, "journey6_off_screen_%d.png" % len(faults)))
    for title in reversed(opened):
        close(title)
    j.nothing_asked()
j.screenshot(os.path.join(SHOTS, "journey6_all_closed.png"))
if faults:
    raise j.JourneyError("windows not whole on the screen:\n  " + "\n  ".join(faults))
print("journey 6:", len(ENTRIES), "windows opened whole on the screen and closed")
