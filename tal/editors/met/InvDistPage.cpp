// The inverse-distance weighting page of the meteorologic model editor.
#include "tal/editors/met/InvDistPage.h"

#include "tal/editors/met/MetWindowOpeners.h"

#include "platform/text/Text.h"
#include "tal/basin/ElementObserver.h"
#include "tal/core/DmsAngle.h"
#include "tal/core/Messages.h"
#include "tal/core/UnitValue.h"
#include "tal/met/Gage.h"
#include "tal/met/GageManager.h"
#include "tal/met/InverseDistance.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/Project.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TableSupport.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/TalTextitem.h"

#include <QAbstractButton>
#include <QStackedWidget>

#include <algorithm>

namespace tal {

namespace {

const LayoutItemDeclaration kInvDistPageItems{
    {"MeteorologyDictionary", "mmMetModelDialog", "mmInvDistanceNotebook", "QStackedWidget"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmMetModelGagesRadio", "QAbstractButton"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmMetModelSubbasinsRadio", "QAbstractButton"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmMetModeNodesRadio", "QAbstractButton"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmInvDistanceAddGageButton", "QAbstractButton"},
};

const char *const kInvDistPageSubPages[] = {
    "mmInvDistanceGagePage", "mmInvDistanceSubbasinListPage", "mmInvDistSubbasinNodesPage"};
const char *const kInvDistPageRadios[] = {"mmMetModelGagesRadio", "mmMetModelSubbasinsRadio",
                                          "mmMetModeNodesRadio"};

// The shade for read-only columns: the window colour of the widget's palette, darkened by a factor
// of 107 (about seven per cent).
QColor invDistPageShade(const QWidget *w) {
    return w->palette().color(QPalette::Window).darker(107);
}

// A help index below zero passes no help function, so the cell gets no field help; any index of
// zero or more attaches metFieldHelp with that index.
void invDistPageShowCell(TalTable *t, int row, int column, const std::string &text, int help = -1) {
    showStoredCell(t, row, column, text, help, help >= 0 ? metFieldHelp : nullptr);
}

// An undefined number shows as an empty cell, not as a text for "undefined".
std::string invDistPageValueText(const PrecisionNumber &value) {
    return value.isDefined() ? value.text() : std::string();
}

// Degrees, minutes and seconds as integers; blanks for an angle not defined.
std::vector<std::string> angleTexts(const DmsAngle &angle) {
    // Always three texts, so callers can index 0 to 2 without checking.
    if (!angle.isDefined())
        return {"", "", ""};
    return {std::to_string(angle.degreesPart()), std::to_string(angle.minutesPart()),
            std::to_string(angle.secondsPart())};
}

// Commands reach the page through their context each time. The result is null when the context's
// dialog is not a met model dialog or its inverse-distance page is not this class; each command
// then does nothing and still returns 1.
MmInvDistPage *invDistPageOf(plat::kit::CommandContext &c) {
    auto *d = qobject_cast<MmMetModelDialog *>(c.dialog);
    return d ? dynamic_cast<MmInvDistPage *>(d->page(kInverseDistanceMethod)) : nullptr;
}

} // namespace

// Packs three cell texts into one angle text, with each of the three parts at least two digits.
// Example: "5", "3", "" gives "05" + "03" + "00" = "050300"; "123", "45", "6" gives "1234506". A
// part longer than two digits is kept whole. Empty degrees give an empty text whatever the minutes
// and seconds are.
std::string packAngleText(const std::string &degrees, const std::string &minutes,
                          const std::string &seconds) {
    if (degrees.empty())
        return std::string();
    auto two = [](const std::string &part) {
        if (part.empty())
            return std::string("00");
        return part.size() == 1 ? "0" + part : part;
    };
    return (degrees.size() == 1 ? "0" + degrees : degrees) + two(minutes) + two(seconds);
}

// A listed gage: its renames and moves rewrite its row.
class MmInvDistPage::GageWatch : public ElementObserver {
public:
    // The name is taken at construction so that a later rename can be reported under the name the
    // table still shows.
    GageWatch(PrecipGage *gage, MmInvDistPage &page) : ElementObserver(gage), page_(page), name_(gage->name()) {}
    // The page is told first, while name_ still holds the old name, because gageRenamed finds the
    // row by that old name.
    void nameChanged(const std::string &newName) override {
        page_.gageRenamed(name_, newName);
        name_ = newName;
    }
    // Only the name is passed; gageMoved reads the new coordinates back from the model's gage.
    void latLongChanged(const DmsAngle &, const DmsAngle &) override { page_.gageMoved(name_); }
    // Used to find and drop this watch when its gage's row is deleted, restored or replaced.
    const std::string &name() const { return name_; }

private:
    MmInvDistPage &page_;
    std::string name_;
};

// The model's gage list: a gage deleted anywhere leaves the table.
class MmInvDistPage::ListWatch : public PrecipGageListObserver {
public:
    ListWatch(PrecipGageList *list, MmInvDistPage &page) : PrecipGageListObserver(list), page_(page) {}
    // A null gage is ignored.
    void gageRemoved(PrecipGage *gage) override {
        if (gage)
            page_.gageRemoved(gage->name());
    }

private:
    MmInvDistPage &page_;
};

// The project's gages: Add Gage is offered while there is a precipitation gage to add.
class MmInvDistPage::ManagerWatch : public GageManagerObserver {
public:
    ManagerWatch(GageManager *gages, MmInvDistPage &page) : GageManagerObserver(gages), page_(page) {}
    // An added or a deleted project gage both re-check whether Add Gage can be offered.
    void gageAdded(Gage *) override { page_.updateAddButton(); }
    void gageDeleted(Gage *) override { page_.updateAddButton(); }

private:
    MmInvDistPage &page_;
};

// Creates the page's widgets on the editor and registers its commands. The handlers have no
// captures so they convert to plain function pointers, which is why each one looks the page up
// again through invDistPageOf.
MmInvDistPage::MmInvDistPage(MmMetModelDialog &editor) : MetPage(editor, "mmMetModelInversePage") {
    newTalTextitem(&editor, QStringLiteral("mmInvDistGageHiddenTextItem"));
    newTalTable(&editor, QStringLiteral("mmInvDistanceGageTable"));
    newTalTable(&editor, QStringLiteral("mmInvDistSubbasinListTable"));
    newTalTable(&editor, QStringLiteral("mmSubbasinNodesTable"));
    newTalControlOptionMenu(&editor, QStringLiteral("mmSubbasinNodesOptionMenu"));
    using Handler = int (*)(const QString &, plat::kit::CommandContext &);
    const std::pair<const char *, Handler> commands[] = {
        {"mmInvDistanceInsertRow",
         [](const QString &, plat::kit::CommandContext &c) {
             if (MmInvDistPage *p = invDistPageOf(c))
                 p->insertRow();
             return 1;
         }},
        {"mmInvDistanceDeleteRow",
         [](const QString &, plat::kit::CommandContext &c) {
             if (MmInvDistPage *p = invDistPageOf(c))
                 p->deleteRow();
             return 1;
         }},
        {"mmInvDistanceSortGageID",
         [](const QString &, plat::kit::CommandContext &c) {
             if (MmInvDistPage *p = invDistPageOf(c))
                 p->sortCurrent();
             return 1;
         }},
        {"mmInvDistanceSortSubbasin",
         [](const QString &, plat::kit::CommandContext &c) {
             if (MmInvDistPage *p = invDistPageOf(c))
                 p->sortCurrent();
             return 1;
         }},
        {"mmInvDistanceSortNode",
         [](const QString &, plat::kit::CommandContext &c) {
             if (MmInvDistPage *p = invDistPageOf(c))
                 p->sortCurrent();
             return 1;
         }},
        {"mmInvDistanceAddGageButton",
         [](const QString &, plat::kit::CommandContext &c) {
             if (MmInvDistPage *p = invDistPageOf(c))
                 p->addGage();
             return 1;
         }},
        {"mmMetModelGagesRadio",
         [](const QString &, plat::kit::CommandContext &c) {
             if (MmInvDistPage *p = invDistPageOf(c))
                 p->showSubPage(Gages);
             return 1;
         }},
        {"mmMetModelSubbasinsRadio",
         [](const QString &, plat::kit::CommandContext &c) {
             if (MmInvDistPage *p = invDistPageOf(c))
                 p->showSubPage(Subbasins);
             return 1;
         }},
        {"mmMetModeNodesRadio",
         [](const QString &, plat::kit::CommandContext &c) {
             if (MmInvDistPage *p = invDistPageOf(c))
                 p->showSubPage(Nodes);
             return 1;
         }},
    };
    // Each command name is registered on the editor with its handler.
    for (const auto &[name, handler] : commands)
        editor.addPageCommand(name, handler);
}

// Detaches the subbasin listener and drops every gage observer before the page goes away.
MmInvDistPage::~MmInvDistPage() { pageLeft(); }

PrecipManager *MmInvDistPage::metModel() const { return editor_.metModel(); }
TalTable *MmInvDistPage::gageTable() const { return table("mmInvDistanceGageTable"); }
TalTable *MmInvDistPage::subbasinTable() const { return table("mmInvDistSubbasinListTable"); }
TalTable *MmInvDistPage::nodesTable() const { return table("mmSubbasinNodesTable"); }
TalControlOptionMenu *MmInvDistPage::nodesMenu() const { return menu("mmSubbasinNodesOptionMenu"); }
TalTextitem *MmInvDistPage::hiddenItem() const { return text("mmInvDistGageHiddenTextItem"); }

// The hidden item is where the gage chooser writes a chosen name; an edit of its text runs
// gageNamed.
void MmInvDistPage::afterLoad() {
    TalTextitem *hidden = hiddenItem();
    hidden->hide();
    QObject::connect(hidden, &QLineEdit::textEdited, hidden, [this](const QString &) { gageNamed(); });
    TalControlOptionMenu *m = nodesMenu();
    // With tracking off, only the activated signal, which comes from the user's choice, moves the
    // Nodes sub-page to another subbasin.
    m->setTracking(false);
    QObject::connect(m, &QComboBox::activated, m, [this](int) { subbasinChosen(); });

    const char *angleTitles[] = {"deg.", "min.", "sec."};
    TalTable *gages = gageTable();
    gages->setColumnCount(9);
    gages->setColumnHeaderCount(9);
    gages->showColumnHeader(1);
    gages->showRowHeader(0);
    gages->addColumnGroup({2, 4, 1, QStringLiteral("LATITUDE")});
    gages->addColumnGroup({5, 7, 1, QStringLiteral("LONGITUDE")});
    gages->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    gages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The gage names and the index precipitation title take two shares of the width each; a
    // column is drawn with the cell margin on both sides of its set width.
    followTableWidth(gages, [gages] {
        // Eleven shares over nine columns: two each for columns 0 and 8, one each for the six
        // angle columns and the type column. Example: width 600 and margin 2 give (600 - 24 - 36)
        // / 11 = 49, so columns 0 and 8 are 98 wide and the rest 49; a share never falls below 28.
        const int e = std::max(28, (gages->width() - 24 - 18 * gages->cellMargin()) / 11);
        for (int c = 0; c < 9; ++c)
            gages->setColumnWidth(c, c == 0 || c == 8 ? 2 * e : e);
    });
    gages->setColumnTitle(0, QStringLiteral("Gage ID"));
    gages->setColumnTitle(1, QStringLiteral("Gage\nType"));
    for (int c = 0; c < 9; ++c) {
        // Every column but the index precipitation one is read-only by default; fillGageRow opens
        // the type cell of each filled row one by one.
        gages->setColumnJustify(c, c == 0 ? 0 : 2);
        gages->setColumnReadOnly(c, c == 8 ? 0 : 1);
        // (c - 2) % 3 cycles deg., min., sec. over columns 2 to 4 and again over 5 to 7.
        if (c >= 2 && c <= 7)
            gages->setColumnTitle(c, QString::fromUtf8(angleTitles[(c - 2) % 3]));
        // Only the name and angle columns are shaded, leaving the editable type and index
        // precipitation columns unshaded.
        if (c == 0 || (c >= 2 && c <= 7))
            gages->setColumnBackground(c, invDistPageShade(gages));
    }

    TalTable *subbasins = subbasinTable();
    subbasins->setColumnCount(2);
    subbasins->setColumnHeaderCount(2);
    subbasins->showColumnHeader(1);
    subbasins->showRowHeader(0);
    subbasins->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    followTableWidth(subbasins, [subbasins] {
        // Two equal halves. Example: width 424 and margin 2 give 400 / 2 - 4 = 196; a half is
        // never under 80.
        const int half = std::max(80, (subbasins->width() - 24) / 2 - 2 * subbasins->cellMargin());
        for (int c = 0; c < 2; ++c)
            subbasins->setColumnWidth(c, half);
    });
    subbasins->setColumnTitle(0, QStringLiteral("Subbasin\nName"));
    subbasins->setColumnTitle(1, QStringLiteral("Number\nof Nodes"));
    for (int c = 0; c < 2; ++c) {
        subbasins->setColumnJustify(c, c == 0 ? 0 : 2);
        subbasins->setColumnReadOnly(c, 1);
        subbasins->setColumnBackground(c, invDistPageShade(subbasins));
    }

    TalTable *nodes = nodesTable();
    nodes->setColumnCount(9);
    nodes->setColumnHeaderCount(9);
    nodes->showColumnHeader(1);
    nodes->showRowHeader(0);
    nodes->addColumnGroup({2, 4, 1, QStringLiteral("LATITUDE")});
    nodes->addColumnGroup({5, 7, 1, QStringLiteral("LONGITUDE")});
    nodes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    nodes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    followTableWidth(nodes, [nodes] {
        // Nine equal columns of at least 36. No column of the nodes table is made read-only, so
        // all nine can be typed in.
        const int w = std::max(36, (nodes->width() - 24) / 9 - 2 * nodes->cellMargin());
        for (int c = 0; c < 9; ++c)
            nodes->setColumnWidth(c, w);
    });
    nodes->setColumnTitle(0, QStringLiteral("Node"));
    nodes->setColumnTitle(1, QStringLiteral("Weight"));
    for (int c = 0; c < 9; ++c) {
        nodes->setColumnJustify(c, c == 0 ? 0 : 2);
        if (c >= 2 && c <= 7)
            nodes->setColumnTitle(c, QString::fromUtf8(angleTitles[(c - 2) % 3]));
    }
}

// The listening_ flag keeps the page from being added as a subbasin listener more than once.
void MmInvDistPage::pageSelected() {
    if (!listening_) {
        editor_.addSubbasinListener(this);
        listening_ = true;
    }
    rebuildEditMenu(subPage_);
}

// Besides detaching, this drops the working node records and clears shown_, so isModified reports
// false until the next loadFromModel.
void MmInvDistPage::pageLeft() {
    if (listening_)
        editor_.removeSubbasinListener(this);
    listening_ = false;
    gageWatches_.clear();
    listWatch_.reset();
    managerWatch_.reset();
    records_.clear();
    shown_ = false;
}

// Insert and Delete Row are enabled on the Gages and Nodes sub-pages only. The sort entry is
// always enabled, with the title and command of the shown sub-page.
void MmInvDistPage::rebuildEditMenu(int subPage) {
    const bool rows = subPage != Subbasins;
    const char *sortTitle = subPage == Gages ? "Sort By Gage ID" : subPage == Subbasins ? "Sort By Subbasin" : "Sort By Node";
    const char *sortCommand = subPage == Gages       ? "mmInvDistanceSortGageID"
                              : subPage == Subbasins ? "mmInvDistanceSortSubbasin"
                                                     : "mmInvDistanceSortNode";
    editor_.rebuildEditMenu({{"Insert Row", "mmInvDistanceInsertRow", rows},
                             {"Delete Row", "mmInvDistanceDeleteRow", rows},
                             {nullptr, nullptr, false},
                             {sortTitle, sortCommand, true}});
}

void MmInvDistPage::setRadios() {
    // The radio whose index matches subPage_ is checked and the other two are cleared; a missing
    // radio is skipped.
    for (int i = 0; i < 3; ++i)
        if (auto *radio = qobject_cast<QAbstractButton *>(item(kInvDistPageRadios[i])))
            radio->setChecked(i == subPage_);
}

void MmInvDistPage::showSubPage(int subPage) {
    // Leaving the Nodes sub-page ends the open edit first, so the typed cell is in the table, then
    // saves the table into the current record and refreshes the node counts on the Subbasins list.
    if (subPage_ == Nodes && subPage != Nodes) {
        nodesTable()->endEdit();
        commitNodes(false);
        fillSubbasinList();
    }
    subPage_ = subPage;
    // The sub-page widget is found by name inside the notebook; if it is not found, the notebook
    // stays put while the radios and the Edit menu still change.
    if (auto *stack = qobject_cast<QStackedWidget *>(item("mmInvDistanceNotebook")))
        if (QWidget *p =
                stack->findChild<QWidget *>(QString::fromUtf8(kInvDistPageSubPages[subPage])))
            stack->setCurrentWidget(p);
    setRadios();
    rebuildEditMenu(subPage);
}

void MmInvDistPage::updateAddButton() {
    // Enabled only when there is a gage manager and it has at least one precipitation gage.
    GageManager *gages = currentGageManager();
    if (QWidget *button = item("mmInvDistanceAddGageButton"))
        button->setEnabled(gages && !gages->precipitationGages().empty());
}

// The parameter is ignored; the model comes from the editor.
void MmInvDistPage::loadFromModel(PrecipManager *) {
    PrecipManager *met = metModel();
    gageWatches_.clear();
    listWatch_.reset();
    managerWatch_.reset();
    records_.clear();
    // currentSubbasin_ is cleared because fillNodesTable skips a name equal to it, and the reload
    // must refill the nodes table.
    currentSubbasin_.clear();
    // Without a model, the working state is cleared and no table is filled.
    if (!met)
        return;
    // Records must be merged before the menu and list are filled, since both read records_.
    mergeRecords();
    if (GageManager *gages = currentGageManager())
        managerWatch_ = std::make_unique<ManagerWatch>(gages, *this);
    listWatch_ = std::make_unique<ListWatch>(&met->gageList(), *this);
    updateAddButton();
    fillGageTable();
    fillNodesMenu();
    fillSubbasinList();
    modified_ = false;
    shown_ = true;
    // subPage_ is set before showSubPage so that a page left on Nodes does not take the
    // leave-Nodes path over the freshly filled tables.
    subPage_ = Gages;
    showSubPage(Gages);
}

// Exact-name linear lookup. The pointer points into records_ and does not stay valid once records_
// grows or shrinks.
SubbasinNodesRecord *MmInvDistPage::record(const std::string &name) {
    for (SubbasinNodesRecord &r : records_)
        if (r.name == name)
            return &r;
    return nullptr;
}

// Keeps the records already held, so unapplied node edits survive. It adds a record with copied
// nodes for each new subbasin that is an InverseDistanceSubbasin and carries the inverse-distance
// code, and drops records whose subbasin is no longer in the method. The copies let the user edit
// nodes without touching the model before apply.
void MmInvDistPage::mergeRecords() {
    PrecipManager *met = metModel();
    PrecipMethod *method = met ? met->precipMethod() : nullptr;
    std::vector<std::string> names;
    if (method)
        for (PrecipSubbasin *s : method->precipSubbasins()) {
            auto *inverse = dynamic_cast<InverseDistanceSubbasin *>(s);
            if (!inverse || s->precipSubbasinCode() != kInverseDistanceSubbasin)
                continue;
            names.push_back(s->name());
            if (record(s->name()))
                continue;
            SubbasinNodesRecord rec{s->name(), {}};
            for (const auto &n : inverse->nodes())
                rec.nodes.push_back(std::make_unique<PrecipitationNode>(*n));
            records_.push_back(std::move(rec));
        }
    records_.erase(std::remove_if(records_.begin(), records_.end(),
                                  [&](const SubbasinNodesRecord &r) {
                                      return std::find(names.begin(), names.end(), r.name) == names.end();
                                  }),
                   records_.end());
}

void MmInvDistPage::fillGageRow(int row, PrecipGage *gage) {
    TalTable *t = gageTable();
    // The table grows to reach the row, so a row index equal to the row count adds a row.
    if (row >= t->rowCount())
        t->setRowCount(row + 1);
    invDistPageShowCell(t, row, 0, gage->name());
    auto toggle = std::make_unique<TalToggleCell>(t, "R", "NR");
    toggle->setHelpFunction(metFieldHelp);
    toggle->setHelpIndex(13);
    t->setCellEditor(row, 1, std::move(toggle));
    // The type cell is opened here even though its column is read-only by default.
    t->setCellReadOnly(row, 1, 0);
    const std::string type = gage->gageKind() == kNonRecordingGage ? "NR" : "R";
    t->setCellText(row, 1, QString::fromStdString(type));
    if (TalTableCell *cell = t->talCell(row, 1)) {
        // The stored string is set and the modified mark cleared so that isModified counts only a
        // toggle made by the user.
        cell->setStoredString(type);
        cell->setModified(0);
    }
    const std::vector<std::string> lat = angleTexts(gage->gageLatitude());
    const std::vector<std::string> lon = angleTexts(gage->gageLongitude());
    for (int i = 0; i < 3; ++i) {
        invDistPageShowCell(t, row, 2 + i, lat[static_cast<std::size_t>(i)]);
        invDistPageShowCell(t, row, 5 + i, lon[static_cast<std::size_t>(i)]);
    }
    invDistPageShowCell(t, row, 8, invDistPageValueText(gage->indexPrecipitation()), 25);
    t->setCellReadOnly(row, 8, 0);
    // One watch is added for each filled row. A caller refilling a gage's row must first drop that
    // gage's old watch, as gageNamed does, or the gage is watched twice.
    gageWatches_.push_back(std::make_unique<GageWatch>(gage, *this));
}

void MmInvDistPage::fillGageTable() {
    TalTable *t = gageTable();
    // The index precipitation title follows the editor's unit system.
    t->setColumnTitle(8, metUnitSystem() == kUnitSystemMetric ? QStringLiteral("Index Precip\n(mm)")
                                                               : QStringLiteral("Index Precip\n(in)"));
    t->setRowCount(0);
    gageWatches_.clear();
    PrecipManager *met = metModel();
    int row = 0;
    if (met)
        for (const auto &g : met->gageList().gages()) {
            // Only recording and non-recording gages are listed; the model's other gages are left
            // out here and also left alone by applyGages.
            if (g->gageKind() != kRecordingGage && g->gageKind() != kNonRecordingGage)
                continue;
            fillGageRow(row, g.get());
            ++row;
        }
    // Pads with read-only blank rows to at least eight rows and always at least one blank one.
    // Example: 3 gages give blank rows 3 to 7; 10 gages give a single blank row 10. gageNamed
    // fills the first blank name cell.
    const int last = row > 6 ? row : 7;
    for (; row <= last; ++row) {
        t->setRowCount(row + 1);
        for (int c = 0; c < 9; ++c) {
            invDistPageShowCell(t, row, c, std::string());
            t->setCellReadOnly(row, c, 1);
        }
    }
    t->sortByColumn(0);
}

// Counts come from the working records, so they show node edits not yet applied.
void MmInvDistPage::fillSubbasinList() {
    TalTable *t = subbasinTable();
    t->setRowCount(0);
    int row = 0;
    for (const SubbasinNodesRecord &r : records_) {
        invDistPageShowCell(t, row, 0, r.name);
        invDistPageShowCell(t, row, 1, std::to_string(r.nodes.size()));
        ++row;
    }
    t->sortByColumn(0);
}

// The menu is sorted, but the first record in model order is the one selected and shown.
void MmInvDistPage::fillNodesMenu() {
    TalControlOptionMenu *m = nodesMenu();
    m->clear();
    // With no records the menu is left empty and the nodes table is not refilled.
    if (records_.empty())
        return;
    for (const SubbasinNodesRecord &r : records_)
        m->addItem(r.name);
    m->model()->sort(0);
    m->selectText(records_.front().name);
    fillNodesTable(records_.front().name);
}

void MmInvDistPage::blankNodesRow(int row) {
    TalTable *t = nodesTable();
    if (row >= t->rowCount())
        t->setRowCount(row + 1);
    // Field help for name (41), weight (42) and index precipitation (49); the angle columns get
    // none.
    const int help[] = {41, 42, -1, -1, -1, -1, -1, -1, 49};
    for (int c = 0; c < 9; ++c)
        invDistPageShowCell(t, row, c, std::string(), help[c]);
}

void MmInvDistPage::fillNodesTable(const std::string &name) {
    // Choosing the subbasin already shown does nothing, so callers that need a refill must first
    // clear currentSubbasin_.
    if (name.empty() || name == currentSubbasin_)
        return;
    currentSubbasin_ = name;
    TalTable *t = nodesTable();
    t->setColumnTitle(8, metUnitSystem() == kUnitSystemMetric ? QStringLiteral("Index Precip\n(mm)")
                                                               : QStringLiteral("Index Precip\n(in)"));
    t->setRowCount(0);
    int row = 0;
    if (SubbasinNodesRecord *rec = record(plat::text::trim(name)))
        for (const auto &n : rec->nodes) {
            invDistPageShowCell(t, row, 0, n->name(), 41);
            invDistPageShowCell(t, row, 1, invDistPageValueText(n->weight()), 42);
            const std::vector<std::string> lat = angleTexts(n->latitude());
            const std::vector<std::string> lon = angleTexts(n->longitude());
            for (int i = 0; i < 3; ++i) {
                invDistPageShowCell(t, row, 2 + i, lat[static_cast<std::size_t>(i)]);
                invDistPageShowCell(t, row, 5 + i, lon[static_cast<std::size_t>(i)]);
            }
            invDistPageShowCell(t, row, 8, invDistPageValueText(n->indexPrecipitation()), 49);
            ++row;
        }
    // The same padding as the gage table: at least eight rows and at least one blank row.
    const int last = row > 6 ? row : 7;
    for (; row <= last; ++row)
        blankNodesRow(row);
    t->sortByColumn(0);
}

// Rebuilds the current subbasin's record from the nodes table, replacing the nodes it held. With
// accept set, each cell read gets its text colour reset to the palette's normal text colour.
void MmInvDistPage::commitNodes(bool accept) {
    SubbasinNodesRecord *rec = record(currentSubbasin_);
    if (!rec)
        return;
    rec->nodes.clear();
    PrecipManager *met = metModel();
    TalTable *t = nodesTable();
    auto take = [&](int r, int c) {
        const std::string text = t->cellText(r, c, accept ? 1 : 0);
        if (accept)
            t->setCellForeground(r, c, t->palette().color(QPalette::Text));
        return text;
    };
    // Named nodes first, then unnamed ones that have a weight; a row without a weight is dropped.
    for (int pass = 0; pass < 2; ++pass)
        for (int r = 0; r < t->rowCount(); ++r) {
            const std::string name = take(r, 0), weight = take(r, 1);
            // Pass 0 skips rows with no name and pass 1 skips rows with a name, so named nodes
            // come first. Example: rows (A, 1), (blank, 2), (B, blank) give A, then the unnamed
            // node; the B row has no weight and is dropped.
            if (weight.empty() || (pass == 0) == name.empty())
                continue;
            auto node = std::make_unique<PrecipitationNode>(name, met ? &met->gageList() : nullptr);
            node->setWeight(weight);
            // Blank degrees give an empty angle text, whatever the minutes and seconds (see
            // packAngleText).
            node->setLatitude(packAngleText(take(r, 2), take(r, 3), take(r, 4)));
            node->setLongitude(packAngleText(take(r, 5), take(r, 6), take(r, 7)));
            node->setIndexPrecipitation(take(r, 8));
            rec->nodes.push_back(std::move(node));
        }
}

void MmInvDistPage::subbasinChosen() {
    // The outgoing subbasin's table is saved before the menu's choice is read, so switching keeps
    // the typed nodes.
    nodesTable()->endEdit();
    commitNodes(false);
    const std::string chosen = nodesMenu()->selectedText();
    if (chosen != currentSubbasin_) {
        nodesTable()->setRowCount(0);
        fillNodesTable(chosen);
    }
}

int MmInvDistPage::addGage() {
    // The chosen name arrives later through the hidden item and gageNamed.
    openGageChooser(&editor_, hiddenItem(), kPrecipitationGage);
    return 1;
}

void MmInvDistPage::gageNamed() {
    const std::string name = plat::text::trim(hiddenItem()->QLineEdit::text().toStdString());
    PrecipManager *met = metModel();
    if (name.empty() || !met)
        return;
    TalTable *t = gageTable();
    int row = 0;
    // The target is the first row with an empty name cell, or one past the end if none is empty.
    while (row < t->rowCount() && !t->cellText(row, 0, 0).empty())
        ++row;
    GageManager *gages = currentGageManager();
    Gage *projectGage = gages ? gages->findGage(name, kPrecipitationGage) : nullptr;
    // A gage already in the model is either still shown, in which case the user gets a notice, or
    // had its row deleted without apply, in which case that row is restored.
    if (PrecipGage *listed = met->findGage(name)) {
        bool shown = false;
        for (int r = 0; r < t->rowCount(); ++r)
            shown = shown || plat::text::trim(t->cellText(r, 0, 0)) == listed->name();
        if (shown) {
            postMessage("Gage " + name + " is already on the list.\nGage not added.", kSeverityNote, kMessageNotice);
            return;
        }
        // Its row was deleted and the deletion not yet applied: the row comes back.
        gageWatches_.erase(std::remove_if(gageWatches_.begin(), gageWatches_.end(),
                                          [&](const auto &w) { return w->name() == listed->name(); }),
                           gageWatches_.end());
        fillGageRow(row, listed);
        modified_ = true;
        return;
    }
    // A new name is added to the model at once as a recording gage and linked to the project gage
    // of that name, which may be null.
    PrecipGage *gage = met->addGage(name, kRecordingGage);
    if (!gage)
        return;
    gage->setGage(projectGage);
    fillGageRow(row, gage);
    modified_ = true;
}

int MmInvDistPage::insertRow() {
    // Rows cannot be inserted on the Subbasins sub-page.
    if (subPage_ == Subbasins)
        return 1;
    TalTable *t = subPage_ == Gages ? gageTable() : nodesTable();
    t->endEdit();
    int row = -1, column = -1;
    // A row is inserted only below a selected cell; the new row gets nine blank cells.
    if (t->firstSelectedCell(&row, &column)) {
        insertRowAfter(t, row);
        for (int c = 0; c < 9; ++c)
            invDistPageShowCell(t, row + 1, c, std::string());
    }
    return 1;
}

int MmInvDistPage::deleteRow() {
    // On the Subbasins sub-page nothing is removed, but the page is still marked modified.
    TalTable *t = subPage_ == Gages ? gageTable() : subPage_ == Subbasins ? subbasinTable() : nodesTable();
    t->endEdit();
    int row = -1, column = -1;
    if (subPage_ != Subbasins && t->firstSelectedCell(&row, &column)) {
        removeRow(t, row);
        // A deleted gage row leaves the model only when the editor applies (applyGages), so
        // that Cancel brings it back.
        if (subPage_ == Nodes) {
            // The remaining rows are saved to the record at once, and a blank row is added at the
            // end to replace the removed one.
            commitNodes(false);
            blankNodesRow(t->rowCount());
        }
    }
    modified_ = true;
    return 1;
}

void MmInvDistPage::sortCurrent() {
    TalTable *t = subPage_ == Gages ? gageTable() : subPage_ == Subbasins ? subbasinTable() : nodesTable();
    t->endEdit();
    // Sets sort direction 1, then sorts by the first column of the shown table.
    t->setSortDirection(1);
    t->sortByColumn(0);
}

void MmInvDistPage::gageRenamed(const std::string &oldName, const std::string &newName) {
    // Rows are matched on the cell's stored text, the name the page last showed, not on text being
    // typed.
    TalTable *t = gageTable();
    for (int r = 0; r < t->rowCount(); ++r)
        if (TalTableCell *cell = t->talCell(r, 0); cell && cell->storedText() == oldName)
            invDistPageShowCell(t, r, 0, newName);
}

void MmInvDistPage::gageMoved(const std::string &name) {
    // A name no longer in the model's gage list leaves the table unchanged.
    PrecipManager *met = metModel();
    PrecipGage *gage = met ? met->findGage(name) : nullptr;
    if (!gage)
        return;
    TalTable *t = gageTable();
    for (int r = 0; r < t->rowCount(); ++r)
        if (TalTableCell *cell = t->talCell(r, 0); cell && cell->storedText() == name) {
            const std::vector<std::string> lat = angleTexts(gage->gageLatitude());
            const std::vector<std::string> lon = angleTexts(gage->gageLongitude());
            for (int i = 0; i < 3; ++i) {
                invDistPageShowCell(t, r, 2 + i, lat[static_cast<std::size_t>(i)]);
                invDistPageShowCell(t, r, 5 + i, lon[static_cast<std::size_t>(i)]);
            }
        }
}

void MmInvDistPage::gageRemoved(const std::string &name) {
    // applyGages sets replacing_ while it deletes and re-adds a gage to change its kind; that
    // deletion must not remove the row.
    if (replacing_)
        return;
    gageWatches_.erase(std::remove_if(gageWatches_.begin(), gageWatches_.end(),
                                      [&](const auto &w) { return w->name() == name; }),
                       gageWatches_.end());
    TalTable *t = gageTable();
    // Only the first row with that stored name is removed.
    for (int r = 0; r < t->rowCount(); ++r)
        if (TalTableCell *cell = t->talCell(r, 0); cell && cell->storedText() == name) {
            removeRow(t, r);
            return;
        }
}

bool MmInvDistPage::isModified() const {
    // A page not loaded since it was last left reports no change.
    if (!shown_)
        return false;
    TalTable *gages = gageTable();
    TalTable *nodes = nodesTable();
    // Open edits are ended first so that a cell still being typed counts.
    gages->endEdit();
    nodes->endEdit();
    // Nodes count with any modified cell; on the Gages sub-page only the type (1) and index
    // precipitation (8) cells count, since the others are read-only.
    if (modified_ || nodes->anyCellModified())
        return true;
    for (int r = 0; r < gages->rowCount(); ++r)
        for (int c : {1, 8})
            if (TalTableCell *cell = gages->talCell(r, c); cell && cell->isModified())
                return true;
    return false;
}

// Commits the Gages table in two steps: first it deletes the model gages whose rows are gone, then
// for each row it updates the gage's kind and index precipitation.
void MmInvDistPage::applyGages(PrecipManager *met) {
    TalTable *t = gageTable();
    GageManager *gages = currentGageManager();
    // The model's gages whose rows were deleted go first.
    std::vector<std::string> listed;
    for (int r = 0; r < t->rowCount(); ++r)
        listed.push_back(plat::text::trim(t->cellText(r, 0, 0)));
    std::vector<std::string> deleted;
    // Only the two listed kinds are considered, so the model's other gages, which never had rows,
    // are not deleted.
    for (const auto &g : met->gageList().gages())
        if ((g->gageKind() == kRecordingGage || g->gageKind() == kNonRecordingGage) &&
            std::find(listed.begin(), listed.end(), g->name()) == listed.end())
            deleted.push_back(g->name());
    for (const std::string &name : deleted) {
        // The watch is dropped before the gage is deleted, so no observer outlives its gage.
        gageWatches_.erase(std::remove_if(gageWatches_.begin(), gageWatches_.end(),
                                          [&](const auto &w) { return w->name() == name; }),
                           gageWatches_.end());
        met->deleteGage(name);
    }
    for (int r = 0; r < t->rowCount(); ++r) {
        const std::string name = plat::text::trim(t->cellText(r, 0, 1));
        if (name.empty())
            continue;
        PrecipGage *gage = met->findGage(name);
        if (!gage)
            continue;
        int kind = kRecordingGage;
        if (auto *toggle = dynamic_cast<TalToggleCell *>(t->talCell(r, 1)))
            kind = toggle->isFirstState(r, 1, 1) ? kRecordingGage : kNonRecordingGage;
        // A change of kind replaces the model's gage: the old one is deleted and a new one of the
        // chosen kind is added under the same name, linked to the project gage and given a new
        // watch.
        if (kind != gage->gageKind()) {
            // The row stays; only the model's gage is replaced by one of the other kind.
            gageWatches_.erase(std::remove_if(gageWatches_.begin(), gageWatches_.end(),
                                              [&](const auto &w) { return w->name() == name; }),
                               gageWatches_.end());
            replacing_ = true;
            met->deleteGage(name);
            gage = met->addGage(name, kind);
            replacing_ = false;
            if (!gage)
                continue;
            gage->setGage(gages ? gages->findGage(name, kPrecipitationGage) : nullptr);
            gageWatches_.push_back(std::make_unique<GageWatch>(gage, *this));
        }
        // The index precipitation is written for every listed gage, changed or not, and the edited
        // colour is reset on the three editable columns.
        gage->setIndexPrecipitation(t->cellText(r, 8, 1));
        for (int c : {0, 1, 8})
            t->setCellForeground(r, c, t->palette().color(QPalette::Text));
    }
}

void MmInvDistPage::applyNodes(PrecipManager *met) {
    // The shown subbasin's table is committed first, with accept set, so its typed nodes are in
    // the records.
    commitNodes(true);
    PrecipMethod *method = met->precipMethod();
    if (!method)
        return;
    for (const SubbasinNodesRecord &rec : records_) {
        auto *inverse = dynamic_cast<InverseDistanceSubbasin *>(method->findPrecipSubbasin(rec.name));
        if (!inverse)
            continue;
        // Each subbasin's nodes are removed one by one from the back before the working nodes are
        // written in.
        while (!inverse->nodes().empty())
            inverse->removeNode(inverse->nodes().back().get());
        for (const auto &n : rec.nodes) {
            // The subbasin is asked for its node of that name; a null result skips that working
            // node.
            PrecipitationNode *node = inverse->precipitationNode(n->name());
            if (!node)
                continue;
            node->weight().copyFrom(n->weight());
            node->indexPrecipitation().copyFrom(n->indexPrecipitation());
            node->setLatitude(n->latitude());
            node->setLongitude(n->longitude());
        }
    }
}

// Returns 0 whether or not anything was applied. Gages go before nodes, and nothing is written
// without a model or without a change.
int MmInvDistPage::applyToModel(PrecipManager *) {
    PrecipManager *met = metModel();
    if (!met || !isModified())
        return 0;
    applyGages(met);
    applyNodes(met);
    modified_ = false;
    return 0;
}

// Any change to the editor's subbasins re-merges the records and rebuilds the menu and the list.
// The nodes table is refilled only if the first record differs from the subbasin shown.
void MmInvDistPage::subbasinAdded(MeteorologySubbasin *) {
    mergeRecords();
    fillNodesMenu();
    fillSubbasinList();
    modified_ = true;
}

// A deletion takes the same path as an addition; mergeRecords drops the gone subbasin's record.
void MmInvDistPage::subbasinDeleted(const std::string &) { subbasinAdded(nullptr); }

} // namespace tal
