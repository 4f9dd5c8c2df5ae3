// The result windows of the computed Cedar Creek example, driven through their named items:
// what they show against the run's summary file and figures worked out by hand, the element
// menus, a recompute, a closed basin model, and the printed summary.
#include "ExampleRunTest.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/Subbasin.h"
#include "tal/methods/SCSCurveNumberLoss.h"
#include "tal/project/Project.h"
#include "tal/results/ElementTSSummary.h"
#include "tal/results/GlobalSummary.h"
#include "tal/results/ObservedHydrographSummary.h"
#include "tal/results/ResultsMenu.h"
#include "tal/results/SmaTSSummary.h"
#include "tal/widgets/ElementWindows.h"
#include "tal/widgets/TalOptionMenu.h"
#include "platform/kit/Notices.h"
#include "tal/widgets/SmFileChooser.h"
#include "tal/widgets/TalPrinter.h"
#include "tal/widgets/talGlobal.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>

#include <cmath>
#include <fstream>
#include <set>

namespace {

using tal::QorDialog;

// The example's drainage areas (square miles): the outlet drains all four subbasins.
constexpr double kOutletArea = 12.5 + 8.2 + 5.4 + 3.1;
// A two-day run in 15-minute steps: one row at the start and one at every step.
constexpr int kRows = 2 * 24 * 4 + 1;

// Adds printing helpers to the shared fixture. The printer chooser is a single shared object that
// outlives one window, so this fixture's TearDown deletes it before the base TearDown removes the
// dialogs, the project and the scratch home.
class ResultWindowsTest : public ExampleRunTest {
protected:
    // Runs the program named by PDFTOTEXT on the file, waits up to 30 seconds, and returns what it
    // wrote to standard output. Without the macro it returns an empty string, so every text check
    // that uses it sits inside the same #ifdef.
    std::string pdfText(const std::string &path) {
#ifdef PDFTOTEXT
        QProcess p;
        // "-layout" keeps each printed row on one text line, so a name and its numbers can be
        // found in the same text. The trailing "-" sends the text to standard output, which is
        // read below.
        p.start(PDFTOTEXT, {"-layout", QString::fromStdString(path), "-"});
        p.waitForFinished(30000);
        return p.readAllStandardOutput().toStdString();
#else
        (void)path;
        return {};
#endif
    }
    // Must run before a window's print(). It sets the shared chooser to write a PDF file at the
    // given path by issuing the same command names that its "File" and "PDF" toggles carry.
    void printToPdf(const std::string &path) {
        tal::PrinterChooser *chooser = tal::PrinterChooser::instance();
        chooser->command("File");
        chooser->command("PDF");
        chooser->setFileName(path);
    }
    // The chooser is deleted only when exists() reports one. This leaves each test with no
    // chooser, which the print-dialog test relies on when it checks exists() after clicking Print.
    void TearDown() override {
        if (tal::PrinterChooser::exists())
            delete tal::PrinterChooser::instance();
        ExampleRunTest::TearDown();
    }
};

TEST_F(ResultWindowsTest, GlobalSummaryShowsTheSummaryFile) {
    // The view functions return the base dialog type. qobject_cast yields null if the window is of
    // another kind, and the ASSERT then catches it.
    auto *window = qobject_cast<tal::GlobalSummary *>(tal::viewGlobalSummary());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    const tal::ResultTableModel *model = window->textModel();
    // No element has a rating table: no stage column.
    ASSERT_EQ(model->columnCount(), 5);
    // Headings carry an embedded newline: the name on the first line and the unit on the second.
    EXPECT_EQ(model->heading(1), "Peak Discharge\n(CFS)");
    ASSERT_EQ(model->rowCount(), static_cast<int>(sum_.size()));
    // Eight distinct element names were parsed from the summary file, and the window shows exactly
    // those rows, matched by name rather than by order.
    ASSERT_EQ(sum_.size(), 8u);
    for (int r = 0; r < model->rowCount(); ++r) {
        const std::string name = model->cellText(r, 0);
        ASSERT_TRUE(sum_.count(name)) << name;
        const SumRow &row = sum_[name];
        EXPECT_EQ(model->cellText(r, 1), row.peak) << name;
        // The window joins the converted date and the time with two spaces. For example, "01Jun26"
        // becomes "01 Jun 26", followed by two spaces and the file's time text.
        EXPECT_EQ(model->cellText(r, 2), windowDate(row.date) + "  " + row.time) << name;
        EXPECT_EQ(model->cellText(r, 3), row.volume) << name;
        // The area is compared as a number, because the window always formats it with three
        // decimals while the file's text may use other digits.
        EXPECT_DOUBLE_EQ(std::stod(model->cellText(r, 4)), std::stod(row.area)) << name;
    }
    // The area always with three decimals: the outlet's is the four subbasins' sum.
    EXPECT_EQ(model->cellText(model->rowCount() - 1, 0), "Outlet");
    // 12.5 + 8.2 + 5.4 + 3.1 = 29.2, shown with three decimals as "29.200".
    EXPECT_EQ(model->cellText(model->rowCount() - 1, 4), "29.200");
    // A repeated request must return the same pointer, not open a second window.
    EXPECT_EQ(tal::viewGlobalSummary(), window) << "a second request raises the open window";
    // values() holds item texts keyed by item name, and printing works from these rather than from
    // the widgets.
    EXPECT_EQ(window->values().texts.at("RunName"), "Storm Run");
    EXPECT_EQ(window->values().texts.at("BasinName"), "Cedar Creek");
}

TEST_F(ResultWindowsTest, OutletSummaryShowsPeakTimeVolumeAndDepth) {
    auto *window = qobject_cast<tal::SinkSummary *>(tal::viewElementSummary("Outlet"));
    ASSERT_NE(window, nullptr);
    const SumRow &row = sum_.at("Outlet");
    EXPECT_EQ(window->itemText("PeakDischargeText"), row.peak);
    EXPECT_EQ(window->itemText("DischargeDateTimeText"), windowDate(row.date) + "  " + row.time);
    // The element name appears in the title instead, so this item stays empty on screen.
    EXPECT_EQ(window->itemText("SinkName"), "");
    EXPECT_EQ(window->windowTitle().toStdString(), "Summary Results for Sink: Outlet");
    // Depth first (the layout's choice): the volume over the drainage area, in inches.
    ASSERT_EQ(window->depthSelected(), 1);
    const double volume = std::stod(row.volume); // acre-feet
    // Acre-feet × 43560 gives cubic feet, and square miles × 2.78784e7 gives square feet; their
    // ratio is a depth in feet, and × 12 turns it into inches. For example, 1000 ac-ft over 29.2
    // mi² gives 4.356e7 / 8.1405e8 ≈ 0.0535 ft ≈ 0.642 in.
    const double inches = volume * 43560.0 / (kOutletArea * 2.78784e7) * 12.0;
    // The tolerance allows for the rounding of both the displayed depth and the file's volume
    // text.
    EXPECT_NEAR(std::stod(window->itemText("DischargeText")), inches, 0.006);
    EXPECT_EQ(window->itemText("SinkUnit1"), "(IN)");
    // The radio button named AreaControlToggle picks volume. Clicking it sets depthSelected to 0
    // and shows the file's volume text exactly, with acre-feet as the unit.
    auto *volumeToggle = window->findChild<QRadioButton *>("AreaControlToggle");
    ASSERT_NE(volumeToggle, nullptr);
    volumeToggle->click();
    EXPECT_EQ(window->depthSelected(), 0);
    EXPECT_EQ(window->itemText("DischargeText"), row.volume);
    EXPECT_EQ(window->itemText("SinkUnit1"), "(AC-FT)");
    // No observed gage, no rating table.
    EXPECT_FALSE(window->findItem("ObservedHydrographContainer")->isVisibleTo(window));
    // A hidden section is left out of values(), which is why the printed outlet summary later has
    // no observed section.
    EXPECT_EQ(window->values().count("ObservedHydrographContainer"), 0u);
    EXPECT_FALSE(window->findItem("ElevationLabel")->isEnabled());
    EXPECT_EQ(tal::viewElementSummary("Outlet"), window);
}

TEST_F(ResultWindowsTest, ReachTableHasARowForEveryStep) {
    auto *window = qobject_cast<tal::ReachTSSummary *>(tal::viewTimeSeries("Cedar Reach"));
    ASSERT_NE(window, nullptr);
    const tal::SeriesTableModel *model = window->seriesModel();
    ASSERT_EQ(model->columnCount(), 4); // date, time, inflow, outflow
    // kRows is 2·24·4 + 1 = 193: the start row plus one row for each of 192 steps.
    ASSERT_EQ(model->rowCount(), kRows);
    // The run starts at midnight, which is 2400 of the day that ends.
    EXPECT_EQ(model->cellText(0, 0), "31 May 26");
    EXPECT_EQ(model->cellText(0, 1), "2400");
    EXPECT_EQ(model->cellText(1, 0), "01 Jun 26");
    EXPECT_EQ(model->cellText(1, 1), "0015");
    // The run ends at midnight: 2400 of the day that ends.
    EXPECT_EQ(model->cellText(kRows - 1, 0), "02 Jun 26");
    EXPECT_EQ(model->cellText(kRows - 1, 1), "2400");
    // The largest outflow of the table is the peak of the summary file.
    double peak = 0;
    // The strict ">" keeps the first row of a tie, so the time of peakRow is the first time the
    // peak occurs, which must match the summary file's time.
    int peakRow = 0;
    for (int r = 0; r < kRows; ++r)
        if (std::stod(model->cellText(r, 3)) > peak)
            peak = std::stod(model->cellText(r, 3)), peakRow = r;
    EXPECT_DOUBLE_EQ(peak, std::stod(sum_.at("Cedar Reach").peak));
    EXPECT_EQ(model->cellText(peakRow, 1), sum_.at("Cedar Reach").time);
    // Printing covers all 193 rows, not only those visible on screen.
    EXPECT_EQ(window->table()->printRowCount(), kRows);
    auto *menu = window->elementMenu();
    ASSERT_NE(menu, nullptr);
    // The menu offers only the elements of the window's kind, and the example has this one reach.
    EXPECT_EQ(menu->count(), 1);
    EXPECT_EQ(menu->selectedText(), "Cedar Reach");
    EXPECT_EQ(window->windowTitle().toStdString(), "Time-Series Table for Reach: Cedar Reach");
}

TEST_F(ResultWindowsTest, JunctionTableSumsItsInflows) {
    auto *window = qobject_cast<tal::JunctionTSSummary *>(tal::viewTimeSeries("Forks Junction"));
    ASSERT_NE(window, nullptr);
    // Three elements flow into the junction: the reach and two subbasins.
    ASSERT_EQ(window->upstreamCount(), 3);
    const tal::SeriesTableModel *model = window->seriesModel();
    ASSERT_EQ(model->columnCount(), 6); // date, time, three inflows, outflow
    for (int c = 2; c < 5; ++c)
        EXPECT_EQ(model->heading(c).rfind("Inflow (CFS)\n", 0), 0u) << model->heading(c);
    std::set<std::string> upstream;
    for (int c = 2; c < 5; ++c)
        upstream.insert(model->heading(c).substr(13));
    // A set is compared so the order of the inflow columns does not matter.
    EXPECT_EQ(upstream, (std::set<std::string>{"Cedar Reach", "Pine Fork", "Mill Run"}));
    // Every 17th row is sampled: rows 0, 17, …, 187, which is 12 of the 193 rows. Three rounded
    // inflows and one rounded outflow, each off by at most half a unit, can differ by at most 2.0
    // in total.
    for (int r = 0; r < model->rowCount(); r += 17) {
        double inflow = 0;
        for (int c = 2; c < 5; ++c)
            inflow += std::stod(model->cellText(r, c));
        // Flows above 1000 cfs keep five significant digits: each is within half a unit.
        EXPECT_NEAR(std::stod(model->cellText(r, 5)), inflow, 2.0) << "row " << r;
    }
}

TEST_F(ResultWindowsTest, SubbasinTableSwitchesThroughTheMenu) {
    auto *window = qobject_cast<tal::SubbasinTSSummary *>(tal::viewTimeSeries("Upper Cedar"));
    ASSERT_NE(window, nullptr);
    const tal::SeriesTableModel *model = window->seriesModel();
    // Column 7, the last, holds the outflow used for the peak below.
    ASSERT_EQ(model->columnCount(), 8);
    EXPECT_EQ(model->heading(2), "Precip\n(IN)");
    // The first row's depths are the start of the series: empty.
    EXPECT_EQ(model->cellText(0, 2), "");
    // Precipitation, loss and excess with two decimals.
    const std::string precip = model->cellText(40, 2);
    ASSERT_NE(precip.find('.'), std::string::npos);
    // The number of characters after the decimal point: for "0.12", 4 − 1 − 1 = 2.
    EXPECT_EQ(precip.size() - precip.find('.') - 1, 2u);
    // Loss plus excess is the precipitation of every step.
    for (int r = 1; r < model->rowCount(); r += 11)
        EXPECT_NEAR(std::stod(model->cellText(r, 3)) + std::stod(model->cellText(r, 4)),
                    std::stod(model->cellText(r, 2)), 0.011)
            << "row " << r;
    auto *menu = window->elementMenu();
    // The menu lists the four subbasins, with the current one first.
    ASSERT_EQ(menu->count(), 4);
    EXPECT_EQ(menu->textAt(0), "Upper Cedar");
    // Choosing an element reuses the same window. Its title, values() and the model fetched before
    // all change to Mill Run, which is why the model pointer read earlier is still used below.
    window->chooseElement("Mill Run");
    EXPECT_EQ(window->elementName(), "Mill Run");
    EXPECT_EQ(window->windowTitle().toStdString(), "Time-Series Table for Subbasin: Mill Run");
    EXPECT_EQ(window->values().texts.at("OptionName"), "Mill Run");
    double peak = 0;
    for (int r = 0; r < model->rowCount(); ++r)
        peak = std::max(peak, std::stod(model->cellText(r, 7)));
    EXPECT_DOUBLE_EQ(peak, std::stod(sum_.at("Mill Run").peak));
    // A name that is no element changes nothing.
    window->chooseElement("No Such Subbasin");
    EXPECT_EQ(window->elementName(), "Mill Run");
}

TEST_F(ResultWindowsTest, ReservoirOnAStorageOutflowCurveHasNoElevations) {
    auto *window = qobject_cast<tal::ReservoirTSSummary *>(tal::viewTimeSeries("Cedar Lake"));
    ASSERT_NE(window, nullptr);
    const tal::SeriesTableModel *model = window->seriesModel();
    // Five columns, with storage in column 2 and inflow in column 3; a reservoir on a
    // storage-outflow curve has no elevation column.
    ASSERT_EQ(model->columnCount(), 5);
    EXPECT_EQ(model->heading(2), "Storage\n(AC-FT)");
    EXPECT_EQ(model->heading(3), "Inflow\n(CFS)");
    auto *summary = qobject_cast<tal::ReservoirSummary *>(tal::viewElementSummary("Cedar Lake"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->itemText("PeakOutflowText"), sum_.at("Cedar Lake").peak);
    // The lake's outflow is the sink's inflow.
    EXPECT_EQ(summary->itemText("PeakOutflowText"), sum_.at("Outlet").peak);
    double storage = 0;
    for (int r = 0; r < model->rowCount(); ++r)
        storage = std::max(storage, std::stod(model->cellText(r, 2)));
    // An exact double comparison, which holds only if the summary and the table format the peak
    // storage with the same digits.
    EXPECT_DOUBLE_EQ(std::stod(summary->itemText("PeakStorageText")), storage);
}

TEST_F(ResultWindowsTest, ARecomputeRefreshesAndAClosedBasinClosesTheWindows) {
    // A QPointer becomes null when its object is destroyed, so the checks at the end can see that
    // a window is gone without touching freed memory.
    QPointer<QorDialog> summary = tal::viewElementSummary("Outlet");
    QPointer<QorDialog> table = tal::viewTimeSeries("Pine Fork");
    QPointer<QorDialog> global = tal::viewGlobalSummary();
    ASSERT_TRUE(summary && table && global);
    const std::string before = sum_.at("Outlet").peak;
    auto *pine = dynamic_cast<tal::Subbasin *>(project_->currentBasinModel()->getElement("Pine Fork"));
    auto *scs = dynamic_cast<tal::SCSCurveNumberLoss *>(pine->lossRate());
    ASSERT_NE(scs, nullptr);
    // The curve number is set from text and returns 0 when accepted. Any change in the outlet's
    // peak then shows that the recompute used the new value.
    ASSERT_EQ(scs->setCurveNumber("92"), 0);
    ASSERT_EQ(project_->computeRun(1), 0);
    // Re-reading overwrites each element's row in sum_ by name, with the new run's figures.
    readSummaryFile();
    ASSERT_NE(sum_.at("Outlet").peak, before);
    auto *sink = qobject_cast<tal::SinkSummary *>(summary.data());
    // The windows opened before the recompute show the new peak without being reopened.
    EXPECT_EQ(sink->itemText("PeakDischargeText"), sum_.at("Outlet").peak);
    auto *globalSummary = qobject_cast<tal::GlobalSummary *>(global.data());
    const auto *model = globalSummary->textModel();
    EXPECT_EQ(model->cellText(model->rowCount() - 1, 1), sum_.at("Outlet").peak);

    // Closing the basin model must destroy every result window opened for it.
    project_->closeBasinModel();
    QApplication::processEvents();
    // Objects passed to deleteLater are destroyed only when DeferredDelete events are sent, and
    // processEvents outside a running event loop does not send them; this call forces the
    // deletions before the QPointers are checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(summary);
    EXPECT_FALSE(table);
    EXPECT_FALSE(global);
}

TEST_F(ResultWindowsTest, SubbasinSummaryShowsTheStormDepths) {
    auto *window = qobject_cast<tal::SubbasinSummary *>(tal::viewElementSummary("Upper Cedar"));
    ASSERT_NE(window, nullptr);
    // The storm puts 6 inches on every subbasin; what is not excess is loss.
    EXPECT_EQ(window->itemText("PrecipText"), "6.00");
    EXPECT_EQ(window->itemText("ExcessText"), sum_.at("Upper Cedar").excess);
    EXPECT_NEAR(std::stod(window->itemText("LossText")) + std::stod(window->itemText("ExcessText")),
                6.0, 0.0051);
    EXPECT_EQ(window->itemText("PeakDischargeText"), sum_.at("Upper Cedar").peak);
    EXPECT_EQ(window->itemText("SbUnit4"), "(IN)");
    // Not a soil-moisture loss: no balance section, on screen or in print.
    EXPECT_FALSE(window->findItem("SMAContainer")->isVisibleTo(window));
    EXPECT_EQ(window->values().count("SMAContainer"), 0u);
    // The summary's element menu is a child widget named ControlMenu, holding the four subbasins.
    auto *menu = window->findChild<tal::TalControlOptionMenu *>("ControlMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->count(), 4);
    EXPECT_EQ(menu->selectedText(), "Upper Cedar");
    window->chooseElement("Lake Shore");
    EXPECT_EQ(window->windowTitle().toStdString(), "Summary Results for Subbasin: Lake Shore");
    EXPECT_EQ(window->itemText("ExcessText"), sum_.at("Lake Shore").excess);
    // On screen the name stays blank because it is in the title, but values() carries it for
    // printing.
    EXPECT_EQ(window->itemText("SubbasinName"), "");
    EXPECT_EQ(window->values().at("SubbasinName"), "Lake Shore");
}

TEST_F(ResultWindowsTest, KindsWithoutWindowsAndUnknownNamesOpenNothing) {
    // An unknown name opens nothing and returns null for both kinds of window.
    EXPECT_EQ(tal::viewElementSummary("No Such Element"), nullptr);
    EXPECT_EQ(tal::viewTimeSeries("No Such Element"), nullptr);
    // Kind numbers map to dialog class names, and a kind with no summary window maps to an empty
    // name.
    EXPECT_EQ(tal::elementSummaryDialogName(7), "");
    EXPECT_EQ(tal::timeSeriesDialogName(9), "talSubbasinTSSummary");
}

TEST_F(ResultWindowsTest, SmaTableWithoutSoilMoistureSubbasins) {
    auto *window = qobject_cast<tal::SmaTSSummary *>(tal::viewSmaTimeSeries());
    ASSERT_NE(window, nullptr);
    // With no soil-moisture subbasin there is no current subbasin, so there are no rows and the
    // title ends after the colon.
    EXPECT_EQ(window->currentSubbasin(), "");
    EXPECT_EQ(window->seriesModel()->rowCount(), 0);
    EXPECT_EQ(window->windowTitle().toStdString(),
              "Soil Moisture Accounting Table for Subbasin: ");
    // The standard layout: date, time and nine series, whatever the options hold.
    EXPECT_EQ(window->seriesModel()->columnCount(), 11);
    // The soil-moisture subbasin summary likewise opens nothing.
    EXPECT_EQ(tal::viewSmaSubbasinSummary(), nullptr);
}

TEST_F(ResultWindowsTest, SmaConfigurationChoosesTheUserDefinedColumns) {
    // The table options are one shared object, returned by reference. They are saved here and
    // restored at the end so that later tests see the defaults.
    tal::SmaTSSummaryOptions saved = tal::smaSeriesTableOptions();
    auto *window = qobject_cast<tal::SmaTSSummary *>(tal::viewSmaTimeSeries());
    ASSERT_NE(window, nullptr);
    // issue() returns 1 when the command was handled. This command switches the window to the
    // user-defined layout, which at first holds the default nine series.
    ASSERT_EQ(window->commandSpace()->issue("smaEdit_UserDefTable"), 1);
    EXPECT_EQ(window->standardLayout(), 0);
    EXPECT_EQ(window->seriesModel()->columnCount(), 11); // the defaults: nine series
    ASSERT_EQ(window->commandSpace()->issue("smaEdit_ConfigTable"), 1);
    // The configuration dialog is looked up among the open dialogs by its class name.
    QorDialog *config = tal::findOpenDialog("talSmaTSSummaryConfigDialog", " ", 0);
    ASSERT_NE(config, nullptr);
    // Each column has a toggle whose name starts with "smaOpt_"; only precipitation and total ET
    // are left checked.
    for (auto *toggle : config->findChildren<QAbstractButton *>())
        if (toggle->objectName().startsWith("smaOpt_"))
            toggle->setChecked(toggle->objectName() == "smaOpt_Preciptation" ||
                               toggle->objectName() == "smaOpt_TotalET");
    // Reset then Cancel changes nothing.
    config->commandSpace()->issue("talSmaTSSConfigResetButton");
    // Reset brings back the default choices, so the groundwater outflow toggle is checked again.
    EXPECT_TRUE(qobject_cast<QAbstractButton *>(config->findItem("smaOpt_GW2Outflow"))->isChecked());
    config->commandSpace()->issue("talSmaTSSConfigCancelButton");
    // Cancel leaves the shared options untouched, and total ET is still off.
    EXPECT_EQ(tal::smaSeriesTableOptions().showTotalEt, 0);

    window->commandSpace()->issue("smaEdit_ConfigTable");
    // The dialog is looked up again instead of reusing the earlier pointer, since Cancel may have
    // closed and deleted it.
    config = tal::findOpenDialog("talSmaTSSummaryConfigDialog", " ", 0);
    ASSERT_NE(config, nullptr);
    for (auto *toggle : config->findChildren<QAbstractButton *>())
        if (toggle->objectName().startsWith("smaOpt_"))
            toggle->setChecked(toggle->objectName() == "smaOpt_Preciptation" ||
                               toggle->objectName() == "smaOpt_TotalET");
    // OK applies the two choices: date and time plus two series gives 4 columns.
    config->commandSpace()->issue("talSmaTSSConfigOKButton");
    const tal::SeriesTableModel *model = window->seriesModel();
    ASSERT_EQ(model->columnCount(), 4);
    EXPECT_EQ(model->heading(2), "Precip\n(IN)");
    EXPECT_EQ(model->heading(3), "Total ET\n(IN)");
    // The standard layout brings back all eleven columns in the same model, whatever the options
    // hold.
    window->setStandardLayout(1);
    EXPECT_EQ(model->columnCount(), 11);
    tal::smaSeriesTableOptions() = saved;
}

TEST_F(ResultWindowsTest, PrintedGlobalSummaryHoldsTheNumbers) {
    QorDialog *window = tal::viewGlobalSummary();
    ASSERT_NE(window, nullptr);
    const std::string pdf = home_ + "/global.pdf";
    printToPdf(pdf);
    // The window prints through the chooser settings made by printToPdf just above.
    window->print();
    auto *global = qobject_cast<tal::GlobalSummary *>(window);
    // printStatus() is 0 on success; otherwise printError() holds the reason and is shown with the
    // failure.
    ASSERT_EQ(global->printStatus(), 0) << global->printError();
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string text = pdfText(pdf);
#ifdef PDFTOTEXT
    EXPECT_NE(text.find("Global Summary Results for Run \"Storm Run\""), std::string::npos) << text;
    for (const char *name : {"Outlet", "Cedar Lake", "Upper Cedar"}) {
        const SumRow &row = sum_.at(name);
        EXPECT_NE(text.find(name), std::string::npos) << name;
        EXPECT_NE(text.find(row.peak), std::string::npos) << name << "\n" << text;
        EXPECT_NE(text.find(row.volume), std::string::npos) << name;
        // The text layout of the reader may space the date and time differently.
        const std::size_t date = text.find(windowDate(row.date));
        ASSERT_NE(date, std::string::npos) << name;
        EXPECT_NE(text.find(row.time, date), std::string::npos) << name;
    }
    // The outlet's area is printed with the same three decimals as on screen.
    EXPECT_NE(text.find("29.200"), std::string::npos);
    EXPECT_NE(text.find("Cedar Creek"), std::string::npos);
#endif
}

// Keeps the texts of the notices that open.
class NoticeKeeper : public plat::kit::Answerer {
public:
    // Every confirmation is answered with Cancel.
    QString answerConfirmation(plat::kit::ConfirmDialog &) override { return "Cancel"; }
    // Records the text of each notice that opens, so the test can count notices and read them.
    void noticeOpened(plat::kit::Notice &notice) override { texts.push_back(notice.text()); }
    QStringList texts;
};

// Without a printer (no print command) the summary's Print asks where in the print dialog,
// which starts on a PDF file; the file named there holds the summary's numbers. Asked for the
// printer all the same, the dialog says why it cannot and stays open for another choice.
TEST_F(ResultWindowsTest, PrintWithoutAPrinterWritesThePdfNamedInThePrintDialog) {
    NoticeKeeper keeper;
    // The answerer is installed before any click, so the notice raised by the dialog is recorded
    // instead of waiting for a user.
    plat::kit::setAnswerer(&keeper);
    QorDialog *window = tal::viewGlobalSummary();
    ASSERT_NE(window, nullptr);
    auto *print = qobject_cast<QAbstractButton *>(window->findItem(QStringLiteral("talPrint")));
    ASSERT_NE(print, nullptr);
    // With no print command, Print opens the chooser dialog, which creates the shared chooser.
    print->click();
    ASSERT_TRUE(tal::PrinterChooser::exists());
    tal::PrinterChooserWindow *dialog = tal::PrinterChooser::instance()->window();
    ASSERT_TRUE(dialog->isVisible());
    const auto toggle = [dialog](const char *name) {
        return dialog->findChild<QRadioButton *>(QString::fromLatin1(name));
    };
    const auto button = [dialog](const char *name) {
        return dialog->findChild<QPushButton *>(QString::fromLatin1(name));
    };
    EXPECT_TRUE(toggle("File")->isChecked());
    EXPECT_TRUE(toggle("PDF")->isChecked());

    // Choosing the printer and pressing Ok must raise exactly one notice and leave the dialog
    // open.
    toggle("Printer")->click();
    button("Ok")->click();
    ASSERT_EQ(keeper.texts.size(), 1);
    EXPECT_EQ(keeper.texts.front(), QStringLiteral("No print command is set (preference \"printcmd\")."));
    EXPECT_TRUE(dialog->isVisible());

    // The space in the file name checks that the path reaches the printer in one piece.
    const std::string pdf = home_ + "/no printer.pdf";
    toggle("File")->click();
    // The path is typed into the dialog's own file name field, as a user would enter it.
    dialog->findChild<QLineEdit *>(QStringLiteral("FileNameText"))->setText(QString::fromStdString(pdf));
    button("Ok")->click();
    // The answerer is cleared before keeper, a local, goes out of scope, so no later code reaches
    // a destroyed object.
    plat::kit::setAnswerer(nullptr);
    EXPECT_FALSE(dialog->isVisible());
    // Writing the file raises no further notice.
    EXPECT_EQ(keeper.texts.size(), 1);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    std::ifstream in(pdf, std::ios::binary);
    std::string head(5, ' ');
    in.read(head.data(), 5);
    // Every PDF file begins with the five bytes "%PDF-".
    EXPECT_EQ(head, "%PDF-");
#ifdef PDFTOTEXT
    const std::string text = pdfText(pdf);
    EXPECT_NE(text.find("Global Summary Results for Run \"Storm Run\""), std::string::npos) << text;
    EXPECT_NE(text.find(sum_.at("Outlet").peak), std::string::npos) << text;
#endif
}

TEST_F(ResultWindowsTest, PrintedTableRepeatsItsHeaderOnEveryPage) {
    auto *window = qobject_cast<tal::ReachTSSummary *>(tal::viewTimeSeries("Cedar Reach"));
    ASSERT_NE(window, nullptr);
    const std::string pdf = home_ + "/reach.pdf";
    printToPdf(pdf);
    window->print();
    ASSERT_EQ(window->printStatus(), 0) << window->printError();
#ifdef PDFTOTEXT
    QProcess p;
    // "-f 2 -l 2" converts only page 2. Finding the column heading and the page number there shows
    // that the header repeats after page 1.
    p.start(PDFTOTEXT, {"-f", "2", "-l", "2", "-layout", QString::fromStdString(pdf), "-"});
    p.waitForFinished(30000);
    const std::string second = p.readAllStandardOutput().toStdString();
    EXPECT_NE(second.find("Outflow"), std::string::npos) << second;
    EXPECT_NE(second.find("Page: 2"), std::string::npos) << second;
    const std::string all = pdfText(pdf);
    EXPECT_NE(all.find("Time-Series Table for Cedar Reach"), std::string::npos) << all;
    // The last day's date appears, so the print reached the final rows.
    EXPECT_NE(all.find("02 Jun 26"), std::string::npos);
#endif
}

TEST_F(ResultWindowsTest, PrintedOutletSummaryLeavesOutTheObservedSection) {
    auto *window = qobject_cast<tal::SinkSummary *>(tal::viewElementSummary("Outlet"));
    ASSERT_NE(window, nullptr);
    const std::string pdf = home_ + "/outlet.pdf";
    printToPdf(pdf);
    window->print();
    ASSERT_EQ(window->printStatus(), 0) << window->printError();
#ifdef PDFTOTEXT
    const std::string text = pdfText(pdf);
    EXPECT_NE(text.find("Summary Results for Sink \"Outlet\""), std::string::npos) << text;
    // The print puts the unit after the peak, separated by one space.
    EXPECT_NE(text.find(sum_.at("Outlet").peak + " (CFS)"), std::string::npos) << text;
    // The observed section is missing from values(), so it is left out of the print.
    EXPECT_EQ(text.find("Observed Hydrograph"), std::string::npos) << text;
#endif
}

// Every element's time-series table has the Graph button of the summary windows: it opens the
// element's results graph for the run the table shows.
TEST_F(ResultWindowsTest, EveryTimeSeriesTableGraphsItsElement) {
    std::vector<tal::ElementWindowRequest> asked;
    // The results-graph opener is replaced by one that records each request, so no graph window
    // opens.
    tal::setElementWindowOpener(tal::ElementWindow::ResultsGraph,
                                [&asked](const tal::ElementWindowRequest &r) { asked.push_back(r); });
    const std::vector<std::string> elements{"Upper Cedar", "Cedar Reach", "Forks Junction",
                                            "Cedar Lake", "Outlet"};
    for (const std::string &name : elements) {
        SCOPED_TRACE(name);
        QorDialog *window = tal::viewTimeSeries(name);
        ASSERT_NE(window, nullptr);
        auto *graph = qobject_cast<QAbstractButton *>(window->findItem(QStringLiteral("talGraph")));
        ASSERT_NE(graph, nullptr);
        EXPECT_TRUE(graph->isEnabled());
        graph->click();
        ASSERT_FALSE(asked.empty());
        // The request names the element the table shows, and the run and basin model of that
        // table.
        EXPECT_EQ(asked.back().element, name);
        EXPECT_EQ(asked.back().basinModel, "Cedar Creek");
        EXPECT_EQ(asked.back().run, "Storm Run");
        // Closing the window lets the next element open its own table.
        window->close();
    }
    // One request was made per element, none more.
    EXPECT_EQ(asked.size(), elements.size());
    // An empty function is installed in place of the recorder, which captures the local vector
    // about to go out of scope.
    tal::setElementWindowOpener(tal::ElementWindow::ResultsGraph, {});
}

} // namespace
