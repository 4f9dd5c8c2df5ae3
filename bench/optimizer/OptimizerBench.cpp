// Calibrates three parameters of a 10-subbasin network over one year of hourly data by
// Nelder-Mead, and compares one evaluation of the trial with a bare compute of the same
// network by the basin model.
#include "tal/basin/BasinManager.h"
#include "tal/basin/CurrentProject.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/ComputeStop.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/TimeSeries.h"
#include "tal/core/UnitValue.h"
#include "tal/methods/ClarkTransform.h"
#include "tal/methods/InitialConstantLoss.h"
#include "tal/optimizer/BasinOptimizer.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace tal;
using Clock = std::chrono::steady_clock;

namespace {

// The test gage's record has parts B = its name, C = FLOW and F = OBS. These are the same parts
// that store("Gage", "FLOW", "OBS", ...) writes, so the gage finds the truth series.
class Gage : public FlowGage {
public:
    explicit Gage(const std::string &name) : name_(name) {
        record_.setPartB(name);
        record_.setPartC("FLOW");
        record_.setPartF("OBS");
    }
    std::string gageName() const override { return name_; }
    TimeSeriesRecord &seriesRecord() override { return record_; }
    std::string pathname() override { return record_.pathname(); }

private:
    std::string name_;
    TimeSeriesRecord record_;
};

// Lookup of flow gages by name for the basin. An unknown name yields nullptr.
class Gages : public CurrentProjectServices {
public:
    FlowGage *findFlowGage(const std::string &name) override {
        const auto it = gages.find(name);
        return it == gages.end() ? nullptr : it->second.get();
    }
    std::map<std::string, std::unique_ptr<Gage>> gages;
};

// Serves both as part F of every precipitation record and as the run name given to the element
// windows.
constexpr const char *kRun = "Opt 1_1";
// One year of hourly steps: 365 * 24.
constexpr int kHours = 8760;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Times are in minutes with one value every 60. 8760 values starting at start + 60 end at start +
// 60 * 8760, which is end.
void store(const std::string &b, const std::string &c, const std::string &f, const DateTime &first,
           const std::vector<double> &values) {
    TimeSeriesRecord record;
    record.setPartB(b);
    record.setPartC(c);
    record.setPartF(f);
    record.setStartTime(first);
    record.setEndTime(first + 60 * static_cast<long>(values.size() - 1));
    record.setUnitSystem(kUnitSystemMetric);
    record.setInterval(60);
    record.store(values.data(), static_cast<int>(values.size()), 1);
}

// A year of storms: a few hours of rain every five days or so, varying by subbasin.
std::vector<double> rain(int subbasin) {
    // A linear congruential seed per subbasin makes each subbasin's rain differ but repeat from
    // run to run. A storm starts every 100 to 159 hours. Its depth is 2 plus (seed >> 16) % 15, so
    // from 2 to 16. The start + 12 bound keeps all 8 storm hours inside the year.
    std::vector<double> p(kHours, 0.0);
    unsigned seed = 12345u + 77u * static_cast<unsigned>(subbasin);
    for (int start = 20; start + 12 < kHours; start += 100 + static_cast<int>(seed % 60)) {
        seed = seed * 1103515245u + 12345u;
        const double depth = 2.0 + (seed >> 16) % 15;
        for (int h = 0; h < 8; ++h)
            p[static_cast<std::size_t>(start + h)] = depth * std::sin(3.14159 * (h + 0.5) / 8);
    }
    return p;
}

} // namespace

