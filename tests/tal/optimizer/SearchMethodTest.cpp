// Nelder-Mead and the univariate search on functions with known minima.
#include "tal/core/Messages.h"
#include "tal/optimizer/ObjectiveFunction.h"
#include "tal/optimizer/SearchMethod.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace tal;

namespace {

// An objective computed from the values themselves, counting its evaluations.
class FunctionObjective : public ObjectiveFunction {
public:
    explicit FunctionObjective(std::function<double(const std::vector<double> &)> f)
        : f_(std::move(f)) {}
    double value() override {
        std::vector<double> x;
        for (int i = 0; i < currentCount(); ++i)
            x.push_back(currentValues()[i].storedValue());
        points.push_back(x);
        return f_(x);
    }
    std::vector<std::vector<double>> points;

private:
    std::function<double(const std::vector<double> &)> f_;
};

// Values of a parameter code with wide limits (row 0: -1e6 .. 1e8).
std::vector<OptimizerValue> start(std::initializer_list<double> xs, int code = 0) {
    std::vector<OptimizerValue> v;
    for (double x : xs) {
        OptimizerValue value;
        value.setParameter(code, kBasinModelKind);
        value.set(x, -1);
        v.push_back(value);
    }
    return v;
}

class SearchMethodTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearMessages();
        sink_ = std::make_unique<RecordingMessageSink>();
    }
    bool noticed(const std::string &text) const {
        for (const auto &n : sink_->notices())
            if (n.text.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::unique_ptr<RecordingMessageSink> sink_;
};

double bowl(const std::vector<double> &x) {
    return (x[0] - 3) * (x[0] - 3) + (x[1] + 1) * (x[1] + 1) + 1;
}

TEST_F(SearchMethodTest, NelderMeadFindsTheMinimumOfAQuadraticBowl) {
    FunctionObjective f(bowl);
    auto v = start({0, 0});
    NelderMead nm;
    ASSERT_EQ(nm.search(v.data(), 2, f), 0);
    // The simplex stops once the spread of its values is below 0.1 % of the value at its
    // centroid: near f = 1 that is a few hundredths from the minimum.
    EXPECT_NEAR(v[0].storedValue(), 3.0, 0.1);
    EXPECT_NEAR(v[1].storedValue(), -1.0, 0.1);
    EXPECT_NEAR(nm.bestValue(), 1.0, 0.005);
    // The values returned are the best point evaluated, with the value found there.
    EXPECT_DOUBLE_EQ(bowl({v[0].storedValue(), v[1].storedValue()}), nm.bestValue());
    EXPECT_FALSE(noticed("failed to converge"));
}

TEST_F(SearchMethodTest, NelderMeadStartSimplexHasEdgesOfOneHalf) {
    for (int n : {1, 2, 3, 5}) {
        // A flat function: the search evaluates the start simplex and its centroid and stops.
        FunctionObjective f([](const std::vector<double> &) { return 1.0; });
        std::vector<OptimizerValue> v;
        for (int i = 0; i < n; ++i)
            v.push_back(start({10.0 * i})[0]);
        NelderMead nm;
        ASSERT_EQ(nm.search(v.data(), n, f), 0);
        ASSERT_EQ(f.points.size(), static_cast<std::size_t>(n + 2)) << n;
        for (int a = 0; a <= n; ++a)
            for (int b = a + 1; b <= n; ++b) {
                double d2 = 0.0;
                for (int j = 0; j < n; ++j)
                    d2 += std::pow(f.points[a][j] - f.points[b][j], 2);
                EXPECT_NEAR(std::sqrt(d2), 0.5, 1e-12) << n << ": " << a << "-" << b;
            }
    }
    // n = 2 as written out: c = 0.25 / sqrt 2, p = c (1 + sqrt 3), q = c (sqrt 3 - 1).
    double p, q;
    NelderMead::startOffsets(2, p, q);
    EXPECT_NEAR(p, 0.25 / std::sqrt(2.0) * (1 + std::sqrt(3.0)), 1e-15);
    EXPECT_NEAR(q, 0.25 / std::sqrt(2.0) * (std::sqrt(3.0) - 1), 1e-15);
}

TEST_F(SearchMethodTest, NelderMeadMissingStartLeavesValuesAndBestAlone) {
    FunctionObjective f([](const std::vector<double> &x) {
        return x[0] > 0.1 ? kMissingValue : 1.0;
    });
    auto v = start({0, 0});
    NelderMead nm;
    EXPECT_EQ(nm.search(v.data(), 2, f), -1);
    EXPECT_EQ(v[0].storedValue(), 0.0);
    EXPECT_EQ(v[0].decimals(), -1);
    EXPECT_EQ(nm.bestValue(), 1e20);
    EXPECT_FALSE(noticed("failed to converge"));
}

TEST_F(SearchMethodTest, NelderMeadMissingLaterMarksValuesUnset) {
    int calls = 0;
    FunctionObjective f([&](const std::vector<double> &x) {
        return ++calls > 3 ? kMissingValue : bowl(x);
    });
    auto v = start({0, 0});
    NelderMead nm;
    EXPECT_EQ(nm.search(v.data(), 2, f), -1);
    EXPECT_EQ(v[0].decimals(), -2);
    EXPECT_EQ(nm.bestValue(), kMissingValue);
}

TEST_F(SearchMethodTest, NelderMeadConvergesOnAPerfectFit) {
    FunctionObjective f([](const std::vector<double> &x) {
        return (x[0] - 2) * (x[0] - 2) + (x[1] - 1) * (x[1] - 1) + (x[2] + 4) * (x[2] + 4);
    });
    auto v = start({1, 0, -3});
    NelderMead nm;
    ASSERT_EQ(nm.search(v.data(), 3, f), 0);
    EXPECT_LT(nm.iterations(), 150);
    EXPECT_FALSE(nm.hitLimit());
    EXPECT_FALSE(noticed("failed to converge"));
    EXPECT_NEAR(v[0].storedValue(), 2.0, 1e-3);
    EXPECT_NEAR(v[2].storedValue(), -4.0, 1e-3);
}

TEST_F(SearchMethodTest, NelderMeadStaysInsideTheHardLimits) {
    // Code 31 (Muskingum x) has the limits 0 .. 0.5; the minimum lies outside at x = 0.9.
    FunctionObjective f([](const std::vector<double> &x) {
        return (x[0] - 0.9) * (x[0] - 0.9) + (x[1] - 0.2) * (x[1] - 0.2) + 1;
    });
    auto v = start({0.1, 0.1}, 31);
    NelderMead nm;
    ASSERT_EQ(nm.search(v.data(), 2, f), 0);
    for (const auto &p : f.points)
        EXPECT_LE(p[0], 0.5);
    EXPECT_NEAR(v[0].storedValue(), 0.5, 1e-3);
    EXPECT_NEAR(v[1].storedValue(), 0.2, 0.05);
}

TEST_F(SearchMethodTest, NelderMeadNotesTheIterationLimit) {
    // Every evaluation is lower than the one before: the simplex never settles.
    double next = 1e6;
    FunctionObjective f([&](const std::vector<double> &) { return next -= 1.0; });
    auto v = start({-1.2, 1});
    NelderMead nm;
    nm.setTolerance(0.0);
    ASSERT_EQ(nm.search(v.data(), 2, f), 0);
    EXPECT_EQ(nm.iterations(), 100);
    EXPECT_TRUE(nm.hitLimit());
    // The last iteration's expansion is the best vertex found, and it is what comes back.
    EXPECT_EQ(nm.bestValue(), next);
    EXPECT_EQ(v[0].storedValue(), f.points.back()[0]);
    EXPECT_TRUE(noticed("Optimization failed to converge"));
}

TEST_F(SearchMethodTest, UnivariateFindsTheMinimumOfAParabola) {
    FunctionObjective f([](const std::vector<double> &x) { return (x[0] - 4) * (x[0] - 4) + 2; });
    auto v = start({5});
    UnivariateGradient u;
    ASSERT_EQ(u.search(v.data(), 1, f), 0);
    EXPECT_NEAR(v[0].storedValue(), 4.0, 0.05);
    EXPECT_NEAR(u.bestValue(), 2.0, 0.01);
}

TEST_F(SearchMethodTest, UnivariateStaysInsideHardLimits) {
    // Code 31 (0 .. 0.5): a steep fall toward larger values pushes every step up.
    FunctionObjective f([](const std::vector<double> &x) { return 10.0 - 10.0 * x[0]; });
    auto v = start({0.45}, 31);
    UnivariateGradient u;
    ASSERT_EQ(u.search(v.data(), 1, f), 0);
    for (const auto &p : f.points) {
        EXPECT_LE(p[0], 0.5);
        EXPECT_GE(p[0], 0.0);
    }
    EXPECT_NEAR(v[0].storedValue(), 0.5, 1e-12);
}

TEST_F(SearchMethodTest, UnivariateNeverStepsOnAMissingValue) {
    // Below 0.985 x0 the model cannot be computed.
    FunctionObjective f([](const std::vector<double> &x) {
        return x[0] < 9.85 ? kMissingValue : (x[0] - 5) * (x[0] - 5);
    });
    auto v = start({10});
    UnivariateGradient u;
    EXPECT_EQ(u.search(v.data(), 1, f), -1);
    EXPECT_EQ(v[0].storedValue(), 10.0);
}

TEST_F(SearchMethodTest, UnivariateWithAPerfectFitNeitherDividesByZeroNorLoops) {
    FunctionObjective f([](const std::vector<double> &x) { return 0.0 * x[0]; });
    auto v = start({3, 7});
    UnivariateGradient u;
    ASSERT_EQ(u.search(v.data(), 2, f), 0);
    EXPECT_EQ(u.bestValue(), 0.0);
    EXPECT_EQ(v[0].storedValue(), 3.0);
    // Four sweeps of two parameters and one more step, each of at most five evaluations.
    EXPECT_LE(f.points.size(), 1u + 9u * 5u);
}

TEST_F(SearchMethodTest, NamesAndKinds) {
    EXPECT_EQ(SearchMethod::kindName(1), "Nelder Mead");
    EXPECT_EQ(SearchMethod::kindName(2), "Univariate Gradient");
    EXPECT_EQ(SearchMethod::kindName(3), "Unspecified");
    EXPECT_EQ(NelderMead().tolerance(), 0.001);
    EXPECT_EQ(UnivariateGradient().tolerance(), 0.01);
    EXPECT_EQ(makeSearchMethod(0), nullptr);
}

} // namespace
