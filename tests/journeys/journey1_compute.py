"""Journey 1: compute the example's run from the Run Manager, close the manager (the program
stays and asks nothing), read the outlet in the global summary, open the outlet's graph, print
the summary to a PDF file without a printer (the printed outlet line holds the same peak), end
with File > Exit."""
import os
import subprocess
import sys

import journey as j

SHOTS = sys.argv[1]
MAIN = "TAL * Project"


main = j.window(MAIN)
# Closing the Run Manager after a compute: nothing changed, so nothing is asked, and the
# program goes on.
j.compute_run(main, "Storm Run")
j.nothing_asked()
if not j.program_alive():
    raise j.JourneyError("the program ended when the Run Manager closed")
main = j.window(MAIN)

j.menu(main, "View", "Global Summary...")
summary = j.window("Global Summary Results for the Run")
table = j.find(summary, "table", "Time-series table")
outlet = j.row_of(table, "Outlet")
lake = j.row_of(table, "Cedar Lake")
print("outlet:", outlet)
# By hand: the outlet drains the four subbasins, 12.5 + 8.2 + 5.4 + 3.1 = 29.2 square miles,
# and the sink passes the lake's outflow on unchanged: the same peak, time and volume.
if abs(float(outlet[4]) - (12.5 + 8.2 + 5.4 + 3.1)) > 0.0005:
    raise j.JourneyError("outlet drainage area " + outlet[4])
if outlet[1:4] != lake[1:4]:
    raise j.JourneyError(f"outlet {outlet[1:4]} differs from the lake's {lake[1:4]}")
if not float(outlet[1]) > 0.0:
    raise j.JourneyError("no outlet peak")
j.screenshot(os.path.join(SHOTS, "journey1_global_summary.png"))

# Plot it: the outlet's graph opens from View > Element Graph, titled by the element, with its
# plot on the screen. The plot is drawn, so its axes are checked on the screenshot by eye.
j.menu(main, "View", "Element Graph", "Outlet")
graph = j.window("Outlet")
plot = j.find(graph, "filler", "Graph")
extents = plot.queryComponent().getExtents(j.pyatspi.DESKTOP_COORDS)
if extents.width < 200 or extents.height < 150:
    raise j.JourneyError(f"the outlet's plot is {extents.width}x{extents.height}")
j.screenshot(os.path.join(SHOTS, "journey1_outlet_graph.png"))
j.click(j.find(graph, "push button", "Close"))
j.window_gone("Outlet")

# Print with no printer installed: the print dialog offers a PDF file, and the printed summary
# holds the outlet's peak as the window shows it.
pdf = os.path.join(os.environ["TALPROJHOME"], "summary.pdf")
j.click(j.find(summary, "push button", "Print"))
setup = j.window("TAL * Print Setup")
j.click(j.find(setup, "radio button", "File"))
j.click(j.find(setup, "radio button", "PDF"))
j.click(j.item_beside(setup, "File name:"))
j.xdotool("key", "ctrl+a")
j.xdotool("type", pdf)
j.screenshot(os.path.join(SHOTS, "journey1_print_setup.png"))
j.click(j.find(setup, "push button", "OK"))
j.window_gone("TAL * Print Setup")
j.nothing_asked()
j.wait_for("the printed summary", lambda: os.path.exists(pdf) and os.path.getsize(pdf) > 0, 60)
printed = subprocess.run(["pdftotext", "-layout", pdf, "-"], check=True, capture_output=True,
                         text=True).stdout
outlet_line = next((line for line in printed.splitlines() if line.split()[:1] == ["Outlet"]), "")
if outlet[1] not in outlet_line.split():
    raise j.JourneyError(f"the printed summary's outlet line {outlet_line!r} lacks {outlet[1]}")
j.click(j.find(summary, "push button", "Close"))
j.window_gone("Global Summary Results for the Run")

# File > Exit after a compute asks nothing and ends the program.
j.menu(main, "File", "Exit")
j.wait_for("the program to end", lambda: j.nothing_asked() and not j.program_alive(), 60)
print("journey 1: outlet peak", outlet[1], "cfs at", outlet[2])
