// The junction and sink editors reached from the setup window: rename, description, the
// switch with its question, a refused rename, an element deleted while its editor is open.
#include "BasinEditorsTestSupport.h"

#include "tal/editors/basin/ElementFrame.h"

#include <QComboBox>
#include <QLineEdit>

using namespace tal;
using basin_test::BasinFixture;

namespace {

using ElementFrame = BasinFixture;

// qobject_cast returns null when the dialog is not an ElementFrameDialog, so callers check the
// result with ASSERT_NE.
basined::ElementFrameDialog *frame(QorDialog *d) { return qobject_cast<basined::ElementFrameDialog *>(d); }

// Select-all and Backspace clear the editable name box, then real key clicks type the new name, so
// the line edit gets the same events a user's typing makes.
void typeName(basined::ElementFrameDialog *editor, const std::string &name) {
    QLineEdit *line = editor->nameBox()->lineEdit();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, QString::fromStdString(name));
}

TEST_F(ElementFrame, JunctionRenameAndDescriptionReachTheModelAndTheFile) {
    startCedarCreek();
    basined::ElementFrameDialog *editor = frame(openEditor("Forks Junction", "beJunctionDialog"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->nameBox()->currentText().toStdString(), "Forks Junction");
    typeName(editor, "Confluence");
    type(editor, "be_JuncDescText", "Where the forks meet");
    EXPECT_TRUE(editor->isModified());
    // OK both writes the edits and closes the editor, which the next check on the open dialog
    // confirms.
    press(editor, "be_JuncOKButton");
    EXPECT_EQ(openDialog("beJunctionDialog"), nullptr);
    HydrologicElement *j = basin()->getElement("Confluence");
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->description(), "Where the forks meet");
    const std::string file = basinFile();
    // The saved basin file must hold the description on an indented line directly under the
    // renamed junction's header.
    EXPECT_NE(file.find("Junction: Confluence\n     Description: Where the forks meet"), std::string::npos);
}

TEST_F(ElementFrame, ARenameToATakenNameIsRefusedAndTheSinkKeepsItsName) {
    startCedarCreek();
    basined::ElementFrameDialog *editor = frame(openEditor("Outlet", "beSinkDialog"));
    ASSERT_NE(editor, nullptr);
    typeName(editor, "Forks Junction");
    // Drains earlier notices so that only the refusal raised by this OK press is compared.
    takeNotices();
    press(editor, "be_SinkOKButton");
    // A refused rename keeps the editor open and changes neither element. The kind check shows the
    // name still belongs to the original element.
    EXPECT_NE(openDialog("beSinkDialog"), nullptr);
    EXPECT_EQ(takeNotices(), std::vector<std::string>{"Component name is already used:  Forks Junction"});
    EXPECT_NE(basin()->getElement("Outlet"), nullptr);
    EXPECT_EQ(basin()->getElement("Forks Junction")->kind(), 3);
}

TEST_F(ElementFrame, SwitchingAsksAboutAnEditedDescription) {
    startCedarCreek();
    basin()->addElement("East Junction", 3, 1, 1, 1, 1);
    basined::ElementFrameDialog *editor = frame(openEditor("Forks Junction", "beJunctionDialog"));
    // With the added junction, the editor's list holds two names, so choosing entry 1 switches to
    // "East Junction".
    ASSERT_EQ(editor->elementNames().size(), 2u);
    type(editor, "be_JuncDescText", "Kept");
    // The queued answer is used by the question that switching raises; "Ok" saves the edited
    // description to "Forks Junction" before the switch.
    answerer.answers = {QStringLiteral("Ok")};
    editor->chooseEntry(1);
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].title, QStringLiteral("Junction"));
    EXPECT_TRUE(answerer.asked[0].labels.contains(QStringLiteral("Save changes to junction before switching?")));
    EXPECT_EQ(basin()->getElement("Forks Junction")->description(), "Kept");
    EXPECT_EQ(editor->currentName(), "East Junction");
    EXPECT_EQ(shown(editor, "be_JuncDescText"), "");
    // Another answer drops the edit.
    type(editor, "be_JuncDescText", "Dropped");
    // "Cancel" still switches, but the typed text is written to neither junction.
    answerer.answers = {QStringLiteral("Cancel")};
    editor->chooseEntry(0);
    EXPECT_EQ(basin()->getElement("East Junction")->description(), "");
    EXPECT_EQ(editor->currentName(), "Forks Junction");
}

TEST_F(ElementFrame, AnElementDeletedWhileItsEditorIsOpenIsNeverWritten) {
    startCedarCreek();
    basin()->addElement("East Junction", 3, 1, 1, 1, 1);
    basined::ElementFrameDialog *editor = frame(openEditor("East Junction", "beJunctionDialog"));
    ASSERT_EQ(editor->currentName(), "East Junction");
    type(editor, "be_JuncDescText", "Lost");
    // Deleting the element shown in the editor moves the editor to the remaining junction, and the
    // pending "Lost" edit goes nowhere. Deleting the last junction then closes the editor.
    basin()->deleteElement(basin()->getElement("East Junction"));
    EXPECT_EQ(editor->currentName(), "Forks Junction");
    EXPECT_EQ(editor->elementNames(), std::vector<std::string>{"Forks Junction"});
    basin()->deleteElement(basin()->getElement("Forks Junction"));
    EXPECT_EQ(openDialog("beJunctionDialog"), nullptr);
}

} // namespace
