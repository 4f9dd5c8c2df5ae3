// The time-series tables of the element kinds: reservoir, diversion, reach, source, sink,
// subbasin (with gridded subbasins) and junction. Each asks its element for the series of its
// kind and shows them through a model that reads the record the window owns.
#pragma once

#include "tal/results/TSSummary.h"

#include <memory>
#include <string>
#include <vector>

namespace tal {

class HydrologicElement;

class ElementTSSummary : public TSSummary {
    Q_OBJECT
public:
    // What distinguishes a kind: its window, column set and the kinds its menu lists.
    struct Kind {
        const char *dialog;
        const char *columnGroup;
        const char *englishColumns;
        const char *metricColumns;
        int elementKind;
        int otherKind; // listed with it in the menu; 0 for none
    };

    ~ElementTSSummary() override;
    const std::string &elementName() const { return element_; }
    // 0 filled, -1 the element is not computed (or gone).
    int fillResult() const { return fillResult_; }
    SeriesTableModel *seriesModel() const { return model_; }
    // The element's results graph for the run the table shows (the window's Graph button).
    void graph() override;

protected:
    ElementTSSummary(const std::string &element, const Kind &kind);
    void setUpTable() override;
    void fillHeader() override;
    void setupColumns() override;
    void updateElementMenu() override;
    void selectElement(const std::string &name) override;

    // Fills the window's record from the element: 0, or -1 when it is not computed. Sets the
    // rows, times, observed and stage members.
    virtual int fill(HydrologicElement &element) = 0;
    // The kind's value columns, from the third column on.
    virtual void kindColumns(std::vector<SeriesColumn> &columns) const = 0;
    virtual std::vector<std::string> headings() const { return shownHeadings(); }
    virtual void adjustColumns() {}
    void refill();
    // Points the shared columns (times, observed flow, residuals, stage) at a filled record.
    void takeSeries(int rows, const DateTimeArray &times, int observed,
                    const PrecisionNumberArray &observedValues,
                    const PrecisionNumberArray &residuals, int stage,
                    const PrecisionNumberArray &stageValues);

    std::string element_;
    const Kind &kind_;
    int fillResult_ = -1;
    int rows_ = 0;
    const DateTimeArray *times_ = nullptr;
    const PrecisionNumberArray *observedValues_ = nullptr;
    const PrecisionNumberArray *residuals_ = nullptr;
    const PrecisionNumberArray *stageValues_ = nullptr;
    SeriesTableModel *model_ = nullptr;
};

struct ReservoirSeriesTable;
struct DiversionSeriesTable;
struct ReachSeriesTable;
struct SubbasinSeriesTable;
struct HydrographData;
struct InflowHydrographData;

class ReservoirTSSummary : public ElementTSSummary {
    Q_OBJECT
public:
    explicit ReservoirTSSummary(const std::string &element);
    ~ReservoirTSSummary() override;

protected:
    int fill(HydrologicElement &element) override;
    void kindColumns(std::vector<SeriesColumn> &columns) const override;
    void adjustColumns() override;

private:
    std::unique_ptr<ReservoirSeriesTable> record_;
    int storageOutflow_ = 0;
};

class DiversionTSSummary : public ElementTSSummary {
    Q_OBJECT
public:
    explicit DiversionTSSummary(const std::string &element);
    ~DiversionTSSummary() override;

protected:
    int fill(HydrologicElement &element) override;
    void kindColumns(std::vector<SeriesColumn> &columns) const override;

private:
    std::unique_ptr<DiversionSeriesTable> record_;
};

class ReachTSSummary : public ElementTSSummary {
    Q_OBJECT
public:
    explicit ReachTSSummary(const std::string &element);
    ~ReachTSSummary() override;

protected:
    int fill(HydrologicElement &element) override;
    void kindColumns(std::vector<SeriesColumn> &columns) const override;

private:
    std::unique_ptr<ReachSeriesTable> record_;
};

// Sources and sinks show their outflow.
class OutflowTSSummary : public ElementTSSummary {
    Q_OBJECT
public:
    ~OutflowTSSummary() override;

protected:
    OutflowTSSummary(const std::string &element, const Kind &kind);
    int fill(HydrologicElement &element) override;
    void kindColumns(std::vector<SeriesColumn> &columns) const override;

private:
    std::unique_ptr<HydrographData> record_;
};

class SourceTSSummary : public OutflowTSSummary {
    Q_OBJECT
public:
    explicit SourceTSSummary(const std::string &element);
};

class SinkTSSummary : public OutflowTSSummary {
    Q_OBJECT
public:
    explicit SinkTSSummary(const std::string &element);
};

class SubbasinTSSummary : public ElementTSSummary {
    Q_OBJECT
public:
    explicit SubbasinTSSummary(const std::string &element);
    ~SubbasinTSSummary() override;

protected:
    int fill(HydrologicElement &element) override;
    void kindColumns(std::vector<SeriesColumn> &columns) const override;
    void adjustColumns() override;

private:
    std::unique_ptr<SubbasinSeriesTable> record_;
};

// One inflow column per upstream element, headed by the element's name.
class JunctionTSSummary : public ElementTSSummary {
    Q_OBJECT
public:
    explicit JunctionTSSummary(const std::string &element);
    ~JunctionTSSummary() override;
    int upstreamCount() const;

protected:
    int fill(HydrologicElement &element) override;
    void kindColumns(std::vector<SeriesColumn> &columns) const override;
    std::vector<std::string> headings() const override;

private:
    std::unique_ptr<InflowHydrographData> record_;
};

} // namespace tal
