/*
 * Small dialogs that edit one part of a subbasin's method: the twelve monthly recovery rates of a
 * deficit constant loss, and the two flow planes of a kinematic wave transform. Each editor is
 * bound to its subbasin by name and looks it up again on every use. The part comes from the
 * subbasin's own method, or else from the pending method held by the open subbasin editor. Apply
 * runs checkPart on every cell before writePart writes anything, and detaches the subbasin
 * editor's watch around the write. A Watch observer keeps the editor's name current and, when a
 * method changes or the subbasin goes, schedules one deferred refill or close.
 */
#include "tal/editors/basin/SubbasinPartEditors.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/ElementObserver.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/MethodParameters.h"
#include "tal/editors/basin/EditorSupport.h"
#include "tal/editors/basin/SubbasinEditor.h"
#include "tal/methods/DeficitConstantLoss.h"
#include "tal/methods/KinematicWaveTransform.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/KinematicWaveTexts.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <QGroupBox>
#include <QPointer>
#include <QTimer>

#include <climits>

namespace tal::basined {

namespace {

// Each entry names a dictionary, a dialog, an item of that dialog and its widget class, for the
// part editors' layouts.
const LayoutItemDeclaration kSubbasinPartEditorsItems{
    {"BasinDictionary", "beDeficitRecoveryDialog", "beDeficitRecoveryBasinText", "QLineEdit"},
    {"BasinDictionary", "beDeficitRecoveryDialog", "beDefRecMonthlyBox", "QGroupBox"},
    {"BasinDictionary", "beDeficitRecoveryDialog", "beDefRecTable1", "QTableView"},
    {"BasinDictionary", "beDeficitRecoveryDialog", "beDefRecTable2", "QTableView"},
    {"BasinDictionary", "beKWFPDialog", "beKWFPBasinText", "QLineEdit"},
    {"BasinDictionary", "beKWFPDialog", "beKWFPTable", "QTableView"},
};

// Null when the command's dialog is not a part editor; the command callbacks then do nothing.
SubbasinPartEditor *partOf(const plat::kit::CommandContext &c) { return qobject_cast<SubbasinPartEditor *>(c.dialog); }

} // namespace

// Forwards the subbasin's rename to the editor, and a loss or transform change or the subbasin's
// destruction to methodChanged. The QPointer turns null once the editor is destroyed, so a later
// notice is ignored.
class SubbasinPartEditor::Watch : public SubbasinObserver {
public:
    Watch(Subbasin *s, SubbasinPartEditor *editor) : SubbasinObserver(s), editor_(editor) {}
    void nameChanged(const std::string &newName) override {
        if (editor_)
            editor_->subbasinRenamed(newName);
    }
    void lossRateChanged(const LossRateMethod *) override { changed(); }
    void transformChanged(const TransformMethod *) override { changed(); }
    void elementDestroyed() override { changed(); }

private:
    void changed() {
        if (editor_)
            editor_->methodChanged();
    }
    QPointer<SubbasinPartEditor> editor_;
};

// Only the name field and message area are made here; each subclass constructor makes its tables
// and loads its own layout afterwards.
SubbasinPartEditor::SubbasinPartEditor(const char *resource, const char *nameItem, QWidget *leader)
    : QorDialog(leader), nameItem_(nameItem) {
    newTalTextitem(this, QString::fromUtf8(nameItem));
    newTalTextitem(this, QStringLiteral("messageText"));
    (void)resource;
}

// The observer is dropped first, so the subbasin stops notifying before the rest of the editor is
// torn down.
SubbasinPartEditor::~SubbasinPartEditor() { watch_.reset(); }

// The subbasin editor open under the same subbasin name; null when there is none.
SubbasinEditor *SubbasinPartEditor::ownerEditor() const {
    return qobject_cast<SubbasinEditor *>(findOpenDialog("beSubbasinDialog", name_, 0));
}

// The subbasin's own transform when it is a kinematic wave. Otherwise the owner's pending one,
// which is asked for without make, so the result is null when neither exists.
KinematicWaveTransform *SubbasinPartEditor::kinematicWaveOf(Subbasin &s) const {
    if (auto *own = dynamic_cast<KinematicWaveTransform *>(s.transform()))
        return own;
    SubbasinEditor *owner = ownerEditor();
    return owner ? owner->pendingKinematicWave() : nullptr;
}

// Same order as kinematicWaveOf: the own deficit constant loss first, then the owner's pending
// one, never made here.
DeficitConstantLoss *SubbasinPartEditor::deficitLossOf(Subbasin &s) const {
    if (auto *own = dynamic_cast<DeficitConstantLoss *>(s.lossRate()))
        return own;
    SubbasinEditor *owner = ownerEditor();
    return owner ? owner->pendingDeficitLoss() : nullptr;
}

// Registers the three button commands under the given item names. Each returns 1 whatever happens,
// and the null entry ends the table.
void SubbasinPartEditor::bindButtons(const char *ok, const char *apply, const char *cancel) {
    const plat::kit::CommandEntry table[] = {
        {ok,
         [](const QString &, plat::kit::CommandContext &c) {
             if (auto *d = partOf(c))
                 d->ok();
             return 1;
         }},
        {apply,
         [](const QString &, plat::kit::CommandContext &c) {
             if (auto *d = partOf(c))
                 d->apply();
             return 1;
         }},
        {cancel,
         [](const QString &, plat::kit::CommandContext &c) {
             if (auto *d = partOf(c))
                 d->close();
             return 1;
         }},
        {nullptr, nullptr},
    };
    commandSpace()->addDictionary(makeCommandDict(table));
}

// The instance key is what findOpenDialog matches, so the openers can find this editor by its
// subbasin name.
void SubbasinPartEditor::setSubbasin(const std::string &name) {
    name_ = name;
    setInstanceKey(name);
}

Subbasin *SubbasinPartEditor::subbasin() const {
    // The basin recorded at open, or the current basin before open has set basinName_.
    BasinManager *basin = basinName_.empty() ? currentBasin() : basinNamed(basinName_);
    HydrologicElement *e = basin ? basin->getElement(name_) : nullptr;
    // The element's own name is compared again, so a lookup that returns an element of another
    // name does not count.
    auto *s = e && e->name() == name_ ? dynamic_cast<Subbasin *>(e) : nullptr;
    // Null also when the subbasin lacks the part, e.g. its loss is no longer deficit constant and
    // no pending one is held.
    return s && hasPart(*s) ? s : nullptr;
}

// Replaces any earlier observer; with a null subbasin the editor watches nothing.
void SubbasinPartEditor::watch(Subbasin *s) {
    watch_.reset();
    if (s)
        watch_ = std::make_unique<Watch>(s, this);
}

// The observer is rebound on each fill, so a replacement subbasin found by name is the one
// watched.
void SubbasinPartEditor::fill() {
    Subbasin *s = subbasin();
    watch(s);
    if (!s)
        return;
    if (TalTextitem *name = asTalTextitem(findItem(QString::fromUtf8(nameItem_)))) {
        showText(name, s->name());
        name->setReadOnly(true);
    }
    fillPart(*s);
}

void SubbasinPartEditor::open() {
    BasinManager *basin = currentBasin();
    // Later lookups stay in this basin model even if another one becomes current.
    basinName_ = basin ? basin->name() : std::string();
    if (TalTextitem *m = asTalTextitem(findItem(QStringLiteral("messageText"))))
        m->setupAsMessageArea();
    fill();
    QorDialog::open();
    countOpened();
}

void SubbasinPartEditor::close() {
    // Counted as closed only if it was open, matching countOpened in open, so a second close is
    // not counted twice.
    const bool wasOpen = isOpen();
    watch_.reset();
    QorDialog::close();
    if (wasOpen)
        countClosed();
}

// Returns -1 when the subbasin or its part is gone, the refusing result when a cell is refused,
// and 0 after writing.
int SubbasinPartEditor::apply() {
    Subbasin *s = subbasin();
    if (!s)
        return -1;
    if (const int refused = checkPart(*s))
        return refused;
    // The subbasin editor keeps its unapplied pages: it does not hear of this write.
    SubbasinEditor *owner = ownerEditor();
    if (owner)
        owner->detachWatch();
    // Set so methodChanged ignores the notices that this editor's own write causes.
    applying_ = true;
    writePart(*s);
    applying_ = false;
    if (owner)
        owner->attachWatch();
    return 0;
}

// The same checks as apply, with nothing written.
int SubbasinPartEditor::check() {
    Subbasin *s = subbasin();
    return s ? checkPart(*s) : -1;
}

void SubbasinPartEditor::ok() {
    // A refused value leaves the dialog open with its values as typed.
    if (apply() == 0)
        close();
}

void SubbasinPartEditor::subbasinRenamed(const std::string &newName) {
    // Keeps later lookups and findOpenDialog on the new name.
    name_ = newName;
    setInstanceKey(newName);
    if (TalTextitem *name = asTalTextitem(findItem(QString::fromUtf8(nameItem_))))
        showText(name, newName);
}

void SubbasinPartEditor::methodChanged() {
    // refillPending_ folds several notices from one change into a single refill.
    if (applying_ || refillPending_)
        return;
    // The subbasin tells while it changes: look again once it has finished.
    refillPending_ = true;
    // Runs after the current event finishes. It does nothing if the editor was closed meanwhile,
    // and closes it if the subbasin or its part is gone.
    QTimer::singleShot(0, this, [this] {
        refillPending_ = false;
        if (!isOpen())
            return;
        if (subbasin())
            fill();
        else
            close();
    });
}

// ---- recovery rates ----

namespace {

// Row titles: the first table holds months 0 to 5, the second months 6 to 11.
const char *const kPartEditorMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

} // namespace

RecoveryRatesEditor::RecoveryRatesEditor(QWidget *leader)
    : SubbasinPartEditor("beDeficitRecoveryDialog", "beDeficitRecoveryBasinText", leader) {
    first_ = newTalTable(this, QStringLiteral("beDefRecTable1"));
    second_ = newTalTable(this, QStringLiteral("beDefRecTable2"));
    loadInit(QStringLiteral("BasinDictionary"), QStringLiteral("beDeficitRecoveryDialog"));
    setObjectName(QStringLiteral("beDeficitRecoveryDialog"));
    setDestroyOnClose(true);
    setCategoryFlags(kCategoryBasin);
    if (auto *box = qobject_cast<QGroupBox *>(findItem(QStringLiteral("beDefRecMonthlyBox"))))
        box->setTitle(isMetric() ? QStringLiteral("Monthly Recovery Rate (mm/day)")
                                 : QStringLiteral("Monthly Recovery Rate (in/day)"));
    // The title index is t * 6 + r, e.g. second table (t = 1), row 2 gives index 8, "SEP".
    for (int t = 0; t < 2; ++t) {
        TalTable *table = t == 0 ? first_ : second_;
        table->setColumnCount(1);
        table->setRowCount(6);
        table->showColumnHeader(1);
        table->showRowHeader(1);
        table->setRowHeaderWidth(48);
        table->setColumnTitle(0, QStringLiteral("Rate"));
        table->setColumnWidth(0, 90);
        for (int r = 0; r < 6; ++r)
            table->setRowTitle(r, QString::fromUtf8(kPartEditorMonths[t * 6 + r]));
    }
    // One month selected across the two tables at a time.
    auto only = [this](TalTable *other) {
        if (other->isEditing())
            other->endEdit();
        other->clearCellSelection();
    };
    connect(first_, &QAbstractItemView::pressed, this, [this, only] { only(second_); });
    connect(second_, &QAbstractItemView::pressed, this, [this, only] { only(first_); });
    bindButtons("beDeficitRecoveryOKButton", "beDeficitRecoveryApplyButton", "beDeficitRecoveryCancelButton");
    commandSpace()->bindItems();
}

// True when a deficit constant loss exists, either the subbasin's own or a pending one.
bool RecoveryRatesEditor::hasPart(Subbasin &s) const { return deficitLossOf(s) != nullptr; }

void RecoveryRatesEditor::fillPart(Subbasin &s) {
    PrecisionNumberArray rates;
    deficitLossOf(s)->getRecoveryRates(rates);
    // When fewer than twelve rates are stored, the remaining months are shown blank.
    for (int m = 0; m < 12; ++m)
        monthTable(m)->setCell(monthRow(m), 0,
                               m < rates.count() ? numberText(rates.at(m))
                                                 : std::string(),
                               m, recoveryRateFieldHelp);
}

bool RecoveryRatesEditor::isModified() const {
    // An open edit is ended first, so a value still being typed counts as a change.
    for (TalTable *t : {first_, second_}) {
        if (t->isEditing())
            t->endEdit();
        if (t->anyCellModified())
            return true;
    }
    return QorDialog::isModified();
}

int RecoveryRatesEditor::checkPart(Subbasin &) {
    // Full month names for the messages; they hide the three-letter row titles inside this method.
    static const char *const kPartEditorMonths[12] = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    for (TalTable *t : {first_, second_})
        if (t->isEditing())
            t->endEdit();
    // The loss method would keep a rate it cannot read as unset: refused here, before any
    // month is written.
    for (int m = 0; m < 12; ++m)
        if (const int refused = checkCell(monthTable(m), monthRow(m), 0, kParamLossRate,
                                          std::string("Invalid value for recovery rate of ") +
                                              kPartEditorMonths[m]))
            return refused;
    return 0;
}

void RecoveryRatesEditor::writePart(Subbasin &s) {
    for (TalTable *t : {first_, second_})
        if (t->isEditing())
            t->endEdit();
    // All twelve texts are gathered first and handed over in one call.
    std::string texts[12];
    for (int m = 0; m < 12; ++m)
        texts[m] = monthTable(m)->cellText(monthRow(m), 0, 1);
    deficitLossOf(s)->setRecoveryRates(texts, 12);
    first_->redrawAll();
    second_->redrawAll();
}

// ---- flow planes ----

FlowPlanesEditor::FlowPlanesEditor(QWidget *leader) : SubbasinPartEditor("beKWFPDialog", "beKWFPBasinText", leader) {
    // The table is made before loadInit, as the recovery tables are.
    table_ = newTalTable(this, QStringLiteral("beKWFPTable"));
    loadInit(QStringLiteral("BasinDictionary"), QStringLiteral("beKWFPDialog"));
    setObjectName(QStringLiteral("beKWFPDialog"));
    setDestroyOnClose(true);
    setCategoryFlags(kCategoryBasin);
    const bool metric = isMetric();
    table_->setColumnCount(3);
    table_->setRowCount(5);
    table_->showColumnHeader(1);
    table_->showRowHeader(0);
    table_->setColumnTitle(0, QString());
    table_->setColumnTitle(1, QStringLiteral("Plane 1"));
    table_->setColumnTitle(2, QStringLiteral("Plane 2"));
    // At least 440 less 8; e.g. a 440-wide table gives 432, so the caption column is 259 and each
    // plane column 86.
    const int usable = std::max(table_->width(), 440) - 8;
    table_->setColumnWidth(0, usable * 3 / 5);
    table_->setColumnWidth(1, usable / 5);
    table_->setColumnWidth(2, usable / 5);
    const char *captions[] = {metric ? "Length (m)" : "Length (ft)", metric ? "Slope (m/m)" : "Slope (ft/ft)",
                              "Roughness", "Percent of subbasin area", "Minimum number of distance steps"};
    // Column 0 holds read-only captions; the planes' values go in columns 1 and 2.
    for (int r = 0; r < 5; ++r) {
        table_->setCellText(r, 0, QString::fromUtf8(captions[r]));
        table_->setCellReadOnly(r, 0, 1);
    }
    bindButtons("beKWFPOKButton", "beKWFPApplyButton", "beKWFPCancelButton");
    commandSpace()->bindItems();
}

// True when a kinematic wave transform exists, either the subbasin's own or a pending one.
bool FlowPlanesEditor::hasPart(Subbasin &s) const { return kinematicWaveOf(s) != nullptr; }

void FlowPlanesEditor::fillPart(Subbasin &s) {
    KinematicWaveTransform *kw = kinematicWaveOf(s);
    // Plane p is shown in column p, one row per text.
    for (int p = 1; p <= 2; ++p) {
        KinematicWavePlane plane;
        kw->getPlane(p, plane);
        const PlaneTexts texts = planeTexts(plane);
        for (int r = 0; r < 5; ++r)
            table_->setCell(r, p, texts[static_cast<std::size_t>(r)], r, planesFieldHelp);
    }
}

bool FlowPlanesEditor::isModified() const { return cellsModified(table_, 1, 2) || QorDialog::isModified(); }

int FlowPlanesEditor::checkPart(Subbasin &) {
    if (table_->isEditing())
        table_->endEdit();
    // Rows 0 to 3 are checked against their parameter codes; row 4 must hold a whole number.
    const char *captions[] = {"Length", "Slope", "Roughness", "Percent of Subbasin Area"};
    const int codes[] = {kKwLengthCode, kKwSlopeCode, kKwRoughnessCode, kKwPercentCode};
    // Plane 1 is checked completely before plane 2, and the first refusal returns.
    for (int p = 1; p <= 2; ++p) {
        const std::string plane = "Plane " + std::to_string(p) + " ";
        for (int r = 0; r < 4; ++r)
            if (const int refused = checkCell(table_, r, p, codes[r], "Invalid value for " + plane + captions[r]))
                return refused;
        if (const int refused = checkWholeCell(table_, 4, p, "Invalid value for " + plane + "Distance Steps"))
            return refused;
    }
    return 0;
}

void FlowPlanesEditor::writePart(Subbasin &s) {
    if (table_->isEditing())
        table_->endEdit();
    KinematicWaveTransform *kw = kinematicWaveOf(s);
    for (int p = 1; p <= 2; ++p) {
        PlaneTexts texts;
        for (int r = 0; r < 5; ++r)
            texts[static_cast<std::size_t>(r)] = table_->cellText(r, p, 1);
        // planeFromTexts fills defined, which is handed to setPlane together with the plane.
        int defined = 0;
        const KinematicWavePlane plane = planeFromTexts(texts, p, defined);
        kw->setPlane(p, plane, defined);
    }
    table_->redrawAll();
}

// ---- openers ----

namespace {

// The editor type is made only when no editor of this dialog and subbasin is already open.
template <class Editor> SubbasinPartEditor *openPart(const char *dialog, const std::string &name, QWidget *owner) {
    return openPartEditor(dialog, name, owner, [] { return new Editor; });
}

} // namespace

SubbasinPartEditor *openPartEditor(const char *dialog, const std::string &name, QWidget *owner,
                                   const std::function<SubbasinPartEditor *()> &make) {
    // An editor already open for this dialog and subbasin is shown and raised instead of making a
    // second one.
    if (QorDialog *open = findOpenDialog(dialog, name, 0)) {
        open->show();
        open->raise();
        return qobject_cast<SubbasinPartEditor *>(open);
    }
    SubbasinPartEditor *editor = make();
    editor->setSubbasin(name);
    // A subbasin that is missing or lacks the part gets no editor: the new one is deleted and null
    // returned.
    if (!editor->subbasin()) {
        delete editor;
        return nullptr;
    }
    // Made a dependent of the owner only when the owner is a QorDialog.
    if (auto *o = qobject_cast<QorDialog *>(owner))
        o->addDependent(editor);
    editor->open();
    centreOver(editor, nullptr);
    return editor;
}

SubbasinPartEditor *openRecoveryRates(const std::string &subbasin, QWidget *owner) {
    return openPart<RecoveryRatesEditor>("beDeficitRecoveryDialog", subbasin, owner);
}

SubbasinPartEditor *openFlowPlanes(const std::string &subbasin, QWidget *owner) {
    return openPart<FlowPlanesEditor>("beKWFPDialog", subbasin, owner);
}

} // namespace tal::basined
