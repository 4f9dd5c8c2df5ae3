// The monthly evaporation page: the zone table, the subbasin table and their writing back.
#include "tal/editors/met/MmMonthlyEvapContainer.h"

#include "tal/editors/met/MetChoiceCell.h"

#include "platform/text/Text.h"
#include "tal/core/UnitValue.h"
#include "tal/met/ETMethod.h"
#include "tal/met/PrecipManager.h"
#include "tal/widgets/EditorObserver.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/talGlobal.h"

#include <QAbstractButton>
#include <QStackedWidget>

#include <algorithm>
#include <array>

namespace tal {

namespace {

// Row labels for the evaporation table in row order. Index m is both the table row and the month
// position in a zone's twelve values, and refusal() also uses these names in its message.
const char *const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// An undefined value becomes an empty string, so its cell is blank and writing it back leaves that
// month blank. showZone, monthTexts and writeZones all use this.
std::string mmMonthlyEvapContainerValueText(const ParameterValue &v) {
    return v.isDefined() ? v.text() : std::string();
}

// The month texts written into a zone's list: the texts up to the first that is no number,
// the zone's own values from there on (a blank stays blank and does not stop the list).
std::vector<std::string> monthTexts(const std::vector<std::string> &typed,
                                    const std::array<ParameterValue, 12> &current) {
    // typed must hold at least twelve texts, since it is indexed 0 to 11 without a check.
    std::vector<std::string> out;
    bool stopped = false;
    for (std::size_t m = 0; m < 12; ++m) {
        const std::string t = plat::text::trim(typed[m]);
        // Only a non-empty trimmed text that PrecisionNumber rejects (setText below zero) stops
        // the list. Example: {"1.2", "", "x", "3", …} gives "1.2", then "", then the zone's
        // current values from March on, including December, even though "3" is a number.
        if (!stopped && !t.empty() && PrecisionNumber().setText(t) < 0)
            stopped = true;
        out.push_back(stopped ? mmMonthlyEvapContainerValueText(current[m]) : t);
    }
    return out;
}

} // namespace

// Forwards the model observer's zone-added, zone-deleted and evapotranspiration-switch notices to
// the page. The page creates one in show() and drops it in hide() and the destructor, so notices
// arrive only while the page is shown.
class MmMonthlyEvapContainer::ModelLink : public MetEditorObserver {
public:
    ModelLink(PrecipManager *met, MmMetModelDialog *dialog, MmMonthlyEvapContainer &page)
        : MetEditorObserver(met, dialog), page_(page) {}
    void zoneAdded(const std::string &name) override { page_.zoneAdded(name); }
    void zoneDeleted(const std::string &name) override { page_.zoneDeleted(name); }
    void evapotranspirationSwitched(int flag) override { page_.evapotranspirationSwitched(flag); }

private:
    MmMonthlyEvapContainer &page_;
};

// Creates the page's three widgets under the editor and registers its commands with it. The
// command lambdas capture nothing: each finds this page through the dialog in the command context,
// does nothing if that is no MmMetModelDialog, and returns 1.
MmMonthlyEvapContainer::MmMonthlyEvapContainer(MmMetModelDialog &editor) : editor_(editor) {
    newTalTable(&editor, QStringLiteral("mmMonthlyEvapEvaporationTable"));
    newTalControlOptionMenu(&editor, QStringLiteral("mmMonthlyEvapETZoneOptionMenu"));
    newTalTable(&editor, QStringLiteral("mmMonthlyEvapSubbasinsTable"));
    editor.addPageCommand("mmMonthlyEvapETZoneOptionMenu", [](const QString &, plat::kit::CommandContext &c) {
        if (auto *d = qobject_cast<MmMetModelDialog *>(c.dialog))
            d->monthlyContainer()->zoneChosen();
        return 1;
    });
    editor.addPageCommand("mmEditSortAscending", [](const QString &, plat::kit::CommandContext &c) {
        if (auto *d = qobject_cast<MmMetModelDialog *>(c.dialog))
            d->monthlyContainer()->sortSubbasins(1);
        return 1;
    });
    editor.addPageCommand("mmEditSortDescending", [](const QString &, plat::kit::CommandContext &c) {
        if (auto *d = qobject_cast<MmMetModelDialog *>(c.dialog))
            d->monthlyContainer()->sortSubbasins(2);
        return 1;
    });
    // These three commands are accepted and do nothing, so their Edit menu entries resolve to a
    // command.
    for (const char *nothing : {"mmEditInsertRow", "mmEditDeleteRow", "mmETZEditList"})
        editor.addPageCommand(nothing, [](const QString &, plat::kit::CommandContext &) { return 1; });
}

// The observer is reset first so that no forwarded notice reaches a page being destroyed. The
// listener is removed only if afterLoad() registered it.
MmMonthlyEvapContainer::~MmMonthlyEvapContainer() {
    modelObserver_.reset();
    if (listening_)
        editor_.removeSubbasinListener(this);
}

// Each accessor looks its widget up in the editor by name on every call. qobject_cast gives null
// if the item is missing or of another type.
TalTable *MmMonthlyEvapContainer::evaporationTable() const {
    return qobject_cast<TalTable *>(editor_.findItem(QStringLiteral("mmMonthlyEvapEvaporationTable")));
}
TalTable *MmMonthlyEvapContainer::subbasinsTable() const {
    return qobject_cast<TalTable *>(editor_.findItem(QStringLiteral("mmMonthlyEvapSubbasinsTable")));
}
TalControlOptionMenu *MmMonthlyEvapContainer::zoneMenu() const {
    return qobject_cast<TalControlOptionMenu *>(editor_.findItem(QStringLiteral("mmMonthlyEvapETZoneOptionMenu")));
}
PrecipManager *MmMonthlyEvapContainer::metModel() const { return editor_.metModel(); }

// Registers the page as a subbasin listener once, guarded by listening_, then lays out both
// tables.
void MmMonthlyEvapContainer::afterLoad() {
    if (!listening_) {
        editor_.addSubbasinListener(this);
        listening_ = true;
    }
    QObject::connect(zoneMenu(), &QComboBox::activated, &editor_, [this](int) { zoneChosen(); });
    TalTable *t = evaporationTable();
    // The width is shared by both tables. Example: a 424-pixel table gives d = 400, so the columns
    // are 120, 120 and 160 and the subbasin columns are 200 each. Anything narrower than 144
    // pixels is floored at d = 120.
    const int d = std::max(120, t->width() - 24);
    t->setColumnCount(3);
    t->setColumnHeaderCount(3);
    t->showColumnHeader(1);
    t->showRowHeader(0);
    t->setColumnWidth(0, static_cast<int>(0.3 * d));
    t->setColumnWidth(1, static_cast<int>(0.3 * d));
    t->setColumnWidth(2, static_cast<int>(0.4 * d));
    // The month column is read-only; the user edits only columns 1 (pan evaporation) and 2
    // (coefficient).
    t->setColumnReadOnly(0, 1);
    t->setColumnBackground(0, shadedColor(0.93));
    t->setColumnJustify(0, 0);
    t->setColumnJustify(1, 2);
    t->setColumnJustify(2, 2);
    t->setColumnTitle(0, QStringLiteral("Month"));
    t->setColumnTitle(2, QStringLiteral("Evapotranspiration\nCoefficient"));
    t->setRowCount(12);
    for (int r = 0; r < 12; ++r)
        t->setCellText(r, 0, QString::fromUtf8(kMonths[r]));
    TalTable *s = subbasinsTable();
    s->setColumnCount(2);
    s->setColumnHeaderCount(2);
    s->showColumnHeader(1);
    s->showRowHeader(0);
    s->setColumnWidth(0, d / 2);
    s->setColumnWidth(1, d / 2);
    s->setColumnReadOnly(0, 1);
    s->setColumnBackground(0, shadedColor(1.2));
    s->setColumnTitle(0, QStringLiteral("Subbasin"));
    s->setColumnJustify(0, 0);
    s->setColumnTitle(1, QStringLiteral("ET Zone"));
    s->setColumnJustify(1, 2);
}

// The argument is ignored; the name is read from the editor's bound model, and is empty when none
// is bound.
void MmMonthlyEvapContainer::setMetModel(PrecipManager *) {
    metName_ = metModel() ? metModel()->name() : std::string();
}

// The page edits deep copies of the model's monthly zones, so typed values reach the model only
// through writeZones(). Zones of any other type are skipped and get no copy.
void MmMonthlyEvapContainer::rebuildWorkingZones() {
    workingZones_.clear();
    PrecipManager *met = metModel();
    ETMethod *et = met ? met->etMethod() : nullptr;
    if (!et)
        return;
    for (const auto &zone : et->zones())
        if (auto *monthly = dynamic_cast<MonthlyEvaporationZone *>(zone.get()))
            workingZones_.push_back(std::make_unique<MonthlyEvaporationZone>(*monthly));
}

// Order matters here. The observer is created before the zones are read, refreshZoneMenu() shows a
// zone, and showPage() restores the notebook's current page and rebuilds the Edit menu for it.
// With no model bound, nothing changes.
void MmMonthlyEvapContainer::show() {
    PrecipManager *met = metModel();
    if (!met)
        return;
    modified_ = false;
    // The evaporation column's unit follows the model as the page is shown.
    evaporationTable()->setColumnTitle(1, metUnitSystem() == kUnitSystemMetric
                                              ? QStringLiteral("Monthly\nEvaporation\n(mm)")
                                              : QStringLiteral("Monthly\nEvaporation\n(in)"));
    modelObserver_ = std::make_unique<ModelLink>(met, &editor_, *this);
    rebuildWorkingZones();
    refreshZoneMenu();
    fillSubbasinTable();
    auto *notebook = qobject_cast<QStackedWidget *>(editor_.findItem(QStringLiteral("mmMonthlyEvapNotebook")));
    showPage(notebook ? notebook->currentIndex() : 0);
}

void MmMonthlyEvapContainer::hide() { modelObserver_.reset(); }

// The previously selected zone name is kept if a copy with that name still exists, otherwise the
// first zone is selected. An empty zone list blanks the value columns and clears currentZone_, so
// storeEvaporationTable() then finds no zone to store into.
void MmMonthlyEvapContainer::refreshZoneMenu() {
    PrecipManager *met = metModel();
    if (!met || !met->etMethod())
        return;
    TalControlOptionMenu *menu = zoneMenu();
    const std::string selected = menu->selectedText();
    rebuildWorkingZones();
    menu->clear();
    if (workingZones_.empty()) {
        clearEvaporationTable();
        currentZone_.clear();
        return;
    }
    for (const auto &zone : workingZones_)
        menu->addItem(zone->name());
    if (menu->selectText(selected) < 0)
        menu->setCurrentIndex(0);
    showZone(menu->selectedText());
}

// An unknown name leaves the table and currentZone_ untouched.
void MmMonthlyEvapContainer::showZone(const std::string &name) {
    auto found = std::find_if(workingZones_.begin(), workingZones_.end(),
                              [&](const auto &z) { return z->name() == name; });
    if (found == workingZones_.end())
        return;
    std::array<ParameterValue, 12> pan, coefficient;
    (*found)->panEvaporation(pan);
    (*found)->coefficients(coefficient);
    TalTable *t = evaporationTable();
    for (int m = 0; m < 12; ++m) {
        for (auto [column, value] : {std::pair{1, &pan[m]}, std::pair{2, &coefficient[m]}}) {
            t->setCell(m, column, mmMonthlyEvapContainerValueText(*value));
            if (TalTableCell *cell = t->talCell(m, column)) {
                // The stored string is set to the shown text and the modified flag is cleared, so
                // freshly shown values do not count as edits in evaporationModified().
                cell->setStoredString(mmMonthlyEvapContainerValueText(*value));
                cell->setModified(0);
            }
            t->setCellForeground(m, column, t->palette().color(QPalette::Text));
        }
    }
    currentZone_ = name;
}

void MmMonthlyEvapContainer::clearEvaporationTable() {
    TalTable *t = evaporationTable();
    for (int m = 0; m < 12; ++m) {
        t->clearCell(m, 1);
        t->clearCell(m, 2);
    }
}

bool MmMonthlyEvapContainer::evaporationModified() const {
    TalTable *t = evaporationTable();
    // endEdit() first, so that a cell still being edited counts before the flags are read. Only
    // the two value columns are checked.
    t->endEdit();
    for (int m = 0; m < t->rowCount(); ++m)
        for (int c : {1, 2})
            if (TalTableCell *cell = t->talCell(m, c))
                if (cell->isModified())
                    return true;
    return false;
}

// Rows with an empty subbasin name and cells without a MetChoiceCell editor are ignored. Without
// an ET method, the answer is always false.
bool MmMonthlyEvapContainer::subbasinsModified() const {
    TalTable *t = subbasinsTable();
    t->endEdit();
    PrecipManager *met = metModel();
    if (!met || !met->etMethod())
        return false;
    for (int r = 0; r < t->rowCount(); ++r)
        if (!t->cellText(r, 0, 0).empty())
            if (auto *cell = dynamic_cast<MetChoiceCell *>(t->cellEditor(r, 1)))
                if (cell->isModified())
                    return true;
    return false;
}

// Gives an empty string when nothing was edited or every text is blank or a number. Otherwise it
// reports the first bad text, checking all evaporation months before any coefficient. Example:
// "abc" typed as March's coefficient in zone Z gives "\"abc\" is not a number: Evapotranspiration
// Coefficient for March of ET zone Z."
std::string MmMonthlyEvapContainer::refusal() const {
    if (!evaporationModified())
        return {};
    TalTable *t = evaporationTable();
    for (int c : {1, 2})
        for (int m = 0; m < 12 && m < t->rowCount(); ++m) {
            const std::string text = plat::text::trim(t->cellText(m, c, 0));
            if (text.empty() || PrecisionNumber().setText(text) >= 0)
                continue;
            const std::string title = t->columnTitle(c).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString();
            return "\"" + text + "\" is not a number: " + title + " for " + kMonths[m] + " of ET zone " +
                   currentZone_ + ".";
        }
    return {};
}

// modified_ is set as soon as an edit is seen, even if the current zone has no working copy. The
// texts pass through monthTexts(), so a text that is no number keeps the zone's values from that
// month on.
void MmMonthlyEvapContainer::storeEvaporationTable() {
    if (!evaporationModified())
        return;
    modified_ = true;
    TalTable *t = evaporationTable();
    std::vector<std::string> pan, coefficient;
    for (int m = 0; m < 12; ++m) {
        pan.push_back(t->cellText(m, 1, 1));
        coefficient.push_back(t->cellText(m, 2, 1));
        t->setCellForeground(m, 1, t->palette().color(QPalette::Text));
        t->setCellForeground(m, 2, t->palette().color(QPalette::Text));
    }
    auto found = std::find_if(workingZones_.begin(), workingZones_.end(),
                              [&](const auto &z) { return z->name() == currentZone_; });
    if (found == workingZones_.end())
        return;
    std::array<ParameterValue, 12> currentPan, currentCoefficient;
    (*found)->panEvaporation(currentPan);
    (*found)->coefficients(currentCoefficient);
    (*found)->setPanEvaporation(monthTexts(pan, currentPan));
    (*found)->setCoefficients(monthTexts(coefficient, currentCoefficient));
}

// This runs after the option menu has already changed its selection.
void MmMonthlyEvapContainer::zoneChosen() {
    // A text that is no number keeps the zone in the table, with the user's texts, until it
    // is mended: storing it would drop that month and the months after it.
    if (const std::string why = refusal(); !why.empty()) {
        // Puts the menu back on the zone still shown, so the table and menu agree.
        zoneMenu()->selectText(currentZone_);
        postMessage(why, kSeverityNote, kMessageNotice);
        return;
    }
    if (evaporationModified()) {
        storeEvaporationTable();
        modified_ = true;
    }
    showZone(zoneMenu()->selectedText());
}

// Rebuilds the subbasin table with one choice cell per model entry. The choices are the names of
// all the ET method's zones, not only the monthly ones. Rows are sorted by subbasin name at the
// end.
void MmMonthlyEvapContainer::fillSubbasinTable() {
    PrecipManager *met = metModel();
    ETMethod *et = met ? met->etMethod() : nullptr;
    if (!et)
        return;
    std::vector<std::string> zones;
    for (const auto &zone : et->zones())
        zones.push_back(zone->name());
    TalTable *t = subbasinsTable();
    t->setRowCount(0);
    int row = 0;
    for (const auto &entry : met->entries()) {
        t->setCell(row, 0, entry->name());
        auto cell = std::make_unique<MetChoiceCell>(t);
        cell->setChoiceTexts(zones);
        t->setCellEditor(row, 1, std::move(cell));
        // An entry without a zone is given the first zone in the model itself right away, not at
        // apply time.
        if (entry->zoneName().empty() && !zones.empty())
            entry->setZoneName(zones.front());
        t->setCellText(row, 1, QString::fromStdString(entry->zoneName()));
        t->setCellForeground(row, 1, t->palette().color(QPalette::Text));
        ++row;
    }
    t->sortByColumn(0);
    auto *notebook = qobject_cast<QStackedWidget *>(editor_.findItem(QStringLiteral("mmMonthlyEvapNotebook")));
    auto *subbasinsRadio = qobject_cast<QAbstractButton *>(editor_.findItem(QStringLiteral("mmEvapoMonthlyMethodSubbasinRadio")));
    // With no subbasins, the subbasin page cannot be chosen, and the page falls back to the
    // evaporation page.
    if (subbasinsRadio)
        subbasinsRadio->setEnabled(!met->entries().empty());
    if (met->entries().empty() && notebook)
        showPage(0);
}

// Page 0 is the zone evaporation table and page 1 the subbasin table. The matching radio button is
// checked and the Edit menu is rebuilt for that page. Without the notebook, nothing happens.
void MmMonthlyEvapContainer::showPage(int page) {
    auto *notebook = qobject_cast<QStackedWidget *>(editor_.findItem(QStringLiteral("mmMonthlyEvapNotebook")));
    if (!notebook)
        return;
    notebook->setCurrentIndex(page);
    const char *radio = page == 0 ? "mmEvapoMonthlyMethodEvapoRadio" : "mmEvapoMonthlyMethodSubbasinRadio";
    if (auto *b = qobject_cast<QAbstractButton *>(editor_.findItem(QString::fromUtf8(radio))))
        b->setChecked(true);
    buildEditMenu(page);
}

// Sorting acts only while the subbasin page is shown. Direction 1 comes from the ascending command
// and 2 from the descending one.
void MmMonthlyEvapContainer::sortSubbasins(int direction) {
    auto *notebook = qobject_cast<QStackedWidget *>(editor_.findItem(QStringLiteral("mmMonthlyEvapNotebook")));
    if (!notebook || notebook->currentIndex() != 1)
        return;
    TalTable *t = subbasinsTable();
    t->endEdit();
    t->setSortDirection(direction);
    t->sortByColumn(0);
}

// Any pending change writes both the zones and the subbasins. The result is always 0.
int MmMonthlyEvapContainer::applyToModel() {
    if (subbasinsModified() || evaporationModified() || modified_) {
        writeZones();
        writeSubbasins();
        modified_ = false;
    }
    return 0;
}

// Writes every working copy, not only the one shown, after first storing the table into the
// current copy. A copy whose name no longer matches a monthly zone in the model is skipped. The
// modified and dirty flags are set whenever an ET method exists.
void MmMonthlyEvapContainer::writeZones() {
    storeEvaporationTable();
    PrecipManager *met = metModel();
    ETMethod *et = met ? met->etMethod() : nullptr;
    if (!et)
        return;
    for (const auto &copy : workingZones_) {
        auto *zone = dynamic_cast<MonthlyEvaporationZone *>(et->findZone(copy->name()));
        if (!zone)
            continue;
        std::array<ParameterValue, 12> pan, coefficient;
        copy->panEvaporation(pan);
        copy->coefficients(coefficient);
        std::vector<std::string> panTexts, coefficientTexts;
        for (int m = 0; m < 12; ++m) {
            panTexts.push_back(mmMonthlyEvapContainerValueText(pan[m]));
            coefficientTexts.push_back(mmMonthlyEvapContainerValueText(coefficient[m]));
        }
        zone->setPanEvaporation(panTexts);
        zone->setCoefficients(coefficientTexts);
    }
    et->setModified(1);
    met->setModelDirty(1);
}

// Rows whose subbasin name is no longer in the model are skipped. A zone text the ET method lacks
// is written as an empty zone name.
void MmMonthlyEvapContainer::writeSubbasins() {
    TalTable *t = subbasinsTable();
    t->endEdit();
    PrecipManager *met = metModel();
    ETMethod *et = met ? met->etMethod() : nullptr;
    if (!et)
        return;
    for (int r = 0; r < t->rowCount(); ++r) {
        const std::string name = t->cellText(r, 0, 1);
        MeteorologySubbasin *entry = name.empty() ? nullptr : met->findMeteorologySubbasin(name);
        if (!entry)
            continue;
        std::string zone = plat::text::trim(t->cellText(r, 1).toStdString());
        if (!et->hasZone(zone))
            zone.clear();
        entry->setZoneName(zone);
        if (auto *cell = dynamic_cast<MetChoiceCell *>(t->cellEditor(r, 1)))
            cell->setModified(false);
        t->setCellForeground(r, 1, t->palette().color(QPalette::Text));
    }
    met->setModelDirty(1);
}

// A negative page means the notebook's current page. Insert Row and Delete Row are always listed
// disabled; only the subbasin page adds a separator and the ascending sort.
void MmMonthlyEvapContainer::buildEditMenu(int page) {
    if (page < 0) {
        auto *notebook = qobject_cast<QStackedWidget *>(editor_.findItem(QStringLiteral("mmMonthlyEvapNotebook")));
        page = notebook ? notebook->currentIndex() : 0;
    }
    std::vector<EditMenuEntry> entries{{"Insert Row", "mmEditInsertRow", false},
                                       {"Delete Row", "mmEditDeleteRow", false}};
    if (page == 1) {
        entries.push_back({nullptr, nullptr, false});
        entries.push_back({"Sort By Subbasin", "mmEditSortAscending", true});
    }
    editor_.rebuildEditMenu(entries);
}

// The working copies are rebuilt so that the new zone can be shown and written. An empty menu is
// refreshed fully so the new zone is selected and shown; otherwise the name is appended and the
// current selection stays.
void MmMonthlyEvapContainer::zoneAdded(const std::string &name) {
    rebuildWorkingZones();
    if (zoneMenu()->count() == 0)
        refreshZoneMenu();
    else
        zoneMenu()->addItem(name);
    // Without pending choices the subbasins are shown again, so that entries without a zone
    // get the first one as soon as there is one; pending choices keep their cells.
    if (!subbasinsModified()) {
        fillSubbasinTable();
        return;
    }
    TalTable *t = subbasinsTable();
    for (int r = 0; r < t->rowCount(); ++r)
        if (auto *cell = dynamic_cast<MetChoiceCell *>(t->cellEditor(r, 1))) {
            auto choices = cell->choiceTexts();
            choices.push_back(name);
            cell->setChoiceTexts(choices);
        }
}

// The deleted zone leaves every choice list, and any cell showing it is blanked. The zone menu is
// refreshed, which falls back to the first zone when the deleted one was selected.
void MmMonthlyEvapContainer::zoneDeleted(const std::string &name) {
    rebuildWorkingZones();
    refreshZoneMenu();
    TalTable *t = subbasinsTable();
    for (int r = 0; r < t->rowCount(); ++r)
        if (auto *cell = dynamic_cast<MetChoiceCell *>(t->cellEditor(r, 1))) {
            auto choices = cell->choiceTexts();
            choices.erase(std::remove(choices.begin(), choices.end(), name), choices.end());
            cell->setChoiceTexts(choices);
            if (t->cellText(r, 1, 0) == name)
                t->setCellText(r, 1, QString());
        }
}

// Other flag values leave the page as it is.
void MmMonthlyEvapContainer::evapotranspirationSwitched(int flag) {
    if (flag == 1) {
        clearEvaporationTable();
        fillSubbasinTable();
    }
}

// Pending subbasin choices are written into the model before the table is rebuilt from it, which
// would otherwise drop them. modified_ makes the next apply write again.
void MmMonthlyEvapContainer::subbasinAdded(MeteorologySubbasin *) {
    if (subbasinsModified())
        writeSubbasins();
    fillSubbasinTable();
    modified_ = true;
}

// Same steps as for an added subbasin: pending choices are written first, then the rebuilt table
// no longer lists the deleted entry.
void MmMonthlyEvapContainer::subbasinDeleted(const std::string &) {
    if (subbasinsModified())
        writeSubbasins();
    fillSubbasinTable();
    modified_ = true;
}

} // namespace tal
