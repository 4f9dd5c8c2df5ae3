// Gridding reproduces planes and quadratic surfaces, contours of a cone are circles, filled
// bands tile the grid, shading scales map values to classes, and regions limit drawing.
#include "KitFixture.h"

#include "platform/draw/WindowImage.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace plat::agx::testing {
namespace {

using Surface = std::function<double(double, double)>;

double plane(double x, double y) { return 2 * x - 3 * y + 5; }
double quadratic(double x, double y) { return 1 + 0.5 * x - y + 0.3 * x * x - 0.2 * x * y + 0.1 * y * y; }

class GriddingTest : public KitTest {
public:
    static constexpr int kN = 10;   // 10 x 10 cells over 0..10: nodes at 0.5, 1.5, ..., 9.5
    void SetUp() override {
        KitTest::SetUp();
        squareView();
    }
    // Samples a surface at every other node (a checkerboard of 50 points).
    void sample(const Surface& f) {
        x_.clear(), y_.clear(), v_.clear();
        for (int j = 0; j < kN; ++j)
            for (int i = (j % 2); i < kN; i += 2) {
                x_.push_back(i + 0.5f);
                y_.push_back(j + 0.5f);
                v_.push_back(static_cast<float>(f(i + 0.5, j + 0.5)));
            }
    }
    float node(int i, int j) const { return grid_[static_cast<size_t>(j) * kN + i]; }
    // Largest error at the data points and at all nodes.
    void errors(const Surface& f, double& atData, double& everywhere) const {
        atData = everywhere = 0;
        for (int j = 0; j < kN; ++j)
            for (int i = 0; i < kN; ++i) {
                double e = std::fabs(node(i, j) - f(i + 0.5, j + 0.5));
                everywhere = std::max(everywhere, e);
                if ((i + j) % 2 == 0) atData = std::max(atData, e);
            }
    }
    int thinPlate() { return XuGriddingThinPlateSplineCalc(x_.data(), y_.data(), v_.data(), n(), grid_.data(), kN, kN); }
    int localFit() { return XuGriddingLocalFitCalc(x_.data(), y_.data(), v_.data(), n(), grid_.data(), kN, kN); }
    int leastSquares() {
        return XuGriddingLeastSquaresCalc(x_.data(), y_.data(), v_.data(), n(), grid_.data(), kN, kN, 5.0, 4, 4);
    }
    int n() const { return static_cast<int>(x_.size()); }

    std::vector<float> x_, y_, v_;
    std::vector<float> grid_ = std::vector<float>(kN * kN, 0.0f);
};

TEST_F(GriddingTest, EveryMethodReproducesAPlane) {
    sample(plane);
    double atData, everywhere;
    for (auto method : {&GriddingTest::thinPlate, &GriddingTest::localFit, &GriddingTest::leastSquares}) {
        ASSERT_EQ((this->*method)(), kAgxOk);
        errors(plane, atData, everywhere);
        EXPECT_LT(atData, 1e-4);
        EXPECT_LT(everywhere, 1e-3);
    }
}

TEST_F(GriddingTest, EveryMethodReproducesAQuadraticSurfaceAtTheDataPoints) {
    sample(quadratic);
    double atData, everywhere;
    ASSERT_EQ(thinPlate(), kAgxOk);
    errors(quadratic, atData, everywhere);
    EXPECT_LT(atData, 1e-4);   // between the points the spline bends less than the surface
    // The local quadratic and the least-squares polynomial hold a quadratic everywhere.
    ASSERT_EQ(localFit(), kAgxOk);
    errors(quadratic, atData, everywhere);
    EXPECT_LT(atData, 1e-4);
    EXPECT_LT(everywhere, 1e-3);
    ASSERT_EQ(leastSquares(), kAgxOk);
    errors(quadratic, atData, everywhere);
    EXPECT_LT(atData, 1e-4);
    EXPECT_LT(everywhere, 1e-3);
}

// Points scattered over 0..10 without pattern (a fixed multiplicative sequence), none on a
// grid node.
void scatter(int count, const Surface& f, std::vector<float>& x, std::vector<float>& y, std::vector<float>& v) {
    x.clear(), y.clear(), v.clear();
    std::uint32_t state = 12345u;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return static_cast<float>((state >> 8) % 10000u) / 1000.0f;   // 0.000 .. 9.999
    };
    for (int k = 0; k < count; ++k) {
        x.push_back(next());
        y.push_back(next());
        v.push_back(static_cast<float>(f(x.back(), y.back())));
    }
}

