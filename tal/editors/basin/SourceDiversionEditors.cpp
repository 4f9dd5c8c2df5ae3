/*
 * Source and diversion editors built on the shared element frame dialog, each described by a frame
 * kind and filled, checked and written through the frame's overrides. The source editor shows an
 * area and an optional flow ratio, which is visible only when the basin's flow-ratio switch is 1.
 * Two radio buttons choose between a constant discharge and a flow gage. A Watch observer on the
 * shown source copies description and area changes made elsewhere into the fields. The diversion
 * editor shows maximum volume and flow, the read-only name of the element downstream of its
 * diversion link, and a two-column inflow and diverted-flow table that grows as inflow cells are
 * edited. Its writeFields writes the columns that its checkFields last read, so the check must
 * come first.
 */
#include "tal/editors/basin/SourceDiversionEditors.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/Diversion.h"
#include "tal/basin/ElementLink.h"
#include "tal/basin/ElementObserver.h"
#include "tal/basin/Source.h"
#include "tal/editors/basin/EditorSupport.h"
#include "tal/met/Gage.h"
#include "tal/project/ProjectAccess.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/TalTextitem.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>

namespace tal::basined {

namespace {

const LayoutItemDeclaration kSourceDiversionEditorsItems{
    {"BasinDictionary", "beSourceDialog", "be_SRNameTextSpinner", "QComboBox"},
    {"BasinDictionary", "beSourceDialog", "be_SRDescText", "QLineEdit"},
    {"BasinDictionary", "beSourceDialog", "be_SRAreaText", "QLineEdit"},
    {"BasinDictionary", "beSourceDialog", "be_FlowRatioTxt", "QLineEdit"},
    {"BasinDictionary", "beSourceDialog", "be_SRConstantDischargeText", "QLineEdit"},
    {"BasinDictionary", "beSourceDialog", "be_SRGageOptionMenu", "TalControlOptionMenu"},
    {"BasinDictionary", "beSourceDialog", "be_SRConstantMethod", "QRadioButton"},
    {"BasinDictionary", "beSourceDialog", "be_SRGageMethod", "QRadioButton"},
    {"BasinDictionary", "bmDiversionDialog", "bm_diversionNamePopdown", "QComboBox"},
    {"BasinDictionary", "bmDiversionDialog", "bm_diversionDescriptionText", "QLineEdit"},
    {"BasinDictionary", "bmDiversionDialog", "bm_diversionToText", "QLineEdit"},
    {"BasinDictionary", "bmDiversionDialog", "bm_diversionMaxVolText", "QLineEdit"},
    {"BasinDictionary", "bmDiversionDialog", "bm_diversionMaxFlowText", "QLineEdit"},
    {"BasinDictionary", "bmDiversionDialog", "bm_diversionTable", "QTableView"},
};

// Does nothing when the named item is missing or is not a QLabel.
void setLabel(QorDialog *d, const char *name, const char *text) {
    if (auto *l = qobject_cast<QLabel *>(d->findItem(QString::fromUtf8(name))))
        l->setText(QString::fromUtf8(text));
}

// Enabling and visibility are switched together, so a hidden field is also disabled; a null widget
// is ignored.
void showItem(QWidget *w, bool on) {
    if (w) {
        w->setEnabled(on);
        w->setVisible(on);
    }
}

const FrameKind kSource{"beSourceDialog", 4, "be_SRNameTextSpinner", "be_SRDescText", "be_SROKButton",
                        "be_SRApplyButton", "be_SRCancelButton", "be_SRDescButton", "Source",
                        "Save changes to source before switching?", "Source Description:", 20, sourceHelp, true};
const FrameKind kDiversion{"bmDiversionDialog", 6, "bm_diversionNamePopdown", "bm_diversionDescriptionText",
                           "bm_diversionOKButton", "bm_diversionApplyButton", "bm_diversionCancelButton",
                           "bm_diversionDescContinButton", "Diversion", "Save changes to diversion before switching?",
                           "Diversion Description:", 16, diversionHelp, false};

} // namespace

// ---- the source editor ----

class SourceEditor::Watch : public SourceObserver {
public:
    // Forwards the observed source's description and area changes to the editor; the QPointer goes
    // null once the editor is destroyed, so later notifications are dropped.
    Watch(Source *source, SourceEditor *editor) : SourceObserver(source), editor_(editor) {}
    void descriptionChanged(const std::string &text) override {
        if (editor_)
            editor_->descriptionChangedElsewhere(text);
    }
    void areaChanged(const ParameterValue &) override {
        if (editor_)
            editor_->areaChangedElsewhere();
    }

private:
    QPointer<SourceEditor> editor_;
};

SourceEditor::SourceEditor(QWidget *leader) : ElementFrameDialog(kSource, leader) { finishLoading(); }

// Releases the observer first, while the editor it points to is still whole.
SourceEditor::~SourceEditor() { watch_.reset(); }

TalTextitem *SourceEditor::text(const char *name) const { return asTalTextitem(findItem(QString::fromUtf8(name))); }

// The message item is created here but not stored; loaded looks it up again by name.
void SourceEditor::makeFields() {
    area_ = newTalTextitem(this, QStringLiteral("be_SRAreaText"));
    ratio_ = newTalTextitem(this, QStringLiteral("be_FlowRatioTxt"));
    constant_ = newTalTextitem(this, QStringLiteral("be_SRConstantDischargeText"));
    gages_ = newTalControlOptionMenu(this, QStringLiteral("be_SRGageOptionMenu"));
    newTalTextitem(this, QStringLiteral("messageText"));
}

// The unit system picks the labels and the constant-discharge help index. The gage menu lists the
// current flow gages and is disabled when there are none. The constant button chooses method 1 and
// the gage button method 0.
void SourceEditor::loaded() {
    if (TalTextitem *m = text("messageText"))
        m->setupAsMessageArea();
    const bool metric = isMetric();
    area_->setHelpFunction(sourceHelp);
    area_->setFieldIndex(5);
    constant_->setHelpFunction(sourceHelp);
    constant_->setFieldIndex(metric ? 104 : 4);
    setLabel(this, "be_SRAreaLabel", metric ? "Area (sq km):" : "Area (sq mi):");
    setLabel(this, "be_SRConstantDischargeLabel", metric ? "Constant Discharge (cms):" : "Constant Discharge (cfs):");
    for (Gage *g : currentFlowGageList())
        gages_->addItem(g->name(), g->name());
    gages_->setEnabled(gages_->count() > 0);
    if (gages_->count() > 0)
        gages_->setCurrentIndex(0);
    if (auto *b = qobject_cast<QAbstractButton *>(findItem(QStringLiteral("be_SRConstantMethod"))))
        connect(b, &QAbstractButton::clicked, this, [this] { chooseMethod(1); });
    if (auto *b = qobject_cast<QAbstractButton *>(findItem(QStringLiteral("be_SRGageMethod"))))
        connect(b, &QAbstractButton::clicked, this, [this] { chooseMethod(0); });
}

// A missing button value counts as "0", so anything other than "1" reads as the gage method (0).
int SourceEditor::chosenMethod() const {
    return itemValue(findItem(QStringLiteral("be_SRConstantMethod"))).value_or("0") == QLatin1String("1") ? 1 : 0;
}

// A name not in the menu selects the first gage; an empty menu is left as it is.
void SourceEditor::selectGage(const std::string &name) {
    const int index = gages_->findText(QString::fromStdString(name));
    if (gages_->count() > 0)
        gages_->setCurrentIndex(index >= 0 ? index : 0);
}

// Sets both radio values opposite each other and shows only the matching container. Choosing
// constant replaces the discharge text with the stored value, or with empty text when no source is
// current. Choosing gage reselects the source's stored gage.
void SourceEditor::chooseMethod(int constant) {
    auto *source = dynamic_cast<Source *>(currentElement());
    setItemValue(findItem(QStringLiteral("be_SRConstantMethod")), constant ? QStringLiteral("1") : QStringLiteral("0"));
    setItemValue(findItem(QStringLiteral("be_SRGageMethod")), constant ? QStringLiteral("0") : QStringLiteral("1"));
    showItem(findItem(QStringLiteral("be_SRGageContainer")), !constant);
    showItem(findItem(QStringLiteral("be_SRConstDischContainer")), constant);
    if (constant) {
        showText(constant_, source ? numberText(source->constantValue())
                                   : std::string());
        constant_->setFocus();
    } else if (source) {
        selectGage(source->flowGageName());
    }
}

// Each newly shown source gets a new Watch, which replaces the one for the previous source. Any
// stored method other than 1 is shown as the gage method.
void SourceEditor::fillFields(HydrologicElement &element) {
    auto &source = static_cast<Source &>(element);
    watch_ = std::make_unique<Watch>(&source, this);
    showText(area_, numberText(source.area()));
    BasinManager *b = basin();
    const bool ratios = b && b->flowRatioSwitch() == 1;
    showItem(findItem(QStringLiteral("be_FlowRatioLbl")), ratios);
    showItem(ratio_, ratios);
    if (ratios)
        showText(ratio_, numberText(source.flowRatio()));
    chooseMethod(source.method() == 1 ? 1 : 0);
    if (source.method() == 1)
        showText(constant_, numberText(source.constantValue()));
}

// Modified when a text field changed, when the radio choice differs from the stored method, or
// when a different gage is selected in gage mode. For example, stored method 1 with the gage
// button clicked gives 0 != 1, so the editor counts as modified.
bool SourceEditor::fieldsModified() const {
    auto *source = dynamic_cast<Source *>(currentElement());
    if (!source)
        return false;
    if (area_->isModified() || ratio_->isModified() || constant_->isModified())
        return true;
    if (chosenMethod() != (source->method() == 1 ? 1 : 0))
        return true;
    return chosenMethod() == 0 && gages_->count() > 0 && gages_->selectedText() != source->flowGageName();
}

// Only modified fields are checked. The flow ratio is checked only while the switch is 1, and the
// discharge only in constant mode. An empty flow ratio is refused with code 1; an empty area or
// discharge passes with 0.
int SourceEditor::checkFields(HydrologicElement &element) {
    auto &source = static_cast<Source &>(element);
    // Each value is tried on a copy of the source's own: a refused one stops the apply before
    // anything is written. An emptied area or discharge leaves the value as the setter does.
    auto refused = [](ParameterValue trial, const std::string &typed, bool emptyRefused) {
        if (typed.empty())
            return emptyRefused ? 1 : 0;
        return trial.setTextValidated(typed);
    };
    if (area_->isModified())
        if (const int answer = refused(source.area(), fieldText(area_, 80), false)) {
            note("Invalid value for Source Area");
            return answer;
        }
    BasinManager *b = basin();
    if (b && b->flowRatioSwitch() == 1 && ratio_->isModified())
        if (const int answer = refused(source.flowRatio(), fieldText(ratio_, 256), true)) {
            note("Invalid value for Flow Ratio");
            return answer;
        }
    if (chosenMethod() == 1 && constant_->isModified())
        if (const int answer = refused(source.constantValue(), fieldText(constant_, 24), false)) {
            note("Invalid value for Constant Discharge");
            return answer;
        }
    return 0;
}

// Follows the same conditions as checkFields. In gage mode the method is reset only if it was 1,
// and the gage is set only when it differs and a gage exists. In constant mode the typed discharge
// is accepted even when empty, but empty text leaves the stored value unchanged.
int SourceEditor::writeFields(HydrologicElement &element) {
    auto &source = static_cast<Source &>(element);
    if (area_->isModified()) {
        source.setArea(fieldText(area_, 80));
        acceptText(area_);
    }
    BasinManager *b = basin();
    if (b && b->flowRatioSwitch() == 1 && ratio_->isModified()) {
        source.setFlowRatio(fieldText(ratio_, 256));
        acceptText(ratio_);
    }
    if (chosenMethod() == 0) {
        if (source.method() == 1)
            source.setMethod(0);
        if (gages_->count() > 0 && gages_->selectedText() != source.flowGageName())
            source.setFlowGage(gages_->selectedText());
    } else {
        if (source.method() != 1)
            source.setMethod(1);
        if (constant_->isModified()) {
            const std::string typed = fieldText(constant_, 24);
            acceptText(constant_);
            if (!typed.empty())
                source.setConstantValue(typed);
        }
    }
    return 0;
}

// Observer callback: shows the new description text directly.
void SourceEditor::descriptionChangedElsewhere(const std::string &text) { showText(descriptionItem(), text); }

// Rereads the area from the current source rather than from the notification's value.
void SourceEditor::areaChangedElsewhere() {
    if (auto *source = dynamic_cast<Source *>(currentElement()))
        showText(area_, numberText(source->area()));
}

// ---- the diversion editor ----

namespace {

// End-edit hook placed only on inflow cells, so only inflow edits can grow the table; the editor
// is found as the table's window.
void diversionCellHook(htable *table) {
    if (auto *editor = qobject_cast<DiversionEditor *>(table->window()))
        editor->cellEdited();
}

} // namespace

DiversionEditor::DiversionEditor(QWidget *leader) : ElementFrameDialog(kDiversion, leader) { finishLoading(); }

void DiversionEditor::makeFields() {
    table_ = newTalTable(this, QStringLiteral("bm_diversionTable"));
    maxVolume_ = newTalTextitem(this, QStringLiteral("bm_diversionMaxVolText"));
    maxFlow_ = newTalTextitem(this, QStringLiteral("bm_diversionMaxFlowText"));
    divertTo_ = newTalTextitem(this, QStringLiteral("bm_diversionToText"));
    newTalTextitem(this, QStringLiteral("messageText"));
}

// The description field gets index -1. Each column takes half of the table width, at least 380,
// less 24: a 300-wide table gives (380-24)/2 = 178 per column, and a 500-wide one gives 238. The
// insert and delete commands act only when their context dialog is a DiversionEditor, and both
// report 1 either way.
void DiversionEditor::loaded() {
    if (TalTextitem *m = asTalTextitem(findItem(QStringLiteral("messageText"))))
        m->setupAsMessageArea();
    const bool metric = isMetric();
    descriptionItem()->setFieldIndex(-1);
    maxVolume_->setHelpFunction(diversionHelp);
    maxVolume_->setFieldIndex(metric ? 104 : 4);
    maxFlow_->setHelpFunction(diversionHelp);
    maxFlow_->setFieldIndex(metric ? 105 : 5);
    divertTo_->setReadOnly(true);
    if (metric) {
        setLabel(this, "bm_diversionLabel2", "in thousand cubic meters (optional)");
        setLabel(this, "bm_diversionLabel3", "Maximum Flow in cms that can be Diverted");
    }
    table_->setColumnCount(2);
    table_->showColumnHeader(1);
    table_->showRowHeader(0);
    table_->setColumnTitle(0, metric ? QStringLiteral("Inflow (cms)") : QStringLiteral("Inflow (cfs)"));
    table_->setColumnTitle(1, metric ? QStringLiteral("Diverted Flow (cms)") : QStringLiteral("Diverted Flow (cfs)"));
    const int width = (std::max(table_->width(), 380) - 24) / 2;
    table_->setColumnWidth(0, width);
    table_->setColumnWidth(1, width);
    if (BasinManager *b = currentBasin())
        setItemValue(findItem(QStringLiteral("bm_diversionBasinIDText")), QString::fromStdString(b->name()));
    auto commands = std::make_shared<plat::kit::CommandDictionary>();
    commands->add(QStringLiteral("bm_diversionEditInsert"), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *d = qobject_cast<DiversionEditor *>(c.dialog))
            d->insertRow();
        return 1;
    });
    commands->add(QStringLiteral("bm_diversionEditDelete"), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *d = qobject_cast<DiversionEditor *>(c.dialog))
            d->deleteRow();
        return 1;
    });
    commandSpace()->addDictionary(commands);
    commandSpace()->bindItems();
}

