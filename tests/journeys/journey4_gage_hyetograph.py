"""Journey 4: a new precipitation gage gets 24 hourly values typed in its data editor; a new
meteorologic model gives Pine Fork that gage's hyetograph; a run of the basin with it is
computed, and Pine Fork's precipitation total is the sum of the typed values."""
import os
import sys

import journey as j

SHOTS = sys.argv[1]
MAIN = "TAL * Project"
GAGES = "TAL * Precipitation Gage Manager"
DATA_EDITOR = "TAL * Gage Data Editor"
NEW_MET = "TAL * New Meteorologic Model"
MET = "TAL * Meteorologic Model"
METHOD_CHANGE = "Confirm Change Precipitation Method"
SUBBASINS = "TAL * Meteorologic Model * Subbasin List"
SUBBASIN_NAMES = ("Upper Cedar", "Pine Fork", "Mill Run", "Lake Shore")

# One storm day, hour by hour from 01:00 to 24:00 on 1 June 2026, in inches.
HOURLY = ["0.05", "0.05", "0.10", "0.10", "0.15", "0.20", "0.25", "0.30", "0.40", "0.60", "1.00",
          "0.80", "0.50", "0.35", "0.25", "0.20", "0.15", "0.10", "0.10", "0.05", "0.05", "0.05",
          "0.05", "0.05"]
# By hand, in running sums: 0.05, 0.10, 0.20, 0.30, 0.45, 0.65, 0.90, 1.20, 1.60, 2.20, 3.20,
# 4.00, 4.50, 4.85, 5.10, 5.30, 5.45, 5.55, 5.65, 5.70, then four more 0.05: 5.90 inches.
TYPED_SUM = 5.90


def cell_after(table, first):
    """The cell to the right of the cell that reads `first`."""
    cells = [c for c in table if c is not None and c.getRoleName() == "table cell"]
    return cells[[c.name for c in cells].index(first) + 1]


main = j.window(MAIN)

# The gage: the empty gage list asks for its first gage at once, and a new gage asks for its
# time parameters.
editor = j.new_gage(main, "Precipitation", "Ridge Gage", "01Jun2026", "02Jun2026", "1 Hour")

# The values, typed cell by cell: Return commits a cell and opens the next row's. The first
# row is the window's start, which an incremental series holds no value for.
data = j.find(editor, "table", "Gage data")
j.click(cell_after(data, "01:00"))
for value in HOURLY:
    j.xdotool("type", value)
    j.xdotool("key", "Return")
shown = [c.name for c in data if c is not None and c.getRoleName() == "table cell"][2::3]
if shown[1:] != HOURLY:
    raise j.JourneyError("gage values shown: " + repr(shown))
j.click(j.find(editor, "push button", "OK"))
j.window_gone(DATA_EDITOR)
j.click(j.find(j.window(GAGES), "push button", "Close"))
j.window_gone(GAGES)

# The meteorologic model: its subbasins come from the basin model, and Pine Fork takes the
# gage's hyetograph.
j.menu(main, "Components", "Meteorologic Model", "New...")
new_met = j.window(NEW_MET)
j.type_into(new_met, "Name:", "Ridge Storm")
j.click(j.find(new_met, "push button", "OK"))
j.window_gone(NEW_MET)
j.double_click(j.find(j.find(main, "table", "Meteorologic Models"), "table cell", "Ridge Storm"))
met = j.window(MET)
j.choose(j.item_beside(met, "Precipitation method:"), "User Hyetograph")
change = j.window(METHOD_CHANGE)
j.click(j.find(change, "push button", "OK"))
j.window_gone(METHOD_CHANGE)
j.click(j.find(met, "push button", "Subbasin list"))
subbasins = j.window(SUBBASINS)
j.click(j.find(subbasins, "push button", "Add the basin model's subbasins"))
j.find(j.find(subbasins, "table", "Subbasins"), "table cell", "Pine Fork")
j.click(j.find(subbasins, "push button", "OK"))
j.window_gone(SUBBASINS)
gages = j.find(met, "table", "Subbasin hyetograph gages")
# A click opens the cell's pop-down on its blank entry; the gage is the entry after it. Every
# subbasin of the run needs a hyetograph: all take the gage's.
for subbasin in SUBBASIN_NAMES:
    j.click(cell_after(gages, subbasin))
    j.xdotool("key", "Down")
    j.wait_for(subbasin + "'s gage", lambda: cell_after(gages, subbasin).name == "Ridge Gage", 10)
j.click(j.find(met, "push button", "OK"))
j.window_gone(MET)

# The run: the example's basin and control with the new meteorologic model.
run_name = j.configure_run(main, "Cedar Creek", "Ridge Storm", "Storm Day")

j.compute_run(main, run_name)

j.menu(main, "View", "Element Summary", "Pine Fork")
summary = j.window("Summary Results for Subbasin: Pine Fork")
precipitation = float(j.value_beside(summary, "Total Precipitation:"))
excess = float(j.value_beside(summary, "Total Excess:"))
j.screenshot(os.path.join(SHOTS, "journey4_pine_fork_summary.png"))
# By hand: the whole typed day falls on Pine Fork, P = 5.90 in. Its pervious 95 % loses by
# the curve number 74 with Ia = 0.7 in: S = 1000/74 - 10 = 3.5135 in and
# Q = (P - Ia)^2 / (P - Ia + S) = 5.2^2 / 8.7135 = 3.1033 in; the impervious 5 % loses
# nothing. Excess = 0.05 * 5.90 + 0.95 * 3.1033 = 3.2431 in.
for what, shown, expected in (("precipitation", precipitation, TYPED_SUM),
                              ("excess", excess, 3.2431)):
    if abs(shown - expected) > 0.006:  # the summary shows two decimals
        raise j.JourneyError(f"Pine Fork {what} {shown}, by hand {expected}")
print("journey 4: Pine Fork precipitation", precipitation, "in, excess", excess, "in")
