"""Journey 2: open the basin model, change Pine Fork's curve number from 74 to 80 in its
editor, apply, save the basin model, compute the run and read Pine Fork's excess in its
element summary. The saved basin file differs from the example's in that value only."""
import difflib
import os
import sys

import journey as j

SHOTS = sys.argv[1]
MAIN = "TAL * Project"
BASIN_WINDOW = "TAL * Basin Model -- Cedar Creek"
BASIN_FILE = os.path.join(os.environ["TALPROJHOME"], "CedarCreek", "CedarCreek.basin")

with open(BASIN_FILE) as f:
    before = f.read().splitlines()

main = j.window(MAIN)
j.double_click(j.find(j.find(main, "table", "Basin Models"), "table cell", "Cedar Creek"))
schematic = j.window(BASIN_WINDOW)
j.menu(schematic, "Edit", "Basin Setup...")
setup = j.window("TAL * Basin Setup")
j.click(j.find(setup, "table cell", "Pine Fork"))
j.menu(setup, "Edit", "Edit Element...")
editor = j.window("TAL * Subbasin Pine Fork")
field = j.find(editor, "text", "Curve Number:")
if j.text_of(field) != "74":
    raise j.JourneyError("curve number shown: " + j.text_of(field))
j.click(field)
j.xdotool("key", "ctrl+a")
j.xdotool("type", "80")
j.xdotool("key", "Tab")
j.click(j.find(editor, "push button", "Apply"))
j.click(j.find(editor, "push button", "OK"))
j.window_gone("TAL * Subbasin Pine Fork")
j.click(j.find(setup, "push button", "OK"))
j.window_gone("TAL * Basin Setup")

j.menu(schematic, "File", "Save Basin Model")
j.wait_for("the basin file to hold the new curve number",
           lambda: j.nothing_asked() and "Curve Number: 80" in open(BASIN_FILE).read())
with open(BASIN_FILE) as f:
    after = f.read().splitlines()
changed = [line for line in difflib.unified_diff(before, after, lineterm="", n=0)
           if line[:1] in "+-" and line[:3] not in ("+++", "---")]
numbers = [line for line in changed if "Curve Number" in line]
if numbers != ["-     Curve Number: 74", "+     Curve Number: 80"]:
    raise j.JourneyError("curve number lines changed: " + repr(numbers))
# Checked: the curve number. Other lines the save rewrites are listed for the log.
print("other basin file changes:", [line for line in changed if line not in numbers])

j.compute_run(main, "Storm Run")

j.menu(main, "View", "Element Summary", "Pine Fork")
summary = j.window("Summary Results for Subbasin: Pine Fork")
precipitation = float(j.value_beside(summary, "Total Precipitation:"))
loss = float(j.value_beside(summary, "Total Loss:"))
excess = float(j.value_beside(summary, "Total Excess:"))
peak = float(j.value_beside(summary, "Peak Discharge:"))
j.screenshot(os.path.join(SHOTS, "journey2_pine_fork_summary.png"))
# By hand: the storm is 6 inches. Pine Fork's pervious 95 % loses by the curve number with the
# given initial abstraction Ia = 0.7 in: S = 1000/80 - 10 = 2.5 in, and
# Q = (P - Ia)^2 / (P - Ia + S) = 5.3^2 / 7.8 = 3.6013 in; the impervious 5 % loses nothing.
# Excess = 0.05 * 6 + 0.95 * 3.6013 = 3.7212 in, the loss 6 - 3.7212 = 2.2788 in. (With the
# old 74: S = 3.5135, Q = 3.1872, excess 3.3278 in.)
checks = {"precipitation": (precipitation, 6.0), "excess": (excess, 3.7212),
          "loss": (loss, 2.2788)}
for what, (shown, expected) in checks.items():
    if abs(shown - expected) > 0.006:  # the summary shows two decimals
        raise j.JourneyError(f"Pine Fork {what} {shown}, by hand {expected}")
if not peak > 0.0:
    raise j.JourneyError("no Pine Fork peak")
print("journey 2: Pine Fork excess", excess, "in, peak", peak, "cfs")
