// The table widget and the program table, driven headless through pointer and key events.
#include "platform/kit/Kit.h"
#include "tal/core/UnitValue.h"
#include "tal/widgets/TableSupport.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/htable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using tal::htable;
using tal::TalTable;

namespace {

// A shown table of the given size whose cells are editable text cells.
class TableFixture : public ::testing::Test {
protected:
    // A 4 by 30 table in a 420 by 300 window, so not every row is visible at once. The scrolling
    // test relies on that.
    void SetUp() override {
        table = std::make_unique<TalTable>();
        table->resize(420, 300);
        table->setColumnCount(4);
        table->setRowCount(30);
        // Row -1 with column -2 addresses the whole table. Read-only left unset defaults to 1, so
        // this makes every cell editable.
        table->setCellReadOnly(-1, -2, 0);
        // Column -2 is the column default, so every column without its own editor uses a text
        // cell.
        table->setColumnEditor(-2, tal::newHtableTextCell(table.get()));
        table->show();
        // Makes the table the active window so focus and key events reach it headlessly.
        QApplication::setActiveWindow(table.get());
        plat::kit::processEvents();
    }
    void TearDown() override { table.reset(); }

    // Cell centre in viewport coordinates. Clicks are sent to the viewport at this point.
    QPoint centre(int row, int column) const { return table->cellRect(row, column).center(); }
    void click(int row, int column) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre(row, column));
    }
    // Null when nothing is being edited. Otherwise it is the widget of whichever editor applies to
    // the cell under edit: the cell's own, the row's, the column's or the default.
    QWidget *editorItem() const {
        if (!table->isEditing())
            return nullptr;
        return table->effectiveCellEditor(table->editRow(), table->editColumn())->editorItem();
    }
    // Samples a pixel near the cell's lower right corner, inside its edges, from a grab of the
    // viewport as painted now.
    QColor pixel(int row, int column) {
        const QImage image = table->viewport()->grab().toImage();
        const QRect r = table->cellRect(row, column);
        return image.pixelColor(r.left() + r.width() - 4, r.bottom() - 2);
    }

    std::unique_ptr<TalTable> table;
};

// Invalid JSON gives a null document, whose object() is empty.
QJsonObject json(const char *text) { return QJsonDocument::fromJson(text).object(); }

} // namespace

