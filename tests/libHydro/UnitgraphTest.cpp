// Clark, Snyder and SCS unit graphs, their sizes and the time-area curve.
#include "libHydro/Unitgraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

using namespace hydro;

namespace {

double dtHours(int32_t interval) { return interval * f32(1.0f / 60.0f); }
double unitVolume(double area, int32_t interval) { return area / (f32(3.6f) * dtHours(interval)); }

struct Graph {
    std::vector<double> u;
    int32_t ordinates = 0, code = -1;
    std::string message;
    double sum() const { return std::accumulate(u.begin(), u.begin() + ordinates, 0.0); }
};

Graph clark(int32_t interval, double tc, double r, double area, int32_t size, int32_t shape = 1,
            const std::vector<double>& table = {}) {
    Graph g;
    g.u.assign(static_cast<size_t>(size), -3.0);
    MessageBuffer msg;
    UnitgraphClark({tc, r}, {shape, static_cast<int32_t>(table.size()), table.data()},
                   {interval, area, size, g.u.data()}, g.ordinates, g.code, msg);
    g.message = msg.str();
    return g;
}

Graph scs(int32_t interval, double lag, double area, int32_t size) {
    Graph g;
    g.u.assign(static_cast<size_t>(size), -3.0);
    MessageBuffer msg;
    UnitgraphSCS(lag, {interval, area, size, g.u.data()}, g.ordinates, g.code, msg);
    g.message = msg.str();
    return g;
}

int32_t sizeOf(int32_t interval, const char* type, double p1, double p2, int32_t* code = nullptr) {
    int32_t size = 0, c = 0;
    MessageBuffer msg;
    UnitgraphSize(interval, type, p1, p2, size, c, msg);
    if (code)
        *code = c;
    return size;
}

} // namespace

TEST(UnitgraphClark, HoldsOneUnitOfVolume) {
    struct Case {
        int32_t interval;
        double tc, r, area;
    } cases[] = {{60, 5, 3, 100}, {15, 2.2, 1.1, 12.5}, {5, 0.9, 4, 3}, {360, 40, 20, 2500}};
    for (const Case& c : cases) {
        int32_t size = sizeOf(c.interval, "CLARK", c.tc, c.r);
        Graph g = clark(c.interval, c.tc, c.r, c.area, size);
        EXPECT_EQ(severityOf(g.code), 0) << g.message;
        EXPECT_NEAR(g.sum() / unitVolume(c.area, c.interval), 1.0, 1e-12) << c.tc;
        ASSERT_LT(g.ordinates, size); // stopped at 99.5 % with room to spare
        EXPECT_EQ(g.u[static_cast<size_t>(g.ordinates)], 0.0); // the closing zero
    }
}

TEST(UnitgraphClark, RaisesShortParametersWithWarnings) {
    Graph tc = clark(60, 0.4, 3, 50, 200);
    EXPECT_EQ(tc.code, encodeErrorCode(routine::UnitgraphClark, 1, kWarning));
    EXPECT_EQ(tc.message, "Time of Concentration increased to one time interval: 1. hr");
    // A tc of exactly one interval is one step as it stands: nothing was raised.
    for (int32_t interval : {1, 15, 60}) {
        Graph one = clark(interval, interval / 60.0, 2.0 * interval / 60.0, 50, 400);
        EXPECT_EQ(one.code, 0) << interval << " " << one.message;
    }

    // R of 0.2 intervals becomes 0.5: c1 = 1, c2 = 0, the graph is the averaged translation.
    Graph r = clark(60, 2.0, 0.2, 36, 50);
    EXPECT_EQ(r.code, encodeErrorCode(routine::UnitgraphClark, 2, kWarning));
    EXPECT_EQ(r.message, "Clark storage parameter increased to 0.5 time interval: 0.5 hr");
    EXPECT_NEAR(r.sum() / unitVolume(36, 60), 1.0, 1e-12);
    EXPECT_LE(r.ordinates, 4);
}

