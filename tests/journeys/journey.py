"""What every journey shares: the program found through the accessibility tree (AT-SPI) and
driven through the X server with real pointer and key events (xdotool)."""
import os
import re
import struct
import subprocess
import time
import zlib

import pyatspi

PROGRAM_NAME = "tal"


class JourneyError(AssertionError):
    pass


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True,
                          text=True).stdout.strip()


def wait_for(what, probe, timeout=30.0):
    """Polls the running program until `probe` answers; the program works on its own."""
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise JourneyError("gave up waiting for " + what)
        time.sleep(0.1)


def application():
    """The program's accessible application, or None once it has gone. An application (ours or
    another) may leave the bus while it is being read; that is an application not there."""
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        try:
            if app is not None and app.name == PROGRAM_NAME:
                return app
        except Exception:
            continue
    return None


def windows():
    app = application()
    if app is None:
        return []
    try:
        return [w for w in app]
    except Exception:
        return []


def asked():
    """The questions and notices showing now, each as its title and its texts: the program's
    confirmations and its notices are alerts, whatever their titles."""
    found = []
    for w in windows():
        try:
            if w.getState().contains(pyatspi.STATE_SHOWING) and w.getRoleName() == "alert":
                found.append((w.name, texts_below(w)))
        except Exception:
            pass
    return found


def texts_below(root):
    texts, stack = [], [root]
    while stack:
        acc = stack.pop(0)
        try:
            if acc.getRoleName() in ("label", "push button") and acc.name:
                texts.append(acc.name)
            stack.extend(c for c in acc if c is not None)
        except Exception:
            continue
    return texts


def nothing_asked(expected=()):
    """Fails at once on a question or notice the journey did not expect."""
    for title, texts in asked():
        if title not in expected:
            raise JourneyError(f"asked ({title}): " + " / ".join(texts))
    return True


def window(title, timeout=30.0):
    def probe():
        nothing_asked((title,))
        for w in windows():
            try:
                if w.name == title and w.getState().contains(pyatspi.STATE_SHOWING):
                    return w
            except Exception:
                pass
        return None
    return wait_for("window " + repr(title), probe, timeout)


def window_gone(title, timeout=30.0):
    def probe():
        for w in windows():
            try:
                if w.name == title and w.getState().contains(pyatspi.STATE_SHOWING):
                    return False
            except Exception:
                pass
        return True
    wait_for("window " + repr(title) + " to close", probe, timeout)


def find(root, role, name, timeout=10.0):
    """The first showing item of that role and accessible name below root."""
    def probe():
        stack = [root]
        while stack:
            acc = stack.pop(0)
            try:
                if acc.getRoleName() == role and acc.name == name:
                    return acc
                stack.extend(c for c in acc if c is not None)
            except Exception:
                continue
        return None
    return wait_for(f"{role} {name!r}", probe, timeout)


def item_beside(root, label, timeout=10.0):
    """The item laid out next to a label: a field, a combo box or a shown value."""
    caption = find(root, "label", label, timeout)
    parent = caption.parent
    at = caption.getIndexInParent()
    if at + 1 >= parent.childCount:
        raise JourneyError("nothing beside " + repr(label))
    return parent[at + 1]


def value_beside(root, label, timeout=10.0):
    """The text of the value shown next to a label ("Total Excess:" -> "3.72")."""
    return text_of(item_beside(root, label, timeout))


def x_window(title):
    """The X window the window manager shows under that title."""
    ids = wait_for("X window " + repr(title),
                   lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                           "^" + title.replace("*", "\\*") + "$"],
                                          capture_output=True, text=True).stdout.split())
    return ids[-1]


def screen_place(acc):
    """The item's centre on the screen, as the program reports it to the accessibility bus."""
    item = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if item.width <= 0 or item.height <= 0:
        raise JourneyError(f"{acc.getRoleName()} {acc.name!r} is not on the screen")
    return item.x + item.width // 2, item.y + item.height // 2


def click(acc):
    x, y = screen_place(acc)
    xdotool("mousemove", "--sync", x, y)
    xdotool("click", 1)


def double_click(acc):
    x, y = screen_place(acc)
    xdotool("mousemove", "--sync", x, y)
    xdotool("click", "--repeat", 2, "--delay", 80, 1)


def key(*names, window_title=None):
    if window_title:
        xdotool("windowactivate", "--sync", x_window(window_title))
    xdotool("key", *names)


def menu(main, *path):
    """Opens a menu of the menu bar and chooses an entry, each with a click."""
    item = find(main, "menu item", path[0])
    click(item)
    for name in path[1:]:
        entry = wait_for("menu entry " + repr(name), lambda: showing_menu_item(name))
        click(entry)


