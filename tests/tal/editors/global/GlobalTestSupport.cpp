/*
 * Implements the shared helpers of the global-editor tests: fixture steps that set up the example
 * project and reach an editor, and functions that drive one table cell as a user does.
 * twoElementsWith gives the method code to two reaches or two subbasins; openFromSetup reuses an
 * open setup window or opens one, checks that the menu command is enabled, presses it and then
 * looks the editor up by window name; savedBlock cuts one element's block out of the saved basin
 * file text. typeInCell and chooseInCell both end any pending edit, scroll to the cell and click
 * it to open its editor before they type or pick.
 */
#include "GlobalTestSupport.h"

#include "platform/kit/Kit.h"
#include "tal/basin/Reach.h"
#include "tal/basin/Subbasin.h"

#include <QComboBox>
#include <QLineEdit>

namespace global_test {

void GlobalFixture::twoElementsWith(tal::globaled::MethodSlot slot, int code) {
    startCedarCreek();
    tal::BasinManager *b = basin();
    ASSERT_NE(b, nullptr);
    // Routing needs a second reach, so "Birch Reach" is added first; the baseflow branch uses two
    // subbasins that are already in the project.
    if (slot == tal::globaled::MethodSlot::Routing) {
        ASSERT_NE(b->addElement("Birch Reach", 2, 260.0, 150.0, 0.0, 0.0), nullptr);
        for (const char *name : {"Cedar Reach", "Birch Reach"}) {
            auto *reach = dynamic_cast<tal::Reach *>(b->getElement(name));
            ASSERT_NE(reach, nullptr) << name;
            // A failed ASSERT here returns from this helper only, so the calling test goes on
            // unless it checks for failures itself.
            ASSERT_NE(reach->setRoutingMethod(code), nullptr) << code;
        }
    } else {
        for (const char *name : {"Upper Cedar", "Pine Fork"}) {
            auto *subbasin = dynamic_cast<tal::Subbasin *>(b->getElement(name));
            ASSERT_NE(subbasin, nullptr) << name;
            ASSERT_NE(subbasin->setBaseflowMethod(code), nullptr) << code;
        }
    }
}

tal::globaled::GlobalEditor *GlobalFixture::openFromSetup(const char *command, const char *dialogName) {
    // A setup window that is already open is reused, so a second call in one test does not open
    // another; when neither lookup finds one, the result is null.
    tal::QorDialog *setup = openDialog("bmSetupDialog");
    if (!setup)
        setup = openSetup();
    if (!setup)
        return nullptr;
    // EXPECT rather than ASSERT: a disabled command is reported, but the press is still tried.
    EXPECT_TRUE(setup->commandSpace()->isCommandEnabled(QString::fromUtf8(command))) << command;
    press(setup, command);
    // Null when no window of that name opened or it is not a GlobalEditor.
    return qobject_cast<tal::globaled::GlobalEditor *>(openDialog(dialogName));
}

std::string GlobalFixture::savedBlock(const std::string &header) const {
    const std::string text = basinFile();
    // The newline in the search means "Subbasin: Upper Cedar" cannot match a longer header such as
    // "Subbasin: Upper Cedar Creek"; an absent header gives an empty string.
    const auto start = text.find(header + "\n");
    if (start == std::string::npos)
        return {};
    // The "End:" line itself is left out; with no "End:" after the header, the block runs to the
    // end of the file.
    const auto end = text.find("End:", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void typeInCell(tal::htable *table, int row, int column, const std::string &text) {
    // Any open edit is ended so the click starts a new one on this cell; events are processed so
    // the scroll has taken effect before cellRect is measured.
    table->endEdit();
    table->scrollTo(table->model()->index(row, column));
    plat::kit::processEvents();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(row, column).center());
    ASSERT_TRUE(table->isEditing()) << row << "," << column;
    auto *line = qobject_cast<QLineEdit *>(table->effectiveCellEditor(row, column)->editorItem());
    ASSERT_NE(line, nullptr);
    // Selecting all makes the typed text replace the old one; for empty text, Delete clears the
    // selection and leaves the cell blank.
    line->selectAll();
    if (text.empty())
        QTest::keyClick(line, Qt::Key_Delete);
    else
        QTest::keyClicks(line, QString::fromStdString(text));
    table->endEdit();
}

void chooseInCell(tal::htable *table, int row, int column, const std::string &text) {
    table->endEdit();
    table->scrollTo(table->model()->index(row, column));
    plat::kit::processEvents();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(row, column).center());
    ASSERT_TRUE(table->isEditing()) << row << "," << column;
    auto *box = qobject_cast<QComboBox *>(table->effectiveCellEditor(row, column)->editorItem());
    ASSERT_NE(box, nullptr);
    // findText matches exactly and case-sensitively by default, so the text must equal a listed
    // entry.
    const int index = box->findText(QString::fromStdString(text));
    ASSERT_GE(index, 0) << text;
    box->setCurrentIndex(index);
    emit box->activated(index); // as the user's pick: the edit ends at once
    EXPECT_FALSE(table->isEditing());
}

std::string cell(tal::htable *table, int row, int column) {
    // Trimmed, so padding in the shown text does not break comparisons.
    return table->effectiveCellText(row, column).trimmed().toStdString();
}

} // namespace global_test
