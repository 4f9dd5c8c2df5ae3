// The flipping check-mark cell, driven by clicks on a shown table.
#include "platform/kit/Kit.h"
#include "tal/widgets/TalCheckCell.h"
#include "tal/widgets/htable.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class CheckCell : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test builds a fresh 4 by 4 table with a check cell on column 3. The table is
        // destroyed when the unique_ptr is reset, so no editor or shared mark carries over between
        // tests.
        table = std::make_unique<tal::htable>();
        table->resize(300, 200);
        table->setColumnCount(4);
        table->setRowCount(4);
        table->setCellReadOnly(-1, -2, 0);
        // The check editor is handed over as a unique_ptr, so the table takes ownership of it for
        // the whole column.
        table->setColumnEditor(3, std::make_unique<tal::TalCheckCell>(table.get()));
        table->show();
        // The table is made active and pending events are processed before any test clicks, so
        // that the synthetic clicks reach a window that is already shown and laid out.
        QApplication::setActiveWindow(table.get());
        plat::kit::processEvents();
    }
    // A user's click on the cell; the state of the mark shown over it.
    bool clickShowsMarkOn(int row) {
        // The click goes to the viewport, not the table, at the centre of the cell's rectangle in
        // column 3.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(row, 3).center());
        // The mark is read from the one editor the table shares among all check cells, fetched by
        // kind, not from the cell itself.
        auto *check = qobject_cast<QCheckBox *>(table->sharedEditor(tal::htable::EditorKind::Check));
        EXPECT_TRUE(table->isEditing());
        EXPECT_TRUE(check && check->isVisible());
        // A missing checkbox returns false, and the two expectations above have already reported
        // that failure.
        return check && check->isChecked();
    }
    std::unique_ptr<tal::htable> table;
};

TEST_F(CheckCell, BeginningAnEditFlipsTheMarkAndEndingWritesIt) {
    table->setCellText(0, 3, QStringLiteral("True"));
    // Starting from "True", the click alone flips the mark off. endEdit then writes that state
    // back as "False", and the next click flips it on again.
    EXPECT_FALSE(clickShowsMarkOn(0));
    table->endEdit();
    EXPECT_EQ(table->cellText(0, 3), QStringLiteral("False"));
    EXPECT_TRUE(clickShowsMarkOn(0));
    table->endEdit();
    EXPECT_EQ(table->cellText(0, 3), QStringLiteral("True"));
}

// A screen reader hears a check cell as checked or unchecked, as its mark shows it; other
// cells read their text.
TEST_F(CheckCell, AScreenReaderHearsCheckedOrUnchecked) {
    table->setCellText(0, 3, QStringLiteral("True"));
    table->setCellText(1, 3, QStringLiteral("False"));
    // Lowercase "true" is read as unchecked, so only the exact text "True" counts as checked.
    table->setCellText(2, 3, QStringLiteral("true"));
    table->setCellText(0, 1, QStringLiteral("True"));
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(table.get());
    ASSERT_NE(face, nullptr);
    QAccessibleTableInterface *cells = face->tableInterface();
    ASSERT_NE(cells, nullptr);
    // A marker string stands in for a missing cell, so a table without that cell fails the
    // comparison instead of dereferencing null.
    const auto heard = [cells](int row, int column) {
        QAccessibleInterface *cell = cells->cellAt(row, column);
        return cell ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>");
    };
    EXPECT_EQ(heard(0, 3), QStringLiteral("checked"));
    EXPECT_EQ(heard(1, 3), QStringLiteral("unchecked"));
    EXPECT_EQ(heard(2, 3), QStringLiteral("unchecked"));
    // Column 1 has no check editor, so the same text "True" is read out as plain text.
    EXPECT_EQ(heard(0, 1), QStringLiteral("True"));
}

TEST_F(CheckCell, AnythingButTrueStartsTheMarkOn) {
    // There is one text per row, and none of them is exactly "True", including the empty QString.
    // Each click must therefore show the mark on, and each endEdit must write "True".
    const QString texts[] = {QStringLiteral("False"), QStringLiteral("true"), QStringLiteral("yes"), QString()};
    for (int row = 0; row < 4; ++row) {
        table->setCellText(row, 3, texts[row]);
        EXPECT_TRUE(clickShowsMarkOn(row)) << row;
        table->endEdit();
        EXPECT_EQ(table->cellText(row, 3), QStringLiteral("True")) << row;
    }
}

TEST_F(CheckCell, CancelLeavesTheTextAndCellsShareOneMark) {
    // A second check cell, at row 1 and column 2, is added before the shared editor is fetched.
    // The test can then check that adding it did not make a second mark.
    table->setCellEditor(1, 2, std::make_unique<tal::TalCheckCell>(table.get()));
    QWidget *shared = table->sharedEditor(tal::htable::EditorKind::Check);
    ASSERT_NE(shared, nullptr);
    table->setCellText(1, 3, QStringLiteral("True"));
    EXPECT_FALSE(clickShowsMarkOn(1));
    table->cancelEdit();
    EXPECT_EQ(table->cellText(1, 3), QStringLiteral("True"));
    // Cancelling leaves the same widget in place as the shared check editor, so the cell editor at
    // (1, 2) and the column editor still use one mark.
    EXPECT_EQ(table->sharedEditor(tal::htable::EditorKind::Check), shared);
    // The last check cell gone, the shared mark goes with it.
    table->setCellEditor(1, 2, nullptr);
    table->setColumnEditor(3, nullptr);
    EXPECT_EQ(table->sharedEditor(tal::htable::EditorKind::Check), nullptr);
}

} // namespace