TEST(Table, DefaultsWithoutAnEntry) {
    htable table;
    // No dictionary entry under that name: loadInit fails and the built-in defaults below stay.
    EXPECT_FALSE(table.loadInit(QStringLiteral("noSuchTable")));
    EXPECT_EQ(table.columnHeaderShown(), 1);
    EXPECT_EQ(table.rowHeaderShown(), 1);
    EXPECT_EQ(table.columnsSelectable(), 1);
    EXPECT_EQ(table.rowsSelectable(), 1);
    EXPECT_EQ(table.columnsResizable(), 1);
    EXPECT_EQ(table.rowsResizable(), 0);
    EXPECT_EQ(table.rowHeaderWidth(), 25);
    EXPECT_EQ(table.doubleClickEdit(), 0);
    EXPECT_EQ(table.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    // A negative width is refused and the previous 25 stays.
    table.setRowHeaderWidth(-5);
    EXPECT_EQ(table.rowHeaderWidth(), 25);
}

TEST(Table, LoadsItsAttributesFromTheTablesDictionary) {
    // The named entry in the tables dictionary supplies the column count, titles, widths, editing
    // mode and scroll bar policies checked below.
    std::unique_ptr<TalTable> table(tal::newTalTable(nullptr, QStringLiteral("talRunTable")));
    EXPECT_EQ(table->objectName(), QStringLiteral("talRunTable"));
    EXPECT_EQ(table->columnCount(), 4);
    EXPECT_EQ(table->doubleClickEdit(), 1);
    EXPECT_EQ(table->columnsSelectable(), 0);
    EXPECT_EQ(table->rowHeaderShown(), 0);
    EXPECT_EQ(table->effectiveColumnTitle(2), QStringLiteral("Meteorologic Model"));
    // The stored width gets the cell margin added on both sides. With a margin of 3, for example,
    // 120 becomes 126.
    EXPECT_EQ(table->columnWidth(0), 120 + 2 * table->cellMargin());
    EXPECT_EQ(table->columnWidth(1), 90 + 2 * table->cellMargin());
    table->setRowCount(2);
    // The row count is set first so that row 1 exists. Column 3 of the entry is read-only.
    EXPECT_EQ(table->effectiveCellReadOnly(1, 3), 1);
    EXPECT_EQ(table->sortDirection(), 0);
    EXPECT_EQ(table->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(table->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // Stored and loaded again, the settings survive (widths are not stored).
    htable copy;
    // Round-trips through the stored attributes into a plain htable. Widths are left out of the
    // comparison.
    copy.loadAttributes(table->storeAttributes());
    EXPECT_EQ(copy.columnCount(), 4);
    EXPECT_EQ(copy.doubleClickEdit(), 1);
    EXPECT_EQ(copy.rowHeaderShown(), 0);
    EXPECT_EQ(copy.effectiveColumnTitle(3), QStringLiteral("Control Specifications"));
}

TEST(Table, ResourceColoursFontsRowsAndGroups) {
    htable table;
    // Colours are given in 16-bit components: 65535 becomes 255, so [65535, 0, 0] reads back as
    // pure red.
    table.loadAttributes(json(R"({
        "ColumnCount": 3, "RowCount": 12,
        "Column Groups": [ {"Start": 0, "End": 1, "Level": 1, "Title": "Loss"},
                           {"Start": 2, "End": 2, "Title": "no level: skipped"} ],
        "Columns": { "Background": [65535, 0, 0], "Text": "x", "Justify": 1,
                     "Columns": [ {}, {"Foreground": [0, 0, 65535], "Title": "Rate\nin/hr"} ] },
        "Rows": { "Title": "Row %d", "Width": 60,
                  "Rows": [ {"Title Justify": 0} ] } })"));
    EXPECT_EQ(table.rowCount(), 12);
    // Column 2 has no entry in the Columns list, so it falls back to the shared column background.
    EXPECT_EQ(table.effectiveCellBackground(4, 2), QColor(255, 0, 0));
    // Column 1's own entry overrides the shared foreground. Column 0's empty entry overrides
    // nothing.
    EXPECT_EQ(table.effectiveCellForeground(4, 1), QColor(0, 0, 255));
    EXPECT_EQ(table.effectiveCellText(11, 0), QStringLiteral("x"));
    EXPECT_EQ(table.effectiveCellJustify(0, 0), 1);
    EXPECT_EQ(table.rowHeaderWidth(), 60);
    // The second group has no Level and is skipped, leaving only Loss over columns 0 to 1.
    ASSERT_EQ(table.columnGroups().size(), 1u);
    EXPECT_EQ(table.columnGroupDepthAt(1), 1);
    EXPECT_EQ(table.columnGroupDepthAt(2), 0);
    EXPECT_EQ(table.effectiveRowTitleJustify(0), 0);
    // Only row 0 has an entry. Row 1 falls back to the title justification 2.
    EXPECT_EQ(table.effectiveRowTitleJustify(1), 2);
    // "%d" counts rows from 1; a title without it is shown as it is.
    auto *model = table.model();
    EXPECT_EQ(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("Row 1"));
    EXPECT_EQ(model->headerData(11, Qt::Vertical).toString(), QStringLiteral("Row 12"));
    // A row's own title replaces the %d template for that row only.
    table.setRowTitle(3, QStringLiteral("Outlet"));
    EXPECT_EQ(model->headerData(3, Qt::Vertical).toString(), QStringLiteral("Outlet"));
}

TEST(Table, FallbackChainCellRowColumnDefault) {
    htable table;
    table.setColumnCount(3);
    table.setRowCount(3);
    // Nothing set anywhere.
    EXPECT_EQ(table.effectiveCellReadOnly(0, 0), 1);
    EXPECT_EQ(table.effectiveCellJustify(0, 0), 0);
    EXPECT_EQ(table.effectiveColumnTitleJustify(0), 2);
    EXPECT_TRUE(table.effectiveCellText(0, 0).isNull());

    // Column -2 is the column default, consulted last.
    table.setColumnText(-2, QStringLiteral("default"));
    table.setColumnText(1, QStringLiteral("column"));
    table.setRowText(2, QStringLiteral("row"));
    table.setCellText(2, 2, QStringLiteral("cell"));
    EXPECT_EQ(table.effectiveCellText(0, 0), QStringLiteral("default"));
    EXPECT_EQ(table.effectiveCellText(0, 1), QStringLiteral("column"));
    // Cell (2,1) takes the row value even though column 1 has its own text. The order is cell,
    // row, column, then column default.
    EXPECT_EQ(table.effectiveCellText(2, 1), QStringLiteral("row"));
    EXPECT_EQ(table.effectiveCellText(2, 2), QStringLiteral("cell"));
    // The row default is not consulted for a cell.
    table.setRowText(-1, QStringLiteral("row default"));
    EXPECT_EQ(table.effectiveCellText(0, 0), QStringLiteral("default"));

    // A column setter leaves cells' own values; the cell-level column setter clears them.
    table.setCellBackground(1, 2, Qt::green);
    table.setColumnBackground(2, Qt::blue);
    EXPECT_EQ(table.effectiveCellBackground(1, 2), QColor(Qt::green));
    EXPECT_EQ(table.effectiveCellBackground(0, 2), QColor(Qt::blue));
    // Row -1 with column 2 is the cell-level column setter. It wipes cell (1,2)'s own green, so
    // the cell now reads red.
    table.setCellBackground(-1, 2, Qt::red);
    EXPECT_EQ(table.effectiveCellBackground(1, 2), QColor(Qt::red));
    // The table-wide setter clears every finer level.
    table.setCellText(-1, -2, QStringLiteral("all"));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(table.effectiveCellText(r, c), QStringLiteral("all")) << r << c;
    // Read-only: the first set value among cell, row, column, column default.
    table.setColumnReadOnly(-2, 0);
    table.setRowReadOnly(1, 1);
    table.setCellReadOnly(1, 1, 0);
    // Cell (0,0) has no cell or row value, so the column default 0 applies.
    EXPECT_EQ(table.effectiveCellReadOnly(0, 0), 0);
    // Row 1's value 1 comes before the column default.
    EXPECT_EQ(table.effectiveCellReadOnly(1, 0), 1);
    // The cell's own 0 comes before row 1's 1.
    EXPECT_EQ(table.effectiveCellReadOnly(1, 1), 0);
}

TEST(Table, SettersGrowOnlyWhatTheySay) {
    htable table;
    table.setColumnCount(2);
    table.setRowCount(3);
    // A cell setter grows both counts to fit: row 5 needs 6 rows and column 3 needs 4 columns.
    table.setCellText(5, 3, QStringLiteral("far"));
    EXPECT_EQ(table.rowCount(), 6);
    EXPECT_EQ(table.columnCount(), 4);
    // A row-level setter past the end records the value but adds no rows.
    table.setRowBackground(10, Qt::red);
    EXPECT_EQ(table.rowCount(), 6);
    // Column -2 is a level, not a place, so only the row count grows here, from 6 to 9. The row
    // header grows along with it.
    table.setCellBackground(8, -2, Qt::red);
    EXPECT_EQ(table.rowCount(), 9);
    EXPECT_EQ(table.rowHeaderCount(), 9);
    // A column title past the end grows the column header's records to 8 while the table keeps 4
    // columns.
    table.setColumnTitle(7, QStringLiteral("T"));
    EXPECT_EQ(table.columnCount(), 4);
    EXPECT_EQ(table.columnHeaderCount(), 8);
    // Shrinking the columns leaves the column header's records; rows go with their records.
    table.setRowTitle(2, QStringLiteral("two"));
    // Shrinking rows cuts the row header's records too, so row 2's title is gone when the row
    // returns.
    table.setRowCount(2);
    EXPECT_EQ(table.rowHeaderCount(), 2);
    table.setRowCount(3);
    EXPECT_TRUE(table.rowTitle(2).isNull());
    table.setColumnCount(1);
    // Columns shrink to 1 but column 7's title record survives.
    EXPECT_EQ(table.columnTitle(7), QStringLiteral("T"));
}

TEST(Table, OutOfRangePlacesAreClearErrors) {
    htable table;
    table.setColumnCount(4);
    table.setRowCount(3);
    // argument tells which coordinate is wrong: 0 for the row, 1 for the column.
    struct Case {
        int row, column, argument;
        const char *message;
    } cases[] = {
        {5, 0, 0, "This row does not exist in the table."},
        {-7, 0, 0, "This row does not exist in the table."},
        {-1, 9, 1, "This column does not exist in the column header."},
        {1, 4, 1, "This column does not exist in the table."},
        {1, -3, 1, "This column does not exist in the table."},
    };
    for (const Case &c : cases) {
        // Starts at -1 so the test shows checkCell wrote the argument.
        int argument = -1;
        EXPECT_EQ(table.checkCell(c.row, c.column, &argument), c.message) << c.row << "," << c.column;
        EXPECT_EQ(argument, c.argument);
        // Getters throw TableRangeError carrying the same message and argument that checkCell
        // reports.
        try {
            (void)table.cellText(c.row, c.column);
            ADD_FAILURE() << "no error for " << c.row << "," << c.column;
        } catch (const tal::TableRangeError &e) {
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.argument(), c.argument);
        }
        EXPECT_THROW((void)table.effectiveCellEditor(c.row, c.column), tal::TableRangeError);
    }
    // Setters with places below the levels refuse and change nothing.
    EXPECT_FALSE(table.setCellText(-5, 0, QStringLiteral("x")));
    EXPECT_FALSE(table.setCellText(0, -9, QStringLiteral("x")));
    EXPECT_FALSE(table.setColumnText(-3, QStringLiteral("x")));
    EXPECT_FALSE(table.setRowText(-2, QStringLiteral("x")));
    EXPECT_EQ(table.rowCount(), 3);
    // Column- and row-level getters answer the unset value past the lists.
    EXPECT_TRUE(table.columnTitle(50).isNull());
    EXPECT_EQ(table.rowJustify(50), -1);

    // The program table answers out-of-range places with empty text, false or null instead of
    // throwing.
    TalTable program;
    program.setColumnCount(2);
    EXPECT_EQ(program.cellText(99, 0, 1), "");
    EXPECT_FALSE(program.setCell(-4, 0, "x"));
    EXPECT_EQ(program.talCell(0, 7), nullptr);
}

TEST(Table, TableWideSettersResetInOnePassAndOneRedraw) {
    htable table;
    table.setColumnCount(5);
    // 2000 rows, each with one cell background, so a per-cell reset would be easy to spot in the
    // redraw count.
    table.setRowCount(2000);
    for (int r = 0; r < 2000; ++r)
        table.setCellBackground(r, r % 5, Qt::green);
    const int before = table.redrawRequests();
    // One table-wide call costs exactly one redraw request and clears every cell's own value. The
    // effective colour comes from the new level.
    table.setCellBackground(-1, -2, Qt::yellow);
    EXPECT_EQ(table.redrawRequests() - before, 1);
    EXPECT_EQ(table.effectiveCellBackground(1999, 4), QColor(Qt::yellow));
    EXPECT_FALSE(table.cellBackground(1999, 4).isValid());
    const int column = table.redrawRequests();
    // A whole-column setter over all 2000 rows also asks for one redraw.
    table.setCellForeground(-1, 3, Qt::red);
    EXPECT_EQ(table.redrawRequests() - column, 1);
}

TEST_F(TableFixture, DrawsCellsThroughTheFallbackChain) {
    table->setColumnBackground(-2, Qt::blue);
    table->setColumnBackground(1, Qt::green);
    table->setRowBackground(2, Qt::yellow);
    table->setCellBackground(2, 2, Qt::red);
    // Lets pending updates run before the viewport is grabbed.
    plat::kit::processEvents();
    EXPECT_EQ(pixel(0, 0), QColor(Qt::blue));
    EXPECT_EQ(pixel(0, 1), QColor(Qt::green));
    EXPECT_EQ(pixel(2, 1), QColor(Qt::yellow));
    EXPECT_EQ(pixel(2, 2), QColor(Qt::red));
}

TEST_F(TableFixture, DrawsJustifiedTextCutAtTheCellSides) {
    // A text wider than its cell: left shows its start, right its end, centred its middle.
    const QString wide = QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    table->setColumnWidth(0, 40);
    // White background and black text make every dark pixel, with lightness under 100, ink from
    // the text.
    table->setCellBackground(-1, -2, Qt::white);
    table->setCellForeground(-1, -2, Qt::black);
    auto inkColumns = [&](int row) {
        const QImage image = table->viewport()->grab().toImage();
        const QRect r = table->cellRect(row, 0);
        int first = -1, last = -1;
        // Scans the cell's interior, leaving out its edge pixels. It returns the first and last
        // inked x relative to the cell's left, or -1 when nothing is drawn.
        for (int x = r.left(); x < r.right() - 1; ++x)
            for (int y = r.top() + 1; y < r.bottom() - 1; ++y)
                if (image.pixelColor(x, y).lightness() < 100) {
                    if (first < 0)
                        first = x - r.left();
                    last = x - r.left();
                }
        return std::pair{first, last};
    };
    for (int j = 0; j < 3; ++j) {
        table->setCellText(j, 0, wide);
        // Justify 0, 1 and 2 on rows 0, 1 and 2: left, right and centred.
        table->setCellJustify(j, 0, j);
    }
    table->setCellText(3, 0, QStringLiteral("i"));
    table->setCellJustify(3, 0, 1);
    plat::kit::processEvents();
    const int m = table->cellMargin();
    // Wide texts fill the whole box between the margins, never beyond it.
    for (int j = 0; j < 3; ++j) {
        auto [first, last] = inkColumns(j);
        EXPECT_GE(first, m) << j;
        // With a 40-pixel column, ink stays between x = m and x = 39 - m whichever side is kept.
        EXPECT_LE(last, table->columnWidth(0) - m - 1) << j;
    }
    // A narrow right-justified text sits at the right.
    auto [first, last] = inkColumns(3);
    // The single narrow glyph starts past x = 20, the right half of the 40-pixel cell.
    EXPECT_GT(first, table->columnWidth(0) / 2);
}

TEST_F(TableFixture, EditsTextCellsByPointerAndKeys) {
    table->setCellText(0, 1, QStringLiteral("old"));
    // Counts selection notices so the test can check that one click gives exactly one.
    QSignalSpy notified(table.get(), &htable::selectionNotified);
    click(0, 1);
    ASSERT_TRUE(table->isEditing());
    EXPECT_EQ(table->editRow(), 0);
    EXPECT_EQ(table->editColumn(), 1);
    EXPECT_EQ(notified.count(), 1);
    auto *line = qobject_cast<QLineEdit *>(editorItem());
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), QStringLiteral("old"));
    // The whole old text starts selected, so typing new replaces it instead of appending.
    EXPECT_EQ(line->selectedText(), QStringLiteral("old"));
    QTest::keyClicks(line, QStringLiteral("new"));
    // Confirm writes the edit and moves one row down, which starts the next edit.
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(table->cellText(0, 1), QStringLiteral("new"));
    EXPECT_TRUE(table->isEditing());
    EXPECT_EQ(table->editRow(), 1);
    // Abandon leaves the cell as it was.
    QTest::keyClicks(editorItem(), QStringLiteral("zzz"));
    QTest::keyClick(editorItem(), Qt::Key_Escape);
    EXPECT_FALSE(table->isEditing());
    // Row 1 never had text, so it is still null after the abandoned edit.
    EXPECT_TRUE(table->cellText(1, 1).isNull());
    // With no edit running, both calls answer 0.
    EXPECT_EQ(table->endEdit(), 0);
    EXPECT_EQ(table->cancelEdit(), 0);

    // A press on a header commits the edit before the header handles it.
    click(3, 0);
    QTest::keyClicks(editorItem(), QStringLiteral("h"));
    // Clicks 5 pixels into column 2's header section while cell (3,0) is still being edited.
    QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(table->horizontalHeader()->sectionViewportPosition(2) + 5, 5));
    EXPECT_FALSE(table->isEditing());
    EXPECT_EQ(table->cellText(3, 0), QStringLiteral("h"));

    // Read-only cells and several selected cells start no edit.
    table->setCellReadOnly(4, 0, 1);
    click(4, 0);
    EXPECT_FALSE(table->isEditing());
    // A shift-click extends the selection to several cells, and no edit starts then.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(5, 1));
    EXPECT_FALSE(table->isEditing());
}

