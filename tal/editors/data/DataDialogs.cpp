// The shared pieces of the gage and paired-data dialogs.
#include "tal/editors/data/DataDialogs.h"

#include "platform/kit/Notices.h"
#include "platform/text/Text.h"
#include "tal/core/Messages.h"
#include "tal/widgets/QorDialog.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>

#include <numeric>

namespace tal::datadlg {

// The key names the single manager or list window of a gage type: kFlowGage gives "Flow Gage", and
// any other value, precipitation or not, gives "Precip Gage".
std::string gageKey(int gageType) { return gageType == kFlowGage ? "Flow Gage" : "Precip Gage"; }

std::string pairedDataKey(int type) {
    // Only kSGraphTable gives "S-Graph"; any other type value, not just the unit-hydrograph one,
    // gives "Unit Hydrograph".
    return type == kSGraphTable ? "S-Graph" : "Unit Hydrograph";
}

void postDataNote(const std::string &text) { postMessage(text, kSeverityNote, kMessageNotice); }

bool mayCloseWithEdits(QorDialog *dialog) {
    // A closed dialog, or one with no edits, closes at once without asking.
    if (!dialog->isOpen() || !dialog->isModified())
        return true;
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                  QStringLiteral("editConfirm"), dialog);
    // When the confirmation cannot be loaded, the dialog closes and its edits are dropped.
    if (!confirm)
        return true;
    const QString answer = confirm->run();
    // Only the answers "Ok" and "Apply" lead to an apply; any other answer, cancel included, lets
    // the dialog close without applying.
    if (answer != QLatin1String("Ok") && answer != QLatin1String("Apply"))
        return true;
    // The dialog closes only when its apply returns 0; a refused apply leaves it open.
    return dialog->applyChanges() == 0;
}

void showStored(TalTextitem *item, const std::string &text) {
    if (!item)
        return;
    // The stored text is set to the same string and the modified flag is cleared, so later edit
    // checks compare against this text and do not count it as a change.
    item->setText(text);
    item->setStoredText(text);
    item->setModified(0);
}

int textWidthIn(const QWidget *widget, const char *text) {
    // The 8 pixels of padding are added to the measured advance; for example, a text measuring 40
    // pixels gives 48.
    return QFontMetrics(widget->font()).horizontalAdvance(QString::fromUtf8(text)) + 8;
}

QColor readOnlyColour() { return shadedColor(1.2); }

void setColumnEditing(htable *table, int column, bool editable) {
    // The text cell editor is installed even when the column is made read-only; the read-only flag
    // alone keeps such a column from being edited.
    table->setColumnEditor(column, newHtableTextCell(table));
    table->setColumnReadOnly(column, editable ? 0 : 1);
    if (!editable)
        table->setColumnBackground(column, readOnlyColour());
}

int findRowByName(const htable *table, const std::string &name) {
    // The scan is linear, and the first match wins. Only the cell text is trimmed, so a cell " G1
    // " matches the name "G1", but a name with spaces never matches.
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->cellText(r, 0).trimmed().toStdString() == name)
            return r;
    return -1;
}

int selectedRow(const htable *table) {
    int row = -1, column = -1;
    // When nothing is selected, firstSelectedCell fails and -1 is returned; otherwise only the row
    // of the first selected cell counts.
    if (!table->firstSelectedCell(&row, &column))
        return -1;
    return row;
}

QAction *dialogAction(const QorDialog *dialog, const char *name) {
    return dialog->findChild<QAction *>(QString::fromUtf8(name));
}

int gageUnitSystem(const Gage &gage) {
    const std::string units = plat::text::upper(gage.units());
    // The comparison ignores case: "cfs" or "Inches" gives 1, and any other unit, such as "MM",
    // gives 2.
    return units == "CFS" || units == "INCHES" ? 1 : 2;
}

std::string gageValueHeader(Gage &gage) {
    std::string head;
    if (gage.type() == kFlowGage)
        head = "Discharge\n";
    else if (gage.precipitationType() == kPrecipIncremental)
        head = "Incremental Precip\n";
    else
        head = "Cumulative Precip\n";
    return head + plat::text::lower(gage.units());
}

std::string projectGageFilePath() {
    GageManager *manager = currentGageManager();
    return manager ? manager->filePath() : std::string();
}

void writeGageFile(GageManager *manager) {
    if (manager)
        manager->save();
}

} // namespace tal::datadlg

#include "tal/widgets/TextDialogs.h"

namespace tal::datadlg {

void openDescriptionEditor(QorDialog *dialog, TalTextitem *item, const std::string &leftLabel,
                           const std::string &title) {
    const std::string key = item->objectName().trimmed().toStdString();
    // Only one editor opens per text item, because the item's trimmed object name is the instance
    // key; when one is already open, nothing new is opened.
    if (findOpenDialog("textEdDialog", key, 0))
        return;
    auto *editor = new TextEdDialog(dialog);
    editor->setInstanceKey(key);
    editor->setTarget(item);
    QorDialog::setItemValue(editor->findItem(QStringLiteral("leftLabel")),
                            QString::fromStdString(leftLabel));
    QorDialog::setItemValue(editor->findItem(QStringLiteral("rightLabel")), QString());
    // The explicit QLineEdit::text call reads the base line-edit text, not any override. Only the
    // first 1023 characters are read, and the same text is both the edited text and the starting
    // text.
    const std::string text = item->QLineEdit::text().left(1023).toStdString();
    editor->setEditedText(text);
    editor->setStartingText(text);
    editor->setTitle(title);
    dialog->addDependent(editor);
    editor->open();
}

void openDescriptionViewer(QorDialog *dialog, const std::string &key, const std::string &text,
                           const std::string &leftLabel, const std::string &title) {
    // Only one viewer opens per key; when one is already open, the call does nothing.
    if (findOpenDialog("textViewDialog", key, 0))
        return;
    auto *viewer = new TextViewDialog(dialog);
    viewer->setInstanceKey(key);
    QorDialog::setItemValue(viewer->findItem(QStringLiteral("leftLabel")),
                            QString::fromStdString(leftLabel));
    QorDialog::setItemValue(viewer->findItem(QStringLiteral("rightLabel")), QString());
    QorDialog::setItemValue(viewer->findItem(QStringLiteral("textViewTextItem")),
                            QString::fromStdString(text.substr(0, 1023)));
    // An empty title leaves the viewer's own title in place.
    if (!title.empty())
        viewer->setTitle(title);
    dialog->addDependent(viewer);
    viewer->open();
}

} // namespace tal::datadlg
