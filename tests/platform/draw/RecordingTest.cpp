// What the kit draws for axes, curves, symbols and texts, seen through the recording device,
// and the checks on every size and count a caller passes.
#include "KitFixture.h"

#include "platform/draw/Kit.h"

#include "platform/draw/WindowImage.h"

#include <cmath>
#include <string>
#include <vector>

namespace plat::agx::testing {
namespace {

struct Expected {
    std::string kind;
    std::vector<double> x, y;
    std::string text;
};

void expectPrimitives(const std::vector<Expected>& expected) {
    const auto& got = recordedPrimitives();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("primitive " + std::to_string(i));
        EXPECT_EQ(got[i].kind, expected[i].kind);
        EXPECT_EQ(got[i].text, expected[i].text);
        ASSERT_EQ(got[i].x.size(), expected[i].x.size());
        for (size_t k = 0; k < expected[i].x.size(); ++k) {
            EXPECT_NEAR(got[i].x[k], expected[i].x[k], 1e-6);
            EXPECT_NEAR(got[i].y[k], expected[i].y[k], 1e-6);
        }
    }
}

using RecordingTest = KitTest;

TEST_F(RecordingTest, LinearAxisDrawsAxleTicksAndLabelsAtTheirPlaces) {
    panelView();
    clearRecordedPrimitives();
    startRecording();
    XuAxisReset();
    XuAxisTickLayout(kDefaultInt, 0.0, 10.0, 2.0);
    XuAxisMinorTickCount(1);
    XuAxisTick(2.0, 32, 0.3, kDefaultInt);
    XuAxisMinorTick(1.0, 32, 0.2, kDefaultInt);
    XuAxisDraw(1, 0.0, 3.0, 1);
    stopRecording();

    EXPECT_EQ(recordedCalls(), (std::vector<std::string>{
                                   "XuAxisReset()",
                                   "XuAxisTickLayout(9999, 0, 10, 2)",
                                   "XuAxisMinorTickCount(1)",
                                   "XuAxisTick(2, 32, 0.3, 9999)",
                                   "XuAxisMinorTick(1, 32, 0.2, 9999)",
                                   "XuAxisDraw(1, 0, 3, 1)",
                               }));
    // 10 mm per unit from x = 20 mm; the axle at y = 20 mm; ticks point outwards (down);
    // labels stand one half label height (1.5 mm) below the 2 mm major ticks.
    std::vector<Expected> expected{{"line", {20, 120}, {20, 20}, ""}};
    for (int v = 0; v <= 10; ++v) {
        double x = 20 + 10 * v;
        double length = v % 2 == 0 ? 2.0 : 1.0;
        expected.push_back({"line", {x, x}, {20 - length, 20}, ""});
    }
    for (int v = 0; v <= 10; v += 2) expected.push_back({"text", {20.0 + 10 * v}, {16.5}, std::to_string(v)});
    expectPrimitives(expected);
}

TEST_F(RecordingTest, VerticalAxisOnTheRightPutsTicksAndLabelsToTheRight) {
    panelView();
    clearRecordedPrimitives();
    XuAxisReset();
    XuAxisTickLayout(kDefaultInt, 0.0, 100.0, 50.0);
    XuAxisTick(2.0, 32, 0.3, kDefaultInt);
    XuAxisDrawOptions(3, 0, kDefaultInt);
    XuAxisDraw(2, 10.0, 2.0, 2);
    // Axle at x = 120 mm from y = 20 to 70; ticks from the axle to the right; labels 1 mm beyond.
    expectPrimitives({{"line", {120, 120}, {20, 70}, ""},
                      {"line", {120, 122}, {20, 20}, ""},
                      {"line", {120, 122}, {45, 45}, ""},
                      {"line", {120, 122}, {70, 70}, ""},
                      {"text", {123}, {20}, "0"},
                      {"text", {123}, {45}, "50"},
                      {"text", {123}, {70}, "100"}});
}

TEST_F(RecordingTest, LogarithmicAxisLabelsDecadesAndPlacesItsMinorTicks) {
    XuViewMM();
    XuViewport(0, 0, 90, 30);
    XuViewWorldLimits(0, 3, 0, 1, 0, 0);   // three decades, 30 mm each
    XuViewWorkbox(3, 1, 0);
    XuViewWorld();
    clearRecordedPrimitives();
    XuAxisReset();
    XuAxisAxle(2, 32, 0, 0.2);
    XuAxisLogPattern(2, 0);   // minor ticks at 2, 4, 6 and 8
    XuAxisTickLayout(kDefaultInt, 0.0, 3.0, 1.0);
    XuAxisDraw(1, 0.0, 2.0, 1);
    std::vector<std::string> labels;
    std::vector<double> minorX;
    for (const auto& p : recordedPrimitives()) {
        if (p.kind == "text") labels.push_back(p.text);
        if (p.kind == "line" && p.x[0] == p.x[1] && std::fabs(p.y[1] - p.y[0] - 1.0) < 1e-9) minorX.push_back(p.x[0]);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"1", "10", "100", "1000"}));
    ASSERT_EQ(minorX.size(), 12u);
    EXPECT_NEAR(minorX[0], 30 * std::log10(2.0), 1e-6);
    EXPECT_NEAR(minorX[3], 30 * std::log10(8.0), 1e-6);
    EXPECT_NEAR(minorX[4], 30 + 30 * std::log10(2.0), 1e-6);
}

