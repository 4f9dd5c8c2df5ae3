// The trial results: how the current trial's simulated flow at its location fits the observed
// flow, as volume (or depth), peak, time of peak and time of the centre of mass.
#include "tal/optwindows/OptimizerPrint.h"
#include "tal/optwindows/OptimizerWindows.h"

#include "tal/basin/ElementResults.h"
#include "tal/basin/HydrologicElement.h"
#include "tal/core/UnitValue.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

namespace tal {

namespace {

OpResultsDialog *resultsOf(const plat::kit::CommandContext &c) {
    return qobject_cast<OpResultsDialog *>(commandDialog(c));
}

// Simulated minus observed as hours and minutes, minus sign first.
std::string spanText(const DateTime &simulated, const DateTime &observed) {
    if (!simulated.isDefined() || !observed.isDefined())
        return std::string();
    return (simulated - observed).text();
}

std::string timeText(const DateTime &t) {
    return t.isDefined() ? t.dateTimeText(kDateStyleLog) : std::string();
}

} // namespace

// Shows the fit for the trial that is current when the dialog is built. trial_ keeps that trial
// until it or the manager goes away, even if another trial becomes current.
OpResultsDialog::OpResultsDialog(QWidget *leader, OptimizationManager *manager)
    : QorDialog(leader) {
    loadInit(QStringLiteral("OptimizerDictionary"), QStringLiteral("opResultsDialog"));
    setDestroyOnClose(true);
    setCategoryFlags(kCategoryOptimizer);
    table_ = qobject_cast<QTableWidget *>(findItem(QStringLiteral("opResultsTable")));
    table_->setRowCount(4);
    table_->setColumnCount(4);
    table_->setVerticalHeaderLabels({QStringLiteral("Simulated"), QStringLiteral("Observed"),
                                     QStringLiteral("Difference"),
                                     QStringLiteral("Percent Difference")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    watch_ = std::make_unique<ManagerWatch>(manager);
    trial_ = manager ? manager->currentTrial() : nullptr;
    // A window of a trial closes with the trial.
    watch_->onClosing = [this](BasinOptimizer *trial) {
        // Closing any other trial is ignored; only this dialog's own trial closes it.
        if (trial == trial_) {
            trial_ = nullptr;
            QorDialog::close();
        }
    };
    watch_->onGone = [this] {
        trial_ = nullptr;
        QorDialog::close();
    };
    for (const char *name : {"VolAsDepth", "VolAsVolume"})
        if (auto *toggle = qobject_cast<QAbstractButton *>(findItem(QString::fromUtf8(name))))
            connect(toggle, &QAbstractButton::toggled, this, [this](bool on) {
                if (on)
                    fill();
            });
    if (auto *depth = qobject_cast<QAbstractButton *>(findItem(QStringLiteral("VolAsDepth"))))
        depth->setChecked(true);
    if (plat::kit::CommandSpace *space = commandSpace()) {
        static const plat::kit::CommandEntry table[] = {
            {"opResultsCancelButton",
             [](const QString &, plat::kit::CommandContext &c) {
                 if (OpResultsDialog *d = resultsOf(c))
                     d->close();
                 return 1;
             }},
            {nullptr, nullptr}};
        space->addDictionary(makeCommandDict(table));
    }
}

OpResultsDialog::~OpResultsDialog() = default;

void OpResultsDialog::setupTable(bool asVolume, int unitSystem) {
    // A unitSystem of 1 gives English labels; any other value gives metric ones. The fields and
    // table are emptied first, so a fill that stops early, with no trial, shows blanks.
    const bool english = unitSystem == 1;
    for (const char *name : {"opResultsStartDateText", "opResultsStartTimeText", "opResultsEndDateText",
                             "opResultsEndTimeText", "opResultsFuncTypeText", "opResultsFuncValueText"})
        if (auto *item = qobject_cast<QLineEdit *>(findItem(QString::fromUtf8(name))))
            item->clear();
    table_->clearContents();
    table_->setHorizontalHeaderLabels(
        {QString::fromUtf8(asVolume ? (english ? "Volume\n(ac-ft)" : "Volume\n(K cu m)")
                                    : (english ? "Volume\n(Inches)" : "Volume\n(mm)")),
         QString::fromUtf8(english ? "Peak Flow\n(cfs)" : "Peak Flow\n(cms)"),
         QStringLiteral("Time of Peak"), QStringLiteral("Time of\nCenter of Mass")});
    if (auto *depth = qobject_cast<QAbstractButton *>(findItem(QStringLiteral("VolAsDepth"))))
        depth->setText(QString::fromUtf8(english ? "Inches" : "mm"));
    if (auto *volume = qobject_cast<QAbstractButton *>(findItem(QStringLiteral("VolAsVolume"))))
        volume->setText(QString::fromUtf8(english ? "Acre-ft" : "K cu m"));
    // Each volume label is padded to 7 characters ("K cu m " and "mm     " included), so the
    // printed columns line up.
    values_["VolLabel"] = asVolume ? (english ? "Acre-ft" : "K cu m ") : (english ? "Inches " : "mm     ");
    values_["PeakLabel"] = english ? "cfs" : "cms";
    // a is 20% of the table width, with floors on every size. For example, 700 gives a = 140, so
    // the header is 151 and the columns 121, 121, 151 and 151. 500 gives a = 100, where the floors
    // apply: header 120, columns 90, 90, 150 and 150.
    const int a = static_cast<int>(table_->width() * 0.2);
    table_->verticalHeader()->setFixedWidth(std::max(a + 11, 120));
    table_->setColumnWidth(0, std::max(a - 19, 90));
    table_->setColumnWidth(1, std::max(a - 19, 90));
    table_->setColumnWidth(2, std::max(a + 11, 150));
    table_->setColumnWidth(3, std::max(a + 11, 150));
}

void OpResultsDialog::fill() {
    auto *volume = qobject_cast<QAbstractButton *>(findItem(QStringLiteral("VolAsVolume")));
    // With no volume button found, volumes show as depth.
    const bool asVolume = volume && volume->isChecked();
    setupTable(asVolume, basinUnitSystem());
    HydrologicElement *location = trial_ ? trial_->location() : nullptr;
    // Returns only after setupTable has run, so without a trial the units and widths are set and
    // every value is blank.
    if (!trial_)
        return;
    auto put = [this](const char *item, const char *key, const std::string &text) {
        setItemValue(findItem(QString::fromUtf8(item)), QString::fromStdString(text));
        values_[key] = text;
    };
    put("opResultsStartDateText", "StartDate", trial_->startTime().dateText(kDateStyleDayMonthYear));
    put("opResultsStartTimeText", "StartTime", trial_->startTime().timeText());
    put("opResultsEndDateText", "EndDate", trial_->endTime().dateText(kDateStyleDayMonthYear));
    put("opResultsEndTimeText", "EndTime", trial_->endTime().timeText());
    put("opResultsFuncTypeText", "Type",
        trial_->objectiveFunction() ? trial_->objectiveFunction()->kindName() : std::string());
    const PrecisionNumber &value = trial_->objectiveFunctionValue();
    if (value.isDefined())
        put("opResultsFuncValueText", "Value", QString::asprintf("%.3f", value.value()).toStdString());

    FlowSummary simulated;
    ObservedFlowSummary observed;
    if (location) {
        getOutflowSummary(*location, simulated);
        getObservedFlowSummary(*location, observed);
    }
    const PrecisionNumber simVolume = asVolume ? simulated.volume : simulated.depth;
    // The toggle picks the pair of figures compared: volume with observed volume, or depth with
    // observed depth. A difference exists only when both are defined.
    const PrecisionNumber obsVolume = asVolume ? observed.observedVolume : observed.observedDepth;
    const PrecisionNumber diffVolume =
        simVolume.isDefined() && obsVolume.isDefined() ? simVolume - obsVolume : PrecisionNumber();
    const bool peaks = simulated.peak.isDefined() && observed.peak.isDefined();
    const PrecisionNumber diffPeak = peaks ? simulated.peak - observed.peak : PrecisionNumber();
    // A percent is given only when the observed value is above zero; zero or a negative value
    // leaves the cell blank. For example, simulated 110 and observed 100 give a difference of 10,
    // which is 10%.
    const PrecisionNumber pctVolume = diffVolume.isDefined() && obsVolume.value() > 0
                                          ? diffVolume / obsVolume * 100.0
                                          : PrecisionNumber();
    const PrecisionNumber pctPeak = peaks && observed.peak.value() > 0
                                        ? diffPeak / observed.peak * 100.0
                                        : PrecisionNumber();
    struct Cell {
        int row, column;
        std::string text;
        const char *key;
        int width, mode;
    };
    // Rows are simulated, observed, difference and percent. The two time columns have no percent,
    // so those cells are empty. Width and mode pad only the copy kept for printing; the screen
    // shows the text unpadded.
    const Cell cells[] = {
        {0, 0, simVolume.text(), "SimVol", 12, 1},
        {0, 1, simulated.peak.text(), "SimPeak", 12, 1},
        {0, 2, timeText(simulated.timeOfPeak), "SimTime", 18, 2},
        {0, 3, timeText(simulated.centroidTime), "SimCenter", 18, 2},
        {1, 0, obsVolume.text(), "ObsVol", 12, 1},
        {1, 1, observed.peak.text(), "ObsPeak", 12, 1},
        {1, 2, timeText(observed.timeOfPeak), "ObsTime", 18, 2},
        {1, 3, timeText(observed.centroidTime), "ObsCenter", 18, 2},
        {2, 0, diffVolume.text(), "DiffVol", 12, 1},
        {2, 1, diffPeak.text(), "DiffPeak", 12, 1},
        {2, 2, spanText(simulated.timeOfPeak, observed.timeOfPeak), "DiffTime", 18, 1},
        {2, 3, spanText(simulated.centroidTime, observed.centroidTime), "DiffCenter", 18, 1},
        {3, 0, pctVolume.text(), "PctVol", 12, 1},
        {3, 1, pctPeak.text(), "PctPeak", 12, 1},
        {3, 2, std::string(), "PctTime", 18, 1},
        {3, 3, std::string(), "PctCenter", 18, 1},
    };
    for (const Cell &c : cells) {
        auto *item = new QTableWidgetItem(QString::fromStdString(c.text));
        item->setTextAlignment(Qt::AlignCenter);
        table_->setItem(c.row, c.column, item);
        // Only the copy stored in values_ is padded; the table cell keeps the plain text.
        std::string padded = c.text;
        padText(padded, c.width, c.mode);
        values_[c.key] = padded;
    }
}

void OpResultsDialog::open() {
    OptimizationManager *m = watch_ ? watch_->manager() : nullptr;
    // Fills from trial_, while the title and location come from the manager's current trial entry
    // at the time of opening.
    fill();
    TrialEntry *entry = m ? m->currentTrialEntry() : nullptr;
    if (entry) {
        setTitle("TAL * Trial Results for " + entry->run + ", Trial " + std::to_string(entry->number));
        values_["RunID"] = entry->run;
        values_["Trial"] = std::to_string(entry->number);
        values_["Location"] = entry->location;
        if (auto *box = qobject_cast<QGroupBox *>(findItem(QStringLiteral("opResultsBoxItem"))))
            box->setTitle(QString::fromStdString("Objective Function at " + entry->location));
    }
    QorDialog::open();
}

void OpResultsDialog::close() {
    watch_.reset();
    QorDialog::close();
}

void OpResultsDialog::print() {
    // Prints values_ as the last fill and open left them.
    SummaryValues values;
    values.texts = values_;
    printOptimizerSummary("talPrintTrialSummary", values, this);
}

} // namespace tal
