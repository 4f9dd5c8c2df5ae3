// The save-changes check, open-dialog look-up, keywords, file copy and text helpers.
#include "tal/widgets/talGlobal.h"

#include "platform/kit/Kit.h"
#include "platform/kit/Notices.h"
#include "tal/core/FileReplace.h"
#include "tal/core/Messages.h"
#include "tal/widgets/OpenProjectAccess.h"
#include "tal/widgets/QorDialog.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalNotice.h"

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QSaveFile>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sys/stat.h>

namespace tal {

namespace {

bool sharesCategory(const QorDialog *d, int mask) { return (d->categoryFlags() & mask) != 0; }

std::vector<QPointer<QorDialog>> openDialogsOf(int mask) {
    std::vector<QPointer<QorDialog>> found;
    for (QorDialog *d : QorDialog::openDialogs())
        if (sharesCategory(d, mask))
            found.emplace_back(d);
    return found;
}

void bringToFront(QorDialog *d) {
    d->show();
    d->raise();
    d->activateWindow();
}

// Lower-cases byte by byte. Each char goes through unsigned char first because std::tolower is
// undefined for negative values other than EOF.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

template <std::size_t N>
int codeOf(const std::string &keyword, const std::pair<const char *, int> (&table)[N], int other) {
    const std::string key = lower(keyword);
    for (const auto &[word, code] : table)
        if (key == word)
            return code;
    return other;
}

template <std::size_t N>
std::string keywordOf(int code, const std::pair<int, const char *> (&table)[N]) {
    for (const auto &[c, word] : table)
        if (c == code)
            return word;
    return {};
}

// Strips blanks, tabs, carriage returns and newlines from both ends, and text made only of those
// gives an empty string. For example, "  a b\n" becomes "a b".
std::string trim(const std::string &text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Compares device and inode, so two spellings of one file count as the same. If either stat fails,
// for instance because the destination does not exist yet, the answer is false.
bool sameFile(const std::string &a, const std::string &b) {
    struct stat sa {}, sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

} // namespace

// The first pass only looks, so a single modified dialog keeps every dialog of the mask open. The
// list is collected again for the closing pass, which runs only when none is modified and
// closeThem is 1.
int closeDialogsIfNoneModified(int mask, int closeThem) {
    int result = 1;
    for (const QPointer<QorDialog> &d : openDialogsOf(mask)) {
        // Every modified dialog is brought forward, not just the first, and result stays 0 once
        // set.
        if (d && d->isModified()) {
            bringToFront(d);
            result = 0;
        }
    }
    if (result == 1 && closeThem == 1)
        for (const QPointer<QorDialog> &d : openDialogsOf(mask))
            if (d && d->isOpen())
                d->close();
    return result;
}

int runDirtyCheck(int mask, QWidget *over) {
    const bool modelModified = dialogProject().isModelModified(mask);
    // When no dialog is modified, this call has already closed them, even if the model is modified
    // and the question follows.
    if (closeDialogsIfNoneModified(mask, 1) == 1 && !modelModified)
        return 0;
    // Only the exact meteorologic mask picks the precipitation text. A mask combining meteorologic
    // with other kinds uses the basin text.
    const QString name = mask == kCategoryMet ? QStringLiteral("dirtyPrecipConfirm")
                                              : QStringLiteral("dirtyBasinConfirm");
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"), name, over);
    // If the question cannot be loaded, the caller is told to stop, so nothing is saved or dropped
    // unasked.
    if (!confirm)
        return 1;
    // The buttons keep their internal names, which are the answers resolveModifiedDialogs tests:
    // "Ok" saves, "Apply" forgets, and any other answer stops.
    confirm->setButtonTitle(QStringLiteral("Ok"), QStringLiteral("Save Changes"));
    confirm->setButtonTitle(QStringLiteral("Apply"), QStringLiteral("Forget Changes"));
    confirm->setButtonTitle(QStringLiteral("Cancel"), QStringLiteral("Cancel"));
    // A question over several kinds of model names the basin model only when the basin model
    // (or one of its windows) is what changed: a new run alone is no changed basin model.
    const bool severalKinds = (mask & (mask - 1)) != 0;
    bool basinChanged = (mask & kCategoryBasin) && dialogProject().isModelModified(kCategoryBasin);
    for (const QPointer<QorDialog> &d : openDialogsOf(mask & kCategoryBasin))
        basinChanged = basinChanged || (d && d->isModified());
    // (mask & (mask - 1)) clears the lowest set bit, so it is nonzero only when several kinds are
    // asked about; for example, 6 & 5 = 4.
    if (mask == kCategoryAll || (severalKinds && !basinChanged))
        confirm->setLabelText(QStringLiteral("basinDirtyLabel"),
                              QStringLiteral("Project has changed.  Save changes before continuing?"));
    return resolveModifiedDialogs(mask, confirm->run());
}

int resolveModifiedDialogs(int mask, const QString &answer) {
    ProjectAccess *project = &dialogProject();

    if (answer == QLatin1String("Ok")) {
        std::vector<std::string> refused;
        for (const QPointer<QorDialog> &d : openDialogsOf(mask)) {
            if (!d)
                continue;
            // A dialog without edits counts as applied and is closed at once. A nonzero
            // applyChanges result is a refusal, and that dialog stays open in front.
            const int r = d->isModified() ? d->applyChanges() : 0;
            if (r != 0) {
                // An untitled dialog is named in the warning by its object name.
                refused.push_back(d->windowTitle().isEmpty() ? d->objectName().toStdString()
                                                             : d->windowTitle().toStdString());
                bringToFront(d);
            } else {
                d->close();
            }
        }
        if (!refused.empty()) {
            // Nothing is saved while a window holds edits it could not apply; the user is
            // told which, since a model saved without them would not be what they see.
            std::string text = "Nothing was saved: the edits in ";
            // Two refusals "A" and "B" give: Nothing was saved: the edits in "A", "B" could not be
            // applied.
            for (std::size_t i = 0; i < refused.size(); ++i)
                text += (i ? ", \"" : "\"") + refused[i] + "\"";
            text += " could not be applied.";
            postMessage(text, kSeverityWarning, kMessageNotice);
            // Dialogs that applied their edits are already closed here, but nothing has been
            // written to disk.
            return 1;
        }
        for (const QPointer<QorDialog> &d : openDialogsOf(mask))
            if (d && d->isOpen())
                d->close();
        // A save that fails must stop the caller: it would otherwise drop or replace models
        // whose edits never reached the disk.
        if (mask == kCategoryAll)
            return project->save() == 0 ? 0 : 1;
        // Every kind in the mask is saved even after an earlier one fails. The results are OR-ed,
        // so any nonzero result turns the answer to 1.
        int failed = 0;
        if (mask & kCategoryBasin)
            failed |= project->saveBasinModel();
        if (mask & kCategoryMet)
            failed |= project->saveMetModel();
        if (mask & kCategoryControl)
            failed |= project->saveControlSpecs();
        if (mask & kCategoryGage)
            failed |= project->saveGageData();
        return failed == 0 ? 0 : 1;
    }

    if (answer == QLatin1String("Apply")) {
        // Only the model editors of the kinds asked about are closed and only their unsaved
        // models dropped: forgetting meteorologic edits leaves the basin editors alone.
        for (const QPointer<QorDialog> &d : openDialogsOf(mask)) {
            if (!d)
                continue;
            // Only dialogs whose flags equal exactly one model kind are closed. Gage dialogs and
            // dialogs flagged for several kinds stay open.
            const int flags = d->categoryFlags();
            if (flags == kCategoryBasin || flags == kCategoryMet || flags == kCategoryControl)
                d->close();
        }
        // Gage data is not listed, so forgetting never drops a gage model.
        for (int kind : {kCategoryBasin, kCategoryMet, kCategoryControl})
            if (mask & kind)
                dropUnsavedModel(kind);
        return 0;
    }
    // Cancel, or any answer other than the two above, stops the caller without closing or dropping
    // anything.
    return 1;
}

void dropUnsavedModel(int kind) {
    ProjectAccess *project = &dialogProject();
    // The category bit is cast directly to ModelKind, so the two must share values for the kinds
    // passed here.
    const auto modelKind = static_cast<ModelKind>(kind);
    const std::string name = project->currentModelName(modelKind);
    if (name.empty())
        return;
    const std::string file = project->modelFileName(modelKind, name);
    // A listed model without a file name has nothing on disk either.
    std::string path = project->projectDirectory();
    // A slash goes between directory and file only when both are non-empty and the directory lacks
    // a trailing one. For example, "proj" and "a.basin" give "proj/a.basin".
    if (!path.empty() && path.back() != '/' && !file.empty())
        path += '/';
    path += file;
    // The path is used as it is: a ":" in it is part of a name, not a drive.
    std::error_code error;
    // With the error_code overload, a filesystem error reads as "does not exist" instead of
    // throwing, so the model is deleted in that case too.
    if (file.empty() || !std::filesystem::exists(path, error))
        project->deleteModel(modelKind, name);
}

// A match needs both the object name and the instance key. The first match is either closed,
// giving null, or restored and returned; null also means nothing matched.
QorDialog *findOpenDialog(const std::string &name, const std::string &instanceKey, int closeIt) {
    const QString wanted = QString::fromStdString(name);
    for (QorDialog *d : QorDialog::openDialogs()) {
        if (d->objectName() != wanted || d->instanceKey() != instanceKey)
            continue;
        if (closeIt != 0) {
            d->close();
            return nullptr;
        }
        // Restored first, so the raised window is not left minimized.
        if (d->isMinimized())
            d->showNormal();
        bringToFront(d);
        return d;
    }
    return nullptr;
}

// The conversion to std::string comes before trimming, so only the ASCII blanks listed in trim are
// removed.
std::string toTrimmedString(const QString &kitText) { return trim(kitText.toStdString()); }

std::shared_ptr<plat::kit::CommandDictionary> makeCommandDictGlobal(const plat::kit::CommandEntry *table) {
    return plat::kit::makeCommandDictionary(table);
}

int elementKindFromKeyword(const std::string &keyword) {
    static const std::pair<const char *, int> table[] = {{"sub", 1}, {"grid_sub", 9}, {"rch", 2},
                                                         {"jct", 3}, {"src", 4},      {"snk", 5},
                                                         {"res", 8}, {"div", 6}};
    // An element keyword not in the table gives 0.
    return codeOf(keyword, table, 0);
}

int lossMethodFromKeyword(const std::string &keyword) {
    static const std::pair<const char *, int> table[] = {{"i/c", 203}, {"scs", 204},  {"gscs", 207},
                                                         {"g&a", 205}, {"sma", 208},  {"gsma", 209},
                                                         {"d/c", 206}, {"none", 201}};
    // Each method family owns a hundreds range. An unknown keyword gives the range's base (200
    // here), and "none" has its own code, 201.
    return codeOf(keyword, table, 200);
}

int transformMethodFromKeyword(const std::string &keyword) {
    static const std::pair<const char *, int> table[] = {{"sny", 302}, {"clark", 303}, {"scs", 304},
                                                         {"tab", 305}, {"mod", 306},   {"kwave", 307},
                                                         {"sgrh", 308}};
    return codeOf(keyword, table, 300);
}

int routeMethodFromKeyword(const std::string &keyword) {
    static const std::pair<const char *, int> table[] = {{"musk", 503}, {"lag", 504}, {"mcs", 505},
                                                         {"mc8", 506},  {"mod", 507}, {"kw", 508},
                                                         {"none", 501}};
    return codeOf(keyword, table, 500);
}

int baseflowMethodFromKeyword(const std::string &keyword) {
    static const std::pair<const char *, int> table[] = {{"rec", 402}, {"none", 401}, {"mon", 403}};
    return codeOf(keyword, table, 400);
}

// Keywords come back upper case, so a round trip changes case: "scs" gives 204, which gives "SCS".
std::string lossMethodKeyword(int code) {
    static const std::pair<int, const char *> table[] = {{201, "NONE"}, {203, "I/C"}, {204, "SCS"},
                                                         {205, "G&A"},  {206, "D/C"}, {207, "GSCS"}};
    return keywordOf(code, table);
}

std::string transformMethodKeyword(int code) {
    static const std::pair<int, const char *> table[] = {{302, "SNY"}, {303, "CLARK"}, {304, "SCS"},
                                                         {305, "TAB"}, {306, "MOD"},   {307, "KW"}};
    return keywordOf(code, table);
}

std::string routeMethodKeyword(int code) {
    static const std::pair<int, const char *> table[] = {{501, "NONE"}, {503, "MUSK"}, {504, "LAG"},
                                                         {505, "MCS"},  {506, "MC8"},  {507, "MOD"},
                                                         {508, "KW"}};
    return keywordOf(code, table);
}

std::string baseflowMethodKeyword(int code) {
    static const std::pair<int, const char *> table[] = {{401, "NONE"}, {402, "REC"}, {403, "MON"}};
    return keywordOf(code, table);
}

void showFileMissingNotice(QWidget *window, const std::string &name) {
    // The name is joined to the text, never used as a format or as markup.
    const QString text = QStringLiteral("File does not exist for ") + QString::fromStdString(name) +
                         QStringLiteral(".");
    // The notice is parented to the given window, which takes ownership under Qt's parent rules.
    auto *notice = new TalNotice(plat::kit::NoticeKind::Plain, QStringLiteral("Notice"), text,
                                 false, window);
    notice->setObjectName(QStringLiteral("FileMissingNotice"));
    notice->open();
}

int talGlobal::copyFile(const std::string &fromPath, const std::string &toPath) {
    const std::string from = trim(fromPath);
    const std::string to = trim(toPath);
    // Copying a file onto itself succeeds without touching it. Trimming first makes " a " and "a"
    // the same path.
    if (from == to || sameFile(from, to))
        return 1;
    // A destination reported as Unreadable stops the copy before the source is opened.
    if (fileState(to) == FileState::Unreadable)
        return 0;
    QFile source(QString::fromStdString(from));
    if (!source.open(QIODevice::ReadOnly))
        return 0;
    QSaveFile destination(QString::fromStdString(to));
    if (!destination.open(QIODevice::WriteOnly))
        return 0;
    // A 64 KiB block is held on the stack for each call.
    char block[64 * 1024];
    for (;;) {
        const qint64 got = source.read(block, sizeof block);
        // A read error cancels the write, so the commit below fails and the answer is 0.
        if (got < 0) {
            destination.cancelWriting();
            break;
        }
        if (got == 0)
            break;
        // A short write is treated the same as a failed one.
        if (destination.write(block, got) != got) {
            destination.cancelWriting();
            break;
        }
    }
    // commit() flushes to the disk and renames; after a cancel it fails and removes the
    // temporary file, so no partial destination is left behind.
    return destination.commit() ? 1 : 0;
}

// Words split only at spaces, so runs of spaces collapse and tabs stay inside words. Empty or
// all-blank text gives no lines.
std::vector<std::string> wrapTextToWidth(const std::string &text, const QFont &font, int width) {
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', pos);
        if (start == std::string::npos)
            break;
        const std::size_t end = text.find(' ', start);
        words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        pos = end == std::string::npos ? text.size() : end;
    }
    std::vector<std::string> lines;
    for (const std::string &word : words) {
        if (!lines.empty()) {
            const std::string joined = lines.back() + " " + word;
            // Greedy fill: a word joins the last line only if the joined text is strictly narrower
            // than the width. A line exactly the width wide therefore starts anew.
            if (plat::kit::textWidth(font, QString::fromStdString(joined)) < width) {
                lines.back() = joined;
                continue;
            }
        }
        lines.push_back(word);
    }
    return lines;
}

int replaceInTextItem(QLineEdit *item, const std::string &oldText, const std::string &newText,
                      int position) {
    if (!item)
        return 0;
    // The read-only state is lifted for the edit and restored afterwards, so read-only fields can
    // still be changed by code.
    const bool readOnly = item->isReadOnly();
    const QString shown = item->text();
    const QString oldQ = QString::fromStdString(oldText);
    const QString newQ = QString::fromStdString(newText);
    item->setReadOnly(false);
    QString replaced = shown;
    // The text at position is not compared with oldText. Its length alone decides how many
    // characters are replaced.
    replaced.replace(position, oldQ.size(), newQ);
    const int cursor = item->cursorPosition();
    item->setText(replaced);
    // The cursor stays where it was, clamped to the new length when the text got shorter.
    item->setCursorPosition(std::min<int>(cursor, static_cast<int>(replaced.size())));
    item->setReadOnly(readOnly);
    return 1;
}

int findAndReplaceInTextItem(QLineEdit *item, const std::string &oldText,
                             const std::string &newText) {
    if (!item)
        return 0;
    // Only the first occurrence is replaced.
    const int at = static_cast<int>(item->text().indexOf(QString::fromStdString(oldText)));
    if (at < 0)
        return 0;
    return replaceInTextItem(item, oldText, newText, at);
}

QColor shadedColor(double factor) {
    // Lightness of white scaled down: a light grey for the background of table cells.
    double m = factor * 0.75;
    // For example, factor 1 gives 0.75, a light grey. Factor 2 clamps to white, and negative
    // factors give black.
    if (m > 1)
        m = 1;
    if (m < 0)
        m = 0;
    // The lightness is quantised to 65535 steps before it is handed to the colour.
    const int lightness = static_cast<int>(65535 * m);
    return QColor::fromHslF(0, 0, lightness / 65535.0);
}

// Clears both application hooks when the application object exists, and answers 1 either way. The
// cancel hook does exactly the same.
int noticeDoneHook() {
    if (TalApplication *app = TalApplication::instance()) {
        app->setNoticeOkHook({});
        app->setNoticeCancelHook({});
    }
    return 1;
}

int noticeCancelHook() { return noticeDoneHook(); }

} // namespace tal
