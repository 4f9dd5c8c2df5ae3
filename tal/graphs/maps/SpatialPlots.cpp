// The three spatial plots.
#include "tal/graphs/maps/SpatialPlots.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/BasinMap.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/Messages.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/TimeSeries.h"
#include "tal/core/UnitValue.h"
#include "tal/graphs/GraphicsWindowNT.h"
#include "tal/graphs/maps/ContourMap.h"
#include "tal/graphs/maps/MapItems.h"
#include "tal/graphs/maps/SpatialGraph.h"
#include "tal/met/PrecipGage.h"
#include "tal/met/PrecipManager.h"
#include "tal/met/StandardGridProjection.h"
#include "tal/methods/InitialConstantLoss.h"
#include "tal/methods/LossRateMethod.h"
#include "tal/project/ControlManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace tal {

namespace {

// The prefix, the date in compact style, a space, then the time.
std::string timeLine(const char* prefix, const DateTime& t) {
    return std::string(prefix) + t.dateText(kDateStyleCompact) + " " + t.timeText();
}

// Empty when no project is open.
std::string projectName() {
    Project* p = currentProject();
    return p ? p->name() : std::string();
}

// Empty for a null component, so header lines still show their prefix.
std::string nameOf(const ProjectComponent* c) { return c ? c->name() : std::string(); }

// The window, its page and its graph: the graph of one map cell.
struct PlotFrame {
    // The window is not owned here. The page is owned until finishFrame hands it to the window,
    // and the graph is owned by the page.
    GraphicsWindowNT* window = nullptr;
    std::unique_ptr<GraphPage> page;
    SpatialGraph* graph = nullptr;
};

// One graph of a single cell on an offscreen page. The graph pointer is taken before the graph
// moves into the page and stays valid while the page holds it.
PlotFrame openFrame(const char* dialogName, int w, int h, int x, int y, QWidget* leader) {
    PlotFrame f;
    f.window = GraphicsWindowNT::create(kSpatialGraphTitle, leader);
    f.window->setDialogName(dialogName);
    f.window->setSize(w, h);
    f.window->setPosition(x, y);
    f.page = std::make_unique<GraphPage>(f.window->box());
    f.page->setOutputMode(kPageOffscreen);
    auto graph = std::make_unique<SpatialGraph>(1, 1, f.page.get());
    f.graph = graph.get();
    f.page->addGraph(std::move(graph));
    return f;
}

// Must come last. After it f.page is empty, and null is returned when the window does not open.
QorDialog* finishFrame(PlotFrame& f) {
    f.window->setPage(std::move(f.page));
    if (!f.window->open()) return nullptr;
    return f.window->dialog();
}

// The basin's background maps and the box of its schematic.
void placeMap(ContourMap& map, BasinManager* basin) {
    // Without a basin the map keeps its default maps and extent.
    if (!basin) return;
    Project* project = currentProject();
    const std::string dir = project ? project->projectDirectory() : std::string();
    BasinMap background;
    const std::array<double, 4> box = basinExtents(*basin, background, dir);
    map.setMaps(background.layers());
    map.setExtent(GraphPoint(box[0], box[1]), GraphPoint(box[2], box[3]));
}

// Where an item stands: its schematic position when both coordinates are set, else its
// longitude and latitude when both are known. False when it has neither.
bool locate(MapItem& item, double canvasX, double canvasY, double longitudeRadians, double latitudeRadians) {
    // Schematic coordinates are used only when both are nonzero; a zero on either axis falls back
    // to the geographic position. The kind is set to geographic even when false is returned.
    if (canvasX != 0.0 && canvasY != 0.0) {
        item.locationKind = kPlanarLocation;
        item.location = GraphPoint(canvasX, canvasY);
        return true;
    }
    item.locationKind = kGeographicLocation;
    if (longitudeRadians == kMissingValue || latitudeRadians == kMissingValue) return false;
    // Longitude is x and latitude is y, in degrees.
    item.location = GraphPoint(radiansToDegrees(longitudeRadians), radiansToDegrees(latitudeRadians));
    return true;
}

// An undefined angle becomes kMissingValue, which locate rejects.
double angleRadians(const DmsAngle& a) { return a.isDefined() ? a.radians() : kMissingValue; }

// A gage's total over the window: the records' window is the plot's while the total is read
// and the run's again afterwards.
double gageTotal(PrecipGage& gage, const DateTime& start, const DateTime& end, int interval, bool metric) {
    // The run's window is saved first and restored in full afterwards. The interval is swapped
    // only when positive, so without a control the run's interval stays in force while the total
    // is read. Results are cleared before the total is read and again after.
    const RunWindow saved = currentRunWindow();
    QorDataManager::setDefaultStartTime(start);
    QorDataManager::setDefaultEndTime(end);
    if (interval > 0) TimeSeriesBase::setDefaultInterval(interval);
    gage.clearResults();
    const double total = metric ? gage.metricTotalPrecipitation(0) : gage.totalPrecipitation(0);
    gage.clearResults();
    QorDataManager::setDefaultStartTime(saved.start);
    QorDataManager::setDefaultEndTime(saved.end);
    TimeSeriesBase::setDefaultInterval(saved.interval);
    return total;
}

void markMissing(MapItem& item) {
    // The item keeps its place in the set but has no value, and is flagged both missing and
    // highlighted.
    item.value = kGraphUnset;
    item.missing = 1;
    item.highlight = 1;
}

// The total of a series over its record: its number of ordinates times its mean.
double seriesTotal(TimeSeriesRecord& series) {
    // A failing summary, no ordinates or a missing mean all give kMissingValue. Otherwise 24
    // ordinates with a mean of 0.5 total 12.
    double minimum, maximum, mean;
    DateTime minimumTime, maximumTime, centroid;
    int count = 0, missingCount = 0;
    if (series.summary(minimum, minimumTime, maximum, maximumTime, mean, centroid, count, missingCount) != 0)
        return kMissingValue;
    if (count <= 0 || mean == kMissingValue) return kMissingValue;
    return count * mean;
}

// The legend shows no classes for a range narrower than this.
constexpr double kNarrowestPropertyRange = 0.05;

}  // namespace