TEST(UnitgraphClark, FailsOrWarnsWhenTheArrayIsShort) {
    Graph tooLong = clark(60, 10, 3, 100, 10);
    EXPECT_EQ(tooLong.code, encodeErrorCode(routine::UnitgraphClark, 12, kError));
    // dt is the single-precision hour, so tc / dt falls just short of 10 and n = 10.
    EXPECT_EQ(tooLong.message, "Unit hydrograph is longer than available array size: 10 10");
    EXPECT_EQ(tooLong.ordinates, 1);
    EXPECT_EQ(tooLong.u[0], kUndefined);

    // The array fills before 97 % of the volume: warned, still scaled to one unit.
    Graph filled = clark(60, 3, 20, 100, 8);
    EXPECT_EQ(filled.code, encodeErrorCode(routine::UnitgraphClark, 9, kWarning));
    EXPECT_EQ(filled.ordinates, 8);
    EXPECT_NEAR(filled.sum() / unitVolume(100, 60), 1.0, 1e-12);

    Graph noTable = clark(60, 3, 2, 100, 50, 0);
    EXPECT_EQ(noTable.code, encodeErrorCode(routine::UnitgraphClark, 13, kError));
    EXPECT_EQ(noTable.u[0], kUndefined);

    Graph badShape = clark(60, 3, 2, 100, 50, 2);
    EXPECT_EQ(severityOf(badShape.code), kError);
    EXPECT_EQ(badShape.ordinates, 1);
    EXPECT_EQ(badShape.u[0], kUndefined);
}

TEST(UnitgraphClark, TakesTheCallersTimeAreaTable) {
    // A straight time-area table: the same volume, a different shape than the built-in curve.
    Graph table = clark(30, 4, 2, 80, 100, 0, {0, 10, 20, 30, 40});
    EXPECT_EQ(table.code, 0);
    EXPECT_NEAR(table.sum() / unitVolume(80, 30), 1.0, 1e-12);
    Graph builtIn = clark(30, 4, 2, 80, 100);
    EXPECT_NE(table.u[2], builtIn.u[2]);
}

TEST(UnitgraphSCS, HoldsOneUnitAndFitsTheSizeEstimate) {
    struct Case {
        int32_t interval;
        double lag, area;
    } cases[] = {{15, 2, 40}, {5, 0.75, 3}, {60, 12, 900}, {10, 0.18167, 1}, {30, 7.3, 55}};
    for (const Case& c : cases) {
        // The size reserved for an SCS graph holds the whole graph: nothing is truncated.
        int32_t size = sizeOf(c.interval, "SCS", c.lag, 0);
        Graph g = scs(c.interval, c.lag, c.area, size);
        EXPECT_NE(messageOf(g.code), 5) << g.message;
        EXPECT_EQ(g.ordinates, size);
        EXPECT_NEAR(g.sum() / unitVolume(c.area, c.interval), 1.0, 1e-12);
        EXPECT_EQ(g.u[0], 0.0);
    }
}

TEST(UnitgraphSCS, WarnsOnLongIntervalsAndTruncation) {
    Graph coarse = scs(60, 3, 20, 40); // dt = 0.33 lag
    EXPECT_EQ(coarse.code, encodeErrorCode(routine::UnitgraphSCS, 4, kWarning));
    EXPECT_NEAR(coarse.sum() / unitVolume(20, 60), 1.0, 1e-12);

    Graph cut = scs(15, 4, 20, 10);
    EXPECT_EQ(messageOf(cut.code), 9); // the volume warning is the last problem
    EXPECT_EQ(cut.ordinates, 10);
    Graph cutOnly = scs(15, 4, 20, 60);
    EXPECT_EQ(cutOnly.code, encodeErrorCode(routine::UnitgraphSCS, 5, kWarning));
    EXPECT_EQ(cutOnly.message, "Unitgraph truncated from 84 ordinates to 60 ordinates.");
}

TEST(UnitgraphSize, EstimatesAndRejects) {
    const double dt = dtHours(60); // just above one hour
    EXPECT_EQ(sizeOf(60, "CLARK", 5, 0.4), 7); // R raised to 0.5: c2 = 0, trunc(5 / dt + 3)
    const double c2 = 1 - 1 / (3 / dt + 0.5);
    EXPECT_EQ(sizeOf(60, "CLARK", 5, 3),
              static_cast<int32_t>(std::log(f32(0.005f)) / std::log(c2) + 5 / dt + 3));
    EXPECT_EQ(sizeOf(60, "SNYDER  ", 4, 0.5), static_cast<int32_t>(8.5 * (4 + dt / 2) / dt + 2));
    EXPECT_EQ(sizeOf(60, "SCS", 10, 0), 54); // 5 x 10.5 / dt + 2
    struct Bad {
        const char* type;
        double p2;
        int32_t message;
    } bad[] = {{"clark", 1, 11}, {"KINEMATIC", 1, 11}, {"CLARK", 0, 12}, {"CLARK", -2, 12}};
    for (const Bad& b : bad) {
        int32_t code = 0;
        EXPECT_EQ(sizeOf(60, b.type, 5, b.p2, &code), INT32_MIN) << b.type;
        EXPECT_EQ(code, encodeErrorCode(routine::UnitgraphSize, b.message, kError)) << b.type;
    }
    char type[8] = {'S', 'C', 'S', ' ', ' ', ' ', ' ', ' '};
    MessageBuffer msg;
    int32_t interval = 60, size = 0, code = -1;
    double lag = 10, unused = 0;
    unitgraphsize_(&interval, type, &lag, &unused, &size, &code, msg.field().data(), 8, 199);
    EXPECT_EQ(size, 54);
    EXPECT_EQ(code, 0);
}

