// Result table models and their view.
#include "tal/results/ResultTable.h"

#include "tal/results/ResultResources.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace tal {

namespace {
const std::string kEmpty;

// Counts the lines of the tallest heading, never less than 1, so an empty list still gives one
// line. A heading "Flow\n(cfs)" has one newline, so it counts 2 lines.
int headingLineCount(const std::vector<std::string> &headings) {
    int most = 1;
    for (const std::string &h : headings)
        most = std::max(most, static_cast<int>(std::count(h.begin(), h.end(), '\n')) + 1);
    return most;
}
} // namespace

// The table is flat: only the invisible root has columns, one per heading. The headings therefore
// set the column count for every subclass.
int ResultTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headings_.size());
}

QVariant ResultTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return {};
    // Accessible text uses the same string as the display, so a screen reader reads what is shown.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString::fromStdString(cellText(index.row(), index.column()));
    if (role == Qt::TextAlignmentRole) {
        // Maps the justify codes to Qt alignment: 0 is left, 1 is right, anything else is centred.
        // Every code is also centred vertically.
        const int j = justify(index.column());
        return QVariant::fromValue((j == 0 ? Qt::AlignLeft : j == 1 ? Qt::AlignRight : Qt::AlignHCenter) |
                                   Qt::AlignVCenter);
    }
    return {};
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
        return QString::fromStdString(heading(section));
    // Row labels are 1-based numbers.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return QAbstractTableModel::headerData(section, orientation, role);
}

// A column out of range gets a reference to the static empty string, so a caller may keep the
// reference without it dangling.
const std::string &ResultTableModel::heading(int column) const {
    return column >= 0 && column < static_cast<int>(headings_.size())
               ? headings_[static_cast<std::size_t>(column)]
               : kEmpty;
}

// The first column is left-justified and every other column is centred; this method never returns
// 1.
int ResultTableModel::justify(int column) const { return column == 0 ? 0 : 2; }

void ResultTableModel::setHeadings(std::vector<std::string> headings) {
    headings_ = std::move(headings);
}

// ---- series ----

void SeriesTableModel::reset(std::vector<std::string> headings, std::vector<SeriesColumn> columns,
                             const DateTimeArray *times, int rows) {
    // Between begin and end reset the views drop every index, so the headings, the columns and the
    // row count can all change at once.
    beginResetModel();
    setHeadings(std::move(headings));
    columns_ = std::move(columns);
    // Columns are cut or padded to the number of headings. A padded column is a Values column with
    // no array, so its cells are empty.
    columns_.resize(headings_.size());
    times_ = times;
    // Without a times array there are no rows, because Date and Time cells read times_ for each
    // row.
    rows_ = times ? std::max(0, rows) : 0;
    endResetModel();
}

void SeriesTableModel::clear() { reset({}, {}, nullptr, 0); }

void SeriesTableModel::removeColumn(int column) {
    if (column < 0 || column >= static_cast<int>(columns_.size()))
        return;
    // Headings and columns are erased together inside the remove notice. This keeps columnCount,
    // which counts headings, in step with columns_.
    beginRemoveColumns({}, column, column);
    columns_.erase(columns_.begin() + column);
    headings_.erase(headings_.begin() + column);
    endRemoveColumns();
}

int SeriesTableModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : rows_;
}

// Callers check the row and the column first; a column without an array gives null. With an offset
// of 2, row 5 reads index 3, and rows 0 and 1 read negative indices and get null.
const PrecisionNumber *SeriesTableModel::number(int row, int column) const {
    const SeriesColumn &c = columns_[static_cast<std::size_t>(column)];
    if (!c.values)
        return nullptr;
    const int i = row - c.offset;
    // The arrays grow when read past their end: only indices inside them are read.
    auto *values = const_cast<PrecisionNumberArray *>(c.values);
    if (i < 0 || i >= values->count())
        return nullptr;
    return &values->at(i);
}

std::string SeriesTableModel::cellText(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= static_cast<int>(columns_.size()))
        return {};
    const SeriesColumn &c = columns_[static_cast<std::size_t>(column)];
    // Date and Time columns read the shared times array at the row; rows past the end of that
    // array show empty.
    if (c.kind != SeriesColumn::Values) {
        auto *times = const_cast<DateTimeArray *>(times_);
        if (row >= times->count())
            return {};
        const DateTime &t = times->at(row);
        return c.kind == SeriesColumn::Date ? summaryDateText(t) : summaryTimeOfDay(t);
    }
    // Values cells show empty when the row is before the offset, past the array, or in a column
    // with no array.
    const PrecisionNumber *n = number(row, column);
    return n ? n->text() : std::string();
}