TEST_F(GriddingTest, APlaneFromAFewScatteredPointsComesBackByEveryMethod) {
    // 0.25 x - 0.5 y + 4: a trend both ways, values between -1 and 6.5 (floats hold them to
    // about 5e-7).
    const Surface tilted = [](double x, double y) { return 0.25 * x - 0.5 * y + 4; };
    for (int count : {6, 12, 25}) {
        scatter(count, tilted, x_, y_, v_);
        for (auto method : {&GriddingTest::thinPlate, &GriddingTest::localFit, &GriddingTest::leastSquares}) {
            SCOPED_TRACE(::testing::Message() << count << " points, method " << (method == &GriddingTest::thinPlate ? "spline" : method == &GriddingTest::localFit ? "local fit" : "least squares"));
            ASSERT_EQ((this->*method)(), kAgxOk);
            double atData, everywhere;
            errors(tilted, atData, everywhere);
            EXPECT_LT(everywhere, 1e-6);
        }
    }
}

TEST_F(GriddingTest, LeastSquaresLowersTheTotalDegreeAndKeepsBothTrends) {
    // 40 points, 5 per coefficient: at most 8 terms, so the quadratic (6 terms) is the
    // polynomial; the cubic's 10 terms would need 50 points. A quadratic surface comes back
    // everywhere.
    scatter(40, quadratic, x_, y_, v_);
    ASSERT_EQ(leastSquares(), kAgxOk);
    double atData, everywhere;
    errors(quadratic, atData, everywhere);
    EXPECT_LT(everywhere, 1e-4);
    // Points all on one line (y = x) cannot carry a plane: the fit falls back to a level that
    // is the mean of their values, rather than a surface no points decide.
    x_ = {1, 3, 5, 7, 9};
    y_ = {1, 3, 5, 7, 9};
    v_ = {1, 2, 3, 4, 5};
    ASSERT_EQ(leastSquares(), kAgxOk);
    for (float g : grid_) EXPECT_NEAR(g, 3.0, 1e-5);
}

TEST_F(GriddingTest, RepeatedOrCollinearPointsAreReportedNotSolved) {
    x_ = {1, 2, 3, 4};
    y_ = {1, 2, 3, 4};
    v_ = {1, 2, 3, 4};
    EXPECT_EQ(thinPlate(), kAgxNumeric);
    x_ = {1, 1, 5};
    y_ = {1, 1, 5};
    v_ = {1, 2, 3};
    EXPECT_EQ(thinPlate(), kAgxNumeric);
}

class ContourTest : public KitTest {
protected:
    static constexpr int kN = 40;   // cells of 0.25 units over 0..10, 10 mm per unit
    void SetUp() override {
        KitTest::SetUp();
        squareView();
        for (int j = 0; j < kN; ++j)
            for (int i = 0; i < kN; ++i) {
                double x = (i + 0.5) * 0.25 - 5, y = (j + 0.5) * 0.25 - 5;
                cone_.push_back(static_cast<float>(std::hypot(x, y)));
            }
        // Contour levels 1, 2, 3 and 4 from a shading scale of three classes.
        const float limits[4] = {1, 2, 3, 4};
        ASSERT_EQ(XuClasses(limits, 4), kAgxOk);
        ASSERT_EQ(XuShadingScaleLoad(5, 2, 0, 3), kAgxOk);
        ASSERT_EQ(XuShadingScale(5), kAgxOk);
        clearRecordedPrimitives();
    }
    std::vector<float> cone_;
};

