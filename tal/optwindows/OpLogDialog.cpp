// The parameter summary across trials: how one optimised parameter of one element came out in
// every trial with results at a location, and a value applied to a basin model.
#include "tal/optwindows/OptimizerPrint.h"
#include "tal/optwindows/OptimizerWindows.h"

#include "tal/basin/ElementObserver.h"
#include "tal/basin/HydrologicElement.h"
#include "tal/core/Messages.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TalTextitem.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QTableWidget>

#include <cstdio>

namespace tal {

namespace {

// Returns the log dialog behind a command context, or null when the context holds another kind of
// dialog.
OpLogDialog *logOf(const plat::kit::CommandContext &c) {
    return qobject_cast<OpLogDialog *>(commandDialog(c));
}

// The four value fields that clearValues empties together. The first three show summary figures
// and are set read-only in the constructor; the last holds the value the user types for
// applyValue.
const char *const kValueItems[] = {"opLogAvgValueText", "opLogMinValueText", "opLogMaxValueText",
                                   "opLogNewValueText"};

} // namespace

// Refills the table when the shown element of the current trial finishes a compute.
class OpLogDialog::ElementWatch : public ElementObserver {
public:
    // Keeps a raw pointer to the dialog and refills its table after every compute of the element.
    // The dialog resets the watch before it closes, before the trial closes and in clearValues, so
    // the watch never outlives either side.
    ElementWatch(HydrologicElement *element, OpLogDialog *dialog)
        : ElementObserver(element), dialog_(dialog) {}
    // The int argument is ignored, so every finished compute refills the table the same way.
    void computeFinished(int) override { dialog_->fillTable(); }

private:
    OpLogDialog *dialog_;
};

OpLogDialog::OpLogDialog(QWidget *leader, OptimizationManager *manager) : QorDialog(leader) {
    location_ = newTalComboboxPopdown(this, QStringLiteral("opLogLocationPopdown"));
    element_ = newTalComboboxPopdown(this, QStringLiteral("opLogElementPopdown"));
    parameter_ = newTalComboboxPopdown(this, QStringLiteral("opLogParamPopdown"));
    basin_ = newTalComboboxPopdown(this, QStringLiteral("opLogBasinPopdown"));
    newTalTextitem(this, QStringLiteral("opLogNewValueText"));
    loadInit(QStringLiteral("OptimizerDictionary"), QStringLiteral("opLogDialog"));
    setDestroyOnClose(true);
    setCategoryFlags(kCategoryOptimizer);
    table_ = qobject_cast<QTableWidget *>(findItem(QStringLiteral("opLogTable")));
    // Ten columns, matching the ten texts fillTable builds for each row and the ten widths in
    // setColumnWidths.
    table_->setColumnCount(10);
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Trial ID"), QStringLiteral("Start Date"), QStringLiteral("Start Time"),
         QStringLiteral("End Date"), QStringLiteral("End Time"), QStringLiteral("Initial\nValue"),
         QStringLiteral("Optimized\nValue"), QStringLiteral("Objective\nFunction"),
         QStringLiteral("Volume\nDifference"), QStringLiteral("Peak Flow\nDifference")});
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    watch_ = std::make_unique<ManagerWatch>(manager);
    // A change in the trial list or in the current trial rebuilds the table for the location,
    // element and parameter still chosen.
    watch_->onTrials = [this] { fillTable(); };
    watch_->onCurrent = [this] { fillTable(); };
    // The element watched belongs to a trial: let go of it before the trial goes.
    watch_->onClosing = [this](BasinOptimizer *) { elementWatch_.reset(); };
    // Drops the element watch first, then calls the base close by its qualified name, so
    // OpLogDialog::close is not run for a manager that is gone.
    watch_->onGone = [this] {
        elementWatch_.reset();
        QorDialog::close();
    };
    connect(location_, &QComboBox::activated, this, [this](int) {
        // activated fires even when the same entry is picked again. Comparing with lastLocation_
        // refills elements only on a real change, since a refill clears the element, parameter and
        // values.
        if (location_->selectedText() != lastLocation_) {
            lastLocation_ = location_->selectedText();
            fillElements();
        }
    });
    // The combos form a chain: picking an element lists its parameters, and picking a parameter or
    // basin shows the summary and table.
    connect(element_, &QComboBox::activated, this, [this](int) { fillParameters(); });
    connect(parameter_, &QComboBox::activated, this, [this](int) { showParameter(); });
    connect(basin_, &QComboBox::activated, this, [this](int) { showParameter(); });
    if (auto *expanded = qobject_cast<QCheckBox *>(findItem(QStringLiteral("opLogExpandedTable"))))
        connect(expanded, &QCheckBox::toggled, this, [this](bool) { setColumnWidths(); });
    // The three summary figures are read-only. The new-value field stays editable for applyValue.
    for (const char *name : {"opLogAvgValueText", "opLogMinValueText", "opLogMaxValueText"})
        if (auto *item = qobject_cast<QLineEdit *>(findItem(QString::fromUtf8(name))))
            item->setReadOnly(true);
    if (plat::kit::CommandSpace *space = commandSpace()) {
        static const plat::kit::CommandEntry table[] = {
            {"opLogApplyCmd",
             [](const QString &, plat::kit::CommandContext &c) {
                 // applyValue returns 0 when a choice is missing or the text has no number, and
                 // only then is the note posted. The handler returns 1 in every case.
                 if (OpLogDialog *d = logOf(c); d && d->applyValue() == 0)
                     postMessage("Invalid Parameter Value.", kSeverityNote, kMessageNotice);
                 return 1;
             }},
            {"opLogCloseCmd",
             [](const QString &, plat::kit::CommandContext &c) {
                 if (OpLogDialog *d = logOf(c))
                     d->close();
                 return 1;
             }},
            {nullptr, nullptr}};
        space->addDictionary(makeCommandDict(table));
    }
}

