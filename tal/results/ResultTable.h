// The tables of the result windows: Qt models that read each cell from the window's own series
// record when the view asks for it (a year of 15-minute values is never copied into cells),
// and the view that shows one and hands it to the printer.
#pragma once

#include "tal/core/DateTime.h"
#include "tal/core/PrecisionNumber.h"
#include "tal/results/SummaryPrinter.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <string>
#include <vector>

namespace tal {

class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultTableModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    virtual std::string cellText(int row, int column) const = 0;
    // A text as wide as the column's widest cell.
    virtual std::string widestText(int column) const = 0;
    const std::string &heading(int column) const;
    // Justification codes: 0 left, 1 right, anything else centred.
    int justify(int column) const;

protected:
    void setHeadings(std::vector<std::string> headings);
    std::vector<std::string> headings_;
};

// One column of a series table: values shown from row `offset` on (the rows before it are
// empty), or the date or time of each row.
struct SeriesColumn {
    enum Kind { Date, Time, Values };
    Kind kind = Values;
    const PrecisionNumberArray *values = nullptr;
    int offset = 0;
};

class SeriesTableModel : public ResultTableModel {
    Q_OBJECT
public:
    using ResultTableModel::ResultTableModel;
    // The arrays stay the caller's and must live until the next reset or clear.
    void reset(std::vector<std::string> headings, std::vector<SeriesColumn> columns,
               const DateTimeArray *times, int rows);
    void clear();
    void removeColumn(int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    std::string cellText(int row, int column) const override;
    std::string widestText(int column) const override;

private:
    const PrecisionNumber *number(int row, int column) const;
    std::vector<SeriesColumn> columns_;
    const DateTimeArray *times_ = nullptr;
    int rows_ = 0;
};

class TextTableModel : public ResultTableModel {
    Q_OBJECT
public:
    using ResultTableModel::ResultTableModel;
    void reset(std::vector<std::string> headings, std::vector<std::vector<std::string>> rows);
    int rowCount(const QModelIndex &parent = {}) const override;
    std::string cellText(int row, int column) const override;
    std::string widestText(int column) const override;

private:
    std::vector<std::vector<std::string>> rows_;
};

// The "TSTable" item of the result windows.
class ResultTableView : public QTableView, public PrintTable {
    Q_OBJECT
public:
    explicit ResultTableView(QWidget *parent = nullptr);
    void setResultModel(ResultTableModel *model);
    ResultTableModel *resultModel() const { return model_; }

    // Column widths from the headings: each as wide as its heading's first line; columns that
    // together are narrower than the view are widened alike until they fill it.
    void layoutColumns();
    // After the rows are in: a column whose widest text does not fit becomes that wide + 10.
    void fitColumnWidths();

    int printColumnCount() const override;
    int printRowCount() const override;
    std::string printHeading(int column) const override;
    int printJustify(int column) const override;
    std::string printCell(int row, int column) const override;

private:
    int textWidth(const std::string &text, bool header) const;
    ResultTableModel *model_ = nullptr;
};

} // namespace tal