// The unit follows the unit system. Any other property gives an empty title.
std::string basinPropertyTitle(int property, bool metric) {
    const char* depth = metric ? "mm" : "in";
    const char* rate = metric ? "mm/hr" : "in/hr";
    switch (property) {
    case kPropertyConstantRate: return std::string("Constant Loss Rate (") + rate + ")";
    case kPropertyInitialLoss: return std::string("Initial Loss (") + depth + ")";
    case kPropertyLosses: return std::string("Precipitation Losses (") + depth + ")";
    case kPropertyExcess: return std::string("Excess Precipitation (") + depth + ")";
    case kPropertyPrecip: return std::string("Precipitation (") + depth + ")";
    default: return "";
    }
}

// Null when the dialog is not a plot dialog, has no window or page, or its page's first graph is
// not a spatial graph.
SpatialGraph* spatialGraphOf(QorDialog* plot) {
    auto* d = qobject_cast<PlotDialog*>(plot);
    GraphPage* page = d && d->window() ? d->window()->page() : nullptr;
    return page ? dynamic_cast<SpatialGraph*>(page->graphAt(0)) : nullptr;
}

QorDialog* plotGagedPrecip(const GagedPrecipMapSettings& s, QWidget* leader) {
    DateTime now;
    now.setCurrent();
    PlotFrame f = openFrame(kGagedPrecipPlotName, 800, 600, 300, 300, leader);
    SpatialGraph& g = *f.graph;
    // The graph is initialised through the page before its texts and map are added.
    f.page->initGraphs();
    g.addTitle(projectName());
    g.addLine("Basin: " + nameOf(s.basin));
    g.addLine("Precip: " + nameOf(s.met));
    g.addLine("Control: " + nameOf(s.control));
    g.addLine(timeLine("Start: ", s.start));
    g.addLine(timeLine("End: ", s.end));
    g.addLine(timeLine("Curr: ", now));
    const bool metric = metUnitSystem() == kUnitSystemMetric;
    // Metric totals get whole-number class texts (mode 5); the other system uses mode 1. The
    // labels' valueKind below takes the same codes.
    g.legend().decimalsMode = metric ? 5 : 1;

    std::unique_ptr<ContourMap> map;
    // A 3D map for a nonzero dimension. Otherwise a contour map with gridding method 0, the first
    // of the gridding method names.
    if (s.dimension) map = std::make_unique<ContourMap3D>(&g);
    else {
        map = std::make_unique<ContourMap>(kMapContours, &g);
        map->griddingMethod = 0;
    }
    placeMap(*map, s.basin);
    map->contourStyle = s.contourMode;
    map->regionMode = s.region;
    // The first map added goes to cell 0, which is also its record index for addValueLayer.
    const int cell = g.addMap(std::move(map), -1);

    auto set = std::make_unique<MapItemSet>(MapItemSet::kGages);
    std::string message;
    int plotted = 0;
    const int interval = s.control ? s.control->timeInterval() : 0;
    if (s.met) {
        for (const auto& gage : s.met->gageList().gages()) {
            auto label = std::make_unique<ValueLabel>();
            label->name = gage->name();
            label->text.text = gage->name();
            bool canPlot = true;
            // Each total is read over the plot's own start and end, not the run's.
            const double total = gageTotal(*gage, s.start, s.end, interval, metric);
            if (total == kMissingValue) {
                markMissing(*label);
                canPlot = false;
            } else {
                label->value = static_cast<float>(total);
            }
            label->valueKind = metric ? 5 : 1;
            const SchematicLocation& at = gage->location();
            if (!locate(*label, at.canvasX(), at.canvasY(), angleRadians(gage->gageLongitude()),
                        angleRadians(gage->gageLatitude()))) {
                // Collected messages are posted only when no gage at all can be plotted.
                message += "Gage " + gage->name() + " has no location.\n";
                canPlot = false;
            }
            if (canPlot) ++plotted;
            // Every gage goes into the set, including those without a value or location; those
            // without a value are highlighted.
            set->add(std::move(label));
        }
    }
    if (plotted == 0) {
        message += "No gages which can be plotted.";
        postMessage(message, kSeverityNote, kMessageNotice);
    }
    MapItemSet* items = set.get();
    // The layer is null when the cell holds no contour map, and then no display options are set.
    if (ValueLabelLayer* layer = g.addValueLayer(items, cell)) {
        layer->showValue = s.showValues;
        layer->showName = s.showNames;
    }
    // The set lives as long as the graph that draws it.
    g.keepItemSet(std::move(set));
    // The item set has moved to the graph, so nothing here still owns it when the frame opens.
    return finishFrame(f);
}