TEST_F(TableFixture, DoubleClickEditWaitsForTheSecondClick) {
    table->setDoubleClickEdit(1);
    QSignalSpy notified(table.get(), &htable::selectionNotified);
    click(2, 2);
    EXPECT_FALSE(table->isEditing());
    // The single click selects the cell but sends no selection notice in this mode.
    EXPECT_EQ(notified.count(), 0);
    int r = -1, c = -1;
    ASSERT_TRUE(table->firstSelectedCell(&r, &c));
    EXPECT_EQ(r, 2);
    EXPECT_EQ(c, 2);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centre(2, 2));
    EXPECT_TRUE(table->isEditing());
    table->endEdit();
    // The keyboard starts an edit even so.
    table->setFocus();
    // Down from the selected cell (2,2) moves to row 3 and starts editing there.
    QTest::keyClick(table.get(), Qt::Key_Down);
    EXPECT_TRUE(table->isEditing());
    EXPECT_EQ(table->editRow(), 3);
}

TEST_F(TableFixture, PopdownCellsChooseFromTheirList) {
    auto popdown = std::make_unique<tal::htablePopdownCell>(table.get());
    popdown->setChoices(QStringList{QStringLiteral("None"), QStringLiteral("SCS"), QStringLiteral("Clark")});
    // Only column 2 gets the popdown. The others keep the fixture's default text cell.
    table->setColumnEditor(2, std::move(popdown));
    table->setCellText(0, 2, QStringLiteral("SCS"));
    click(0, 2);
    auto *box = qobject_cast<QComboBox *>(editorItem());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), QStringLiteral("SCS"));
    EXPECT_EQ(box->count(), 3);
    // From SCS, one step down is Clark. Return commits the choice.
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(table->cellText(0, 2), QStringLiteral("Clark"));

    // No match: the first choice; no choices: nothing is written.
    table->setCellText(5, 2, QStringLiteral("odd"));
    click(5, 2);
    box = qobject_cast<QComboBox *>(editorItem());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentIndex(), 0);
    // Cancelled so that the shown first choice, None, is not written over odd.
    table->cancelEdit();
    auto empty = std::make_unique<tal::htablePopdownCell>(table.get());
    // A cell editor on (6,2) overrides the column's popdown for that one cell.
    table->setCellEditor(6, 2, std::move(empty));
    table->setCellText(6, 2, QStringLiteral("keep"));
    click(6, 2);
    ASSERT_TRUE(table->isEditing());
    EXPECT_EQ(qobject_cast<QComboBox *>(editorItem())->count(), 0);
    table->endEdit();
    // With no choices there is nothing to write, so keep survives endEdit.
    EXPECT_EQ(table->cellText(6, 2), QStringLiteral("keep"));
}

