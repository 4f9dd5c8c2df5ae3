// The curve plots on the example project: the lake's storage-outflow curve drawn from its table
// without a byte of the project's storage file changing, a rating curve, and unit hydrographs
// and S-graphs in their plot dialog.
#include "PlotsTestSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/Reservoir.h"
#include "tal/graphs/CurvePlots.h"
#include "tal/graphs/PanelGraph.h"
#include "tal/graphs/PlotPanels.h"
#include "tal/paireddata/PairedDataManager.h"
#include "tal/paireddata/PairedDataTable.h"


namespace tal {
namespace {

using plots_test::readFile;
using plots_test::settle;

// Fixture helpers that reach a plot's graph in one of two ways: through the window of a PlotDialog
// or through the canvas of a TalPlotDialog, in both cases the first graph on the page.
class CurvePlots : public plots_test::ExamplePlots {
protected:
    // Gives null when the dialog is not a PlotDialog, has no window, or its first graph is not a
    // PanelGraph, so callers check for null before reading panels.
    static PanelGraph *windowGraph(QorDialog *d) {
        auto *w = qobject_cast<PlotDialog *>(d);
        return w && w->window() ? dynamic_cast<PanelGraph *>(w->window()->page()->graphAt(0)) : nullptr;
    }
    // Same lookup through the canvas of a TalPlotDialog; a wrong dialog type, a missing canvas or
    // a graph of another kind all give null.
    static PanelGraph *dialogGraph(QorDialog *d) {
        auto *p = qobject_cast<TalPlotDialog *>(d);
        return p && p->canvas() ? dynamic_cast<PanelGraph *>(p->canvas()->page()->graphAt(0)) : nullptr;
    }
    // A unit hydrograph of the project: ordinates 0, 100, 300, 150, 50 at the interval.
    PairedDataTable *unitHydrograph(const std::string &name, int interval, const std::string &units) {
        // EXPECT rather than ASSERT here, because a gtest ASSERT can only be used in a function
        // that returns void.
        PairedDataTable *t = currentPairedDataManager()->addTable(name, kUnitHydrographTable);
        EXPECT_NE(t, nullptr);
        t->setUnits(units);
        PrecisionNumberArray values;
        const double v[] = {0, 100, 300, 150, 50};
        for (int i = 0; i < 5; ++i)
            values.at(i).set(v[i], 0);
        // writeOrdinates returns the count of ordinates written, five for the values above, at
        // spacing interval.
        EXPECT_EQ(t->writeOrdinates(interval, values), 5);
        return t;
    }
};

TEST_F(CurvePlots, TheLakesCurveComesFromItsTableAndTheStorageFileIsLeftAlone) {
    openAndCompute();
    // The storage file's bytes are read before any plot is made, so the final comparison catches
    // any write caused by plotting.
    const std::string kst = readFile(dir() + "/CedarCreek.kst");
    HydrologicElement *lake = project_->currentBasinModel()->getElement("Cedar Lake");
    QorDialog *d = plotReservoirCurves(*lake, 1);
    ASSERT_NE(d, nullptr);
    // One plot window per reservoir: its instance key is the element's name.
    EXPECT_EQ(d->instanceKey(), "Cedar Lake");
    PanelGraph *g = windowGraph(d);
    ASSERT_NE(g, nullptr);
    PlotPanel *p = g->panel(0);
    ASSERT_EQ(p->curves().size(), 1u);
    const GraphCurve &c = *p->curves().front();
    EXPECT_EQ(c.legendText(), "Storage vs. Outflow");
    EXPECT_EQ(c.lineColour(), 22);
    // The table of the example's README.
    EXPECT_EQ(c.xValues(), (std::vector<float>{0, 200, 500, 1000, 1800, 3000, 5000, 8000}));
    EXPECT_EQ(c.yValues(), (std::vector<float>{0, 40, 120, 300, 600, 1100, 2000, 3500}));
    EXPECT_EQ(p->bottomAxis()->axisLabelText(), "Storage (acre-feet)");
    EXPECT_EQ(p->leftAxis()->axisLabelText(), "Outflow (cfs)");
    EXPECT_EQ(g->centredText(), "Reservoir");
    // The data-block cache is purged before the second read, so the bytes are compared only after
    // the cache has let go of its blocks.
    QorDataManager::purgeDataBlockCache();
    EXPECT_TRUE(readFile(dir() + "/CedarCreek.kst") == kst) << "the storage file changed";

    // A storage description without a storage-outflow or area-outflow curve: an empty panel.
    d->close();
    // The first window is closed and events are let run before the second plot is opened for the
    // same lake.
    settle();
    static_cast<Reservoir *>(lake)->setRoutingCurveType(4);
    g = windowGraph(plotReservoirCurves(*lake, 1));
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->panel(0)->curves().empty());
    // With no curve the bottom axis has no label, while the left axis still names outflow.
    EXPECT_EQ(g->panel(0)->bottomAxis()->axisLabelText(), "");
    EXPECT_EQ(g->panel(0)->leftAxis()->axisLabelText(), "Outflow (cfs)");
}

// The area-outflow curve of a metric basin model: the areas are kept in 1000 sq m (the unit of
// the reservoir editor's area column), and the axis says so.
TEST_F(CurvePlots, TheAreaAxisOfAMetricLakeNamesTheUnitOfItsValues) {
    openAndCompute();
    auto *lake = static_cast<Reservoir *>(project_->currentBasinModel()->getElement("Cedar Lake"));
    PrecisionNumberArray areas;
    // Eight areas 100, 200, ... 800, one for each of the eight rows of the lake's table.
    for (int i = 0; i < 8; ++i)
        areas.at(i).set(100.0 * (i + 1), 0);
    ASSERT_GE(lake->setAreas(areas), 0);
    // Curve type 3 switches the lake to its area-outflow curve, which the legend text below
    // confirms.
    lake->setRoutingCurveType(3);
    PanelGraph *g = windowGraph(plotReservoirCurves(*lake, 2));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->panel(0)->curves().size(), 1u);
    EXPECT_EQ(g->panel(0)->curves().front()->legendText(), "Area vs. Outflow");
    EXPECT_EQ(g->panel(0)->bottomAxis()->axisLabelText(), "Area (1000 sq m)");
    EXPECT_EQ(g->panel(0)->leftAxis()->axisLabelText(), "Outflow (cms)");
}

