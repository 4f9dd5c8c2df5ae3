// The plots of an optimisation trial made by the optimiser itself: a one-subbasin project whose
// own computed flow is the observed flow, perturbed and optimised; then each plot opened by
// the trial's name, what it draws, and the refusals (no results, no observed flow).
#include "PlotsTestSupport.h"

#include "../../basin/BasinTestSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/CurrentProject.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/ComputeStop.h"
#include "tal/core/FilePaths.h"
#include "tal/core/KindCodes.h"
#include "tal/core/UnitValue.h"
#include "tal/graphs/GraphLegend.h"
#include "tal/graphs/GraphicsWindowNT.h"
#include "tal/graphs/OptimizerPlots.h"
#include "tal/graphs/PanelGraph.h"
#include "tal/graphs/PlotPanels.h"
#include "tal/methods/ClarkTransform.h"
#include "tal/methods/InitialConstantLoss.h"
#include "tal/optimizer/OptimizationManager.h"
#include "tal/project/ControlManager.h"
#include "tal/project/Run.h"

#include <algorithm>

namespace tal {
namespace {

namespace fs = std::filesystem;
using plots_test::settle;

// Fixture that builds its own one-subbasin project in a fresh temporary directory; optimisedTrial
// fills it, and each test then opens optimiser plots by trial name and checks the graphs or the
// notices recorded in sink_.
class OptimizerPlots : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, which is why the string's own buffer is
        // passed; a null return means no directory was made and the test stops.
        std::string pattern = (fs::temp_directory_path() / "tal-optplots-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // Messages, the compute stop flag, unit systems and the graphics state are reset before
        // anything is built, so settings left by an earlier test are not carried into this one.
        clearMessages();
        setComputeStop(0);
        resetUnitSystems();
        setBasinUnitSystem(kUnitSystemMetric);
        registerOptimization();
        plat::agx::XuClose();
        GraphPage::forgetContextDevices();
        session_ = std::make_unique<AgxSession>(&main_);
        projects_ = std::make_unique<ProjectManager>(root_);
        // Saving is turned off for the project; its optimizer folder is made here before any
        // optimisation run is added.
        projects_->setNoSave(1);
        project_ = projects_->createProject("Proj", root_ + "/Proj", "");
        ASSERT_NE(project_, nullptr);
        fs::create_directories(root_ + "/Proj/optimizer");
        // A two-day window at 60-minute steps, set as the data manager's defaults and reused for
        // the control specs; 48 hours at 60 minutes gives the 49 flow ordinates the tests count.
        start_ = DateTime("01JAN2000", "0000", kGranularityMinute);
        end_ = DateTime("03JAN2000", "0000", kGranularityMinute);
        QorDataManager::setDefaultStartTime(start_);
        QorDataManager::setDefaultEndTime(end_);
        TimeSeriesBase::setDefaultInterval(60);
    }
    void TearDown() override {
        // Dialogs are gathered as QPointers before any is deleted: if deleting one destroys
        // another, that pointer becomes null and deleting null does nothing.
        std::vector<QPointer<QorDialog>> dialogs;
        for (QorDialog *d : QorDialog::allDialogs())
            dialogs.emplace_back(d);
        for (const QPointer<QorDialog> &d : dialogs)
            delete d.data();
        settle();
        if (project_ && project_->currentBasinModel())
            project_->saveBasinModel();
        if (project_ && project_->currentControlSpecs())
            project_->saveControlSpecs();
        setCurrentProjectServices(nullptr);
        // The project manager is reset before the session, then the block cache and default part F
        // are cleared; the error_code overload keeps remove_all from throwing.
        projects_.reset();
        session_.reset();
        QorDataManager::freeDataBlockCache();
        QorDataManager::setDefaultPartF("");
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    // The project's optimisation manager cast to the concrete type, whose addRun, optimize and
    // readIterationLog the tests use.
    OptimizationManager &manager() {
        return *dynamic_cast<OptimizationManager *>(project_->optimizationManager());
    }
    // True when any notice recorded by sink_ has exactly this text.
    bool noticed(const std::string &text) const {
        for (const auto &n : sink_.notices())
            if (n.text == text)
                return true;
        return false;
    }
    void storeSeries(const std::string &b, const std::string &c, const std::string &f,
                     const DateTime &first, const std::vector<double> &values) {
        // Writes values as a metric 60-minute record; e.g. 48 values starting at start_ + 60 end
        // at start_ + 60 + 47 * 60 = start_ + 2880, the window's end. The store must report every
        // value written.
        TimeSeriesRecord record;
        record.setPartB(b);
        record.setPartC(c);
        record.setPartF(f);
        record.setStartTime(first);
        record.setEndTime(first + 60 * static_cast<long>(values.size() - 1));
        record.setUnitSystem(kUnitSystemMetric);
        record.setInterval(60);
        ASSERT_EQ(record.store(values.data(), static_cast<int>(values.size()), 1),
                  static_cast<int>(values.size()));
    }

    // Basin "Basin" with subbasin "Sub-1" (constant rate 1.5, Clark 3 / 2.5) whose own flow is
    // the observed flow of gage "Gage-1"; the subbasin is then perturbed, an optimisation run
    // "Opt 1" made, and, when optimise is set, its first trial optimised.
    void optimisedTrial(bool optimise) {
        ControlManager *control = project_->newControlSpecs("Day", "", 0);
        ASSERT_NE(control, nullptr);
        control->setStart(start_);
        control->setEnd(end_);
        control->setTimeInterval(60);
        // A metric basin whose default attribute codes choose the methods each new subbasin gets;
        // the casts to InitialConstantLoss and ClarkTransform below rely on them.
        BasinManager *basin = project_->newBasinModel("Basin", "", 0);
        ASSERT_NE(basin, nullptr);
        basin->setUnitSystem(kUnitSystemMetric);
        setCurrentProjectServices(&gages_);
        DefaultAttributes defaults;
        defaults.lossCode = 203;
        defaults.transformCode = 303;
        defaults.baseflowCode = 401;
        basin->setDefaultAttributes(defaults);
        auto *s = dynamic_cast<Subbasin *>(basin->addElement("Sub-1", kElementSubbasin, 0, 0, 0, 0));
        s->setArea("50");
        auto *loss = dynamic_cast<InitialConstantLoss *>(s->lossRate());
        loss->setInitialLoss("6");
        loss->setConstantLossRate("1.5");
        auto *clark = dynamic_cast<ClarkTransform *>(s->transform());
        clark->setTimeOfConcentration("3");
        clark->setStorageCoefficient("2.5");
        // 48 hourly precipitation increments, zero apart from the nine-step storm at indices 2 to
        // 10; stored from start_ + 60, index i is stamped start_ + 60 * (i + 1).
        std::vector<double> p(48, 0.0);
        const double storm[] = {1.5, 4.0, 9.5, 17.0, 12.0, 6.5, 3.0, 1.0, 0.5};
        for (int i = 0; i < 9; ++i)
            p[static_cast<std::size_t>(2 + i)] = storm[i];
        storeSeries("Sub-1", "PRECIP-INC", "Opt 1_1", start_ + 60, p);
        int state = 0;
        ASSERT_EQ(basin->prepareCompute(state), 0);
        basin->setRunWindow(start_, end_, "Opt 1_1");
        basin->setTimeWindow(start_, end_);
        // Computes the basin once with the chosen parameters; the flow it stores under part F Opt
        // 1_1 is read back below.
        ASSERT_EQ(basin->computeFlows(1), 0);
        TimeSeriesRecord flow;
        flow.setPartB("SUB-1");
        flow.setPartC("FLOW");
        flow.setPartF("Opt 1_1");
        flow.setStartTime(start_);
        flow.setEndTime(end_);
        const double *values = nullptr;
        // The computed subbasin flow over the whole window: one value at each hour from start_ to
        // end_ inclusive, 49 in all.
        const int n = flow.retrieve(values, kUnitSystemMetric);
        ASSERT_EQ(n, 49);
        // That computed flow becomes the gage's observed record, so the parameters that reproduce
        // it are known: constant loss rate 1.5 and time of concentration 3.
        observed_.assign(values, values + n);
        storeSeries("Gage-1", "FLOW", "OBS", start_, observed_);
        gages_.gages["Gage-1"] = std::make_unique<basintest::TestGage>("Gage-1", "Gage-1");
        ASSERT_EQ(s->setObservedGage("Gage-1"), 0);
        // Moves both parameters off the values the observed flow was made with; the trial below
        // optimises exactly these two.
        loss->setConstantLossRate("3");
        clark->setTimeOfConcentration("5");

        // Selecting the new run makes its first trial current, which is given the full window,
        // Nelder Mead search, the sum of squared residuals objective and the two parameters.
        tal::Run run("Opt 1");
        run.setBasinName("Basin");
        run.setMetName("Met");
        run.setControlName("Day");
        run.setLogFile(makeFileName("Opt 1", ".log"));
        OptimizationManager &m = manager();
        ASSERT_EQ(m.addRun(run), 0);
        ASSERT_EQ(m.selectBasin("Opt 1"), 0);
        BasinOptimizer *trial = m.currentTrial();
        ASSERT_NE(trial, nullptr);
        trial->setStartTime(start_);
        trial->setEndTime(end_);
        trial->setSearchMethod(kSearchNelderMead);
        trial->setObjectiveFunction(kObjectiveSumSquaredResiduals);
        ASSERT_NE(trial->addParameter("Sub-1", "Constant Loss Rate"), nullptr);
        ASSERT_NE(trial->addParameter("Sub-1", "Time of Concentration"), nullptr);
        // Without optimise the trial exists but has no computed results, the case RefusalsSayWhy
        // starts from.
        if (optimise)
            ASSERT_EQ(m.optimize(), 0);
    }

    // Only a plot dialog with a window and page yields a graph, the page's first one cast to
    // PanelGraph; anything else gives null.
    static PanelGraph *graphOf(QorDialog *d) {
        auto *w = qobject_cast<PlotDialog *>(d);
        return w && w->window() && w->window()->page()
                   ? dynamic_cast<PanelGraph *>(w->window()->page()->graphAt(0))
                   : nullptr;
    }
    // A legend tied to a curve gives that curve's legend text; one without a curve gives its own
    // label text, as the objective function plot's method lines do.
    static std::vector<std::string> legendTexts(const TitledGraph *g) {
        std::vector<std::string> out;
        for (const GraphLegend *l : g->legends())
            out.push_back(l->curve() ? l->curve()->legendText() : l->label.text);
        return out;
    }

    // The trial name the plots are opened by; the dialogs opened from it carry the subbasin name
    // as their key.
    static constexpr const char *kTrial = "Sub-1_Opt 1_1";
    std::string root_;
    DateTime start_{kGranularityMinute}, end_{kGranularityMinute};
    RecordingMessageSink sink_;
    basintest::TestProject gages_;
    plots_test::MainWindowImage main_;
    std::unique_ptr<AgxSession> session_;
    std::unique_ptr<ProjectManager> projects_;
    Project *project_ = nullptr;
    std::vector<double> observed_;
};

// Each of the four plots opens, comes back unchanged on a second request, carries the optimiser
// category and names basin and run; four dialogs are open at the end.
TEST_F(OptimizerPlots, EachPlotOfAnOptimisedTrialOpensOnceByTheTrialsName) {
    optimisedTrial(true);
    const std::pair<OptimizerPlot, const char *> plots[] = {
        {OptimizerPlot::Residual, "ResidualPlot"},
        {OptimizerPlot::Hydrograph, "HydrographPlot"},
        {OptimizerPlot::ObjectiveFunction, "ObjectiveFunctionPlot"},
        {OptimizerPlot::ObsVsSim, "ObsVsSimPlot"},
    };
    for (const auto &[plot, name] : plots) {
        QorDialog *d = openOptimizerPlot(plot, kTrial);
        ASSERT_NE(d, nullptr) << name;
        EXPECT_EQ(d->objectName(), QString::fromUtf8(name));
        EXPECT_EQ(d->instanceKey(), "Sub-1");
        EXPECT_EQ(d->categoryFlags(), kCategoryOptimizer);
        EXPECT_EQ(openOptimizerPlot(plot, kTrial), d) << name; // raised, not made again
        PanelGraph *g = graphOf(d);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->locationLine(), "Basin: Basin");
        EXPECT_EQ(g->runLine(), "Run:   Opt 1_1");
    }
    EXPECT_EQ(QorDialog::openDialogs().size(), 4u);
}

// The hydrograph puts the precipitation panel first; its legends list precipitation and loss, then
// the simulated subbasin flow, then the observed flow.
TEST_F(OptimizerPlots, TheHydrographOfASubbasinHasPrecipitationOverFlows) {
    optimisedTrial(true);
    PanelGraph *g = graphOf(openOptimizerPlot(OptimizerPlot::Hydrograph, kTrial));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->componentCount(), 2);
    EXPECT_EQ(g->panel(0)->typeCode(), kPrecipPanelType);
    // "None" gives no baseflow curve.
    EXPECT_EQ(legendTexts(g),
              (std::vector<std::string>{"Total Precipitation", "Loss", "Sub-1", "Observed"}));
    // Colours are keyed by legend text from the flow panel: the simulated curve is expected at
    // code 4, the observed at 2.
    std::map<std::string, int> colours;
    for (const auto &c : g->panel(1)->curves())
        colours[c->legendText()] = c->lineColour();
    EXPECT_EQ(colours["Sub-1"], 4);
    EXPECT_EQ(colours["Observed"], 2);
    // The observed curve is the gage's record: its peak is the observed peak.
    for (const auto &c : g->panel(1)->curves())
        if (c->legendText() == "Observed")
            EXPECT_NEAR(c->yMaximum(), *std::max_element(observed_.begin(), observed_.end()), 1e-3);
}

