// The pieces of a spatial map drawn through the kit's recording device: gridding gives back
// known surfaces, isolines of a paraboloid are circles of the right radius, the legend's
// classes and its fitting, the gridder's point limits, labels, outlines, value layers (items
// without a place or a value stay out of the gridding), the world a map fits into its
// viewport, and the spatial graph's column of texts and its value range.
#include "platform/draw/Agx.h"
#include "tal/graphs/GraphComponent.h"
#include "tal/graphs/maps/ContourMap.h"
#include "tal/graphs/maps/MapItems.h"
#include "tal/graphs/maps/MapShading.h"
#include "tal/graphs/maps/SpatialGraph.h"
#include "tests/platform/draw/KitFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tal {
namespace {

using namespace plat::agx;
using Surface = std::function<double(double, double)>;

class MapTest : public plat::agx::testing::KitTest {
protected:
    // A set of planar labels at the points, valued by the surface.
    static std::unique_ptr<MapItemSet> sampled(const std::vector<std::pair<double, double>>& points, const Surface& f) {
        auto set = std::make_unique<MapItemSet>(MapItemSet::kGages);
        int k = 0;
        for (const auto& [x, y] : points) {
            auto label = std::make_unique<ValueLabel>();
            label->name = "G" + std::to_string(k++);
            label->location = GraphPoint(x, y);
            label->value = static_cast<float>(f(x, y));
            set->add(std::move(label));
        }
        return set;
    }
    // An 11 x 11 lattice over the square from -5 to 5 (spacing 1).
    static std::vector<std::pair<double, double>> lattice() {
        std::vector<std::pair<double, double>> p;
        for (int j = 0; j <= 10; ++j)
            for (int i = 0; i <= 10; ++i) p.emplace_back(i - 5.0, j - 5.0);
        return p;
    }
    // The world of -5..5 both ways on a 100 mm square: 10 mm per unit.
    static void squareWorld() {
        XuViewMM();
        XuViewport(0, 0, 100, 100);
        XuViewWorldLimits(-5, 5, -5, 5, 0, 0);
        XuViewWorkbox(1, 1, 0);
        XuViewWorld();
    }
};

double plane(double x, double y) { return 2 * x - 3 * y + 5; }
double paraboloid(double x, double y) { return x * x + y * y; }

// The grid covers -5..5 in 40 cells of 0.25: node (i, j) at -5 + 0.125 + 0.25 i.
double nodeAt(int i) { return -5 + 0.125 + 0.25 * i; }

double largestError(const float* grid, const Surface& f) {
    double e = 0;
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 40; ++i) e = std::max(e, std::fabs(grid[j * 40 + i] - f(nodeAt(i), nodeAt(j))));
    return e;
}