QorDialog* plotBasinProperties(BasinManager* basin, PrecipManager* met, ControlManager* control,
                               const DateTime& start, const DateTime& end, int property, QWidget* leader) {
    DateTime now;
    now.setCurrent();
    PlotFrame f = openFrame(kBasinPropPlotName, 600, 450, 100, 100, leader);
    SpatialGraph& g = *f.graph;
    f.page->initGraphs();
    const bool metric = basinUnitSystem() == kUnitSystemMetric;
    // The map's title names what it shows and in which unit; the models it comes from follow,
    // each named once.
    g.addTitle(basinPropertyTitle(property, metric));
    g.addLine(projectName());
    g.addLine("Basin: " + nameOf(basin));
    g.addLine("Precip: " + nameOf(met));
    g.addLine("Control: " + nameOf(control));
    g.addLine(timeLine("Start: ", start));
    g.addLine(timeLine("End: ", end));
    g.addLine(timeLine("Curr: ", now));
    // A labels map; its background maps are read again below for the subbasin outlines.
    auto map = std::make_unique<ContourMap>(kMapLabels, &g);
    placeMap(*map, basin);
    std::vector<MapGeo> maps;
    if (basin) {
        Project* project = currentProject();
        BasinMap background;
        maps = background.getMap(project ? project->projectDirectory() : std::string(), basin->mapFileName());
    }
    const int cell = g.addMap(std::move(map), -1);
    // A fixed legend scale of 2, while the gage plot keeps the legend's own choice.
    g.legend().setScale(2);

    auto set = std::make_unique<MapItemSet>(MapItemSet::kSubbasins);
    std::vector<HydrologicElement*> elements;
    // The two loss parameters exist only on subbasins using the initial and constant loss method.
    // The series properties take every subbasin, gridded ones included.
    if (basin)
        elements = property <= kPropertyInitialLoss ? basin->getSubbasinsWithLossRate(InitialConstantLoss::kCode)
                                                    : basin->getElementsOfKinds(kElementGriddedSubbasin, kElementSubbasin);
    std::string message;
    int plotted = 0;
    // Only values that are not missing move these bounds; with none, lowest stays infinite.
    double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
    for (HydrologicElement* e : elements) {
        auto polygon = std::make_unique<ValuePolygon>();
        polygon->name = e->name();
        polygon->text.text = e->name();
        double value = kMissingValue;
        auto* sub = dynamic_cast<Subbasin*>(e);
        // Elements that are not subbasins, or have no loss method, keep kMissingValue.
        LossRateMethod* loss = sub ? sub->lossRate() : nullptr;
        if (loss) {
            if (property <= kPropertyInitialLoss) {
                if (auto* ic = dynamic_cast<InitialConstantLoss*>(loss)) {
                    // An undefined parameter leaves the value missing.
                    const ParameterValue& p = property == kPropertyConstantRate ? ic->constantLossRate() : ic->initialLoss();
                    if (p.isDefined()) value = p.value();
                }
            } else {
                // Losses, excess, and otherwise the precipitation record, each totalled over its
                // record.
                TimeSeriesRecord& series = property == kPropertyLosses ? loss->precipLossSeries()
                                           : property == kPropertyExcess ? loss->excessRecord()
                                                                         : loss->precipitationRecord();
                value = seriesTotal(series);
            }
        }
        bool canPlot = true;
        if (value == kMissingValue) {
            markMissing(*polygon);
            canPlot = false;
        } else {
            polygon->value = static_cast<float>(value);
            lowest = std::min(lowest, static_cast<double>(polygon->value));
            highest = std::max(highest, static_cast<double>(polygon->value));
        }
        const SchematicLocation& at = e->location();
        if (!locate(*polygon, at.canvasX(), at.canvasY(), angleRadians(e->longitude()), angleRadians(e->latitude()))) {
            message += "Gage " + e->name() + " has no location.\n";
            canPlot = false;
        }
        // The same codes as the legend's decimals mode: 5 for metric.
        polygon->valueKind = metric ? 5 : 1;
        if (canPlot) ++plotted;
        set->add(std::move(polygon));
    }
    if (plotted == 0) {
        message += "No subbasins which can be plotted.";
        postMessage(message, kSeverityNote, kMessageNotice);
    }
    // The colours span the values shown, from zero (or the least value when one is below
    // zero) to the greatest; a range too narrow for the legend's classes is widened upwards.
    if (std::isfinite(lowest)) {
        // Values from -1 to 3 give -1 to 3. Values from 2 to 2.01 give 0 to 2.01. All zeros give 0
        // to 0.05. With no values, the graph keeps its automatic range.
        const double from = std::min(0.0, lowest);
        g.setValueRange(from, std::max(highest, from + kNarrowestPropertyRange));
    }
    // Outlines are attached only after the set has the background maps to take them from.
    set->setMaps(maps);
    set->attachOutlines();
    g.addValueLayer(set.get(), cell);
    g.keepItemSet(std::move(set));
    return finishFrame(f);
}

