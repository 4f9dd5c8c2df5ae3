// The user gage weights page and the total-storm gage dialog.
#include "tal/editors/met/GageWeightsPage.h"

#include "tal/editors/met/MetChoiceCell.h"
#include "tal/editors/met/MetWindowOpeners.h"

#include "platform/text/Text.h"
#include "tal/core/Messages.h"
#include "tal/core/UnitValue.h"
#include "tal/met/Gage.h"
#include "tal/met/GageManager.h"
#include "tal/met/PrecipManager.h"
#include "tal/met/WeightedGages.h"
#include "tal/project/Project.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TableSupport.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <QAbstractButton>
#include <QStackedWidget>

#include <algorithm>
#include <functional>

namespace tal {

namespace {

// The page's notebook, the method radio group, three radios and two add buttons, plus the
// total-storm gage dialog's name field and OK button.
const LayoutItemDeclaration kGageWeightsPageItems{
    {"MeteorologyDictionary", "mmMetModelDialog", "mmGageWeightNotebook", "QStackedWidget"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmGageMethodsExclusiveGroup", "QWidget"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmMetModelGageWeightGageRadio",
     "QAbstractButton"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmMetModelGageWeightsSubbasinRadio",
     "QAbstractButton"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmMetModelGageWeightsWeightRadio",
     "QAbstractButton"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmMetModelGageWeightsRecButton",
     "QAbstractButton"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmMetModelGageWeightsTotalButton",
     "QAbstractButton"},
    {"MeteorologyDictionary", "mmTotalStormGageDialog", "mmTotalStormGageIDText", "QLineEdit"},
    {"MeteorologyDictionary", "mmTotalStormGageDialog", "mmTotalStormOKButton", "QAbstractButton"},
};

// Indexed directly by the sub-page value, as is kRadios, so both lists must stay in the order
// Gages, Subbasins, Weights.
const char *const kSubPages[] = {"mmMetModelGageWeightsGagesPage", "mmMetModelGageWeightsSubbasinPage",
                                 "mmMetModelGageWeightsWeightsPage"};
const char *const kRadios[] = {"mmMetModelGageWeightGageRadio", "mmMetModelGageWeightsSubbasinRadio",
                               "mmMetModelGageWeightsWeightRadio"};
// Stored as the temporal weight of every non-recording gage in a record.
const char kNotApplicable[] = "Not applicable";

// Background of the read-only columns: the window colour, slightly darker.
QColor shade(const QWidget *w) { return w->palette().color(QPalette::Window).darker(107); }

// Any kind other than recording shows as "NR".
std::string typeText(int gageKind) { return gageKind == kRecordingGage ? "R" : "NR"; }

// A help index below 0 gives the cell no help function.
void showCell(TalTable *t, int row, int column, const std::string &text, int help = -1) {
    showStoredCell(t, row, column, text, help, help >= 0 ? metModelFieldHelp : nullptr);
}

// An undefined value shows as an empty cell.
std::string valueText(const PrecisionNumber &value) { return value.isDefined() ? value.text() : std::string(); }

// Returns 0 for text that is no number or that overflows an int. stoi stops at the first
// non-digit, so "3 gages" gives 3.
int countText(const std::string &text) {
    try {
        return std::stoi(text);
    } catch (...) {
        return 0;
    }
}

// The gage column of the Weights table: a choice of the gages the subbasin does not weight
// yet; a choice made tells the page at once.
class GageChoiceCell : public MetChoiceCell {
public:
    // chosen receives the row of an edit that changed the gage.
    GageChoiceCell(htable *table, std::function<void(int)> chosen)
        : MetChoiceCell(table), chosen_(std::move(chosen)) {}
    // The copy keeps both the callback and the choices, so a cloned cell behaves the same.
    std::unique_ptr<htableCell> clone(htable *table) const override {
        auto copy = std::make_unique<GageChoiceCell>(table, chosen_);
        copy->setChoices(choices());
        return copy;
    }
    int beginEdit(int row, int column, int flag, const QRect &rect) override {
        // Remembers the text before the edit, so endEdit can tell whether a gage was actually
        // picked.
        before_ = table()->effectiveCellText(row, column);
        return MetChoiceCell::beginEdit(row, column, flag, rect);
    }
    int endEdit(int row, int column) override {
        const int result = MetChoiceCell::endEdit(row, column);
        // Leaving the same gage in place does not run the callback again.
        if (table()->effectiveCellText(row, column) != before_ && chosen_)
            chosen_(row);
        return result;
    }

private:
    std::function<void(int)> chosen_;
    QString before_;
};

// Null when the dialog is not the met model editor, or when its weighted-gages page is not this
// page.
MmUserGageWeightsPage *pageOf(plat::kit::CommandContext &c) {
    auto *d = qobject_cast<MmMetModelDialog *>(c.dialog);
    return d ? dynamic_cast<MmUserGageWeightsPage *>(d->page(kWeightedGagesMethod)) : nullptr;
}

} // namespace

// Creates the page's items on the editor, then registers the commands. Each handler finds the page
// through the command context and does nothing when there is none.
MmUserGageWeightsPage::MmUserGageWeightsPage(MmMetModelDialog &editor) : MetPage(editor, "mmMetModelGagePage") {
    newTalTextitem(&editor, QStringLiteral("mmGageHiddenTextItem"));
    newTalTable(&editor, QStringLiteral("mmMetModelGageWeightsGageTable"));
    newTalTable(&editor, QStringLiteral("mmMetModelGageWeightsSubbasinTable"));
    newTalTable(&editor, QStringLiteral("mmUserSpecGageWeightsTable"));
    newTalControlOptionMenu(&editor, QStringLiteral("mmUserSpecGageSubbasinWeightsOptionMenu"));
    using Handler = int (*)(const QString &, plat::kit::CommandContext &);
    // The lambdas capture nothing, so each converts to the plain Handler pointer.
    const std::pair<const char *, Handler> commands[] = {
        {"mmMetModelGageWeightsRecButton",
         [](const QString &, plat::kit::CommandContext &c) {
             MmUserGageWeightsPage *p = pageOf(c);
             return p ? p->addRecordingGage() : 1;
         }},
        {"mmMetModelGageWeightsTotalButton",
         [](const QString &, plat::kit::CommandContext &c) {
             MmUserGageWeightsPage *p = pageOf(c);
             return p ? p->addTotalStormGage() : 1;
         }},
        {"mmUserGageWeightInsertRow",
         [](const QString &, plat::kit::CommandContext &c) {
             MmUserGageWeightsPage *p = pageOf(c);
             return p ? p->insertRow() : 1;
         }},
        {"mmUserGageWeightDeleteRow",
         [](const QString &, plat::kit::CommandContext &c) {
             MmUserGageWeightsPage *p = pageOf(c);
             return p ? p->deleteRow() : 1;
         }},
        {"mmSortGagesByGageIdMenu",
         [](const QString &, plat::kit::CommandContext &c) {
             if (MmUserGageWeightsPage *p = pageOf(c))
                 p->sortCurrent(Gages);
             return 1;
         }},
        {"mmSortSubbasinBySubasinIdMenu",
         [](const QString &, plat::kit::CommandContext &c) {
             if (MmUserGageWeightsPage *p = pageOf(c))
                 p->sortCurrent(Subbasins);
             return 1;
         }},
        {"mmSortWeightsByGageIdMenu",
         [](const QString &, plat::kit::CommandContext &c) {
             if (MmUserGageWeightsPage *p = pageOf(c))
                 p->sortCurrent(Weights);
             return 1;
         }},
        {"mmMetModelGageWeightGageRadio",
         [](const QString &, plat::kit::CommandContext &c) {
             if (MmUserGageWeightsPage *p = pageOf(c))
                 p->showSubPage(Gages);
             return 1;
         }},
        {"mmMetModelGageWeightsSubbasinRadio",
         [](const QString &, plat::kit::CommandContext &c) {
             if (MmUserGageWeightsPage *p = pageOf(c))
                 p->showSubPage(Subbasins);
             return 1;
         }},
        {"mmMetModelGageWeightsWeightRadio",
         [](const QString &, plat::kit::CommandContext &c) {
             if (MmUserGageWeightsPage *p = pageOf(c))
                 p->showSubPage(Weights);
             return 1;
         }},
    };
    for (const auto &[name, handler] : commands)
        editor.addPageCommand(name, handler);
}

MmUserGageWeightsPage::~MmUserGageWeightsPage() {
    // The listener is removed only if pageSelected added it.
    if (listening_)
        editor_.removeSubbasinListener(this);
}

PrecipManager *MmUserGageWeightsPage::metModel() const { return editor_.metModel(); }
TalTable *MmUserGageWeightsPage::gageTable() const { return table("mmMetModelGageWeightsGageTable"); }
TalTable *MmUserGageWeightsPage::subbasinTable() const { return table("mmMetModelGageWeightsSubbasinTable"); }
TalTable *MmUserGageWeightsPage::weightsTable() const { return table("mmUserSpecGageWeightsTable"); }
TalControlOptionMenu *MmUserGageWeightsPage::subbasinMenu() const {
    return menu("mmUserSpecGageSubbasinWeightsOptionMenu");
}
TalTextitem *MmUserGageWeightsPage::hiddenItem() const { return text("mmGageHiddenTextItem"); }

// Sets up the hidden item that receives gage names and connects the subbasin menu, then fixes the
// columns of the three tables.
void MmUserGageWeightsPage::afterLoad() {
    TalTextitem *hidden = hiddenItem();
    hidden->hide();
    // 1 means recording. The total-storm dialog sets 0, and addRecordingGage sets 1 again.
    hidden->setProperty("gageKind", 1);
    // The gage chooser and the total-storm dialog write into the hidden item; each textEdited on
    // it adds a gage.
    QObject::connect(hidden, &QLineEdit::textEdited, hidden, [this](const QString &) { gageNamed(); });
    TalControlOptionMenu *subbasins = subbasinMenu();
    subbasins->setTracking(false);
    // With tracking off, activated switches the subbasin the weights table shows.
    QObject::connect(subbasins, &QComboBox::activated, subbasins, [this](int) { subbasinChosen(); });

    // The vertical scroll bar is always on, so the width the column fitting works from does not
    // change when rows are added.
    auto setUp = [](TalTable *t, int columns) {
        t->setColumnCount(columns);
        t->setColumnHeaderCount(columns);
        t->showColumnHeader(1);
        t->showRowHeader(0);
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    };
    TalTable *gages = gageTable();
    setUp(gages, 4);
    gages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Shares of the table's width: the gage type one, the others two.
    auto fitShares = [](TalTable *t) {
        followTableWidth(t, [t] {
            // Seven shares, split 2, 1, 2, 2, with at least 30 pixels to a share. For example, a
            // width of 400 with a cell margin of 2 gives (400 - 24 - 16) / 7 = 51, so the widths
            // are 102, 51, 102 and 102.
            const int b = std::max(30, (t->width() - 24 - 8 * t->cellMargin()) / 7);
            const int widths[] = {2 * b, b, 2 * b, 2 * b};
            for (int c = 0; c < 4; ++c)
                t->setColumnWidth(c, widths[c]);
        });
    };
    fitShares(gages);
    for (int c = 0; c < 4; ++c)
        gages->setColumnJustify(c, 2);
    gages->setColumnTitle(0, QStringLiteral("Gage ID"));
    gages->setColumnTitle(1, QStringLiteral("Gage\nType"));
    // Gage ID and type are read-only and shaded; the depth and index columns stay editable.
    for (int c : {0, 1}) {
        gages->setColumnReadOnly(c, 1);
        gages->setColumnBackground(c, shade(gages));
    }

    TalTable *subbasins2 = subbasinTable();
    setUp(subbasins2, 3);
    followTableWidth(subbasins2, [subbasins2] {
        // Half for the name, a quarter for each other column, from at least 120 pixels. For
        // example, 300 wide with a margin of 2 gives 264, so 132, 66 and 66.
        const int w = std::max(120, subbasins2->width() - 24 - 6 * subbasins2->cellMargin());
        subbasins2->setColumnWidth(0, w / 2);
        subbasins2->setColumnWidth(1, w / 4);
        subbasins2->setColumnWidth(2, w / 4);
    });
    subbasins2->setColumnTitle(0, QStringLiteral("Subbasin"));
    subbasins2->setColumnTitle(1, QStringLiteral("Number\nof Gages"));
    subbasins2->setColumnJustify(0, 0);
    for (int c : {1, 2})
        subbasins2->setColumnJustify(c, 2);
    for (int c : {0, 1}) {
        subbasins2->setColumnReadOnly(c, 1);
        subbasins2->setColumnBackground(c, shade(subbasins2));
    }

    TalTable *weights = weightsTable();
    setUp(weights, 4);
    weights->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fitShares(weights);
    for (int c = 0; c < 4; ++c)
        weights->setColumnJustify(c, c == 0 ? 0 : 2);
    weights->setColumnTitle(0, QStringLiteral("Gage ID"));
    weights->setColumnTitle(1, QStringLiteral("Gage Type"));
    weights->setColumnTitle(2, QStringLiteral("Total Storm\nGage Weight"));
    weights->setColumnTitle(3, QStringLiteral("Temporal\nGage Weight"));
    // Only the two weight columns can be typed into; the gage cell is chosen, not typed.
    for (int c : {0, 1}) {
        weights->setColumnReadOnly(c, 1);
        weights->setColumnBackground(c, shade(weights));
    }
}

void MmUserGageWeightsPage::pageSelected() {
    // The page listens for subbasin changes only while it is selected, and the flag keeps it from
    // registering twice.
    if (!listening_) {
        editor_.addSubbasinListener(this);
        listening_ = true;
    }
    rebuildEditMenu(subPage_);
}

void MmUserGageWeightsPage::pageLeft() {
    if (listening_)
        editor_.removeSubbasinListener(this);
    listening_ = false;
}

// Insert Row is enabled only on the Gages sub-page, and Delete Row everywhere but Subbasins. A
// separator comes next, then a sort item titled for the sub-page.
void MmUserGageWeightsPage::rebuildEditMenu(int subPage) {
    const bool gages = subPage == Gages;
    const char *sortTitle = subPage == Subbasins ? "Sort By Subbasin..." : "Sort By Gage ID...";
    const char *sortCommand = subPage == Gages       ? "mmSortGagesByGageIdMenu"
                              : subPage == Subbasins ? "mmSortSubbasinBySubasinIdMenu"
                                                     : "mmSortWeightsByGageIdMenu";
    editor_.rebuildEditMenu({{"Insert Row", "mmUserGageWeightInsertRow", gages},
                             {"Delete Row", "mmUserGageWeightDeleteRow", subPage != Subbasins},
                             {nullptr, nullptr, false},
                             {sortTitle, sortCommand, true}});
}

void MmUserGageWeightsPage::setRadios() {
    // Checks the radio of subPage_, which puts the radio back after a refused switch.
    for (int i = 0; i < 3; ++i)
        if (auto *radio = qobject_cast<QAbstractButton *>(item(kRadios[i])))
            radio->setChecked(i == subPage_);
}

void MmUserGageWeightsPage::showSubPage(int subPage) {
    // Weights cannot be shown without gages, because each weights row chooses from gageList_.
    if (subPage == Weights && gageList_.empty()) {
        postMessage("Gages must be defined before defining weights.", kSeverityNote, kMessageNotice);
        setRadios();
        return;
    }
    // Leaving Weights commits the table into the current subbasin's record before it is refilled
    // or hidden.
    if (subPage_ == Weights && subPage != Weights)
        commitWeights();
    subPage_ = subPage;
    if (auto *stack = qobject_cast<QStackedWidget *>(item("mmGageWeightNotebook")))
        if (QWidget *p = stack->findChild<QWidget *>(QString::fromUtf8(kSubPages[subPage])))
            stack->setCurrentWidget(p);
    setRadios();
    rebuildEditMenu(subPage);
    if (subPage == Weights)
        showSubbasinWeights();
}

// Ignores its argument and reads the editor's met model. The gage table is always refilled; the
// subbasin data only when the project has basins. Without basins the Subbasins and Weights radios
// are disabled and the page falls back to Gages.
void MmUserGageWeightsPage::loadFromModel(PrecipManager *) {
    weights_.clear();
    fillGageTable();
    Project *project = programProject();
    const bool basins = project && !project->basinList().empty();
    if (basins) {
        subbasinTable()->setRowCount(0);
        fillSubbasinTable();
        showSubbasinWeights();
    }
    for (const char *radio : {kRadios[Subbasins], kRadios[Weights]})
        if (QWidget *r = item(radio))
            r->setEnabled(basins);
    // 0 here; every later change to the weights reports 1.
    editor_.itemModified(0, -1, weightsTable());
    if (subPage_ != Gages && !basins)
        subPage_ = Gages;
    showSubPage(subPage_ == Weights && gageList_.empty() ? Gages : subPage_);
}

// Titles follow the met unit system. gageList_ is rebuilt as name and type pairs in the model's
// order.
void MmUserGageWeightsPage::fillGageTable() {
    TalTable *t = gageTable();
    const bool metric = metUnitSystem() == kUnitSystemMetric;
    t->setColumnTitle(2, metric ? QStringLiteral("Total-Storm\nDepth (mm)") : QStringLiteral("Total-Storm\nDepth (in)"));
    t->setColumnTitle(3, metric ? QStringLiteral("Index Precip\n(mm)") : QStringLiteral("Index Precip\n(in)"));
    t->setRowCount(0);
    gageList_.clear();
    PrecipManager *met = metModel();
    int row = 0;
    if (met)
        for (const auto &g : met->gageList().gages()) {
            const std::string type = typeText(g->gageKind());
            showCell(t, row, 0, g->name());
            showCell(t, row, 1, type);
            showCell(t, row, 2, valueText(g->totalPrecipitationParameter()), 2);
            showCell(t, row, 3, valueText(g->indexPrecipitation()), 3);
            gageList_.emplace_back(g->name(), type);
            ++row;
        }
    // A filled table ends in one empty row; a short one shows 8 rows.
    const int last = row > 6 ? row : 7;
    for (; row <= last; ++row) {
        for (int c = 0; c < 4; ++c)
            showCell(t, row, c, std::string(), c >= 2 ? c : -1);
    }
}

// Rebuilds weights_ from the subbasins of the weighted-gages kind only. A weight with no gage is
// skipped. Without a method it returns with weights_ empty. Existing rows are not removed here;
// callers set the row count to 0 first.
void MmUserGageWeightsPage::fillSubbasinTable() {
    TalTable *t = subbasinTable();
    t->setColumnTitle(2, metUnitSystem() == kUnitSystemMetric ? QStringLiteral("Index Precip.\n(mm)")
                                                               : QStringLiteral("Index Precip.\n(in)"));
    weights_.clear();
    PrecipManager *met = metModel();
    PrecipMethod *method = met ? met->precipMethod() : nullptr;
    if (!method)
        return;
    int row = 0;
    for (PrecipSubbasin *s : method->precipSubbasins()) {
        auto *weighted = dynamic_cast<WeightedGagesSubbasin *>(s);
        if (!weighted || s->precipSubbasinCode() != kWeightedGagesSubbasin)
            continue;
        showCell(t, row, 0, s->name(), 4);
        showCell(t, row, 1, std::to_string(weighted->weights().size()));
        showCell(t, row, 2, valueText(weighted->indexPrecipitation()), 5);
        SubbasinWeightsRecord rec{s->name(), {}};
        for (const auto &w : weighted->weights()) {
            PrecipGage *gage = w->gage();
            if (!gage)
                continue;
            const int kind = gage->gageKind();
            rec.gages.push_back({gage->name(), kind, valueText(w->volumeWeight()),
                                 kind == kRecordingGage ? valueText(w->temporalWeight()) : kNotApplicable});
        }
        weights_.push_back(std::move(rec));
        ++row;
    }
}

// Lists the non-empty names of the subbasin table. currentSubbasin_ is kept if it is still listed;
// otherwise it becomes the first name. With no names it is left as it was.
void MmUserGageWeightsPage::fillSubbasinMenu() {
    TalControlOptionMenu *m = subbasinMenu();
    m->clear();
    TalTable *t = subbasinTable();
    std::vector<std::string> names;
    for (int r = 0; r < t->rowCount(); ++r) {
        const std::string name = t->cellText(r, 0, 0);
        if (!name.empty()) {
            m->addItem(name);
            names.push_back(name);
        }
    }
    if (names.empty())
        return;
    if (currentSubbasin_.empty() || std::find(names.begin(), names.end(), currentSubbasin_) == names.end())
        currentSubbasin_ = names.front();
    m->selectText(currentSubbasin_);
}

void MmUserGageWeightsPage::showSubbasinWeights() {
    fillSubbasinMenu();
    fillWeightsTable(subbasinMenu()->count() > 0 ? subbasinMenu()->selectedText() : std::string());
}

// Linear search by name. A push_back to weights_ may move the records, so a returned pointer must
// not be held across one.
SubbasinWeightsRecord *MmUserGageWeightsPage::record(const std::string &name) {
    for (SubbasinWeightsRecord &r : weights_)
        if (r.name == name)
            return &r;
    return nullptr;
}

// Grows the table if needed. The gage cell becomes an editable choice of choices; the type cell
// stays read-only; both weight cells are editable.
void MmUserGageWeightsPage::blankWeightsRow(int row, const std::vector<std::string> &choices) {
    TalTable *t = weightsTable();
    if (row >= t->rowCount())
        t->setRowCount(row + 1);
    auto cell = std::make_unique<GageChoiceCell>(t, [this](int r) { gageChosen(r); });
    cell->setChoiceTexts(choices);
    t->setCellEditor(row, 0, std::move(cell));
    t->setCellText(row, 0, QString());
    t->setCellReadOnly(row, 0, 0);
    t->setCellForeground(row, 0, t->palette().color(QPalette::Text));
    for (int c = 1; c < 4; ++c) {
        showCell(t, row, c, std::string(), 40 + c);
        t->setCellReadOnly(row, c, c == 1 ? 1 : 0);
    }
}

// Fills one row per gage of the named subbasin's record, with its gage cell locked, then adds
// blank rows up to one row per listed gage. For example, 5 gages and a record of 2 give 2 filled
// rows and 3 blank rows, each offering the 3 gages not yet weighted.
void MmUserGageWeightsPage::fillWeightsTable(const std::string &name) {
    TalTable *t = weightsTable();
    t->setRowCount(0);
    if (gageList_.empty())
        return;
    std::vector<std::string> free;
    for (const auto &g : gageList_)
        free.push_back(g.first);
    int row = 0;
    if (const SubbasinWeightsRecord *rec = record(name))
        for (const GageWeightRecord &g : rec->gages) {
            t->setRowCount(row + 1);
            auto cell = std::make_unique<GageChoiceCell>(t, [this](int r) { gageChosen(r); });
            t->setCellEditor(row, 0, std::move(cell));
            t->setCellText(row, 0, QString::fromStdString(g.gage));
            t->setCellReadOnly(row, 0, 1);
            free.erase(std::remove(free.begin(), free.end(), g.gage), free.end());
            showCell(t, row, 1, typeText(g.kind), 41);
            showCell(t, row, 2, g.volume, 42);
            if (g.kind == kRecordingGage) {
                showCell(t, row, 3, g.temporal, 43);
                // Only a recording gage gets an editable temporal weight.
                t->setCellReadOnly(row, 3, 0);
                t->setCellBackground(row, 3, t->palette().color(QPalette::Base));
            } else {
                showCell(t, row, 3, std::string(), 43);
                t->setCellReadOnly(row, 3, 1);
                t->setCellBackground(row, 3, shade(t));
            }
            ++row;
        }
    for (; row < static_cast<int>(gageList_.size()); ++row)
        blankWeightsRow(row, free);
    // Kept so that later picks and deletions can update the choices of every blank row.
    choiceList_ = free;
}

void MmUserGageWeightsPage::giveBlankRowsChoices() {
    TalTable *t = weightsTable();
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->cellText(r, 0, 0).empty())
            if (auto *cell = dynamic_cast<GageChoiceCell *>(t->cellEditor(r, 0)))
                cell->setChoiceTexts(choiceList_);
}

