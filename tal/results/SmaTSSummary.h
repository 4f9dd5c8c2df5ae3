// The soil-moisture-accounting time-series table: for one subbasin with the soil-moisture
// loss at a time, its precipitation, excess, storages and flows step by step, in the standard
// layout or in the user-defined one that the configuration dialog chooses; and that dialog.
#pragma once

#include "tal/basin/SmaSeriesTableOptions.h"
#include "tal/results/TSSummary.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace tal {

class Subbasin;

// The series of one subbasin, in the order precipitation, surface excess, canopy overflow,
// soil infiltration, percolation to groundwater 1 and 2, deep percolation, groundwater 1 and
// 2 outflow, canopy, surface, soil, groundwater 1 and 2 storage, canopy, surface and soil
// evapotranspiration, total evapotranspiration. Every array has one entry per row; flows start
// one row after the storages (their first row is empty).
struct SmaSeriesRecord {
    static constexpr int kSeriesCount = 18;
    int rows = 0;
    DateTimeArray times;
    std::array<PrecisionNumberArray, kSeriesCount> series;
};

// 0 filled, -1 (nothing filled) when the subbasin has no soil-moisture loss or is not computed.
int getSoilMoistureState(Subbasin &subbasin, SmaSeriesRecord &record);

class SmaTSSummary : public TSSummary {
    Q_OBJECT
public:
    SmaTSSummary();
    ~SmaTSSummary() override;

    const std::string &currentSubbasin() const { return current_; }
    int fetchResult() const { return fetch_; }
    int standardLayout() const { return standard_; }
    void setStandardLayout(int standard);
    // Opens the configuration dialog for this window, or raises the open one.
    void configure();
    SeriesTableModel *seriesModel() const { return model_; }
    // The subbasins of the basin model with the soil-moisture loss, in element order.
    std::vector<std::string> smaSubbasins() const;
    void setupColumns() override;

protected:
    void fillHeader() override;
    void updateElementMenu() override;
    void selectElement(const std::string &name) override;

private:
    void fetch();
    std::string current_;
    int fetch_ = -1;
    int standard_ = 1;
    std::unique_ptr<SmaSeriesRecord> record_;
    SeriesTableModel *model_ = nullptr;
};

// The show flags of the user-defined layout, edited as toggles; OK makes them the program's.
class SmaTSSummaryConfig : public QorDialog {
    Q_OBJECT
public:
    explicit SmaTSSummaryConfig(SmaTSSummary *table);
    void open() override;
    void close() override;
    void ok();
    void cancel();
    void reset();

private:
    void showFlags(const SmaTSSummaryOptions &flags);
    QPointer<SmaTSSummary> table_;
    bool counted_ = false;
};

} // namespace tal