OpLogDialog::~OpLogDialog() = default;

void OpLogDialog::open() {
    // Fills the location and element combos before the base open, and sets the column widths after
    // it.
    fillLocations();
    fillElements();
    clearValues();
    QorDialog::open();
    setColumnWidths();
}

void OpLogDialog::close() {
    // Releases the element watch before the manager watch, so a compute finishing later cannot
    // refill this table.
    elementWatch_.reset();
    watch_.reset();
    QorDialog::close();
}

void OpLogDialog::clearValues() {
    // Dropping the element watch here means every step of the chain that clears values also stops
    // refreshes from the old element, until showParameter sets a new watch.
    elementWatch_.reset();
    for (const char *name : kValueItems)
        setItemValue(findItem(QString::fromUtf8(name)), QString());
    if (auto *item = qobject_cast<QLineEdit *>(findItem(QStringLiteral("opLogNewValueText"))))
        item->clear();
}

void OpLogDialog::fillLocations() {
    clearValues();
    location_->clear();
    OptimizationManager *m = watch_ ? watch_->manager() : nullptr;
    if (!m)
        return;
    const std::vector<std::string> locations = m->trialList().locations();
    BasinOptimizer *trial = m->currentTrial();
    // Locations are listed only when the list has some and a current trial exists. Otherwise the
    // combo stays empty, which makes fillElements return at once.
    if (locations.empty() || !trial)
        return;
    location_->addItems(locations);
    // Preselects the current trial's location, or the manager's location when the trial has none.
    // Setting lastLocation_ as well keeps a later pick of the same entry from refilling the
    // elements.
    lastLocation_ = trial->location() ? trial->location()->name() : m->location();
    location_->selectText(lastLocation_);
}

void OpLogDialog::fillElements() {
    clearValues();
    element_->clear();
    OptimizationManager *m = watch_ ? watch_->manager() : nullptr;
    const std::string location = location_->selectedText();
    if (!m || location.empty())
        return;
    const std::vector<std::string> elements = m->trialList().components(location);
    if (elements.empty())
        return;
    element_->addItems(elements);
    // Leaves no element selected, so the user must pick one. That pick triggers fillParameters.
    // Clearing parameter and basin keeps an earlier location's choices from reaching
    // showParameter.
    element_->setCurrentIndex(-1);
    parameter_->clear();
    basin_->clear();
}

