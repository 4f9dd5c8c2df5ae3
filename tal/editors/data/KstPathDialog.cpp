// The KST pathname selection: the catalogue model, its part filters and the two forms.
#include "tal/editors/data/KstPathDialog.h"

#include "platform/kit/Notices.h"
#include "platform/text/Text.h"
#include "tal/core/Messages.h"
#include "tal/core/QorDataManager.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QListView>

#include <limits>

namespace tal {

// ---- part filters ----

PartFilter::PartFilter(const std::string &typed) {
    // Builds the pattern from the trimmed, upper-cased text. A trailing "*" sets the begins-with
    // case and a leading "*" sets the ends-with case, so "*FLOW*" becomes Contains "FLOW", "FLOW*"
    // becomes Begins, and "*FLOW" becomes Ends. Text that is left empty, such as "**", stays Any.
    std::string text = plat::text::upper(plat::text::trim(typed));
    if (text.empty() || text == "*")
        return;
    const bool begins = text.back() == '*';
    if (begins)
        text.pop_back();
    const bool ends = !text.empty() && text.front() == '*';
    if (ends)
        text.erase(0, 1);
    if (text.empty())
        return;
    text_ = text;
    mode_ = begins && ends ? Contains : begins ? Begins : ends ? Ends : Equal;
}

// Only the pattern is upper-cased; the part is compared exactly as it is given.
bool PartFilter::matches(std::string_view part) const {
    switch (mode_) {
    case Any: return true;
    case Equal: return part == text_;
    case Begins: return part.starts_with(text_);
    case Ends: return part.ends_with(text_);
    case Contains: return part.find(text_) != std::string_view::npos;
    }
    return false;
}

// ---- the catalogue model ----

CatalogueModel::CatalogueModel(QObject *parent) : QAbstractListModel(parent) {}

// Keeps the pathnames and records the offsets of the first seven slashes of each one, so that
// filtering can slice parts without searching again. For "/A/BB/C/D/E/F/" the offsets are 0, 2, 5,
// 7, 9, 11 and 13. A pathname longer than 65535 characters is skipped, because its offsets would
// not fit in 16 bits.
void CatalogueModel::setCatalogue(std::vector<std::string> pathnames) {
    paths_ = std::move(pathnames);
    cuts_.assign(paths_.size(), {});
    wellFormed_.assign(paths_.size(), false);
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        const std::string &p = paths_[i];
        if (p.size() > std::numeric_limits<std::uint16_t>::max())
            continue;
        int n = 0;
        for (std::size_t k = 0; k < p.size() && n < 7; ++k)
            if (p[k] == '/')
                cuts_[i][static_cast<std::size_t>(n++)] = static_cast<std::uint16_t>(k);
        // A pathname with fewer than seven slashes is not well formed. It passes only while every
        // filter matches anything.
        wellFormed_[i] = n == 7;
    }
    refilter();
}

void CatalogueModel::setFilter(int part, const std::string &typed) {
    // Part indexes outside 0 to 5 are ignored, and the shown rows stay as they are.
    if (part < 0 || part > 5)
        return;
    filters_[static_cast<std::size_t>(part)] = PartFilter(typed);
    refilter();
}

void CatalogueModel::setFilters(const std::array<std::string, 6> &typed) {
    for (int i = 0; i < 6; ++i)
        filters_[static_cast<std::size_t>(i)] = PartFilter(typed[static_cast<std::size_t>(i)]);
    refilter();
}

// Part k lies between slash k and slash k+1. With the offsets 0, 2, 5 above, part 1 is substr(3, 5
// - 2 - 1), which is "BB". An unfiltered part is never sliced, and a malformed pathname fails at
// the first part that has a filter.
bool CatalogueModel::passes(std::size_t index) const {
    const std::string_view p(paths_[index]);
    const auto &cut = cuts_[index];
    for (std::size_t k = 0; k < 6; ++k) {
        if (filters_[k].any())
            continue;
        if (!wellFormed_[index])
            return false;
        if (!filters_[k].matches(p.substr(cut[k] + 1u, cut[k + 1] - cut[k] - 1u)))
            return false;
    }
    return true;
}

// The rows are rebuilt inside a model reset so that attached views reread everything. The dialog
// also listens for that reset to select the first row.
void CatalogueModel::refilter() {
    beginResetModel();
    rows_.clear();
    for (std::size_t i = 0; i < paths_.size(); ++i)
        if (passes(i))
            rows_.push_back(static_cast<int>(i));
    endResetModel();
}

int CatalogueModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid())
        return 0;
    // An empty result still reports one row, so the list can show the "No Records Found." line. A
    // root count is therefore never zero.
    return rows_.empty() ? 1 : static_cast<int>(rows_.size());
}

