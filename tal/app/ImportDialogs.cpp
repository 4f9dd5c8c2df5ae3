// The import dialogs of basin and meteorologic model files.
#include "tal/app/ImportDialogs.h"

#include "platform/kit/Kit.h"
#include "tal/app/DialogSupport.h"
#include "tal/app/DirectoryChooser.h"
#include "tal/app/ModelWindows.h"
#include "tal/app/TalMainDialog.h"
#include "tal/core/FilePaths.h"
#include "tal/core/FileReplace.h"
#include "tal/project/Project.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <QTableWidget>

#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tal {

namespace {

// Each row ties one item name of one of the two import dialogs in TalDictionary to the Qt widget
// class it is declared as.
const LayoutItemDeclaration kImportDialogsItems{
    {"TalDictionary", "talImportBasinDialog", "talImportBasinListTable", "QTableWidget"},
    {"TalDictionary", "talImportBasinDialog", "talImportBasinNameText", "QLineEdit"},
    {"TalDictionary", "talImportBasinDialog", "fileChooserDirectoryList", "QListWidget"},
    {"TalDictionary", "talImportBasinDialog", "talImportBasinImportButton", "QPushButton"},
    {"TalDictionary", "talImportMetDialog", "talImportMetListTable", "QTableWidget"},
    {"TalDictionary", "talImportMetDialog", "talImportMetNameText", "QLineEdit"},
    {"TalDictionary", "talImportMetDialog", "fileChooserUpButton", "QPushButton"},
    {"TalDictionary", "talImportMetDialog", "talImportMetImportButton", "QPushButton"},
};

// The texts that differ between the basin and the met import; textsOf picks one set, and fill,
// importButton and importSelected read their fields from it.
struct ImportTexts {
    const char *prefix;      // item names
    const char *heading;     // the table's name column
    // Used with std::regex_search, so a file name matches when it ends in the word with at least
    // one character before it: "river.basin" and "riverbasin" match, while "basin" alone and
    // "river.basin.bak" do not.
    const char *pattern;     // the file names listed
    // fill trims the first header line and keeps the file only if the line contains this word
    // anywhere, ignoring case, so "BASIN: River" passes for a basin.
    const char *keyword;     // what the first line must hold (any case)
    const char *notUnique;
    const char *emptyName;
    const char *copyFailed;
    const char *fileTaken;
};

// The basin set: its prefix builds item names such as "talImportBasinNameText", and the last four
// texts are the notes posted when an import is refused.
const ImportTexts kBasin{"Basin", "Basin ID", ".+basin$", "basin:",
                         "Basin name is not unique.\nGive a new name in Basin Name text field.",
                         "Basin name is empty.\nGive a new name in Basin Name text field.",
                         "File system error.\nUnable to import basin model.",
                         "A file of that name is in the project folder already.\nGive a new name in "
                         "Basin Name text field."};
// The met set, checked against the keyword "precip:" rather than "met:".
const ImportTexts kMet{"Met", "Met ID", ".+met$", "precip:",
                       "Precip name is not unique.\nGive a new name in Met Model text field.",
                       "Precip name is empty.\nGive a new name in Met Model text field.",
                       "File system error.\nUnable to import met model.",
                       "A file of that name is in the project folder already.\nGive a new name in "
                       "Met Model text field."};

// Any kind other than Basin gets the met texts.
const ImportTexts &textsOf(ModelKindCode kind) { return kind == ModelKindCode::Basin ? kBasin : kMet; }

// Adds a slash only when the folder lacks one: ("/p", "a.basin") gives "/p/a.basin", ("/",
// "a.basin") gives "/a.basin", and an empty folder gives the name alone.
std::string importDialogsJoinFolder(const std::string &folder, const std::string &name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + '/' + name;
}

// Compares device and inode numbers, so two spellings of one file, or a link and its target, count
// as the same. It is false whenever either path cannot be stat'ed, for instance a destination that
// does not exist yet.
bool sameFile(const std::string &a, const std::string &b) {
    struct stat x {}, y {};
    return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

// True for anything stat can reach, including a directory, so a folder under the destination's
// name also blocks the copy.
bool exists(const std::string &path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

// Reads the whole file, then rebuilds the first line as its text up to and including the first
// colon, one blank and the new name. For example, "Basin: Old\r\nrest" becomes "Basin:
// New\r\nrest". An empty file, or a first line without a colon, gives false and the file is not
// touched.
bool renameModelInFile(const std::string &path, const std::string &newName) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    const std::string contents = text.str();
    // On a file without any line feed, end is npos, so the whole contents count as the first line
    // and rest stays empty.
    const std::size_t end = contents.find('\n');
    const std::string first = contents.substr(0, end);
    const std::size_t colon = first.find(':');
    if (colon == std::string::npos)
        return false;
    // A CRLF file keeps its carriage return on the rebuilt line, because the line feed that
    // follows it is kept in rest.
    const bool cr = !first.empty() && first.back() == '\r';
    std::string line = first.substr(0, colon + 1) + ' ' + newName + (cr ? "\r" : "");
    // rest starts at the line feed itself, so the line break after the first line survives.
    const std::string rest = end == std::string::npos ? std::string() : contents.substr(end);
    return replaceFile(path, line + rest);
}

// Builds either the basin dialog or the met dialog from kind. Item names are formed from the
// prefix, and every change of folder in the chooser relists the table through fill.
TalImportModelDialog::TalImportModelDialog(QWidget *leader, ModelKindCode kind)
    : QorDialog(leader), kind_(kind), prefix_(textsOf(kind).prefix) {
    TalTextitem *name = newTalTextitem(this, QString::fromStdString(item("NameText")));
    newTalTextitem(this, QStringLiteral("messageText"));
    loadInit(QStringLiteral("TalDictionary"),
             QString::fromStdString(std::string("talImport") + prefix_ + "Dialog"));
    setDestroyOnClose(true);
    name->setHelpFunction(kind == ModelKindCode::Basin ? importBasinHelp : importMetHelp);
    name->setFieldIndex(0);
    // The name field takes at most 79 characters.
    name->setMaximumLength(79);
    if (TalTextitem *message = textItem(this, "messageText"))
        message->setupAsMessageArea();
    table_ = qobject_cast<QTableWidget *>(findItem(QString::fromStdString(item("ListTable"))));
    chooser_ = new DirectoryChooser(this);
    // Each folder change made through the chooser lists the model files of the new folder again.
    chooser_->changed = [this] { fill(); };
    // While the user types a name, the table row that matches it is selected. The table's signals
    // are blocked so that its selection handler does not write the row's name back over what is
    // being typed.
    connect(name, &QLineEdit::textEdited, this, [this] {
        QSignalBlocker quiet(table_);
        selectPickRow(table_, fieldText(this, item("NameText").c_str()));
    });
    if (table_) {
        // Picking a row copies that model's header name into the name field, where the user may
        // still change it before importing.
        connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
            const int row = pickedRow(table_);
            if (row >= 0 && row < static_cast<int>(files_.size()))
                setFieldText(this, item("NameText").c_str(), files_[row].name, false);
        });
        // A double click fills in the name and imports at once, passing through the same name
        // checks as the Import button.
        connect(table_, &QTableWidget::cellDoubleClicked, this, [this] {
            const int row = pickedRow(table_);
            if (row < 0 || row >= static_cast<int>(files_.size()))
                return;
            setFieldText(this, item("NameText").c_str(), files_[row].name, false);
            importButton();
        });
    }
    // The command names follow the item names, for example "talImportMetImportButton" for the met
    // dialog. They are kept in strings that outlive the commands array, which points into them.
    const std::string importName = item("ImportButton"), cancelName = item("CancelButton"),
                      helpName = item("HelpButton");
    // The entry with two nulls ends the table for makeCommandDict.
    const plat::kit::CommandEntry commands[] = {
        {importName.c_str(), dialogCommand<TalImportModelDialog, &TalImportModelDialog::importButton>},
        {cancelName.c_str(), closeCommand},
        {helpName.c_str(), showHelpCommand},
        {nullptr, nullptr}};
    commandSpace()->addDictionary(makeCommandDict(commands));
}