// The cell values are the indexes 0 to 9 and come from no precipitation data.
QorDialog* plotGriddedPrecip(const GridPrecipMapSettings& s, QWidget* leader) {
    DateTime now;
    now.setCurrent();
    PlotFrame f = openFrame(kGridPrecipPlotName, 600, 300, 400, 400, leader);
    SpatialGraph& g = *f.graph;
    f.page->initGraphs();
    g.addTitle(projectName());
    g.addLine(nameOf(s.basin));
    g.addLine(nameOf(s.met));
    g.addLine(nameOf(s.control));
    g.addLine(timeLine("Start: ", s.start));
    g.addLine(timeLine("End: ", s.end));
    g.addLine(timeLine("Curr: ", now));
    std::unique_ptr<ContourMap> map;
    if (s.dimension) map = std::make_unique<ContourMap3D>(&g);
    else map = std::make_unique<ContourMap>(kMapGridCells, &g);
    placeMap(*map, s.basin);
    // Without a basin the cells are laid over a box from 0 to 1000 both ways.
    std::array<double, 4> box{0, 0, 1000, 1000};
    if (s.basin) {
        Project* project = currentProject();
        BasinMap background;
        box = basinExtents(*s.basin, background, project ? project->projectDirectory() : std::string());
    }
    // The pointer is taken before the map moves into the graph and stays valid while the graph
    // holds it.
    ContourMap* m = map.get();
    g.addMap(std::move(map), -1);
    auto cells = std::make_unique<GridCellMap>(kPlanarLocation);
    cells->setCellSize(GraphPoint(100.0f, 100.0f));
    // The cells are spaced a tenth of the box's width apart, along its horizontal middle. For 0 to
    // 1000 this gives d = 100, cells at x = 1, 101, … 901 and y = 500, with values 0 to 9, each
    // 100 by 100.
    const double d = std::floor(0.1 * (box[2] - box[0]));
    for (int i = 0; i < 10; ++i)
        cells->addCell(static_cast<float>(box[0] + 1 + i * d), static_cast<float>(box[1] + (box[3] - box[1]) / 2),
                       static_cast<float>(i));
    m->setGridCellMap(std::move(cells));
    return finishFrame(f);
}

} // namespace tal