std::string CatalogueModel::pathnameAt(int row) const {
    // When nothing passes, row 0 gives the placeholder text and every other row gives an empty
    // string.
    if (rows_.empty())
        return row == 0 ? "No Records Found." : std::string();
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return {};
    return paths_[static_cast<std::size_t>(rows_[static_cast<std::size_t>(row)])];
}

QVariant CatalogueModel::data(const QModelIndex &index, int role) const {
    // Only the display and accessible-text roles carry the pathname; every other role is empty.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    return QString::fromStdString(pathnameAt(index.row()));
}

// ---- the dialog ----

namespace {

// Gives null when the command's dialog is not a KstPathDialog, so each command becomes a no-op for
// other dialogs.
KstPathDialog *kstOf(const plat::kit::CommandContext &c) {
    return qobject_cast<KstPathDialog *>(c.dialog);
}

// Adapts a parameterless member function to the command signature. It reports 1 whether or not a
// dialog was found.
template <void (KstPathDialog::*Command)()>
int kstPathDialogRun(const QString &, plat::kit::CommandContext &c) {
    if (KstPathDialog *d = kstOf(c))
        (d->*Command)();
    return 1;
}

// Maps button names to their actions; the table ends with a null pair. OK applies and then closes,
// while Apply, Cancel, browse and Generate each call one member.
const plat::kit::CommandEntry kKstCommands[] = {
    {"kstPSOKButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (KstPathDialog *d = kstOf(c)) {
             d->apply();
             d->close();
         }
         return 1;
     }},
    {"kstPSApplyButton", kstPathDialogRun<&KstPathDialog::apply>},
    {"kstPSCancelButton", kstPathDialogRun<&KstPathDialog::close>},
    {"kstPSFileBrowserButton", kstPathDialogRun<&KstPathDialog::browse>},
    {"kstPSGenerateButton", kstPathDialogRun<&KstPathDialog::generate>},
    {nullptr, nullptr},
};

// The object names of the filter items for parts A to F, in order. Index i here is the part index
// passed to setFilter.
const char *const kFilterItems[6] = {"kstPSFilterAText", "kstPSFilterBText", "kstPSFilterCText",
                                     "kstPSFilterDText", "kstPSFilterEText", "kstPSFilterFText"};

} // namespace

// The text items are made before the layout is loaded, and the message area and catalogue list are
// looked up after it. Clicking or activating a row copies its pathname into the pathname item.
KstPathDialog::KstPathDialog(QWidget *leader) : QorDialog(leader) {
    model_ = new CatalogueModel(this);
    file_ = newTalTextitem(this, QStringLiteral("kstPSFileNameText"));
    path_ = newTalTextitem(this, QStringLiteral("kstPSPathnameText"));
    for (int i = 0; i < 6; ++i)
        filters_[static_cast<std::size_t>(i)] = newTalTextitem(this, QString::fromUtf8(kFilterItems[i]));
    loadInit(QStringLiteral("MiscDictionary"), QStringLiteral("kstPathnameSelectDialog"));
    setObjectName(QStringLiteral("kstPathnameSelectDialog"));
    if (auto *message = asTalTextitem(findItem(QStringLiteral("messageText"))))
        message->setupAsMessageArea();
    list_ = qobject_cast<QListView *>(findItem(QStringLiteral("kstPSCatalogList")));
    if (list_) {
        list_->setModel(model_);
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
        list_->setUniformItemSizes(true);
        connect(list_, &QAbstractItemView::clicked, this,
                [this](const QModelIndex &index) { catalogueSelected(index.row()); });
        connect(list_, &QAbstractItemView::activated, this,
                [this](const QModelIndex &index) { catalogueSelected(index.row()); });
        // The list never stands without a selection while it holds rows.
        connect(model_, &QAbstractItemModel::modelReset, this, [this] {
            // Because rowCount never returns zero, this check always passes and the first row,
            // placeholder included, becomes current after each refilter.
            if (model_->rowCount() > 0)
                list_->selectionModel()->setCurrentIndex(model_->index(0),
                                                         QItemSelectionModel::ClearAndSelect);
        });
    }
    // The filters narrow the list as they are typed.
    for (int i = 0; i < 6; ++i)
        connect(filters_[static_cast<std::size_t>(i)], &QLineEdit::textEdited, this,
                [this, i](const QString &text) { model_->setFilter(i, text.toStdString()); });
    setCategoryFlags(kCategoryAll);
    setDestroyOnClose(true);
}

KstPathDialog::~KstPathDialog() = default;