// For example, prefix "Met" with suffix "NameText" gives "talImportMetNameText".
std::string TalImportModelDialog::item(const char *suffix) const {
    return std::string("talImport") + prefix_ + suffix;
}

// Starts in the projects home folder. When no application exists, or that folder cannot be listed,
// it falls back to the root.
void TalImportModelDialog::open() {
    TalApplication *app = TalApplication::instance();
    if (!chooser_->setDirectory(app ? app->projectsHome() : std::string("/")))
        chooser_->setDirectory("/");
    QorDialog::open();
}

// Keeps a file only if its name matches the pattern, its header lines can be read, and its trimmed
// first line holds the keyword. The model's name and description are the values of the first and
// second header lines, so "Basin: River" lists the model as "River". files_ and the table rows
// share one order, which the row handlers rely on.
void TalImportModelDialog::fill() {
    const ImportTexts &t = textsOf(kind_);
    plat::kit::blockWindow(this, true);
    files_.clear();
    const std::regex pattern(t.pattern);
    const std::string &folder = chooser_->directory();
    for (const std::string &file : listFiles(folder)) {
        if (!std::regex_search(file, pattern))
            continue;
        std::string first, second;
        if (!readHeaderLines(importDialogsJoinFolder(folder, file), first, second))
            continue;
        if (!QString::fromStdString(first).trimmed().contains(QString::fromUtf8(t.keyword), Qt::CaseInsensitive))
            continue;
        files_.push_back({headerValue(first), headerValue(second), toTrimmedString(QString::fromStdString(file))});
    }
    std::vector<PickRow> rows;
    for (const FileEntry &f : files_)
        rows.push_back({f.name, f.description});
    {
        // Signals are blocked so that refilling the table does not fire the selection handler and
        // overwrite the name field.
        QSignalBlocker quiet(table_);
        fillPickTable(table_, QString::fromUtf8(t.heading), rows, std::string());
    }
    plat::kit::blockWindow(this, false);
}

