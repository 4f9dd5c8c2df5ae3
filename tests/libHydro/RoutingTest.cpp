// Muskingum and Modified Puls routing, reservoir capacity and recession baseflow.
#include "libHydro/Routing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

using namespace hydro;

namespace {

// The ramp is base + peak·t²·e^(−t) with t = i/10, so peak only scales the wave: its top, at t =
// 2, is base + 0.541·peak. At t = 19.9 (n = 200) the tail is back within about 1e-6·peak of base,
// which lets the volume checks treat the wave as gone.
std::vector<double> routingHydrograph(size_t n, double base, double peak) {
    std::vector<double> q(n);
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / 10.0;
        q[i] = base + peak * t * t * std::exp(-t); // gamma-shaped rise and fall
    }
    return q;
}

struct RoutingRouted {
    std::vector<double> out, end;
    int32_t code = -1;
    std::string message;
};

// Fills the run in the order interval, subreaches, start outflows, end outflows, count, inflow and
// outflow. It returns the outputs with the code and message, so each case needs one call.
RoutingRouted muskingum(int32_t interval, double k, double x, int32_t subreaches,
                        const std::vector<double> &in, const std::vector<double> &start) {
    RoutingRouted r;
    // -3 marks ordinates that the routine never wrote.
    r.out.assign(in.size(), -3);
    // Sized at least 1, so a zero-subreach case still passes a valid end pointer.
    r.end.assign(static_cast<size_t>(std::max(subreaches, 1)), -3);
    MessageBuffer msg;
    RouteMuskingum({k, x},
                   {interval, subreaches, start.data(), r.end.data(),
                    static_cast<int32_t>(in.size()), in.data(), r.out.data()},
                   r.code, msg);
    r.message = msg.str();
    return r;
}

} // namespace

// Recomputes the classic coefficients per subreach and chains them by hand. For interval 60, K 3
// and x 0.1: dt = 1, d = 1 + 2·3·0.9 = 6.4, c0 = 0.4/6.4 = 0.0625, c1 = 1.6/6.4 = 0.25 and c2 =
// 4.4/6.4 = 0.6875.
TEST(RouteMuskingum, MatchesTheClassicCoefficientsSubreachBySubreach) {
    const std::vector<double> in = routingHydrograph(200, 5, 40);
    struct Case {
        int32_t interval;
        double k, x;
        int32_t subreaches;
    } cases[] = {{60, 3, 0.1, 1}, {30, 6, 0.1, 3}, {15, 1, 0.25, 2}, {5, 0.5, 0.0, 10}};
    for (const Case& c : cases) {
        std::vector<double> start(static_cast<size_t>(c.subreaches), 5.0);
        RoutingRouted r = muskingum(c.interval, c.k, c.x, c.subreaches, in, start);
        ASSERT_EQ(r.code, 0) << r.message;
        // The interval is in minutes and K in hours, and K is split evenly over the subreaches.
        const double dt = c.interval / 60.0, ks = c.k / c.subreaches;
        const double d = dt + 2 * ks * (1 - c.x);
        const double c0 = (dt - 2 * ks * c.x) / d, c1 = (dt + 2 * ks * c.x) / d,
                     c2 = (2 * ks * (1 - c.x) - dt) / d;
        EXPECT_NEAR(c0 + c1 + c2, 1.0, 1e-15);
        std::vector<double> q = in;
        for (int32_t j = 0; j < c.subreaches; ++j) {
            std::vector<double> o(q.size());
            // Each subreach opens with its own start outflow, not with the inflow.
            o[0] = start[static_cast<size_t>(j)];
            for (size_t t = 1; t < q.size(); ++t)
                o[t] = c0 * q[t] + c1 * q[t - 1] + c2 * o[t - 1];
            // Each subreach's end value must be the last ordinate of that subreach's own outflow,
            // not of the reach's.
            EXPECT_NEAR(r.end[static_cast<size_t>(j)], o.back(), 1e-9);
            // One subreach's outflow is the next one's inflow.
            q = o;
        }
        for (size_t t = 0; t < q.size(); ++t)
            EXPECT_NEAR(r.out[t], q[t], 1e-9);
        // Volume is conserved once the wave has passed.
        EXPECT_NEAR(std::accumulate(r.out.begin(), r.out.end(), 0.0),
                    std::accumulate(in.begin(), in.end(), 0.0), 1e-3);
    }
}