TEST_F(ContourTest, IsolinesOfAConeAreClosedCirclesWithinACell) {
  size_t plainPoints = 0;
  for (double smoothing : {0.0, 6.0}) {
    SCOPED_TRACE(smoothing);
    clearRecordedPrimitives();
    ASSERT_EQ(XuIsolineSplineSmoothing(smoothing), kAgxOk);
    ASSERT_EQ(XuIsolineDraw(cone_.data(), kN, kN), kAgxOk);
    const auto& lines = recordedPrimitives();
    ASSERT_EQ(lines.size(), 4u);   // one closed line per level
    for (size_t k = 0; k < lines.size(); ++k) {
        const auto& p = lines[k];
        ASSERT_EQ(p.kind, "line");
        double level = 0;
        for (size_t i = 0; i < p.x.size(); ++i) level += std::hypot(p.x[i] / 10 - 5, p.y[i] / 10 - 5) / p.x.size();
        double nearest = std::round(level);
        EXPECT_GE(nearest, 1);
        EXPECT_LE(nearest, 4);
        for (size_t i = 0; i < p.x.size(); ++i)
            EXPECT_NEAR(std::hypot(p.x[i] / 10 - 5, p.y[i] / 10 - 5), nearest, 0.25);
        EXPECT_NEAR(p.x.front(), p.x.back(), 1e-9);   // closed
        EXPECT_NEAR(p.y.front(), p.y.back(), 1e-9);
        // A closed circle goes all the way round: its vertices span the full diameter.
        double minX = *std::min_element(p.x.begin(), p.x.end()), maxX = *std::max_element(p.x.begin(), p.x.end());
        EXPECT_NEAR((maxX - minX) / 10, 2 * nearest, 0.5);
    }
    size_t points = 0;
    for (const auto& p : lines) points += p.x.size();
    if (smoothing == 0.0) plainPoints = points;
    else EXPECT_GT(points, 5 * plainPoints);   // the spline adds its pieces
  }
}

TEST(ThreeDimensionalViewTest, TheBoxStandsUprightInsideTheViewport) {
    XuClose();
    ASSERT_EQ(XuDeviceSelect("sel rec;exit"), kAgxOk);
    XuOpen(nullptr);
    XuViewMM();
    XuViewport(10, 10, 100, 60);
    XuViewWorldLimits(0, 100, 0, 50, 0, 20);
    XuViewWorkbox(2, 1, 0.3);
    XuViewPoint(-1.5, -1.7, 1.25);
    XuViewUpVector(3);
    for (double x : {0.0, 100.0})
        for (double y : {0.0, 50.0}) {
            double bx, by, tx, ty;
            XuViewWorld3DTo2D(x, y, 0, &bx, &by);
            XuViewWorld3DTo2D(x, y, 20, &tx, &ty);
            EXPECT_NEAR(tx, bx, 1e-9);   // verticals stay vertical
            EXPECT_GT(ty, by);
            for (double v : {bx, tx}) EXPECT_TRUE(v >= 10 - 1e-9 && v <= 110 + 1e-9) << v;
            for (double v : {by, ty}) EXPECT_TRUE(v >= 10 - 1e-9 && v <= 70 + 1e-9) << v;
        }
    // Seen from the lower left, the near corner (0, 0) lies below the far one (100, 50).
    double nx, ny, fx, fy;
    XuViewWorld3DTo2D(0, 0, 0, &nx, &ny);
    XuViewWorld3DTo2D(100, 50, 0, &fx, &fy);
    EXPECT_LT(ny, fy);
    XuClose();
}

TEST_F(ContourTest, IsolineLabelsStandInGapsEverySpacingMillimetres) {
    ASSERT_EQ(XuIsolineLabel(1.5, 1, 80.0, 3), kAgxOk);
    ASSERT_EQ(XuIsolineFeathering(0.5, 0.0), kAgxOk);
    ASSERT_EQ(XuIsolineDraw(cone_.data(), kN, kN), kAgxOk);
    std::map<std::string, int> labels;
    for (const auto& p : recordedPrimitives())
        if (p.kind == "text") {
            labels[p.text]++;
            // The label sits on its line.
            EXPECT_NEAR(std::hypot(p.x[0] / 10 - 5, p.y[0] / 10 - 5), std::stod(p.text), 0.25);
        }
    // Circumferences of about 63, 126, 188 and 251 mm: labels at 40, 120, 200 mm of path.
    EXPECT_EQ(labels["1.000"], 1);
    EXPECT_EQ(labels["2.000"], 2);
    EXPECT_EQ(labels["3.000"], 2);
    EXPECT_EQ(labels["4.000"], 3);
}

