// Helpers shared by the dialogs of the whole program: the save-changes check over the open
// dialogs, finding an open dialog, method and element keywords, the file-missing notice,
// copying a file, wrapping text, replacing text in a field and the notice hooks.
#pragma once

#include "platform/kit/Commands.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QWidget;

namespace tal {

class QorDialog;

// 1 when no open dialog of the mask is modified (and then, with closeThem 1, they are closed);
// else 0, the modified ones brought to the front.
int closeDialogsIfNoneModified(int mask, int closeThem);
// What the answer of the save-changes question does: 0 the caller may go on, 1 it must stop.
int resolveModifiedDialogs(int mask, const QString &answer);
// The whole check: closes the dialogs of the mask when nothing is modified, else asks
// ("dirtyPrecipConfirm" for the meteorologic model, "dirtyBasinConfirm" otherwise) over the
// given window and resolves the answer. 0 go on, 1 stop.
int runDirtyCheck(int mask, QWidget *over = nullptr);
// Removes a current model of that kind that was never saved from the project.
void dropUnsavedModel(int kind);

QorDialog *findOpenDialog(const std::string &name, const std::string &instanceKey, int closeIt);

std::string toTrimmedString(const QString &kitText);
std::shared_ptr<plat::kit::CommandDictionary> makeCommandDictGlobal(const plat::kit::CommandEntry *table);

int elementKindFromKeyword(const std::string &keyword);
int lossMethodFromKeyword(const std::string &keyword);
int transformMethodFromKeyword(const std::string &keyword);
int routeMethodFromKeyword(const std::string &keyword);
int baseflowMethodFromKeyword(const std::string &keyword);
std::string lossMethodKeyword(int code);
std::string transformMethodKeyword(int code);
std::string routeMethodKeyword(int code);
std::string baseflowMethodKeyword(int code);

void showFileMissingNotice(QWidget *window, const std::string &name);

namespace talGlobal {
// Copies a file: 1 done (or the two paths are the same file), 0 failed. The destination is
// written beside itself and renamed into place, so a failed copy leaves no partial file and
// an existing destination as it was. (Kept apart from the model's tal::copyFile, which keeps
// file times and answers 0 for success.)
int copyFile(const std::string &fromPath, const std::string &toPath);
} // namespace talGlobal

// Splits the text at blanks into lines that fit the width when measured with the font; a word
// wider than the width is a line by itself.
std::vector<std::string> wrapTextToWidth(const std::string &text, const QFont &font, int width);

int replaceInTextItem(QLineEdit *item, const std::string &oldText, const std::string &newText,
                      int position);
int findAndReplaceInTextItem(QLineEdit *item, const std::string &oldText,
                             const std::string &newText);

QColor shadedColor(double factor);

int noticeDoneHook();
int noticeCancelHook();

} // namespace tal