TEST_F(RecordingTest, AxisLabelOfAVerticalAxisReadsUpwardsBesideTheTickLabels) {
    panelView();
    clearRecordedPrimitives();
    XuAxisReset();
    XuAxisTickLayout(kDefaultInt, 0.0, 100.0, 50.0);
    XuAxisText(6, "Flow (cfs)", kDefaultDouble, kDefaultDouble, 3.0);
    XuAxisDraw(2, 0.0, 2.0, 1);
    const auto& p = recordedPrimitives().back();
    EXPECT_EQ(p.kind, "text");
    EXPECT_EQ(p.text, "Flow (cfs)");
    EXPECT_DOUBLE_EQ(p.angle, 90.0);
    EXPECT_NEAR(p.y[0], 45.0, 1e-9);
    EXPECT_LT(p.x[0], 20.0 - 2.0 - 1.0);   // beyond the ticks and the tick labels
}

TEST_F(RecordingTest, CurvesBreakAtMissingValuesAndStepBothWays) {
    panelView();
    const float x[5] = {0, 2, 4, 6, 8};
    const float y[5] = {10, 20, -1e38f, 40, 50};
    clearRecordedPrimitives();
    startRecording();
    XuUndefined(-1e38, kDefaultInt);
    XuChartXDataIrr(1, x, 5);
    XuCurveDraw(y, 5, 0, 1);
    stopRecording();
    EXPECT_EQ(recordedCalls()[1], "XuChartXDataIrr(1, [0 2 4 6 8], 5)");
    EXPECT_EQ(recordedCalls()[2], "XuCurveDraw([10 20 -1e+38 40 50], 5, 0, 1)");
    expectPrimitives({{"line", {20, 40}, {25, 30}, ""}, {"line", {80, 100}, {40, 45}, ""}});

    const float steps[3] = {10, 20, 30};
    clearRecordedPrimitives();
    XuCurveSteppedDraw(steps, 3, 1, 1);   // each value up to its own x
    XuCurveSteppedDraw(steps, 3, 0, 1);   // each value from its own x
    expectPrimitives({{"line", {20, 20, 40, 40, 60}, {25, 30, 30, 35, 35}, ""},
                      {"line", {20, 40, 40, 60, 60}, {25, 25, 30, 30, 35}, ""}});
}

TEST_F(RecordingTest, FilledCurvesCloseOnTheirBaseAndSymbolsFollowTheStep) {
    panelView();
    const float x[5] = {0, 2, 4, 6, 8};
    const float y[5] = {10, 20, -1e38f, 40, 50};
    XuUndefined(-1e38, kDefaultInt);
    XuChartXDataIrr(1, x, 5);
    XuChartFillColor(5, 1);
    clearRecordedPrimitives();
    XuCurveFillDraw(0.0, y, 2, 0, 0);
    XuScatterDraw(3, 1, y, 5, 2.0, 2);   // points 0, 2 (missing) and 4
    expectPrimitives({{"polygon", {20, 20, 40, 40}, {20, 25, 30, 20}, ""},
                      {"marker", {20}, {25}, "3"},
                      {"marker", {100}, {45}, "3"}});
    EXPECT_EQ(recordedPrimitives()[0].fillColour, 5);
}

