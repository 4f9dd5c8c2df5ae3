// The run's message log as a user reaches it: View Log of the compute dialog after the example's
// run, its header and messages, the scroll bars by the number and width of the messages, and
// its print.
#include "WindowsTestSupport.h"

#include "tal/app/RunLogDialog.h"
#include "tal/app/RunWindows.h"
#include "tal/core/Messages.h"
#include "tal/widgets/SmFileChooser.h"
#include "tal/widgets/TalPrinter.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QTest>

#include <filesystem>

using namespace tal;

namespace {

namespace fs = std::filesystem;

class RunLog : public windows_test::ProgramFixture {
protected:
    // Searches every open dialog; the result is null when no log window is open.
    static RunLogDialog *openLog() {
        RunLogDialog *found = nullptr;
        for (QorDialog *d : QorDialog::openDialogs())
            if (auto *l = qobject_cast<RunLogDialog *>(d))
                found = found ? nullptr : l; // more than one is a fault: none found
        return found;
    }
    // The log's text pane, found by its object name; null if it is missing or is not a
    // QPlainTextEdit.
    static QPlainTextEdit *view(RunLogDialog *log) {
        return qobject_cast<QPlainTextEdit *>(log->findItem(QStringLiteral("errorProcessorText")));
    }
    // Computes the example's run from the Run Manager; the compute dialog once it has ended.
    ComputeDialog *computeExample() {
        trigger(QStringLiteral("toolsSimManagerMenu"));
        auto *manager = qobject_cast<RunManagerDialog *>(openDialog("runManagerDialog"));
        // EXPECT rather than ASSERT, since gtest's ASSERT macros work only in functions that
        // return void.
        EXPECT_NE(manager, nullptr);
        if (!manager)
            return nullptr;
        manager->selectRun("Storm Run");
        manager->commandSpace()->issue(QStringLiteral("runManagerCompute"));
        ComputeDialog *compute = nullptr;
        for (QorDialog *d : QorDialog::openDialogs())
            if (auto *c = qobject_cast<ComputeDialog *>(d))
                compute = c;
        EXPECT_NE(compute, nullptr);
        if (compute) {
            // result() stays -2 until the compute ends; the wait gives it up to 60000 ms.
            EXPECT_TRUE(QTest::qWaitFor([&] { return compute->result() != -2; }, 60000));
        }
        return compute;
    }
};

TEST_F(RunLog, ViewLogShowsTheComputesMessagesUnderTheRunsHeader) {
    start(project_);
    ComputeDialog *compute = computeExample();
    ASSERT_NE(compute, nullptr);
    // 0 is a successful compute.
    ASSERT_EQ(compute->result(), 0);
    // The messages posted by the compute, read before the log opens, make up the expected text.
    const std::vector<std::string> messages = messageList();
    ASSERT_FALSE(messages.empty());
    auto *viewLog = qobject_cast<QAbstractButton *>(compute->findItem(QStringLiteral("talViewLog")));
    ASSERT_NE(viewLog, nullptr);
    ASSERT_TRUE(viewLog->isEnabled());
    QTest::mouseClick(viewLog, Qt::LeftButton);
    RunLogDialog *log = openLog();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->windowTitle(), QStringLiteral("Log for Run Storm Run"));
    // Midnight is the end of the day before, as the summary file writes it.
    const std::pair<const char *, const char *> header[] = {
        {"ProjectName", "CedarCreek"},          {"RunName", "Storm Run"},
        {"SimulationStartTime", "31May26 2400"}, {"SimulationEndTime", "02Jun26 2400"},
        {"BasinName", "Cedar Creek"},           {"PrecipitationName", "100-Year Storm"},
        {"ControlName", "Storm Day"}};
    for (const auto &[key, shown] : header)
        EXPECT_EQ(log->value(key), QString::fromUtf8(shown)) << key;
    // The execution time varies from run to run, so only its presence is checked.
    EXPECT_FALSE(log->value("ExecutionTime").isEmpty());
    // Every message of the compute, in the order posted, one a line.
    QString expected;
    for (const std::string &m : messages)
        expected += QString::fromStdString(m) + QLatin1Char('\n');
    EXPECT_EQ(view(log)->toPlainText(), expected);
    // The log's logText value holds the same text as its pane.
    EXPECT_EQ(log->value("logText"), expected);
    EXPECT_TRUE(log->findItem(QStringLiteral("talPrint"))->isEnabled());