TEST_F(TableFixture, CheckCellsToggleOnAClick) {
    table->setColumnEditor(3, tal::newHtableCheckCell(table.get()));
    table->setCellText(0, 3, QStringLiteral("False"));
    // The click toggles at once: False becomes checked, and ending the edit writes True.
    click(0, 3);
    auto *check = qobject_cast<QCheckBox *>(editorItem());
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->isChecked());
    table->endEdit();
    EXPECT_EQ(table->cellText(0, 3), QStringLiteral("True"));
    // Lower-case "true" counts as off: a click turns it on.
    table->setCellText(1, 3, QStringLiteral("true"));
    click(1, 3);
    table->endEdit();
    EXPECT_EQ(table->cellText(1, 3), QStringLiteral("True"));
    // Read-only check cells never toggle.
    table->setCellText(2, 3, QStringLiteral("True"));
    table->setCellReadOnly(2, 3, 1);
    click(2, 3);
    EXPECT_FALSE(table->isEditing());
    EXPECT_EQ(table->cellText(2, 3), QStringLiteral("True"));
    // The last check behaviour takes the shared toggle away with it.
    QPointer<QWidget> shared = table->sharedEditor(htable::EditorKind::Check);
    ASSERT_TRUE(shared);
    table->setColumnEditor(3, nullptr);
    EXPECT_FALSE(shared);
}

