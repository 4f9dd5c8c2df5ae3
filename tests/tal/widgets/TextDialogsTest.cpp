// Tests of the text view and the text editor of a description field.
#include "WidgetsTestSupport.h"

#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/TextDialogs.h"
#include "tal/widgets/talGlobal.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace tal;
using widgets_test::DialogFixture;
using widgets_test::EditorDialog;

namespace {

class TextEditor : public DialogFixture {
protected:
    // The owner dialog holds a description field whose shown text and stored text are both "Upper
    // basin". Since they match, the field starts unmodified, and tests compare isModified against
    // that.
    void SetUp() override {
        DialogFixture::SetUp();
        owner = new EditorDialog(kCategoryBasin, "beSubbasinDialog");
        field = asTalTextitem(owner->findItem(QStringLiteral("descriptionText")));
        field->setFieldIndex(9);
        field->setText("Upper basin");
        field->setStoredText("Upper basin");
        owner->open();
    }

    // What a description button does: raise an open editor of the field, else make one.
    TextEdDialog *openEditor() {
        // The lookup is keyed by dialog name, the field name "descriptionText" and 0. Finding a
        // match returns the open editor instead of building a second one.
        if (QorDialog *open = findOpenDialog("textEdDialog", "descriptionText", 0))
            return qobject_cast<TextEdDialog *>(open);
        auto *editor = new TextEdDialog;
        editor->setTarget(field);
        QorDialog::setItemValue(editor->findItem(QStringLiteral("leftLabel")),
                                QStringLiteral("Subbasin Description :"));
        // Edited and starting text are both set to the field's text, so a freshly opened editor
        // has no unsaved edits.
        editor->setEditedText(field->text());
        editor->setStartingText(field->text());
        editor->open();
        return editor;
    }

    void press(QorDialog *dialog, const char *button) {
        QTest::mouseClick(qobject_cast<QPushButton *>(dialog->findItem(QString::fromUtf8(button))),
                          Qt::LeftButton);
    }
    void type(TextEdDialog *editor, const QString &text) {
        auto *item = qobject_cast<QPlainTextEdit *>(editor->findItem(QStringLiteral("textEdTextItem")));
        // The cursor moves to the end, so typed text is appended, which is why results read "Upper
        // basin" followed by the typed suffix.
        item->moveCursor(QTextCursor::End);
        QTest::keyClicks(item, text);
    }
    // The window system asking to close the editor.
    static void leave(TextEdDialog *editor) {
        // Sending the close event directly runs the editor's close handling at once, before the
        // next line checks its effects.
        QCloseEvent event;
        QCoreApplication::sendEvent(editor, &event);
    }

    EditorDialog *owner = nullptr;
    TalTextitem *field = nullptr;
};

TEST_F(TextEditor, OkWithoutChangesClosesAndMarksNothing) {
    // A QPointer goes null once the dialog is destroyed, which lets the test detect the deferred
    // deletion.
    QPointer<TextEdDialog> editor = openEditor();
    EXPECT_EQ(editor->instanceKey(), "descriptionText");
    press(editor, "textEdOKButton");
    EXPECT_FALSE(field->isModified());
    EXPECT_FALSE(owner->isModified());
    // Deletion happens only when events are processed, so the pointer is checked after
    // processEvents.
    plat::kit::processEvents();
    EXPECT_TRUE(editor.isNull());
}

TEST_F(TextEditor, OkWritesTheEditedTextAndMarksTheField) {
    TextEdDialog *editor = openEditor();
    type(editor, QStringLiteral(" of the creek"));
    press(editor, "textEdOKButton");
    EXPECT_EQ(field->text(), "Upper basin of the creek");
    EXPECT_TRUE(field->isModified());
    EXPECT_TRUE(owner->isModified());
    EXPECT_FALSE(editor->isOpen());
}

TEST_F(TextEditor, ApplyTwiceStaysOpenAndLeavingAfterwardsAsksNothing) {
    TextEdDialog *editor = openEditor();
    type(editor, QStringLiteral(", north"));
    press(editor, "textEdApplyButton");
    // A second Apply with no new typing must leave the field text and the modified state as the
    // first Apply set them.
    press(editor, "textEdApplyButton");
    EXPECT_TRUE(editor->isOpen());
    EXPECT_EQ(field->text(), "Upper basin, north");
    EXPECT_TRUE(field->isModified());
    // Apply moves the starting text up to what was applied. Leaving therefore finds nothing
    // unsaved, and no question is asked.
    EXPECT_EQ(editor->startingText(), "Upper basin, north");
    leave(editor);
    EXPECT_TRUE(answerer.asked.empty());
    EXPECT_FALSE(editor->isOpen());
}

TEST_F(TextEditor, LeavingWithEditsAsksAndResetPutsBackTheLastAppliedText) {
    TextEdDialog *editor = openEditor();
    type(editor, QStringLiteral(" A"));
    press(editor, "textEdApplyButton");
    type(editor, QStringLiteral(" B"));
    // The queued answer replies to the "editConfirm" question. "Reset" keeps the editor open and
    // restores the last applied text "Upper basin A", dropping " B" without touching the field.
    answerer.answers = {QStringLiteral("Reset")};
    leave(editor);
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].name, QStringLiteral("editConfirm"));
    EXPECT_TRUE(editor->isOpen());
    EXPECT_EQ(editor->editedText(), "Upper basin A");
    EXPECT_EQ(field->text(), "Upper basin A");

    type(editor, QStringLiteral(" C"));
    // Answering "Ok" when leaving applies the pending edits and closes, so the field becomes
    // "Upper basin A C".
    answerer.answers = {QStringLiteral("Ok")};
    leave(editor);
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(field->text(), "Upper basin A C");
}