// Shows the type of the picked gage from the model, or "NR" if the model lacks it. It clears both
// weights and locks the gage cell. The gage is then taken out of the choices of every other blank
// row.
void MmUserGageWeightsPage::gageChosen(int row) {
    TalTable *t = weightsTable();
    const std::string name = t->cellText(row, 0, 0);
    if (name.empty())
        return;
    PrecipManager *met = metModel();
    PrecipGage *gage = met ? met->findGage(name) : nullptr;
    const bool recording = gage && gage->gageKind() == kRecordingGage;
    showCell(t, row, 1, recording ? "R" : "NR", 41);
    t->setCellReadOnly(row, 1, 1);
    showCell(t, row, 2, std::string(), 42);
    showCell(t, row, 3, std::string(), 43);
    t->setCellReadOnly(row, 3, recording ? 0 : 1);
    t->setCellBackground(row, 3, recording ? t->palette().color(QPalette::Base) : shade(t));
    t->setCellReadOnly(row, 0, 1);
    const auto at = std::find(choiceList_.begin(), choiceList_.end(), name);
    if (at != choiceList_.end())
        choiceList_.erase(at);
    giveBlankRowsChoices();
}

// Ends the pending edits and gives each subbasin row a record. Only the current subbasin's record
// is rebuilt from the weights table; the others keep what an earlier commit stored.
void MmUserGageWeightsPage::commitWeights() {
    TalTable *weights = weightsTable();
    TalTable *subbasins = subbasinTable();
    weights->endEdit();
    subbasins->endEdit();
    for (int r = 0; r < subbasins->rowCount(); ++r) {
        const std::string name = subbasins->cellText(r, 0, 0);
        if (name.empty())
            continue;
        if (SubbasinWeightsRecord *rec = record(name)) {
            if (name == currentSubbasin_)
                rec->gages.clear();
        } else {
            weights_.push_back({name, {}});
        }
    }
    SubbasinWeightsRecord *rec = record(currentSubbasin_);
    if (!rec)
        return;
    for (int r = 0; r < weights->rowCount(); ++r) {
        const std::string gage = weights->cellText(r, 0, 0);
        if (gage.empty())
            continue;
        // The type is read back from the shown text, so only "R" counts as recording.
        const bool recording = weights->cellText(r, 1, 0) == "R";
        rec->gages.push_back({gage, recording ? kRecordingGage : kTotalStormGage, weights->cellText(r, 2, 0),
                              recording ? weights->cellText(r, 3, 0) : std::string(kNotApplicable)});
    }
    // Every commit of a table with rows counts as a change.
    if (weights->rowCount() > 0)
        editor_.itemModified(1, -1, weights);
    for (int r = 0; r < subbasins->rowCount(); ++r) {
        if (subbasins->cellText(r, 0, 0) != currentSubbasin_)
            continue;
        TalTableCell *count = subbasins->talCell(r, 1);
        // Touched only when a stored count exists. For example, a stored 2 with 3 rows now shows
        // "3" and is marked modified; a stored 2 that still matches is cleared of its mark.
        if (count && !count->storedText().empty()) {
            const std::string shown = std::to_string(rec->gages.size());
            if (countText(count->storedText()) == static_cast<int>(rec->gages.size())) {
                count->setModified(0);
            } else {
                subbasins->setCellText(r, 1, QString::fromStdString(shown));
                count->setModified(1);
            }
        }
    }
    for (int r = 0; r < weights->rowCount(); ++r)
        for (int c = 0; c < 4; ++c)
            weights->setCellForeground(r, c, weights->palette().color(QPalette::Text));
}