TEST_F(TableFixture, KeysMoveTheSelection) {
    table->setFocus();
    // End with nothing selected goes to the last cell, (29,3), and starts editing there.
    QTest::keyClick(table.get(), Qt::Key_End);
    EXPECT_EQ(table->editRow(), 29);
    EXPECT_EQ(table->editColumn(), 3);
    // Begin and End while editing belong to the editor, not the table.
    QTest::keyClick(editorItem(), Qt::Key_Home);
    EXPECT_EQ(table->editRow(), 29);
    table->endEdit();
    // Confirm in the last row changes nothing and is consumed.
    table->setFocus();
    // Return on row 29 has no row below to move to, so the selection stays.
    QTest::keyClick(table.get(), Qt::Key_Return);
    int r = -1, c = -1;
    ASSERT_TRUE(table->firstSelectedCell(&r, &c));
    EXPECT_EQ(r, 29);
    // FocusNext skips read-only cells and zero-width columns.
    table->setCellReadOnly(0, 1, 1);
    table->setColumnWidth(2, 0);
    table->selectCell(0, 0);
    // From (0,0), Tab skips read-only (0,1) and zero-width column 2 and lands on (0,3).
    QTest::keyClick(table.get(), Qt::Key_Tab);
    EXPECT_EQ(table->editRow(), 0);
    EXPECT_EQ(table->editColumn(), 3);
    // From the last cell the selection is cleared and the key passes on.
    table->endEdit();
    table->selectCell(29, 3);
    QTest::keyClick(table.get(), Qt::Key_Tab);
    EXPECT_FALSE(table->firstSelectedCell(&r, &c));
    int fr = -1, fc = -1;
    // With every cell read-only, the search finds nothing and leaves no place to edit.
    table->setCellReadOnly(-1, -2, 1);
    EXPECT_FALSE(table->findEditableCell(0, -1, true, &fr, &fc));
}