def chosen(combo):
    """The entry a combo box shows as chosen: the selected item of its list."""
    for entry in combo[0]:
        if entry is not None and entry.getState().contains(pyatspi.STATE_SELECTED):
            return entry.name
    return None


def choose(combo, name, tries=3):
    """Chooses an entry of a combo box with the mouse. The press opens the list, a window of
    its own; a release that comes once the list is up, over its current entry, picks that
    entry and closes it, while one that comes before, as a quick click sends it, may be
    handled while the program is still building the list. So the button is held until the
    list shows, let go beside it, and the entry clicked once it stands still in the list;
    what was chosen is read back."""
    if chosen(combo) == name:
        return
    listing = combo[0]

    def showing():
        return listing.getState().contains(pyatspi.STATE_SHOWING) and \
            listing.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).width > 0

    def entry_in_place():
        if not showing():
            return None
        box = listing.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        for entry in listing:
            if entry is None or entry.name != name:
                continue
            at = entry.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            inside = (at.width > 0 and at.height > 0 and box.x <= at.x and box.y <= at.y and
                      at.y + at.height <= box.y + box.height)
            place = (box.x, box.y, box.width, box.height, at.x, at.y)
            if inside and place == getattr(entry_in_place, "last", None):
                return entry
            entry_in_place.last = place
        return None

    for _ in range(tries):
        x, y = screen_place(combo)
        xdotool("mousemove", "--sync", x, y)
        xdotool("mousedown", 1)
        try:
            wait_for(f"the list of {combo.name!r} to open", showing, 5.0)
        except JourneyError:
            xdotool("mouseup", 1)
            continue
        box = listing.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        aside = box.x - 20 if box.x >= 20 else box.x + box.width + 20
        xdotool("mousemove", "--sync", aside, box.y + box.height // 2)
        xdotool("mouseup", 1)
        try:
            entry = wait_for(f"{name!r} in the list of {combo.name!r}", entry_in_place, 5.0)
        except JourneyError:
            if showing():
                xdotool("key", "Escape")
            continue
        click(entry)
        try:
            wait_for(f"{name!r} chosen", lambda: chosen(combo) == name and not showing(), 5.0)
            return
        except JourneyError:
            if showing():
                xdotool("key", "Escape")
    raise JourneyError(f"could not choose {name!r}; chosen: {chosen(combo)!r}")


def showing_menu_item(name):
    for w in windows():
        stack = [w]
        while stack:
            acc = stack.pop(0)
            try:
                state = acc.getState()
                if acc.getRoleName() == "menu item" and acc.name == name and \
                        state.contains(pyatspi.STATE_SHOWING) and \
                        acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).width > 0:
                    return acc
                stack.extend(c for c in acc if c is not None)
            except Exception:
                continue
    return None


def text_of(acc):
    try:
        t = acc.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return acc.name


def program_alive():
    pid = int(os.environ["TAL_PID"])
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A process that has ended but is not yet reaped is a zombie; one reaped meanwhile is gone.
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().split()[2] != "Z"
    except FileNotFoundError:
        return False


def row_of(table, first):
    """The texts of the row whose first cell reads `first`."""
    cells = [c.name for c in table if c is not None and c.getRoleName() == "table cell"]
    columns = sum(1 for c in table if c is not None and c.getRoleName() == "table column header")
    at = cells.index(first)
    return cells[at:at + columns]


def screenshot(path):
    """The whole screen as a PNG, from the X server's own dumps (xwd). The root's dump leaves
    some program windows black (their contents live off the screen's image), so each shown
    window of the program is dumped on its own and laid over it, lowest first."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    dump = subprocess.run(["xwd", "-root", "-silent"], check=True, capture_output=True).stdout
    width, height, rows = xwd_pixels(dump)
    rows = [bytearray(r) for r in rows]
    for wid, left, top in shown_program_windows():
        got = subprocess.run(["xwd", "-id", wid, "-silent"], capture_output=True)
        if got.returncode != 0:
            continue  # closed meanwhile
        w, h, image = xwd_pixels(got.stdout)
        for y in range(max(0, -top), min(h, height - top)):
            x0, x1 = max(0, -left), min(w, width - left)
            if x1 > x0:
                rows[top + y][3 * (left + x0):3 * (left + x1)] = image[y][3 * x0:3 * x1]
    write_png(path, width, height, [bytes(r) for r in rows])


def screen_place_of(text):
    """(left, top) of an xwininfo place, "+12+34" or "+-2+-20"."""
    match = re.fullmatch(r"\+(-?\d+)\+(-?\d+)", text)
    if not match:
        raise JourneyError("no place in " + repr(text))
    return int(match.group(1)), int(match.group(2))


def shown_program_windows():
    """(X window id, left, top) of the program's shown windows, from the lowest up."""
    shown = set(subprocess.run(["xdotool", "search", "--onlyvisible", "--class", PROGRAM_NAME],
                               capture_output=True, text=True).stdout.split())
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True,
                          text=True).stdout.splitlines()
    found = []
    for line in tree:
        fields = line.split()
        if not fields or not fields[0].startswith("0x") or str(int(fields[0], 16)) not in shown:
            continue
        left, top = screen_place_of(fields[-1])
        found.append((fields[0], left, top))
    return list(reversed(found))  # the tree lists the topmost first