TEST_F(RecordingTest, TextsTakeJustificationAngleAndLineBreaks) {
    XuViewMM();
    XuTextHeight(4.0);
    XuTextJustification(1, 5);
    double xs[4], ys[4];
    ASSERT_EQ(XuTextBoxQuery("Flow", 50, 40, xs, ys), kAgxOk);
    double width = xs[2] - xs[0];
    EXPECT_GT(width, 4.0);
    EXPECT_NEAR((xs[0] + xs[1]) / 2, 50.0, 1e-9);   // centred across
    EXPECT_NEAR((ys[0] + ys[2]) / 2, 40.0, 1e-9);   // and upwards
    EXPECT_NEAR(ys[2] - ys[0], 1.25 * 4.0, 1e-9);   // cap height and descenders

    // "~" breaks the line once it is the line-break character: two lines 1.6 heights apart.
    XuTextEscChar(-9, "~");
    ASSERT_EQ(XuTextBoxQuery("Flow~Flow", 50, 40, xs, ys), kAgxOk);
    EXPECT_NEAR(ys[2] - ys[0], (1.0 + 1.6 + 0.25) * 4.0, 1e-9);
    EXPECT_NEAR(xs[2] - xs[0], width, 1e-9);

    // At 90 degrees the box turns: its extent across is the text's height.
    XuTextAngle(90);
    XuTextJustification(0, 1);
    ASSERT_EQ(XuTextBoxQuery("Flow", 0, 0, xs, ys), kAgxOk);
    EXPECT_NEAR(ys[1] - ys[0], width, 1e-9);
    EXPECT_NEAR(xs[0] - xs[3], 1.25 * 4.0, 1e-9);

    clearRecordedPrimitives();
    XuTextDraw("Peak~flow", 10, 20);
    ASSERT_EQ(recordedPrimitives().size(), 1u);
    EXPECT_EQ(recordedPrimitives()[0].text, "Peak~flow");
    EXPECT_DOUBLE_EQ(recordedPrimitives()[0].angle, 90.0);
}

TEST_F(RecordingTest, TextWidthGrowsWithCharactersAndHeight) {
    XuViewMM();
    XuTextJustification(0, 1);
    double xs[4], ys[4];
    auto width = [&](const char* t, double h) {
        XuTextHeight(h);
        XuTextBoxQuery(t, 0, 0, xs, ys);
        return xs[2];
    };
    double one = width("0", 3.0);
    EXPECT_NEAR(width("0000", 3.0), 4 * one, 0.01 * one);
    EXPECT_NEAR(width("0", 6.0), 2 * one, 0.01 * one);
}

TEST_F(RecordingTest, ANegativeSpacingFactorKeepsTheBlankBetweenWords) {
    XuViewMM();
    XuTextJustification(0, 1);
    XuTextHeight(3.0);
    double xs[4], ys[4];
    auto width = [&](const char* t) {
        XuTextBoxQuery(t, 0, 0, xs, ys);
        return xs[2];
    };
    const double plain = width("Cedar Creek"), closed = width("CedarCreek");
    const double blank = plain - closed;
    ASSERT_GT(blank, 0.3 * 3.0);   // a blank is about half the cap height wide
    // The legend and header texts are set with a factor of -0.2: the words keep their blank
    // and their letters their width.
    XuTextSpacingFac(-0.2);
    EXPECT_NEAR(width("Cedar Creek"), plain, 1e-9);
    EXPECT_NEAR(width("Cedar Creek") - width("CedarCreek"), blank, 1e-9);
    // A positive factor spreads the characters by that fraction of the height: 0.3 mm for
    // each of the ten gaps between eleven characters (and at most half a gap at either end).
    XuTextSpacingFac(0.1);
    EXPECT_GT(width("Cedar Creek"), plain + 10 * 0.3 - 0.01);
    EXPECT_LT(width("Cedar Creek"), plain + 11 * 0.3 + 0.01);
    XuTextSpacingFac(0);
}