TEST(UnitgraphSnyder, FitsTheClarkGraphToLagAndPeaking) {
    struct Case {
        int32_t interval;
        double lag, cp, area;
    } cases[] = {{60, 6, 0.6, 200}, {15, 2, 0.4, 30}, {30, 10, 0.8, 500}};
    for (const Case& c : cases) {
        int32_t size = 4 * sizeOf(c.interval, "SNYDER", c.lag, c.cp);
        std::vector<double> u(static_cast<size_t>(size));
        int32_t n = 0, code = -1;
        ClarkParameters fitted;
        MessageBuffer msg;
        UnitgraphSnyder({c.lag, c.cp}, {1, 0, nullptr}, {c.interval, c.area, size, u.data()}, n,
                        fitted, code, msg);
        ASSERT_LT(severityOf(code), kError) << msg.str();
        EXPECT_NEAR(std::accumulate(u.begin(), u.begin() + n, 0.0) / unitVolume(c.area, c.interval),
                    1.0, 1e-12);
        if (code == 0) {
            // The returned graph and its Tc and R are the ones that meet the 1 % band.
            double lagEst = 0, cpEst = 0;
            int32_t fit = 0;
            SnyderParameters(c.interval, c.area, n, u.data(), lagEst, cpEst, fit, msg);
            EXPECT_NEAR(lagEst / c.lag, 1.0, 0.0101);
            EXPECT_NEAR(cpEst / c.cp, 1.0, 0.0101);
            Graph again = clark(c.interval, fitted.tc, fitted.storage, c.area, size);
            EXPECT_EQ(again.ordinates, n);
        } else {
            EXPECT_EQ(messageOf(code), 6) << msg.str();
        }
    }
    std::vector<double> u(10, 0.0);
    int32_t n = 0, code = 0;
    ClarkParameters fitted;
    MessageBuffer msg;
    UnitgraphSnyder({4, 0.0}, {1, 0, nullptr}, {60, 10, 10, u.data()}, n, fitted, code, msg);
    EXPECT_EQ(code, encodeErrorCode(routine::UnitgraphSnyder, 14, kError));
    EXPECT_EQ(msg.str(), "Snyder Cp is less than or equal to zero: 0.0");
    EXPECT_EQ(u[0], kUndefined);
}

TEST(SnyderParameters, ReadsNothingPastTheGraph) {
    const double v = unitVolume(36, 60);
    struct Case {
        std::vector<double> u; // exactly the graph's ordinates, nothing after them
        double tpk;
    } cases[] = {
        {{1, 2, 6}, 2 - 0.5 + 0.5 * (6.0 - 2) / (6 - 0)}, // peak last: the next ordinate is 0
        {{1, 3}, 1.5 - 0.5 * (3.0 - 0) / 3},             // peak in the first two
        {{0, 2, 5, 4, 1}, 2 + 0.5 - 0.5 * (5.0 - 4) / (5 - 2)},
        {{0, 2, 5, 2}, 2.0},
    };
    for (const Case& c : cases) {
        double lag = 0, cp = 0;
        int32_t code = -1;
        MessageBuffer msg;
        SnyderParameters(60, 36, static_cast<int32_t>(c.u.size()), c.u.data(), lag, cp, code, msg);
        double q = *std::max_element(c.u.begin(), c.u.end());
        EXPECT_EQ(code, 0);
        EXPECT_DOUBLE_EQ(cp, (c.tpk - 0.5) * q / v);
        EXPECT_DOUBLE_EQ(lag, (c.tpk - 0.75) * dtHours(60) * f32(1.048f));
    }
    const double bad[3] = {1, kUndefined, 2};
    double lag = 0, cp = 0;
    int32_t code = 0;
    MessageBuffer msg;
    SnyderParameters(60, 36, 3, bad, lag, cp, code, msg);
    EXPECT_EQ(code, encodeErrorCode(routine::SnyderParameters, 11, kError));
    EXPECT_EQ(lag, kUndefined);
}

