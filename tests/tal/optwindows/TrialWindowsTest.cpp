// The results windows of a trial opened from the optimizer schematic show the trial's own
// records, not those of the run; the parameter log; and the optimiser's prints read back.
#include "OptimizerWindowsTestSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/CurrentProject.h"
#include "tal/basin/ElementResults.h"
#include "tal/basin/Subbasin.h"
#include "tal/graphs/GraphCurve.h"
#include "tal/graphs/GraphPage.h"
#include "tal/graphs/GraphicsWindowNT.h"
#include "tal/graphs/PanelGraph.h"
#include "tal/graphs/PlotPanel.h"
#include "tal/met/Gage.h"
#include "tal/methods/InitialConstantLoss.h"
#include "tal/optwindows/OptimizerPrint.h"
#include "tal/optwindows/OptimizerViewDialog.h"
#include "tal/results/ElementTSSummary.h"
#include "tal/results/ObservedHydrographSummary.h"
#include "tal/results/ResultsMenu.h"
#include "tal/schematic/SmGlyph.h"

#include <QLineEdit>
#include <QPointer>
#include <QProcess>

#include <cmath>
#include <sstream>

using namespace tal;
using optimizer_windows_test::OptimizerFixture;

namespace {

class TrialWindows : public OptimizerFixture {
protected:
    // A second run of the same models: computed after the rate of Upper Cedar is raised to
    // 0.3 in/hr, it differs from the observed flow, which the storm run made with 0.12.
    void SetUp() override {
        OptimizerFixture::SetUp();
        windows_test::writeText(home_ + "/CedarCreek/CedarCreek.run",
                                "Run: Storm Run\n     Basin: Cedar Creek\n"
                                "     Precip: 100-Year Storm\n     Control: Storm Day\nEnd:\n\n"
                                "Run: Rate Run\n     Basin: Cedar Creek\n"
                                "     Precip: 100-Year Storm\n     Control: Storm Day\nEnd:\n\n");
    }

    // The storm run computed (the observed flow), then the rate run with 0.3 in/hr: the open
    // basin model's Upper Cedar holds the rate run's results.
    void startWithRateRun() {
        startComputed();
        Project *project = main()->project();
        auto *sub = dynamic_cast<Subbasin *>(project->currentBasinModel()->getElement("Upper Cedar"));
        ASSERT_NE(sub, nullptr);
        stormPeak_ = peakOf(*sub);
        auto *loss = dynamic_cast<InitialConstantLoss *>(sub->lossRate());
        ASSERT_NE(loss, nullptr);
        ASSERT_EQ(loss->setConstantLossRate("0.3"), 0);
        ASSERT_EQ(project->selectRun("Rate Run"), 0);
        ASSERT_EQ(project->computeRun(1), 0);
        ratePeak_ = peakOf(*sub);
        // A loss rate two and a half times larger takes a visible part off the peak.
        ASSERT_LT(ratePeak_, 0.97 * stormPeak_);
    }

    static double peakOf(Subbasin &sub) {
        SubbasinVolumeSummary s;
        sub.getVolumeSummary(s);
        return s.peakDischarge.storedValue();
    }

    // The manager with trial 1 of "Opt 1" set up from 0.3 in/hr, and the schematic on it with
    // its subbasin's glyph under the pop-up menu.
    OptimizerViewDialog *schematicOnTrial(OpControlDialog *&control) {
        control = defineRunFromMainWindow();
        EXPECT_NE(control, nullptr);
        if (!control)
            return nullptr;
        setUpConstantLossTrial(control);
        click(control, "opControlSaveButton");
        issue(control, "opControlViewSchematicMenu");
        OptimizerViewDialog *schematic = nullptr;
        for (QorDialog *d : QorDialog::openDialogs())
            if (auto *v = qobject_cast<OptimizerViewDialog *>(d))
                schematic = v;
        EXPECT_NE(schematic, nullptr);
        if (!schematic || schematic->domain()->glyphs().size() != 1u)
            return nullptr;
        schematic->view()->setCurrentObject(schematic->domain()->glyphs()[0]);
        return schematic;
    }

    void optimise(OpControlDialog *control) {
        click(control, "opControlOptimizeButton");
        auto *compute = qobject_cast<OptimizerComputeDialog *>(openDialog("talOptimizerComputeDialog"));
        ASSERT_NE(compute, nullptr);
        waitForCompute(compute);
        ASSERT_EQ(compute->result(), 0);
        click(compute, "talClose");
        plat::kit::processEvents();
    }