TEST_F(OptimizerPlots, ResidualsAreTheOptimisedFlowLessTheObserved) {
    optimisedTrial(true);
    PanelGraph *g = graphOf(openOptimizerPlot(OptimizerPlot::Residual, kTrial));
    ASSERT_NE(g, nullptr);
    // The residual panel holds one marker-only series, and its left axis label carries the metric
    // flow unit.
    auto *panel = dynamic_cast<TimeScatterPanel *>(g->panel(0));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->curves().size(), 1u);
    const GraphCurve &c = *panel->curves().front();
    EXPECT_EQ(c.legendText(), "Simulated - Observed");
    EXPECT_EQ(c.lineMode(), kMarkersOnly);
    EXPECT_EQ(panel->leftAxis()->axisLabelText(), "Residual CMS");
    // The optimiser found the parameters the observed flow was made with: the residuals are
    // small against the observed peak.
    const double peak = *std::max_element(observed_.begin(), observed_.end());
    // One residual per flow ordinate, 49, each within 5 percent of the observed peak.
    ASSERT_EQ(c.count(), 49);
    for (float r : c.yValues())
        EXPECT_LT(std::abs(r), 0.05 * peak);
}

TEST_F(OptimizerPlots, ObjectiveFunctionAndObservedAgainstSimulated) {
    optimisedTrial(true);
    std::vector<double> x, y;
    // readIterationLog fills one value pair per iteration and returns their count; more than five
    // are required so the plot has a real curve to compare.
    const int n = manager().readIterationLog(x, y);
    ASSERT_GT(n, 5);

    // The iteration log is drawn as one curve of the same count; the legend adds label-only items
    // naming the objective and the search method.
    PanelGraph *f = graphOf(openOptimizerPlot(OptimizerPlot::ObjectiveFunction, kTrial));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->panel(0)->curves().size(), 1u);
    const GraphCurve &iterations = *f->panel(0)->curves().front();
    EXPECT_EQ(iterations.count(), n);
    EXPECT_EQ(iterations.lineColour(), 32); // role 21
    EXPECT_EQ(legendTexts(f), (std::vector<std::string>{"Objective Function",
                                                         "Objective Function: Sum of Squared Residuals",
                                                         "Search Method: Nelder Mead"}));
    EXPECT_EQ(f->panel(0)->leftAxis()->axisLabelText(), "Objective Function");
    EXPECT_EQ(f->panel(0)->bottomAxis()->axisLabelText(), "Iteration");

    // Split at the observed peak: the values before it, then from it to the end.
    const int p = static_cast<int>(std::max_element(observed_.begin(), observed_.end()) - observed_.begin());
    PanelGraph *s = graphOf(openOptimizerPlot(OptimizerPlot::ObsVsSim, kTrial));
    ASSERT_NE(s, nullptr);
    std::map<std::string, int> counts;
    for (const auto &c : s->panel(0)->curves())
        counts[c->legendText()] = c->count();
    EXPECT_EQ(counts["Before Peak"], p);
    EXPECT_EQ(counts["After Peak"], 49 - p);
    EXPECT_EQ(s->panel(0)->leftAxis()->axisLabelText(), "Simulated Flow (cms)");
    EXPECT_EQ(s->panel(0)->bottomAxis()->axisLabelText(), "Observed Flow (cms)");
}

// Without optimisation the trial has no results to plot, and an unknown trial is refused by name;
// after optimising, clearing the test gages removes the observed flow, so the
// observed-against-simulated plot is refused too, and no refusal leaves a dialog open.
TEST_F(OptimizerPlots, RefusalsSayWhy) {
    optimisedTrial(false);
    EXPECT_EQ(openOptimizerPlot(OptimizerPlot::Hydrograph, kTrial), nullptr);
    EXPECT_TRUE(noticed("No Computed Results currently available."));
    EXPECT_EQ(openOptimizerPlot(OptimizerPlot::Hydrograph, "No Such Trial"), nullptr);
    EXPECT_TRUE(noticed("Cannot find optimization trial: No Such Trial"));

    // With its gage gone the trial's location has no observed flow to set against.
    ASSERT_EQ(manager().optimize(), 0);
    gages_.gages.clear();
    EXPECT_EQ(openOptimizerPlot(OptimizerPlot::ObsVsSim, kTrial), nullptr);
    EXPECT_TRUE(noticed("No observed flow at Sub-1 to compare with."));
    EXPECT_TRUE(QorDialog::openDialogs().empty());
}

} // namespace
} // namespace tal
