"""Journey 3: File > Import QOR-1 File with a card-image deck written for the test. A deck
whose diversion table does not match is refused: the notice names the cards and no model is
left behind. The good deck (two subbasins, a reach, a junction) becomes three models, a run
joins them and its compute gives the volumes worked out by hand."""
import os
import sys

import journey as j

SHOTS = sys.argv[1]
MAIN = "TAL * Project"
IMPORT = "TAL * Import QOR-1 File"
HOME = os.environ["TALPROJHOME"]
PROJECT_DIR = os.path.join(HOME, "CedarCreek")

# One hour steps from 1 January 2000 for 48 hours. Each subbasin gets 1 inch in the first
# hour (PB total, PI pattern) and loses nothing (LU: no initial loss, no constant loss, no
# impervious area); SUB1 is routed through R1 (Muskingum) and joins SUB2 at J1.
GOOD_DECK = """\
ID  Two forks: journey deck
IT    60 01JAN00    0000      49
KK  SUB1
BA     1
PB     1
PI     1
LU     0       0       0
UC     2       3
KK  R1
RM     1       2     0.2
KK  SUB2
BA     2
PB     1
LU     0       0       0
UC     1       2
KK  J1
HC     2
ZZ
"""
# The diversion's inflow table has three values and its diverted-flow table two.
BAD_DECK = """\
ID  A diversion whose tables do not match
IT    60 01JAN00    0000      49
KK  SUB1
BA     1
PB     1
PI     1
LU     0       0       0
UC     2       3
KK  DIV1
DT  TAKEN
DI     0     100     200
DQ     0      50
KK  J1
HC     1
ZZ
"""


def write(name, text):
    path = os.path.join(HOME, name)
    with open(path, "w") as out:
        out.write(text)
    return path


def import_deck(main, path, name):
    j.menu(main, "File", "Import QOR-1 File...")
    dialog = j.window(IMPORT)
    for label, text in (("Input file:", path), ("Basin model:", name),
                        ("Meteorologic model:", name), ("Control specifications:", name)):
        j.click(j.find(dialog, "text", label))
        j.xdotool("key", "ctrl+a")
        j.xdotool("type", text)
    j.click(j.find(dialog, "push button", "Import"))
    return dialog


def listed_basin_models(main):
    table = j.find(main, "table", "Basin Models")
    return [c.name for c in table if c is not None and c.getRoleName() == "table cell"
            and c.name not in ("True", "False", "")]


main = j.window(MAIN)

# The refused deck: one notice names the cards, and nothing of it stays.
dialog = import_deck(main, write("baddeck.dat", BAD_DECK), "Bad Deck")
notices = j.wait_for("the import's notice", j.asked, 60)
if len(notices) != 1 or "DI and DQ" not in " ".join(notices[0][1]):
    raise j.JourneyError("notices: " + repr(notices))
error = j.window(notices[0][0])
j.screenshot(os.path.join(SHOTS, "journey3_refused_deck.png"))
j.click(j.find(error, "push button", "OK"))
j.window_gone(notices[0][0])
left = [f for f in os.listdir(PROJECT_DIR) if f.startswith("Bad_Deck")]
with open(os.path.join(PROJECT_DIR, "CedarCreek.tal")) as f:
    listed = "Bad Deck" in f.read()
if left or listed or "Bad Deck" in listed_basin_models(main):
    raise j.JourneyError(f"the refused deck left {left}, listed in the project: {listed}")
log = "TAL * Message Log for CedarCreek"
j.click(j.find(j.window(log), "push button", "Close"))
j.window_gone(log)
# The import window stays for another try, but below the main window: the user brings it
# up again as the window manager lets one.
j.xdotool("windowraise", j.x_window(IMPORT))
j.click(j.find(j.window(IMPORT), "push button", "Cancel"))
j.window_gone(IMPORT)

# The good deck.
import_deck(main, write("twofork.dat", GOOD_DECK), "Two Forks")
j.window_gone(IMPORT, 60)
j.wait_for("the imported basin model in the list", lambda: "Two Forks" in listed_basin_models(main))

run_name = j.configure_run(main, "Two Forks", "Two Forks", "Two Forks")

j.compute_run(main, run_name)

j.menu(main, "View", "Global Summary...")
summary = j.window("Global Summary Results for the Run")
table = j.find(summary, "table", "Time-series table")
rows = {name: j.row_of(table, name) for name in ("SUB1", "R1", "SUB2", "J1")}
print("global summary:", rows)
j.screenshot(os.path.join(SHOTS, "journey3_global_summary.png"))
# By hand: 1 inch on 1 square mile is 640 acres x 1/12 ft = 53.333 acre-feet. Nothing is
# lost and the 48 hours carry every hydrograph to its end (Clark storage of 3 hours leaves
# e^-15 of it), so SUB1 and R1 hold 53.333, SUB2 (2 sq mi) 106.67 and J1 160.00 acre-feet,
# J1 draining 1 + 2 = 3 square miles.
expected = {"SUB1": (53.333, 1.0), "R1": (53.333, 1.0), "SUB2": (106.67, 2.0), "J1": (160.0, 3.0)}
for name, (volume, area) in expected.items():
    shown_volume, shown_area = float(rows[name][3]), float(rows[name][4])
    if abs(shown_volume - volume) > 0.01 or abs(shown_area - area) > 0.0005:
        raise j.JourneyError(f"{name}: volume {shown_volume}, area {shown_area}; by hand "
                             f"{volume}, {area}")
print("journey 3: J1 peak", rows["J1"][1], "cfs, volume", rows["J1"][3], "acre-feet")