std::string SeriesTableModel::widestText(int column) const {
    if (column < 0 || column >= static_cast<int>(columns_.size()) || rows_ == 0)
        return {};
    const SeriesColumn &c = columns_[static_cast<std::size_t>(column)];
    // For dates only the first and the last row are compared. The longer text is returned, or the
    // first row's text on a tie.
    if (c.kind == SeriesColumn::Date) {
        std::string first = cellText(0, column), last = cellText(rows_ - 1, column);
        return first.size() >= last.size() ? first : last;
    }
    // Time cells get a fixed four-character sample instead of a scan.
    if (c.kind == SeriesColumn::Time)
        return "0000";
    // The longest text of a column of numbers is that of its largest or its smallest value
    // with the most decimals: the column is scanned as numbers, not formatted row by row.
    double high = -1e300, low = 1e300;
    int decimals = -2;
    bool any = false;
    for (int r = 0; r < rows_; ++r) {
        const PrecisionNumber *n = number(r, column);
        if (!n || !n->isDefined())
            continue;
        any = true;
        high = std::max(high, n->value());
        low = std::min(low, n->value());
        decimals = std::max(decimals, n->decimals());
    }
    if (!any)
        return {};
    // Example: 12.5 with 1 decimal and -3.25 with 2 decimals give high 12.5, low -3.25 and
    // decimals 2. Both are formatted with 2 decimals, and the longer text is returned, or the high
    // one on a tie.
    const std::string a = PrecisionNumber(high, decimals).text();
    const std::string b = PrecisionNumber(low, decimals).text();
    return a.size() >= b.size() ? a : b;
}

// ---- texts ----

void TextTableModel::reset(std::vector<std::string> headings,
                           std::vector<std::vector<std::string>> rows) {
    beginResetModel();
    setHeadings(std::move(headings));
    rows_ = std::move(rows);
    endResetModel();
}

int TextTableModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// Rows may be ragged: a column past a row's last cell shows empty, as does any row out of range or
// any negative column.
std::string TextTableModel::cellText(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0)
        return {};
    const auto &cells = rows_[static_cast<std::size_t>(row)];
    return column < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(column)]
                                                   : std::string();
}

// Scans every row for the longest text by byte count, and the first such row wins a tie. An empty
// model or a bad column gives "".
std::string TextTableModel::widestText(int column) const {
    std::string widest;
    for (int r = 0; r < rowCount(); ++r) {
        std::string t = cellText(r, column);
        if (t.size() > widest.size())
            widest = std::move(t);
    }
    return widest;
}

// ---- view ----

ResultTableView::ResultTableView(QWidget *parent) : QTableView(parent) {
    // Rows have a fixed height of one text line plus 4 pixels, so no row is sized by its content.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The vertical scroll bar is always shown, so the viewport width that layoutColumns fills does
    // not change as rows are added.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The view is read-only, selects one cell and does not wrap, so every cell stays on the single
    // line the row height allows.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
}

// model_ keeps the ResultTableModel type, so the layout and print methods reach heading, cellText
// and widestText without a cast.
void ResultTableView::setResultModel(ResultTableModel *model) {
    model_ = model;
    setModel(model);
}

int ResultTableView::textWidth(const std::string &text, bool header) const {
    const QFontMetrics metrics(header ? horizontalHeader()->font() : font());
    return metrics.horizontalAdvance(QString::fromStdString(text));
}

// Does nothing until a model is set; it reads only headings, so it can run before any rows exist.
void ResultTableView::layoutColumns() {
    if (!model_)
        return;
    const int columns = model_->columnCount();
    // The header is as tall as the tallest heading's lines plus 8 pixels: a two-line heading with
    // a 15-pixel font gives 38 pixels.
    horizontalHeader()->setMinimumHeight(headingLineCount([&] {
                                             std::vector<std::string> h;
                                             for (int c = 0; c < columns; ++c)
                                                 h.push_back(model_->heading(c));
                                             return h;
                                         }()) * (horizontalHeader()->fontMetrics().height()) + 8);
    if (columns < 1)
        return;
    int total = 0;
    std::vector<int> widths;
    for (int c = 0; c < columns; ++c) {
        const std::string &h = model_->heading(c);
        int w = 0;
        std::size_t start = 0;
        // Every line of a heading must fit in its column.
        while (start <= h.size()) {
            const std::size_t end = std::min(h.find('\n', start), h.size());
            w = std::max(w, textWidth(h.substr(start, end - start), true) + 12);
            start = end + 1;
        }
        widths.push_back(w);
        total += w;
    }
    // Before the view is shown its viewport can be tiny, so a viewport of 50 pixels or less falls
    // back on the widget width less 20.
    const int visible = viewport()->width() > 50 ? viewport()->width() : width() - 20;
    if (total < visible) {
        // Rounds up so the widened columns fill the view. A total of 300, a visible width of 500
        // and 3 columns give (200 + 5) / 6 = 34 steps, so each column grows by 68 and the total
        // becomes 504.
        const int steps = (visible - total + 2 * columns - 1) / (2 * columns);
        for (int &w : widths)
            w += 2 * steps;
    }
    for (int c = 0; c < columns; ++c)
        setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
}

// Only widens: a column that is already wide enough keeps the width that layoutColumns gave it, so
// call this after that method.
void ResultTableView::fitColumnWidths() {
    if (!model_)
        return;
    for (int c = 0; c < model_->columnCount(); ++c) {
        // The sample is measured in the cell font, not the header font.
        const int needed = textWidth(model_->widestText(c), false);
        if (columnWidth(c) < needed)
            setColumnWidth(c, needed + 10);
    }
}

// The print methods forward to the model and give 0 or empty text when no model is set.
int ResultTableView::printColumnCount() const { return model_ ? model_->columnCount() : 0; }
int ResultTableView::printRowCount() const { return model_ ? model_->rowCount() : 0; }
std::string ResultTableView::printHeading(int column) const {
    return model_ ? model_->heading(column) : std::string();
}
int ResultTableView::printJustify(int column) const { return model_ ? model_->justify(column) : 0; }
std::string ResultTableView::printCell(int row, int column) const {
    return model_ ? model_->cellText(row, column) : std::string();
}

} // namespace tal