TEST(CurveThinning, EachColumnKeepsItsFirstLowestHighestAndLastPointInOrder) {
    using detail::Pt;
    // 100 points, 8 to a column of 1 mm (x = i / 8): in every column the highest point (y 5)
    // comes before the lowest (y -5), at the third and sixth point.
    std::vector<Pt> run;
    for (int i = 0; i < 100; ++i) run.push_back(Pt{i / 8.0, i % 8 == 2 ? 5.0 : i % 8 == 5 ? -5.0 : 0.0});
    std::vector<Pt> thinned = run;
    detail::thinRun(thinned, 1.0);
    // Columns 0 to 11 keep points 8k, 8k + 2, 8k + 5 and 8k + 7; the last column (points 96
    // to 99, its highest the third) keeps 96, 98 and 99.
    std::vector<int> kept;
    for (int k = 0; k < 12; ++k)
        for (int offset : {0, 2, 5, 7}) kept.push_back(8 * k + offset);
    for (int i : {96, 98, 99}) kept.push_back(i);
    ASSERT_EQ(thinned.size(), kept.size());
    for (size_t n = 0; n < kept.size(); ++n) {
        EXPECT_EQ(thinned[n].x, run[static_cast<size_t>(kept[n])].x) << n;
        EXPECT_EQ(thinned[n].y, run[static_cast<size_t>(kept[n])].y) << n;
    }
    // A run with no more than four points to a column, or of fewer than 64 points, stays whole.
    std::vector<Pt> sparse;
    for (int i = 0; i < 80; ++i) sparse.push_back(Pt{i / 4.0, static_cast<double>(i % 3)});
    std::vector<Pt> kept80 = sparse;
    detail::thinRun(kept80, 1.0);
    EXPECT_EQ(kept80.size(), 80u);
    std::vector<Pt> shortRun(run.begin(), run.begin() + 63);
    detail::thinRun(shortRun, 1.0);
    EXPECT_EQ(shortRun.size(), 63u);
    // No column width (a file of vector output) keeps every point.
    std::vector<Pt> everything = run;
    detail::thinRun(everything, 0.0);
    EXPECT_EQ(everything.size(), 100u);
}

TEST_F(RecordingTest, DefaultArgumentsLeaveTheKitsSettingInForce) {
    XuViewMM();
    XuWidthColor(2.0, 5);
    XuWidthColor(kDefaultDouble, 7);   // colour changes, width stays
    XuLineStyle(kDefaultInt);
    const float x[2] = {0, 10}, y[2] = {0, 0};
    clearRecordedPrimitives();
    XuLineDraw(x, y, 2);
    ASSERT_EQ(recordedPrimitives().size(), 1u);
    EXPECT_EQ(recordedPrimitives()[0].colour, 7);
    EXPECT_DOUBLE_EQ(recordedPrimitives()[0].size, 2.0);
    // A negative width is a multiple of the thinnest line.
    XuWidthColor(-2, 7);
    clearRecordedPrimitives();
    XuLineDraw(x, y, 2);
    EXPECT_DOUBLE_EQ(recordedPrimitives()[0].size, 0.2);
}

TEST_F(RecordingTest, PenMovesWithCountZeroAndDrawsWithCountOne) {
    XuViewMM();
    const float a[1] = {5}, b[1] = {6}, c[1] = {15}, d[1] = {16};
    clearRecordedPrimitives();
    XuLineDraw(a, b, 0);
    XuLineDraw(c, d, 1);
    XuLineDraw(nullptr, nullptr, 0);   // nothing to draw, nothing read
    expectPrimitives({{"line", {5, 15}, {6, 16}, ""}});
}

