// Shared fixture of the optimiser tests: the basin tests' scratch store and gages, and a
// synthetic subbasin whose own simulated flow serves as the observed flow.
#pragma once

#include "../basin/BasinTestSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/KindCodes.h"
#include "tal/methods/ClarkTransform.h"
#include "tal/methods/InitialConstantLoss.h"

namespace optimizertest {

using namespace tal;

// Two storms over two days, mm per hour.
inline std::vector<double> storms() {
    std::vector<double> p(48, 0.0);
    const double first[] = {1.5, 4.0, 9.5, 17.0, 12.0, 6.5, 3.0, 1.0, 0.5};
    const double second[] = {2.0, 6.0, 8.5, 3.5, 1.0};
    for (int i = 0; i < 9; ++i)
        p[static_cast<std::size_t>(2 + i)] = first[i];
    for (int i = 0; i < 5; ++i)
        p[static_cast<std::size_t>(26 + i)] = second[i];
    return p;
}

class OptimizerTest : public basintest::BasinTest {
protected:
    static constexpr const char *kTrialId = "Opt 1_1";

    void SetUp() override {
        BasinTest::SetUp();
        setRun("01JAN2000", "0000", "03JAN2000", "0000", 60);
    }

    // The run's precipitation of a subbasin, as the meteorologic model stores it.
    void storePrecipitation(const std::string &name, const std::vector<double> &values) {
        TimeSeriesRecord record;
        record.setPartB(name);
        record.setPartC("PRECIP-INC");
        record.setPartF(kTrialId);
        record.setStartTime(start_ + 60);
        record.setEndTime(start_ + 60 * static_cast<long>(values.size()));
        record.setUnitSystem(kUnitSystemMetric);
        ASSERT_EQ(record.store(values.data(), static_cast<int>(values.size()), 1),
                  static_cast<int>(values.size()));
    }

    // A subbasin with initial and constant loss and a Clark transform.
    Subbasin *addSubbasin(BasinManager &basin, const std::string &name, const char *rate,
                          const char *tc, const char *r, const char *area = "50") {
        DefaultAttributes defaults;
        defaults.lossCode = 203;
        defaults.transformCode = 303;
        defaults.baseflowCode = 401;
        basin.setDefaultAttributes(defaults);
        auto *s = dynamic_cast<Subbasin *>(basin.addElement(name, kElementSubbasin, 0, 0, 0, 0));
        EXPECT_NE(s, nullptr);
        s->setLossRateMethod(203);
        s->setTransformMethod(303);
        s->setBaseflowMethod(401);
        s->setArea(area);
        auto *loss = dynamic_cast<InitialConstantLoss *>(s->lossRate());
        loss->setInitialLoss("6");
        loss->setConstantLossRate(rate);
        auto *clark = dynamic_cast<ClarkTransform *>(s->transform());
        clark->setTimeOfConcentration(tc);
        clark->setStorageCoefficient(r);
        storePrecipitation(name, storms());
        return s;
    }

    // Computes the basin model itself over the run and returns an element's outflow.
    std::vector<double> computeBasin(BasinManager &basin, const std::string &element) {
        int startState = 0;
        EXPECT_EQ(basin.prepareCompute(startState), 0);
        basin.setRunWindow(start_, end_, kTrialId);
        basin.setTimeWindow(start_, end_);
        EXPECT_EQ(basin.computeFlows(1), 0)
            << (messageList().empty() ? "" : messageList().back());
        std::string upper = element;
        for (char &c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return readSeries(upper, "FLOW", kTrialId);
    }
};

} // namespace optimizertest