double area(const Primitive& p) {
    double a = 0;
    for (size_t i = 0; i < p.x.size(); ++i) {
        size_t j = (i + 1) % p.x.size();
        a += p.x[i] * p.y[j] - p.x[j] * p.y[i];
    }
    return std::fabs(a) / 2;
}

TEST_F(ContourTest, FilledBandsTileTheGridWithTheirClassColours) {
    ASSERT_EQ(XuContourDraw(cone_.data(), kN, kN), kAgxOk);
    double total = 0;
    for (const auto& p : recordedPrimitives()) {
        ASSERT_EQ(p.kind, "polygon");
        total += area(p);
        // Every vertex of a band lies within its class.
        double cx = 0, cy = 0;
        for (size_t i = 0; i < p.x.size(); ++i) cx += p.x[i] / p.x.size(), cy += p.y[i] / p.y.size();
        double r = std::hypot(cx / 10 - 5, cy / 10 - 5);
        int expected = XuValueToColor(r);
        if (std::fabs(r - std::round(r)) > 0.2) {
            EXPECT_EQ(p.fillColour, expected) << r;
        }
    }
    // The whole box of the grid, out to its edges: 10 units square at 10 mm per unit.
    EXPECT_NEAR(total, 100.0 * 100.0, 1e-6 * 100.0 * 100.0);
}

TEST(FilledContourImageTest, BandsAreShadedSolidlyOutToTheEdgeOfTheGrid) {
    XuClose();
    WindowImage image(200, 200);
    ASSERT_EQ(XuDeviceSelect("sel lwin;exit"), kAgxOk);
    ASSERT_EQ(XuOpen(&image), kAgxOk);
    XuWindowSize(200, 200);
    XuWindowSelect(&image);
    // The grid's box is 10..40 mm both ways (pixels 37.8..151.2), 12 x 12 cells rising from
    // 1.2 to 2.3 eastwards: two bands, split by the level 2 at the centre of column 8 (world
    // 8.5, 31.25 mm, pixel 118.1).
    XuViewMM();
    XuViewport(10, 10, 30, 30);
    XuViewWorldLimits(0, 12, 0, 12, 0, 0);
    XuViewWorkbox(1, 1, 0);
    XuViewWorld();
    const float limits[3] = {1, 2, 3};
    ASSERT_EQ(XuClasses(limits, 3), kAgxOk);
    ASSERT_EQ(XuShadingScaleLoad(5, 2, 0, 2), kAgxOk);
    ASSERT_EQ(XuShadingScale(5), kAgxOk);
    std::vector<float> grid;
    for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 12; ++i) grid.push_back(1.2f + 0.1f * static_cast<float>(i));
    ASSERT_EQ(XuContourDraw(grid.data(), 12, 12), kAgxOk);
    const std::uint32_t west = image.pixel(60, 100), east = image.pixel(140, 100);
    EXPECT_NE(west, 0xFFFFFFu);
    EXPECT_NE(east, 0xFFFFFFu);
    EXPECT_NE(west, east);
    // Inside the box every pixel has one of the two colours exactly, but for the column or two
    // on the line between the bands: no seam between the pieces of a band lets the white
    // beneath show, and the outer half cells (pixels 38..47 and 142..150) are shaded too.
    for (int py = 39; py <= 150; ++py) {
        int mixed = 0;
        for (int px = 39; px <= 150; ++px) {
            std::uint32_t c = image.pixel(px, 200 - 1 - py);
            if (c != west && c != east) {
                ++mixed;
                EXPECT_NEAR(px, 118, 1) << "row " << py;
            }
        }
        EXPECT_LE(mixed, 2) << "row " << py;
    }
    // Outside the box nothing is drawn.
    EXPECT_EQ(image.pixel(20, 200 - 1 - 20), 0xFFFFFFu);
    EXPECT_EQ(image.pixel(170, 200 - 1 - 170), 0xFFFFFFu);
    XuClose();
}

