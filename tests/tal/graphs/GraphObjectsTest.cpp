// Viewports, graph objects and their saved view states, text attributes and the drawing helpers.
#include "platform/draw/Agx.h"
#include "tal/graphs/AgxHelpers.h"
#include "tal/graphs/GraphComponent.h"
#include "tal/graphs/GraphPage.h"
#include "tal/graphs/TextAttributes.h"
#include "tests/platform/draw/KitFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tal {
namespace {

using namespace plat::agx;

class KitSession : public plat::agx::testing::KitTest {
protected:
    // Clears the record before starting so that only the calls made by f are returned. Because f
    // is a plain function pointer, the lambdas passed in must capture nothing.
    static std::vector<std::string> recordOf(void (*f)()) {
        clearRecordedCalls();
        startRecording();
        f();
        stopRecording();
        return recordedCalls();
    }
};

// Checks the four fields with float tolerance, in the order x, y, width, height.
void expectViewport(const Viewport& v, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.width, w);
    EXPECT_FLOAT_EQ(v.height, h);
}

TEST(ViewportTest, ComposePlacesTheChildInsideTheParent) {
    Viewport parent(10.0, 20.0, 100.0, 50.0);
    expectViewport(parent.compose(Viewport(0.0, 0.0, 1.0, 1.0)), 10, 20, 100, 50);
    expectViewport(parent.compose(Viewport(0.5, 0.5, 0.5, 0.5)), 60, 45, 50, 25);   // upper right quarter
    // Worked example: x = 10 + 0.1 × 100 = 20, y = 20 + 0.2 × 50 = 30, width 0.3 × 100 = 30,
    // height 0.4 × 50 = 20.
    expectViewport(parent.compose(Viewport(0.1, 0.2, 0.3, 0.4)), 20, 30, 30, 20);
    Viewport unset;
    EXPECT_FALSE(unset.isSet());
    // A default viewport reports isSet false and carries x = -1e38f.
    EXPECT_FLOAT_EQ(unset.x, -1e38f);
}

TEST(ViewportTest, ContainsIsTrueOnAllFourEdges) {
    Viewport v(1.0, 2.0, 3.0, 4.0);
    struct Case {
        double x, y;
        bool inside;
    } cases[] = {{1, 3, true},   {4, 3, true},   {2, 2, true},   {2, 6, true},  {1, 2, true},
                 {4, 6, true},   {0.99, 3, false}, {4.01, 3, false}, {2, 1.99, false}, {2, 6.01, false}};
    // The viewport spans x 1 to 4 and y 2 to 6. Points on its edges and corners count as inside,
    // and points 0.01 beyond any edge count as outside.
    for (const Case& c : cases) EXPECT_EQ(v.contains(c.x, c.y), c.inside) << c.x << "," << c.y;
    Viewport same = v;
    // Self-assignment must leave the value intact for the equals check below.
    same = same;
    EXPECT_TRUE(same.equals(v));
    // A height that differs by only 0.5 is enough for equals to fail.
    EXPECT_FALSE(Viewport(1.0, 2.0, 3.0, 4.5).equals(v));
}

TEST(TextAttributesTest, HeightIsKeptAbsoluteAndTextHeightsAreLimited) {
    TextAttributes t("Flow");
    // The height is stored as its magnitude, so -2.5 becomes 2.5.
    t.setHeight(-2.5);
    EXPECT_DOUBLE_EQ(t.height, 2.5);
    TextAttributes u("x", 1.0, "CENTURYB", 0, 32, 1, 5, 0, 90.0, 1);
    EXPECT_EQ(u.font, "CENTURY");   // seven characters at most
    struct Case {
        double in, out;
    } cases[] = {{1.5, 1.75}, {1.25, 1.25}, {1.75, 1.75}, {5.0, 3.0}, {2.0, 2.0}, {1.0, 1.0}};
    // 1.5 is raised to 1.75 and 5.0 is cut to 3.0. The values 1.0, 1.25, 1.75 and 2.0 come back
    // unchanged.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(limitTextHeight(c.in), c.out) << c.in;
    EXPECT_DOUBLE_EQ(kTextSizes[2], -2.5);
}