void OpLogDialog::fillParameters() {
    clearValues();
    parameter_->clear();
    OptimizationManager *m = watch_ ? watch_->manager() : nullptr;
    const std::string location = location_->selectedText();
    const std::string element = element_->selectedText();
    if (!m || location.empty() || element.empty())
        return;
    const std::vector<std::string> parameters = m->trialList().parameters(location, element);
    if (parameters.empty())
        return;
    parameter_->addItems(parameters);
    // Leaves no parameter selected; picking one triggers showParameter.
    parameter_->setCurrentIndex(-1);
}

void OpLogDialog::fillBasins() {
    basin_->clear();
    OptimizationManager *m = watch_ ? watch_->manager() : nullptr;
    // Basin models are offered only once a parameter is chosen, and the first one is preselected.
    if (!m || parameter_->selectedText().empty())
        return;
    const std::vector<std::string> &basins = m->trialList().basinModels();
    if (basins.empty())
        return;
    basin_->addItems(basins);
    basin_->setCurrentIndex(0);
}

void OpLogDialog::showParameter() {
    // Saves the basin choice before the combos are cleared and restores it after fillBasins lists
    // them again. This way a change of parameter keeps the same basin model.
    const std::string keepBasin = basin_->selectedText();
    clearValues();
    OptimizationManager *m = watch_ ? watch_->manager() : nullptr;
    const std::string location = location_->selectedText();
    const std::string element = element_->selectedText();
    const std::string parameter = parameter_->selectedText();
    if (!m || location.empty() || element.empty() || parameter.empty())
        return;
    TrialList &trials = m->trialList();
    const ParameterSummary *summary = trials.summary(location, element, parameter);
    // Watches the element only when the current trial has one by that name. Otherwise a finished
    // compute does not refresh the table.
    if (BasinOptimizer *trial = m->currentTrial())
        if (HydrologicElement *e = trial->element(element))
            elementWatch_ = std::make_unique<ElementWatch>(e, this);
    fillTable();
    if (summary) {
        PrecisionNumber mean, minimum, maximum;
        // Fills mean, minimum and maximum from the summary. The figures table holds references to
        // them, which stay valid only inside this block.
        trials.statistics(*summary, mean, minimum, maximum);
        const struct {
            const char *item;
            const PrecisionNumber &n;
        } figures[] = {{"opLogAvgValueText", mean},
                       {"opLogMinValueText", minimum},
                       {"opLogMaxValueText", maximum}};
        for (const auto &f : figures)
            setItemValue(findItem(QString::fromUtf8(f.item)), QString::fromStdString(f.n.text()));
    }
    fillBasins();
    if (!keepBasin.empty())
        basin_->selectText(keepBasin);
}

void OpLogDialog::fillTable() {
    OptimizationManager *m = watch_ ? watch_->manager() : nullptr;
    const std::string location = location_->selectedText();
    const std::string element = element_->selectedText();
    const std::string parameter = parameter_->selectedText();
    // Returns without clearing while any of the three choices is empty. The table is rebuilt only
    // when all three are chosen, and it stays empty when no results exist for that choice.
    if (!m || location.empty() || element.empty() || parameter.empty())
        return;
    table_->setRowCount(0);
    const std::vector<TrialResult> *results = m->trialList().trialResults(location, element, parameter);
    if (!results)
        return;
    table_->setRowCount(static_cast<int>(results->size()));
    for (int row = 0; row < static_cast<int>(results->size()); ++row) {
        const TrialResult &r = (*results)[static_cast<std::size_t>(row)];
        // The texts follow column order, with start date and time in 1–2 and end date and time in
        // 3–4. setColumnWidths hides columns by index, and printing places them by index.
        const std::string texts[] = {r.trialId,
                                     r.start.dateText(kDateStyleRecord),
                                     r.start.timeText(),
                                     r.end.dateText(kDateStyleRecord),
                                     r.end.timeText(),
                                     r.initialValue.text(),
                                     r.optimizedValue.text(),
                                     r.objectiveValue.text(),
                                     r.volumeDifference.text(),
                                     r.peakDifference.text()};
        for (int c = 0; c < 10; ++c) {
            auto *item = new QTableWidgetItem(QString::fromStdString(texts[c]));
            // The trial ID is left-aligned and every figure is centred.
            item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
            table_->setItem(row, c, item);
        }
    }
}