    // Pressed again, the log is made anew: still one window.
    QTest::mouseClick(viewLog, Qt::LeftButton);
    // Runs pending events so the window made by the second press has settled before the check.
    plat::kit::processEvents();
    EXPECT_NE(openLog(), nullptr);
}

TEST_F(RunLog, ScrollBarsFollowTheCountAndWidthOfTheMessages) {
    start(project_);
    // 40 and 39 characters lie on either side of the width at which the cases expect a horizontal
    // bar.
    const std::string wide(40, 'w'), narrow(39, 'n');
    const struct Case {
        std::vector<std::string> messages;
        bool print, verticalShown, verticalEnabled, horizontal;
        const char *text;
    } cases[] = {
        {{}, false, false, false, false, "No messages produced during compute.\n"},
        {std::vector<std::string>(8, "line"), true, true, false, false, nullptr},
        {std::vector<std::string>(9, "line"), true, true, true, false, nullptr},
        {{narrow}, true, true, false, false, nullptr},
        {{wide}, true, true, false, true, nullptr},
    };
    for (const Case &c : cases) {
        // Each case starts from an empty message list and sees only its own messages.
        clearMessages();
        for (const std::string &m : c.messages)
            postMessage(m, kSeverityListLine, kMessageList);
        // Opened directly with the main window as parent, with no compute dialog in between.
        RunLogDialog *log = openRunLog(main());
        const std::string label = std::to_string(c.messages.size()) + " messages";
        QPlainTextEdit *text = view(log);
        EXPECT_EQ(log->findItem(QStringLiteral("talPrint"))->isEnabled(), c.print) << label;
        EXPECT_EQ(text->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn, c.verticalShown) << label;
        if (c.verticalShown) {
            EXPECT_EQ(text->verticalScrollBar()->isEnabled(), c.verticalEnabled) << label;
        }
        EXPECT_EQ(text->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn, c.horizontal)
            << label << " of " << (c.messages.empty() ? 0 : c.messages[0].size());
        if (c.text) {
            EXPECT_EQ(text->toPlainText(), QString::fromUtf8(c.text));
        } else {
            // One newline for each message.
            EXPECT_EQ(text->toPlainText().count(QLatin1Char('\n')),
                      static_cast<int>(c.messages.size()));
        }
        // Only the newest log is open.
        EXPECT_EQ(openLog(), log);
    }
}

TEST_F(RunLog, PrintsTheHeaderAndTheMessages) {
    start(project_);
    ComputeDialog *compute = computeExample();
    ASSERT_NE(compute, nullptr);
    const std::string file = home_ + "/log.ps";
    // The chooser is set to print PostScript to a file before Print is pressed, so the output can
    // be read back.
    auto *chooser = PrinterChooser::instance();
    chooser->command("File");
    chooser->command("PostScript");
    chooser->setFileName(file);
    RunLogDialog *log = openRunLog(compute);
    QTest::mouseClick(qobject_cast<QAbstractButton *>(log->findItem(QStringLiteral("talPrint"))),
                      Qt::LeftButton);
    PrinterChooserWindow *dialog = chooser->window();
    ASSERT_TRUE(dialog->isVisible());
    // Ok in the chooser prints and closes it.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Ok")), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(log->printError(), "");
    const std::string printed = windows_test::readText(file);
    // A PostScript file starts with %!PS.
    EXPECT_EQ(printed.substr(0, 4), "%!PS");
    // The title, the header with the run's window, and the compute's notes.
    for (const char *shown : {"Message Log for Run \"Storm Run\"", "Project: CedarCreek",
                              "Start of Run: 31May26 2400", "NOTE:  "})
        EXPECT_NE(printed.find(shown), std::string::npos) << shown;
    // Deletes the chooser instance that was set up for file output in this test.
    delete PrinterChooser::instance();
}

} // namespace
