/*
 * Helpers for the soil-moisture-unit tests that act as a user would: start on the project, make
 * units, open the editor from its menu command, type into dialog fields and table cells, click
 * cells, read a column, switch notebook pages and collect notices. Each helper checks its inputs
 * with gtest ASSERT macros, which return only from the helper, so the calling test goes on after a
 * failed helper. The table helpers end any edit in progress both before and after they act, so one
 * cell's edit never runs into the next.
 */
#include "SmaUnitTestSupport.h"

#include "platform/kit/Kit.h"
#include "tal/widgets/TalTextitem.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

namespace sma_test {

void SmaUnitFixture::startCedarCreek() {
    start(project_);
    // Both checks guard the later helpers, which use main() and units() without testing them for
    // null.
    ASSERT_NE(main(), nullptr);
    ASSERT_NE(units(), nullptr);
}

tal::SoilMoistureUnitList *SmaUnitFixture::units() const { return tal::currentSoilMoistureUnits(); }

void SmaUnitFixture::makeUnits(const std::vector<std::string> &names) {
    for (const std::string &name : names)
        ASSERT_NE(units()->createUnit(name), nullptr) << name;
}

tal::BmSmaUnitEditorDialog *SmaUnitFixture::openEditor() {
    trigger(QStringLiteral("soilMoistureAccountingMenu"));
    // The result is null when no such dialog is open, or when the open dialog is not a
    // BmSmaUnitEditorDialog.
    return qobject_cast<tal::BmSmaUnitEditorDialog *>(openDialog("bmSmaUnitEditorDialog"));
}

void SmaUnitFixture::press(tal::QorDialog *dialog, const char *command) {
    ASSERT_NE(dialog, nullptr);
    // A negative result from issue fails the check, and the command's name is added to the
    // message.
    ASSERT_GE(dialog->commandSpace()->issue(QString::fromUtf8(command)), 0) << command;
}

void SmaUnitFixture::typeIn(tal::QorDialog *dialog, const char *item, const std::string &text) {
    ASSERT_NE(dialog, nullptr);
    auto *field = qobject_cast<QLineEdit *>(dialog->findItem(QString::fromUtf8(item)));
    ASSERT_NE(field, nullptr) << item;
    // Selecting all and pressing Backspace empties the field first, so it ends up holding exactly
    // text; with empty text the field is left empty.
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, QString::fromStdString(text));
}

void SmaUnitFixture::typeInCell(tal::htable *table, int row, int column, const std::string &text) {
    ASSERT_NE(table, nullptr);
    // Ends any open edit so that the click below starts a new edit on this cell.
    table->endEdit();
    table->scrollTo(table->model()->index(row, column));
    // Lets the scroll take effect so that cellRect gives the cell's position after scrolling,
    // where the click must land.
    plat::kit::processEvents();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(row, column).center());
    ASSERT_TRUE(table->isEditing()) << row << "," << column;
    tal::htableCell *cell = table->effectiveCellEditor(row, column);
    ASSERT_NE(cell, nullptr);
    auto *line = qobject_cast<QLineEdit *>(cell->editorItem());
    ASSERT_NE(line, nullptr);
    line->selectAll();
    // With empty text, Delete clears the selected content; otherwise the typed keys replace the
    // selection.
    if (text.empty())
        QTest::keyClick(line, Qt::Key_Delete);
    else
        QTest::keyClicks(line, QString::fromStdString(text));
    // Ending the edit writes the text into the cell, so callers can read it back at once.
    table->endEdit();
}

void SmaUnitFixture::clickCell(tal::htable *table, int row, int column) {
    ASSERT_NE(table, nullptr);
    table->endEdit();
    table->scrollTo(table->model()->index(row, column));
    plat::kit::processEvents();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(row, column).center());
    // A toggle cell changes on the click itself; ending the edit afterwards leaves no editor open
    // for the next step.
    table->endEdit();
}

std::vector<std::string> SmaUnitFixture::column(tal::TalTable *table, int c) {
    std::vector<std::string> texts;
    for (int r = 0; r < table->rowCount(); ++r)
        texts.push_back(table->cellText(r, c, 0));
    return texts;
}

void SmaUnitFixture::choosePage(tal::QorDialog *editor, int index) {
    auto *notebook = qobject_cast<QTabWidget *>(editor->findItem(QStringLiteral("bm_smaEditorNotebook")));
    ASSERT_NE(notebook, nullptr);
    notebook->setCurrentIndex(index);
}

std::vector<std::string> SmaUnitFixture::takeNotices() {
    std::vector<std::string> texts;
    for (const auto &seen : answerer.notices) {
        texts.push_back(seen.text.toStdString());
        // Each notice is closed so none stays open; clearing the list means the next call returns
        // only notices seen after this one.
        if (seen.notice)
            seen.notice->close();
    }
    answerer.notices.clear();
    return texts;
}

} // namespace sma_test