def xwd_pixels(dump):
    """Width, height and RGB rows of a 24- or 32-bit TrueColor xwd dump."""
    fields = struct.unpack(">25I", dump[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks, ncolors = fields[14:17], fields[19]
    if bits_per_pixel not in (24, 32):
        raise JourneyError("screen dump of %d bits per pixel" % bits_per_pixel)
    step = bits_per_pixel // 8
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    start = header_size + 12 * ncolors
    order = "little" if byte_order == 0 else "big"
    rows = []
    if step == 4 and order == "little" and shifts == [16, 8, 0]:
        # The usual layout: blue, green, red and a pad byte.
        for y in range(height):
            line = dump[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
            row = bytearray(width * 3)
            row[0::3], row[1::3], row[2::3] = line[2::4], line[1::4], line[0::4]
            rows.append(bytes(row))
        return width, height, rows
    for y in range(height):
        line = dump[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        row = bytearray()
        for x in range(0, width * step, step):
            v = int.from_bytes(line[x:x + step], order)
            row += bytes(((v & m) >> s) & 0xFF for m, s in zip(masks, shifts))
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + r for r in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        out.write(chunk(b"IEND", b""))


# ---- steps several journeys take ----

def type_into(root, name, text):
    """Replaces the text of the named field with typed text."""
    field = find(root, "text", name)
    click(field)
    xdotool("key", "ctrl+a")
    xdotool("type", text)


def configure_run(main, basin, met, control):
    """Simulate > Run Configuration... with the three models chosen; the new run's name."""
    menu(main, "Simulate", "Run Configuration...")
    configuration = window("TAL * Run Configuration")
    for table, name in (("Basin Models", basin), ("Meteorologic Models", met),
                        ("Control Specifications", control)):
        click(find(find(configuration, "table", table), "table cell", name))
    run_name = text_of(find(configuration, "text", "Run ID:"))
    click(find(configuration, "push button", "OK"))
    window_gone("TAL * Run Configuration")
    return run_name


def compute_run(main, run):
    """Simulate > Run Manager..., the run computed, the compute window and the manager closed."""
    menu(main, "Simulate", "Run Manager...")
    manager = window("Run Manager")
    click(find(manager, "table cell", run))
    click(find(manager, "push button", "Compute"))
    compute = window("Compute")
    find(compute, "label", "Compute Successful.", timeout=120)
    click(find(compute, "push button", "Close"))
    window_gone("Compute")
    click(find(manager, "push button", "Close"))
    window_gone("Run Manager")


def new_gage(main, kind, name, start_date, end_date, interval):
    """Components > <kind> Gages... on an empty gage list: the new gage's name and its time
    window from 00:00 of the start date to 00:00 of the end date; its data editor opens."""
    menu(main, "Components", kind + " Gages...")
    window(f"TAL * {kind} Gage Manager")
    record = window(f"New {kind} Record")
    type_into(record, "Gage ID", name)
    click(find(record, "push button", "OK"))
    window_gone(f"New {kind} Record")
    times_title = "TAL * Time Parameters for " + name
    times = window(times_title)
    for field, text in (("Start Date", start_date), ("Start Time", "00:00"),
                        ("End Date", end_date), ("End Time", "00:00")):
        type_into(times, field, text)
    # Tab from the last field goes on to the interval, as the window lays them out.
    chooser = item_beside(times, "Time Interval:")
    xdotool("key", "Tab")
    wait_for("Tab to reach the time interval",
             lambda: chooser.getState().contains(pyatspi.STATE_FOCUSED), 10)
    choose(chooser, interval)
    click(find(times, "push button", "OK"))
    window_gone(times_title)
    return window("TAL * Gage Data Editor")