// False when no project is open, so importing then ends with the not-unique note.
bool TalImportModelDialog::nameIsNew(const std::string &name) {
    Project *project = openProjectNow();
    return project && isNewModelName(*project, kind_, name);
}

// An empty or already used name posts a note and returns 0 before anything is copied. Otherwise
// the window is blocked during the import, the dialog closes only on success, and 1 is returned
// either way.
int TalImportModelDialog::importButton() {
    const ImportTexts &t = textsOf(kind_);
    const std::string name = fieldText(this, item("NameText").c_str());
    // An empty name would give the model a default name while its file has another.
    if (name.empty()) {
        postNote(t.emptyName);
        return 0;
    }
    if (!nameIsNew(name)) {
        postNote(t.notUnique);
        return 0;
    }
    plat::kit::blockWindow(this, true);
    const int result = importSelected();
    plat::kit::blockWindow(this, false);
    if (result == 0)
        close();
    return 1;
}

// The source is the file of the selected row, but the project name comes from the name field. For
// example, picking "River" and typing "River2" copies the file as the file name made from
// "River2", with the extension of the model kind, and renames the model inside the copy to
// "River2".
int TalImportModelDialog::importSelected() {
    const ImportTexts &t = textsOf(kind_);
    Project *project = openProjectNow();
    if (!project)
        return -1;
    const int row = pickedRow(table_);
    const FileEntry entry = row >= 0 && row < static_cast<int>(files_.size()) ? files_[row] : FileEntry{};
    const std::string name = fieldText(this, item("NameText").c_str());
    const std::string extension = modelKindTexts(kind_).extension;
    const std::string destination =
        importDialogsJoinFolder(project->projectDirectory(), makeFileName(name, extension.c_str()));
    const std::string source = entry.fileName.empty()
                                   ? std::string()
                                   : importDialogsJoinFolder(chooser_->directory(), entry.fileName);
    // With no row selected there is no source, and this is reported as the copy failure.
    if (source.empty()) {
        postNote(t.copyFailed);
        return -1;
    }
    // When the source already is the destination, nothing is copied and only the header is
    // rewritten in place.
    const bool same = sameFile(source, destination);
    // A file of the project folder that no model lists is the user's: never written over.
    if (!same && exists(destination)) {
        postNote(t.fileTaken);
        return -1;
    }
    if (!same && talGlobal::copyFile(source, destination) != 1) {
        postNote(t.copyFailed);
        return -1;
    }
    // The copy names its model as the list does.
    if (!renameModelInFile(destination, name)) {
        if (!same)
            ::unlink(destination.c_str());
        postNote(t.copyFailed);
        return -1;
    }
    // The windows of the model that is open are settled before it closes.
    if (currentModel(*project, kind_) && !settleModelWindows(kind_, this)) {
        if (!same)
            ::unlink(destination.c_str());
        return -1;
    }
    // The open project is looked up again after settling, rather than reusing the earlier pointer.
    project = openProjectNow();
    if (!project || !newModel(*project, kind_, name, entry.description))
        return -1;
    // The current model is closed before the new one is opened by name, and the model window of
    // its list is then shown in the main window.
    closeModel(*project, kind_);
    openModelByName(*project, kind_, name);
    if (TalMainDialog *main = programMainWindow())
        openModelWindow(modelKindTexts(kind_).listKind, *main);
    return 0;
}

// Both makers give the main window as leader. Each dialog destroys itself on close.
QorDialog *makeImportBasinDialog(TalMainDialog &main) { return new TalImportModelDialog(&main, ModelKindCode::Basin); }
QorDialog *makeImportMetDialog(TalMainDialog &main) { return new TalImportModelDialog(&main, ModelKindCode::Met); }

} // namespace tal
