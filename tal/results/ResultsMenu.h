// The results commands of the program's element menus and windows: each opens the result
// window of its sort for the current project's basin model, or raises the one already open
// for that element (windows are single-instance by dialog name and element name).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tal {

class QorDialog;
class ResultSource;

// Makes the source of one window (each window owns its own).
using ResultSourceMaker = std::function<std::unique_ptr<ResultSource>()>;

// The element summary window of the element's kind; null when the kind has none or the
// basin model has no such element.
QorDialog *viewElementSummary(const std::string &elementName);
// The time-series table of the element's kind; null as above.
QorDialog *viewTimeSeries(const std::string &elementName);
// The same windows for an element of a source (an optimisation trial's copies): looked up,
// keyed and titled by the source. Null as above.
QorDialog *viewElementSummary(const std::string &elementName, const ResultSourceMaker &source);
QorDialog *viewTimeSeries(const std::string &elementName, const ResultSourceMaker &source);
// The global summary of the basin model; null without an open basin model.
QorDialog *viewGlobalSummary();
// The soil-moisture-accounting table; null without an open basin model.
QorDialog *viewSmaTimeSeries();
// The subbasin summary for the subbasins with the soil-moisture loss; null when none has it.
QorDialog *viewSmaSubbasinSummary();

// The dialog names of an element kind's windows ("" for a kind without one).
std::string elementSummaryDialogName(int kind);
std::string timeSeriesDialogName(int kind);

} // namespace tal