    void closeNotices() {
        for (const auto &n : answerer.notices)
            if (n.notice)
                n.notice->close();
        plat::kit::processEvents();
        answerer.notices.clear();
    }

    bool noticeSaid(const std::string &text) const {
        for (const auto &n : answerer.notices)
            if (n.text.toStdString().find(text) != std::string::npos)
                return true;
        return false;
    }

    // The largest value of a column of a time-series table.
    static double columnPeak(ElementTSSummary &table, int column) {
        double peak = -1e30;
        SeriesTableModel *model = table.seriesModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            const std::string text = model->cellText(row, column);
            if (!text.empty())
                peak = std::max(peak, std::stod(text));
        }
        return peak;
    }

    // The largest value of the graph's curve of that legend; -1 without one.
    static double curvePeak(QorDialog *graph, const std::string &legend) {
        auto *plot = qobject_cast<PlotDialog *>(graph);
        GraphPage *page = plot && plot->window() ? plot->window()->page() : nullptr;
        auto *panels = page ? dynamic_cast<PanelGraph *>(page->graphAt(0)) : nullptr;
        if (!panels)
            return -1;
        for (int i = 0; PlotPanel *panel = panels->panel(i); ++i)
            for (const auto &curve : panel->curves())
                if (curve->legendText() == legend)
                    return curve->yMaximum();
        return -1;
    }

    double stormPeak_ = 0, ratePeak_ = 0;
};

const char *const kTrialKey = "Upper Cedar @ Upper Cedar_Opt 1_1";

// The text of a window's print, printed to a PDF file and read back.
std::string trialWindowsPrintedText(QorDialog *window, const std::string &path) {
    PrinterChooser *chooser = PrinterChooser::instance();
    chooser->command("File");
    chooser->command("PDF");
    chooser->setFileName(path);
    window->print();
#ifdef PDFTOTEXT
    QProcess p;
    p.start(PDFTOTEXT, {QStringLiteral("-layout"), QString::fromStdString(path), QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return std::string();
    return p.readAllStandardOutput().toStdString();
#else
    return std::string();
#endif
}

// The printed line that holds all the words, none of the others; empty when there is none.
std::string lineWith(const std::string &text, std::initializer_list<const char *> words,
                     std::initializer_list<const char *> without = {}) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        bool all = true;
        for (const char *w : words)
            all = all && line.find(w) != std::string::npos;
        for (const char *w : without)
            all = all && line.find(w) == std::string::npos;
        if (all)
            return line;
    }
    return std::string();
}