void MmUserGageWeightsPage::subbasinChosen() {
    // Commits under the previous currentSubbasin_ before switching to the new one.
    commitWeights();
    const std::string chosen = subbasinMenu()->selectedText();
    currentSubbasin_ = chosen;
    fillWeightsTable(currentSubbasin_);
}

int MmUserGageWeightsPage::addRecordingGage() {
    GageManager *gages = currentGageManager();
    // Refuses with a note, and returns 0, when the project has no precipitation gages.
    if (!gages || gages->precipitationGages().empty()) {
        postMessage(std::string("The project currently contains no precipitation gages.  ") +
                        "Create gages before adding them to the meteorologic model.",
                    kSeverityNote, kMessageNotice);
        return 0;
    }
    TalTextitem *hidden = hiddenItem();
    hidden->setProperty("gageKind", 1);
    openGageChooser(&editor_, hidden, kPrecipitationGage);
    return 1;
}

int MmUserGageWeightsPage::addTotalStormGage() {
    // A further dialog each time; each hands its name to this page's hidden item.
    auto *dialog = new MmTotalStormGageDialog(&editor_);
    dialog->setTarget(hiddenItem());
    dialog->move(editor_.pos() + QPoint(40, 40));
    dialog->open();
    return 1;
}

// Adds the name from the hidden item to the model and to the first gage row with an empty name,
// appending a row if there is none. A recording name already in the model is refused with a note.
// A total-storm name is refused when addGage fails.
void MmUserGageWeightsPage::gageNamed() {
    TalTextitem *hidden = hiddenItem();
    const std::string name = plat::text::trim(hidden->QLineEdit::text().toStdString());
    PrecipManager *met = metModel();
    if (name.empty() || !met)
        return;
    TalTable *t = gageTable();
    int row = 0;
    while (row < t->rowCount() && !t->cellText(row, 0, 0).empty())
        ++row;
    std::string type;
    if (hidden->property("gageKind").toInt() != 0) {
        if (met->findGage(name)) {
            postMessage("Gage " + name + " is already on the list.\nGage not added.", kSeverityNote,
                        kMessageNotice);
            return;
        }
        // A failed recording-gage add returns without any note.
        if (!met->addGage(name, kRecordingGage))
            return;
        type = "R";
    } else {
        if (!met->addGage(name, kTotalStormGage)) {
            postMessage("Gage name " + name + " already in use.\nGage not added.", kSeverityNote,
                        kMessageNotice);
            return;
        }
        type = "NR";
    }
    if (row >= t->rowCount())
        t->setRowCount(row + 1);
    showCell(t, row, 1, type);
    showCell(t, row, 0, name);
    showCell(t, row, 2, std::string(), 2);
    showCell(t, row, 3, std::string(), 3);
    gageList_.emplace_back(name, type);
    // Weights can be shown once a gage exists.
    if (QWidget *weights = item(kRadios[Weights]))
        weights->setEnabled(true);
}

