// The shared pieces of the gage and paired-data window tests.
#include "DataTestSupport.h"

#include "platform/kit/Kit.h"

#include <QLineEdit>
#include <QTest>

namespace data_test {

// All text is selected first so typing replaces it. Empty text cannot be typed, so a Delete
// keystroke clears the selection instead. A TalTextitem also gets textChanged(3) called on it
// directly after the keys.
void typeIn(QWidget *field, const QString &text) {
    auto *line = qobject_cast<QLineEdit *>(field);
    ASSERT_NE(line, nullptr);
    line->setFocus();
    line->selectAll();
    if (text.isEmpty())
        QTest::keyClick(line, Qt::Key_Delete);
    else
        QTest::keyClicks(line, text);
    if (auto *item = tal::asTalTextitem(line))
        item->textChanged(3);
}

// Any open edit is ended first so that the click starts an edit on this cell. Scrolling and
// processing events bring the cell into the viewport before its rectangle is clicked. The final
// endEdit commits the typed text.
void typeInCell(tal::htable *table, int row, int column, const QString &text) {
    table->endEdit();
    table->scrollTo(table->model()->index(row, column));
    plat::kit::processEvents();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(row, column).center());
    ASSERT_TRUE(table->isEditing()) << row << "," << column;
    ASSERT_EQ(table->editRow(), row);
    tal::htableCell *cell = table->effectiveCellEditor(row, column);
    ASSERT_NE(cell, nullptr);
    auto *line = qobject_cast<QLineEdit *>(cell->editorItem());
    ASSERT_NE(line, nullptr);
    line->selectAll();
    if (text.isEmpty())
        QTest::keyClick(line, Qt::Key_Delete);
    else
        QTest::keyClicks(line, text);
    table->endEdit();
}

int press(tal::QorDialog *dialog, const char *command) {
    return dialog->commandSpace()->issue(QString::fromUtf8(command));
}

// seen_ counts the notices already returned. With five notices and seen_ at 3, the texts of
// notices 3 and 4 come back and seen_ becomes 5. Calling it once before an action discards the
// older notices.
QStringList DataFixture::newNotices() {
    QStringList texts;
    // Each notice read is closed, as the user does, so that the same text can come again.
    for (std::size_t i = seen_; i < answerer.notices.size(); ++i) {
        texts << answerer.notices[i].text;
        if (answerer.notices[i].notice)
            answerer.notices[i].notice->close();
    }
    seen_ = answerer.notices.size();
    return texts;
}

} // namespace data_test