int main() {
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("tal-bench-optimizer-" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(dir);
    QorDataManager::setDefaultDirectory(dir + "/");
    QorDataManager::setDefaultFileName("bench");
    QorDataManager::setDefaultPathname("B= C= D= E=");
    QorDataManager::setDefaultPartA("");
    QorDataManager::setDefaultPartF(kRun);
    resetUnitSystems();
    setBasinUnitSystem(kUnitSystemMetric);
    setComputeStop(0);
    RecordingMessageSink sink;
    Gages gages;
    // The services must be registered before any element looks up a gage. The gage itself is only
    // added at the outlet once the truth exists.
    setCurrentProjectServices(&gages);
    const DateTime start("01JAN2001", "0000", kGranularityMinute);
    const DateTime end = start + 60L * kHours;
    QorDataManager::setDefaultStartTime(start);
    QorDataManager::setDefaultEndTime(end);
    TimeSeriesBase::setDefaultInterval(60);

    // Ten subbasins into one outlet junction.
    BasinManager basin("Bench", DefaultAttributes{});
    DefaultAttributes defaults;
    // The casts to InitialConstantLoss and ClarkTransform below are used without a null check, so
    // they rely on these codes giving each new subbasin those methods.
    defaults.lossCode = 203;
    defaults.transformCode = 303;
    defaults.baseflowCode = 401;
    basin.setDefaultAttributes(defaults);
    basin.addElement("Outlet", kElementJunction, 0, 0, 0, 0);
    std::vector<Subbasin *> subbasins;
    for (int i = 1; i <= 10; ++i) {
        const std::string name = "Sub-" + std::to_string(i);
        auto *s = dynamic_cast<Subbasin *>(basin.addElement(name, kElementSubbasin, 0, 0, 0, 0));
        s->setArea(std::to_string(20 + 3 * i));
        dynamic_cast<InitialConstantLoss *>(s->lossRate())->setInitialLoss("5");
        dynamic_cast<InitialConstantLoss *>(s->lossRate())->setConstantLossRate("1.2");
        // Tc = 2 + i % 3, so Sub-1 gets 3, Sub-2 gets 4 and Sub-3 gets 2. Area is 20 + 3i, from 23
        // to 50.
        dynamic_cast<ClarkTransform *>(s->transform())->setTimeOfConcentration(std::to_string(2 + i % 3));
        dynamic_cast<ClarkTransform *>(s->transform())->setStorageCoefficient("3");
        basin.linkElements(name, "Outlet");
        store(name, "PRECIP-INC", kRun, start + 60, rain(i));
        subbasins.push_back(s);
    }
    int state = 0;
    if (basin.prepareCompute(state) != 0)
        return 1;
    basin.setRunWindow(start, end, kRun);
    basin.setTimeWindow(start, end);

    // The truth, then the observed gage at the outlet.
    if (basin.computeFlows(1) != 0) {
        std::fprintf(stderr, "compute failed: %s\n", messageList().empty() ? "" : messageList().back().c_str());
        return 1;
    }
    std::vector<double> truth;
    basin.getElement("Outlet")->getObservedFlows(truth);
    {
        TimeSeriesRecord outflow = basin.getElement("Outlet")->outflowRecord();
        outflow.timesChanged();
        const double *values = nullptr;
        const int n = outflow.retrieve(values, kUnitSystemMetric);
        // The outflow record's values replace whatever getObservedFlows had put into truth.
        truth.assign(values, values + n);
    }
    gages.gages["Gage"] = std::make_unique<Gage>("Gage");
    store("Gage", "FLOW", "OBS", start, truth);
    // Points the outlet at the gage stored just above, so the optimizer's objective compares
    // against the truth.
    basin.getElement("Outlet")->setObservedGage("Gage");

    // Bare computes of the network, as a run computes it: preparation and compute.
    const int bareRuns = 10;
    // The first loop times prepare plus compute. The second times compute alone, so the two costs
    // can be told apart.
    auto t0 = Clock::now();
    for (int k = 0; k < bareRuns; ++k) {
        basin.prepareCompute(state);
        basin.computeFlows(1);
    }
    const double bare = seconds(Clock::now() - t0) / bareRuns;
    t0 = Clock::now();
    for (int k = 0; k < bareRuns; ++k)
        basin.computeFlows(1);
    const double bareComputeOnly = seconds(Clock::now() - t0) / bareRuns;

    // Perturb three parameters of the trial and calibrate them back.
    BasinOptimizer trial(basin, *basin.getElement("Outlet"));
    trial.setStartTime(start);
    trial.setEndTime(end);
    trial.setElementWindows(start, end, kRun);
    trial.setSearchMethod(kSearchNelderMead);
    trial.setObjectiveFunction(kObjectiveSumSquaredResiduals);
    // Any parameter that cannot be added leaves a null pointer, and the benchmark ends with status
    // 1.
    auto *p1 = trial.addParameter("Sub-1", "Constant Loss Rate");
    auto *p2 = trial.addParameter("Sub-2", "Time of Concentration");
    auto *p3 = trial.addParameter("Sub-3", "Clark Storage Coefficient");
    if (!p1 || !p2 || !p3)
        return 1;
    // Starting values against the truth: rate 2 vs 1.2, Tc 4 vs 4, R 5 vs 3.
    p1->setInitialValue("2");
    p2->setInitialValue("4");
    p3->setInitialValue("5");
    t0 = Clock::now();
    // The whole search runs inside prepare, so its time over iterationCount gives the time per
    // evaluation.
    const int result = trial.prepare();
    const double search = seconds(Clock::now() - t0);
    const int evaluations = trial.iterationCount();
    const double perEvaluation = search / evaluations;

    std::printf("network: 10 subbasins into one junction, %d hourly ordinates\n", kHours);
    std::printf("search result %d, %d evaluations in %.3f s: %.1f evaluations per second\n",
                result, evaluations, search, evaluations / search);
    std::printf("optimised: rate %.4f (1.2), Tc %.4f (4), R %.4f (3)\n",
                p1->optimizedValue().storedValue(), p2->optimizedValue().storedValue(),
                p3->optimizedValue().storedValue());
    std::printf("bare compute (prepare + compute): %.2f ms; compute alone: %.2f ms\n",
                bare * 1e3, bareComputeOnly * 1e3);
    // A ratio near 1 means an evaluation costs about the same as a bare compute.
    std::printf("one evaluation: %.2f ms; ratio to the bare compute: %.3f (compute alone: %.3f)\n",
                perEvaluation * 1e3, perEvaluation / bare, perEvaluation / bareComputeOnly);

    // Unregistered before gages goes out of scope, so no later lookup reaches it.
    setCurrentProjectServices(nullptr);
    QorDataManager::freeDataBlockCache();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    // The exit status follows the search result: 0 only when prepare returned 0.
    return result == 0 ? 0 : 1;
}