// Every size or count is checked before it is used; a refused call draws nothing.
TEST_F(RecordingTest, SizesAndCountsOutsideTheirLimitsAreRefused) {
    XuViewMM();
    float v[4] = {0, 1, 2, 3};
    int codes[2] = {65, 66};
    float grid[4];
    char name[8];
    const float x2[2] = {0, 1};
    XuChartXDataIrr(1, x2, 2);
    struct Case {
        const char* what;
        int status;
    } cases[] = {
        {"negative line count", XuLineDraw(v, v, -1)},
        {"line count beyond the limit", XuLineDraw(v, v, kMaxPoints + 1)},
        {"negative polygon count", XuPolygonDraw(v, v, -3, 1, 0, 0)},
        {"negative dot count", XuDotsDraw(v, v, -1)},
        {"more y than x values", XuCurveDraw(v, 4, 0, 1)},
        {"negative x data", XuChartXDataIrr(1, v, -5)},
        {"unknown x data set", XuChartXDataIrr(7, v, 2)},
        {"scatter count beyond x", XuScatterDraw(1, 1, v, 3, 2.0, 1)},
        {"window of no pixels", XuWindowSize(0, 10)},
        {"window too wide", XuWindowSize(kMaxWindowPixels + 1, 10)},
        {"huge colour table", XuColorTableCreate(2, 1 << 30, 3, 2, 255.0)},
        {"no colour tables", XuColorTableCreate(0, 50, 3, 2, 255.0)},
        {"device name buffer of nothing", XuDeviceQuery(name, 0)},
        {"negative character count", XuTextCLDDraw(codes, -1, 0, 0)},
        {"negative class count", XuClasses(v, -3)},
        {"no isoline colours", XuIsolineColors(codes, 0)},
        {"grid nodes overflow", XuGriddingLocalFitCalc(v, v, v, 4, grid, 70000, 70000)},
        {"negative grid rows", XuGriddingThinPlateSplineCalc(v, v, v, 4, grid, 2, -2)},
        {"too many gridding points", XuGriddingLeastSquaresCalc(v, v, v, kMaxGriddingPoints + 1, grid, 2, 2, 5, 4, 4)},
        {"contour grid of one column", XuContourDraw(grid, 1, 4)},
        {"isoline grid too large", XuIsolineDraw(grid, 1 << 16, 1 << 16)},
        {"shading legend columns", XuShadingLegendOptions("Below Above Undef ", 6, 2.0, 1, 0, 0, 0)},
        {"colour-change rows", XuShadingScaleChange(7, v, -1, 2, 0, 255.0)},
        {"HLS colours", XuColorHLSLoad(0, 50, 100, 120, 50, 100, 0, -4)},
        {"region points", XuRegionCreate(v, v, -2, 1)},
        {"minor tick count", XuAxisMinorTickCount(-1)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.status, kAgxBadArgument) << c.what;
    EXPECT_TRUE(recordedPrimitives().empty());
    EXPECT_FALSE(lastError().empty());
}

TEST_F(RecordingTest, ColourTablesAreSeparateAndNamedColoursLoadByIndex) {
    XuViewMM();
    ASSERT_EQ(XuColorTableCreate(2, 50, 3, 2, 255.0), kAgxOk);
    ASSERT_EQ(XuColorByName(33, "Light Grey"), kAgxOk);
    EXPECT_EQ(XuColorByName(33, "Mauve-ish"), kAgxBadArgument);
    EXPECT_EQ(XuColorByName(50, "White"), kAgxBadArgument);   // beyond the table
    ASSERT_EQ(XuColorTableActivate(2), kAgxOk);
    ASSERT_EQ(XuColor(33, 0, 58, 0), kAgxOk);
    EXPECT_EQ(XuColorTableActivate(3), kAgxBadArgument);
    // The window device shows which colour each table holds at index 33.
    XuClose();
    WindowImage image(20, 10);
    XuDeviceSelect("sel lwin;exit");
    XuOpen(&image);
    XuWindowSize(20, 10);
    XuWindowSelect(&image);
    XuViewMM();
    XuColorTableCreate(2, 50, 3, 2, 255.0);
    XuColorByName(33, "Light Grey");
    XuColorTableActivate(2);
    XuColor(33, 0, 58, 0);
    XuRectangleDraw(0, 0, 2.6, 2.6, 33, 0, 0);   // the left half, table 2
    XuColorTableActivate(1);
    XuRectangleDraw(2.7, 0, 5.3, 2.6, 33, 0, 0);  // the right half, table 1
    EXPECT_EQ(image.pixel(4, 5), 0x003A00u);
    EXPECT_EQ(image.pixel(15, 5), 0xD4D4D4u);
}

TEST_F(RecordingTest, TickLabelsTakeTheDecimalsOfTheStepOrTheGivenFormat) {
    panelView();
    struct Case {
        double step;
        int decimals;
        double scale;
        std::string second;
    } cases[] = {{2.5, kDefaultInt, 1.0, "2.5"}, {0.25, kDefaultInt, 1.0, "0.25"}, {2.0, 2, 1.0, "2.00"},
                 {5.0, kDefaultInt, 0.001, "0.005"}};
    for (const Case& c : cases) {
        clearRecordedPrimitives();
        XuAxisReset();
        XuAxisTickLayout(kDefaultInt, 0.0, 10.0, c.step);
        XuAxisLabelFormat(c.decimals, 0, kDefaultInt, kDefaultInt);
        XuAxisLabelScale(c.scale);
        XuAxisDraw(1, 0.0, 2.0, 1);
        std::vector<std::string> labels;
        for (const auto& p : recordedPrimitives())
            if (p.kind == "text") labels.push_back(p.text);
        ASSERT_GE(labels.size(), 2u);
        EXPECT_EQ(labels[1], c.second) << c.step;
    }
}

TEST_F(RecordingTest, SymbolCodesInACharacterListDrawMarkers) {
    XuViewMM();
    XuTextHeight(2.0);
    XuTextJustification(1, 5);
    const int codes[1] = {25000 + 4};
    clearRecordedPrimitives();
    ASSERT_EQ(XuTextCLDDraw(codes, 1, 30, 40), kAgxOk);
    expectPrimitives({{"marker", {30}, {40}, "4"}});
}

}  // namespace
}  // namespace plat::agx::testing