TEST_F(KitSession, TextAttributesApplyTheirSettingsAndAnUnsetHeightIsLeftAlone) {
    auto calls = recordOf([] {
        TextAttributes t("Flow");
        t.apply();
        TextAttributes u("Peak", 3.0, "SIMP", 0, 32, 1, 5, 1, 90.0, 2);
        u.apply();
    });
    // The first five calls come from t alone, with no XuTextHeight because its height is unset.
    // Then u sets its height of 3 before its font, and its colour 32 appears twice in XuTextColor.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "XuTextFont(\"SIMP\", 0)", "XuTextColor(2, 2)", "XuTextJustification(0, 1)",
                         "XuTextSpacingMode(0)", "XuTextAngle(0)", "XuTextHeight(3)", "XuTextFont(\"SIMP\", 2)",
                         "XuTextColor(32, 32)", "XuTextJustification(1, 5)", "XuTextSpacingMode(1)",
                         "XuTextAngle(90)"}));
}

TEST_F(KitSession, UnitViewOfAZeroWidthTakesAHundredthAndTheSmallerSide) {
    auto calls = recordOf([] { setUnitView(Viewport(5.0, 6.0, 0.0, 40.0)); });
    // A zero width is replaced by 0.01, and the workbox ratio is the height over that width: 40 /
    // 0.01 = 4000.
    EXPECT_EQ(calls, (std::vector<std::string>{"XuViewWorldLimits(0, 1, 0, 1, 0, 0)", "XuViewport(5, 6, 0.01, 40)",
                                               "XuViewWorkbox(1, 4000, 0)", "XuClip(1)"}));
    calls = recordOf([] { setViewportWorkbox3D(Viewport(0.0, 0.0, 80.0, 40.0)); });
    // An 80 by 40 viewport gives the 2 : 1 workbox.
    EXPECT_EQ(calls, (std::vector<std::string>{"XuViewport(0, 0, 80, 40)", "XuViewWorkbox(2, 1, 0.3)"}));
    calls = recordOf([] { drawInnerRectangle(Viewport(10.0, 20.0, 100.0, 50.0), Viewport(0.1, 0.2, 0.5, 0.4), 33, 0, 0); });
    // Corners traced: x 10 + 0.1 × 100 = 20 to 20 + 0.5 × 100 = 70, and y 20 + 0.2 × 50 = 30 to 30
    // + 0.4 × 50 = 50.
    EXPECT_EQ(calls, (std::vector<std::string>{"XuRectangleDraw(20, 30, 70, 50, 33, 0, 0)"}));
}

class Probe : public GraphComponent {
public:
    Probe() : GraphComponent(nullptr) {}
    int draw(const Viewport& v) override {
        // The base draw must run first, because it queries and saves the parent's view, which the
        // world view and rectangle then change.
        GraphComponent::draw(v);
        XuViewWorld();
        XuRectangleDraw(0, 0, 1, 1, 3, 0, 0);
        // Pops the state the base draw saved. Without it savedViewStates stays above zero and the
        // parent's viewport, world limits, workbox and clip are not restored.
        popViewState();
        return 0;
    }
};