TEST_F(CurvePlots, ARatingCurveOpensOnlyWithARatingTable) {
    openAndCompute();
    HydrologicElement *junction = project_->currentBasinModel()->getElement("Forks Junction");
    // A junction without a rating table, and a null element, both give no dialog rather than an
    // empty plot.
    EXPECT_EQ(plotElevationOutflow(junction, 1), nullptr);
    EXPECT_EQ(plotElevationOutflow(nullptr, 1), nullptr);
    PrecisionNumberArray stages, flows;
    stages.at(0).set(100.0, 1);
    stages.at(1).set(110.0, 1);
    flows.at(0).set(0.0, 1);
    // A two-row table: stage 100 with flow 0 and stage 110 with flow 9000.
    flows.at(1).set(9000.0, 1);
    junction->setRatingTable(stages, flows);
    PanelGraph *g = windowGraph(plotElevationOutflow(junction, 2));
    ASSERT_NE(g, nullptr);
    const GraphCurve &c = *g->panel(0)->curves().front();
    EXPECT_EQ(c.legendText(), "Elevation vs. Outflow");
    EXPECT_EQ(c.xValues(), (std::vector<float>{100, 110}));
    EXPECT_EQ(g->panel(0)->bottomAxis()->axisLabelText(), "Elevation (meters)");
    EXPECT_EQ(g->panel(0)->leftAxis()->axisLabelText(), "Outflow (cms)");
    EXPECT_EQ(g->centredText(), "Elevation-Outflow");
}

TEST_F(CurvePlots, UnitHydrographsAndSGraphsAreLabelledByTheirIntervalAndUnits) {
    openAndCompute();
    // The trailing blanks in "CFS  " do not reach the axis label, which reads "Flow (CFS)" for
    // both tables.
    unitHydrograph("UH Hourly", 60, "CFS  ");
    unitHydrograph("UH Quarter", 15, "CFS");
    // An interval of 60 labels the time axis in hours and one of 15 labels it in minutes.
    const std::pair<const char *, const char *> cases[] = {{"UH Hourly", "Time in hours"},
                                                           {"UH Quarter", "Time in minutes"}};
    for (const auto &[name, xLabel] : cases) {
        PairedDataPlotDialog *d = viewPairedDataPlot(name, kUnitHydrographTable, 1);
        ASSERT_NE(d, nullptr) << name;
        EXPECT_EQ(d->title(), name);
        PanelGraph *g = d->graph();
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->panel(0)->curves().size(), 1u) << name;
        const GraphCurve &c = *g->panel(0)->curves().front();
        EXPECT_EQ(c.yValues(), (std::vector<float>{0, 100, 300, 150, 50}));
        EXPECT_EQ(g->panel(0)->bottomAxis()->axisLabelText(), xLabel);
        EXPECT_EQ(g->panel(0)->leftAxis()->axisLabelText(), "Flow (CFS)");
        EXPECT_EQ(g->centredText(), "Unit Hydrograph");
    }
    // The hourly ordinates stand at the ends of hours 1 to 5.
    EXPECT_EQ(viewPairedDataPlot("UH Hourly", kUnitHydrographTable, 1)->graph()->panel(0)->curves().front()->xValues(),
              (std::vector<float>{1, 2, 3, 4, 5}));

    PairedDataTable *s = currentPairedDataManager()->addTable("S Urban", kSGraphTable);
    PrecisionNumberArray lag, depth;
    // Lags 0, 50 and 100 with depths 0, 45 and 100 make a three-point S-graph.
    for (int i = 0; i < 3; ++i) {
        lag.at(i).set(50.0 * i, 0);
        depth.at(i).set(i == 0 ? 0.0 : i == 1 ? 45.0 : 100.0, 0);
    }
    // writePairedData returns a negative value on failure, so any result of zero or more counts as
    // written.
    ASSERT_GE(s->writePairedData(lag, depth), 0);
    PairedDataPlotDialog *sd = viewPairedDataPlot("S Urban", kSGraphTable, 1);
    ASSERT_NE(sd, nullptr);
    EXPECT_EQ(sd->graph()->panel(0)->curves().front()->yValues(), (std::vector<float>{0, 45, 100}));
    EXPECT_EQ(sd->graph()->panel(0)->bottomAxis()->axisLabelText(), "Percent of Lag");
    EXPECT_EQ(sd->graph()->panel(0)->leftAxis()->axisLabelText(), "Percent of Unit Depth");
    EXPECT_EQ(sd->graph()->centredText(), "S-Graph");
    // Deleting the table closes its plot.
    QPointer<PairedDataPlotDialog> alive(sd);
    // A return of 0 means the table was deleted; after settle, the QPointer reads null because the
    // plot dialog itself has been destroyed, not only hidden.
    ASSERT_EQ(currentPairedDataManager()->deleteTable("S Urban", kSGraphTable), 0);
    settle();
    EXPECT_TRUE(alive.isNull());
}

} // namespace
} // namespace tal