TEST(RouteMuskingum, SteadyFlowTranslationAndPassThrough) {
    std::vector<double> steady(30, 12.5);
    RoutingRouted s = muskingum(60, 2.7, 0.3, 4, steady, {12.5, 12.5, 12.5, 12.5});
    for (double v : s.out)
        EXPECT_NEAR(v, 12.5, 1e-12); // coefficients that sum to one

    const std::vector<double> in = routingHydrograph(50, 1, 30);
    RoutingRouted lag =
        muskingum(60, 1.0, 0.5, 1, in, {in[0]}); // K = dt, x = 0.5: one-interval lag
    // With dt = K = 1 h and x = 0.5: d = 2, c0 = 0, c1 = 1 and c2 = 0, so each outflow is exactly
    // the previous inflow.
    for (size_t t = 1; t < in.size(); ++t)
        EXPECT_NEAR(lag.out[t], in[t - 1], 1e-12);

    // Here c2 = (1e-9 − 1)/(1 + 1e-9) ≈ −1. The test expects warning 1, and the outflow follows
    // the inflow rather than that recurrence.
    RoutingRouted none = muskingum(60, 1e-9, 0.5, 1, in, {in[0]}); // no storage: the inflow passes
    EXPECT_EQ(none.code, encodeErrorCode(routine::RouteMuskingum, 1, kWarning));
    EXPECT_EQ(none.message, "Muskingum routing is unstable with the given parameters.");
    for (size_t t = 0; t < in.size(); ++t)
        EXPECT_NEAR(none.out[t], in[t], 1e-6);

    // The outflow array may be the inflow array.
    std::vector<double> inPlace = in;
    double start = in[0], end = 0;
    int32_t code = -1;
    MessageBuffer msg;
    // Same parameters as the lag run, but the inflow and outflow pointers are the same array. The
    // result must equal the separate-array result, so each inflow ordinate has to be used before
    // it is overwritten.
    RouteMuskingum({1.0, 0.5}, {60, 1, &start, &end, 50, inPlace.data(), inPlace.data()}, code,
                   msg);
    EXPECT_EQ(inPlace, lag.out);
}

// Every case here gives error 12, and every outflow ordinate becomes undefined. The cases are x
// above 0.5, K of 0, negative x, no subreaches and a zero interval. Only the first case checks the
// text, which prints K as "2.".
TEST(RouteMuskingum, RejectsInvalidParametersAndSpreadsUndefinedInflow) {
    struct Case {
        int32_t interval;
        double k, x;
        int32_t subreaches;
        const char* text;
    } cases[] = {
        {60, 2, 0.51, 1, "Invalid Muskingum parameters: K = 2., x = 0.51, Number of reaches = 1"},
        {60, 0, 0.2, 1, nullptr},
        {60, 2, -0.1, 1, nullptr},
        {60, 2, 0.2, 0, nullptr},
        {0, 2, 0.2, 1, nullptr},
    };
    const std::vector<double> in = routingHydrograph(10, 1, 5);
    for (const Case& c : cases) {
        // One start value is passed even for zero subreaches.
        RoutingRouted r = muskingum(c.interval, c.k, c.x, c.subreaches, in, {1.0});
        EXPECT_EQ(r.code, encodeErrorCode(routine::RouteMuskingum, 12, kError));
        if (c.text) {
            EXPECT_EQ(r.message, c.text);
        }
        for (double v : r.out)
            EXPECT_EQ(v, kUndefined);
        // With zero subreaches nothing requires the end array to be written.
        if (c.subreaches > 0) {
            EXPECT_EQ(r.end[0], kUndefined);
        }
    }
    // One undefined inflow is not an error. Earlier outflows stay defined, every later ordinate is
    // undefined, and so is the last subreach's end value.
    std::vector<double> gap = in;
    gap[4] = kUndefined;
    RoutingRouted r = muskingum(60, 2, 0.2, 2, gap, {1.0, 1.0});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out[3], kUndefined);
    for (size_t t = 4; t < gap.size(); ++t)
        EXPECT_EQ(r.out[t], kUndefined);
    EXPECT_EQ(r.end[1], kUndefined);
}

namespace {

// A storage-outflow table with storage growing faster than linearly.
void pulsTable(size_t rows, std::vector<double>& storage, std::vector<double>& outflow) {
    storage.clear();
    outflow.clear();
    for (size_t k = 0; k < rows; ++k) {
        // Outflow rises 5 per row from 0, while storage is 36000·k^1.2 (row 1: 36000, row 2: about
        // 82,700). Storage therefore grows faster than outflow.
        outflow.push_back(static_cast<double>(k) * 5.0);
        storage.push_back(36000.0 * std::pow(static_cast<double>(k), 1.2));
    }
}

} // namespace

