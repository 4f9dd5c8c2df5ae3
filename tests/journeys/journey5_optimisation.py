"""Journey 5: Upper Cedar's computed flow, made by its constant loss rate of 0.12 in/hr, is
typed into a new discharge gage; the gage becomes the subbasin's observed flow through the
schematic's pop-up menu; an optimisation trial started from a loss rate of 0.30 in/hr
recovers the rate that made the flow."""
import os
import sys

import journey as j

SHOTS = sys.argv[1]
MAIN = "TAL * Project"
SERIES = "Time-Series Table for Subbasin: Upper Cedar"
GAGES = "TAL * Discharge Gage Manager"
DATA_EDITOR = "TAL * Gage Data Editor"
BASIN_WINDOW = "TAL * Basin Model -- Cedar Creek"
OBSERVED = "TAL * Observed Flow"
CONFIGURATION = "TAL * Optimization Run Configuration"
MANAGER = "TAL * Optimization Manager"
OPTIMIZE = "TAL * Optimize"

# The basin file's rate for Upper Cedar, which makes the flow typed as observed, and the rate
# the search starts from.
MADE_BY = 0.12
START = "0.30"
# By hand: the observed record is the subbasin's own flow at 0.12 in/hr, as the table shows it
# (to 0.05 cfs). At 0.12 in/hr the simulated flow repeats every observed value within that
# rounding, so the objective function is least there. A change of the rate by 0.001 in/hr
# moves the flow by up to 12.5 mi2 x 645.33 cfs per (in/hr mi2) x 0.001 = 8.1 cfs, far more
# than the rounding: the rate recovered is 0.12 to the search's own stopping rule, which a
# tolerance of 0.002 in/hr (under 2 %) leaves room for. The manager shows it to 0.001.
TOLERANCE = 0.002


def cells_of(table):
    return [c for c in table if c is not None and c.getRoleName() == "table cell"]


main = j.window(MAIN)

# The flow to observe: the example's run, computed once.
j.compute_run(main, "Storm Run")

j.menu(main, "View", "Time-Series Table", "Upper Cedar")
series = j.window(SERIES)
names = [c.name for c in cells_of(j.find(series, "table", "Time-series table"))]
rows = [names[i:i + 8] for i in range(0, len(names), 8)]
# From the run's start, 1 June 00:00 (shown as 31 May 24:00), to its end every 15 minutes.
if rows[0][:2] != ["31 May 26", "2400"] or rows[-1][:2] != ["02 Jun 26", "2400"] or \
        len(rows) != 2 * 96 + 1:
    raise j.JourneyError(f"Upper Cedar's table runs from {rows[0][:2]} to {rows[-1][:2]}")
flows = [row[7] for row in rows]  # Total Flow (CFS)
j.click(j.find(series, "push button", "Close"))
j.window_gone(SERIES)

# The gage, over the whole run: the trial allows no missing observed values.
editor = j.new_gage(main, "Discharge", "Cedar Gage", "01Jun2026", "03Jun2026", "15 Minutes")

data = j.find(editor, "table", "Gage data")
j.click(cells_of(data)[2])
for flow in flows:
    j.xdotool("type", flow)
    j.xdotool("key", "Return")
shown = [c.name for c in cells_of(data)][2::3]
if shown != flows:
    raise j.JourneyError("gage values shown differ from the typed ones: " +
                         repr([(a, b) for a, b in zip(shown, flows) if a != b][:5]))
j.click(j.find(editor, "push button", "OK"))
j.window_gone(DATA_EDITOR)
j.click(j.find(j.window(GAGES), "push button", "Close"))
j.window_gone(GAGES)

# The observed flow, from the pop-up menu of Upper Cedar's glyph: a right click on the glyph,
# then a click on the menu's "Observed Flow...". The element it was for shows in the
# Optimization Manager below, as its only location.
j.double_click(j.find(j.find(main, "table", "Basin Models"), "table cell", "Cedar Creek"))
schematic = j.window(BASIN_WINDOW)
view = j.find(schematic, "filler", "Basin schematic")
glyph = j.find(view, "image", "Upper Cedar")
j.xdotool("mousemove", "--sync", *j.screen_place(glyph))
j.xdotool("click", 3)
j.click(j.wait_for("the element's pop-up menu",
                   lambda: j.showing_menu_item("Observed Flow..."), 10))
observed = j.window(OBSERVED)
element = j.chosen(j.find(observed, "combo box", "Element"))
if element != "Upper Cedar":
    raise j.JourneyError("the pop-up's Observed Flow... opened on " + repr(element))
j.choose(j.find(observed, "combo box", "Observed Flow Gage"), "Cedar Gage")
j.click(j.find(observed, "push button", "OK"))
j.window_gone(OBSERVED)

# The optimisation run: the example's models.
j.menu(main, "Simulate", "Optimization Run Configuration...")
configuration = j.window(CONFIGURATION)
for table, name in (("Basin Models", "Cedar Creek"), ("Meteorologic Models", "100-Year Storm"),
                    ("Control Specifications", "Storm Day")):
    j.click(j.find(j.find(configuration, "table", table), "table cell", name))
j.click(j.find(configuration, "push button", "OK"))
j.window_gone(CONFIGURATION)

# The trial: Upper Cedar, the one location with an observed flow, and its constant loss rate
# started away from the rate that made the flow. The row's element and parameter are
# pop-downs inside the table, outside the accessibility tree: a click opens each, the typed
# start of an entry picks it, and the row's units and values show what was chosen.
j.menu(main, "Simulate", "Optimization Manager...")
trial = j.window(MANAGER)
# The locations offered are the elements with an observed flow: the pop-up's element alone.
locations = [e.name for e in j.find(trial, "combo box", "Location")[0] if e is not None]
if locations != ["Upper Cedar"]:
    raise j.JourneyError("locations with an observed flow: " + repr(locations))
parameters = j.find(trial, "table", "Optimization Parameters")
j.click(cells_of(parameters)[0])
j.xdotool("type", "Upper")
j.xdotool("key", "Return")
j.wait_for("the parameter pop-down to open for use",
           lambda: cells_of(parameters)[1].getState().contains(j.pyatspi.STATE_ENABLED), 10)
j.click(cells_of(parameters)[1])
j.xdotool("type", "Constant")
j.xdotool("key", "Return")
j.wait_for("the constant loss rate's row",
           lambda: [c.name for c in cells_of(parameters)[2:5]] == ["in/hr", "No", "0.12"], 10)
j.double_click(cells_of(parameters)[4])
j.xdotool("key", "ctrl+a")
j.xdotool("type", START)
j.xdotool("key", "Return")
j.wait_for("the initial value", lambda: cells_of(parameters)[4].name == START, 10)
j.click(j.find(trial, "push button", "Save"))
j.click(j.find(trial, "push button", "Optimize"))
run = j.window(OPTIMIZE)
j.find(run, "label", "Compute Successful.", timeout=180)
j.click(j.find(run, "push button", "Close"))
j.window_gone(OPTIMIZE)

row = [c.name for c in cells_of(parameters)[:9]]
recovered = float(row[7])
j.screenshot(os.path.join(SHOTS, "journey5_optimised_loss_rate.png"))
if abs(recovered - MADE_BY) > TOLERANCE:
    raise j.JourneyError(f"recovered loss rate {recovered} in/hr, made by {MADE_BY}")
print("journey 5: the trial recovered", row[7], "in/hr from", START, "; the flow was made by",
      MADE_BY, "; objective function", j.text_of(j.find(trial, "text", "Objective Function Value")))