void OpLogDialog::setColumnWidths() {
    auto *toggle = qobject_cast<QCheckBox *>(findItem(QStringLiteral("opLogExpandedTable")));
    const bool expanded = toggle && toggle->isChecked();
    // The width has a floor of 600. Expanded widths add up to 11 shares (2 + 1.2 + 0.8 + 1.2 + 0.8
    // + 5 × 1). For example, 600 gives a = 576 / 11 − 1 = 51, making columns 102, 61, 40, 61, 40,
    // 51, 51, 51, 51, 51.
    const int w = std::max(table_->viewport()->width(), 600);
    if (expanded) {
        const int a = (w - 24) / 11 - 1;
        const int widths[] = {2 * a, static_cast<int>(1.2 * a), static_cast<int>(0.8 * a),
                              static_cast<int>(1.2 * a), static_cast<int>(0.8 * a), a, a, a, a, a};
        for (int c = 0; c < 10; ++c) {
            table_->setColumnHidden(c, false);
            table_->setColumnWidth(c, widths[c]);
        }
    } else {
        // Compact mode hides start time, end time and initial value. The seven columns left take 8
        // shares, with the trial ID at double width; for example, 600 gives a = 71, so the ID is
        // 142 and the others are 71.
        const int a = (w - 24) / 8 - 1;
        for (int c = 0; c < 10; ++c) {
            const bool hidden = c == 2 || c == 4 || c == 5;
            table_->setColumnHidden(c, hidden);
            if (!hidden)
                table_->setColumnWidth(c, c == 0 ? 2 * a : a);
        }
    }
}

int OpLogDialog::applyValue() {
    OptimizationManager *m = watch_ ? watch_->manager() : nullptr;
    const std::string element = element_->selectedText();
    const std::string parameter = parameter_->selectedText();
    const std::string basin = basin_->selectedText();
    if (element.empty() || parameter.empty() || basin.empty())
        return 0;
    auto *field = asTalTextitem(findItem(QStringLiteral("opLogNewValueText")));
    const std::string text = field ? field->text() : std::string();
    double number = 0.0;
    // The text must begin with something %lf can read. "abc" fails, while "2.5" and "3x" pass. The
    // text as typed, not the parsed number, goes to applyParameterValue.
    if (std::sscanf(text.c_str(), "%lf", &number) != 1)
        return 0;
    // Without a manager or a project, nothing is applied, yet the result is still 1 and no note is
    // shown.
    if (m && programProject()) {
        m->trialList().applyParameterValue(*programProject(), basin, element, parameter, text);
        // field cannot be null here, because a null field gives empty text, which fails the scan
        // above. The modified mark is cleared once the value is applied.
        field->setModified(0);
    }
    return 1;
}

void OpLogDialog::print() {
    SummaryValues values;
    // These keys, together with the three figures below, are the named texts the print template
    // fills.
    values.texts = {{"Location", location_->selectedText()},
                    {"Element", element_->selectedText()},
                    {"Parameter", parameter_->selectedText()}};
    const struct {
        const char *key, *item;
    } figures[] = {{"AvgValue", "opLogAvgValueText"},
                   {"MinValue", "opLogMinValueText"},
                   {"MaxValue", "opLogMaxValueText"}};
    for (const auto &f : figures)
        if (auto *item = qobject_cast<QLineEdit *>(findItem(QString::fromUtf8(f.item))))
            values.texts[f.key] = item->text().toStdString();
    // Every column prints, the hidden ones too: the print places the start and end by index.
    WidgetPrintTable table(table_, {}, true);
    values.tables["TSTable"] = &table;
    printOptimizerSummary("talPrintOpParameterSummary", values, this,
                          OptimizerPrintKind::TrialTable);
}

} // namespace tal
