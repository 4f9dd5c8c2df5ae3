// The global summary window.
#include "tal/results/GlobalSummary.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/ElementResults.h"
#include "tal/core/MissingValue.h"
#include "tal/results/ResultResources.h"

namespace tal {

namespace {

// This gives an empty list when there is no watch or no basin.
std::vector<SummaryRow> summaryRows(ResultsWatch *watch) {
    std::vector<SummaryRow> rows;
    if (BasinManager *basin = watch ? watch->basin() : nullptr)
        getSummaryTable(*basin, rows);
    return rows;
}

} // namespace

GlobalSummary::GlobalSummary() : TSSummary("talPrintGlobalSummary") {
    // The model exists before setUp runs, since setupColumns resets it without checking.
    model_ = new TextTableModel(this);
    setUp("talGlobalSummary");
}

void GlobalSummary::fillHeader() {
    stage_ = 0;
    // The stage column set is chosen when any row has a defined peak stage; the scan stops at the
    // first such row.
    for (const SummaryRow &row : summaryRows(watch_.get()))
        if (row.peakStage.isDefined()) {
            stage_ = 1;
            break;
        }
    kindColumns_ = loadColumnList(
        "talGlobalSummaryColumns",
        stage_ ? byUnitSystem(unitSystem_, "talGlobalWithStageEnglishColumns",
                              "talGlobalWithStageMetricColumns")
               : byUnitSystem(unitSystem_, "talGlobalSummaryEnglishColumns",
                              "talGlobalSummaryMetricColumns"));
    TSSummary::fillHeader();
}

void GlobalSummary::setupColumns() {
    if (table_ && table_->resultModel() != model_)
        table_->setResultModel(model_);
    std::vector<std::vector<std::string>> cells;
    for (const SummaryRow &row : summaryRows(watch_.get())) {
        // The cells follow the chosen column list: name, peak flow, an optional peak stage, time
        // of peak, volume and drainage area.
        std::vector<std::string> line{row.name, row.peakFlow.text()};
        if (stage_)
            line.push_back(row.peakStage.text());
        line.push_back(summaryDateTimeText(row.timeOfPeak));
        line.push_back(row.volume.text());
        PrecisionNumber area = row.drainageArea;
        if (area.isDefined())
            area.setDecimals(3);
        line.push_back(area.text());
        cells.push_back(std::move(line));
    }
    model_->reset(kindColumns_, std::move(cells));
    if (!table_)
        return;
    const int n = stage_ ? 6 : 5;
    // For example, a width of 624 with no stage gives b = 120 and widths of 146, 110, 144, 100 and
    // 100. Each width is raised to at least 40.
    const int b = (table_->width() - 24) / n;
    std::vector<int> widths{b + 26, b - 10};
    if (stage_)
        widths.push_back(b - 10);
    widths.insert(widths.end(), {b + 24, b - 20, b - 20});
    // The loop stops at the model's column count, so a shorter model never indexes past its
    // columns.
    for (int c = 0; c < n && c < model_->columnCount(); ++c)
        table_->setColumnWidth(c, std::max(40, widths[static_cast<std::size_t>(c)]));
    table_->fitColumnWidths();
}

} // namespace tal