// Grows the table only when row is past its end; otherwise it blanks the cells of the existing
// row. guard_ stops cellEdited from adding rows while the cells are reset. Help indices are 2 and
// 3, plus 100 in metric.
void DiversionEditor::emptyRow(int row) {
    guard_ = true;
    if (table_->rowCount() <= row)
        table_->setRowCount(row + 1);
    const int help = isMetric() ? 100 : 0;
    table_->setCell(row, 0, "", 2 + help, diversionHelp);
    table_->setCell(row, 1, "", 3 + help, diversionHelp);
    if (TalTableCell *cell = table_->talCell(row, 0))
        cell->setEndEditHook(diversionCellHook);
    guard_ = false;
}

// A negative count from getDiversionTable becomes zero rows. Resetting to 0 rows first clears the
// previous element's cells. A diverted column shorter than the inflows leaves empty cells.
void DiversionEditor::fillFields(HydrologicElement &element) {
    auto &diversion = static_cast<Diversion &>(element);
    ElementLink *link = diversion.diversionLink();
    HydrologicElement *to = link ? link->downstream() : nullptr;
    showText(divertTo_, to ? to->name() : std::string(" "));
    showText(maxVolume_, numberText(diversion.maximumVolume()));
    showText(maxFlow_, numberText(diversion.maximumFlow()));
    PrecisionNumberArray inflows, diverted;
    const int n = std::max(0, diversion.getDiversionTable(inflows, diverted));
    guard_ = true;
    table_->setRowCount(0);
    table_->setRowCount(n);
    const int help = isMetric() ? 100 : 0;
    for (int r = 0; r < n; ++r) {
        table_->setCell(r, 0, numberText(inflows.at(r)), 2 + help,
                        diversionHelp);
        table_->setCell(r, 1,
                        r < diverted.count() ? numberText(diverted.at(r))
                                             : std::string(),
                        3 + help, diversionHelp);
        if (TalTableCell *cell = table_->talCell(r, 0))
            cell->setEndEditHook(diversionCellHook);
    }
    guard_ = false;
    // Pads to six rows when there are fewer than six values, or else adds one empty row: 3 values
    // give empty rows 3 to 5, and 8 values give one empty row 8.
    for (int r = n; r < (n < 6 ? 6 : n + 1); ++r)
        emptyRow(r);
}