// Registers the button commands, then shows a file in this order of preference: the target's
// external file, the remembered file, or the target's own file when nothing is remembered yet. The
// stored pathname is shown only when it is longer than seven characters, so a bare "///////" is
// left blank.
void KstPathDialog::open() {
    plat::kit::commandSpace(this, true)->addDictionary(makeCommandDict(kKstCommands));
    std::string &remembered = rememberedFile();
    // A target that reads an external file already opens on that file; only one that has
    // none starts from the file applied last for another object.
    std::string shown;
    if (hasTarget()) {
        if (remembered.empty())
            remembered = targetFile();
        shown = targetExternalFile();
        const std::string path = targetPathname();
        if (path.size() > 7)
            showStored(path_, path);
        setInstanceKey(targetName());
        setTitle("KST Pathname Select for " + targetName());
    }
    showStored(file_, shown.empty() ? remembered : shown);
    // setText does not emit textEdited, so this preset part C filter reaches the model only at the
    // next Generate, which reads every filter text.
    filters_[2]->setText(cFilter());
    QorDialog::open();
}

bool KstPathDialog::isModified() const {
    return file_->isModified() || path_->isModified() || QorDialog::isModified();
}

// Needs a file name. The catalogue is read by a manager that lives only inside the inner block,
// and a failed open leaves the list empty, which shows the placeholder. Filters are installed
// before the catalogue, so the catalogue's own refilter already uses them. No return lies between
// setting the wait cursor and restoring it.
void KstPathDialog::generate() {
    const std::string fileName = file_->text();
    if (fileName.empty()) {
        postDataNote("KST File must be specified before generating a pathname.");
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<std::string> pathnames;
    {
        QorDataManager record;
        if (record.openFile(fileName, 1) == 0)
            pathnames = record.catalogue("", "", "", "", "", "");
    }
    std::array<std::string, 6> typed;
    for (int i = 0; i < 6; ++i)
        typed[static_cast<std::size_t>(i)] = filters_[static_cast<std::size_t>(i)]->text();
    model_->setFilters(typed);
    model_->setCatalogue(std::move(pathnames));
    QApplication::restoreOverrideCursor();
}

// Choosing the pathname already stored, ignoring case, leaves the item untouched and not marked
// modified. Any other choice replaces the text and flags it for apply.
void KstPathDialog::catalogueSelected(int row) {
    const std::string text = model_->pathnameAt(row);
    if (plat::text::upper(text) == plat::text::upper(path_->storedText()))
        return;
    path_->setText(text);
    path_->setModified(1);
}

// The chooser is built once and kept. Its starting folder comes from the file typed at that first
// use, or the current folder when that field is empty or its folder does not exist. A chosen file
// is written with native separators and counts as modified only when it differs from the stored
// text.
void KstPathDialog::browse() {
    if (!chooser_) {
        chooser_ = new QFileDialog(this, QStringLiteral("QOR-KST files"));
        chooser_->setObjectName(QStringLiteral("kstPSFileChooser"));
        chooser_->setNameFilter(QStringLiteral("QOR-KST files (*.kst)"));
        chooser_->setFileMode(QFileDialog::ExistingFile);
        chooser_->setOption(QFileDialog::DontUseNativeDialog, true);
        const QFileInfo typed(QString::fromStdString(file_->text()));
        chooser_->setDirectory(!file_->text().empty() && typed.dir().exists()
                                   ? typed.dir().absolutePath()
                                   : QDir::currentPath());
        connect(chooser_, &QFileDialog::fileSelected, this, [this](const QString &chosen) {
            const std::string path = QDir::toNativeSeparators(chosen).toStdString();
            file_->setText(path);
            file_->setModified(path != file_->storedText() ? 1 : 0);
        });
    }
    // A visible chooser is not opened again.
    if (!chooser_->isVisible())
        chooser_->open();
}

// Does nothing without a target. Otherwise it hands the two modified flags to the form's applyTo
// and repaints.
void KstPathDialog::apply() {
    if (!hasTarget())
        return;
    const bool fileModified = file_->isModified();
    const bool pathModified = path_->isModified();
    applyTo(fileModified, pathModified);
    update();
}

// Asks only when the file or pathname has pending edits; "Ok" or "Apply" applies them and any
// other answer discards them. The dialog closes in every case, including when the confirm dialog
// cannot be loaded.
void KstPathDialog::closeRequest() {
    if (file_->isModified() || path_->isModified()) {
        auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                      QStringLiteral("editConfirm"), this);
        if (confirm) {
            const QString answer = confirm->run();
            if (answer == QStringLiteral("Ok") || answer == QStringLiteral("Apply"))
                apply();
        }
    }
    close();
}

void KstPathDialog::closeEvent(QCloseEvent *event) {
    // A window close that close() did not start is turned into closeRequest. Once close() has set
    // closing_, the event passes through, so the two paths do not loop.
    if (!closing_ && isOpen()) {
        event->ignore();
        closeRequest();
        return;
    }
    QorDialog::closeEvent(event);
}