TEST_F(MapTest, GriddingGivesBackAPlaneAndAParaboloid) {
    squareWorld();
    // Tolerances worked out before the run. A plane lies in every method's space of surfaces
    // (the spline's linear part, the local quadratic, the polynomial), so all give it back up to
    // float rounding of values below 30. The local fit and the least-squares polynomial (121
    // points allow degree 3 in x and 4 in y at 5 points per coefficient) hold x^2 + y^2 too. The
    // spline only interpolates it: on a lattice of spacing h = 1 the piecewise-linear
    // interpolant errs by at most h^2 / 8 x (f_xx + f_yy) = 0.5, and the spline must do better.
    struct Case {
        int method;
        const char* name;
        Surface f;
        double tolerance;
    } cases[] = {{0, "spline plane", plane, 1e-3},          {2, "local fit plane", plane, 1e-3},
                 {4, "least squares plane", plane, 1e-3},   {0, "spline paraboloid", paraboloid, 0.5},
                 {2, "local fit paraboloid", paraboloid, 1e-3}, {4, "least squares paraboloid", paraboloid, 1e-3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = sampled(lattice(), c.f);
        ValueLabelLayer layer;
        layer.setSource(set.get());
        Gridder gridder(c.method);
        gridder.setSource(&layer);
        gridder.setSize(40, 40);
        const float* grid = gridder.computeGrid();
        ASSERT_NE(grid, nullptr) << gridder.errorText();
        EXPECT_EQ(gridder.status(), 0);
        EXPECT_LT(largestError(grid, c.f), c.tolerance);
    }
}

TEST_F(MapTest, ItemsWithoutAPlaceOrAValueNeverReachTheGridder) {
    squareWorld();
    auto set = sampled(lattice(), plane);
    // A label with no location, one whose location cannot be projected, and one whose value is
    // missing: had any of them reached the gridder as a point, the plane would be lost.
    auto nowhere = std::make_unique<ValueLabel>();
    nowhere->value = 1000;
    nowhere->locationKind = kGeographicLocation;
    set->add(std::move(nowhere));
    auto offTheEarth = std::make_unique<ValueLabel>();
    offTheEarth->value = -1000;
    offTheEarth->locationKind = kGeographicLocation;
    offTheEarth->location = GraphPoint(kGraphUnset, 40.0f);
    set->add(std::move(offTheEarth));
    auto noValue = std::make_unique<ValueLabel>();
    noValue->location = GraphPoint(0.5f, 0.5f);
    noValue->missing = noValue->highlight = 1;
    set->add(std::move(noValue));

    ValueLabelLayer layer;
    layer.setSource(set.get());
    EXPECT_EQ(layer.itemCount(), 124);
    EXPECT_EQ(layer.pointCount(), 121);
    Gridder gridder(0);
    gridder.setSource(&layer);
    gridder.setSize(40, 40);
    const float* grid = gridder.computeGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_LT(largestError(grid, plane), 1e-3);
    // Drawing the layer skips the two without a place.
    clearRecordedPrimitives();
    EXPECT_EQ(layer.draw(Viewport(0.0, 0.0, 100.0, 100.0)), 0);
}

TEST_F(MapTest, TheGridderRefusesPointCountsOutsideItsLimits) {
    squareWorld();
    struct Case {
        int method, points;
        int status;
        std::string text;   // after the leading blank
    } cases[] = {
        {2, 3, 1, "Number of points less than 4 minimum for LOCALFIT gridding: 3."},
        {4, 3, 1, "Number of points less than 4 minimum for LEASTSQUARES gridding: 3."},
        {2, 512, 1, "Number of points exceeds 400 limit for LOCALFIT gridding: 512."},
        {0, 401, 1, "Number of points exceeds 400 limit for SPLINE gridding: 401."},
        {0, 1, 0, "NO ERROR"},
        {2, 4, 0, "NO ERROR"},
        {1, 10, 3, "NO ERROR"},   // triangulation: no gridding at all
        {3, 10, 3, "NO ERROR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.method) + " with " + std::to_string(c.points));
        std::vector<std::pair<double, double>> p;
        for (int k = 0; k < c.points; ++k) p.emplace_back(-4.9 + 9.8 * (k % 23) / 22.0, -4.9 + 9.8 * ((k * 7) % 29) / 28.0);
        auto set = sampled(p, plane);
        ValueLabelLayer layer;
        layer.setSource(set.get());
        Gridder gridder(c.method);
        gridder.setSource(&layer);
        gridder.setSize(40, 40);
        const float* grid = gridder.computeGrid();
        EXPECT_EQ(gridder.status(), c.status);
        const std::string text = gridder.errorText();
        EXPECT_EQ(c.status == 1 ? text.substr(1) : text, c.text);
        EXPECT_EQ(grid != nullptr, c.status == 0);
        if (c.points == 1) EXPECT_FLOAT_EQ(grid[0], static_cast<float>(plane(p[0].first, p[0].second)));
    }
    // A refusal keeps the grid of the last gridding that succeeded.
    auto four = sampled({{-4, -4}, {4, -4}, {4, 4}, {-4, 4}}, plane);
    auto three = sampled({{-4, -4}, {4, -4}, {4, 4}}, plane);
    ValueLabelLayer a, b;
    a.setSource(four.get());
    b.setSource(three.get());
    Gridder gridder(2);
    gridder.setSize(40, 40);
    gridder.setSource(&a);
    const float* first = gridder.computeGrid();
    ASSERT_NE(first, nullptr);
    const float corner = first[0];
    gridder.setSource(&b);
    const float* kept = gridder.computeGrid();
    EXPECT_EQ(gridder.status(), 1);
    ASSERT_NE(kept, nullptr);
    EXPECT_FLOAT_EQ(kept[0], corner);
}

TEST_F(MapTest, IsolinesOfTheParaboloidAreCirclesOfTheRightRadius) {
    // Range 0..40: classes of width 1 from 0, so the isolines lie where x^2 + y^2 = k and
    // their radius is the square root of a whole number.
    ShadingLegend legend;
    legend.setRange(0, 40);
    legend.defineClasses();
    ASSERT_TRUE(legend.valid());
    auto set = sampled(lattice(), paraboloid);
    ContourMap map(kMapContours, nullptr);
    map.initialize();
    map.setExtent(GraphPoint(-5.0f, -5.0f), GraphPoint(5.0f, 5.0f));
    map.griddingMethod = 2;
    map.contourStyle = kContourIsolines;
    map.setLegend(&legend);
    auto layer = std::make_unique<ValueLabelLayer>();
    layer->setSource(set.get());
    layer->showName = layer->showValue = layer->showMarker = 0;
    map.addLayer(std::move(layer));
    clearRecordedPrimitives();
    const Viewport area(0.0, 0.0, 100.0, 100.0);
    ASSERT_EQ(map.draw(area), 0);
    ASSERT_EQ(map.gridOk(), 1);
    // The world the map chose: -5..5 both ways with margins of 5 per cent on both, square
    // as the viewport.
    const float* w = map.world();
    EXPECT_FLOAT_EQ(w[0], -5.5f);
    EXPECT_FLOAT_EQ(w[1], -5.5f);
    EXPECT_FLOAT_EQ(w[2], 11.0f);
    EXPECT_FLOAT_EQ(w[3], 11.0f);
    // Millimetres back to the world of the map.
    XuViewMM();
    XuViewport(area.x, area.y, area.width, area.height);
    XuViewWorldLimits(w[0], w[0] + w[2], w[1], w[1] + w[3], 0, 0);
    XuViewWorkbox(1, 1, 0);
    auto toWorld = [](double mx, double my, double& x, double& y) {
        double px, py;
        XuViewMM();
        XuViewWorldToPixel(mx, my, &px, &py);
        XuViewWorld();
        XuViewPixelToWorld(px, py, &x, &y);
    };
    std::vector<int> radiiSquared;
    for (const Primitive& p : recordedPrimitives()) {
        if (p.kind != "line" || p.x.size() < 8) continue;
        double mean = 0;
        std::vector<double> r;
        for (size_t i = 0; i < p.x.size(); ++i) {
            double x, y;
            toWorld(p.x[i], p.y[i], x, y);
            r.push_back(std::hypot(x, y));
            mean += r.back() / p.x.size();
        }
        const int k = static_cast<int>(std::lround(mean * mean));
        ASSERT_GE(k, 1);
        ASSERT_LE(k, 41);   // the top class limit
        for (double ri : r) EXPECT_NEAR(ri, std::sqrt(static_cast<double>(k)), 0.05) << "level " << k;
        radiiSquared.push_back(k);
    }
    std::sort(radiiSquared.begin(), radiiSquared.end());
    radiiSquared.erase(std::unique(radiiSquared.begin(), radiiSquared.end()), radiiSquared.end());
    // The grid's nodes reach 4.875 from the centre: every level up to 23 (radius 4.80) is a
    // whole circle inside them; the higher ones are arcs in the corners.
    for (int k = 1; k <= 23; ++k) EXPECT_TRUE(std::binary_search(radiiSquared.begin(), radiiSquared.end(), k)) << k;
}

TEST_F(MapTest, LegendClassesSpanTheRangeAndNeedOne) {
    struct Case {
        double minimum, maximum;
        bool valid;
        float width;
        int decimalsMode, decimals;
    } cases[] = {
        {0, 20, true, 0.5f, 0, 1},  {0, 20, true, 0.5f, 5, 0}, {2, 10, true, 0.2f, 0, 1},
        {0, 5, true, 0.125f, 5, 2}, {0, 0.04, false, 0, 0, 2}, {3, 3, false, 0, 0, 2},
        {100, 140, true, 1.0f, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minimum) + ".." + std::to_string(c.maximum));
        ShadingLegend legend;
        legend.decimalsMode = c.decimalsMode;
        legend.setRange(c.minimum, c.maximum);
        legend.defineClasses();
        EXPECT_EQ(legend.valid() == 1, c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(legend.classCount(), 41);
        // Forty classes of a fortieth of the range from its minimum; the 41st limit lies one
        // class above the maximum.
        EXPECT_FLOAT_EQ(legend.limits()[0], static_cast<float>(c.minimum));
        EXPECT_NEAR(legend.limits()[1] - legend.limits()[0], c.width, 1e-5);
        EXPECT_NEAR(legend.limits()[40], c.maximum, 1e-4);
        EXPECT_EQ(legend.decimals(), c.decimals);
    }
    // Values of a range well above zero keep classes of their own: 102 and 138 of 100..140
    // differ, only values past the top limit fall into "Above" and below the first into
    // "Below".
    ShadingLegend legend;
    legend.setRange(100, 140);
    legend.defineClasses();
    EXPECT_NE(XuValueToColor(102.0), XuValueToColor(138.0));
    EXPECT_EQ(XuValueToColor(145.0), XuValueToColor(150.0));
    EXPECT_NE(XuValueToColor(145.0), XuValueToColor(138.0));
    EXPECT_EQ(XuValueToColor(50.0), XuValueToColor(99.0));
    EXPECT_NE(XuValueToColor(99.0), XuValueToColor(102.0));
}

TEST_F(MapTest, LegendFitsItsTextAndGivesUpWhenNothingFits) {
    ShadingLegend legend;
    legend.setRange(0, 20);
    legend.defineClasses();
    // 40 mm high: 3.33 mm text shrinks below 1.8 with 2 and with 3 columns; with 4 columns of
    // 12 rows it stops at 3.33 x 0.9^5 = 1.968, the first height not above 40 / 12 x 0.6 = 2.
    legend.draw(Viewport(0.0, 0.0, 150.0, 40.0));
    EXPECT_EQ(legend.lastColumns(), 4);
    EXPECT_NEAR(legend.lastTextHeight(), 40.0 / 12 * std::pow(0.9, 5), 1e-9);
    // A legend 3 mm wide can never fit: the loops end and nothing is drawn.
    clearRecordedCalls();
    startRecording();
    EXPECT_EQ(legend.draw(Viewport(0.0, 0.0, 3.0, 120.0)), 1);
    stopRecording();
    EXPECT_EQ(legend.lastColumns(), 0);
    for (const std::string& call : recordedCalls()) EXPECT_EQ(call.find("XuShadingLegendDraw"), std::string::npos);
}

TEST_F(MapTest, LabelsShowMissingValuesAndScaleTheirText) {
    squareWorld();
    struct Case {
        int missing, highlight;
        double scale;
        char marker;
        int textColour, boxColour;
        double height;
    } cases[] = {
        {0, 0, 100, '*', 32, 33, 1.75},
        {0, 0, 200, '*', 32, 33, 3.0},   // 200 x 0.0175 = 3.5, held at 3.0
        {0, 1, 100, 'o', 33, 32, 1.75},
        {1, 1, 100, 'X', 33, 32, 1.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker);
        ValueLabel label;
        label.name = label.text.text = "Ridge";
        label.gridPosition = GraphPoint(1.0f, 2.0f);
        label.value = c.missing ? kGraphUnset : 2.345f;
        label.valueKind = 1;
        label.missing = c.missing, label.highlight = c.highlight;
        label.labelScale = c.scale;
        label.scaleFlag = 1;
        clearRecordedCalls();
        clearRecordedPrimitives();
        startRecording();
        label.render();
        stopRecording();
        EXPECT_EQ(label.lastMarker, c.marker);
        EXPECT_EQ(label.lastTextColour, c.textColour);
        EXPECT_EQ(label.lastBoxColour, c.boxColour);
        EXPECT_DOUBLE_EQ(label.lastTextHeight, c.height);
        std::vector<std::string> texts;
        for (const Primitive& p : recordedPrimitives())
            if (p.kind == "text") texts.push_back(p.text);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Ridge"), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), std::string(1, c.marker)), texts.end());
        // Two decimals for value kind 1; no value at all when it is missing.
        EXPECT_EQ(std::find(texts.begin(), texts.end(), "2.35") != texts.end(), !c.missing);
        bool markerHeight = false;
        for (const std::string& call : recordedCalls())
            if (call.rfind("XuTextHeight(", 0) == 0 && std::fabs(std::stod(call.substr(13)) - 1.25 * c.height) < 1e-6)
                markerHeight = true;
        EXPECT_TRUE(markerHeight);
    }
}

TEST_F(MapTest, OutlinesComeFromBoundarySegmentsOfTheSameName) {
    MapGeo boundary(MapGeo::kBoundary), river(MapGeo::kRiver);
    MapSegment square(1);
    square.name = "East";
    square.points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    MapSegment dot(1);
    dot.name = "East";
    dot.points = {{3, 3}};
    MapSegment other(0);
    other.name = "east";   // case counts
    other.points = {{0, 0}, {1, 1}};
    boundary.segments = {square, dot, other};
    MapSegment creek(0);
    creek.name = "East";
    creek.points = {{-20, 5}, {30, 5}};
    river.segments = {creek};

    MapItemSet set(MapItemSet::kSubbasins);
    auto* east = static_cast<ValuePolygon*>(set.add(std::make_unique<ValuePolygon>()));
    east->name = "East";
    auto* west = static_cast<ValuePolygon*>(set.add(std::make_unique<ValuePolygon>()));
    west->name = "West";
    set.setMaps({boundary, river});
    set.attachOutlines();
    EXPECT_EQ(set.outlinesAttached(), 1);
    ASSERT_EQ(east->outline.size(), 2u);   // the square and the one-point segment, not the river
    EXPECT_TRUE(west->outline.empty());
    east->buildOutline();
    // The closed square of 4 points gives 5; the one-point segment gives none.
    EXPECT_EQ(east->outlineX(), (std::vector<float>{0, 10, 10, 0, 0}));
    EXPECT_EQ(east->outlineY(), (std::vector<float>{0, 0, 10, 10, 0}));

    // The background layer's bounds are the union of both maps; its boundary the closed square
    // and the open two-point segment.
    BasinMapLayer layer({boundary, river});
    EXPECT_EQ(std::vector<double>(layer.bounds(), layer.bounds() + 4), (std::vector<double>{-20, 0, 30, 10}));
    EXPECT_EQ(layer.boundaryCount(), 7);
    EXPECT_EQ(BasinMapLayer({}).boundaryCount(), 0);
}

TEST_F(MapTest, LayerStatisticsCountOnlyItemsWithValues) {
    MapItemSet empty(MapItemSet::kGages);
    ValueLabelLayer none;
    none.setSource(&empty);
    EXPECT_EQ(none.mean(), kGraphUnset);
    EXPECT_EQ(none.maximum(), -1e8);
    EXPECT_EQ(none.minimum(), 1e8);

    auto set = sampled({{0, 0}, {1, 0}, {2, 0}}, [](double x, double) { return 3 + 2 * x; });   // 3, 5, 7
    auto missing = std::make_unique<ValueLabel>();
    missing->location = GraphPoint(5.0f, 5.0f);
    missing->missing = missing->highlight = 1;
    set->add(std::move(missing));
    ValueLabelLayer layer;
    layer.setSource(set.get());
    EXPECT_DOUBLE_EQ(layer.mean(), 5.0);
    EXPECT_DOUBLE_EQ(layer.maximum(), 7.0);
    EXPECT_DOUBLE_EQ(layer.minimum(), 3.0);
    EXPECT_EQ(layer.xArray()[3], 5.0f);   // the place of every item is kept
}

TEST_F(MapTest, TheMapFitsItsExtentIntoTheViewportTheSameOnEveryDraw) {
    struct Case {
        float dx, dy;
        float x0, y0, w, h;
    } cases[] = {
        // y widened to 100 (45 each side), then margins of 5 per cent on both axes.
        {100, 10, -5, -50, 110, 110},
        {10, 100, -50, -5, 110, 110},
    };
    for (const Case& c : cases) {
        auto set = sampled({{1, 1}}, plane);
        ContourMap map(kMapLabels, nullptr);
        map.initialize();
        map.setExtent(GraphPoint(0.0f, 0.0f), GraphPoint(c.dx, c.dy));
        auto layer = std::make_unique<ValueLabelLayer>();
        layer->setSource(set.get());
        map.addLayer(std::move(layer));
        for (int draw = 0; draw < 2; ++draw) {
            ASSERT_EQ(map.draw(Viewport(10.0, 10.0, 80.0, 80.0)), 0);
            EXPECT_FLOAT_EQ(map.world()[0], c.x0);
            EXPECT_FLOAT_EQ(map.world()[1], c.y0);
            EXPECT_FLOAT_EQ(map.world()[2], c.w);
            EXPECT_FLOAT_EQ(map.world()[3], c.h);
        }
    }
    // A square region is drawn square, in a square viewport and in a wide or tall one: a unit
    // of the world is as many millimetres across as upwards, and the region keeps a margin on
    // every side.
    for (const Viewport& v : {Viewport(10.0, 10.0, 80.0, 80.0), Viewport(0.0, 0.0, 120.0, 45.0), Viewport(5.0, 0.0, 30.0, 90.0)}) {
        auto set = sampled({{1, 1}}, plane);
        ContourMap map(kMapLabels, nullptr);
        map.initialize();
        map.setExtent(GraphPoint(200.0f, 300.0f), GraphPoint(260.0f, 360.0f));
        auto layer = std::make_unique<ValueLabelLayer>();
        layer->setSource(set.get());
        map.addLayer(std::move(layer));
        ASSERT_EQ(map.draw(v), 0);
        const double across = v.width / map.world()[2], upwards = v.height / map.world()[3];
        EXPECT_NEAR(across / upwards, 1.0, 1e-5) << v.width << " x " << v.height;
        EXPECT_LT(map.world()[0], 200.0f);
        EXPECT_GT(map.world()[0] + map.world()[2], 260.0f);
        EXPECT_LT(map.world()[1], 300.0f);
        EXPECT_GT(map.world()[1] + map.world()[3], 360.0f);
    }
    ContourMap nothing(kMapContours, nullptr);
    nothing.initialize();
    EXPECT_EQ(nothing.draw(Viewport(0.0, 0.0, 50.0, 50.0)), 1);
}

TEST_F(MapTest, SpatialGraphTitlesLinesLegendAndRange) {
    // Values between 3 and 7: the automatic range is 3..7.
    auto set = sampled({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}}, [](double x, double y) { return 3 + 0.2 * x + 0.2 * y; });
    SpatialGraph graph(1, 1, nullptr);
    auto map = std::make_unique<ContourMap>(kMapContours, &graph);
    map->setExtent(GraphPoint(0.0f, 0.0f), GraphPoint(10.0f, 10.0f));
    const int cell = graph.addMap(std::move(map));
    EXPECT_EQ(cell, 0);
    ASSERT_NE(graph.addValueLayer(set.get(), cell), nullptr);
    ASSERT_EQ(graph.draw(Viewport(0.0, 0.0, 200.0, 150.0)), 0);
    EXPECT_DOUBLE_EQ(graph.rangeMinimum(), 3.0);
    EXPECT_DOUBLE_EQ(graph.rangeMaximum(), 7.0);
    EXPECT_EQ(graph.drawnTitle(), "No Title");
    EXPECT_TRUE(graph.drawnLines().empty());
    EXPECT_TRUE(graph.legendDrawn());

    // A legend needs 40 mm of height.
    for (const auto& [height, drawn] : std::vector<std::pair<double, bool>>{{39.9, false}, {40.0, true}}) {
        SpatialGraph g(1, 1, nullptr);
        auto m = std::make_unique<ContourMap>(kMapContours, &g);
        m->setExtent(GraphPoint(0.0f, 0.0f), GraphPoint(10.0f, 10.0f));
        g.addValueLayer(set.get(), g.addMap(std::move(m)));
        g.draw(Viewport(0.0, 0.0, 200.0, height));
        EXPECT_EQ(g.legendDrawn(), drawn) << height;
    }

    // A fixed range does not follow the values; eight header lines in a small graph keep
    // those that end above the legend box, in order.
    SpatialGraph fixed(1, 1, nullptr);
    fixed.setValueRange(0, 20);
    auto m = std::make_unique<ContourMap>(kMapLabels, &fixed);
    m->setExtent(GraphPoint(0.0f, 0.0f), GraphPoint(10.0f, 10.0f));
    fixed.addValueLayer(set.get(), fixed.addMap(std::move(m)));
    fixed.addTitle("Cedar Creek");
    for (int i = 1; i <= 8; ++i) fixed.addLine("Line " + std::to_string(i));
    fixed.draw(Viewport(0.0, 0.0, 120.0, 60.0));
    EXPECT_DOUBLE_EQ(fixed.rangeMinimum(), 0.0);
    EXPECT_DOUBLE_EQ(fixed.rangeMaximum(), 20.0);
    EXPECT_EQ(fixed.drawnTitle(), "Cedar Creek");
    ASSERT_FALSE(fixed.drawnLines().empty());
    ASSERT_LT(fixed.drawnLines().size(), 8u);
    for (size_t i = 0; i < fixed.drawnLines().size(); ++i) EXPECT_EQ(fixed.drawnLines()[i], "Line " + std::to_string(i + 1));

    // Cells run along a row first, from the top left.
    SpatialMapFrame frame(2, 3, nullptr);
    const Viewport v4 = frame.cellViewport(4);
    EXPECT_FLOAT_EQ(v4.x, 1.0f / 3);
    EXPECT_FLOAT_EQ(v4.y, 0.0f);
    EXPECT_FLOAT_EQ(frame.cellViewport(0).y, 0.5f);
}

} // namespace
} // namespace tal