TEST_F(TableFixture, ScrollsAndResizesWithItsHeaders) {
    // Editing a cell out of sight scrolls it in, and the row header follows the cells.
    table->selectCell(0, 0);
    table->setFocus();
    QTest::keyClick(table.get(), Qt::Key_End);
    ASSERT_TRUE(table->isEditing());
    // The scroll value is above 0 because 30 rows do not fit in the fixture's 300-pixel height.
    const int offset = table->verticalScrollBar()->value();
    EXPECT_GT(offset, 0);
    // The row header's first visible section matches the first visible row, so the header scrolled
    // along with the cells.
    EXPECT_EQ(table->verticalHeader()->logicalIndexAt(0), table->rowAt(0));
    EXPECT_GT(table->rowAt(0), 0);
    EXPECT_TRUE(table->viewport()->rect().contains(table->cellRect(29, 3)));
    table->endEdit();
    table->verticalScrollBar()->setValue(0);
    EXPECT_EQ(table->verticalHeader()->offset(), 0);

    // Clicking a row title selects the whole row.
    QTest::mouseClick(table->verticalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(5, table->verticalHeader()->sectionViewportPosition(2) + table->rowHeight(2) / 2));
    EXPECT_TRUE(table->selectionModel()->isRowSelected(2, QModelIndex()));

    // Dragging a column border in the header resizes the column; rows are fixed.
    QHeaderView *columns = table->horizontalHeader();
    const int before = table->columnWidth(1);
    // The last pixel of column 1's header section, where a press grabs the border.
    const int border = columns->sectionViewportPosition(1) + before - 1;
    QTest::mousePress(columns->viewport(), Qt::LeftButton, {}, QPoint(border, 5));
    QTest::mouseMove(columns->viewport(), QPoint(border + 30, 5));
    QTest::mouseRelease(columns->viewport(), Qt::LeftButton, {}, QPoint(border + 30, 5));
    EXPECT_EQ(table->columnWidth(1), before + 30);
    QHeaderView *rows = table->verticalHeader();
    const int height = table->rowHeight(1);
    const int rowBorder = rows->sectionViewportPosition(1) + height - 1;
    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, QPoint(5, rowBorder));
    QTest::mouseMove(rows->viewport(), QPoint(5, rowBorder + 20));
    QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, QPoint(5, rowBorder + 20));
    // Rows are not resizable by default (rowsResizable is 0), so the drag leaves the height as it
    // was.
    EXPECT_EQ(table->rowHeight(1), height);
    table->setRowsResizable(1);
    EXPECT_EQ(rows->sectionResizeMode(1), QHeaderView::Interactive);

}

TEST(Table, ColumnGroupsRaiseTheHeader) {
    htable table;
    table.setColumnCount(4);
    QFontMetrics m(*table.effectiveColumnTitleFont(0));
    // The line height the header allows for each title or group row.
    const int line = m.ascent() + 2 * m.descent();
    table.setColumnTitle(0, QStringLiteral("Rate"));
    // Start 0, end 2, level 2 and title Loss, matching the keys used in the resource test.
    table.addColumnGroup({0, 2, 2, QStringLiteral("Loss")});
    // One line for the title plus one for each of the two group levels gives at least 3 lines.
    EXPECT_GE(table.columnView()->sizeHint().height(), 3 * line);
    EXPECT_EQ(table.columnGroupDepth(), 2);
    EXPECT_TRUE(table.inColumnGroup(1, 2));
    // Column 1 belongs to the group at level 2 only; nothing sits at level 1.
    EXPECT_FALSE(table.inColumnGroup(1, 1));
    EXPECT_EQ(table.columnGroupAt(3, 2), nullptr);
    table.resize(400, 200);
    table.show();
    plat::kit::processEvents();
    EXPECT_FALSE(table.horizontalHeader()->grab().isNull());
}

