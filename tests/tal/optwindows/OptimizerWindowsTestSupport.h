// The program on a copy of the example whose Upper Cedar is gauged by the flow that the storm
// run computes there, so that an optimisation of its constant loss rate must find the
// example's own value again; and the gestures of a user in the optimisation windows.
#pragma once

#include "WindowsTestSupport.h"

#include "tal/optimizer/OptimizationManager.h"
#include "tal/optwindows/OptimizerWindows.h"
#include "tal/project/Project.h"
#include "tal/widgets/SmFileChooser.h"
#include "tal/widgets/TalPrinter.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableWidget>

namespace optimizer_windows_test {

class OptimizerFixture : public windows_test::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        const std::string dir = home_ + "/CedarCreek";
        std::string basin = windows_test::readText(dir + "/CedarCreek.basin");
        const std::string downstream = "     Downstream: Cedar Reach\n";
        basin.replace(basin.find(downstream), downstream.size(),
                      downstream + "     Observed Hydrograph Gage: Upper Cedar Flow\n");
        windows_test::writeText(dir + "/CedarCreek.basin", basin);
        windows_test::writeText(dir + "/CedarCreek.gage",
                                "Gage: Upper Cedar Flow\n"
                                "     Gage Type: Flow\n"
                                "     Local to Project: YES\n"
                                "     Pathname: //UPPER CEDAR/FLOW/01JUN2026/15MIN/STORM RUN/\n"
                                "End:\n");
    }

    void TearDown() override {
        if (tal::PrinterChooser::exists())
            delete tal::PrinterChooser::instance();
        ProgramFixture::TearDown();
    }

    // The program on the project with the storm run computed: its flow at Upper Cedar is the
    // observed flow of the trials.
    void startComputed() {
        start(project_);
        tal::Project *project = main()->project();
        ASSERT_NE(project, nullptr);
        ASSERT_EQ(project->selectRun("Storm Run"), 0);
        ASSERT_EQ(project->computeRun(1), 0);
    }

    static tal::OptimizationManager *manager() { return tal::currentOptimizationManager(); }

    static void click(QWidget *window, const char *button) {
        auto *b = window->findChild<QAbstractButton *>(QString::fromUtf8(button));
        ASSERT_NE(b, nullptr) << button;
        ASSERT_TRUE(b->isEnabled()) << button;
        b->click();
    }

    static void issue(tal::QorDialog *dialog, const char *command) {
        ASSERT_NE(dialog->commandSpace(), nullptr);
        dialog->commandSpace()->issue(QString::fromUtf8(command));
    }

    // Chooses the entry as a user does: the pop-down tells its window.
    static void choose(QComboBox *combo, const std::string &text) {
        ASSERT_NE(combo, nullptr) << text;
        const int index = combo->findText(QString::fromStdString(text));
        ASSERT_GE(index, 0) << text;
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    static QComboBox *combo(QWidget *window, const char *name) {
        return window->findChild<QComboBox *>(QString::fromUtf8(name));
    }

    static QTableWidget *table(QWidget *window, const char *name) {
        return window->findChild<QTableWidget *>(QString::fromUtf8(name));
    }

    static void clickRowNamed(QTableWidget *t, const std::string &name) {
        ASSERT_NE(t, nullptr);
        for (int row = 0; row < t->rowCount(); ++row)
            if (t->item(row, 0) && t->item(row, 0)->text().toStdString() == name) {
                emit t->cellClicked(row, 0);
                return;
            }
        FAIL() << "no row " << name;
    }

    // Defines "Opt 1" of the example's models from the main window; the manager opens.
    tal::OpControlDialog *defineRunFromMainWindow() {
        trigger(QStringLiteral("optimizerControlMenu"));
        tal::QorDialog *config = openDialog("opRunConfigurationDialog");
        EXPECT_NE(config, nullptr);
        if (!config)
            return nullptr;
        clickRowNamed(table(config, "runConfigBasinIdTable"), "Cedar Creek");
        clickRowNamed(table(config, "runConfigPrecipIdTable"), "100-Year Storm");
        clickRowNamed(table(config, "runConfigControlIdTable"), "Storm Day");
        click(config, "runConfigOKButton");
        return qobject_cast<tal::OpControlDialog *>(openDialog("opControlDialog"));
    }

    // The first row of the manager's table: Upper Cedar's constant loss rate from 0.3 in/hr
    // over the storm's window.
    void setUpConstantLossTrial(tal::OpControlDialog *control) {
        QTableWidget *t = control->table();
        choose(qobject_cast<QComboBox *>(t->cellWidget(0, 0)), "Upper Cedar");
        choose(qobject_cast<QComboBox *>(t->cellWidget(0, 1)), "Constant Loss Rate");
        t->item(0, 4)->setText(QStringLiteral("0.3"));
        for (const auto &[item, text] : {std::pair{"ObjectiveFuncStartDateText", "1 June 2026"},
                                         {"ObjectiveFuncStartTimeText", "06:00"},
                                         {"ObjectiveFuncEndDateText", "2 June 2026"},
                                         {"ObjectiveFuncEndTimeText", "18:00"}}) {
            auto *field = qobject_cast<QLineEdit *>(control->findItem(QString::fromUtf8(item)));
            ASSERT_NE(field, nullptr) << item;
            field->setText(QString::fromUtf8(text));
            field->setModified(true);
            emit field->textEdited(field->text());
        }
        choose(combo(control, "ObjectiveFunctionType"), "Peak-Weighted RMS Error");
        choose(combo(control, "opControlSearchMethod"), "Nelder Mead");
    }

    // Lets the event loop run until the compute dialog has ended its search.
    static void waitForCompute(tal::OptimizerComputeDialog *dialog) {
        QElapsedTimer clock;
        clock.start();
        while (dialog && dialog->result() == -2 && clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
};

} // namespace optimizer_windows_test