TEST_F(TrialWindows, SummaryAndTablesOfTheSchematicShowTheTrialsPeakNotTheRuns) {
    ASSERT_NO_FATAL_FAILURE(startWithRateRun());
    OpControlDialog *control = nullptr;
    OptimizerViewDialog *schematic = schematicOnTrial(control);
    ASSERT_NE(schematic, nullptr);
    OptimizerView *view = schematic->view();
    HydrologicElement *copy = view->menuElement();
    ASSERT_NE(copy, nullptr);

    // Before the trial is computed its element has nothing to show: the windows say so and do
    // not open (not even with the run's results of the same element).
    for (int (OptimizerView::*open)(HydrologicElement *) :
         {&OptimizerView::viewElementSummary, &OptimizerView::viewTimeSeries,
          &OptimizerView::viewResults}) {
        closeNotices();
        (view->*open)(copy);
        EXPECT_TRUE(noticeSaid("No Computed Results currently available."));
    }
    closeNotices();
    EXPECT_EQ(openDialog("talSubbasinSummary_New", kTrialKey), nullptr);
    EXPECT_EQ(openDialog("talSubbasinTSSummary", kTrialKey), nullptr);
    EXPECT_EQ(openDialog("talSubbasinSummary_New", "Upper Cedar"), nullptr);

    ASSERT_NO_FATAL_FAILURE(optimise(control));
    EXPECT_NEAR(control->table()->item(0, 7)->text().toDouble(), 0.12, 0.01);

    // The run's own summary of the same element stays a window of its own.
    auto *runSummary = qobject_cast<ObservedHydrographSummary *>(viewElementSummary("Upper Cedar"));
    ASSERT_NE(runSummary, nullptr);
    EXPECT_NEAR(std::stod(runSummary->itemText("PeakDischargeText")), ratePeak_, 0.001 * ratePeak_);

    view->setCurrentObject(schematic->domain()->glyphs()[0]);
    for (const char *command : {"ViewElementSummaryTable", "ViewTimeSeries", "ViewResults"})
        view->issueCommand(QString::fromUtf8(command));
    QPointer<QorDialog> summaryWindow = openDialog("talSubbasinSummary_New", kTrialKey);
    auto *summary = qobject_cast<ObservedHydrographSummary *>(summaryWindow.data());
    ASSERT_NE(summary, nullptr);
    EXPECT_NE(summary, runSummary);
    // The trial fits the flow that 0.12 in/hr made: its peak is the storm run's, not the
    // rate run's.
    const double shown = std::stod(summary->itemText("PeakDischargeText"));
    EXPECT_NEAR(shown, stormPeak_, 0.02 * stormPeak_);
    EXPECT_GT(std::fabs(shown - ratePeak_), 0.02 * ratePeak_);
    EXPECT_NE(summary->title().find("Upper Cedar -- Opt 1, Trial 1"), std::string::npos)
        << summary->title();
    EXPECT_EQ(runSummary->title().find("Trial"), std::string::npos) << runSummary->title();
    // Its element menu lists the trial's subbasins: the headwater alone.
    auto *menu = summary->findChild<QComboBox *>(QStringLiteral("ControlMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->count(), 1);

    QPointer<QorDialog> tableWindow = openDialog("talSubbasinTSSummary", kTrialKey);
    auto *series = qobject_cast<ElementTSSummary *>(tableWindow.data());
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->fillResult(), 0);
    // Column 7 is the subbasin's outflow.
    EXPECT_NEAR(columnPeak(*series, 7), shown, 0.001 * shown);
    EXPECT_NE(series->title().find("Opt 1, Trial 1"), std::string::npos) << series->title();

    QPointer<QorDialog> graph = openDialog("PlotDialog", "Upper Cedar -- Opt 1, Trial 1");
    ASSERT_FALSE(graph.isNull());

    // A second request raises the trial's window instead of opening another.
    const std::size_t open = QorDialog::openDialogs().size();
    view->issueCommand(QStringLiteral("ViewElementSummaryTable"));
    EXPECT_EQ(QorDialog::openDialogs().size(), open);

    // A compute of the run refreshes the windows: the trial's window still shows the trial.
    ASSERT_EQ(main()->project()->computeRun(1), 0);
    plat::kit::processEvents();
    ASSERT_FALSE(summaryWindow.isNull());
    EXPECT_NEAR(std::stod(summary->itemText("PeakDischargeText")), shown, 0.001 * shown);

    // Deleting the trial closes its windows; the run's summary stays.
    issue(control, "opControlEditDeleteTrialMenu");
    QorDialog *remove = openDialog("opDeleteTrialDialog");
    ASSERT_NE(remove, nullptr);
    QTableWidget *trials = table(remove, "opDeleteTrialTable");
    ASSERT_EQ(trials->rowCount(), 1);
    trials->selectRow(0);
    click(remove, "opDeleteTrialDeleteButton");
    plat::kit::processEvents();
    EXPECT_TRUE(summaryWindow.isNull() || !summaryWindow->isOpen());
    EXPECT_TRUE(tableWindow.isNull() || !tableWindow->isOpen());
    EXPECT_TRUE(graph.isNull() || !graph->isOpen());
    EXPECT_NE(openDialog("talSubbasinSummary_New", "Upper Cedar"), nullptr);
}

TEST_F(TrialWindows, OpenWindowsOfTheTrialShowTheResultOfItsNextOptimisation) {
    ASSERT_NO_FATAL_FAILURE(startWithRateRun());
    // The rate run again with 0.2 in/hr: its flow at Upper Cedar is the observed flow of the
    // second optimisation, and its peak is the one that optimisation must find.
    Project *project = main()->project();
    auto *sub = dynamic_cast<Subbasin *>(project->currentBasinModel()->getElement("Upper Cedar"));
    ASSERT_NE(sub, nullptr);
    auto *loss = dynamic_cast<InitialConstantLoss *>(sub->lossRate());
    ASSERT_NE(loss, nullptr);
    ASSERT_EQ(loss->setConstantLossRate("0.2"), 0);
    ASSERT_EQ(project->computeRun(1), 0);
    const double secondPeak = peakOf(*sub);
    // Far enough from the storm run's peak to tell the two apart.
    ASSERT_GT(secondPeak, 1.01 * ratePeak_);
    ASSERT_LT(secondPeak, 0.97 * stormPeak_);

    OpControlDialog *control = nullptr;
    OptimizerViewDialog *schematic = schematicOnTrial(control);
    ASSERT_NE(schematic, nullptr);
    ASSERT_NO_FATAL_FAILURE(optimise(control));
    EXPECT_NEAR(control->table()->item(0, 7)->text().toDouble(), 0.12, 0.01);

    OptimizerView *view = schematic->view();
    view->setCurrentObject(schematic->domain()->glyphs()[0]);
    for (const char *command : {"ViewElementSummaryTable", "ViewTimeSeries", "ViewResults"})
        view->issueCommand(QString::fromUtf8(command));
    QPointer<QorDialog> summaryWindow = openDialog("talSubbasinSummary_New", kTrialKey);
    QPointer<QorDialog> tableWindow = openDialog("talSubbasinTSSummary", kTrialKey);
    QPointer<QorDialog> graph = openDialog("PlotDialog", "Upper Cedar -- Opt 1, Trial 1");
    auto *summary = qobject_cast<ObservedHydrographSummary *>(summaryWindow.data());
    auto *series = qobject_cast<ElementTSSummary *>(tableWindow.data());
    ASSERT_NE(summary, nullptr);
    ASSERT_NE(series, nullptr);
    ASSERT_FALSE(graph.isNull());
    EXPECT_NEAR(std::stod(summary->itemText("PeakDischargeText")), stormPeak_, 0.02 * stormPeak_);
    ASSERT_EQ(series->fillResult(), 0);
    EXPECT_NEAR(columnPeak(*series, 7), stormPeak_, 0.02 * stormPeak_);
    EXPECT_NEAR(curvePeak(graph, "Upper Cedar"), stormPeak_, 0.02 * stormPeak_);

    // The gage now observes the flow that 0.2 in/hr made: the same trial optimised again
    // recovers 0.2, and every open window of the trial shows that peak, not the one before.
    auto *gage = dynamic_cast<Gage *>(findCurrentFlowGage("Upper Cedar Flow"));
    ASSERT_NE(gage, nullptr);
    gage->setPartF("RATE RUN");
    ASSERT_NO_FATAL_FAILURE(optimise(control));
    EXPECT_NEAR(control->table()->item(0, 7)->text().toDouble(), 0.2, 0.01);

    ASSERT_FALSE(summaryWindow.isNull());
    ASSERT_FALSE(tableWindow.isNull());
    ASSERT_FALSE(graph.isNull());
    EXPECT_NEAR(std::stod(summary->itemText("PeakDischargeText")), secondPeak, 0.02 * secondPeak);
    ASSERT_EQ(series->fillResult(), 0);
    EXPECT_NEAR(columnPeak(*series, 7), secondPeak, 0.02 * secondPeak);
    EXPECT_NEAR(curvePeak(graph, "Upper Cedar"), secondPeak, 0.02 * secondPeak);
    // Still the one window of each.
    EXPECT_EQ(openDialog("PlotDialog", "Upper Cedar -- Opt 1, Trial 1"), graph.data());
}

TEST_F(TrialWindows, ParameterLogShowsTheManagersPrecisionAndAppliesTypedValues) {
    ASSERT_NO_FATAL_FAILURE(startWithRateRun());
    OpControlDialog *control = nullptr;
    ASSERT_NE(schematicOnTrial(control), nullptr);
    ASSERT_NO_FATAL_FAILURE(optimise(control));
    const QString managerValue = control->table()->item(0, 7)->text();
    EXPECT_NEAR(managerValue.toDouble(), 0.12, 0.01);

    issue(control, "opControlViewParameterSummary");
    QorDialog *log = openDialog("opLogDialog");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(combo(log, "opLogLocationPopdown")->currentText(), QStringLiteral("Upper Cedar"));
    choose(combo(log, "opLogElementPopdown"), "Upper Cedar");
    choose(combo(log, "opLogParamPopdown"), "Constant Loss Rate");
    QTableWidget *rows = table(log, "opLogTable");
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->item(0, 0)->text(), QStringLiteral("Opt 1_1"));
    EXPECT_EQ(rows->item(0, 5)->text(), QStringLiteral("0.3"));
    // The value as the manager's table shows it, not to the last digit of the file.
    EXPECT_EQ(rows->item(0, 6)->text(), managerValue);
    auto field = [log](const char *name) {
        return qobject_cast<QLineEdit *>(log->findItem(QString::fromUtf8(name)));
    };
    EXPECT_EQ(field("opLogAvgValueText")->text(), managerValue);
    EXPECT_EQ(combo(log, "opLogBasinPopdown")->currentText(), QStringLiteral("Cedar Creek"));

    // A text that is not a number is refused; blanks around a number are not.
    auto *sub = dynamic_cast<Subbasin *>(
        main()->project()->currentBasinModel()->getElement("Upper Cedar"));
    auto *loss = dynamic_cast<InitialConstantLoss *>(sub->lossRate());
    ASSERT_NE(loss, nullptr);
    struct Case {
        const char *typed;
        bool refused;
        double rate;
    };
    const Case cases[] = {{"fast", true, 0.3}, {"", true, 0.3}, {"  0.2  ", false, 0.2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        closeNotices();
        QLineEdit *value = field("opLogNewValueText");
        value->setText(QString::fromUtf8(c.typed));
        value->setModified(true);
        click(log, "opLogApplyCmd");
        EXPECT_EQ(noticeSaid("Invalid Parameter Value."), c.refused);
        EXPECT_NEAR(loss->constantLossRate().storedValue(), c.rate, 1e-9);
    }

#ifdef PDFTOTEXT
    // The parameter log: its group labels over the dates and times, and the trial's values.
    const std::string logPrint = trialWindowsPrintedText(log, home_ + "/log.pdf");
    EXPECT_NE(lineWith(logPrint, {"Start", "End"}, {"Date", "Time"}), "") << logPrint;
    EXPECT_NE(lineWith(logPrint, {"Trial ID", "Start Date", "Start Time", "End Date", "End Time"}),
              "")
        << logPrint;
    const std::string start = rows->item(0, 1)->text().toStdString();
    const std::string end = rows->item(0, 3)->text().toStdString();
    EXPECT_NE(lineWith(logPrint, {"Opt 1_1", start.c_str(), end.c_str(), "0.3",
                                  managerValue.toStdString().c_str()}),
              "")
        << logPrint;
    EXPECT_NE(lineWith(logPrint, {"Location: Upper Cedar", "Element: Upper Cedar"}), "") << logPrint;

    // The parameter summary: "Constraints" over the minimum and maximum, the printed headings.
    const std::string summaryPrint = trialWindowsPrintedText(control, home_ + "/summary.pdf");
    const std::string group = lineWith(summaryPrint, {"Constraints"});
    EXPECT_NE(group, "") << summaryPrint;
    EXPECT_EQ(group.find("Minimum"), std::string::npos) << summaryPrint;
    EXPECT_NE(lineWith(summaryPrint, {"Minimum", "Maximum"}), "") << summaryPrint;
    EXPECT_NE(lineWith(summaryPrint, {"Hydrologic", "Initial", "Optimized", "Function"}), "")
        << summaryPrint;
    EXPECT_NE(lineWith(summaryPrint, {"Upper Cedar", "Constant Loss Rate", "in/hr", "0.3",
                                      managerValue.toStdString().c_str()}),
              "")
        << summaryPrint;
    // The unprinted column (whether the parameter is locked) is not there.
    EXPECT_EQ(lineWith(summaryPrint, {"Locked"}), "") << summaryPrint;
#endif
}

// ---- the fitting of the printed columns ----

TEST(OptimizerPrintWidths, SummaryShareTheExcessAndCorrectByFixedAmounts) {
    const double u = kPrintUnit;
    // Nine columns of 30 units (one not printed) on a page 80 units narrower than they are:
    // the unprinted one counts before it is dropped, every column but the units loses 10.
    std::vector<double> widths(9, 30 * u);
    const double sumBefore = 8 * 30 * u; // column 3 gives up its width first
    const std::vector<double> fitted = OptimizerSummaryPrint::fittedWidths(widths, sumBefore - 80 * u);
    const double expected[9] = {40, 40, 30, 0, 0, 0, 0, 20, 45};
    for (int c = 0; c < 9; ++c)
        EXPECT_NEAR(fitted[static_cast<std::size_t>(c)], expected[c] * u, 1e-9) << c;
    // A page wider than the table widens the columns.
    const std::vector<double> wide = OptimizerSummaryPrint::fittedWidths(widths, sumBefore + 160 * u);
    EXPECT_NEAR(wide[7], 50 * u, 1e-9);
    EXPECT_NEAR(wide[2], 30 * u, 1e-9);
}

TEST(OptimizerPrintWidths, TrialTableColumnsShareTheDifferenceEqually) {
    const double u = kPrintUnit;
    struct Case {
        double total, page, each;
    };
    // Ten columns of 40 units: 100 units too wide takes 10 from each, 50 too narrow adds 5.
    const Case cases[] = {{400, 300, 30}, {400, 450, 45}, {400, 400, 40}};
    for (const Case &c : cases) {
        const std::vector<double> fitted = OptimizerTrialTablePrint::fittedWidths(
            std::vector<double>(10, c.total / 10 * u), c.page * u);
        for (double w : fitted)
            EXPECT_NEAR(w, c.each * u, 1e-9) << c.page;
    }
}

} // namespace