// Ends an edit in progress first, so the cell being typed counts as modified.
bool DiversionEditor::fieldsModified() const {
    if (table_->isEditing())
        table_->endEdit();
    return maxVolume_->isModified() || maxFlow_->isModified() || table_->anyCellModified();
}

// Stores both columns in inflows_ and diverted_ even when the check refuses, and writeFields
// writes whatever these hold.
int DiversionEditor::checkFields(HydrologicElement &) {
    std::vector<PrecisionNumberArray> columns;
    const int answer =
        readAscendingColumns(table_, CurveRows::FirstFilled,
                             {"Inflow values not ascending. Check and re-enter in ascending order.",
                              "Diverted flow values not ascending. Check and re-enter in ascending order."},
                             columns);
    inflows_ = columns[0];
    diverted_ = columns[1];
    return answer;
}

// Rows whose inflow cell is empty are skipped in this pass over the cells.
int DiversionEditor::writeFields(HydrologicElement &element) {
    auto &diversion = static_cast<Diversion &>(element);
    for (int r = 0; r < table_->rowCount(); ++r)
        if (!table_->cellText(r, 0, 0).empty())
            for (int c = 0; c < 2; ++c)
                table_->cellText(r, c, 1);
    // The table itself is written from the columns saved by checkFields, not reread here.
    diversion.setDiversionTable(inflows_, diverted_);
    const std::string volume = fieldText(maxVolume_, 20);
    acceptText(maxVolume_);
    // An empty maximum volume or flow is written as "UNDEFINED".
    diversion.setMaximumVolume(volume.empty() ? std::string("UNDEFINED") : volume);
    const std::string flow = fieldText(maxFlow_, 20);
    acceptText(maxFlow_);
    diversion.setMaximumFlow(flow.empty() ? std::string("UNDEFINED") : flow);
    table_->redrawAll();
    return 0;
}

void DiversionEditor::insertRow() {
    insertRowBelowSelection(table_, [this](int row) { emptyRow(row); });
}

void DiversionEditor::deleteRow() { deleteSelectedRow(table_); }

// Counts empty inflow cells anywhere in the table, not only trailing ones, and adds at most one
// row per edit. For example, with 6 rows, filling row 4 leaves only row 5 empty, so the count is 1
// and row 6 is appended.
void DiversionEditor::cellEdited() {
    if (guard_)
        return;
    int empty = 0;
    for (int r = 0; r < table_->rowCount(); ++r)
        empty += table_->cellText(r, 0, 0).empty() ? 1 : 0;
    if (empty < 2)
        emptyRow(table_->rowCount());
}

// Factories returning each editor as the shared frame-dialog type.
ElementFrameDialog *makeSourceEditor(QWidget *leader) { return new SourceEditor(leader); }
ElementFrameDialog *makeDiversionEditor(QWidget *leader) { return new DiversionEditor(leader); }

} // namespace tal::basined
