// The gage data editor as a user types into its table.
#include "DataTestSupport.h"

#include "tal/editors/data/DataListDialog.h"
#include "tal/editors/data/DataWindows.h"
#include "tal/editors/data/GageDialogs.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"

#include <QLineEdit>
#include <QTest>

using namespace tal;
using namespace data_test;

namespace {

DateTime at(const char *date, const char *time) { return DateTime(date, time, kGranularityMinute); }

class GageDataEditor : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        start(project_);
    }
    GageManager *gages() const { return currentGageManager(); }

    Gage *storedGage(const char *name, int type, int precipType, const char *units,
                     const std::vector<const char *> &values) {
        Gage *gage = gages()->addGage(name, type);
        gage->setLocalToProject(1);
        if (type == kPrecipitationGage)
            gage->setPrecipitationType(precipType);
        gage->setUnits(units);
        PrecisionNumberArray numbers(static_cast<int>(values.size()));
        for (int i = 0; i < static_cast<int>(values.size()); ++i)
            numbers.at(i).setText(values[static_cast<std::size_t>(i)]);
        const DateTime start = at("1 June 2026", "00:00");
        DateTime end = start;
        end += static_cast<std::int64_t>(values.size() - 1) * 60;
        EXPECT_GE(gage->storeData(start, end, 60, numbers), 0);
        return gage;
    }

    GageDataEditorDialog *editorOf(Gage *gage) {
        openTimeWindowDialog(gage, TimeWindowDialog::kEdit);
        auto *windows = openOf<TimeWindowDialog>("timeWindowDialog", gage->name());
        if (!windows)
            return nullptr;
        press(windows, "timeWindowSelectButton");
        auto *editor = openOf<GageDataEditorDialog>("gageDataEditorDialog", gage->name());
        if (editor) {
            editor->show();
            editor->activateWindow();
            QTest::qWaitForWindowExposed(editor);
        }
        return editor;
    }
};

QWidget *keyTarget(QWidget *fallback) {
    return QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
}

// Typed with the keyboard into the shown table: a click on the first editable value, then each
// value followed by Enter. Every row takes its own value (none a row late, the first one too),
// Enter commits the cell and moves down without opening the description editor, and OK writes
// the values to the gage record.
TEST_F(GageDataEditor, ValuesTypedWithEnterLandInTheirOwnRows) {
    struct Case {
        const char *name;
        int type, precip;
        const char *units;
        std::vector<double> stored; // what the record holds afterwards
    };
    const Case cases[] = {
        {"River", kFlowGage, 0, "CFS", {15, 16, 17, 18}},
        // The first time of an incremental series has no value of its own: 0 is stored there.
        {"Inc", kPrecipitationGage, kPrecipIncremental, "INCHES", {0, 16, 17, 18}},
        {"Cum", kPrecipitationGage, kPrecipCumulative, "INCHES", {15, 16, 17, 18}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Gage *gage = storedGage(c.name, c.type, c.precip, c.units, {"1", "2", "3", "4"});
        GageDataEditorDialog *editor = editorOf(gage);
        ASSERT_NE(editor, nullptr);
        TalTable *table = editor->table();
        const int first = c.precip == kPrecipIncremental ? 1 : 0;
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(first, 2).center());
        for (int r = first; r < 4; ++r) {
            ASSERT_TRUE(table->isEditing());
            EXPECT_EQ(table->editRow(), r);
            QTest::keyClicks(keyTarget(table), QString::number(15 + r));
            QTest::keyClick(keyTarget(table), Qt::Key_Return);
        }
        for (int r = first; r < 4; ++r)
            EXPECT_EQ(table->cellText(r, 2, 0), std::to_string(15 + r)) << r;
        for (QorDialog *d : QorDialog::openDialogs())
            EXPECT_NE(d->windowTitle(), QStringLiteral("TAL * Gage Description"));
        press(editor, "gageDataEditorOKButton");
        EXPECT_EQ(openOf<GageDataEditorDialog>("gageDataEditorDialog", c.name), nullptr);
        gage->record().timesChanged();
        DateTimeArray times;
        PrecisionNumberArray values;
        ASSERT_EQ(gage->record().retrieveNumbersWithTimes(times, values, 1), 4);
        for (int r = 0; r < 4; ++r)
            EXPECT_DOUBLE_EQ(values.at(r).value(), c.stored[static_cast<std::size_t>(r)]) << r;
    }
}

// Letters typed in one row refuse the whole apply before anything is written: neither the
// other rows nor the description reach the gage, and the old value is not replaced by a
// missing one. The project's dirty check then says the edits could not be applied.
TEST_F(GageDataEditor, LettersRefuseTheApplyBeforeAnyRowOrTheDescriptionIsWritten) {
    Gage *gage = storedGage("River", kFlowGage, 0, "CFS", {"10", "20", "30", "40"});
    gage->setDescription("Old");
    GageDataEditorDialog *editor = editorOf(gage);
    ASSERT_NE(editor, nullptr);
    TalTable *table = editor->table();
    typeIn(editor->findItem(QStringLiteral("gageDataEditorDescText")), QStringLiteral("New"));
    typeInCell(table, 0, 2, QStringLiteral("11"));
    typeInCell(table, 2, 2, QStringLiteral("3o"));
    newNotices();
    for (const char *command : {"gageDataEditorApplyButton", "gageDataEditorOKButton", "gageDataEditorPlotButton"}) {
        SCOPED_TRACE(command);
        press(editor, command);
        EXPECT_EQ(newNotices(), QStringList{QStringLiteral("Invalid data has been entered.  Please re-check data values.")});
        EXPECT_TRUE(editor->isOpen());
        EXPECT_TRUE(editor->isModified());
        EXPECT_EQ(gage->description(), "Old");
        gage->record().timesChanged();
        DateTimeArray times;
        PrecisionNumberArray values;
        ASSERT_EQ(gage->record().retrieveNumbersWithTimes(times, values, 1), 4);
        const double old[4] = {10, 20, 30, 40};
        for (int r = 0; r < 4; ++r)
            EXPECT_DOUBLE_EQ(values.at(r).value(), old[r]) << r;
    }
}

} // namespace
