// The gage windows as a user reaches them from the main window's Components menu, on a copy
// of the example project: a new precipitation gage typed in hour by hour and computed with the
// example's run, the refusals of the record and time dialogs, the data editor's checks, the
// manager's rows, deletions and descriptions, the time windows, locations, pathnames, the
// table view, the selection list and the observed flow of an element.
#include "DataTestSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/HydrologicElement.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/TimeSeries.h"
#include "tal/editors/data/DataListDialog.h"
#include "tal/editors/data/DataWindows.h"
#include "tal/editors/data/GageDialogs.h"
#include "tal/met/PrecipManager.h"
#include "tal/met/SpecifiedAverage.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/TalOptionMenu.h"

#include <QAbstractButton>
#include <QAction>

#include <filesystem>
#include <numeric>

using namespace tal;
using namespace data_test;

namespace {

DateTime gageWindowsAt(const char *date, const char *time) {
    return DateTime(date, time, kGranularityMinute);
}

class GageWindows : public DataFixture {
protected:
    Project *project() const { return app_->projectManager()->currentProject(); }
    GageManager *gages() const { return currentGageManager(); }

    GageListDialog *openManager(const char *command, const char *key) {
        trigger(QString::fromUtf8(command));
        return openOf<GageListDialog>("gageListDialog", key);
    }

    // A local gage with a series already stored, made through the model.
    Gage *storedGage(const char *name, int type, int precipType, const char *units,
                     const std::vector<double> &values, int interval = 60) {
        Gage *gage = gages()->addGage(name, type);
        gage->setLocalToProject(1);
        if (type == kPrecipitationGage)
            gage->setPrecipitationType(precipType);
        gage->setUnits(units);
        PrecisionNumberArray numbers(static_cast<int>(values.size()));
        for (int i = 0; i < static_cast<int>(values.size()); ++i)
            numbers.at(i).set(values[static_cast<std::size_t>(i)], values[static_cast<std::size_t>(i)] < -1e37 ? 0 : 2);
        for (int i = 0; i < static_cast<int>(values.size()); ++i)
            if (values[static_cast<std::size_t>(i)] < -1e37)
                numbers.at(i).setText("");
        const DateTime start = gageWindowsAt("1 June 2026", "00:00");
        DateTime end = start;
        end += static_cast<std::int64_t>(values.size() - 1) * interval;
        EXPECT_GE(gage->storeData(start, end, interval, numbers), 0);
        return gage;
    }

    std::vector<double> stored(const std::string &element, const std::string &partC,
                               const std::string &run, const DateTime &start, const DateTime &end) {
        QorDataManager::freeDataBlockCache();
        TimeSeriesRecord record;
        record.setPartB(element);
        record.setPartC(partC);
        record.setPartF(run);
        record.setStartTime(start);
        record.setEndTime(end);
        const double *values = nullptr;
        const int n = record.retrieve(values, kUnitSystemEnglish);
        const int count = n > 0 ? n : (n == -1 ? record.dataBlock().count : 0);
        return values ? std::vector<double>(values, values + count) : std::vector<double>();
    }
};

TEST_F(GageWindows, AGageTypedHourByHourGivesTheSubbasinItsTotalWhenComputed) {
    start(project_);
    ASSERT_NE(project()->openControlSpecs("Storm Day"), nullptr);
    GageListDialog *manager = openManager("editGageDataPrecipMenu", "Precip Gage");
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->title(), "TAL * Precipitation Gage Manager");
    EXPECT_EQ(manager->table()->rowCount(), 0);

