// Opening and raising the result windows.
#include "tal/results/ResultsMenu.h"

#include "tal/basin/BasinManager.h"
#include "tal/core/KindCodes.h"
#include "tal/methods/SMALoss.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"
#include "tal/results/ElementTSSummary.h"
#include "tal/results/GlobalSummary.h"
#include "tal/results/ObservedHydrographSummary.h"
#include "tal/results/SmaTSSummary.h"
#include "tal/widgets/talGlobal.h"

namespace tal {

namespace {

// One row per element kind: the dialog names of its summary and time-series windows and the
// factories that build each window.
struct KindRow {
    int kind;
    const char *summary;
    const char *timeSeries;
    QorDialog *(*makeSummary)(const std::string &);
    QorDialog *(*makeTable)(const std::string &);
};

// Factory stored in kKinds; it builds window W for the named element.
template <class W> QorDialog *make(const std::string &name) { return new W(name); }

// Both subbasin kinds share the subbasin windows and dialog names.
const KindRow kKinds[] = {
    {kElementSubbasin, "talSubbasinSummary_New", "talSubbasinTSSummary", make<SubbasinSummary>,
     make<SubbasinTSSummary>},
    {kElementGriddedSubbasin, "talSubbasinSummary_New", "talSubbasinTSSummary",
     make<SubbasinSummary>, make<SubbasinTSSummary>},
    {kElementJunction, "talJunctionSummary", "talJunctionTSSummary", make<JunctionSummary>,
     make<JunctionTSSummary>},
    {kElementReservoir, "talReservoirSummary", "talReservoirTSSummary", make<ReservoirSummary>,
     make<ReservoirTSSummary>},
    {kElementReach, "talReachSummary", "talReachTSSummary", make<ReachSummary>,
     make<ReachTSSummary>},
    {kElementDiversion, "talDiversionSummary", "talDiversionTSSummary", make<DiversionSummary>,
     make<DiversionTSSummary>},
    {kElementSource, "talSourceSummary", "talSourceTSSummary", make<SourceSummary>,
     make<SourceTSSummary>},
    {kElementSink, "talSinkSummary", "talSinkTSSummary", make<SinkSummary>, make<SinkTSSummary>},
};

// Linear search; an unknown kind gives null, so an element of that kind opens no window.
const KindRow *kindRow(int kind) {
    for (const KindRow &row : kKinds)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

BasinManager *openBasin() {
    Project *project = currentProject();
    return project ? project->currentBasinModel() : nullptr;
}

// With a source maker the element comes from the source; otherwise it comes from the current
// project's basin model.
QorDialog *openWindow(const std::string &elementName, bool summary,
                      const ResultSourceMaker &makeSource = {}) {
    std::unique_ptr<ResultSource> source = makeSource ? makeSource() : nullptr;
    // A maker that yields no source opens nothing, and the code does not fall back on the basin
    // model.
    if (makeSource && !source)
        return nullptr;
    BasinManager *basin = source ? nullptr : openBasin();
    HydrologicElement *element = source ? source->element(elementName)
                                 : basin  ? basin->getElement(elementName)
                                          : nullptr;
    const KindRow *row = element ? kindRow(element->kind()) : nullptr;
    if (!row)
        return nullptr;
    const char *dialog = summary ? row->summary : row->timeSeries;
    // A source supplies its own instance key, so its window never matches the basin model's window
    // for the same element name.
    const std::string key = source ? source->instanceKey(elementName) : elementName;
    // An existing window is returned as it is; a new source made for it is destroyed when this
    // function returns.
    if (QorDialog *open = findOpenDialog(dialog, key, 0))
        return open;
    QorDialog *window = nullptr;
    {
        // The scope must enclose the constructor, because the window's watch takes the source from
        // the open scope while the window is built. A source the window did not take is destroyed
        // when the block ends.
        const SourceScope scope(std::move(source));
        window = (summary ? row->makeSummary : row->makeTable)(elementName);
    }
    window->setInstanceKey(key);
    window->open();
    return window;
}

} // namespace

std::string elementSummaryDialogName(int kind) {
    const KindRow *row = kindRow(kind);
    return row ? row->summary : "";
}

std::string timeSeriesDialogName(int kind) {
    const KindRow *row = kindRow(kind);
    return row ? row->timeSeries : "";
}

QorDialog *viewElementSummary(const std::string &elementName) {
    return openWindow(elementName, true);
}

QorDialog *viewTimeSeries(const std::string &elementName) {
    return openWindow(elementName, false);
}

QorDialog *viewElementSummary(const std::string &elementName, const ResultSourceMaker &source) {
    return openWindow(elementName, true, source);
}

QorDialog *viewTimeSeries(const std::string &elementName, const ResultSourceMaker &source) {
    return openWindow(elementName, false, source);
}

QorDialog *viewGlobalSummary() {
    if (!openBasin())
        return nullptr;
    // The global summary has a single instance under the key " ".
    if (QorDialog *open = findOpenDialog("talGlobalSummary", " ", 0))
        return open;
    auto *window = new GlobalSummary;
    window->open();
    return window;
}

QorDialog *viewSmaTimeSeries() {
    if (!openBasin())
        return nullptr;
    if (QorDialog *open = findOpenDialog("talSmaTSSummary", " ", 0))
        return open;
    auto *window = new SmaTSSummary;
    window->open();
    // The columns are set up again once the window is open.
    window->setupColumns();
    return window;
}

QorDialog *viewSmaSubbasinSummary() {
    BasinManager *basin = openBasin();
    if (!basin)
        return nullptr;
    // Only subbasins whose loss method is SMA are listed. The window is keyed by the first of
    // them, so one window serves them all.
    std::vector<std::string> names;
    for (const HydrologicElement *e :
         basin->getElementsOfKinds(kElementSubbasin, kElementGriddedSubbasin))
        if (e->lossRateCode() == SMALoss::kCode)
            names.push_back(e->name());
    if (names.empty())
        return nullptr;
    if (QorDialog *open = findOpenDialog("talSubbasinSummary_New", names.front(), 0))
        return open;
    auto *window = new SubbasinSummary(names);
    window->setInstanceKey(names.front());
    window->open();
    return window;
}

} // namespace tal
