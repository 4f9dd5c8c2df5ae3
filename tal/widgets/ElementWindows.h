// The windows that open on one element of a basin model: its editor, its results graph, its
// summary table and its time-series table. The schematic's pop-up menus, the basin setup window
// and the result windows all open them, but none of those may include the others, so the
// program installs one opener per window at start-up and the callers ask for it by kind.
// An element travels by its model's and its own name, never as a pointer: the window that
// opens looks it up again and so never holds an element that was deleted under it.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace tal {

enum class ElementWindow {
    Editor,           // the element's own editor (subbasin, reach, reservoir, ...)
    ResultsGraph,     // the element's results plot for a run
    SummaryTable,     // the element's summary table for a run
    TimeSeriesTable,  // the element's time-series table for a run
    ObservedFlow,     // the choice of the element's observed-flow gage
    RatingTable,      // the element's stage-discharge rating table
    Count,            // the number of kinds: keep it last
};

struct ElementWindowRequest {
    std::string basinModel;  // name of the basin model the element belongs to
    std::string element;     // element name
    std::string run;         // run whose results are shown; empty for the editor
    QWidget *parent = nullptr;
};

using ElementWindowOpener = std::function<void(const ElementWindowRequest &)>;

// Installs (or, with an empty function, removes) the opener of one kind of window.
void setElementWindowOpener(ElementWindow kind, ElementWindowOpener opener);

// True when the program has that kind of window; a caller greys its command otherwise.
bool hasElementWindowOpener(ElementWindow kind);

// Opens the window; false (and nothing happens) when the program has no opener for it.
bool openElementWindow(ElementWindow kind, const ElementWindowRequest &request);

} // namespace tal
