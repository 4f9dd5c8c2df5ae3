// The precipitation pages of the meteorologic model editor.
#include "tal/editors/met/MetPages.h"

#include "tal/editors/met/MetChoiceCell.h"

#include "platform/text/Text.h"
#include "tal/core/UnitValue.h"
#include "tal/met/FrequencyStorm.h"
#include "tal/met/GageManager.h"
#include "tal/met/GriddedPrecip.h"
#include "tal/met/PrecipManager.h"
#include "tal/met/SCSStorm.h"
#include "tal/met/SpecifiedAverage.h"
#include "tal/met/StandardProjectStorm.h"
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
#include <QLabel>
#include <QSpinBox>
#include <QStandardItemModel>

#include <algorithm>
#include <cmath>

namespace tal {

namespace {

const LayoutItemDeclaration kMetPagesItems{
    {"MeteorologyDictionary", "mmMetModelDialog", "mmSCSStormTypeOptionMenu",
     "TalControlOptionMenu"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmSCSStormDepthText", "QLineEdit"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmSCSStormDepthLabel", "QLabel"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmFreqStormAreaBox", "QLabel"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmSPSPrecipIndexLabel", "QLabel"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmSPSStormAreaLabel", "QLabel"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmSPSDistributionOptionMenu",
     "TalControlOptionMenu"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmGridSetToggle", "QAbstractButton"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmGriddedTimeShiftSpinner", "QSpinBox"},
};

// Read-only columns use the page's window colour darkened by a factor of 1.07, so they stand apart
// from the editable cells.
QColor shadedPageColour(const QWidget *w) { return w->palette().color(QPalette::Window).darker(107); }

// Does nothing unless the menu's model is a QStandardItemModel and has an item at this index, so
// an out-of-range index is ignored.
void setMenuItemEnabled(TalControlOptionMenu *menu, int index, bool enabled) {
    if (auto *model = qobject_cast<QStandardItemModel *>(menu->model()))
        if (QStandardItem *item = model->item(index))
            item->setEnabled(enabled);
}

// A null widget or one that is not a QLabel is left alone, because qobject_cast then yields null.
void setLabel(QWidget *label, const char *text) {
    if (auto *l = qobject_cast<QLabel *>(label))
        l->setText(QString::fromUtf8(text));
}

// Scans every row of the one column and stops at the first modified cell; rows without a cell
// object are skipped.
bool anyCellModified(const TalTable *t, int column) {
    for (int r = 0; r < t->rowCount(); ++r)
        if (TalTableCell *cell = t->talCell(r, column))
            if (cell->isModified())
                return true;
    return false;
}

} // namespace

// A null field never counts as changed. Otherwise the field counts as changed if its modified flag
// is set or its text differs from the trimmed stored text. For example, stored " 2.5 " with text
// "2.5" counts as unchanged.
bool fieldChanged(const TalTextitem *field) {
    return field && (field->isModified() || field->text() != plat::text::trim(field->storedText()));
}

// Sets the shown and stored text together and clears the modified flag, so a value loaded from the
// model is not taken for a user edit at the next apply.
void showField(TalTextitem *field, const std::string &text) {
    if (!field)
        return;
    field->setText(text);
    field->setStoredText(text);
    field->setModified(0);
}

// ---------------------------------------------------------------------------------------------

TalTextitem *MetPage::text(const char *name) const {
    // Each lookup goes by object name through the editor and returns null when no item has that
    // name or it has another widget type.
    return asTalTextitem(editor_.findItem(QString::fromUtf8(name)));
}
TalTable *MetPage::table(const char *name) const {
    return qobject_cast<TalTable *>(editor_.findItem(QString::fromUtf8(name)));
}
TalControlOptionMenu *MetPage::menu(const char *name) const {
    return qobject_cast<TalControlOptionMenu *>(editor_.findItem(QString::fromUtf8(name)));
}
QWidget *MetPage::item(const char *name) const { return editor_.findItem(QString::fromUtf8(name)); }

// Pages that keep a table of subbasins override this to add a sort command after the row commands.
void MetPage::pageSelected() {
    editor_.rebuildEditMenu({{"Insert Row", "mmGridPreicpInsertRow", false},
                             {"Delete Row", "mmGridPreicpDeleteRow", false}});
}

// ---------------------------------------------------------------------------------------------
// SCS storm

namespace {
// The order matches the model's 1-based storm type: type 1 shows "Type I" and type 4 shows "Type
// III".
const char *const kScsTypes[] = {"Type I", "Type Ia", "Type II", "Type III"};
}

MmSCSStormPage::MmSCSStormPage(MmMetModelDialog &editor) : MetPage(editor, "mmMetModelSCSStormPage") {
    newTalControlOptionMenu(&editor, QStringLiteral("mmSCSStormTypeOptionMenu"));
    TalTextitem *depth = newTalTextitem(&editor, QStringLiteral("mmSCSStormDepthText"));
    depth->setHelpFunction(metModelFieldHelp);
    // Field index 11 selects this field's entry in the meteorologic model help.
    depth->setFieldIndex(11);
}

// The menu is filled here rather than in the constructor, after the layout has been loaded.
void MmSCSStormPage::afterLoad() {
    TalControlOptionMenu *types = menu("mmSCSStormTypeOptionMenu");
    for (const char *title : kScsTypes)
        types->addItem(title);
    types->setTracking(false);
    types->setModified(false);
    // QComboBox emits activated only for a user's choice, so loading a type with selectText does
    // not mark the menu as modified.
    QObject::connect(types, &QComboBox::activated, types, [types](int) { types->setModified(true); });
}

// The depth label follows the current unit system each time the page is shown.
void MmSCSStormPage::pageSelected() {
    setLabel(item("mmSCSStormDepthLabel"),
             metUnitSystem() == kUnitSystemMetric ? "Storm Depth (mm) :" : "Storm Depth (in) :");
}

// Returns without touching the widgets when there is no model or its method is not an SCS storm.
void MmSCSStormPage::loadFromModel(PrecipManager *met) {
    auto *method = met ? dynamic_cast<SCSStormMethod *>(met->precipMethod()) : nullptr;
    if (!method)
        return;
    TalControlOptionMenu *types = menu("mmSCSStormTypeOptionMenu");
    const int type = method->stormType();
    // A type outside 1..4 shows "Type I". Example: type 0 shows "Type I" and the next line marks
    // the menu modified, so apply writes "Type I".
    types->selectText(type >= 1 && type <= 4 ? kScsTypes[type - 1] : kScsTypes[0]);
    // A method without a type writes the type shown at the next apply.
    types->setModified(type == 0);
    // An undefined depth shows as an empty field, not as a number.
    showField(text("mmSCSStormDepthText"),
              method->stormDepth().isDefined() ? method->stormDepth().text() : std::string());
    // Refreshes the unit in the depth label along with the values.
    pageSelected();
}

bool MmSCSStormPage::isModified() const {
    return menu("mmSCSStormTypeOptionMenu")->isModified() || fieldChanged(text("mmSCSStormDepthText"));
}

// Writes only the parts the user changed and clears their flags, so a second apply with no edits
// writes nothing. It always returns 0.
int MmSCSStormPage::applyToModel(PrecipManager *met) {
    auto *method = met ? dynamic_cast<SCSStormMethod *>(met->precipMethod()) : nullptr;
    if (!method)
        return 0;
    TalControlOptionMenu *types = menu("mmSCSStormTypeOptionMenu");
    if (types->isModified()) {
        method->setStormType(types->selectedText());
        types->setModified(false);
    }
    TalTextitem *depth = text("mmSCSStormDepthText");
    // The stored text is updated before the model is written, so the field reads as unchanged from
    // here on.
    if (fieldChanged(depth)) {
        const std::string value = depth->text();
        depth->setStoredText(value);
        depth->setModified(0);
        method->setStormDepth(value);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Frequency storm

namespace {

// The three members go together: the menu item at index i, added in this order by afterLoad,
// stands for values[i]. This is why currentIndex can index values directly.
struct MenuValues {
    const char *menu;
    std::vector<std::pair<const char *, const char *>> items; // item name, title
    std::vector<double> values;
};

// Percent chance of exceedance, from 50 % down to 0.2 %.
const MenuValues kProbability{"mmFreqExceedProbOptionMenu",
                              {{"mmFreqProb50Menu", "50 %"}, {"mmFreqProb20Menu", "20 %"},
                               {"mmFreqProb10Menu", "10 %"}, {"mmFreqProb4Menu", "4 %"},
                               {"mmFreqProb2Menu", "2 %"}, {"mmFreqProb1Menu", "1 %"},
                               {"mmFreqProbPt4Menu", "0.4 %"}, {"mmFreqProbPt2Menu", "0.2 %"}},
                              {50, 20, 10, 4, 2, 1, 0.4, 0.2}};
// Annual is 1 and partial is 0, which matches index 0 for a model that converts to annual series.
const MenuValues kSeries{"mmFreqAnnualSeriesOptions",
                         {{"mmFreqAnnualSeries", "Annual Duration"},
                          {"mmFreqPartialDuration", "Partial Duration"}},
                         {1, 0}};
// Intensity intervals in minutes.
const MenuValues kIntensity{"mmFreqStormIntensityOptions",
                            {{"mmFreqStormIntensity5Min", "5 Minutes"},
                             {"mmFreqStormIntensity15Mins", "15 Minutes"},
                             {"mmFreqStormIntensity1Hr", "1 Hour"},
                             {"mmFreqStormIntensity2Hr", "2 Hours"},
                             {"mmFreqStormIntensity3Hr", "3 Hours"},
                             {"mmFreqStormIntensity6Hr", "6 Hours"}},
                            {5, 15, 60, 120, 180, 360}};
// Total durations in minutes, so "1 Day" is 1440.
const MenuValues kDuration{"mmFreqStormDurationOptions",
                           {{"mmFreqStormDuration1Hr", "1 Hour"}, {"mmFreqStormDuration2Hr", "2 Hours"},
                            {"mmFreqStormDuration3Hr", "3 Hours"}, {"mmFreqStormDuration6Hr", "6 Hours"},
                            {"mmFreqStormDuration12Hr", "12 Hours"}, {"mmFreqStormDuration24Hr", "1 Day"},
                            {"mmFreqStormDuration2Day", "2 Days"}, {"mmFreqStormDuration4Day", "4 Days"},
                            {"mmFreqStormDuration7Day", "7 Days"}, {"mmFreqStormDuration10Day", "10 Days"}},
                           {60, 120, 180, 360, 720, 1440, 2880, 5760, 10080, 14400}};
// Percent of the duration that comes before the peak.
const MenuValues kPeak{"mmFreqStormPeakCenterOptions",
                       {{"mmFreqStormPeakCenter25", "25 %"}, {"mmFreqStormPeakCenter33", "33 %"},
                        {"mmFreqStormPeakCenter50", "50 %"}, {"mmFreqStormPeakCenter67", "67 %"},
                        {"mmFreqStormPeakCenter75", "75 %"}},
                       {25, 33, 50, 67, 75}};
// This one list drives widget creation, menu filling, clearing the flags and the modified check.
const MenuValues *const kFreqMenus[] = {&kProbability, &kSeries, &kIntensity, &kDuration, &kPeak};

// The twelve rows of the depth table. Intensity index i is row i, and duration index d is row d +
// 2. For example, the 1-hour duration (index 0) is row 2 and the 10-day duration (index 9) is row
// 11.
const char *const kDurationRows[] = {"5 minutes", "15 minutes", "1 hour",  "2 hours",
                                     "3 hours",   "6 hours",    "12 hours", "24 hours",
                                     "2 days",    "4 days",     "7 days",   "10 days"};

// The index of the value in the menu's values, or the fallback.
int indexOf(const MenuValues &m, double value, int fallback) {
    for (std::size_t i = 0; i < m.values.size(); ++i)
        if (std::abs(m.values[i] - value) < 1e-9)
            return static_cast<int>(i);
    return fallback;
}

} // namespace

MmFreqStormPage::MmFreqStormPage(MmMetModelDialog &editor) : MetPage(editor, "mmMetModelFreqStormPage") {
    newTalTable(&editor, QStringLiteral("mmMetModelFreqStormTable"));
    newTalTextitem(&editor, QStringLiteral("mmFreqStormSizeText"));
    for (const MenuValues *m : kFreqMenus)
        newTalControlOptionMenu(&editor, QString::fromUtf8(m->menu));
}

// Each item keeps its name as item data beside its title. The connections use the editor as
// context, so they end when the editor is destroyed.
void MmFreqStormPage::afterLoad() {
    for (const MenuValues *m : kFreqMenus) {
        TalControlOptionMenu *options = menu(m->menu);
        for (const auto &[name, title] : m->items)
            options->addItem(title, name);
        options->setModified(false);
    }
    // Probability, duration and intensity also re-derive what the other widgets allow, after
    // marking themselves as modified.
    QObject::connect(menu(kProbability.menu), &QComboBox::activated, &editor_,
                     [this](int i) { menu(kProbability.menu)->setModified(true); probabilityChosen(i); });
    QObject::connect(menu(kDuration.menu), &QComboBox::activated, &editor_,
                     [this](int i) { menu(kDuration.menu)->setModified(true); durationChosen(i); });
    QObject::connect(menu(kIntensity.menu), &QComboBox::activated, &editor_,
                     [this](int i) { menu(kIntensity.menu)->setModified(true); intensityChosen(i); });
    // Series and peak only record that the user changed them.
    for (const MenuValues *m : {&kSeries, &kPeak})
        QObject::connect(menu(m->menu), &QComboBox::activated, &editor_,
                         [this, m](int) { menu(m->menu)->setModified(true); });
    // Column 0 lists the fixed durations and is read-only. Column 1 holds the depths the user
    // enters.
    TalTable *t = table("mmMetModelFreqStormTable");
    t->setColumnCount(2);
    t->setColumnHeaderCount(2);
    t->showColumnHeader(1);
    t->showRowHeader(0);
    t->setColumnTitle(0, QStringLiteral("Duration"));
    t->setColumnTitle(1, QStringLiteral("Precip Depth\n(in)"));
    t->setRowCount(12);
    for (int r = 0; r < 12; ++r)
        t->setCellText(r, 0, QString::fromUtf8(kDurationRows[r]));
    t->setColumnReadOnly(0, 1);
    t->setColumnBackground(0, shadedPageColour(t));
    // The columns share the table's width as it is laid out, not as it was made.
    followTableWidth(t, [t] {
        // Example: a table 400 wide gives (400 - 16) / 2 = 192 for each column. A column is never
        // narrower than 60.
        const int w = std::max(60, (t->width() - 16) / 2);
        t->setColumnWidth(0, w);
        t->setColumnWidth(1, w);
    });
}

// Loads only when the current method is a frequency storm, otherwise it leaves the page as it was.
void MmFreqStormPage::loadFromModel(PrecipManager *met) {
    auto *method = met ? dynamic_cast<FrequencyStormMethod *>(met->precipMethod()) : nullptr;
    if (!method)
        return;
    const bool metric = metUnitSystem() == kUnitSystemMetric;
    showField(text("mmFreqStormSizeText"),
              method->stormSize().isDefined() ? method->stormSize().text() : std::string());
    setLabel(item("mmFreqStormAreaBox"), metric ? "Storm Area (sq. km.)" : "Storm Area (sq. mi.)");
    menu(kSeries.menu)->setCurrentIndex(method->convertToAnnualSeries() ? 0 : 1);
    // An unknown duration falls back to index 5 (1 Day), and an unknown interval to index 0 (5
    // Minutes).
    menu(kDuration.menu)->setCurrentIndex(indexOf(kDuration, method->totalDuration(), 5));
    menu(kIntensity.menu)->setCurrentIndex(indexOf(kIntensity, method->timeInterval(), 0));
    const PrecisionNumber &p = method->exceedenceFrequency();
    const double percent = p.isDefined() ? p.value() : -1;
    // The series choice is open only for 50, 20 and 10 %, or when no frequency is set. This
    // matches probabilityChosen.
    menu(kSeries.menu)->setEnabled(!p.isDefined() || percent > 9.0);
    // Index 7 (0.2 %) is the default and is also used when the frequency is undefined (-1).
    int probability = 7;
    // The first threshold the percent exceeds picks the menu index. Example: 1 % fails 20.1 down
    // to 1.1, passes 0.41 at i = 5 and shows "1 %". A value of 10 passes 4.1 at i = 2 and shows
    // "10 %".
    const double thresholds[] = {20.1, 10.1, 4.1, 2.1, 1.1, 0.41, 0.21};
    for (int i = 0; i < 7; ++i)
        if (percent > thresholds[i]) {
            probability = i;
            break;
        }
    menu(kProbability.menu)->setCurrentIndex(probability);
    menu(kPeak.menu)->setCurrentIndex(indexOf(kPeak, method->percentBeforePeak(), 2));
    // Loading replaces any earlier user choice, so every menu starts unmodified.
    for (const MenuValues *m : kFreqMenus)
        menu(m->menu)->setModified(false);
    // The menus' limits follow the stored choices.
    durationChosen(menu(kDuration.menu)->currentIndex());
    intensityChosen(menu(kIntensity.menu)->currentIndex());

    TalTable *t = table("mmMetModelFreqStormTable");
    t->setColumnTitle(1, metric ? QStringLiteral("Precip Depth\n(mm)") : QStringLiteral("Precip Depth\n(in)"));
    PrecisionNumberArray depths;
    method->depths(depths);
    // Only rows from the intensity row through the duration row show stored depths. Example: 15
    // Minutes (1) with 6 Hours (3) shows rows 1 through 5.
    const int first = menu(kIntensity.menu)->currentIndex();
    const int last = menu(kDuration.menu)->currentIndex() + 2;
    for (int r = 0; r < 12; ++r) {
        std::string shown;
        if (r >= first && r <= last && r < depths.count() && depths.at(r).isDefined())
            shown = depths.at(r).text();
        // Depths the model lacks, or that fall outside the active rows, show empty.
        showStoredCell(t, r, 1, shown, 3, metModelFieldHelp);
    }
    lockRows();
}

// Rows outside the intensity-to-duration range become read-only and shaded. The rest become
// editable with the normal base colour.
void MmFreqStormPage::lockRows() {
    TalTable *t = table("mmMetModelFreqStormTable");
    const int first = menu(kIntensity.menu)->currentIndex();
    const int last = menu(kDuration.menu)->currentIndex() + 2;
    for (int r = 0; r < 12; ++r) {
        const bool active = r >= first && r <= last;
        t->setCellReadOnly(r, 1, active ? 0 : 1);
        t->setCellBackground(r, 1, active ? t->palette().color(QPalette::Base) : shadedColor(0.85));
    }
}

void MmFreqStormPage::probabilityChosen(int index) {
    // Only the first three probabilities (50, 20 and 10 %) allow a choice of series.
    menu(kSeries.menu)->setEnabled(index <= 2);
}

void MmFreqStormPage::durationChosen(int index) {
    TalControlOptionMenu *intensity = menu(kIntensity.menu);
    // Durations of 6 hours or more (index 3 and up) allow every intensity.
    if (index >= 3) {
        for (int i = 0; i < intensity->count(); ++i)
            setMenuItemEnabled(intensity, i, true);
        intensityLimit_ = intensity->count() - 1;
    } else {
        // A shorter duration caps the intensity at its own row, index + 2. Example: 2 Hours (1)
        // caps it at 3 (2 Hours), so a 6-hour intensity (5) drops to 3.
        if (intensity->currentIndex() > index + 2)
            intensity->setCurrentIndex(index + 2);
        for (int i = 0; i < intensity->count(); ++i)
            setMenuItemEnabled(intensity, i, i <= index + 2);
        intensityLimit_ = index + 2;
    }
    // Any open cell edit is committed before rows change their read-only state.
    table("mmMetModelFreqStormTable")->endEdit();
    lockRows();
}

void MmFreqStormPage::intensityChosen(int index) {
    TalControlOptionMenu *duration = menu(kDuration.menu);
    // Intensities of 1 hour or less (index 2 and below) allow every duration.
    if (index <= 2) {
        durationFloor_ = 0;
        for (int i = 0; i < duration->count(); ++i)
            setMenuItemEnabled(duration, i, true);
    } else {
        // A longer intensity i needs a duration of at least index i - 2. Example: 3 Hours (4) sets
        // the floor to 2 (3 Hours), so a 1-hour duration moves up to 3 Hours.
        if (duration->currentIndex() < index - 2)
            duration->setCurrentIndex(index - 2);
        for (int i = 0; i < duration->count(); ++i)
            setMenuItemEnabled(duration, i, i >= index - 2);
        durationFloor_ = index - 2;
    }
    table("mmMetModelFreqStormTable")->endEdit();
    lockRows();
}

bool MmFreqStormPage::anyMenuModified() const {
    for (const MenuValues *m : kFreqMenus)
        if (menu(m->menu)->isModified())
            return true;
    return false;
}

// Commits an open cell edit first, so text still being typed counts. Only the depth column is
// checked.
bool MmFreqStormPage::isModified() const {
    TalTable *t = table("mmMetModelFreqStormTable");
    t->endEdit();
    return anyMenuModified() || fieldChanged(text("mmFreqStormSizeText")) || anyCellModified(t, 1);
}

int MmFreqStormPage::applyToModel(PrecipManager *met) {
    auto *method = met ? dynamic_cast<FrequencyStormMethod *>(met->precipMethod()) : nullptr;
    if (!method)
        return 0;
    // Returns the value behind the menu's current choice and clears that menu's modified flag.
    auto written = [this](const MenuValues &m) {
        TalControlOptionMenu *options = menu(m.menu);
        options->setModified(false);
        return m.values[static_cast<std::size_t>(options->currentIndex())];
    };
    TalControlOptionMenu *probability = menu(kProbability.menu);
    // The frequency is also written when the model has none yet, so a new method takes the shown
    // default.
    if ((probability->isModified() || !method->exceedenceFrequency().isDefined()) &&
        probability->currentIndex() >= 0)
        method->setExceedenceFrequency(written(kProbability));
    TalTextitem *size = text("mmFreqStormSizeText");
    if (fieldChanged(size) || !method->stormSize().isDefined()) {
        // The size is cut to 40 characters and then trimmed before it is stored.
        const std::string value = plat::text::trim(size->QLineEdit::text().left(40).toStdString());
        method->setStormSize(value);
        size->setStoredText(value);
        size->setModified(0);
    }
    if (menu(kSeries.menu)->isModified())
        method->setConvertToAnnualSeries(written(kSeries) != 0 ? 1 : 0);
    // Values are written in minutes. Example: "1 Hour" writes 60. A non-positive stored value is
    // replaced even when the menu is unchanged.
    if ((menu(kIntensity.menu)->isModified() || method->timeInterval() <= 0) &&
        menu(kIntensity.menu)->currentIndex() >= 0)
        method->setTimeInterval(static_cast<int>(written(kIntensity)));
    if ((menu(kDuration.menu)->isModified() || method->totalDuration() <= 0) &&
        menu(kDuration.menu)->currentIndex() >= 0)
        method->setTotalDuration(static_cast<int>(written(kDuration)));
    if (menu(kPeak.menu)->isModified() && menu(kPeak.menu)->currentIndex() >= 0)
        method->setPercentBeforePeak(static_cast<int>(written(kPeak)));

    TalTable *t = table("mmMetModelFreqStormTable");
    t->endEdit();
    const int first = menu(kIntensity.menu)->currentIndex();
    const int last = menu(kDuration.menu)->currentIndex() + 2;
    // All twelve depths start at 0.0 and only the active rows take the table's text. Example:
    // intensity 1 Hour (2) with duration 1 Day (5) fills rows 2 to 7 from the table and leaves
    // rows 0, 1 and 8 to 11 at 0.0.
    PrecisionNumberArray depths(12);
    for (int r = 0; r < 12; ++r)
        depths.at(r) = PrecisionNumber("0.0");
    bool changed = false;
    for (int r = first; r <= last && r < 12; ++r) {
        TalTableCell *cell = t->talCell(r, 1);
        changed = changed || (cell && cell->isModified());
        const std::string value = t->cellText(r, 1, 1);
        depths.at(r) = PrecisionNumber(value);
        t->setCellForeground(r, 1, t->palette().color(QPalette::Text));
    }
    // The depth array is written only when a cell in the active range was modified.
    if (changed)
        method->setDepths(depths);
    // Rows outside the range are emptied, so they no longer show depths that were not written.
    for (int r = 0; r < 12; ++r)
        if (r < first || r > last)
            t->clearCell(r, 1);
    lockRows();
    // After the model is updated, the project saves the met model.
    if (Project *project = programProject())
        project->saveMetModel();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Standard project storm

MmSPSPage::MmSPSPage(MmMetModelDialog &editor) : MetPage(editor, "mmMetModelStandardStorm") {
    newTalTable(&editor, QStringLiteral("mmSPSTranspositionTable"));
    newTalTextitem(&editor, QStringLiteral("mmSPSStandardProjectPrecipitationText"));
    newTalTextitem(&editor, QStringLiteral("mmSPSStormSizeText"));
    // The command finds this page through the dialog in the command context and sorts its table.
    // It returns 1 whether or not a page was found.
    editor.addPageCommand("mmStandardStormSortSubbasin", [](const QString &, plat::kit::CommandContext &c) {
        if (auto *d = qobject_cast<MmMetModelDialog *>(c.dialog))
            if (auto *p = dynamic_cast<MmSPSPage *>(d->page(kStandardProjectStormMethod)))
                p->sortBySubbasin();
        return 1;
    });
}

// The page unregisters only if it is still listening, which matches the bookkeeping in
// pageSelected and pageLeft.
MmSPSPage::~MmSPSPage() {
    if (listening_)
        editor_.removeSubbasinListener(this);
}

void MmSPSPage::afterLoad() {
    TalControlOptionMenu *distribution = menu("mmSPSDistributionOptionMenu");
    // The item names stored here as data are what loadFromModel selects and applyToModel compares.
    distribution->addItem("Standard", "DistributionOptionMenuStandard");
    distribution->addItem("NWQ", "DistributionMenuOptionNWQ");
    TalTable *t = table("mmSPSTranspositionTable");
    t->setColumnCount(2);
    t->setColumnHeaderCount(2);
    t->showColumnHeader(1);
    t->showRowHeader(0);
    t->setColumnTitle(0, QStringLiteral("Subbasin"));
    t->setColumnTitle(1, QStringLiteral("Transposition\nFactor"));
    t->setColumnBackground(0, shadedPageColour(t));
    followTableWidth(t, [t] {
        // The subbasin column gets twice the factor column's share. Example: a width of 316 gives
        // w = 100, so the columns are 200 and 100. The share never drops below 40.
        const int w = std::max(40, (t->width() - 16) / 3);
        t->setColumnWidth(0, 2 * w);
        t->setColumnWidth(1, w);
    });
}

void MmSPSPage::pageSelected() {
    // The page registers as a subbasin listener only while shown, and the flag stops it from
    // registering twice.
    if (!listening_) {
        editor_.addSubbasinListener(this);
        listening_ = true;
    }
    editor_.rebuildEditMenu({{"Insert Row", "mmStandardStormInsertRow", false},
                             {"Delete Row", "mmStandardStormDeleteRow", false},
                             {nullptr, nullptr, false},
                             {"Sort By Subbasin...", "mmStandardStormSortSubbasin", true}});
}

// Stops the subbasin updates when the page is left and clears the flag, so the next pageSelected
// registers again.
void MmSPSPage::pageLeft() {
    if (listening_)
        editor_.removeSubbasinListener(this);
    listening_ = false;
}

// Ignores its argument and reads the current met model from the project. This lets the subbasin
// callbacks pass null.
void MmSPSPage::loadFromModel(PrecipManager *met) {
    Project *project = programProject();
    met = project ? project->currentMetModel() : nullptr;
    auto *method = met ? dynamic_cast<StandardProjectStormMethod *>(met->precipMethod()) : nullptr;
    if (!method)
        return;
    const bool metric = metUnitSystem() == kUnitSystemMetric;
    setLabel(item("mmSPSPrecipIndexLabel"), metric ? "Index Precipitation (mm) :" : "Index Precipitation (in) :");
    setLabel(item("mmSPSStormAreaLabel"), metric ? "Storm Area (sq. km.) :" : "Storm Area (sq. mi.) :");
    showField(text("mmSPSStandardProjectPrecipitationText"),
              method->indexPrecipitation().isDefined() ? method->indexPrecipitation().text() : std::string());
    showField(text("mmSPSStormSizeText"),
              method->stormSize().isDefined() ? method->stormSize().text() : std::string());
    menu("mmSPSDistributionOptionMenu")
        ->selectName(method->useNWQDistribution() ? "DistributionMenuOptionNWQ" : "DistributionOptionMenuStandard");
    TalTable *t = table("mmSPSTranspositionTable");
    int row = 0;
    // Only subbasins that are standard-project-storm subbasins by both type and code get a row.
    // Rows are written in model order.
    for (PrecipSubbasin *s : method->precipSubbasins()) {
        auto *sps = dynamic_cast<StandardProjectStormSubbasin *>(s);
        if (!sps || s->precipSubbasinCode() != kStandardProjectStormSubbasin)
            continue;
        showStoredCell(t, row, 0, s->name(), 4, standardProjectStormHelp);
        showStoredCell(t, row, 1, sps->transposition().isDefined() ? sps->transposition().text() : std::string(),
                 5, standardProjectStormHelp);
        ++row;
    }
    // One empty row after the list gives room to enter a new subbasin.
    showStoredCell(t, row, 0, std::string(), 4, standardProjectStormHelp);
    showStoredCell(t, row, 1, std::string(), 5, standardProjectStormHelp);
    // The row count here only grows, which is why subbasinDeleted empties the table before
    // reloading.
    if (t->rowCount() < row + 1)
        t->setRowCount(row + 1);
}

// Commits an open cell edit, then counts edits in either table column.
bool MmSPSPage::isModified() const {
    TalTable *t = table("mmSPSTranspositionTable");
    t->endEdit();
    return anyCellModified(t, 0) || anyCellModified(t, 1);
}

int MmSPSPage::applyToModel(PrecipManager *met) {
    auto *method = met ? dynamic_cast<StandardProjectStormMethod *>(met->precipMethod()) : nullptr;
    if (!method)
        return 0;
    // The two text fields go through one loop, with a pointer to the method's setter for each.
    for (auto [name, setter] : {std::pair{"mmSPSStandardProjectPrecipitationText", &StandardProjectStormMethod::setIndexPrecipitation},
                                std::pair{"mmSPSStormSizeText", &StandardProjectStormMethod::setStormSize}}) {
        TalTextitem *field = text(name);
        if (fieldChanged(field)) {
            const std::string value = field->text();
            field->setStoredText(value);
            field->setModified(0);
            (method->*setter)(value);
        }
    }
    const std::string chosen = menu("mmSPSDistributionOptionMenu")->currentData().toString().toStdString();
    // The distribution is written only when the chosen item differs from what the model holds.
    if (method->useNWQDistribution() && chosen == "DistributionOptionMenuStandard")
        method->setUseNWQDistribution(0);
    else if (!method->useNWQDistribution() && chosen == "DistributionMenuOptionNWQ")
        method->setUseNWQDistribution(1);
    TalTable *t = table("mmSPSTranspositionTable");
    t->endEdit();
    // Rows with a blank subbasin name are skipped. A name the method does not know is added before
    // its factor is written.
    for (int r = 0; r < t->rowCount(); ++r) {
        const std::string name = t->cellText(r, 0, 1);
        if (name.empty())
            continue;
        PrecipSubbasin *s = method->findPrecipSubbasin(name);
        if (!s)
            s = method->addPrecipSubbasin(name);
        const std::string factor = t->cellText(r, 1, 1);
        t->setCellForeground(r, 0, t->palette().color(QPalette::Text));
        t->setCellForeground(r, 1, t->palette().color(QPalette::Text));
        if (auto *sps = dynamic_cast<StandardProjectStormSubbasin *>(s))
            sps->setTransposition(factor);
    }
    if (Project *project = programProject())
        project->saveMetModel();
    return 0;
}

// Reloads from the current model, so the new subbasin appears in the table.
void MmSPSPage::subbasinAdded(MeteorologySubbasin *) { loadFromModel(nullptr); }

// The table is emptied first because loadFromModel never lowers the row count, so the deleted
// subbasin's row would otherwise remain.
void MmSPSPage::subbasinDeleted(const std::string &) {
    table("mmSPSTranspositionTable")->setRowCount(0);
    loadFromModel(nullptr);
}

void MmSPSPage::sortBySubbasin() {
    TalTable *t = table("mmSPSTranspositionTable");
    // Commits any open edit first, so it moves with its row when the table is sorted on the
    // subbasin column.
    t->endEdit();
    t->setSortDirection(1);
    t->sortByColumn(0);
}

// ---------------------------------------------------------------------------------------------
// Gridded precipitation

namespace {
// A text field's object name and its help index.
struct GridField {
    const char *item;
    int help;
};
// The order (file, A, B, C, F) must match the value arrays in loadFromModel and applyToModel.
// Index 0 is the grid file.
const GridField kGridFields[] = {{"mmGridPrecipFileText", 2}, {"mmGridAText", 3}, {"mmGridBText", 4},
                                 {"mmGridCText", 5}, {"mmGridFText", 6}};
} // namespace

MmGridPrecipPage::MmGridPrecipPage(MmMetModelDialog &editor) : MetPage(editor, "mmMetModelGridPrecipPage") {
    for (const GridField &f : kGridFields) {
        TalTextitem *field = newTalTextitem(&editor, QString::fromUtf8(f.item));
        field->setHelpFunction(metFieldHelp);
        field->setFieldIndex(f.help);
    }
}

void MmGridPrecipPage::afterLoad() {
    auto *spinner = qobject_cast<QSpinBox *>(item("mmGriddedTimeShiftSpinner"));
    // The time shift may range from -9999 to 9999 in whichever unit is shown.
    spinner->setRange(-9999, 9999);
}

void MmGridPrecipPage::loadFromModel(PrecipManager *met) {
    auto *method = met ? dynamic_cast<GriddedPrecipMethod *>(met->precipMethod()) : nullptr;
    if (!method)
        return;
    const std::string values[] = {method->griddedPrecipFile(), method->partA(), method->partB(),
                                  method->partC(), method->partF()};
    for (std::size_t i = 0; i < std::size(kGridFields); ++i)
        showField(text(kGridFields[i].item), values[i]);
    // An empty part C is shown as "PRECIP" with an empty stored text and the modified flag set, so
    // the first apply writes it to the model.
    if (method->partC().empty()) {
        // A new method writes the usual part C at its first apply.
        TalTextitem *c = text("mmGridCText");
        c->setText("PRECIP");
        c->setStoredText(std::string());
        c->setModified(1);
    }
    if (auto *toggle = qobject_cast<QAbstractButton *>(item("mmGridSetToggle")))
        toggle->setChecked(method->missingRecordAction() == 1);
    // The shift is shown in hours from an hour up and in minutes below; the unit shown is the
    // unit the spinner's value is read back in.
    auto *spinner = qobject_cast<QSpinBox *>(item("mmGriddedTimeShiftSpinner"));
    const int shift = method->timeShift();
    // Hours are used for a shift of at least 60 in size that divides evenly by 60. Example: 120
    // shows "2 hr", 90 shows "90 min", -180 shows "-3 hr" and 0 shows "0 min".
    hours_ = std::abs(shift) >= 60 && shift % 60 == 0;
    spinner->setSuffix(hours_ ? QStringLiteral(" hr") : QStringLiteral(" min"));
    spinner->setValue(hours_ ? shift / 60 : shift);
}

int MmGridPrecipPage::applyToModel(PrecipManager *met) {
    auto *method = met ? dynamic_cast<GriddedPrecipMethod *>(met->precipMethod()) : nullptr;
    if (!method)
        return 0;
    // The parts start from the model, so unchanged fields keep their current values.
    std::string parts[5] = {method->griddedPrecipFile(), method->partA(), method->partB(),
                            method->partC(), method->partF()};
    bool pathChanged = false;
    for (std::size_t i = 0; i < std::size(kGridFields); ++i) {
        TalTextitem *field = text(kGridFields[i].item);
        if (!fieldChanged(field))
            continue;
        // The text is capped at 1024 characters. The field stores it untrimmed while the model
        // gets the trimmed value.
        const std::string value = field->QLineEdit::text().left(1024).toStdString();
        field->setStoredText(value);
        field->setModified(0);
        parts[i] = plat::text::trim(value);
        // The grid file is written on its own. A change to any of A, B, C or F rewrites all four
        // pathname parts together.
        if (i == 0)
            method->setGriddedPrecipFile(parts[0]);
        else
            pathChanged = true;
    }
    if (pathChanged)
        method->setPathnameParts(parts[1], parts[2], parts[3], parts[4]);
    // The toggle and the time shift are written at every apply, changed or not.
    if (auto *toggle = qobject_cast<QAbstractButton *>(item("mmGridSetToggle")))
        method->setMissingRecordAction(toggle->isChecked() ? 1 : 0);
    auto *spinner = qobject_cast<QSpinBox *>(item("mmGriddedTimeShiftSpinner"));
    // A value shown in hours is written in minutes. Example: 2 hr writes 120.
    method->setTimeShift(hours_ ? spinner->value() * 60 : spinner->value());
    return 0;
}

// ---------------------------------------------------------------------------------------------
// User hyetographs

class MmHyetographPage::GageLink : public GageManagerObserver {
public:
    // Forwards gage manager notifications to the page. An added gage refreshes the choice lists
    // without removing any name.
    GageLink(GageManager *gages, MmHyetographPage &page) : GageManagerObserver(gages), page_(page) {}
    void gageAdded(Gage *) override { page_.gagesChanged(std::string()); }
    void gageDeleted(Gage *gage) override;

private:
    MmHyetographPage &page_;
};

MmHyetographPage::MmHyetographPage(MmMetModelDialog &editor) : MetPage(editor, "mmMetModelHyetographPage") {
    newTalTable(&editor, QStringLiteral("mmMetModelHyetTable"));
    // The same command pattern as the standard storm page, but for the specified-average page's
    // table.
    editor.addPageCommand("mmUserHyetSortSubbasin", [](const QString &, plat::kit::CommandContext &c) {
        if (auto *d = qobject_cast<MmMetModelDialog *>(c.dialog))
            if (auto *p = dynamic_cast<MmHyetographPage *>(d->page(kSpecifiedAverageMethod)))
                p->sortBySubbasin();
        return 1;
    });
}

MmHyetographPage::~MmHyetographPage() {
    // The gage observer is released before the subbasin listener is removed.
    gageObserver_.reset();
    if (listening_)
        editor_.removeSubbasinListener(this);
}

void MmHyetographPage::afterLoad() {
    TalTable *t = table("mmMetModelHyetTable");
    t->setColumnCount(2);
    t->setColumnHeaderCount(2);
    t->showColumnHeader(1);
    t->showRowHeader(0);
    t->setColumnTitle(0, QStringLiteral("Subbasin"));
    t->setColumnTitle(1, QStringLiteral("\"Gage\" ID"));
    // Subbasin names are fixed here and can change only through the model.
    t->setColumnReadOnly(0, 1);
    // A table's cells take no input unless told: the gage is the user's to pick.
    t->setColumnReadOnly(1, 0);
    t->setColumnBackground(0, shadedPageColour(t));
    followTableWidth(t, [t] {
        // Example: a table 300 wide gives 300 / 2 - 24 = 126 for each column. A column is never
        // narrower than 60.
        const int w = std::max(60, t->width() / 2 - 24);
        t->setColumnWidth(0, w);
        t->setColumnWidth(1, w);
    });
}

void MmHyetographPage::GageLink::gageDeleted(Gage *gage) {
    // Passes the deleted gage's name, or an empty name when there is no gage, so the page can drop
    // it from the choices.
    page_.gagesChanged(gage ? gage->name() : std::string());
}

std::vector<std::string> MmHyetographPage::gageChoices() const {
    // The first choice is empty and stands for "no gage". The names of the precipitation gages
    // follow.
    std::vector<std::string> choices{std::string()};
    if (GageManager *gages = currentGageManager())
        for (const auto &g : gages->precipitationGages())
            choices.push_back(g->name());
    return choices;
}

void MmHyetographPage::gagesChanged(const std::string &deletedGage) {
    std::vector<std::string> choices = gageChoices();
    if (!deletedGage.empty())
        choices.erase(std::remove(choices.begin() + 1, choices.end(), deletedGage), choices.end());
    TalTable *t = table("mmMetModelHyetTable");
    for (int r = 0; r < t->rowCount(); ++r) {
        if (auto *cell = dynamic_cast<MetChoiceCell *>(t->cellEditor(r, 1)))
            cell->setChoiceTexts(choices);
        // Rows that named the deleted gage are left with no gage.
        if (!deletedGage.empty() && t->cellText(r, 1, 0) == deletedGage)
            t->setCellText(r, 1, QString());
    }
}

void MmHyetographPage::pageSelected() {
    if (!listening_) {
        editor_.addSubbasinListener(this);
        listening_ = true;
    }
    // The gage observer is created once, and only when a gage manager exists.
    if (!gageObserver_ && currentGageManager())
        gageObserver_ = std::make_unique<GageLink>(currentGageManager(), *this);
    editor_.rebuildEditMenu({{"Insert Row", "mmUserHyetEditInsertRow", false},
                             {"Delete Row", "mmUserHyetEditDeleteRow", false},
                             {nullptr, nullptr, false},
                             {"Sort By Subbasin...", "mmUserHyetSortSubbasin", true}});
}

void MmHyetographPage::pageLeft() {
    // Drops both the gage observer and the subbasin listener while the page is hidden.
    gageObserver_.reset();
    if (listening_)
        editor_.removeSubbasinListener(this);
    listening_ = false;
}

// Rebuilds the table from scratch using the project's current model, so the argument is ignored
// and the callbacks can pass null.
void MmHyetographPage::loadFromModel(PrecipManager *) {
    Project *project = programProject();
    PrecipManager *met = project ? project->currentMetModel() : nullptr;
    PrecipMethod *method = met ? met->precipMethod() : nullptr;
    if (!method)
        return;
    const std::vector<std::string> choices = gageChoices();
    TalTable *t = table("mmMetModelHyetTable");
    t->setRowCount(0);
    int row = 0;
    for (PrecipSubbasin *s : method->precipSubbasins()) {
        // Only specified-average subbasins get a row. Each row gets its own choice cell filled
        // with the same gage names.
        auto *hyet = dynamic_cast<SpecifiedAverageSubbasin *>(s);
        if (!hyet)
            continue;
        showStoredCell(t, row, 0, s->name(), 3, userHyetographHelp);
        auto cell = std::make_unique<MetChoiceCell>(t);
        cell->setChoiceTexts(choices);
        t->setCellEditor(row, 1, std::move(cell));
        Gage *gage = hyet->gage();
        t->setCellText(row, 1, QString::fromStdString(gage ? gage->name() : std::string()));
        t->setCellForeground(row, 1, t->palette().color(QPalette::Text));
        ++row;
    }
}

// Commits an open edit, then checks the choice cells' own modified flags before the subbasin
// column.
bool MmHyetographPage::isModified() const {
    TalTable *t = table("mmMetModelHyetTable");
    t->endEdit();
    for (int r = 0; r < t->rowCount(); ++r)
        if (auto *cell = dynamic_cast<MetChoiceCell *>(t->cellEditor(r, 1)))
            if (cell->isModified())
                return true;
    return anyCellModified(t, 0);
}

int MmHyetographPage::applyToModel(PrecipManager *met) {
    PrecipMethod *method = met ? met->precipMethod() : nullptr;
    if (!method)
        return 0;
    // The names held before this apply are kept, so any subbasin whose row is gone can be removed
    // after the table is read.
    const PrecipSubbasinList before = method->precipSubbasins();
    std::vector<std::string> beforeNames;
    for (PrecipSubbasin *s : before)
        beforeNames.push_back(s->name());
    TalTable *t = table("mmMetModelHyetTable");
    t->endEdit();
    std::vector<std::string> kept;
    GageManager *gages = currentGageManager();
    for (int r = 0; r < t->rowCount(); ++r) {
        const std::string name = t->cellText(r, 0, 1);
        if (name.empty())
            continue;
        PrecipSubbasin *s = method->findPrecipSubbasin(name);
        if (!s)
            s = method->addPrecipSubbasin(name);
        // The kept name is the model's own name when the subbasin exists, so the comparison below
        // uses the same form as beforeNames.
        kept.push_back(s ? s->name() : name);
        const std::string gageName = plat::text::trim(t->cellText(r, 1).toStdString());
        if (auto *hyet = dynamic_cast<SpecifiedAverageSubbasin *>(s))
            hyet->setGage(gages && !gageName.empty() ? gages->findGage(gageName, 2) : nullptr);
        if (auto *cell = dynamic_cast<MetChoiceCell *>(t->cellEditor(r, 1)))
            cell->setModified(false);
        t->setCellForeground(r, 1, t->palette().color(QPalette::Text));
    }
    // Subbasins absent from the table are removed. Example: the model holds A, B and C and the
    // table lists A and C, so B is removed.
    for (const std::string &name : beforeNames)
        if (std::find(kept.begin(), kept.end(), name) == kept.end())
            method->removePrecipSubbasin(name);
    if (Project *project = programProject())
        project->saveMetModel();
    return 0;
}

// Reloads from the current model, so the new subbasin gets a row.
void MmHyetographPage::subbasinAdded(MeteorologySubbasin *) { loadFromModel(nullptr); }

void MmHyetographPage::subbasinDeleted(const std::string &) {
    // The table is emptied before the reload, in the same way as on the standard storm page.
    table("mmMetModelHyetTable")->setRowCount(0);
    loadFromModel(nullptr);
}

void MmHyetographPage::sortBySubbasin() {
    TalTable *t = table("mmMetModelHyetTable");
    // Commits any open edit first, so it moves with its row when the table is sorted on the
    // subbasin column.
    t->endEdit();
    t->setSortDirection(1);
    t->sortByColumn(0);
}

} // namespace tal
