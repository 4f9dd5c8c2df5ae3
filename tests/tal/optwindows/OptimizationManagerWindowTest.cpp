// The optimisation windows reached from the main window: a run defined, a trial set up in the
// manager's table, optimised in the compute dialog, and its results shown; the refusals and
// notes on the way; and the windows of a trial closing when the trial goes.
#include "OptimizerWindowsTestSupport.h"

#include "tal/basin/HydrologicElement.h"
#include "tal/core/Messages.h"
#include "tal/optwindows/OptimizerViewDialog.h"
#include "tal/project/ControlManager.h"
#include "tal/schematic/SmGlyph.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalTextitem.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>

#include <filesystem>

#include <fstream>

using namespace tal;
using optimizer_windows_test::OptimizerFixture;

namespace {

using OptimizationWindows = OptimizerFixture;

// The text of a window's print, printed to a PDF file; empty without the text extractor.
std::string printedText(QorDialog *window, const std::string &path) {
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

// The objective function value that the trial's ".optim" file holds.
double fileObjectiveValue(const std::string &path) {
    std::ifstream in(path);
    std::string line;
    const std::string key = "Objective Function Value: ";
    while (std::getline(in, line))
        if (const auto at = line.find(key); at != std::string::npos)
            return std::stod(line.substr(at + key.size()));
    return -1e38;
}

bool noticeSaid(const windows_test::Answerer &answerer, const std::string &text) {
    for (const auto &n : answerer.notices)
        if (n.text.toStdString().find(text) != std::string::npos)
            return true;
    return false;
}

TEST_F(OptimizationWindows, RecoversTheConstantLossRateOfTheObservedFlow) {
    startComputed();
    OpControlDialog *control = defineRunFromMainWindow();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(combo(control, "opControlRunIdPopdown")->currentText(), QStringLiteral("Opt 1"));
    EXPECT_EQ(combo(control, "opControlLocationPopdown")->currentText(), QStringLiteral("Upper Cedar"));
    EXPECT_EQ(qobject_cast<QLabel *>(control->findItem(QStringLiteral("messageText")))->text(),
              QStringLiteral("Basin: Cedar Creek   Met: 100-Year Storm   Control: Storm Day"));
    // A trial without parameters shows one empty row; choosing its element adds another.
    ASSERT_EQ(control->table()->rowCount(), 1);
    setUpConstantLossTrial(control);
    EXPECT_EQ(control->table()->rowCount(), 2);
    EXPECT_EQ(control->table()->item(0, 2)->text(), QStringLiteral("in/hr"));
    click(control, "opControlSaveButton");
    EXPECT_FALSE(control->isModified());

    click(control, "opControlOptimizeButton");
    auto *compute = qobject_cast<OptimizerComputeDialog *>(openDialog("talOptimizerComputeDialog"));
    ASSERT_NE(compute, nullptr);
    waitForCompute(compute);
    ASSERT_EQ(compute->result(), 0) << windows_test::readText(home_ + "/CedarCreek/CedarCreek.log");
    EXPECT_EQ(qobject_cast<QLabel *>(compute->findItem(QStringLiteral("talComputeResultsText")))->text(),
              QStringLiteral("Compute Successful."));
    // The dialog counted the search's evaluations as they went.
    BasinOptimizer *trial = manager()->currentTrial();
    ASSERT_NE(trial, nullptr);
    EXPECT_GT(compute->iterations(), 1);
    EXPECT_EQ(compute->iterations(), trial->iterationCount());
    EXPECT_EQ(qobject_cast<QLabel *>(compute->findItem(QStringLiteral("talComputeIterationText")))->text(),
              QStringLiteral("Iterations: %1").arg(trial->iterationCount()));

    // The table shows the rate the observed flow was made with (0.12 in/hr).
    const double optimised = control->table()->item(0, 7)->text().toDouble();
    EXPECT_NEAR(optimised, 0.12, 0.01);

    // The trial results show the objective value of the trial file.
    issue(control, "opControlViewResultsMenu");
    QorDialog *results = openDialog("opResultsDialog");
    ASSERT_NE(results, nullptr);
    TrialEntry *entry = manager()->currentTrialEntry();
    ASSERT_NE(entry, nullptr);
    const double written = fileObjectiveValue(manager()->trialFilePathOf(*entry));
    ASSERT_GT(written, -1e30);
    EXPECT_EQ(qobject_cast<QLineEdit *>(results->findItem(QStringLiteral("opResultsFuncValueText")))->text(),
              QString::asprintf("%.3f", written));
    EXPECT_EQ(results->title(), "TAL * Trial Results for Opt 1, Trial 1");
    // The flows it compares: the simulated peak lies within the trial's fit of the observed.
    QTableWidget *figures = table(results, "opResultsTable");
    ASSERT_NE(figures, nullptr);
    EXPECT_FALSE(figures->item(0, 1)->text().isEmpty());
    EXPECT_FALSE(figures->item(1, 1)->text().isEmpty());
    EXPECT_NEAR(figures->item(0, 1)->text().toDouble(), figures->item(1, 1)->text().toDouble(),
                0.02 * figures->item(1, 1)->text().toDouble());

    // Both prints hold what the windows show.
#ifdef PDFTOTEXT
    const std::string trialPrint = printedText(results, home_ + "/trial.pdf");
    EXPECT_NE(trialPrint.find("Objective Function at Upper Cedar"), std::string::npos) << trialPrint;
    EXPECT_NE(trialPrint.find(QString::asprintf("%.3f", written).toStdString()), std::string::npos)
        << trialPrint;
    EXPECT_NE(trialPrint.find(figures->item(0, 1)->text().toStdString()), std::string::npos);
    const std::string summaryPrint = printedText(control, home_ + "/summary.pdf");
    EXPECT_NE(summaryPrint.find("Constant Loss Rate"), std::string::npos) << summaryPrint;
    EXPECT_NE(summaryPrint.find(control->table()->item(0, 7)->text().toStdString()),
              std::string::npos)
        << summaryPrint;
#endif

    // Print from the window asks where in the one print dialog; its OK prints there.
    {
        const std::string asked = home_ + "/asked.pdf";
        issue(results, "talPrint");
        PrinterChooserWindow *dialog = PrinterChooser::instance()->window();
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_FALSE(std::filesystem::exists(asked));
        PrinterChooser::instance()->setFileName(asked);
        dialog->showSettings();
        issue(dialog, "Ok");
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(std::filesystem::exists(asked));
    }

    // The trial's message log: the log of the optimisation run in the optimizer directory.
    issue(control, "opControlViewTrialMessageLog");
    QorDialog *log = openDialog("errorMessageDialog", "trial log");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->title(), "TAL * Message Log for Upper Cedar_Opt 1_1");
}

TEST_F(OptimizationWindows, SchematicMenusOpenTheResultsOfComputedElements) {
    startComputed();
    OpControlDialog *control = defineRunFromMainWindow();
    ASSERT_NE(control, nullptr);
    setUpConstantLossTrial(control);
    click(control, "opControlSaveButton");
    issue(control, "opControlViewSchematicMenu");
    OptimizerViewDialog *schematic = nullptr;
    for (QorDialog *d : QorDialog::openDialogs())
        if (auto *v = qobject_cast<OptimizerViewDialog *>(d))
            schematic = v;
    ASSERT_NE(schematic, nullptr);
    // A second request raises the open window instead of opening another.
    issue(control, "opControlViewSchematicMenu");
    int open = 0;
    for (QorDialog *d : QorDialog::openDialogs())
        open += qobject_cast<OptimizerViewDialog *>(d) ? 1 : 0;
    EXPECT_EQ(open, 1);

    // The menu of the trial's subbasin once the trial has computed it.
    OptimizerView *view = schematic->view();
    ASSERT_EQ(schematic->domain()->glyphs().size(), 1u);
    view->setCurrentObject(schematic->domain()->glyphs()[0]);
    click(control, "opControlOptimizeButton");
    auto *compute = qobject_cast<OptimizerComputeDialog *>(openDialog("talOptimizerComputeDialog"));
    ASSERT_NE(compute, nullptr);
    waitForCompute(compute);
    ASSERT_EQ(compute->result(), 0);
    for (const char *command : {"ViewResults", "ViewElementSummaryTable", "ViewTimeSeries"})
        EXPECT_EQ(view->issueCommand(QString::fromUtf8(command), 1), 1) << command;

    // The trial's summary opens, and its Graph button the trial's results graph.
    view->issueCommand(QStringLiteral("ViewElementSummaryTable"));
    QorDialog *summary = openDialog("talSubbasinSummary_New", "Upper Cedar @ Upper Cedar_Opt 1_1");
    ASSERT_NE(summary, nullptr);
    click(summary, "talGraph");
    EXPECT_NE(openDialog("PlotDialog", "Upper Cedar -- Opt 1, Trial 1"), nullptr);
    EXPECT_EQ(openDialog("PlotDialog", "Upper Cedar"), nullptr);
}

TEST_F(OptimizationWindows, RunConfigurationRefusesWithTheRunListsMessages) {
    startComputed();
    trigger(QStringLiteral("optimizerRunConfigMenu"));
    QorDialog *config = openDialog("opRunConfigurationDialog");
    ASSERT_NE(config, nullptr);
    auto *name = qobject_cast<QLineEdit *>(config->findItem(QStringLiteral("runConfigRunIdText")));
    EXPECT_EQ(name->text(), QStringLiteral("Opt 1"));
    struct Case {
        const char *name;
        bool basin;
        const char *message;
    };
    const Case cases[] = {
        {"Opt 1", false, "No basin model set in run Opt 1"},
        {"Opt 1", true, nullptr},
        {"opt 1", true, "Run opt 1 already exists."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearMessages();
        if (c.basin)
            clickRowNamed(table(config, "runConfigBasinIdTable"), "Cedar Creek");
        clickRowNamed(table(config, "runConfigPrecipIdTable"), "100-Year Storm");
        clickRowNamed(table(config, "runConfigControlIdTable"), "Storm Day");
        name->setText(QString::fromUtf8(c.name));
        const std::size_t before = manager()->runs().runs().size();
        click(config, "runConfigAddRun");
        if (c.message) {
            EXPECT_EQ(manager()->runs().runs().size(), before);
            EXPECT_TRUE(noticeSaid(answerer, c.message)) << c.message;
        } else {
            EXPECT_EQ(manager()->runs().runs().size(), before + 1);
            // The next name proposed is the next free one.
            EXPECT_EQ(name->text(), QStringLiteral("Opt 2"));
        }
    }
    // Opened from its own command the dialog does not open the manager when it closes.
    click(config, "talClose");
    EXPECT_EQ(openDialog("opControlDialog"), nullptr);
}

TEST_F(OptimizationWindows, ViewsWithoutResultsSayWhy) {
    startComputed();
    OpControlDialog *control = defineRunFromMainWindow();
    ASSERT_NE(control, nullptr);
    for (const char *command : {"opControlViewResultsMenu", "opControlHydrographPlot",
                                "ObjectiveFunctionPlotButton"}) {
        SCOPED_TRACE(command);
        // The same note is not shown twice at once: each is read and closed.
        for (const auto &n : answerer.notices)
            if (n.notice)
                n.notice->close();
        plat::kit::processEvents();
        answerer.notices.clear();
        issue(control, command);
        EXPECT_TRUE(noticeSaid(answerer, "No Computed Results currently available."));
    }
    EXPECT_EQ(openDialog("opResultsDialog"), nullptr);
    // Typing a trial number below 1 puts the current one back.
    QComboBox *trials = combo(control, "opControlTrialPopdown");
    trials->setEditText(QStringLiteral("0"));
    emit trials->activated(trials->currentIndex());
    EXPECT_EQ(trials->currentText(), QStringLiteral("1"));
}

TEST_F(OptimizationWindows, ObjectiveWindowFollowsTheControlSpecificationsWhenAsked) {
    startComputed();
    OpControlDialog *control = defineRunFromMainWindow();
    ASSERT_NE(control, nullptr);
    setUpConstantLossTrial(control);
    click(control, "opControlSaveButton");
    ControlManager *specs = main()->project()->currentControlSpecs();
    ASSERT_NE(specs, nullptr);
    auto field = [control](const char *name) {
        return asTalTextitem(control->findItem(QString::fromUtf8(name)));
    };
    struct Case {
        bool start;
        const char *date, *time, *answer, *sentence, *question;
        const char *shownDate, *shownTime;
    };
    const Case cases[] = {
        {false, "4 June 2026", "00:00", "Cancel",
         "The End Date/Time for the Control Specification has been changed to a later time.",
         "Change the Objective function End Date/Time to this value?", "2 June 2026", "18:00"},
        {true, "1 June 2026", "03:00", "Ok",
         "The Start Date/Time for the Control Specification has been changed to an earlier time.",
         "Change the Objective function Start Date/Time to this value?", "1 June 2026", "03:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sentence);
        answerer.asked.clear();
        answerer.answers = {QString::fromUtf8(c.answer)};
        const DateTime moved(c.date, c.time, kGranularityMinute);
        if (c.start)
            specs->setStart(moved);
        else
            specs->setEnd(moved);
        ASSERT_EQ(answerer.asked.size(), 1u);
        EXPECT_EQ(answerer.asked[0].title, QStringLiteral("OPTIMIZER CONTROL - Objective Function Time"));
        EXPECT_TRUE(answerer.asked[0].labels.contains(QString::fromUtf8(c.sentence)));
        EXPECT_TRUE(answerer.asked[0].labels.contains(QString::fromUtf8(c.question)));
        TalTextitem *date = field(c.start ? "ObjectiveFuncStartDateText" : "ObjectiveFuncEndDateText");
        TalTextitem *time = field(c.start ? "ObjectiveFuncStartTimeText" : "ObjectiveFuncEndTimeText");
        EXPECT_EQ(date->text(), c.shownDate);
        EXPECT_EQ(time->text(), c.shownTime);
        // "No" leaves the window as it was; "Yes" moves the trial's window too.
        const bool taken = std::string(c.answer) == "Ok";
        EXPECT_EQ(date->isModified(), taken);
        BasinOptimizer *trial = manager()->currentTrial();
        EXPECT_EQ((c.start ? trial->startTime() : trial->endTime()) == moved, taken);
    }
}

TEST_F(OptimizationWindows, ADeletedTrialClosesItsWindows) {
    startComputed();
    OpControlDialog *control = defineRunFromMainWindow();
    ASSERT_NE(control, nullptr);
    // A second trial, current; the schematic shows it with its elements.
    click(control, "opControlNewTrialButton");
    ASSERT_EQ(manager()->currentTrialEntry()->number, 2);
    issue(control, "opControlViewSchematicMenu");
    QPointer<OptimizerViewDialog> view;
    for (QorDialog *d : QorDialog::openDialogs())
        if (auto *v = qobject_cast<OptimizerViewDialog *>(d))
            view = v;
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(view->title(), "TAL * Optimizer Schematic -- Upper Cedar");
    EXPECT_EQ(view->domain()->glyphs().size(), 1u); // a headwater subbasin alone

    // A compute of the trial that ended (its objective window is not set: it fails at once)
    // stays open until the trial goes.
    click(control, "opControlOptimizeButton");
    QPointer<OptimizerComputeDialog> compute =
        qobject_cast<OptimizerComputeDialog *>(openDialog("talOptimizerComputeDialog"));
    ASSERT_FALSE(compute.isNull());
    waitForCompute(compute);
    ASSERT_NE(compute->result(), -2);
    ASSERT_TRUE(compute->isOpen());

    issue(control, "opControlEditDeleteTrialMenu");
    QorDialog *remove = openDialog("opDeleteTrialDialog");
    ASSERT_NE(remove, nullptr);
    QTableWidget *trials = table(remove, "opDeleteTrialTable");
    ASSERT_EQ(trials->rowCount(), 2);
    for (int row = 0; row < trials->rowCount(); ++row)
        if (trials->item(row, 2)->text() == QStringLiteral("2"))
            trials->selectRow(row);
    click(remove, "opDeleteTrialDeleteButton");
    EXPECT_EQ(trials->rowCount(), 1);
    plat::kit::processEvents();
    EXPECT_TRUE(view.isNull() || !view->isOpen());
    EXPECT_TRUE(compute.isNull() || !compute->isOpen());
    // The manager went on with the trial left.
    ASSERT_NE(manager()->currentTrialEntry(), nullptr);
    EXPECT_EQ(manager()->currentTrialEntry()->number, 1);
}

TEST_F(OptimizationWindows, DeleteRunAsksForEachRunAndOffersANewOneWhenNoneIsLeft) {
    startComputed();
    OpControlDialog *control = defineRunFromMainWindow();
    ASSERT_NE(control, nullptr);
    issue(control, "opControlEditDeleteRunMenu");
    QorDialog *remove = openDialog("opDeleteRunDialog");
    ASSERT_NE(remove, nullptr);
    QTableWidget *runs = table(remove, "opDeleteRunTable");
    ASSERT_EQ(runs->rowCount(), 1);
    runs->selectRow(0);
    // "Cancel" keeps the run; "Ok" deletes it.
    answerer.answers = {QStringLiteral("Cancel")};
    click(remove, "opDeleteRunDeleteButton");
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].title, QStringLiteral("Delete Optimizer Run"));
    EXPECT_TRUE(answerer.asked[0].labels.contains(
        QStringLiteral("Delete optimization run  Opt 1  and its associated trials?")));
    EXPECT_EQ(runs->rowCount(), 1);
    runs->selectRow(0);
    answerer.answers = {QStringLiteral("Ok")};
    click(remove, "opDeleteRunDeleteButton");
    EXPECT_EQ(runs->rowCount(), 0);
    EXPECT_TRUE(manager()->runs().runs().empty());
    click(remove, "opDeleteRunCloseButton");
    EXPECT_NE(openDialog("opRunConfigurationDialog"), nullptr);
}

TEST(OptimizerPieces, LayoutsHoldTheItemsTheWindowsTake) {
    const QStringList problems = layoutItemProblems();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

TEST(OptimizerPieces, PaddingToAWidth) {
    struct Case {
        const char *text;
        int width, mode;
        const char *padded;
        int result;
    };
    const Case cases[] = {
        {"abc", 6, 1, "  abc ", 0},  // centred: two in front, one behind
        {"abc", 6, 2, "   abc", 0},  // right-aligned
        {"abc", 6, 0, "abc   ", 0},  // left-aligned
        {"abcdefghijklm", 12, 1, "abcdefghijklm", -1}, // too long: unchanged
        {"abc", 6, 7, "abc", 0},     // no such mode: unchanged
    };
    for (const Case &c : cases) {
        std::string text = c.text;
        EXPECT_EQ(padText(text, c.width, c.mode), c.result) << c.text << " " << c.mode;
        EXPECT_EQ(text, c.padded) << c.text << " " << c.mode;
    }
}

TEST(OptimizerPieces, GaugeTakesZeroHundredAndStepsOfMoreThanFive) {
    TalOptimizePercentGauge gauge;
    const int reports[] = {3, 6, 7, 8, 12, 100};
    const int shown[] = {0, 6, 7, 7, 12, 100};
    for (int i = 0; i < 6; ++i) {
        gauge.setPercent(reports[i]);
        EXPECT_EQ(gauge.percent(), shown[i]) << "after " << reports[i];
    }
    gauge.setPercent(0);
    EXPECT_EQ(gauge.percent(), 0);
}

} // namespace