// Inserts a blank row after the first selected cell and selects its first cell. With no selection
// nothing is inserted, row stays -1, and cell (0, 0) is selected.
int MmUserGageWeightsPage::insertRow() {
    TalTable *t = gageTable();
    t->endEdit();
    int row = -1, column = -1;
    if (t->firstSelectedCell(&row, &column)) {
        insertRowAfter(t, row);
        for (int c = 0; c < 4; ++c)
            showCell(t, row + 1, c, std::string(), c >= 2 ? c : -1);
    }
    t->clearCellSelection();
    t->selectCell(row + 1, 0);
    return 1;
}

void MmUserGageWeightsPage::lowerGageCount(const std::string &subbasin) {
    TalTable *t = subbasinTable();
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->cellText(r, 0, 0) == subbasin) {
            // Never goes below 0; a count that is no number counts as 0, so it also ends at 0.
            const int n = std::max(0, countText(t->cellText(r, 1, 0)) - 1);
            t->setCellText(r, 1, QString::number(n));
        }
}

// Works on the current sub-page's table. Without a selection it only reports a change. A row with
// an empty name returns 0. On the Subbasins sub-page nothing is removed.
int MmUserGageWeightsPage::deleteRow() {
    TalTable *t = subPage_ == Gages ? gageTable() : subPage_ == Subbasins ? subbasinTable() : weightsTable();
    t->endEdit();
    int row = -1, column = -1;
    if (!t->firstSelectedCell(&row, &column)) {
        editor_.itemModified(1, -1, weightsTable());
        return 1;
    }
    const std::string name = plat::text::trim(t->cellText(row, 0, 0));
    if (name.empty())
        return 0;
    if (subPage_ == Weights) {
        const std::string subbasin = subbasinMenu()->selectedText();
        if (SubbasinWeightsRecord *rec = record(subbasin))
            rec->gages.erase(std::remove_if(rec->gages.begin(), rec->gages.end(),
                                            [&](const GageWeightRecord &g) { return g.gage == name; }),
                             rec->gages.end());
        choiceList_.push_back(name);
        giveBlankRowsChoices();
        lowerGageCount(subbasin);
        // A blank row is appended before the selected one is removed, so the table keeps one row
        // per gage.
        blankWeightsRow(t->rowCount(), choiceList_);
        removeRow(t, row);
        editor_.itemModified(1, -1, weightsTable());
        return 1;
    }
    if (subPage_ != Gages)
        return 1;
    // Drops the gage from every subbasin's record, lowering each count it is taken from. The model
    // keeps the gage until applyToModel, which deletes gages missing from the table.
    for (SubbasinWeightsRecord &rec : weights_) {
        const auto before = rec.gages.size();
        rec.gages.erase(std::remove_if(rec.gages.begin(), rec.gages.end(),
                                       [&](const GageWeightRecord &g) { return g.gage == name; }),
                        rec.gages.end());
        if (rec.gages.size() != before)
            lowerGageCount(rec.name);
    }
    const auto listed = std::find_if(gageList_.begin(), gageList_.end(), [&](const auto &g) { return g.first == name; });
    if (listed != gageList_.end())
        gageList_.erase(listed);
    const auto choice = std::find(choiceList_.begin(), choiceList_.end(), name);
    if (choice != choiceList_.end())
        choiceList_.erase(choice);
    fillWeightsTable(currentSubbasin_);
    removeRow(t, row);
    editor_.itemModified(1, -1, weightsTable());
    return 1;
}

