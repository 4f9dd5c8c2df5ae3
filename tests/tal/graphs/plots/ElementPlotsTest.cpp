// The results graphs of the computed example's elements: what each maker puts in its panels
// (curves, colours by role, legends, axis labels), one window per element, and the outlet's
// hydrograph drawn with its peak where the summary file puts it.
#include "PlotsTestSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/HydrologicElement.h"
#include "tal/graphs/ElementPlots.h"
#include "tal/graphs/GraphLegend.h"
#include "tal/graphs/GraphicsWindowNT.h"
#include "tal/graphs/PanelGraph.h"
#include "tal/graphs/PlotPanels.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace tal {
namespace {

using plots_test::settle;

// Fixture over the shared example project: each test calls openAndCompute first, then opens one
// element's plot and inspects the graph on the dialog's page.
class ElementPlots : public plots_test::ExamplePlots {
public:
    // One drawn curve reduced to what the tests compare: its legend text, its line colour code and
    // its filled flag (1 for the precipitation and loss curves in the expectations, 0 for flows).
    struct Shown {
        std::string legend;
        int colour, filled;
    };

protected:
    // Looks the element up by name in the project's current basin model; a missing name is
    // recorded as a test failure with the name attached.
    HydrologicElement &element(const std::string &name) {
        HydrologicElement *e = project_->currentBasinModel()->getElement(name);
        EXPECT_NE(e, nullptr) << name;
        return *e;
    }
    // Results source for every plot here: the current basin model under the run named Storm Run.
    PlotSource source() const { return plotSourceOf(*project_->currentBasinModel(), "Storm Run"); }
    // The page of a plot window or of a plot dialog with a canvas.
    static GraphPage *pageOf(QorDialog *d) {
        // The two dialog kinds hold their page in different places, a plot dialog through its
        // window and the other through its canvas; either gives null while that holder is absent,
        // and any other dialog gives null.
        if (auto *w = qobject_cast<PlotDialog *>(d))
            return w->window() ? w->window()->page() : nullptr;
        if (auto *p = qobject_cast<TalPlotDialog *>(d))
            return p->canvas() ? p->canvas()->page() : nullptr;
        return nullptr;
    }
    // Takes the page's first graph and casts it to the type the test expects, so a graph of
    // another type reads as null and fails the caller's null check.
    template <class G> static G *graphOf(QorDialog *d) {
        GraphPage *page = pageOf(d);
        return page ? dynamic_cast<G *>(page->graphAt(0)) : nullptr;
    }
    // A panel's curves by legend (a panel draws its curves in an order of its own).
    static std::vector<Shown> curvesOf(const PlotPanel *panel) {
        std::vector<Shown> out;
        if (panel)
            for (const auto &c : panel->curves())
                out.push_back({c->legendText(), c->lineColour(), c->filled()});
        // Sorting by legend makes the comparison independent of drawing order; a null panel gives
        // an empty list.
        std::sort(out.begin(), out.end(), [](const Shown &a, const Shown &b) { return a.legend < b.legend; });
        return out;
    }
    // The graph's curves in the order they were added (the order of the legend items).
    static std::vector<Shown> addedCurves(const TitledGraph *graph) {
        // Only legend items tied to a curve are kept; a legend item without a curve is skipped.
        std::vector<Shown> out;
        for (const GraphLegend *l : graph->legends())
            if (const GraphCurve *c = l->curve())
                out.push_back({c->legendText(), c->lineColour(), c->filled()});
        return out;
    }
};

// Equality and a gtest printer for Shown, found by argument-dependent lookup in this namespace, so
// EXPECT_EQ can compare vectors of them and print both sides on failure.
bool operator==(const ElementPlots::Shown &a, const ElementPlots::Shown &b) {
    return a.legend == b.legend && a.colour == b.colour && a.filled == b.filled;
}
void PrintTo(const ElementPlots::Shown &s, std::ostream *os) {
    *os << "{" << s.legend << ", " << s.colour << ", " << s.filled << "}";
}

// Checks curveColor against role-to-code pairs; the last two cases share a value, so a role far
// past the others (40) must get the same code as role 23.
TEST(CurveColours, RolesTakeTheirColoursAndRolesPastTheTableTakeRole18s) {
    const std::pair<int, int> cases[] = {{0, 4},  {1, 5},   {2, 4},  {3, 16}, {4, 2},  {5, 16},
                                         {6, 14}, {7, 19},  {8, 8},  {12, 4}, {13, 22}, {14, 24},
                                         {15, 23}, {21, 32}, {22, 29}, {23, 3}, {40, 3}};
    for (auto [role, colour] : cases)
        EXPECT_EQ(curveColor(role), colour) << "role " << role;
}

TEST_F(ElementPlots, SubbasinsShowPrecipitationAndLossOverTheirFlows) {
    openAndCompute();
    // Upper Cedar has a baseflow method, Mill Run none; neither has a gage.
    const std::pair<const char *, std::vector<Shown>> cases[] = {
        {"Upper Cedar", {{"Baseflow", 16, 0}, {"Upper Cedar", 4, 0}}},
        {"Mill Run", {{"Mill Run", 4, 0}}},
    };
    for (const auto &[name, flows] : cases) {
        QorDialog *d = plotSubbasinResults(element(name), source());
        ASSERT_NE(d, nullptr) << name;
        EXPECT_EQ(d->objectName(), QStringLiteral("PlotDialog"));
        EXPECT_EQ(d->instanceKey(), name);
        auto *g = graphOf<PanelGraph>(d);
        ASSERT_NE(g, nullptr);
        // Exactly two components: panel 0 holds the filled precipitation and loss curves, panel 1
        // the flows listed per subbasin in the cases above.
        ASSERT_EQ(g->componentCount(), 2);
        EXPECT_EQ(curvesOf(g->panel(0)),
                  (std::vector<Shown>{{"Loss", 5, 1}, {"Total Precipitation", 4, 1}}))
            << name;
        EXPECT_EQ(curvesOf(g->panel(1)), flows) << name;
        EXPECT_EQ(g->locationLine(), "Basin: Cedar Creek");
        EXPECT_EQ(g->runLine(), "Run:   Storm Run");
        // rfind from position 0 can only match at the start, so this checks that the time line
        // begins with its label without depending on the time itself.
        EXPECT_EQ(g->timeLine().rfind("Time:  ", 0), 0u);
        EXPECT_EQ(g->text1(), name);
    }
}

TEST_F(ElementPlots, TheReservoirShowsItsStorageAboveItsFlowsLabelledOnBothSides) {
    openAndCompute();
    QorDialog *d = plotReservoirResults(element("Cedar Lake"), source());
    ASSERT_NE(d, nullptr);
    auto *g = graphOf<PanelGraph>(d);
    ASSERT_NE(g, nullptr);
    // A storage-outflow lake has no elevation: the elevation panel leaves the graph.
    ASSERT_EQ(g->componentCount(), 2);
    PlotPanel *storage = g->panel(0);
    PlotPanel *flows = g->panel(1);
    EXPECT_EQ(curvesOf(storage), (std::vector<Shown>{{"Storage", 22, 0}}));
    EXPECT_EQ(curvesOf(flows), (std::vector<Shown>{{"Inflow", 16, 0}, {"Outflow", 4, 0}}));
    // The units come from the storage curve, so the label check holds whatever unit system the
    // project uses; both side axes must carry the same label.
    const std::string units = storage->curves().front()->yUnits();
    EXPECT_FALSE(units.empty());
    ASSERT_TRUE(storage->leftAxis() && storage->rightAxis() && storage->topAxis());
    EXPECT_EQ(storage->leftAxis()->axisLabelText(), "Storage(" + units + ")");
    EXPECT_EQ(storage->rightAxis()->axisLabelText(), "Storage(" + units + ")");
    // Neither the top nor the bottom axis of the storage panel shows tick labels.
    EXPECT_EQ(storage->topAxis()->tickLabelsVisible(), 0);
    EXPECT_EQ(storage->bottomAxis()->tickLabelsVisible(), 0);
}

// viewElementResults shows a selection graph whose legend order is the order curves were added:
// the element's own outflow first at code 4, then each upstream element's outflow with its own
// code.
TEST_F(ElementPlots, OutflowGraphsAddTheUpstreamOutflowsInRisingRoles) {
    openAndCompute();
    // The junction has three elements above it; the outlet one, so it shows only its own.
    const std::pair<const char *, std::vector<Shown>> cases[] = {
        {"Forks Junction",
         {{"Forks Junction", 4, 0}, {"Pine Fork", 16, 0}, {"Mill Run", 14, 0}, {"Cedar Reach", 19, 0}}},
        {"Outlet", {{"Outlet", 4, 0}}},
        {"Cedar Reach", {{"Cedar Reach", 4, 0}, {"Upper Cedar", 16, 0}}},
    };
    for (const auto &[name, curves] : cases) {
        QorDialog *d = viewElementResults(element(name), source());
        ASSERT_NE(d, nullptr) << name;
        EXPECT_EQ(d->instanceKey(), name);
        auto *g = graphOf<SelectionGraph>(d);
        ASSERT_NE(g, nullptr) << name;
        EXPECT_EQ(addedCurves(g), curves) << name;
    }
    // A second request raises the open graph.
    QorDialog *outlet = nullptr;
    int outlets = 0;
    // The Outlet dialogs already open from the loop are counted before asking again, so the checks
    // cover both that the same dialog comes back and that there was only one.
    for (QorDialog *d : open("PlotDialog"))
        if (d->instanceKey() == "Outlet")
            outlet = d, ++outlets;
    EXPECT_EQ(viewElementResults(element("Outlet"), source()), outlet);
    EXPECT_EQ(outlets, 1);
}

// The pixel colour of the curve role 12 (agX colour 4: green 0.6).
bool isOutflowGreen(std::uint32_t argb) {
    // Splits the RGB value into channels; a pixel counts as the outflow curve when green is above
    // 90 while red and blue are both below 90.
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return g > 90 && r < 90 && b < 90;
}

// Exports the Outlet graph to a PNG, finds the top of the outflow curve in the image, maps that
// pixel back to time and flow through the panel's plot area and world window, and compares them
// with the summary file's peak.
TEST_F(ElementPlots, TheOutletHydrographPeaksAtTheSummaryFilesTimeAndValue) {
    openAndCompute();
    ASSERT_TRUE(sum_.count("Outlet"));
    const plots_test::SumRow row = sum_["Outlet"];
    // The summary holds the peak as text; stod throws if it is not a number, which fails the test.
    const double peak = std::stod(row.peak);
    // "01Jun26" and "12:45" as a time in minutes since day 0.
    const DateTime at(row.date.substr(0, 5) + "20" + row.date.substr(5, 2), row.time, kGranularityMinute);
    ASSERT_TRUE(at.isDefined()) << row.date << " " << row.time;
    // Julian days times 1440 plus the seconds of the day in minutes; the curve's x plus the
    // panel's time origin is compared in this same measure.
    const double peakMinutes = at.julian() * 1440.0 + at.secondsOfDay() / 60;

    QorDialog *d = viewElementResults(element("Outlet"), source());
    ASSERT_NE(d, nullptr);
    GraphPage *page = pageOf(d);
    auto *g = graphOf<SelectionGraph>(d);
    ASSERT_TRUE(page && g);
    const std::string png = home_ + "/outlet.png";
    // Page size in millimetres; the test takes the export to draw 4 pixels per millimetre, making
    // the image 1016 by 762 pixels, and every millimetre value below is scaled by perMm.
    const double W = 254.0, H = 190.5, perMm = 4.0;
    std::string error;
    ASSERT_EQ(page->exportTo(png, "png", &error, GraphPoint(W, H)), 0) << error;
    // Cairo reads the PNG back; a missing or unreadable file gives an error status and the test
    // stops.
    cairo_surface_t *img = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS);
    const unsigned char *data = cairo_image_surface_get_data(img);
    const int stride = cairo_image_surface_get_stride(img);
    // Reads the 32-bit pixel at column x of row y through the surface stride; the mask drops the
    // top byte, leaving the red, green and blue bytes isOutflowGreen splits.
    auto pixel = [&](int x, int y) {
        std::uint32_t v;
        std::memcpy(&v, data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, 4);
        return v & 0xFFFFFF;
    };
    const PlotPanel *panel = g->panel();
    const Viewport &a = panel->plotArea();
    // The world window is used as x minimum, y minimum, x maximum, y maximum in the mappings
    // below.
    const float *w = panel->worldWindow();
    // The highest green pixel inside the plot area is the peak.
    const int x0 = static_cast<int>(a.x * perMm) + 2, x1 = static_cast<int>((a.x + a.width) * perMm) - 2;
    // Image rows run from the top while the plot area's y is measured from the bottom, so rows are
    // flipped through H; e.g. with a.y 20 and a.height 100, y0 is (190.5 - 120) * 4 + 2 = 284. Two
    // pixels are trimmed on each side to stay inside the frame.
    const int y0 = static_cast<int>((H - a.y - a.height) * perMm) + 2, y1 = static_cast<int>((H - a.y) * perMm) - 2;
    int topX = -1, topY = 1 << 30, lastTopX = -1;
    // Rows are scanned top down and the outer loop stops after the first row holding any green,
    // leaving topX and lastTopX as the leftmost and rightmost green pixels of that row.
    for (int y = y0; y <= y1 && topX < 0; ++y)
        for (int x = x0; x <= x1; ++x)
            if (isOutflowGreen(pixel(x, y))) {
                if (topX < 0)
                    topX = x, topY = y;
                lastTopX = x;
            }
    cairo_surface_destroy(img);
    ASSERT_GE(topX, 0) << "no curve drawn";
    // The centre of that top run marks the peak time, since a flat top spans several pixels.
    const double midX = (topX + lastTopX) / 2.0;
    // Pixel to millimetres, then to the fraction of the plot area's width, then to world x; the y
    // mapping flips the row through H first.
    const double xWorld = w[0] + ((midX / perMm - a.x) / a.width) * (w[2] - w[0]);
    const double yWorld = w[1] + (((H - topY / perMm) - a.y) / a.height) * (w[3] - w[1]);
    // One pixel's worth of time and of value, used to widen the tolerances below.
    const double minutesPerPixel = (w[2] - w[0]) / (a.width * perMm);
    const double valuePerPixel = (w[3] - w[1]) / (a.height * perMm);
    // Time may miss by 15 minutes plus three pixels; the value by three pixels plus half a percent
    // of the peak.
    EXPECT_NEAR(xWorld + panel->timeOrigin(), peakMinutes, 15 + 3 * minutesPerPixel);
    EXPECT_NEAR(yWorld, peak, 3 * valuePerPixel + peak * 0.005);
}

} // namespace
} // namespace tal