TEST(RoutePulsReservoir, ConservesVolumeStepByStep) {
    std::vector<double> s, o;
    pulsTable(100, s, o);
    const std::vector<double> in = routingHydrograph(300, 2, 60);
    std::vector<double> out(in.size()), storage(in.size());
    int32_t code = -1;
    MessageBuffer msg;
    const int32_t interval = 30;
    RoutePulsReservoir(
        {interval, 100, s.data(), o.data(), 50000.0, 300, in.data(), out.data(), storage.data()},
        code, msg);
    ASSERT_EQ(code, 0) << msg.str();
    // The interval in seconds uses 1/60 rounded to single precision, so 30 minutes is close to but
    // not exactly 1800 s. This matters under the tight tolerance below.
    const double seconds = interval * f32(1.0f / 60.0f) * 3600;
    EXPECT_EQ(storage[0], 50000.0);
    for (size_t t = 1; t < in.size(); ++t) {
        const double change = storage[t] - storage[t - 1];
        const double net = ((in[t - 1] + in[t]) / 2 - (out[t - 1] + out[t]) / 2) * seconds;
        // Each storage change must equal the trapezoidal mean inflow minus mean outflow over the
        // step.
        EXPECT_NEAR(change, net, 1e-6 * (1 + std::fabs(storage[t]))) << t;
        EXPECT_GE(out[t], 0.0);
    }
}

TEST(RoutePulsChannel, OneSubreachMatchesTheReservoirAndSubreachesChain) {
    std::vector<double> s, o;
    pulsTable(100, s, o);
    const std::vector<double> in = routingHydrograph(240, 3, 80);
    const double startFlow = 10.0;
    // The storage that holds the start outflow, read off the table (rows 2 and 3).
    const double startStorage = s[2];
    std::vector<double> reservoir(in.size()), storage(in.size());
    int32_t code = -1;
    MessageBuffer msg;
    RoutePulsReservoir({60, 100, s.data(), o.data(), startStorage, 240, in.data(),
                        reservoir.data(), storage.data()},
                       code, msg);
    ASSERT_EQ(code, 0);

    std::vector<double> channel(in.size());
    double end = 0;
    // A one-subreach channel started at outflow 10 must give the reservoir's outflow at every
    // ordinate.
    RoutePulsChannel({100, s.data(), o.data()},
                     {60, 1, &startFlow, &end, 240, in.data(), channel.data()}, code, msg);
    ASSERT_EQ(code, 0);
    for (size_t t = 0; t < in.size(); ++t)
        EXPECT_NEAR(channel[t], reservoir[t], 1e-9);
    EXPECT_EQ(end, channel.back());

    // Volume passes through three subreaches too (the wave has left the reach by the end).
    std::vector<double> three = in;
    const double starts[3] = {3.0, 3.0, 3.0};
    double ends[3];
    RoutePulsChannel({100, s.data(), o.data()},
                     {60, 3, starts, ends, 240, three.data(), three.data()}, code, msg);
    ASSERT_EQ(code, 0);
    EXPECT_NEAR(std::accumulate(three.begin(), three.end(), 0.0),
                std::accumulate(in.begin(), in.end(), 0.0), 0.5);
    // The end value of the last subreach is the reach's final outflow.
    EXPECT_EQ(ends[2], three.back());
}

// The table tops out at storage 7200 and outflow 2. Inflow of 500 over an hour drives the storage
// indication far above it, giving error 12, a two-part message and a zero outflow.
TEST(RoutePulsChannel, ClampsAndReportsInterpolationFailures) {
    const double s[3] = {0, 3600, 7200}, o[3] = {0, 1, 2};
    // Far beyond the table: the outflow becomes 0 and the routing goes on.
    const double in[4] = {0, 500, 500, 0};
    double out[4], end = 0, start = 0;
    int32_t code = 0;
    MessageBuffer msg;
    RoutePulsChannel({3, s, o}, {60, 1, &start, &end, 4, in, out}, code, msg);
    EXPECT_EQ(code, encodeErrorCode(routine::RoutePulsChannel, 12, kError));
    EXPECT_EQ(msg.str().rfind("Error in Storage-Outflow interpolation.\nIndependent variable,", 0), 0u);
    EXPECT_NE(msg.str().find(", is above maximum table value,"), std::string::npos);
    EXPECT_EQ(out[1], 0.0);

    // A storage indication that would go negative is held at 0: outflow at SI = 0.
    const double small[3] = {0, 360, 720};
    const double falling[3] = {0, 0, 0};
    double start2 = 2.0, out2[3];
    // The code variable still holds the earlier error, so the expected 0 shows that this call
    // writes it afresh.
    RoutePulsChannel({3, small, o}, {60, 1, &start2, &end, 3, falling, out2}, code, msg);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out2[1], 0.0);
}

