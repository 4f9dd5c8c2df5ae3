// The shared dialog test pieces.
#include "WidgetsTestSupport.h"

#include "tal/widgets/talGlobal.h"

#include <QLabel>

namespace widgets_test {

EditorDialog::EditorDialog(int categories, const std::string &name, const std::string &key) {
    EXPECT_TRUE(loadInit(QStringLiteral("TestDictionary"), QStringLiteral("itemsDialog")));
    setObjectName(QString::fromStdString(name));
    setCategoryFlags(categories);
    setInstanceKey(key);
}

void EditorDialog::open() {
    tal::QorDialog::open();
    application().dialogOpened();
}

// The open state is read before the base close, which can change it, so dialogClosed is reported
// only for a dialog that was actually open.
void EditorDialog::close() {
    const bool wasOpen = isOpen();
    tal::QorDialog::close();
    if (wasOpen)
        application().dialogClosed();
}

// Records what the confirmation showed and answers it from the queued answers.
QString TestAnswerer::answerConfirmation(plat::kit::ConfirmDialog &c) {
    // If several child labels end in "Label", the last one found is kept.
    QString label;
    for (QLabel *l : c.findChildren<QLabel *>())
        if (l->objectName().endsWith(QLatin1String("Label")))
            label = l->text();
    asked.push_back({c.name(), c.buttonTitle(QStringLiteral("Ok")),
                     c.buttonTitle(QStringLiteral("Apply")), c.buttonTitle(QStringLiteral("Cancel")),
                     label});
    // Answers are used first in, first out; with none left, the confirmation is cancelled.
    return answers.isEmpty() ? QStringLiteral("Cancel") : answers.takeFirst();
}

void TestAnswerer::noticeOpened(plat::kit::Notice &notice) {
    // The notice is held in a QPointer, so one deleted elsewhere reads as null in TearDown.
    notices.push_back({notice.objectName(), notice.windowTitle(), notice.text(), &notice});
}

void DialogFixture::SetUp() {
    plat::kit::setAnswerer(&answerer);
    application().setCurrentProject(&project);
    application().setNoticeOwner(nullptr);
    application().setNoticeOkHook(tal::noticeDoneHook);
    application().setNoticeCancelHook(tal::noticeCancelHook);
}

void DialogFixture::TearDown() {
    for (tal::QorDialog *d : tal::QorDialog::allDialogs())
        d->deleteLater();
    for (const auto &seen : answerer.notices)
        if (seen.notice)
            seen.notice->deleteLater();
    // Runs the queued deleteLater calls, so dialogs and notices are gone before the project and
    // answerer are detached.
    plat::kit::processEvents();
    application().setCurrentProject(nullptr);
    plat::kit::setAnswerer(nullptr);
}

} // namespace widgets_test