TEST(SynTimeAccumBasinArea, FollowsTheBuiltInCurve) {
    struct Case {
        double t, area;
        int32_t message;
    } cases[] = {{-0.2, 0.0, 1}, {0.0, 0.0, 0},   {0.25, f32(1.414214f) * 0.125, 0},
                 {0.5, 1 - f32(1.414214f) * std::pow(0.5, 1.5), 0},
                 {0.75, 1 - f32(1.414214f) * 0.125, 0}, {1.0, 1.0, 0}, {1.3, 1.0, 1}};
    for (const Case& c : cases) {
        double area = -1;
        int32_t code = -1;
        MessageBuffer msg;
        SynTimeAccumBasinArea(1, c.t, area, code, msg);
        EXPECT_DOUBLE_EQ(area, c.area) << c.t;
        EXPECT_EQ(code, encodeErrorCode(routine::SynTimeAccumBasinArea, c.message, kWarning));
    }
    double area = 0;
    int32_t code = 0;
    MessageBuffer msg;
    SynTimeAccumBasinArea(3, 0.5, area, code, msg);
    EXPECT_EQ(area, kUndefined);
    EXPECT_EQ(msg.str(), "Invalid value for basin shape: 3");
}

TEST(UnitgraphSCS, FollowsThePublishedDimensionlessGraph) {
    // NRCS National Engineering Handbook Part 630, chapter 16: Tp = D/2 + L, with D the
    // duration of the excess (here the interval), qp = 484 A Q / Tp in US units, 0.208 A Q / Tp
    // with A in km2, Q in mm, Tp in h and qp in m3/s; table 16-1 gives q/qp = 0.47, 1, 0.68 and
    // 0.28 at t/Tp = 0.5, 1, 1.5 and 2. Each case puts Tp on a whole number of intervals so
    // that ordinates fall on those points.
    struct Case {
        int32_t interval;     // min
        double lag, area, tp; // h, km2, h
        int32_t perTp;        // intervals in Tp
    } cases[] = {{60, 3.5, 40, 4.0, 4}, {15, 1.875, 12, 2.0, 8}, {6, 0.95, 250, 1.0, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        Graph g = scs(c.interval, c.lag, c.area, 400);
        ASSERT_EQ(g.code, 0) << g.message;
        auto at = [&](double tOverTp) {
            return g.u[static_cast<size_t>(std::lround(tOverTp * c.perTp))];
        };
        const double peak = at(1.0);
        EXPECT_EQ(*std::max_element(g.u.begin(), g.u.begin() + g.ordinates), peak);
        // The sampled graph is scaled to hold exactly 1 mm, which moves the peak a little.
        EXPECT_NEAR(peak / (0.208 * c.area / c.tp), 1.0, 0.005);
        EXPECT_NEAR(at(0.5) / peak, 0.47, 1e-6);
        EXPECT_NEAR(at(1.5) / peak, 0.68, 1e-6);
        EXPECT_NEAR(at(2.0) / peak, 0.28, 1e-6);
    }
}

TEST(UnitgraphClark, RoutesAThreeOrdinateTimeAreaCurve) {
    // Worked by hand. Clark (1945): translation through the time-area curve, then a linear
    // reservoir S = R O stepped as O2 = c1 I + (1 - c1) O1 with c1 = dt / (R + dt/2), the unit
    // graph of duration dt being the mean of successive outflows. Tc = 2 dt with the table
    // {0, 30, 100} gives the translated inflows 0, 0.3 V, 0.7 V; R = 1.5 dt gives c1 = 0.5.
    //   O: 0, 0.15, 0.425, 0.2125, 0.10625, ... (halving from then on)
    //   U: 0, 0.075, 0.2875, 0.31875, 0.159375, ... (halving), in units of V
    // The running sum passes 99.5 % of V at the 10th ordinate, 1 - U10 with U10 = 0.159375/32,
    // and the graph is scaled up to hold exactly V.
    const int32_t interval = 60;
    const double dt = dtHours(interval), area = 50;
    Graph g = clark(interval, 2 * dt, 1.5 * dt, area, 30, 0, {0, 30, 100});
    ASSERT_EQ(g.code, 0) << g.message;
    ASSERT_EQ(g.ordinates, 10);
    EXPECT_EQ(g.u[10], 0.0);
    const double u10 = 0.159375 / 32;
    const double scale = unitVolume(area, interval) / (1 - u10);
    std::vector<double> hand = {0, 0.075, 0.2875, 0.31875, 0.159375};
    while (hand.size() < 10)
        hand.push_back(hand.back() / 2);
    for (size_t i = 0; i < hand.size(); ++i)
        EXPECT_NEAR(g.u[i], hand[i] * scale, 1e-9 * scale) << "ordinate " << i + 1;
}

TEST(SnyderParameters, MatchSnydersDefinitionsOnASymmetricPeak) {
    // Snyder (1938): the standard lag tp belongs to an excess of duration tr = tp / 5.5; for a
    // graph of duration tR its lag is tpR = tp + (tR - tr) / 4, so tp = 22/21 (tpR - tR/4).
    // The peak is qpR = C Cp A / tpR with C = 640 in US units, 2.78 in SI (m3/s per cm of
    // excess, A in km2, times in h) by the exact conversion; 0.278 per mm.
    // A graph whose peak has equal neighbours peaks exactly on its ordinate: ordinate k lies
    // (k - 1) intervals after the start, so tpR = (k - 1.5) dt from the centre of the excess.
    struct Case {
        int32_t interval;
        std::vector<double> u; // m3/s per mm
        int32_t peakOrdinate;
    } cases[] = {
        {60, {0, 1, 3, 1, 0.5, 0.2}, 3},
        {30, {0, 0.5, 2, 4, 6, 4, 3, 2, 1, 0.5}, 5},
    };
    const double area = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        const double dt = dtHours(c.interval);
        const double tpR = (c.peakOrdinate - 1.5) * dt;
        const double qpR = c.u[static_cast<size_t>(c.peakOrdinate - 1)];
        double lag = 0, cp = 0;
        int32_t code = -1;
        MessageBuffer msg;
        SnyderParameters(c.interval, area, static_cast<int32_t>(c.u.size()), c.u.data(), lag, cp,
                         code, msg);
        ASSERT_EQ(code, 0);
        EXPECT_NEAR(lag / (22.0 / 21.0 * (tpR - dt / 4)), 1.0, 0.001);
        EXPECT_NEAR(cp / (qpR * tpR / (0.278 * area)), 1.0, 0.001);
    }
}

