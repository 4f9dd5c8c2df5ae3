// The card-image import dialog.
#include "tal/app/Qor1ImportDialog.h"

#include "platform/kit/Kit.h"
#include "platform/kit/Notices.h"
#include "tal/app/DialogSupport.h"
#include "tal/app/MessageLogWindow.h"
#include "tal/app/ModelWindows.h"
#include "tal/app/TalMainDialog.h"
#include "tal/core/Messages.h"
#include "tal/met/GageManager.h"
#include "tal/project/Project.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/SmFileChooser.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

namespace tal {

namespace {

const LayoutItemDeclaration kQor1ImportDialogItems{
    {"MiscDictionary", "qor1ImportDialog", "qor1ImportFilenameText", "QLineEdit"},
    {"MiscDictionary", "qor1ImportDialog", "qor1ImportBasinIDText", "QLineEdit"},
    {"MiscDictionary", "qor1ImportDialog", "qor1ImportPrecipIDText", "QLineEdit"},
    {"MiscDictionary", "qor1ImportDialog", "qor1ImportControlIDText", "QLineEdit"},
    {"MiscDictionary", "qor1ImportDialog", "qor1ImportButton", "QPushButton"},
};

const char *const kNameItems[] = {"qor1ImportBasinIDText", "qor1ImportPrecipIDText", "qor1ImportControlIDText"};

// Returns the text after the last slash, or the whole path when it has none. For example,
// "/data/in/creek.dat" gives "creek.dat", while "/data/in/" gives the empty string, which is why
// open() strips trailing slashes before calling it.
std::string lastComponent(const std::string &path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// The four text items are made before the layout is loaded. The three name fields are then looked
// up again to get help, a field index and an 80-character limit.
Qor1ImportDialog::Qor1ImportDialog(QWidget *leader) : QorDialog(leader) {
    newTalTextitem(this, QStringLiteral("qor1ImportFilenameText"));
    for (const char *name : kNameItems)
        newTalTextitem(this, QString::fromUtf8(name));
    newTalTextitem(this, QStringLiteral("messageText"));
    loadInit(QStringLiteral("MiscDictionary"), QStringLiteral("qor1ImportDialog"));
    setDestroyOnClose(true);
    // The index counts only the name fields that were found, so a missing field shifts the indexes
    // of the ones after it down by one.
    int index = 0;
    for (const char *name : kNameItems)
        if (TalTextitem *t = textItem(this, name)) {
            t->setHelpFunction(qor1ImportHelp);
            t->setFieldIndex(index++);
            t->setMaximumLength(80);
        }
    if (TalTextitem *message = textItem(this, "messageText"))
        message->setupAsMessageArea();
    // The table ends with a null pair. The file button opens the chooser, the import button runs
    // importFile, and cancel only closes.
    static const plat::kit::CommandEntry commands[] = {
        {"qor1ImportFileButton", dialogCommand<Qor1ImportDialog, &Qor1ImportDialog::chooseFile>},
        {"qor1ImportButton", dialogCommand<Qor1ImportDialog, &Qor1ImportDialog::importFile>},
        {"qor1ImportCancelButton", closeCommand},
        {nullptr, nullptr}};
    commandSpace()->addDictionary(makeCommandDict(commands));
}

void Qor1ImportDialog::open() {
    QorDialog::open();
    // The file comes from the path already held, or else from the main window's remembered import
    // file name.
    Project *project = openProjectNow();
    if (inputPath_.empty())
        if (TalMainDialog *main = programMainWindow())
            inputPath_ = main->importFileName();
    // Without a remembered file the project's folder names the models; the file field stays
    // empty, since a folder is no file to import.
    std::string named = inputPath_;
    if (named.empty() && project) {
        named = project->projectDirectory();
        // Trailing slashes are dropped, but a lone "/" is kept. For example, "/home/p/Creek//"
        // becomes "/home/p/Creek" and gives the default model name "Creek".
        while (named.size() > 1 && named.back() == '/')
            named.pop_back();
    }
    defaultName_ = lastComponent(named);
    setFieldText(this, "qor1ImportFilenameText", inputPath_);
    for (const char *name : kNameItems)
        setFieldText(this, name, defaultName_);
}

void Qor1ImportDialog::fileChosen(const std::string &path) {
    // Only defaultName_ changes here. The three name fields keep their text until open() runs
    // again.
    setFieldText(this, "qor1ImportFilenameText", path, false);
    defaultName_ = toTrimmedString(QString::fromStdString(lastComponent(path)));
    inputPath_ = toTrimmedString(QString::fromStdString(path));
    // deleteLater defers the chooser's deletion to the event loop, because this method is reached
    // from the chooser's own apply function.
    if (chooser_) {
        chooser_->hide();
        chooser_->deleteLater();
        chooser_ = nullptr;
    }
}

int Qor1ImportDialog::chooseFile() {
    // Only one chooser exists at a time; a second press brings the open chooser to the front.
    if (chooser_) {
        chooser_->raise();
        return 1;
    }
    // The dialog's address is passed as an integer cookie, and the apply function casts it back to
    // reach fileChosen.
    chooser_ = new SmFileChooser(reinterpret_cast<std::intptr_t>(this), this);
    chooser_->setObjectName(QStringLiteral("qor1ImportFileChooser"));
    chooser_->setApplyFunction([](const QString &path, std::intptr_t self) {
        reinterpret_cast<Qor1ImportDialog *>(self)->fileChosen(path.toStdString());
    });
    addDependent(chooser_);
    chooser_->open();
    return 1;
}

// Returns 1 on every path. The window is blocked while the import runs, and every early return
// unblocks it first.
int Qor1ImportDialog::importFile() {
    Project *project = openProjectNow();
    if (!project)
        return 1;
    plat::kit::blockWindow(this, true);
    const std::string basin = fieldText(this, "qor1ImportBasinIDText", 80);
    const std::string met = fieldText(this, "qor1ImportPrecipIDText", 80);
    const std::string control = fieldText(this, "qor1ImportControlIDText", 80);
    const bool basinNew = project->isNewBasinModelName(basin) != 0;
    const bool metNew = project->isNewMetModelName(met) != 0;
    const bool controlNew = project->isNewControlSpecsName(control) != 0;
    // The note names each clashing model. For example, a clashing basin and control gives "Cannot
    // import QOR-1 file.  Basin name, Control name not unique.  Modify name".
    if (!basinNew || !metNew || !controlNew) {
        std::string text = "Cannot import QOR-1 file.";
        if (!basinNew)
            text += "  Basin name";
        if (!metNew)
            text += basinNew ? "  Precip name" : ", Precip name";
        if (!controlNew)
            text += basinNew && metNew ? "  Control name" : ", Control name";
        text += " not unique.  Modify name";
        postNote(text);
        plat::kit::blockWindow(this, false);
        return 1;
    }
    // The import replaces the open models: their windows are settled first.
    if (runDirtyCheck(kCategoryBasin | kCategoryMet | kCategoryControl, this) != 0) {
        plat::kit::blockWindow(this, false);
        return 1;
    }
    // The project is fetched again after the dirty check, and the import stops if none is open.
    project = openProjectNow();
    if (!project) {
        plat::kit::blockWindow(this, false);
        return 1;
    }
    // The path is the one the field shows, typed or chosen.
    inputPath_ = fieldText(this, "qor1ImportFilenameText", 4096);
    if (inputPath_.empty()) {
        postNote("Choose the QOR-1 file to import.");
        plat::kit::blockWindow(this, false);
        return 1;
    }
    if (TalMainDialog *main = programMainWindow())
        main->setImportFileName(inputPath_);
    const int result = project->importQor1(inputPath_, basin, met, control);
    // On success, each modified model and the gage data are saved, followed by the project file.
    if (result == 0) {
        if (project->isBasinModelModified())
            project->saveBasinModel();
        if (project->isMetModelModified())
            project->saveMetModel();
        if (project->isControlSpecsModified())
            project->saveControlSpecs();
        if (GageManager *gages = currentGageManager(); gages && gages->isModified())
            gages->save();
        project->writeProjectFile();
    }
    // The log opens before the notice, so that the notice stands over it and is answered first.
    if (messageCount() > 0) {
        findOpenDialog("errorMessageDialog", "projectLog", 1);
        auto *log = new MessageLogWindow(programMainWindow());
        log->setLogFileName(project->logFilePath());
        log->setInstanceKey("projectLog");
        log->setTitle("TAL * Message Log for " + project->name());
        log->open();
    }
    if (result != 0) {
        // The notice names the importer's reason; the log shows it as well.
        std::string text = "Import of QOR-1 file unsuccessful.";
        // Only lines starting with "ERROR:" are added, each on its own line.
        for (const std::string &line : messageList())
            if (line.rfind("ERROR:", 0) == 0)
                text += "\n" + line;
        postMessage(text, kSeverityError, kMessageNotice);
    }
    plat::kit::blockWindow(this, false);
    // The dialog closes only on success, so after a failure the fields stay as entered for another
    // try.
    if (result == 0)
        close();
    return 1;
}

QorDialog *makeQor1ImportDialog(TalMainDialog &main) { return new Qor1ImportDialog(&main); }

} // namespace tal
