// The soil-moisture-accounting plot: the time axis slider's steps and windows, the time scales
// chosen for a run and for a new scale, and the dialog on the example with one subbasin made a
// soil-moisture subbasin: its menus, its stacked storage bands, and its closing with the model.
#include "PlotsTestSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/graphs/PanelGraph.h"
#include "tal/graphs/PlotPanels.h"
#include "tal/graphs/SmaPlotDialog.h"
#include "tal/graphs/TimeAxisSlider.h"
#include "tal/widgets/TalOptionMenu.h"

namespace tal {
namespace {

using plots_test::settle;

TEST(TimeAxisSlider, MovesTheWindowInWholeStepsEvenBeforeItHasAWidth) {
    // Never shown: the slider has no width at all.
    TimeAxisSlider slider;
    slider.setRange(0, 10080);
    slider.setStep(1440);
    slider.setWindow(0, 1440);
    EXPECT_EQ(slider.maximum(), 6);
    EXPECT_EQ(slider.value(), 0);
    int told = 0;
    slider.setWindowChanged([&told] { ++told; });
    slider.setValue(3);
    EXPECT_EQ(told, 1);
    EXPECT_DOUBLE_EQ(slider.windowStart(), 4320);
    EXPECT_DOUBLE_EQ(slider.windowEnd(), 5760);
}

TEST(TimeAxisSlider, StepsWindowsAndRangesAsTheyAreGiven) {
    TimeAxisSlider slider;
    const std::pair<double, double> steps[] = {{10, 1440}, {300000, 1440}, {60, 60}, {259200, 259200}};
    for (auto [given, used] : steps) {
        slider.setStep(given);
        EXPECT_DOUBLE_EQ(slider.step(), used) << given;
    }
    slider.setStep(-5); // ignored
    EXPECT_DOUBLE_EQ(slider.step(), 259200);
    slider.setStep(1440);
    slider.setRange(0, 10080);
    slider.setWindow(1440, 2880);
    slider.setWindow(3000, 3000); // no window: nothing changes
    EXPECT_DOUBLE_EQ(slider.windowStart(), 1440);
    EXPECT_DOUBLE_EQ(slider.windowEnd(), 2880);
    slider.setWindow(8640, 12000); // past the range's end: the range takes it in
    EXPECT_DOUBLE_EQ(slider.rangeEnd(), 12000);
    slider.setRange(500, 100); // refused
    EXPECT_DOUBLE_EQ(slider.rangeStart(), 0);
}

TEST(TimeScales, ARunGetsTheFirstScaleLongerThanItAndLongRunsTheLongestThatExists) {
    const std::pair<double, const char *> cases[] = {
        {300, "6 hours"},   {1000, "24 hours"}, {1440, "2 days"},
        {2880, "4 days"},   {200000, "180 days"}, {525600, "1 year"},
        {3 * 525600, "1 year"}, // longer than a year: still a scale that exists
    };
    for (auto [minutes, name] : cases)
        EXPECT_EQ(timeScales()[static_cast<size_t>(chooseTimeScale(minutes))].name, name) << minutes;
}

TEST(TimeScales, ANewScaleCentresOnTheOldWindowOnAWholeStep) {
    // "6 hours" on the window 0 .. 1440: centred at 720, start 540 on a whole hour.
    SmaScaleWindow w = scaleWindow(0, 1440, 360, 60, 0, 1440);
    EXPECT_DOUBLE_EQ(w.start, 540);
    EXPECT_DOUBLE_EQ(w.end, 900);
    // Shorter than the old window and past the data's end: moved back inside it.
    w = scaleWindow(1000, 3000, 360, 60, 0, 2100);
    EXPECT_DOUBLE_EQ(w.start, 1740);
    EXPECT_DOUBLE_EQ(w.end, 2100);
    // Longer than the old window: not moved back.
    w = scaleWindow(1800, 2160, 1440, 120, 0, 2100);
    EXPECT_DOUBLE_EQ(w.start, 1200);
    EXPECT_DOUBLE_EQ(w.end, 2640);
}

// Upper Cedar made a soil-moisture subbasin on a unit of two groundwater layers.
void smaBasin(std::string &basin) {
    const std::string loss = "     LossRate: Initial+Constant\n"
                             "     Percent Impervious Area: 2\n"
                             "     Initial Loss: 0.8\n"
                             "     Constant Loss Rate: 0.12\n";
    const size_t at = basin.find(loss);
    ASSERT_NE(at, std::string::npos);
    basin.replace(at, loss.size(),
                  "     LossRate: Soil Moisture Account\n"
                  "     Soil Moisture Unit: Loam\n"
                  "     Initial Canopy Storage Percent: 0\n"
                  "     Initial Surface Storage Percent: 0\n"
                  "     Initial Soil Storage Percent: 40\n"
                  "     Initial Gw1 Storage Percent: 30\n"
                  "     Initial Gw2 Storage Percent: 50\n");
    basin += "\nSoil Moisture Unit: Loam\n"
             "     Canopy Storage Capacity: 0.2\n"
             "     Surface Storage Capacity: 0.4\n"
             "     Soil Storage Capacity: 4\n"
             "     Soil Tension Storage Capacity: 1.5\n"
             "     Soil Maximum Infiltration Rate: 0.3\n"
             "     Soil Maximum Percolation Rate: 0.15\n"
             "     Groundwater Layer: 1\n"
             "     Groundwater Storage Capacity: 2\n"
             "     Groundwater Maximum Percolation Rate: 0.08\n"
             "     Groundwater Storage Coefficient: 20\n"
             "     Groundwater Layer: 2\n"
             "     Groundwater Storage Capacity: 3\n"
             "     Groundwater Maximum Percolation Rate: 0.02\n"
             "     Groundwater Storage Coefficient: 100\n"
             "End:\n";
}

class SmaPlot : public plots_test::ExamplePlots {};

TEST_F(SmaPlot, ShowsTheComputedSoilMoistureSubbasinsStorageBandsStacked) {
    openAndCompute(smaBasin);
    SmaPlotDialog *d = openSmaPlot("Storm Run");
    ASSERT_NE(d, nullptr) << (sink_->notices().empty() ? "" : sink_->notices().back().text);
    EXPECT_EQ(d->objectName(), QStringLiteral("SmaPlotDialog"));
    auto *subbasins = qobject_cast<TalControlOptionMenu *>(d->findItem(QStringLiteral("SubbasinMenu")));
    auto *scales = qobject_cast<TalControlOptionMenu *>(d->findItem(QStringLiteral("TimeScaleMenu")));
    ASSERT_TRUE(subbasins && scales);
    // Only the soil-moisture subbasin is listed.
    ASSERT_EQ(subbasins->count(), 1);
    EXPECT_EQ(subbasins->selectedText(), "Upper Cedar");
    EXPECT_EQ(scales->count(), 12);
    // The run is two days: the first scale longer than that, the range on whole 12 hours.
    EXPECT_EQ(scales->selectedText(), "4 days");
    EXPECT_EQ(std::fmod(d->firstX(), 720.0), 0.0);
    EXPECT_EQ(std::fmod(d->lastX(), 720.0), 0.0);
    EXPECT_DOUBLE_EQ(d->slider()->windowStart(), d->firstX());
    EXPECT_DOUBLE_EQ(d->slider()->windowEnd(), d->lastX());

    PanelGraph *g = d->graph();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->componentCount(), 3);
    PlotPanel *storage = g->panel(2);
    std::map<std::string, const GraphCurve *> bands;
    for (const auto &c : storage->curves())
        bands[c->legendText()] = c.get();
    ASSERT_EQ(bands.size(), 5u);
    // Each band lies on the capacities below it: groundwater 2 from 0, then 3 inches up for
    // groundwater 1, 5 for the soil, 9 for the surface, 9.4 for the canopy.
    const std::pair<const char *, double> bases[] = {{"GW2 Storage", 0},    {"GW1 Storage", 3},
                                                     {"Soil Storage", 5},   {"Surface Storage", 9},
                                                     {"Canopy Storage", 9.4}};
    for (auto [name, base] : bases) {
        ASSERT_TRUE(bands.count(name)) << name;
        EXPECT_GE(bands[name]->yMinimum(), base - 1e-6) << name;
        EXPECT_TRUE(bands[name]->filled()) << name;
    }
    // The capacity lines: one per layer and the soil's tension line (5 + 1.5), labelled in the
    // middle of their bands.
    std::vector<double> lines;
    for (const auto &o : storage->overlays())
        lines.push_back(o->value());
    EXPECT_EQ(lines, (std::vector<double>{3, 5, 9, 6.5, 9.4, 9.6}));
    EXPECT_EQ(storage->leftAxis()->axisLabelText(), "Storage (inches)");

    // A shorter scale pages through the run with the slider.
    scales->setCurrentIndex(0);
    emit scales->activated(0);
    EXPECT_DOUBLE_EQ(d->slider()->windowEnd() - d->slider()->windowStart(), 360);
    const double before = d->slider()->windowStart();
    d->slider()->setValue(d->slider()->value() + 1);
    EXPECT_DOUBLE_EQ(d->slider()->windowStart(), before + 60);
    EXPECT_DOUBLE_EQ(g->panel(1)->xMin(), before + 60);

    // Closing the basin model closes the dialog.
    QPointer<SmaPlotDialog> alive(d);
    project_->closeBasinModel();
    settle();
    EXPECT_TRUE(alive.isNull());
}

TEST_F(SmaPlot, WithoutAComputedSoilMoistureSubbasinNothingIsAvailable) {
    openAndCompute();
    EXPECT_EQ(openSmaPlot("Storm Run"), nullptr);
    EXPECT_TRUE(noticed("Result not available."));
    settle();
    EXPECT_TRUE(open("SmaPlotDialog").empty());
}

} // namespace
} // namespace tal