TEST(UnitgraphSnyder, PeaksWhereSnydersFormulasPutThePeak) {
    // A basin with L = 150 km to the divide, Lc = 75 km to the centroid, A = 3500 km2,
    // Ct = 2.64 and Cp = 0.56. Snyder (1938) in SI: tp = 0.75 Ct (L Lc)^0.3 = 32.5 h; a graph
    // of duration tR peaks tpR = 21/22 tp + tR/4 after the centre of its excess at
    // qpR = 2.78 Cp A / tpR m3/s per cm. For tR = 12 h that is 34 h and 160 m3/s per cm.
    const double area = 3500, cp = 0.56;
    const double tp = 0.75 * 2.64 * std::pow(150.0 * 75.0, 0.3);
    ASSERT_NEAR(tp, 32.5, 0.05);
    for (int32_t interval : {720, 60}) {
        SCOPED_TRACE(interval);
        const double dt = dtHours(interval);
        const int32_t size = 4 * sizeOf(interval, "SNYDER", tp, cp);
        std::vector<double> u(static_cast<size_t>(size));
        int32_t n = 0, code = -1;
        ClarkParameters fitted;
        MessageBuffer msg;
        UnitgraphSnyder({tp, cp}, {1, 0, nullptr}, {interval, area, size, u.data()}, n, fitted,
                        code, msg);
        ASSERT_EQ(code, 0) << msg.str();
        const double tpR = 21.0 / 22.0 * tp + dt / 4;
        const auto peak = std::max_element(u.begin(), u.begin() + n);
        // The fit holds lag and Cp within 1 %, so the peak is within 2 % of the formula.
        EXPECT_NEAR(*peak / (0.278 * cp * area / tpR), 1.0, 0.02);
        // Ordinate k lies (k - 1) dt after the start, the excess centre dt/2 after it.
        const double peakTime = static_cast<double>(peak - u.begin()) * dt - dt / 2;
        EXPECT_NEAR(peakTime, tpR, 0.5 * dt + 0.01 * tpR);
    }
}