TEST_F(KitSession, AComponentLeavesTheParentsViewAsItFoundIt) {
    XuViewport(1, 2, 30, 40);
    XuViewWorldLimits(-5, 5, 0, 100, 0, 0);
    XuViewWorkbox(3, 4, 0);
    XuClip(0);
    Probe probe;
    // Cleared after the parent view is set up, so the record begins with the component's own four
    // queries.
    clearRecordedCalls();
    startRecording();
    probe.draw(Viewport(10.0, 10.0, 50.0, 20.0));
    stopRecording();
    EXPECT_EQ(probe.initialised(), 1);
    EXPECT_EQ(probe.savedViewStates(), 0u);
    const auto& calls = recordedCalls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "XuViewportQuery()");
    EXPECT_EQ(calls[1], "XuViewWorldLimitsQuery()");
    EXPECT_EQ(calls[2], "XuViewWorkboxQuery()");
    EXPECT_EQ(calls[3], "XuClipQuery()");
    double vp[4], world[6], box[3];
    int clip;
    // Querying after the draw shows the values set before it came back unchanged.
    XuViewportQuery(vp);
    XuViewWorldLimitsQuery(world);
    XuViewWorkboxQuery(box);
    XuClipQuery(&clip);
    EXPECT_EQ(std::vector<double>(vp, vp + 4), (std::vector<double>{1, 2, 30, 40}));
    EXPECT_EQ(std::vector<double>(world, world + 6), (std::vector<double>{-5, 5, 0, 100, 0, 0}));
    EXPECT_EQ(std::vector<double>(box, box + 3), (std::vector<double>{3, 4, 0}));
    EXPECT_EQ(clip, 0);
    // The rectangle filled the given viewport: world 0..1 over it.
    const auto& drawn = recordedPrimitives().back();
    // The viewport 10, 10, 50, 20 maps world 0..1 to x 10 to 60 and y 10 to 30.
    EXPECT_DOUBLE_EQ(drawn.x[0], 10.0);
    EXPECT_DOUBLE_EQ(drawn.x[2], 60.0);
    EXPECT_DOUBLE_EQ(drawn.y[2], 30.0);
}

TEST_F(KitSession, TextWidthAndWorldToMillimetres) {
    XuViewMM();
    XuTextHeight(3.0);
    XuTextJustification(0, 1);
    double xs[4], ys[4];
    XuTextBoxQuery("Discharge", 0, 0, xs, ys);
    // The width equals the right-hand x of the text box at the current height and justification.
    EXPECT_DOUBLE_EQ(textWidth("Discharge"), xs[2]);
    EXPECT_GT(textWidth("Discharge"), textWidth("Flow"));

    XuViewport(20, 20, 100, 50);
    XuViewWorldLimits(0, 10, 0, 100, 0, 0);
    XuViewWorkbox(2, 1, 0);
    double x, y;
    worldToMillimetres(5, 50, x, y);
    // Viewport x runs 20 to 120 over world 0..10, so world 5 lands at 20 + 50 = 70. Viewport y
    // runs 20 to 70 over world 0..100, so 50 lands at 20 + 25 = 45.
    EXPECT_NEAR(x, 70.0, 1e-9);
    EXPECT_NEAR(y, 45.0, 1e-9);
}

TEST(AgxTextTest, TextsLongerThanTheOldBufferAreKeptWhole) {
    std::string longText(3000, 'x');
    char* kept = agxText(longText);
    EXPECT_EQ(std::string(kept), longText);
    EXPECT_STREQ(agxText("Flow"), "Flow");
}

TEST(TypeCodeTest, IsATestsTheClassesOwnCodeOnly) {
    Probe probe;
    EXPECT_TRUE(probe.isA(kGraphComponentType));
    EXPECT_FALSE(probe.isA(kGraphPageType));
    // Probe keeps the component code 15, so the page type check fails. Likewise the page answers
    // only to 12, not to the component code.
    EXPECT_EQ(probe.typeCode(), 15);
    EXPECT_DOUBLE_EQ(probe.distance(), -1.0);
    GraphPage page(nullptr);
    EXPECT_TRUE(page.isA(12));
    EXPECT_FALSE(page.isA(15));
    EXPECT_EQ(page.flag(), 1);
    EXPECT_EQ(page.pick(GraphPoint(1.0f, 1.0f)), 0);
    EXPECT_EQ(probe.render(), 1);
}

}  // namespace
}  // namespace tal