void MmUserGageWeightsPage::sortCurrent(int subPage) {
    // Sorts the current sub-page's table by its first column.
    TalTable *t = subPage == Gages ? gageTable() : subPage == Subbasins ? subbasinTable() : weightsTable();
    t->endEdit();
    t->setSortDirection(1);
    t->sortByColumn(0);
}

bool MmUserGageWeightsPage::isModified() const {
    // Ends pending edits first, so typing not yet committed counts.
    for (TalTable *t : {gageTable(), subbasinTable(), weightsTable()})
        t->endEdit();
    if (gageTable()->anyCellModified() || subbasinTable()->anyCellModified())
        return true;
    TalTable *w = weightsTable();
    // The gage column of the weights table is not checked; only columns 1 to 3 are.
    for (int r = 0; r < w->rowCount(); ++r)
        for (int c = 1; c < 4; ++c)
            if (TalTableCell *cell = w->talCell(r, c))
                if (cell->isModified())
                    return true;
    return false;
}

// Ignores its argument. Depth and index are written only from modified cells of gages still in the
// model. Gages in the model but not in the table are removed from every weighted subbasin and then
// deleted. After that the weights are applied and the model saved; the result is 0 without a
// project.
int MmUserGageWeightsPage::applyToModel(PrecipManager *) {
    PrecipManager *met = metModel();
    if (!met)
        return 0;
    TalTable *t = gageTable();
    t->endEdit();
    std::vector<std::string> shown;
    for (int r = 0; r < t->rowCount(); ++r) {
        const std::string name = t->cellText(r, 0, 0);
        if (name.empty())
            continue;
        shown.push_back(name);
        PrecipGage *gage = met->findGage(name);
        if (!gage)
            continue;
        if (TalTableCell *depth = t->talCell(r, 2); depth && depth->isModified()) {
            const std::string text = t->cellText(r, 2, 0);
            gage->setTotalPrecipitation(text);
            depth->setStoredString(text);
            depth->setModified(0);
        }
        if (TalTableCell *index = t->talCell(r, 3); index && index->isModified()) {
            const std::string text = t->cellText(r, 3, 0);
            gage->setIndexPrecipitation(text);
            index->setStoredString(text);
            index->setModified(0);
        }
    }
    std::vector<std::string> dropped;
    for (const auto &g : met->gageList().gages())
        if (std::find(shown.begin(), shown.end(), g->name()) == shown.end())
            dropped.push_back(g->name());
    PrecipMethod *method = met->precipMethod();
    for (const std::string &name : dropped) {
        if (method)
            for (PrecipSubbasin *s : method->precipSubbasins())
                if (auto *weighted = dynamic_cast<WeightedGagesSubbasin *>(s))
                    weighted->removeGage(name);
        met->gageList().deleteGage(name);
    }
    for (int r = 0; r < t->rowCount(); ++r)
        for (int c = 0; c < 4; ++c)
            t->setCellForeground(r, c, t->palette().color(QPalette::Text));
    applyWeights(met);
    editor_.itemModified(0, -1, weightsTable());
    Project *project = programProject();
    return project ? project->saveMetModel() : 0;
}

