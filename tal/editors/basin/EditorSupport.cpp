#include "tal/editors/basin/EditorSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/core/Messages.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"
#include "tal/widgets/QorDialog.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/TextDialogs.h"
#include "tal/widgets/talGlobal.h"

#include <QGuiApplication>
#include <QScreen>

namespace tal::basined {

Project *currentProject() { return tal::currentProject(); }

BasinManager *currentBasin() {
    Project *project = currentProject();
    return project ? project->currentBasinModel() : nullptr;
}

BasinManager *basinNamed(const std::string &name) {
    BasinManager *basin = currentBasin();
    return basin && basin->name() == name ? basin : nullptr;
}

int unitSystem() {
    if (BasinManager *basin = currentBasin())
        return basin->unitSystem() == 2 ? 2 : 1;
    TalApplication *app = TalApplication::instance();
    return app && app->unitSystem() == 2 ? 2 : 1;
}

void note(const std::string &text) { postMessage(text, kSeverityNote, kMessageNotice); }

int saveBasin() {
    Project *project = currentProject();
    return project && project->currentBasinModel() ? project->saveBasinModel() : -1;
}

bool saveToDisk() {
    TalApplication *app = TalApplication::instance();
    return app && app->saveToDisk() == 1;
}

void showText(TalTextitem *item, const std::string &text) {
    if (!item)
        return;
    item->setStoredText(text);
    item->setText(text);
    item->setModified(0);
    item->setCursorPosition(0);
}

std::string fieldText(const TalTextitem *item, std::size_t limit) {
    if (!item)
        return {};
    std::string text = item->QLineEdit::text().left(static_cast<int>(limit)).toStdString();
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

void acceptText(TalTextitem *item) {
    if (!item)
        return;
    item->setStoredText(item->QLineEdit::text().toStdString());
    item->setModified(0);
}

void openDescriptionEditor(QorDialog *owner, TalTextitem *item, const std::string &leftLabel) {
    if (!owner || !item)
        return;
    const std::string key = item->objectName().toStdString();
    if (QorDialog *open = findOpenDialog("textEdDialog", key, 0)) {
        open->raise();
        return;
    }
    auto *editor = new TextEdDialog(owner);
    editor->setInstanceKey(key);
    editor->setTarget(item);
    QorDialog::setItemValue(editor->findItem(QStringLiteral("leftLabel")),
                            QString::fromStdString(leftLabel));
    QorDialog::setItemValue(editor->findItem(QStringLiteral("rightLabel")), QString());
    const std::string text = item->QLineEdit::text().left(1024).toStdString();
    editor->setEditedText(text);
    editor->setStartingText(text);
    owner->addDependent(editor);
    editor->open();
}

void countOpened() {
    if (TalApplication *app = TalApplication::instance())
        app->dialogOpened();
}

void countClosed() {
    if (TalApplication *app = TalApplication::instance())
        app->dialogClosed();
}

void centreOver(QWidget *window, QWidget *over) {
    if (!window)
        return;
    QRect base;
    if (over && over->isVisible())
        base = over->frameGeometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        base = screen->availableGeometry();
    else
        return;
    const QSize own = window->frameGeometry().size();
    window->move(base.x() + base.width() / 2 - own.width() / 2,
                 base.y() + base.height() / 2 - own.height() / 2);
}

} // namespace tal::basined