// Escape follows the same confirming path as the window's close button.
void KstPathDialog::reject() { closeRequest(); }

// The chooser is disconnected before it is deleted, so a late fileSelected signal cannot write
// into this dialog's items.
void KstPathDialog::close() {
    closing_ = true;
    if (chooser_) {
        chooser_->disconnect(this);
        chooser_->deleteLater();
    }
    QorDialog::close();
}

// ---- the gage form ----

GageKstPathDialog::GageKstPathDialog(QWidget *leader) : KstPathDialog(leader) {}
GageKstPathDialog::~GageKstPathDialog() = default;

// One remembered file is shared by every gage form, separate from the paired-data form's own.
std::string &GageKstPathDialog::remembered() {
    static std::string name;
    return name;
}

void GageKstPathDialog::setGage(Gage *gage) {
    // Replacing the link drops any earlier one; a null gage leaves the dialog with no target.
    link_ = gage ? std::make_unique<GageLink>(gage) : nullptr;
}

std::string GageKstPathDialog::targetName() const { return gage() ? gage()->name() : ""; }
std::string GageKstPathDialog::targetFile() const {
    return gage() ? gage()->record().fileName() : "";
}
std::string GageKstPathDialog::targetExternalFile() const {
    Gage *g = gage();
    // A gage kept local to the project, or one reading the default store file, reports no external
    // file.
    if (!g || g->localToProject() == 1)
        return {};
    const std::string file = g->record().fileName();
    return file == QorDataManager::defaultFileName() ? std::string() : file;
}
std::string GageKstPathDialog::targetPathname() const {
    return gage() ? gage()->record().pathname() : "";
}
std::string GageKstPathDialog::cFilter() const {
    return gage() && gage()->type() == kFlowGage ? "flow*" : "precip*";
}

// Ignores the modified flags and writes both file and pathname to the gage each time. The gage is
// present because apply returns early without a target.
void GageKstPathDialog::applyTo(bool, bool) {
    Gage *g = gage();
    const std::string file = fileItem()->text();
    g->openKstFile(file);
    remembered() = file;
    showStored(fileItem(), file);
    const std::string path = pathItem()->text();
    g->setPathnameText(path);
    showStored(pathItem(), path);
    g->setModified(1);
}

// ---- the paired-data form ----

GraphKstPathDialog::GraphKstPathDialog(QWidget *leader) : KstPathDialog(leader) {}
GraphKstPathDialog::~GraphKstPathDialog() = default;

std::string &GraphKstPathDialog::remembered() {
    static std::string name;
    return name;
}

void GraphKstPathDialog::setTable(PairedDataTable *table) {
    link_ = table ? std::make_unique<TableLink>(table) : nullptr;
}

std::string GraphKstPathDialog::targetName() const { return table() ? table()->name() : ""; }
std::string GraphKstPathDialog::targetFile() const {
    return table() ? table()->getKstFileName() : "";
}
std::string GraphKstPathDialog::targetExternalFile() const {
    PairedDataTable *t = table();
    // Only a table marked 1 for the external file reports one, and the default file name counts as
    // none.
    const std::string file = t && t->useExternalKstFile() == 1 ? t->getKstFileName() : std::string();
    return file == QorDataManager::defaultFileName() ? std::string() : file;
}
std::string GraphKstPathDialog::targetPathname() const {
    return table() ? table()->getKstPathname() : "";
}
std::string GraphKstPathDialog::cFilter() const {
    // With no "*", these strings become exact part C filters after upper-casing.
    return table() && table()->type() == kUnitHydrographTable ? "flow-unit graph" : "s-graph";
}

// Writes only the file or the pathname that was edited, and remembers the file only when it was
// written.
void GraphKstPathDialog::applyTo(bool fileModified, bool pathModified) {
    PairedDataTable *t = table();
    if (fileModified) {
        const std::string file = fileItem()->text();
        t->setKstFileName(file);
        showStored(fileItem(), file);
        remembered() = file;
    }
    if (pathModified) {
        const std::string path = pathItem()->text();
        t->setPathname(path);
        showStored(pathItem(), path);
    }
}

void openGageKstPathDialog(Gage *gage) {
    // Opens nothing when the object is null or findOpenDialog finds a selection already open under
    // its name.
    if (!gage || findOpenDialog("kstPathnameSelectDialog", gage->name(), 0))
        return;
    // The dialog has no parent and is set to destroy itself when closed.
    auto *dialog = new GageKstPathDialog;
    dialog->setGage(gage);
    dialog->open();
}

void openGraphKstPathDialog(PairedDataTable *table) {
    if (!table || findOpenDialog("kstPathnameSelectDialog", table->name(), 0))
        return;
    auto *dialog = new GraphKstPathDialog;
    dialog->setTable(table);
    dialog->open();
}

} // namespace tal
