// The time-series table base.
#include "tal/results/TSSummary.h"

#include "tal/basin/BasinManager.h"
#include "tal/core/UnitValue.h"
#include "tal/project/Project.h"
#include "tal/project/RunSummary.h"
#include "tal/results/ResultResources.h"
#include "tal/widgets/TalOptionMenu.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace tal {

// Keeps the name of the print layout that print hands to its job.
TSSummary::TSSummary(const std::string &printLayout) : printLayout_(printLayout) {}

TSSummary::~TSSummary() = default;

// The table view is registered under "TSTable" before the layout loads so that the layout's item
// of that name is this view. A failed load returns false with nothing else set up.
bool TSSummary::setUp(const std::string &dialogName) {
    auto *view = new ResultTableView(this);
    view->setObjectName(QStringLiteral("TSTable"));
    registerItemForLoad(QStringLiteral("TSTable"), view);
    if (!loadInit(QStringLiteral("TalSummaryDictionary"), QString::fromStdString(dialogName)))
        return false;
    setDestroyOnClose(true);
    setUpTable();
    setCategoryFlags(kCategoryBasin);
    return true;
}

// Captures the watch, unit system and title before refresh, because fillHeader and
// setWindowTitleFor read them.
void TSSummary::setUpTable() {
    watch_ = watchFor(this);
    unitSystem_ = basinUnitSystem();
    title_ = title();
    table_ = qobject_cast<ResultTableView *>(findItem(QStringLiteral("TSTable")));
    elementMenu_ = qobject_cast<TalControlOptionMenu *>(findItem(QStringLiteral("ControlMenu")));
    if (elementMenu_)
        connect(elementMenu_, &QComboBox::activated, this, [this](int index) {
            if (elementMenu_)
                selectElement(elementMenu_->textAt(index));
        });
    refresh();
}

// The header fills the values and column lists that setupColumns and writeValues then use.
void TSSummary::refresh() {
    fillHeader();
    setupColumns();
    writeValues();
}

void TSSummary::fillHeader() {
    if (watch_)
        watch_->putRunHeader(values_.texts);
    // Registers the table under the same key that the printer looks up.
    if (table_)
        values_.tables["TSTable"] = table_.data();
    // Cleared on every refresh so that repeated refreshes do not append the headings again.
    observedColumns_.clear();
    stageColumns_.clear();
    loadColumnSet("talOHColumns", "talOHEnglishColumns", "talOHMetricColumns", observedColumns_);
    loadColumnSet("talElevColumns", "talElevEnglishColumns", "talElevMetricColumns",
                  stageColumns_);
    if (elementMenu_)
        updateElementMenu();
}

void TSSummary::loadColumnSet(const std::string &group, const std::string &english,
                              const std::string &metric, std::vector<std::string> &into) {
    // Appends the headings of the group's list, taking the English or the metric list name
    // according to the unit system.
    for (std::string &heading : loadColumnList(group, byUnitSystem(unitSystem_, english, metric)))
        into.push_back(std::move(heading));
}

// The kind columns come first, followed by the observed columns and then the stage columns, each
// set only when its flag is on.
std::vector<std::string> TSSummary::shownHeadings() const {
    std::vector<std::string> headings = kindColumns_;
    if (observed_)
        headings.insert(headings.end(), observedColumns_.begin(), observedColumns_.end());
    if (stage_)
        headings.insert(headings.end(), stageColumns_.begin(), stageColumns_.end());
    return headings;
}

void TSSummary::setupColumns() {}

void TSSummary::fillElementMenu(const std::vector<std::string> &names,
                                const std::string &current) {
    if (!elementMenu_)
        return;
    // Signals are blocked so that rebuilding the menu does not call selectElement.
    const QSignalBlocker quiet(elementMenu_);
    elementMenu_->clear();
    for (const std::string &name : names)
        elementMenu_->addItem(name);
    // When no name matches, nothing is selected; when several names match, the last one wins.
    elementMenu_->setCurrentIndex(-1);
    for (int i = 0; i < static_cast<int>(names.size()); ++i)
        if (names[static_cast<std::size_t>(i)] == current)
            elementMenu_->setCurrentIndex(i);
}

void TSSummary::writeValues() {
    for (const auto &[key, text] : values_.texts)
        if (!text.empty())
            setItemValue(findItem(QString::fromStdString(key)), QString::fromStdString(text));
}

void TSSummary::setWindowTitleFor(const std::string &name) {
    setTitle(title_ + name + (watch_ ? watch_->titleSuffix() : std::string()));
}

void TSSummary::open() {
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
    // The window counts as opened once, until close clears the flag.
    if (!counted_) {
        counted_ = true;
        countResultWindowOpened();
    }
    QorDialog::open();
    // The columns share the width the table has now that it is shown.
    setupColumns();
}

void TSSummary::close() {
    if (counted_) {
        counted_ = false;
        countResultWindowClosed();
    }
    QorDialog::close();
}

void TSSummary::print() {
    SummaryPrinter job(printLayout_);
    // The job only points at the values, so they must stay alive for the whole print, which the
    // local job guarantees.
    job.setValues(&values_);
    job.spare = 24;
    printStatus_ = job.print();
    printError_ = job.error();
}

} // namespace tal