// Commits the shown table, then makes each subbasin's weights match its record. Missing subbasins
// and gages are created, gages not in the record are removed, and subbasins without a record are
// removed from the method.
void MmUserGageWeightsPage::applyWeights(PrecipManager *met) {
    PrecipMethod *method = met->precipMethod();
    if (!method)
        return;
    subbasinTable()->endEdit();
    commitWeights();
    for (const SubbasinWeightsRecord &rec : weights_) {
        if (rec.name.empty())
            continue;
        PrecipSubbasin *p = method->findPrecipSubbasin(rec.name);
        if (!p)
            p = method->addPrecipSubbasin(rec.name);
        auto *weighted = dynamic_cast<WeightedGagesSubbasin *>(p);
        if (!weighted)
            continue;
        for (const GageWeightRecord &g : rec.gages) {
            if (!met->findGage(g.gage))
                met->createGage(g.gage);
            GageWeight *w = weighted->addGage(g.gage);
            if (!w)
                continue;
            w->setVolumeWeight(g.volume, 1);
            if (g.kind == kRecordingGage)
                w->setTemporalWeight(g.temporal, 1);
        }
        // The names are collected before any removal, so the loop over weights is not changed
        // while it runs.
        std::vector<std::string> unweighted;
        for (const auto &w : weighted->weights()) {
            const std::string name = w->gage() ? w->gage()->name() : std::string();
            if (std::none_of(rec.gages.begin(), rec.gages.end(), [&](const GageWeightRecord &g) { return g.gage == name; }))
                unweighted.push_back(name);
        }
        for (const std::string &name : unweighted)
            weighted->removeGage(name);
    }
    TalTable *subbasins = subbasinTable();
    for (int r = 0; r < subbasins->rowCount(); ++r) {
        TalTableCell *index = subbasins->talCell(r, 2);
        if (!index || !index->isModified())
            continue;
        const std::string text = subbasins->cellText(r, 2, 0);
        // The index is written only when the subbasin is of the weighted kind, but the cell is
        // marked stored either way.
        if (auto *weighted = dynamic_cast<WeightedGagesSubbasin *>(method->findPrecipSubbasin(subbasins->cellText(r, 0, 0))))
            weighted->setIndexPrecipitation(text);
        index->setStoredString(text);
        index->setModified(0);
    }
    std::vector<std::string> orphans;
    for (PrecipSubbasin *s : method->precipSubbasins())
        if (std::none_of(weights_.begin(), weights_.end(), [&](const SubbasinWeightsRecord &r) { return r.name == s->name(); }))
            orphans.push_back(s->name());
    for (const std::string &name : orphans)
        method->removePrecipSubbasin(name);
    for (int r = 0; r < subbasins->rowCount(); ++r)
        for (int c = 0; c < 3; ++c)
            subbasins->setCellForeground(r, c, subbasins->palette().color(QPalette::Text));
}