// Capacity accumulates h(A1 + A2 + √(A1·A2))/3 from the last row whose elevation rose. Falls and
// flat rows add nothing and their areas are skipped. Trace: c1 = 2·900/3 = 600; c3 = 600 + 3·(900
// + 1600 + 1200)/3 = 4300; c5 = 4300 + 6·(1600 + 2500 + 2000)/3 = 16500, where 6 is 110 − 105, not
// 110 − 104.
TEST(ReservoirCapacity, FollowsTheFrustumFormula) {
    const double e[6] = {100, 102, 102, 105, 104, 110};
    const double a[6] = {0, 900, 5, 1600, 7, 2500};
    double c[6];
    int32_t code = -1;
    MessageBuffer msg;
    ReservoirCapacity(6, e, a, c, code, msg);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(c[0], 0.0);
    EXPECT_DOUBLE_EQ(c[1], 2 * 900.0 / 3); // from area 0: h A / 3
    EXPECT_EQ(c[2], c[1]);                  // no rise: no storage, area not taken
    EXPECT_DOUBLE_EQ(c[3], c[2] + 3 * (900 + 1600 + std::sqrt(900.0 * 1600)) / 3);
    EXPECT_EQ(c[4], c[3]);
    EXPECT_DOUBLE_EQ(c[5], c[4] + 6 * (1600 + 2500 + std::sqrt(1600.0 * 2500)) / 3);

    // A negative area is error 11: the first capacity stays 0 and rows from the bad one on are
    // undefined.
    const double bad[4] = {10, -20, 30, 40};
    const double rise[4] = {1, 2, 3, 4};
    ReservoirCapacity(4, rise, bad, c, code, msg);
    EXPECT_EQ(code, encodeErrorCode(routine::ReservoirCapacity, 11, kError));
    EXPECT_EQ(msg.str(), "Reservoir area is negative: -20.");
    EXPECT_EQ(c[0], 0.0);
    EXPECT_EQ(c[1], kUndefined);
    EXPECT_EQ(c[3], kUndefined);
}

// With no direct runoff, baseflow falls by k per day, and 1/k is passed as the second field. At
// hourly steps, ordinate 24 is 25·0.8 = 20.
TEST(BaseflowQOR1, RecedesByTheDailyConstant) {
    const int32_t interval = 60, n = 48;
    const double k = 0.8, q0 = 25.0;
    std::vector<double> dr(n, 0.0), bf(n), total(n);
    double end = 0, peak = 0;
    BaseflowQOR1({interval, 1 / k, q0, 0.0, 0.0, n, dr.data(), bf.data(), total.data()}, peak, end);
    for (int32_t t = 0; t < n; ++t) {
        const double want = q0 * std::pow(k, t * interval / 1440.0);
        EXPECT_NEAR(bf[static_cast<size_t>(t)] / want, 1.0, 1e-6) << t;
        EXPECT_EQ(total[static_cast<size_t>(t)], bf[static_cast<size_t>(t)]);
    }
    EXPECT_EQ(end, bf.back());
}

// Direct runoff is a bump of 100 at interval 5. The reported peak adds the baseflow there,
// 10·0.5^(5/24) ≈ 8.66, giving about 108.66.
TEST(BaseflowQOR1, TotalRecedesBelowHalfThePeak) {
    const int32_t interval = 60, n = 40;
    std::vector<double> dr(n);
    for (int32_t t = 0; t < n; ++t)
        dr[static_cast<size_t>(t)] = 100.0 * std::exp(-0.5 * (t - 5) * (t - 5) / 4.0);
    dr[30] = kUndefined;
    std::vector<double> bf(n), total(n);
    double end = 0, peak = 0;
    BaseflowQOR1({interval, 1 / 0.5, 10.0, 0.5, 0.0, n, dr.data(), bf.data(), total.data()}, peak,
                 end);
    EXPECT_NEAR(peak, 100.0 + 10.0 * std::pow(0.5, 5.0 / 24), 1e-3);
    // Hourly recession factor 2^(−1/24) ≈ 0.9715, formed with a single-precision 1/1440.
    const double c = std::pow(2.0, interval * f32(-1.0f / 1440.0f));
    bool receding = false;
    for (size_t t = 1; t < 30; ++t) {
        EXPECT_NEAR(total[t], dr[t] + bf[t], 1e-9);
        // Once two successive totals lie below half the peak after the bump, each total must be
        // the previous one times that factor.
        if (total[t - 1] < peak / 2 && total[t] < peak / 2 && t > 6) {
            receding = true;
            EXPECT_NEAR(total[t], total[t - 1] * c, 1e-9) << t;
        }
    }
    EXPECT_TRUE(receding);
    EXPECT_EQ(bf[30], kUndefined);
    EXPECT_EQ(total[30], kUndefined);
    EXPECT_EQ(total[31], kUndefined); // the previous total is undefined
}