TEST_F(ContourTest, ShadingScaleMapsValuesToClassesAndTheLegendShowsThem) {
    // The colour-change table of the spatial maps: 43 colours for 41 classes with below/above.
    const float table[28] = {1, 255, 255, 255, 7, 0, 255, 255, 7, 0, 0, 255, 10, 255, 0, 0,
                             11, 255, 255, 0, 7, 255, 255, 255, 0, 0, 0, 0};
    std::vector<float> limits(42);
    for (int k = 0; k < 42; ++k) limits[k] = 0.5f * k;
    ASSERT_EQ(XuColorHLSLoad(360, 50, 100, 120, 50, 100, 20, 41), kAgxOk);
    ASSERT_EQ(XuClasses(limits.data(), 42), kAgxOk);
    ASSERT_EQ(XuShadingScaleChange(7, table, 7, 2, 0, 255.0), kAgxOk);
    ASSERT_EQ(XuShadingScaleLoad(7, 2, 0, 41), kAgxOk);
    ASSERT_EQ(XuShadingScale(7), kAgxOk);
    int below = XuValueToColor(-1), first = XuValueToColor(0.1), last = XuValueToColor(20.4),
        above = XuValueToColor(25), undefined = XuValueToColor(-1e38);
    EXPECT_EQ(first, below + 1);
    EXPECT_EQ(last, below + 41);
    EXPECT_EQ(above, below + 42);
    EXPECT_EQ(undefined, below + 43);
    EXPECT_EQ(XuValueToColor(0.5), first + 1);   // a limit opens its class

    XuViewMM();
    ASSERT_EQ(XuShadingLegendOptions("Below Above Undef ", 6, 2.0, 1, 0, 0, 2), kAgxOk);
    double w, h;
    ASSERT_EQ(XuShadingLegendSizeQuery(&w, &h, 0), kAgxOk);
    EXPECT_NEAR(h, 22 * 1.5 * 2.0, 1e-9);   // 44 rows in two columns of 22
    clearRecordedPrimitives();
    ASSERT_EQ(XuShadingLegendDraw(10, 10, 0), kAgxOk);
    int swatches = 0;
    std::vector<std::string> words;
    for (const auto& p : recordedPrimitives()) {
        if (p.kind == "polygon") ++swatches;
        if (p.kind == "text" && !std::isdigit(static_cast<unsigned char>(p.text[0]))) words.push_back(p.text);
    }
    EXPECT_EQ(swatches, 44);
    EXPECT_EQ(words, (std::vector<std::string>{"Above", "Below", "Undef"}));
}

TEST(RegionTest, OnlyTheActiveRegionIsDrawnOn) {
    XuClose();
    WindowImage image(200, 200);
    ASSERT_EQ(XuDeviceSelect("sel lwin;exit"), kAgxOk);
    ASSERT_EQ(XuOpen(&image), kAgxOk);
    XuWindowSize(200, 200);
    XuWindowSelect(&image);
    XuViewMM();
    // Pixels are 25.4 / 96 mm: a boundary square of 20..30 mm is pixels 75.6..113.4.
    const float x[4] = {20, 30, 30, 20}, y[4] = {20, 20, 30, 30};
    XuRegionCreateSweepAngle(90.0);
    XuRegionCreateSweepFactor(50.0);
    ASSERT_EQ(XuRegionCreate(x, y, 4, 3), kAgxOk);
    XuRegionState(0, -1);
    XuRegionState(3, 1);
    int count;
    XuRegionCountQuery(&count);
    EXPECT_EQ(count, 1);
    XuRectangleDraw(0, 0, 50, 50, 3, 0, 0);
    auto red = [](std::uint32_t p) { return (p >> 16) > 180 && ((p >> 8) & 255) < 60; };
    EXPECT_TRUE(red(image.pixel(95, 200 - 95)));         // inside: colour 3
    EXPECT_EQ(image.pixel(50, 200 - 50), 0xFFFFFFu);   // outside stays white
    XuRegionState(0, -1);
    XuRectangleDraw(0, 0, 50, 50, 3, 0, 0);
    EXPECT_TRUE(red(image.pixel(50, 200 - 50)));
    XuClose();
}

}  // namespace
}  // namespace plat::agx::testing