// Rebuilds the subbasin table, the records, the menu and the weights table from the model.
void MmUserGageWeightsPage::subbasinAdded(MeteorologySubbasin *) {
    subbasinTable()->setRowCount(0);
    fillSubbasinTable();
    weightsTable()->setRowCount(0);
    showSubbasinWeights();
}

void MmUserGageWeightsPage::subbasinDeleted(const std::string &) {
    subbasinTable()->setRowCount(0);
    fillSubbasinTable();
    fillSubbasinMenu();
    weightsTable()->setRowCount(0);
    showSubbasinWeights();
}

// ---------------------------------------------------------------------------------------------

MmTotalStormGageDialog::MmTotalStormGageDialog(QWidget *leader) : QorDialog(leader) {
    // A one-field dialog that hands a total-storm gage name to a target item. It is destroyed when
    // it closes.
    newTalTextitem(this, QStringLiteral("mmTotalStormGageIDText"));
    loadInit(QStringLiteral("MeteorologyDictionary"), QStringLiteral("mmTotalStormGageDialog"));
    setObjectName(QStringLiteral("mmTotalStormGageDialog"));
    setCategoryFlags(kCategoryMet);
    setDestroyOnClose(true);
    static const plat::kit::CommandEntry commands[] = {
        {"mmTotalStormOKButton",
         [](const QString &, plat::kit::CommandContext &c) {
             if (auto *d = qobject_cast<MmTotalStormGageDialog *>(c.dialog))
                 return d->ok();
             return 1;
         }},
        {nullptr, nullptr},
    };
    commandSpace()->addDictionary(makeCommandDict(commands));
    commandSpace()->bindItems();
}

void MmTotalStormGageDialog::setTarget(TalTextitem *target) { target_ = target; }

int MmTotalStormGageDialog::ok() {
    TalTextitem *name = asTalTextitem(findItem(QStringLiteral("mmTotalStormGageIDText")));
    // Keeps at most 1024 characters; with no field the name is empty.
    const QString text = name ? name->QLineEdit::text().left(1024) : QString();
    if (target_) {
        // 0 marks a total-storm gage for gageNamed.
        target_->setProperty("gageKind", 0);
        target_->setText(text.toStdString());
        // Qt emits textEdited only for user typing, so it is emitted here so that the page's
        // gageNamed runs for the set name.
        emit target_->textEdited(target_->QLineEdit::text());
    }
    close();
    return 1;
}

} // namespace tal