TEST(TalTableSort, NumbersAndDatesByValueTextsByBytesEmptiesLast) {
    struct Case {
        QStringList input;
        QStringList ascending;
    } cases[] = {
        {{"b", "a", ""}, {"a", "b", ""}},
        {{"10", "9", "-2.5", "1e1x"}, {"-2.5", "9", "10", "1e1x"}},
        {{"02Jan2000", "1 January 2001", "01JAN2000, 01:00", "31Dec1999, 24:00"},
         {"31Dec1999, 24:00", "01JAN2000, 01:00", "02Jan2000", "1 January 2001"}},
        {{"B", "a", "A", "ab"}, {"A", "B", "a", "ab"}},
    };
    for (const Case &c : cases) {
        TalTable table;
        table.setColumnCount(2);
        for (int r = 0; r < c.input.size(); ++r) {
            // Column 1 holds each row's original index so the test can check that rows move whole.
            table.setCellText(r, 0, c.input[r]);
            table.setCellText(r, 1, QString::number(r));
        }
        table.sortAscending(0);
        QStringList got;
        for (int r = 0; r < c.input.size(); ++r) {
            got << table.cellText(r, 0);
            // Rows stay together.
            EXPECT_EQ(table.cellText(r, 1).toInt(), c.input.indexOf(table.cellText(r, 0)));
        }
        EXPECT_EQ(got, c.ascending);
        table.sortDescending(0);
        QStringList down;
        for (int r = 0; r < c.input.size(); ++r)
            down << table.cellText(r, 0);
        // Descending reverses the non-empty texts, but empties stay last. For example, a, b, empty
        // becomes b, a, empty.
        QStringList expected = c.ascending;
        const bool emptyLast = expected.last().isEmpty();
        if (emptyLast)
            expected.removeLast();
        std::reverse(expected.begin(), expected.end());
        if (emptyLast)
            expected << QString("");
        EXPECT_EQ(down, expected);
    }
    // "24:00" is the end of its day, the same moment as the next day's start.
    EXPECT_EQ(tal::compareSortTexts(QStringLiteral("31Dec1999, 24:00"), QStringLiteral("2000-01-01 00:00")), 0);
    EXPECT_LT(tal::compareSortTexts(QStringLiteral("9"), QStringLiteral("10")), 0);

    TalTable table;
    table.setColumnCount(1);
    table.setCellText(0, 0, QStringLiteral("b"));
    table.setCellText(1, 0, QStringLiteral("a"));
    // Sorts in the table's own sort direction. Direction 0 leaves b above a; after
    // setSortDirection(1), a comes first.
    table.sortByColumn(0);
    EXPECT_EQ(table.cellText(0, 0), QStringLiteral("b"));
    table.setSortDirection(1);
    table.sortByColumn(0);
    EXPECT_EQ(table.cellText(0, 0), QStringLiteral("a"));
    table.sortByColumn(5); // no such column: nothing happens
}

TEST_F(TableFixture, ProgramCellsRememberTheirStoredTextAndTurnRed) {
    table->setCell(0, 0, "1.5", 3, nullptr);
    table->setCell(1, 0, "2.0");
    tal::TalTableCell *cell = table->talCell(0, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->storedText(), "1.5");
    EXPECT_EQ(cell->helpIndex(), -1); // no help function: no field index either
    EXPECT_FALSE(cell->isModified());

    // Ending an edit without a change keeps the colour; a change turns it dark red.
    click(1, 0);
    ASSERT_TRUE(table->isEditing());
    table->endEdit();
    EXPECT_NE(table->effectiveCellForeground(1, 0), tal::modifiedColour());
    EXPECT_FALSE(table->anyCellModified());
    click(0, 0);
    QTest::keyClicks(editorItem(), QStringLiteral("2.25"));
    table->endEdit();
    EXPECT_TRUE(cell->isModified());
    // A changed edit is drawn in the modified colour until the text is read back with third
    // argument 1.
    EXPECT_EQ(table->effectiveCellForeground(0, 0), tal::modifiedColour());
    // Reading with third argument 1 makes the shown text the stored one: the cell stops being
    // modified and its colour returns.
    EXPECT_EQ(table->cellText(0, 0, 0), "2.25");
    EXPECT_EQ(table->cellText(0, 0, 1), "2.25");
    EXPECT_FALSE(cell->isModified());
    EXPECT_EQ(cell->storedText(), "2.25");
    EXPECT_NE(table->effectiveCellForeground(0, 0), tal::modifiedColour());

    // Length limit while typing.
    cell->setMaxLength(3);
    click(0, 0);
    QTest::keyClicks(editorItem(), QStringLiteral("12345"));
    table->endEdit();
    // The limit applies while typing: of 5 keys, only the first 3 characters are kept.
    EXPECT_EQ(table->cellText(0, 0, 0), "123");

    table->clearCell(0, 0);
    EXPECT_EQ(table->cellText(0, 0, 0), "");
    // Clearing empties the cell and leaves it unmodified.
    EXPECT_FALSE(cell->isModified());
}

