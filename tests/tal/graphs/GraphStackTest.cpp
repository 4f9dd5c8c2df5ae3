// The graph stack below the page: nice scales, axes, curves and their missing values, panels,
// the generic layout, titled, panel and selection graphs. Values come from worked examples.
#include "GraphTestSupport.h"

#include "tal/graphs/AgxHelpers.h"

#include "tal/graphs/GenGraph.h"
#include "tal/graphs/GraphAxis.h"
#include "tal/graphs/PlotPanels.h"
#include "tal/graphs/TimeAxis.h"
#include "tal/graphs/TitledGraph.h"

#include <algorithm>
#include <string>

namespace tal {
namespace {

using namespace plat::agx;
using testing::GraphFixture;
using testing::TestWindow;

TEST(NiceScale, WorkedExamples) {
    struct Case {
        double a, b;
        bool log;
        double lower, upper, step;
    } cases[] = {
        {0, 97, false, 0, 100, 10},     // 97.97 / 5 = 19.6, exponent 0, factor 10
        {3, 3, false, -2, 10, 2},       // equal ends widen to -2 and 8, then 8.1 / 5 -> step 2
        {0, 3, true, 0, 3, 1},          // decades
        {97, 0, false, 100, 0, 10},     // reversed ends come back reversed
        {0.2, 0.9, false, 0.2, 1.0, 0.1},   // 0.707 / 5 = 0.14: exponent -1, factor 1
        // Ends off a step: 94.94 / 5 = 18.99, factor 10; 3 rounds down to 0, 97.94 up to 100.
        {3, 97, false, 0, 100, 10},
        // 10.1 / 5 = 2.02, factor 2; -3 truncates to -2, below it: one step lower, -4; 7.1
        // truncates to 6, above it: 8.
        {-3, 7, false, -4, 8, 2},
    };
    for (const Case& c : cases) {
        double lo, hi, step;
        ASSERT_TRUE(niceScale(c.a, c.b, 5, c.log, lo, hi, step));
        EXPECT_NEAR(lo, c.lower, 1e-12) << c.a << " " << c.b;
        EXPECT_NEAR(hi, c.upper, 1e-12) << c.a << " " << c.b;
        EXPECT_NEAR(step, c.step, 1e-12) << c.a << " " << c.b;
    }
    double lo, hi, step;
    EXPECT_FALSE(niceScale(kMissingValue, 4, 5, false, lo, hi, step));

    ValueAxis log(kVertical, kLogScale, kPrimaryAxis);
    log.setRange(0.3, 2.6, 0, 1);   // decades: 0 .. 3
    EXPECT_EQ(log.minimum(), 0.0);
    EXPECT_EQ(log.maximum(), 3.0);
}

TEST(ValueAxisSizes, MinorTicksLabelHeightsAndSpace) {
    EXPECT_EQ(minorTickCount(30), 9);
    EXPECT_EQ(minorTickCount(20), 4);
    EXPECT_EQ(minorTickCount(10), 1);
    EXPECT_EQ(minorTickCount(5), 0);
    // 8 on an axis 100 long: 7.2, 6.48, 5.832, where 5.832 / 100 is no longer above 0.06.
    EXPECT_NEAR(limitTickLabelHeight(8.0, 100.0, 1000.0), 5.832, 1e-9);
    EXPECT_EQ(limitTickLabelHeight(1.0, 100.0, 1000.0), 2.0);
    EXPECT_NEAR(limitTickLabelHeight(3.0, 1000.0, 4.0), 1.99, 1e-12);

    ValueAxis axis(kVertical, kLinearScale, kPrimaryAxis);
    axis.setScale(100, 60, 100);
    EXPECT_EQ(axis.labelSpace(), 0.0);   // no range yet
    axis.setRange(0, 97, 0, 1);
    // (major tick 80 x 0.014 + 1.75 + 1.75) x 2.8, whole numbers: no extra room.
    EXPECT_NEAR(axis.labelSpace(), (1.12 + 1.75 + 1.75) * 2.8, 1e-9);
    EXPECT_EQ(axis.labelFormat[0], 0);
    axis.setAxisLabelVisible(0);
    EXPECT_NEAR(axis.labelSpace(), (1.12 + 1.75 + 1.75) * 2.8 * 0.7, 1e-9);
}

TEST(TimeAxisTicks, ADayHasTwoHourLabelsAndHourlyMinorTicks) {
    TimeAxis axis(kPrimaryAxis);
    double day = 37042.0 * 1440;
    axis.setTimeOrigin(day);
    axis.setRange(day, day + 1440, 0, 1);
    axis.computeTicks();
    std::vector<std::string> expected;
    for (int h = 0; h <= 24; h += 2) {
        char b[8];
        std::snprintf(b, sizeof b, "%02d00", h);
        expected.push_back(b);
    }
    EXPECT_EQ(axis.tickLabels(), expected);
    ASSERT_EQ(axis.minorPositions().size(), 25u);
    EXPECT_EQ(axis.minorPositions()[1], 60.0f);
    EXPECT_EQ(axis.majorPositions().back(), 1440.0f);
    // The grid list: every tick but the last of each kind.
    EXPECT_EQ(axis.ticks().size(), 12u + 24u);
    EXPECT_EQ(axis.niceMinimum(), 0.0);
    EXPECT_EQ(axis.niceMaximum(), 1440.0);
}

TEST_F(GraphFixture, TimeLabelsThinOutWhenTheyCrowdTheAxis) {
    // Labels grow with the page (its mean side), ticks spread with its width: a tall narrow
    // page crowds them.
    auto labelsEvery = [](int width, int height) {
        TestWindow w(width, height);
        GraphPage page(&w);
        page.setOutputMode(kPageOffscreen);
        auto s = testing::addStormGraph(page);
        page.redraw(Viewport(0.0, 0.0, static_cast<double>(width), static_cast<double>(height)),
                    GraphPoint(0.0f, 0.0f));
        return static_cast<TimeAxis*>(s.graph->panel(s.flowPanel)->bottomAxis())->labelEvery();
    };
    EXPECT_EQ(labelsEvery(900, 400), 1);
    EXPECT_EQ(labelsEvery(300, 600), 2);   // wider than 0.8 of the spacing
    EXPECT_EQ(labelsEvery(200, 900), 4);   // wider than 1.6 of it
}

TEST(CurveData, DataTypeClassesFromTheirTexts) {
    struct {
        const char* text;
        int type;
    } cases[] = {{"PER-AVER", kPeriodAverage}, {"PER-CUM", kPeriodCumulative}, {"INST-VAL", kInstantaneousValue},
                 {"INST-CUM", kInstantaneousCumulative}, {"FREQ", kFrequency}, {"UNT", kOtherData}};
    for (const auto& c : cases) EXPECT_EQ(dataTypeClass(c.text), c.type) << c.text;
}

class CurveFixture : public GraphFixture {
protected:
    // Draws one curve in a time-series panel of a panel graph on a window page.
    GraphCurve* drawn(const std::vector<double>& values, int type) {
        page_ = std::make_unique<GraphPage>(&window_);
        page_->setOutputMode(kPageOffscreen);
        auto g = std::make_unique<PanelGraph>(1, 1, page_.get());
        PanelGraph* graph = g.get();
        page_->addGraph(std::move(g));
        page_->initGraphs();
        int p = graph->addPanel(kTimeSeriesPanelKind, Viewport(0.0, 0.0, 1.0, 1.0));
        std::vector<double> t;
        for (size_t i = 0; i < values.size(); ++i) t.push_back(testing::stormStart() + 60.0 * (i + 1));
        GraphCurve* c = graph->addSeriesCurve(t, values, type, p, "c");
        page_->redraw(Viewport(0.0, 0.0, 400.0, 300.0), GraphPoint(0.0f, 0.0f));
        return c;
    }
    TestWindow window_{400, 300};
    std::unique_ptr<GraphPage> page_;
};

TEST_F(CurveFixture, InteriorGapsAreFilledByKindAndEndGapsTrimmed) {
    const double M = kMissingValue;
    GraphCurve* inst = drawn({M, 2, M, M, 8, M}, kInstantaneousValue);
    ASSERT_NE(inst, nullptr);
    // Trimmed to 2, -, -, 8; the gap on the line from 2 to 8.
    EXPECT_EQ(inst->yValues(), (std::vector<float>{2, 4, 6, 8}));
    EXPECT_EQ(inst->xFirst(), testing::stormStart() + 120);
    EXPECT_EQ(inst->xValues().front(), 0.0f);
    EXPECT_EQ(inst->lineMode(), kPlainLine);

    GraphCurve* period = drawn({3, M, 5}, kPeriodAverage);
    ASSERT_NE(period, nullptr);
    EXPECT_EQ(period->yValues(), (std::vector<float>{3, 0, 5}));   // a step down to 0
    EXPECT_EQ(period->lineMode(), kSteppedLine);

    EXPECT_EQ(drawn({M, M}, kInstantaneousValue), nullptr);   // nothing to draw: no curve
}

TEST_F(CurveFixture, MarkersAlongTheLineStandEightMillimetresApartOnTheFirstDraw) {
    page_ = std::make_unique<GraphPage>(&window_);
    page_->setOutputMode(kPageOffscreen);
    auto g = std::make_unique<PanelGraph>(1, 1, page_.get());
    PanelGraph* graph = g.get();
    page_->addGraph(std::move(g));
    page_->initGraphs();
    int p = graph->addPanel(kXYPanelKind, Viewport(0.0, 0.0, 1.0, 1.0));
    auto curve = std::make_unique<GraphCurve>();
    ASSERT_EQ(curve->loadSeries({0, 100}, {1, 1}, kInstantaneousValue), 0);   // a level line
    curve->setMarkerKind(3);   // markers every 4 x 2 mm along the path
    GraphCurve* c = curve.get();
    ASSERT_GE(graph->addExistingCurve(std::move(curve), p), 0);
    c->setFilled(0);
    page_->redraw(Viewport(0.0, 0.0, 400.0, 300.0), GraphPoint(0.0f, 0.0f));
    PlotPanel* panel = graph->panel(p);
    double mmPerUnit = panel->plotArea().width / (panel->worldWindow()[2] - panel->worldWindow()[0]);
    ASSERT_GE(c->alongLineX().size(), 3u);
    EXPECT_NEAR((c->alongLineX()[1] - c->alongLineX()[0]) * mmPerUnit, 8.0, 0.05);
    EXPECT_NEAR((c->alongLineX()[2] - c->alongLineX()[1]) * mmPerUnit, 8.0, 0.05);
}

TEST_F(GraphFixture, GridCellsAndLinkedColumnRanges) {
    TestWindow w(400, 300);
    GraphPage page(&w);
    GenGraph g(2, 1, &page);
    Viewport top = g.cellViewport(0), bottom = g.cellViewport(1);
    EXPECT_TRUE(top.equals(Viewport(0.0, 0.5, 1.0, 0.5)));
    EXPECT_TRUE(bottom.equals(Viewport(0.0, 0.0, 1.0, 0.5)));

    auto a = std::make_unique<XYPanel>(&g), b = std::make_unique<XYPanel>(&g);
    auto c1 = std::make_unique<GraphCurve>(), c2 = std::make_unique<GraphCurve>();
    ASSERT_EQ(c1->loadSeries({10, 20}, {1, 2}, kInstantaneousValue), 0);
    ASSERT_EQ(c2->loadSeries({15, 30}, {100, 200}, kInstantaneousValue), 0);
    c1->setTimeOrigin(0), c2->setTimeOrigin(0);
    a->addCurve(std::move(c1));
    b->addCurve(std::move(c2));
    XYPanel* pa = a.get();
    XYPanel* pb = b.get();
    g.addPanelAtSlot(std::move(a));
    g.addPanelAtSlot(std::move(b));
    page.setOutputMode(kPageOffscreen);
    page.redraw(Viewport(0.0, 0.0, 400.0, 300.0), GraphPoint(0.0f, 0.0f));   // opens the kit
    g.draw(page.drawingViewport());
    for (XYPanel* p : {pa, pb}) {
        EXPECT_EQ(p->xMin(), 10.0);
        EXPECT_EQ(p->xMax(), 30.0);
    }
    EXPECT_EQ(pa->yMax(), 2.0);     // y ranges stay their own
    EXPECT_EQ(pb->yMax(), 200.0);
    EXPECT_EQ(pa->leftSpace(), pb->leftSpace());

    // Not offered, and the program goes on.
    EXPECT_EQ(g.distance(), -1.0);
}

TEST_F(GraphFixture, CurvesWithLargerMaximaComeFirst) {
    XYPanel panel(nullptr);
    for (double top : {5.0, 9.0, 7.0}) {
        auto c = std::make_unique<GraphCurve>();
        ASSERT_EQ(c->loadSeries({0, 1}, {0, top}, kInstantaneousValue), 0);
        panel.addCurve(std::move(c));
    }
    std::vector<double> order;
    for (const auto& c : panel.curves()) order.push_back(c->yMaximum());
    EXPECT_EQ(order, (std::vector<double>{9, 7, 5}));
}

TEST_F(GraphFixture, AStormGraphLaysOutItsPanelsAndHangsThePrecipitation) {
    TestWindow w(500, 400);
    GraphPage page(&w);
    page.setOutputMode(kPageOffscreen);
    auto s = testing::addStormGraph(page);
    startRecording();
    page.redraw(Viewport(0.0, 0.0, 500.0, 400.0), GraphPoint(0.0f, 0.0f));
    stopRecording();
    PlotPanel* rain = s.graph->panel(s.precipPanel);
    PlotPanel* flow = s.graph->panel(s.flowPanel);
    ASSERT_TRUE(rain && flow);
    // One column: shared sides and the same time range.
    EXPECT_NEAR(rain->plotArea().x, flow->plotArea().x, 1e-4);
    EXPECT_NEAR(rain->plotArea().width, flow->plotArea().width, 1e-4);
    EXPECT_EQ(rain->worldWindow()[0], flow->worldWindow()[0]);
    EXPECT_EQ(rain->worldWindow()[2], flow->worldWindow()[2]);
    EXPECT_GT(rain->plotArea().y, flow->plotArea().y + flow->plotArea().height);
    EXPECT_EQ(flow->leftAxis()->axisLabelText(), "Flow (cfs)");
    EXPECT_EQ(rain->leftAxis()->axisLabelText(), "Precip (in)");
    // The precipitation's y world runs downwards: maximum at the bottom.
    const auto& calls = recordedCalls();
    char inverted[160];
    std::snprintf(inverted, sizeof inverted, "XuViewWorldLimits(%g, %g, %g, %g, 0, 0)", rain->worldWindow()[0],
                  rain->worldWindow()[2], rain->worldWindow()[3], rain->worldWindow()[1]);
    EXPECT_NE(std::find(calls.begin(), calls.end(), inverted), calls.end()) << inverted;
    // The flow is filled: first curve of its kind, line 25, fill 2.
    EXPECT_EQ(s.flow->lineColour(), 25);
    EXPECT_EQ(s.flow->fillColour(), 2);
    EXPECT_TRUE(s.flow->filled());
    EXPECT_EQ(s.graph->legends().size(), 2u);
}

TEST_F(GraphFixture, PanelGraphColoursMarkersAndRefusals) {
    TestWindow w(300, 200);
    GraphPage page(&w);
    auto owned = std::make_unique<PanelGraph>(1, 1, &page);
    PanelGraph& g = *owned;
    page.addGraph(std::move(owned));
    page.initGraphs();
    int ts = g.addPanel(kTimeSeriesPanelKind, Viewport(0.0, 0.0, 1.0, 1.0));
    int sc = g.addPanel(kScatterPanelKind, Viewport(0.0, 0.0, 1.0, 1.0));
    EXPECT_EQ(g.addPanel(3, Viewport(0.0, 0.0, 1.0, 1.0)), -1);   // no panel of kind 3
    EXPECT_EQ(g.addPanel(17, Viewport(0.0, 0.0, 1.0, 1.0)), -1);
    GraphCurve* fifth = nullptr;
    for (int i = 0; i < 5; ++i)
        fifth = g.addSeriesCurve({testing::stormStart() + i, testing::stormStart() + 60 + i}, {1.0 + i, 2.0}, 2, ts, "q");
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(fifth->lineColour(), 25);
    EXPECT_EQ(fifth->fillColour(), 2);
    std::vector<int> markers;
    for (int i = 0; i < 8; ++i) {
        GraphCurve* c = g.addSeriesCurve({0, 1}, {1, 2}, 2, sc, "s");
        ASSERT_NE(c, nullptr);
        markers.push_back(c->pointMarkers().markerKind());
    }
    // The seven markers of the table, then round again.
    EXPECT_EQ(markers, (std::vector<int>{9, 3, 11, 6, 17, 92, 92, 9}));
    int before = g.kindCount(kTimeSeriesPanelKind);
    EXPECT_EQ(g.addSeriesCurve({}, {}, 2, ts, "none"), nullptr);
    EXPECT_EQ(g.kindCount(kTimeSeriesPanelKind), before);
    EXPECT_EQ(g.addSeriesCurve({0, 1}, {1, 2}, 2, 99, "no panel"), nullptr);
}

TEST_F(GraphFixture, TitleBlockLegendColumnsAndHeaderLines) {
    TestWindow w(600, 450);
    GraphPage page(&w);
    page.setOutputMode(kPageOffscreen);
    auto owned = std::make_unique<PanelGraph>(1, 1, &page);
    PanelGraph& g = *owned;
    page.addGraph(std::move(owned));
    page.initGraphs();
    int p = g.addPanel(kTimeSeriesPanelKind, Viewport(0.0, 0.025, 1.0, 0.95));
    for (int i = 0; i < 5; ++i) g.addSeriesCurve({testing::stormStart(), testing::stormStart() + 60}, {1.0, 2.0 + i}, 2, p, "curve");
    Viewport rect(0.0, 0.0, 600.0, 450.0);
    page.redraw(rect, GraphPoint(0.0f, 0.0f));
    EXPECT_EQ(g.legendColumns(), 2);
    ASSERT_EQ(g.legendBoxes().size(), 5u);
    // Three in the first column; the last two take the top and middle rows of the second.
    EXPECT_GT(g.legendBoxes()[3].x, g.legendBoxes()[2].x);
    EXPECT_NEAR(g.legendBoxes()[3].y, g.legendBoxes()[0].y, 1e-4);
    EXPECT_NEAR(g.legendBoxes()[4].y, g.legendBoxes()[1].y, 1e-4);
    for (int i = 0; i < 5; ++i) g.addSeriesCurve({testing::stormStart(), testing::stormStart() + 60}, {1.0, 9.0}, 2, p, "more");
    page.redraw(Viewport(0.0, 0.0, 600.0, 451.0), GraphPoint(0.0f, 0.0f));
    EXPECT_EQ(g.legendColumns(), 3);
    EXPECT_EQ(g.legendBoxes().size(), 9u);   // the tenth is not drawn

    // Header lines shrink together for a long run name, down to the readable size and no
    // further. On a large page they start above it (a title block 23.8 mm high: 3.6 mm).
    const Viewport large(0.0, 0.0, 1200.0, 900.0);
    g.setHeader("Castro", "Run 1", "01Jun2001, 00:00");
    page.redraw(large, GraphPoint(0.0f, 0.0f));
    double shortHeight = g.headerHeight();
    EXPECT_NEAR(shortHeight, 0.1 * 900 * 25.4 / 96 * 0.15, 0.01);
    g.setHeader("Castro", "Run 1 of the storm of June", "01Jun2001, 00:00");
    page.redraw(Viewport(0.0, 0.0, 1200.0, 899.0), GraphPoint(0.0f, 0.0f));
    EXPECT_LT(g.headerHeight(), shortHeight);
    EXPECT_GE(g.headerHeight(), readableTextHeight());
    g.setHeader("Castro", std::string(80, 'R'), "01Jun2001, 00:00");
    page.redraw(large, GraphPoint(0.0f, 0.0f));
    EXPECT_NEAR(g.headerHeight(), readableTextHeight(), 0.25 * readableTextHeight());
    EXPECT_GE(g.headerHeight(), readableTextHeight());
}

TEST_F(GraphFixture, TextThatNeverFitsEndsTheFittingLoops) {
    TestWindow w(300, 200);
    GraphPage page(&w);
    page.setOutputMode(kPageOffscreen);
    auto s = testing::addStormGraph(page);
    s.graph->setHeader("Castro", std::string(5000, 'W'), "now");
    page.redraw(Viewport(0.0, 0.0, 300.0, 200.0), GraphPoint(0.0f, 0.0f));
    page.redraw(Viewport(0.0, 0.0, 300.0, 200.0), GraphPoint(0.0f, 0.0f));
    // A graph with no width at all: every text is too wide, every loop still ends.
    GenGraph* g = s.graph;
    g->draw(Viewport(10.0, 10.0, 0.0, 40.0));
    SUCCEED();

    GraphLegend legend;
    legend.label.text = std::string(200, 'M');
    double h = legend.fitText(Viewport(0.0, 0.0, 5.0, 9.0));
    EXPECT_LT(h, 9.0 / 3.0 + 1e-9);
    EXPECT_GT(h, 9.0 / 3.0 * 0.9 - 1e-9);
}

TEST_F(GraphFixture, SelectionGraphCyclesColoursAndSharesTheFirstOrigin) {
    TestWindow w(300, 200);
    GraphPage page(&w);
    auto owned = std::make_unique<SelectionGraph>(&page);
    SelectionGraph& g = *owned;
    page.addGraph(std::move(owned));
    page.initGraphs();
    EXPECT_EQ(g.addSeriesCurve({}, {}, 2, "unreadable"), nullptr);
    EXPECT_EQ(g.timeOrigin(), kMissingValue);
    EXPECT_EQ(g.panel()->timeOrigin(), 0.0);
    double t0 = testing::stormStart();
    GraphCurve* first = g.addSeriesCurve({t0 + 60, t0 + 120}, {1, 2}, 2, "a");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->lineColour(), 25);   // counted as curve 1: the failed read is uncounted
    EXPECT_EQ(g.timeOrigin(), t0 + 60);
    GraphCurve* later = nullptr;
    for (int i = 0; i < 4; ++i) later = g.addSeriesCurve({t0 + 600, t0 + 660}, {1, 2}, 2, "b");
    EXPECT_EQ(later->lineColour(), 25);
    EXPECT_EQ(later->fillColour(), 2);
    EXPECT_EQ(later->xValues().front(), 540.0f);   // against the first curve's origin
}

}  // namespace
}  // namespace tal
