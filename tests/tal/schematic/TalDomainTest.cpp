// The canvas's world transform: the fit of a basin into the view, the zooms and their refusals,
// flat extents and positions far outside the canvas. The numbers are worked out by hand from
// the fit rule (the basin fills the middle nine tenths of the view, inside a margin).
#include "tal/schematic/TalDomain.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tal;

namespace {

class FixedDomain : public TalDomain {
public:
    explicit FixedDomain(WorldRect world) : world_(world) {}
    WorldRect worldExtents() const override { return world_; }
    WorldRect world_;
};

struct FitCase {
    const char *what;
    WorldRect world;
    QSize view;
    QPointF worldPoint;
    QPointF canvasPoint;
};

TEST(TalDomain, FitsTheBasinIntoTheMiddleOfTheView) {
    const FitCase cases[] = {
        // 500 by 400 view, margin 200: the canvas rectangle is (225, 220, 450, 360); a world
        // of 100 by 80 has the same shape, so both corners land on its corners.
        {"lower corner", {0, 0, 100, 80}, {500, 400}, {0, 0}, {225, 220}},
        {"upper corner", {0, 0, 100, 80}, {500, 400}, {100, 80}, {675, 580}},
        // Twice as wide as high in a square view: the x scale (360 / 200 = 1.8) serves both
        // axes and the drawing is centred vertically: 220 + (360 - 180) / 2 = 310.
        {"wide basin, top left", {0, 0, 200, 100}, {400, 400}, {0, 0}, {220, 310}},
        {"wide basin, bottom right", {0, 0, 200, 100}, {400, 400}, {200, 100}, {580, 490}},
        // Twice as high as wide: centred horizontally instead: 220 + (360 - 180) / 2 = 310.
        {"high basin", {10, 20, 110, 220}, {400, 400}, {10, 20}, {310, 220}},
    };
    for (const FitCase &c : cases) {
        SCOPED_TRACE(c.what);
        FixedDomain d(c.world);
        d.setMargin(200);
        d.setKeepAspect(1);
        d.setViewSize(c.view);
        d.fitToView();
        const QPointF p = d.worldToCanvas().map(c.worldPoint);
        EXPECT_NEAR(p.x(), c.canvasPoint.x(), 1e-9);
        EXPECT_NEAR(p.y(), c.canvasPoint.y(), 1e-9);
        // And back.
        const QPointF w = d.toWorld(c.canvasPoint);
        EXPECT_NEAR(w.x(), c.worldPoint.x(), 1e-9);
        EXPECT_NEAR(w.y(), c.worldPoint.y(), 1e-9);
        EXPECT_EQ(d.sceneRect().toRect(),
                  QRect(0, 0, c.view.width() + 400, c.view.height() + 400));
        EXPECT_EQ(d.viewOrigin(), QPoint(200, 200));
    }
}

TEST(TalDomain, ZoomsInAndOutWithinTheCanvasLimits) {
    FixedDomain d({0, 0, 100, 80});
    d.setMargin(200);
    d.setKeepAspect(1);
    d.setViewSize({500, 400});
    d.fitToView();
    // A 10 by 10 rectangle in a 500 by 400 view: the smaller factor, 40, for both axes. The
    // basin's 450 units become 18000.
    ASSERT_TRUE(d.zoomIn(QRect(300, 300, 10, 10)));
    EXPECT_NEAR(d.worldToCanvas().a, 4.5 * 40, 1e-9);
    EXPECT_EQ(d.sceneRect().toRect(), QRect(0, 0, 18000 + 400, 14400 + 400));
    // The zoomed rectangle's corner is at the view's origin, centred: its world point is
    // the canvas point that the view now starts at, give or take the centring offset.
    const AffineMatrix before = d.worldToCanvas();
    // Another factor of 40 would need 720000 units: refused, nothing changes.
    EXPECT_FALSE(d.zoomIn(QRect(300, 300, 10, 10)));
    EXPECT_EQ(d.worldToCanvas().a, before.a);
    EXPECT_EQ(d.worldToCanvas().e, before.e);

    // Zooming out with a rectangle as large as the view keeps the scale.
    d.resetView();
    ASSERT_TRUE(d.zoomOut(QRect(200, 200, 500, 400)));
    EXPECT_NEAR(d.worldToCanvas().a, 4.5, 1e-9);
    // One so small that the drawing would no longer fill the view is refused.
    EXPECT_FALSE(d.zoomOut(QRect(200, 200, 10, 10)));
    EXPECT_NEAR(d.worldToCanvas().a, 4.5, 1e-9);
}

TEST(TalDomain, FlatExtentsStillHaveAnInverse) {
    // One element, or elements on one line: the world is widened, never inverted flat.
    const WorldRect flats[] = {{5, 5, 5, 5}, {0, 10, 100, 10}, {50, 0, 50, 100}};
    for (const WorldRect &w : flats) {
        FixedDomain d(w);
        d.setMargin(200);
        d.setKeepAspect(1);
        d.setViewSize({500, 400});
        d.fitToView();
        const AffineMatrix &m = d.worldToCanvas();
        EXPECT_TRUE(std::isfinite(m.a) && std::isfinite(m.d) && m.a * m.d != 0.0);
        const QPointF back = d.toWorld(d.worldToCanvas().map(w.xmin, w.ymin));
        EXPECT_NEAR(back.x(), w.xmin, 1e-9);
        EXPECT_NEAR(back.y(), w.ymin, 1e-9);
    }
    AffineMatrix singular;
    singular.a = 0.0;
    AffineMatrix inverse;
    EXPECT_FALSE(singular.invert(inverse));
}

TEST(TalDomain, CanvasValuesRoundAndNeverWrap) {
    struct Case {
        double v;
        int expected;
    };
    const Case cases[] = {
        {2.5, 3}, {2.49, 2}, {-2.5, -2}, {-2.51, -3}, {31999.6, 32000},
        {40000.0, kCanvasPositionLimit}, {1e12, kCanvasPositionLimit},
        {-1e12, -kCanvasPositionLimit}, {std::nan(""), -kCanvasPositionLimit},
    };
    for (const Case &c : cases)
        EXPECT_EQ(canvasValue(c.v), c.expected) << c.v;
}

} // namespace