TEST_F(TextEditor, CancelKeepsTheFieldAndASecondOpenRaisesTheFirstEditor) {
    TextEdDialog *editor = openEditor();
    // Opening a second time returns the first editor. The count below confirms that only one
    // "textEdDialog" is among the open dialogs.
    EXPECT_EQ(openEditor(), editor);
    int editors = 0;
    for (QorDialog *d : QorDialog::openDialogs())
        editors += d->objectName() == QLatin1String("textEdDialog");
    EXPECT_EQ(editors, 1);
    type(editor, QStringLiteral(" changed"));
    press(editor, "textEdCancelButton");
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(field->text(), "Upper basin");
    EXPECT_FALSE(field->isModified());
}

TEST_F(TextEditor, ClosingTheOwnerClosesTheEditor) {
    QPointer<TextEdDialog> editor = openEditor();
    // Closing the owner closes its editor at once, and the editor is deleted once events run.
    owner->close();
    EXPECT_FALSE(editor->isOpen());
    plat::kit::processEvents();
    EXPECT_TRUE(editor.isNull());

    // Destroying the field's dialog outright closes a second editor, too.
    owner->open();
    QPointer<TextEdDialog> second = openEditor();
    // Deleting the owner outright also closes the second editor. It takes the field with it, so
    // the editor is left with no target.
    delete owner;
    EXPECT_FALSE(second->isOpen());
    type(second, QStringLiteral("x"));
    press(second, "textEdOKButton"); // no target: nothing is written anywhere
    plat::kit::processEvents();
    EXPECT_TRUE(second.isNull());
}

TEST_F(TextEditor, WithoutATargetOkAndApplyDoNothing) {
    // No target is set, so instanceKey falls back to a single space, and OK and Apply have nothing
    // to write to.
    auto *editor = new TextEdDialog;
    editor->setEditedText("orphan");
    editor->open();
    EXPECT_EQ(editor->instanceKey(), " ");
    press(editor, "textEdApplyButton");
    press(editor, "textEdOKButton");
    // OK without a target does not close the editor, so only Cancel closes it here.
    EXPECT_TRUE(editor->isOpen());
    EXPECT_EQ(field->text(), "Upper basin");
    press(editor, "textEdCancelButton");
    EXPECT_FALSE(editor->isOpen());
}

TEST_F(TextEditor, TextsLongerThanTheFieldTakesAreRefusedNotCut) {
    // Appending " and the lower reaches" makes 33 characters, over the limit of 20. OK is refused:
    // the editor stays open, one notice is shown, and the full edited text is kept.
    field->setMaximumLength(20);
    TextEdDialog *editor = openEditor();
    type(editor, QStringLiteral(" and the lower reaches"));
    press(editor, "textEdOKButton");
    EXPECT_TRUE(editor->isOpen());
    EXPECT_EQ(field->text(), "Upper basin");
    EXPECT_FALSE(field->isModified());
    ASSERT_EQ(answerer.notices.size(), 1u);
    EXPECT_EQ(answerer.notices[0].text,
              QStringLiteral("The text has more than 20 characters; shorten it before it is applied."));
    EXPECT_EQ(editor->editedText(), "Upper basin and the lower reaches");
}

TEST_F(TextEditor, ViewerShowsReadOnlyTextAndItsOkCloses) {
    // The count is taken before the viewer opens, so the test can check that it adds exactly one
    // open dialog and that OK removes it.
    const int count = widgets_test::application().openDialogCount();
    QPointer<TextViewDialog> viewer = new TextViewDialog;
    auto *text = asTalTextitem(viewer->findItem(QStringLiteral("textViewTextItem")));
    ASSERT_NE(text, nullptr);
    QorDialog::setItemValue(text, QStringLiteral("Run 1 of the Tenk project"));
    viewer->open();
    EXPECT_EQ(widgets_test::application().openDialogCount(), count + 1);
    EXPECT_TRUE(text->isReadOnly());
    // The text item is read-only, so typed keys leave its text unchanged.
    QTest::keyClicks(text, "abc");
    EXPECT_EQ(text->text(), "Run 1 of the Tenk project");
    QTest::mouseClick(qobject_cast<QPushButton *>(viewer->findItem(QStringLiteral("textViewOKButton"))),
                      Qt::LeftButton);
    EXPECT_EQ(widgets_test::application().openDialogCount(), count);
    plat::kit::processEvents();
    EXPECT_TRUE(viewer.isNull());
}

} // namespace