TEST_F(TableFixture, ToggleCellsSwitchBetweenTheirTexts) {
    auto toggle = std::make_unique<tal::TalToggleCell>(table.get(), "Yes", "No");
    tal::TalToggleCell *raw = toggle.get();
    table->setCellEditor(0, 0, std::move(toggle));
    // State 1 shows the first text, Yes.
    raw->setState(0, 0, 1);
    EXPECT_EQ(table->cellText(0, 0), QStringLiteral("Yes"));
    // A click switches the text without starting an edit.
    click(0, 0);
    EXPECT_FALSE(table->isEditing());
    EXPECT_EQ(table->cellText(0, 0), QStringLiteral("No"));
    click(0, 0);
    EXPECT_EQ(table->cellText(0, 0), QStringLiteral("Yes"));
    // After two clicks the text is back to Yes, yet the cell still counts as modified.
    EXPECT_TRUE(raw->isModified());
    // Asking with last argument 1 answers and also clears the modified mark.
    EXPECT_EQ(raw->isFirstState(0, 0, 1), 1);
    EXPECT_FALSE(raw->isModified());
    // A text that is neither is left alone.
    table->setCellText(0, 0, QStringLiteral("Maybe"));
    click(0, 0);
    EXPECT_EQ(table->cellText(0, 0), QStringLiteral("Maybe"));
}

TEST(TalTableCells, AParameterCellShowsTheValueInTheBasinUnitSystem) {
    const char *help = "Reach Length (ft)";
    tal::FieldHelpFunction helpFunction = [](unsigned) { return "Reach Length (ft)"; };
    tal::UnitValue length;
    length.setUnitKind(3); // feet and metres, kept in feet
    length.setUnitSystem(tal::kUnitSystemEnglish);
    length.setText("100.0", tal::kUnitSystemEnglish);
    tal::UnitValue unset;
    unset.setUnitKind(3);
    struct Case {
        int system;
        const char *shown;
    } cases[] = {{tal::kUnitSystemEnglish, "100.0"}, {tal::kUnitSystemMetric, "30.48"}};
    for (const Case &c : cases) {
        // Sets a global unit system; it is reset after the loop so later tests see the defaults.
        tal::setBasinUnitSystem(c.system);
        TalTable table;
        table.setColumnCount(2);
        // The field index 2 and the help function are kept on the cell, as checked below.
        ASSERT_TRUE(table.setParameterCell(0, 1, length, 2, helpFunction));
        EXPECT_EQ(table.cellText(0, 1, 0), c.shown);
        tal::TalTableCell *cell = table.talCell(0, 1);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->storedText(), c.shown); // filled, not edited
        EXPECT_FALSE(cell->isModified());
        EXPECT_EQ(cell->helpIndex(), 2);
        EXPECT_STREQ(cell->helpFunction()(2), help);
        // A value with no text shows an empty cell.
        ASSERT_TRUE(table.setParameterCell(1, 1, unset));
        EXPECT_EQ(table.cellText(1, 1, 0), "");
        EXPECT_FALSE(table.setParameterCell(-1, 1, length));
    }
    tal::resetUnitSystems();
}

namespace {

// Column 0 of every row, top to bottom.
std::vector<std::string> firstColumn(const htable &t) {
    // A null cell text converts to an empty std::string, which is why inserted rows read as ""
    // below.
    std::vector<std::string> texts;
    for (int r = 0; r < t.rowCount(); ++r)
        texts.push_back(t.cellText(r, 0).toStdString());
    return texts;
}

} // namespace

// Rows keep their texts when a row goes in or out around them; a blank row lands where asked.
TEST_F(TableFixture, RowsInsertedAndRemovedKeepTheOthersInOrder) {
    table->setRowCount(3);
    for (int r = 0; r < 3; ++r)
        tal::showStoredCell(table.get(), r, 0, std::string(1, static_cast<char>('a' + r)));
    struct Step {
        bool insert;
        int row;
        std::vector<std::string> after;
    };
    // Traced from a, b, c. Inserting after -1 puts a blank row at the top. Removing row 9 of 6
    // changes nothing.
    const Step steps[] = {
        {true, 0, {"a", "", "b", "c"}},  // after the first
        {true, -1, {"", "a", "", "b", "c"}},  // at the top
        {true, 4, {"", "a", "", "b", "c", ""}},  // after the last
        {false, 1, {"", "", "b", "c", ""}},
        {false, 9, {"", "", "b", "c", ""}},  // outside: nothing happens
        {false, 0, {"", "b", "c", ""}},
    };
    for (const Step &s : steps) {
        if (s.insert)
            tal::insertRowAfter(table.get(), s.row);
        else
            tal::removeRow(table.get(), s.row);
        EXPECT_EQ(firstColumn(*table), s.after) << (s.insert ? "insert after " : "remove ") << s.row;
    }
    // Removes from the bottom up so the indexes still to come stay valid.
    for (int r = table->rowCount() - 1; r >= 0; --r)
        tal::removeRow(table.get(), r);
    EXPECT_EQ(table->rowCount(), 0);
}

// A loaded cell is the stored text and not modified, so a dirty check finds nothing to save.
TEST_F(TableFixture, AShownCellIsStoredAndNotModified) {
    // Fills the cell as loaded text, so stored and shown texts agree from the start.
    tal::showStoredCell(table.get(), 2, 1, "12.5");
    tal::TalTableCell *cell = table->talCell(2, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->storedText(), "12.5");
    EXPECT_FALSE(cell->isModified());
    EXPECT_EQ(table->cellText(2, 1).toStdString(), "12.5");
}