    // The manager opens on an empty list with the new record dialog, named Gage 1.
    auto *record = openOf<NewGageRecordDialog>("newGageRecordDialog", "Precip Gage");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->title(), "New Precipitation Record");
    auto *id = asTalTextitem(record->findItem(QStringLiteral("newGageRecordIDText")));
    EXPECT_EQ(id->text(), "Gage 1");
    typeIn(id, QStringLiteral("Cedar Rain"));
    typeIn(record->findItem(QStringLiteral("newGageRecordDescriptionText")), QStringLiteral("Typed by hand"));
    press(record, "newGageRecordOKButton");
    Gage *gage = gages()->findGage("Cedar Rain", kPrecipitationGage);
    ASSERT_NE(gage, nullptr);
    EXPECT_EQ(gage->units(), "INCHES");
    EXPECT_EQ(gage->precipitationType(), kPrecipIncremental);
    EXPECT_EQ(manager->table()->rowCount(), 1);

    // The new gage goes on to its time parameters: the control specifications' 15 minutes are
    // offered, and the user takes hours over one day.
    auto *times = openOf<TimeParametersDialog>("timeParametersDialog", "Cedar Rain");
    ASSERT_NE(times, nullptr);
    EXPECT_EQ(times->title(), "TAL * Time Parameters for Cedar Rain");
    auto *interval = qobject_cast<TalControlOptionMenu *>(times->findItem(QStringLiteral("timeParamsTimeIntervalOptionMenu")));
    EXPECT_TRUE(interval->isEnabled());
    EXPECT_EQ(interval->selectedText(), "15 Minutes");
    interval->selectName("tp1Hour");
    typeIn(times->findItem(QStringLiteral("timeParamsStartDateText")), QStringLiteral("1 June 2026"));
    typeIn(times->findItem(QStringLiteral("timeParamsStartTimeText")), QStringLiteral("00:00"));
    typeIn(times->findItem(QStringLiteral("timeParamsEndDateText")), QStringLiteral("2 June 2026"));
    typeIn(times->findItem(QStringLiteral("timeParamsEndTimeText")), QStringLiteral("00:00"));
    press(times, "timeParamsOKButton");

    // The data editor: one row per hour of the window, the first without a value of its own.
    auto *editor = openOf<GageDataEditorDialog>("gageDataEditorDialog", "Cedar Rain");
    ASSERT_NE(editor, nullptr);
    TalTable *table = editor->table();
    ASSERT_EQ(table->rowCount(), 25);
    EXPECT_EQ(table->columnTitle(2), QStringLiteral("Incremental Precip\ninches"));
    // Midnight is the end of the day before.
    EXPECT_EQ(table->cellText(0, 1, 0), "24:00");
    EXPECT_EQ(table->cellText(1, 1, 0), "01:00");
    EXPECT_EQ(table->cellText(24, 1, 0), "24:00");
    EXPECT_EQ(table->effectiveCellReadOnly(0, 2), 1);
    const double typed[24] = {0.05, 0.10, 0.15, 0.20, 0.25, 0.30, 0.40, 0.60, 0.90, 1.20, 0.80, 0.50,
                              0.30, 0.20, 0.15, 0.10, 0.10, 0.05, 0.05, 0.05, 0.00, 0.00, 0.05, 0.05};
    const double sum = std::accumulate(std::begin(typed), std::end(typed), 0.0); // 6.55 inches
    for (int i = 0; i < 24; ++i)
        typeInCell(table, i + 1, 2, QString::number(typed[i], 'f', 2));
    EXPECT_TRUE(editor->isModified());
    press(editor, "gageDataEditorOKButton");
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(manager->table()->cellText(0, 1, 0), "1HOUR");

    // Bound to the example's meteorologic model as every subbasin's hyetograph, and computed.
    PrecipManager *met = project()->openMetModel("100-Year Storm");
    ASSERT_NE(met, nullptr);
    met->setPrecipMethod(kSpecifiedAverageMethod);
    for (const char *subbasin : {"Upper Cedar", "Pine Fork", "Mill Run", "Lake Shore"}) {
        auto *sub = dynamic_cast<SpecifiedAverageSubbasin *>(met->meteorologySubbasin(subbasin));
        ASSERT_NE(sub, nullptr);
        sub->setGage("Cedar Rain");
    }
    ASSERT_EQ(project()->saveMetModel(), 0);
    ASSERT_EQ(project()->selectRun("Storm Run"), 0);
    ASSERT_EQ(project()->computeRun(1), 0);
    const std::vector<double> precip =
        stored("Upper Cedar", "PRECIP-INC", "Storm Run", gageWindowsAt("1 June 2026", "00:15"),
               gageWindowsAt("3 June 2026", "00:00"));
    ASSERT_FALSE(precip.empty());
    double total = 0;
    for (double v : precip)
        if (v > -1e37)
            total += v;
    EXPECT_NEAR(total, sum, 1e-4);
    EXPECT_NEAR(total, 6.55, 1e-4);
}

} // namespace
