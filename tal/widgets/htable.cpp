// The table's attribute records, its fallback chain, editing behaviours, drawing, keys and
// pointer handling, and its entry in the "HTABLES" dictionary.
#include "tal/widgets/htable.h"

#include "platform/kit/Kit.h"
#include "tal/widgets/QorDialog.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <string_view>

namespace tal {

namespace {

// Each attribute type has its own notion of unset: a null string, an invalid colour or an empty
// font. An empty but non-null string counts as set, so it hides the levels below.
bool isSet(const QString &v) { return !v.isNull(); }
bool isSet(const QColor &v) { return v.isValid(); }
bool isSet(const std::optional<QFont> &v) { return v.has_value(); }
// Justify and read-only are unset below 0; the user values are unset at 0.
bool isSetFlag(int v) { return v >= 0; }
// A cell value of 0 lets the row, then the column value show through. A justify of 0 (left) is a
// real setting.
bool isSetValue(int v) { return v != 0; }

// CR LF is made LF first so it does not yield an empty line, then the text is split on a lone CR
// or LF: "A\r\nB\rC" gives three lines.
QStringList titleLines(const QString &title) {
    QString t = title;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.split(QRegularExpression(QStringLiteral("[\r\n]")));
}

// One text line without leading; row heights and text boxes are built from it.
int lineHeightOf(const QFont &font) {
    QFontMetrics m(font);
    return m.ascent() + m.descent();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Model and delegate: the view reads counts and header titles through the model, and paints
// every cell through the table.

class htable::Model : public QAbstractTableModel {
public:
    // The model holds no data of its own: counts and texts are read from the table on each call.
    explicit Model(htable *table) : QAbstractTableModel(table), table_(table) {}
    int rowCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : table_->rowCount();
    }
    int columnCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : table_->columnCount();
    }
    // Only display and accessible text come from here. Colours, fonts and alignment of cells are
    // painted by the delegate through drawCell.
    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid())
            return {};
        if (role == Qt::AccessibleTextRole) {
            // A check cell holds "True" or "False"; a screen reader says what is shown.
            if (dynamic_cast<htableCheckCell *>(
                    table_->effectiveCellEditor(index.row(), index.column())))
                return table_->effectiveCellText(index.row(), index.column()) ==
                               QLatin1String("True")
                           ? QStringLiteral("checked")
                           : QStringLiteral("unchecked");
            return {};
        }
        if (role != Qt::DisplayRole)
            return {};
        return table_->effectiveCellText(index.row(), index.column());
    }
    // Horizontal titles give only text and font, since hcolumnListView paints its own sections.
    // The row header is drawn by the stock header view from the roles below.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal) {
            if (role == Qt::DisplayRole)
                return table_->effectiveColumnTitle(section);
            if (role == Qt::FontRole)
                return QVariant::fromValue(*table_->effectiveColumnTitleFont(section));
            return {};
        }
        switch (role) {
        case Qt::DisplayRole: {
            QString title = table_->effectiveRowTitle(section);
            if (title.isNull())
                return QString();
            // A "%d" in a row title becomes the 1-based row number: "Row %d" on section 4 shows
            // "Row 5".
            return title.replace(QStringLiteral("%d"), QString::number(section + 1));
        }
        case Qt::FontRole:
            return QVariant::fromValue(*table_->effectiveRowTitleFont(section));
        case Qt::ForegroundRole:
            return table_->effectiveRowTitleForeground(section);
        case Qt::BackgroundRole: {
            const QColor c = table_->effectiveRowTitleBackground(section);
            // The plain button colour is returned as no value, so the header style paints its
            // normal background instead of a flat fill.
            return c == table_->rowView()->palette().color(QPalette::Button) ? QVariant() : c;
        }
        case Qt::TextAlignmentRole: {
            const int j = table_->effectiveRowTitleJustify(section);
            // 0 is left, 1 is right, and anything else is centred, unset (below 0) included.
            const Qt::Alignment h = j == 0 ? Qt::AlignLeft : j == 1 ? Qt::AlignRight : Qt::AlignHCenter;
            return QVariant::fromValue(h | Qt::AlignVCenter);
        }
        default:
            return {};
        }
    }
    // These wrap Qt's begin/end pairs so setRowCount and setColumnCount use one path for both
    // growing and shrinking.
    void beginRows(int first, int last, bool insert) {
        insert ? beginInsertRows({}, first, last) : beginRemoveRows({}, first, last);
    }
    void endRows(bool insert) { insert ? endInsertRows() : endRemoveRows(); }
    void beginColumns(int first, int last, bool insert) {
        insert ? beginInsertColumns({}, first, last) : beginRemoveColumns({}, first, last);
    }
    void endColumns(bool insert) { insert ? endInsertColumns() : endRemoveColumns(); }
    // Reordering moves cell records without changing counts, so every cell and row title is
    // reported changed.
    void rowsMoved() {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    }

private:
    htable *table_;
};

class htable::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(htable *table) : QStyledItemDelegate(table), table_(table) {}
    // Save and restore keep the pen, font and clip that drawCell sets from leaking into the next
    // cell.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        painter->save();
        table_->drawCell(*painter, option.rect, index.row(), index.column(),
                         option.state & QStyle::State_Selected);
        painter->restore();
    }

private:
    htable *table_;
};

// ---------------------------------------------------------------------------------------------
// Editing behaviours.

std::unique_ptr<htableCell> htableCell::clone(htable *) const { return nullptr; }

// True only while the table edits exactly this cell. The table's endEdit and cancelEdit clear the
// editing state only after calling the behaviour, so the behaviour still sees it as true.
bool htableCell::editingHere(int row, int column) const {
    return table_->isEditing() && table_->editRow() == row && table_->editColumn() == column;
}

namespace {
// The editor is cut to the visible viewport, so a cell partly scrolled out cannot push it outside.
// It takes focus so that keys go to it.
void placeEditor(htable *table, QWidget *item, const QRect &rect) {
    item->setGeometry(rect.intersected(table->viewport()->rect()));
    item->show();
    item->raise();
    item->setFocus(Qt::OtherFocusReason);
}
// Focus returns to the table only if the editor or a child of it held it; focus elsewhere is left
// alone.
void removeEditor(htable *table, QWidget *item) {
    if (!item)
        return;
    const bool hadFocus = item->hasFocus() || item->isAncestorOf(QApplication::focusWidget());
    item->hide();
    if (hadFocus)
        table->setFocus(Qt::OtherFocusReason);
}
} // namespace

// Each behaviour takes one reference on the table's single editor widget of its kind, so many
// cells share that widget.
htableTextCell::htableTextCell(htable *table) : htableCell(table) {
    table->acquireSharedEditor(htable::EditorKind::Text);
}
htableTextCell::~htableTextCell() { table()->releaseSharedEditor(htable::EditorKind::Text); }
std::unique_ptr<htableCell> htableTextCell::clone(htable *table) const {
    return std::make_unique<htableTextCell>(table);
}
QWidget *htableTextCell::editorItem() const {
    return table()->sharedEditor(htable::EditorKind::Text);
}
// Returns 1 on the cell being edited, so drawCell neither fills nor writes it while the line edit
// covers it. Other cells are drawn by the table.
int htableTextCell::drawsBackground(QPainter &, int row, int column, bool, const QRect &) {
    return editingHere(row, column) ? 1 : 0;
}
int htableTextCell::drawsContent(QPainter &, int row, int column, bool, const QRect &) {
    return editingHere(row, column) ? 1 : 0;
}
// Loads the cell's effective text, justification, font and colours into the shared line edit so
// editing looks like the cell. It then selects all so that typing replaces the text. The rect is
// widened 3 pixels on each side, then clipped to the viewport.
int htableTextCell::beginEdit(int row, int column, int, const QRect &rect) {
    auto *item = qobject_cast<QLineEdit *>(editorItem());
    if (!item)
        return 0;
    htable *t = table();
    item->setText(t->effectiveCellText(row, column));
    const int j = t->effectiveCellJustify(row, column);
    item->setAlignment((j == 1 ? Qt::AlignRight : j == 2 ? Qt::AlignHCenter : Qt::AlignLeft) |
                       Qt::AlignVCenter);
    item->setFont(*t->effectiveCellFont(row, column));
    QPalette p = item->palette();
    p.setColor(QPalette::Text, t->effectiveCellForeground(row, column));
    p.setColor(QPalette::Base, t->effectiveCellBackground(row, column));
    item->setPalette(p);
    item->selectAll();
    placeEditor(t, item, rect.adjusted(-3, -3, 3, 3));
    return 1;
}
// Writes back whatever the line edit holds, empty text included, through setCellText.
int htableTextCell::endEdit(int row, int column) {
    auto *item = qobject_cast<QLineEdit *>(editorItem());
    if (item) {
        table()->setCellText(row, column, item->text());
        removeEditor(table(), item);
    }
    return 1;
}
// Nothing is written: the cell keeps its old text.
int htableTextCell::cancelEdit(int, int) {
    removeEditor(table(), editorItem());
    return 1;
}

htablePopdownCell::htablePopdownCell(htable *table) : htableCell(table) {
    table->acquireSharedEditor(htable::EditorKind::Popdown);
}
htablePopdownCell::~htablePopdownCell() {
    table()->releaseSharedEditor(htable::EditorKind::Popdown);
}
// The copy gets the same choices; the shared combo box stays one per table.
std::unique_ptr<htableCell> htablePopdownCell::clone(htable *table) const {
    auto copy = std::make_unique<htablePopdownCell>(table);
    copy->setChoices(choices_);
    return copy;
}
QWidget *htablePopdownCell::editorItem() const {
    return table()->sharedEditor(htable::EditorKind::Popdown);
}
QComboBox *htablePopdownCell::sharedPopdown() const {
    return qobject_cast<QComboBox *>(editorItem());
}
int htablePopdownCell::drawsBackground(QPainter &, int row, int column, bool, const QRect &) {
    return editingHere(row, column) ? 1 : 0;
}
int htablePopdownCell::drawsContent(QPainter &, int row, int column, bool, const QRect &) {
    return editingHere(row, column) ? 1 : 0;
}
// The shared combo box is refilled from this behaviour's choices each time, since other popdown
// cells may use other lists. The last item equal to the cell's text is selected, else the first,
// or none with no choices. Between 1 and 5 rows show: 8 choices show 5.
int htablePopdownCell::beginEdit(int row, int column, int, const QRect &rect) {
    QComboBox *box = sharedPopdown();
    if (!box)
        return 0;
    box->clear();
    if (choices_)
        box->addItems(*choices_);
    const QString text = table()->effectiveCellText(row, column);
    int selected = box->count() > 0 ? 0 : -1;
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i) == text)
            selected = i;
    box->setCurrentIndex(selected);
    box->setMaxVisibleItems(std::max(1, std::min(box->count(), 5)));
    placeEditor(table(), box, rect);
    return 1;
}
// Writes only when the table still edits this cell and an item is selected. The box is hidden in
// every case.
int htablePopdownCell::endEdit(int row, int column) {
    QComboBox *box = sharedPopdown();
    if (box && editingHere(row, column)) {
        if (box->currentIndex() >= 0)
            table()->setCellText(row, column, box->currentText());
    }
    removeEditor(table(), box);
    return 1;
}
int htablePopdownCell::cancelEdit(int, int) {
    removeEditor(table(), editorItem());
    return 1;
}

htableCheckCell::htableCheckCell(htable *table) : htableCell(table) {
    table->acquireSharedEditor(htable::EditorKind::Check);
}
htableCheckCell::~htableCheckCell() { table()->releaseSharedEditor(htable::EditorKind::Check); }
// The press state and the pending toggle travel with the copy.
std::unique_ptr<htableCell> htableCheckCell::clone(htable *table) const {
    auto copy = std::make_unique<htableCheckCell>(table);
    copy->pressedState_ = pressedState_;
    copy->pendingToggle_ = pendingToggle_;
    return copy;
}
QWidget *htableCheckCell::editorItem() const {
    return table()->sharedEditor(htable::EditorKind::Check);
}
// A check cell always paints its own background, even while being edited, so the table's fill is
// never used for it.
int htableCheckCell::drawsBackground(QPainter &painter, int row, int column, bool selected,
                                     const QRect &rect) {
    const QPalette &p = table()->palette();
    painter.fillRect(rect, selected ? p.color(QPalette::Highlight)
                                    : table()->effectiveCellBackground(row, column));
    return 1;
}
// The box side is the smallest of 11 and the cell's width and height less 2, but never under 4: a
// 20 by 9 cell gets a 7 pixel box. A tick is drawn only for the text "True". It is white on
// selection and uses the disabled text colour when the table is off.
int htableCheckCell::drawsContent(QPainter &painter, int row, int column, bool selected,
                                  const QRect &rect) {
    const bool on = table()->effectiveCellText(row, column) == QLatin1String("True");
    const QPalette &p = table()->palette();
    const QColor colour = !table()->isEnabled() ? p.color(QPalette::Disabled, QPalette::Text)
                          : selected            ? QColor(Qt::white)
                                                : table()->effectiveCellForeground(row, column);
    const int side = std::max(4, std::min({11, rect.width() - 2, rect.height() - 2}));
    QRect box(0, 0, side, side);
    box.moveCenter(rect.center());
    painter.setPen(QPen(colour, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    if (on) {
        painter.setPen(QPen(colour, 2));
        painter.drawLine(box.left() + 2, box.center().y(), box.center().x() - 1, box.bottom() - 2);
        painter.drawLine(box.center().x() - 1, box.bottom() - 2, box.right() - 2, box.top() + 2);
    }
    return 1;
}
// Remembers which cell was pressed and what it held then. Returning 0 lets the table still select
// the cell. Read-only cells and the cell already being edited are not tracked.
int htableCheckCell::pointerPress(QMouseEvent *, int row, int column) {
    htable *t = table();
    if (editingHere(row, column) || t->effectiveCellReadOnly(row, column) == 1)
        return 0;
    t->setPressedCell(row, column);
    pressedState_ = t->effectiveCellText(row, column) == QLatin1String("True") ? 1 : 0;
    return 0;
}
// A release on the pressed cell stores the opposite of the pressed state for the next beginEdit,
// so a click toggles the box. The pressed cell is cleared either way.
int htableCheckCell::pointerRelease(QMouseEvent *, int row, int column) {
    htable *t = table();
    int pr = -1, pc = -1;
    t->pressedCell(&pr, &pc);
    if (pr == row && pc == column && t->effectiveCellReadOnly(row, column) != 1)
        pendingToggle_ = pressedState_ ? 0 : 1;
    t->setPressedCell(-1, -1);
    return 0;
}
// A pending toggle from a click wins over the stored text and is used once; otherwise the box
// shows the cell's text.
int htableCheckCell::beginEdit(int row, int column, int, const QRect &rect) {
    auto *check = qobject_cast<QCheckBox *>(editorItem());
    if (!check)
        return 0;
    if (pendingToggle_ >= 0) {
        check->setChecked(pendingToggle_ == 1);
        pendingToggle_ = -1;
    } else {
        check->setChecked(table()->effectiveCellText(row, column) == QLatin1String("True"));
    }
    placeEditor(table(), check, rect);
    return 1;
}
// The value is stored as the text "True" or "False", the same text that drawsContent and the
// accessible role read.
int htableCheckCell::endEdit(int row, int column) {
    auto *check = qobject_cast<QCheckBox *>(editorItem());
    if (check) {
        table()->setCellText(row, column,
                             check->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
        removeEditor(table(), check);
    }
    return 1;
}
int htableCheckCell::cancelEdit(int, int) {
    removeEditor(table(), editorItem());
    return 1;
}

std::unique_ptr<htableCell> newHtableTextCell(htable *table) {
    return std::make_unique<htableTextCell>(table);
}
std::unique_ptr<htableCell> newHtablePopdownCell(htable *table) {
    return std::make_unique<htablePopdownCell>(table);
}
std::unique_ptr<htableCell> newHtableCheckCell(htable *table) {
    return std::make_unique<htableCheckCell>(table);
}

// ---------------------------------------------------------------------------------------------
// The column header: the column's own title band at the bottom, one band per covering group
// above it.

hcolumnListView::hcolumnListView(htable *table) : QHeaderView(Qt::Horizontal, table), table_(table) {}

// The header is never shorter than the height fitColumnHeader asked for, even when the style would
// make it smaller.
QSize hcolumnListView::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    s.setHeight(std::max(s.height(), fittedHeight_));
    return s;
}

// Cuts the line at its end with an ellipsis to fit the width; a negative width counts as 0.
QString hcolumnListView::fittedTitleLine(const QFont &font, const QString &line, int width) {
    return QFontMetrics(font).elidedText(line, Qt::ElideRight, std::max(0, width));
}

// Gives one fitted line per title line, keeping 2 pixels free on both sides. A null title still
// yields one empty line, so the band has height.
QStringList hcolumnListView::shownTitleLines(int column) const {
    const QString own = table_->effectiveColumnTitle(column);
    QStringList lines = own.isNull() ? QStringList{QString()} : titleLines(own);
    const QFont font = *table_->effectiveColumnTitleFont(column);
    for (QString &line : lines)
        line = fittedTitleLine(font, line, sectionSize(column) - 4);
    return lines;
}

namespace {
// Light top and left edges with dark bottom and right edges give the raised look of a header
// section.
void drawRaised(QPainter *painter, const QRect &r, const QColor &fill, const QPalette &p) {
    painter->fillRect(r, fill);
    painter->setPen(p.color(QPalette::Light));
    painter->drawLine(r.topLeft(), r.topRight());
    painter->drawLine(r.topLeft(), r.bottomLeft());
    painter->setPen(p.color(QPalette::Dark));
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topRight(), r.bottomRight());
}
} // namespace

// Stacks bands from the bottom: the column's own title first, then one band per group level
// covering the column. Every line gets the same height, share = (height + 1) / lines. For a 39
// pixel header at top 0 with one own line and one group line, share is 20. The own band then takes
// pixels 19 to 38 and the group band 0 to 18.
void hcolumnListView::paintSection(QPainter *painter, const QRect &rect, int column) const {
    const htable *t = table_;
    const QString own = t->effectiveColumnTitle(column);
    const QStringList ownLines = own.isNull() ? QStringList{QString()} : titleLines(own);
    struct Band {
        const htableColumnGroupRecord *group;
        QStringList lines;
    };
    std::vector<Band> bands{{nullptr, ownLines}};
    // Levels with no group at this column are skipped, so the bands stay contiguous.
    const int depth = t->columnGroupDepthAt(column);
    for (int level = 1; level <= depth; ++level)
        if (const auto *g = t->columnGroupAt(column, level))
            bands.push_back({g, titleLines(g->title)});
    int total = 0;
    for (const Band &b : bands)
        total += static_cast<int>(b.lines.size());
    const int share = std::max(1, (rect.height() + 1) / std::max(1, total));
    const QPalette &pal = palette();
    const QColor header = pal.color(QPalette::Button);
    const QColor selectedHeader = pal.color(QPalette::Highlight);
    auto *sel = t->selectionModel();
    auto columnSelected = [&](int c) { return sel && sel->isColumnSelected(c, QModelIndex()); };

    const QFont font = *t->effectiveColumnTitleFont(column);
    painter->save();
    painter->setClipRect(rect);
    painter->setFont(font);
    int bottom = rect.bottom() + 1;
    for (const Band &b : bands) {
        const int h = share * static_cast<int>(b.lines.size());
        QRect band(rect.left(), bottom - h, rect.width(), h);
        // Only a group band is stretched; with no groups the own band keeps exactly its share.
        if (b.group == bands.back().group && b.group)
            band.setTop(rect.top()); // the topmost band takes what the division left over
        bottom -= h;
        bool selected;
        QRect span = band;
        // A group band counts as selected only if every column it spans is selected. It is laid
        // out across all those columns, so each column's paint draws its own slice of one band
        // under the clip.
        if (b.group) {
            selected = true;
            for (int c = b.group->first; c <= b.group->last; ++c)
                selected = selected && columnSelected(c);
            // Group bounds are clamped to existing columns, so a group starting below 0 or ending
            // past the last column still fits.
            const int left = sectionViewportPosition(std::max(0, b.group->first));
            const int lastColumn = std::min(b.group->last, count() - 1);
            const int right = sectionViewportPosition(lastColumn) + sectionSize(lastColumn);
            span = QRect(left, band.top(), right - left, band.height());
        } else {
            selected = columnSelected(column);
        }
        // The own band takes the column's title background when not selected; group bands always
        // use the plain header colour.
        QColor fill = selected ? selectedHeader : header;
        if (!b.group && !selected)
            fill = t->effectiveColumnTitleBackground(column);
        drawRaised(painter, b.group ? span : band, fill, pal);
        QColor ink = !isEnabled() ? pal.color(QPalette::Disabled, QPalette::ButtonText)
                     : selected   ? pal.color(QPalette::HighlightedText)
                                  : t->effectiveColumnTitleForeground(column);
        painter->setPen(ink);
        // Group titles are always centred; only the own title follows the column's title
        // justification.
        Qt::Alignment align = Qt::AlignHCenter;
        if (!b.group) {
            const int j = t->effectiveColumnTitleJustify(column);
            align = j == 0 ? Qt::AlignLeft : j == 1 ? Qt::AlignRight : Qt::AlignHCenter;
        }
        const QRect textSpan = (b.group ? span : band).adjusted(2, 0, -2, 0);
        for (int i = 0; i < b.lines.size(); ++i) {
            QRect line(textSpan.left(), band.top() + i * share, textSpan.width(), share);
            // A centred line wider than its room would lose both ends: it is cut at its end.
            painter->drawText(line, align | Qt::AlignVCenter,
                              fittedTitleLine(font, b.lines[i], line.width()));
        }
    }
    painter->restore();
}

// ---------------------------------------------------------------------------------------------
// The table.

htable::htable(QWidget *parent)
    : QTableView(parent), model_(new Model(this)), columnView_(new hcolumnListView(this)) {
    setHorizontalHeader(columnView_);
    setModel(model_);
    setItemDelegate(new Delegate(this));
    // Qt's own edit triggers are off: editing starts only through selectionSettled and the shared
    // editors.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setMinimumSectionSize(0);
    // The default row height is one text line plus the cell margin on both sides plus 2 pixels.
    verticalHeader()->setDefaultSectionSize(lineHeightOf(font()) + 2 * cellMargin() + 2);
    horizontalHeader()->setHighlightSections(true);
    // The header viewports are filtered so that a press on a header commits an edit first.
    horizontalHeader()->viewport()->installEventFilter(this);
    verticalHeader()->viewport()->installEventFilter(this);
    // The switches go through their setters so the headers and corner button are configured along
    // with the flags.
    showColumnHeader(1);
    setColumnsSelectable(1);
    setColumnsResizable(1);
    showRowHeader(1);
    setRowsSelectable(1);
    setRowsResizable(0);
    setRowHeaderWidth(25);
}

htable::~htable() {
    // The behaviours release their shared editors, which the map below still holds.
    cells_.clear();
    rowRecords_.clear();
    columnRecords_.clear();
    // The default records' editors are released here too, while the shared editor map still
    // exists.
    rowDefault_.editor.reset();
    columnDefault_.editor.reset();
}

bool htable::isKindOf(const QObject *object) { return qobject_cast<const htable *>(object) != nullptr; }

// --- records ---

namespace {

using HeaderRecords = std::vector<std::unique_ptr<htableHeaderAttributes>>;

// Rows and columns keep their records alike; only the index that names the default differs
// (-1 for rows, -2 for columns).
htableHeaderAttributes *findHeaderRecord(const HeaderRecords &records,
                                         const htableHeaderAttributes &fallback, int defaultIndex,
                                         int index) {
    // The default index gives the side's default record itself; the const_cast lets one helper
    // serve the const getters.
    if (index == defaultIndex)
        return const_cast<htableHeaderAttributes *>(&fallback);
    // Null for indexes outside the vector and for in-range slots never written.
    if (index < 0 || index >= static_cast<int>(records.size()))
        return nullptr;
    return records[index].get();
}

// Grows the vector up to the index and creates the record on first write. makeColumnRecord(5) on 3
// records leaves slots 3 and 4 empty and makes 5 a fresh record.
htableHeaderAttributes &makeHeaderRecord(HeaderRecords &records, htableHeaderAttributes &fallback,
                                         int defaultIndex, int index) {
    if (index == defaultIndex)
        return fallback;
    if (index >= static_cast<int>(records.size()))
        records.resize(index + 1);
    if (!records[index])
        records[index] = std::make_unique<htableHeaderAttributes>();
    return *records[index];
}

} // namespace

htableHeaderAttributes *htable::columnRecord(int column) const {
    return findHeaderRecord(columnRecords_, columnDefault_, -2, column);
}
htableHeaderAttributes *htable::rowRecord(int row) const {
    return findHeaderRecord(rowRecords_, rowDefault_, -1, row);
}
htableHeaderAttributes &htable::makeColumnRecord(int column) {
    return makeHeaderRecord(columnRecords_, columnDefault_, -2, column);
}
htableHeaderAttributes &htable::makeRowRecord(int row) {
    return makeHeaderRecord(rowRecords_, rowDefault_, -1, row);
}
// Cell records sit in cells_[row][column], one vector per row sized to the column count. An empty
// slot means nothing is set at cell level.
htableCellAttributes *htable::cellRecord(int row, int column) const {
    if (row < 0 || column < 0 || row >= rowCount() || column >= columns_)
        return nullptr;
    return cells_[row][column].get();
}
// Writing a cell outside the table grows the table to include it.
htableCellAttributes &htable::makeCellRecord(int row, int column) {
    growRows(row + 1);
    growColumns(column + 1);
    auto &slot = cells_[row][column];
    if (!slot)
        slot = std::make_unique<htableCellAttributes>();
    return *slot;
}

// These only grow the table, never shrink it.
void htable::growRows(int count) {
    if (count > rowCount())
        setRowCount(count);
}
void htable::growColumns(int count) {
    if (count > columns_)
        setColumnCount(count);
}

// --- counts ---

void htable::setRowCount(int count) {
    // Negative counts become 0. An edit on a row about to go is cancelled first. Shrinking 5 rows
    // to 3 reports rows 3 to 4 removed; growing 3 to 5 reports 3 to 4 inserted.
    count = std::max(0, count);
    const int old = rowCount();
    if (count == old)
        return;
    if (editing_ && editRow_ >= count)
        cancelEdit();
    const bool insert = count > old;
    model_->beginRows(insert ? old : count, insert ? count - 1 : old - 1, insert);
    if (insert) {
        // Each new row gets one empty slot per current column.
        cells_.reserve(count);
        for (int r = old; r < count; ++r)
            cells_.emplace_back(columns_);
    } else {
        cells_.resize(count);
    }
    // The row header keeps one record place per row.
    rowRecords_.resize(count);
    model_->endRows(insert);
}

void htable::setColumnCount(int count) {
    count = std::max(0, count);
    const int old = columns_;
    if (count == old)
        return;
    // An edit in a column about to go is cancelled first.
    if (editing_ && editColumn_ >= count)
        cancelEdit();
    const bool insert = count > old;
    model_->beginColumns(insert ? old : count, insert ? count - 1 : old - 1, insert);
    // Every row's vector is resized so each keeps columns_ slots.
    for (auto &row : cells_)
        row.resize(count);
    columns_ = count;
    // The column header only ever grows with the table.
    if (count > static_cast<int>(columnRecords_.size()))
        columnRecords_.resize(count);
    model_->endColumns(insert);
}

// Unlike setColumnCount this can shrink the header records. Geometry is updated only when the
// header goes from no records to some.
void htable::setColumnHeaderCount(int count) {
    if (count < 0)
        return;
    const bool hadNone = columnRecords_.empty();
    columnRecords_.resize(count);
    if (hadNone)
        updateGeometries();
}

// --- switches ---

// The corner selects the whole table: it needs both headers and something to select.
void htable::updateCornerButton() {
    setCornerButtonEnabled(columnHeaderShown_ && rowHeaderShown_ &&
                           (columnsSelectable_ || rowsSelectable_));
}

// Flags are stored as 0 or 1; any nonzero value counts as on.
void htable::showColumnHeader(int flag) {
    columnHeaderShown_ = flag ? 1 : 0;
    horizontalHeader()->setVisible(columnHeaderShown_);
    updateCornerButton();
    updateGeometries();
}
void htable::showRowHeader(int flag) {
    rowHeaderShown_ = flag ? 1 : 0;
    verticalHeader()->setVisible(rowHeaderShown_);
    updateCornerButton();
    updateGeometries();
}
void htable::setColumnsSelectable(int flag) {
    columnsSelectable_ = flag ? 1 : 0;
    horizontalHeader()->setSectionsClickable(columnsSelectable_);
    updateCornerButton();
}
void htable::setRowsSelectable(int flag) {
    rowsSelectable_ = flag ? 1 : 0;
    verticalHeader()->setSectionsClickable(rowsSelectable_);
    updateCornerButton();
}
void htable::setColumnsResizable(int flag) {
    columnsResizable_ = flag ? 1 : 0;
    horizontalHeader()->setSectionResizeMode(columnsResizable_ ? QHeaderView::Interactive
                                                               : QHeaderView::Fixed);
}
void htable::setRowsResizable(int flag) {
    rowsResizable_ = flag ? 1 : 0;
    verticalHeader()->setSectionResizeMode(rowsResizable_ ? QHeaderView::Interactive
                                                          : QHeaderView::Fixed);
}
void htable::setRowHeaderWidth(int width) {
    if (width < 0)
        return;
    rowHeaderWidth_ = width;
    verticalHeader()->setFixedWidth(width);
    updateGeometries();
}

// A positive width is the content width and gets the margin on both sides: width 40 with margin 2
// gives 44. A width of 0 stays 0, and findEditableCell skips such columns; a negative width means
// the default. Column -2 sets the default (when not negative) and resets every column to it.
void htable::setColumnWidth(int column, int width) {
    QHeaderView *h = horizontalHeader();
    const int size = width > 0 ? width + 2 * cellMargin() : width;
    if (column == -2) {
        if (size >= 0)
            h->setDefaultSectionSize(size);
        for (int c = 0; c < columns_; ++c)
            h->resizeSection(c, h->defaultSectionSize());
        return;
    }
    if (column < 0 || column >= columns_)
        return;
    h->resizeSection(column, size < 0 ? h->defaultSectionSize() : size);
}
// Returns the section size with the margin included; -2 and out-of-range columns give the default.
int htable::columnWidth(int column) const {
    if (column == -2 || column < 0 || column >= columns_)
        return horizontalHeader()->defaultSectionSize();
    return horizontalHeader()->sectionSize(column);
}
// Row -1 changes only the default size for rows added later, and existing rows keep their heights.
// A negative height resets one row to the default. No margin is added here.
void htable::setRowHeight(int row, int height) {
    QHeaderView *v = verticalHeader();
    if (row == -1) {
        if (height >= 0)
            v->setDefaultSectionSize(height);
        return;
    }
    if (row < 0 || row >= rowCount())
        return;
    v->resizeSection(row, height < 0 ? v->defaultSectionSize() : height);
}
int htable::rowHeight(int row) const {
    if (row < 0 || row >= rowCount())
        return verticalHeader()->defaultSectionSize();
    return verticalHeader()->sectionSize(row);
}

// A row needs one line of the font plus the margin on both sides. With grow set, a row only gets
// taller; row -1 sets the default height.
void htable::applyRowFontHeight(int row, const QFont &font, bool grow) {
    const int h = lineHeightOf(font) + 2 * cellMargin();
    if (row == -1) {
        verticalHeader()->setDefaultSectionSize(h);
        return;
    }
    if (row >= 0 && row < rowCount() && (!grow || rowHeight(row) < h))
        verticalHeader()->resizeSection(row, h);
}

// --- redraw ---

QRect htable::cellRect(int row, int column) const { return visualRect(model_->index(row, column)); }
// redrawRequests_ counts repaint requests. Only this form is narrowed to one cell; the row and
// column forms repaint the whole viewport and their header.
void htable::redrawCell(int row, int column) {
    ++redrawRequests_;
    viewport()->update(cellRect(row, column));
}
void htable::redrawRow(int row) {
    ++redrawRequests_;
    viewport()->update();
    verticalHeader()->viewport()->update();
    (void)row;
}
void htable::redrawColumn(int column) {
    ++redrawRequests_;
    viewport()->update();
    horizontalHeader()->viewport()->update();
    (void)column;
}
void htable::redrawAll() {
    ++redrawRequests_;
    viewport()->update();
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
}

// --- level setters and getters ---

namespace {
// The editor is the one attribute that owns an object: changing it ends any edit in progress,
// and it is not drawn, so setting it asks for no repaint of a header.
template <class T> constexpr bool isEditorMember = std::is_same_v<T, std::unique_ptr<htableCell>>;
} // namespace

// Sets one header attribute at column level, with -2 as the column default. An editor change
// cancels an edit first, since the behaviour being replaced may be the one editing. Setting the
// default first resets that member in every column record, so the new default shows in all
// columns.
template <class T>
bool htable::setColumnLevel(int column, T htableHeaderAttributes::*member, T value) {
    if (column < -2)
        return false;
    if constexpr (isEditorMember<T>) {
        if (editing_)
            cancelEdit();
    }
    if (column == -2) {
        for (auto &r : columnRecords_)
            if (r)
                (*r).*member = T(htableHeaderAttributes().*member);
    }
    makeColumnRecord(column).*member = std::move(value);
    using Member = T htableHeaderAttributes::*;
    // A title change refits the header height.
    if constexpr (std::is_same_v<T, QString>) {
        if (member == Member(&htableHeaderAttributes::title))
            fitColumnHeader(column);
    }
    // The title font refits the header. The cell font set at column level grows every row too
    // short for it and never shrinks one.
    if constexpr (std::is_same_v<T, std::optional<QFont>>) {
        const T &font = makeColumnRecord(column).*member;
        if (member == Member(&htableHeaderAttributes::titleFont))
            fitColumnHeader(column);
        else if (font)
            for (int r = 0; r < rowCount(); ++r)
                applyRowFontHeight(r, *font, true);
    }
    // Editor changes draw nothing, so the header is not repainted for them.
    if constexpr (!isEditorMember<T>)
        horizontalHeader()->viewport()->update();
    return true;
}
// Rows follow the same rules with -1 as the default. Any font member, the title font included,
// resizes rows: a single row only grows, while the default sets the default row height.
template <class T> bool htable::setRowLevel(int row, T htableHeaderAttributes::*member, T value) {
    if (row < -1)
        return false;
    if constexpr (isEditorMember<T>) {
        if (editing_)
            cancelEdit();
    }
    if (row == -1) {
        for (auto &r : rowRecords_)
            if (r)
                (*r).*member = T(htableHeaderAttributes().*member);
    }
    makeRowRecord(row).*member = std::move(value);
    if constexpr (std::is_same_v<T, std::optional<QFont>>) {
        const T &font = makeRowRecord(row).*member;
        if (font)
            applyRowFontHeight(row, *font, row != -1);
    }
    if constexpr (!isEditorMember<T>)
        verticalHeader()->viewport()->update();
    return true;
}

// One side (Column or Row) of a level attribute: the setter, the own getter and the
// effective getter, which falls back on the side's default record and then on the widget.
#define HTABLE_LEVEL_SIDE(Side, side, Name, Type, member, SET, FALLBACK)                          \
    bool htable::set##Side##Name(int index, Type value) {                                       \
        return set##Side##Level<Type>(index, &htableHeaderAttributes::member, std::move(value)); \
    }                                                                                           \
    Type htable::side##Name(int index) const {                                                  \
        const auto *r = side##Record(index);                                                    \
        return r ? r->member : htableHeaderAttributes().member;                                 \
    }                                                                                           \
    Type htable::effective##Side##Name(int index) const {                                       \
        if (const auto *r = side##Record(index); r && SET(r->member))                           \
            return r->member;                                                                   \
        if (SET(side##Default_.member))                                                         \
            return side##Default_.member;                                                       \
        return FALLBACK;                                                                        \
    }
#define HTABLE_LEVEL_IMPL(Name, Type, member, SET, COLUMN_FALLBACK, ROW_FALLBACK)                \
    HTABLE_LEVEL_SIDE(Column, column, Name, Type, member, SET, COLUMN_FALLBACK)                 \
    HTABLE_LEVEL_SIDE(Row, row, Name, Type, member, SET, ROW_FALLBACK)

// When nothing is set, the fallbacks are: no title, the header's font and button colours, centred
// titles (2), left-justified cells (0), read-only cells (1) and values of 0. A cell is therefore
// read-only unless some level sets read-only to 0.
HTABLE_LEVEL_IMPL(Title, QString, title, isSet, QString(), QString())
HTABLE_LEVEL_IMPL(TitleFont, std::optional<QFont>, titleFont, isSet,
                  std::optional<QFont>(horizontalHeader()->font()),
                  std::optional<QFont>(verticalHeader()->font()))
HTABLE_LEVEL_IMPL(TitleJustify, int, titleJustify, isSetFlag, 2, 2)
HTABLE_LEVEL_IMPL(TitleForeground, QColor, titleForeground, isSet,
                  horizontalHeader()->palette().color(QPalette::ButtonText),
                  verticalHeader()->palette().color(QPalette::ButtonText))
HTABLE_LEVEL_IMPL(TitleBackground, QColor, titleBackground, isSet,
                  horizontalHeader()->palette().color(QPalette::Button),
                  verticalHeader()->palette().color(QPalette::Button))
HTABLE_LEVEL_IMPL(TitleValue, int, titleValue, isSetValue, 0, 0)
HTABLE_LEVEL_IMPL(Text, QString, text, isSet, QString(), QString())
HTABLE_LEVEL_IMPL(Font, std::optional<QFont>, font, isSet, std::optional<QFont>(font()),
                  std::optional<QFont>(font()))
HTABLE_LEVEL_IMPL(Justify, int, justify, isSetFlag, 0, 0)
HTABLE_LEVEL_IMPL(Foreground, QColor, foreground, isSet, palette().color(QPalette::Text),
                  palette().color(QPalette::Text))
HTABLE_LEVEL_IMPL(Background, QColor, background, isSet, palette().color(QPalette::Base),
                  palette().color(QPalette::Base))
HTABLE_LEVEL_IMPL(ReadOnly, int, readOnly, isSetFlag, 1, 1)
HTABLE_LEVEL_IMPL(Value, int, value, isSetValue, 0, 0)
#undef HTABLE_LEVEL_IMPL
#undef HTABLE_LEVEL_SIDE


bool htable::setColumnEditor(int column, std::unique_ptr<htableCell> editor) {
    // The editor attribute owns its behaviour object and has no widget fallback. The effective
    // editor is the record's, else the default record's, else null, which leaves the cell
    // uneditable.
    return setColumnLevel<std::unique_ptr<htableCell>>(column, &htableHeaderAttributes::editor,
                                                       std::move(editor));
}
htableCell *htable::columnEditor(int column) const {
    const auto *r = columnRecord(column);
    return r ? r->editor.get() : nullptr;
}
htableCell *htable::effectiveColumnEditor(int column) const {
    if (auto *e = columnEditor(column))
        return e;
    return columnDefault_.editor.get();
}
bool htable::setRowEditor(int row, std::unique_ptr<htableCell> editor) {
    return setRowLevel<std::unique_ptr<htableCell>>(row, &htableHeaderAttributes::editor,
                                                    std::move(editor));
}
htableCell *htable::rowEditor(int row) const {
    const auto *r = rowRecord(row);
    return r ? r->editor.get() : nullptr;
}
htableCell *htable::effectiveRowEditor(int row) const {
    if (auto *e = rowEditor(row))
        return e;
    return rowDefault_.editor.get();
}

// --- cell level ---

std::string htable::checkCell(int row, int column, int *argument) const {
    // Returns an empty string when the position is usable, otherwise a message, with argument set
    // to 0 for a bad row or 1 for a bad column. -1 and -2 pass as the default row and column. With
    // row -1 the column is checked against the column header count; with any other row it is
    // checked against the table's columns.
    auto fail = [&](int arg, const char *message) {
        if (argument)
            *argument = arg;
        return std::string(message);
    };
    if (row != -1 && (row < 0 || row >= rowHeaderCount()))
        return fail(0, "This row does not exist in the table.");
    if (column != -2) {
        if (row == -1 && (column < 0 || column >= columnHeaderCount()))
            return fail(1, "This column does not exist in the column header.");
        if (row != -1 && (column < 0 || column >= columns_))
            return fail(1, "This column does not exist in the table.");
    }
    return {};
}

// The cell getters throw TableRangeError instead of returning a value for positions outside the
// table.
void htable::throwIfOutside(int row, int column) const {
    int argument = 0;
    const std::string message = checkCell(row, column, &argument);
    if (!message.empty())
        throw TableRangeError(argument, message);
}

// Sets one attribute at the level the position names: (-1, -2) the whole table, (-1, c) a column,
// (r, -2) a row, and anything else one cell. Each wider level clears the member in the records it
// covers, so the new value shows there.
template <class T>
bool htable::setCellLevel(int row, int column, T htableCellAttributes::*member, T value) {
    if (row < -1 || column < -2)
        return false;
    // Set back to the starting value, so that the level above shows through.
    auto clear = [member, unset = T(htableCellAttributes().*member)](htableCellAttributes &a) {
        if constexpr (isEditorMember<T>)
            (a.*member).reset();
        else
            a.*member = unset;
    };
    if constexpr (isEditorMember<T>) {
        if (editing_)
            cancelEdit();
    }
    // A font changes row heights before it is stored. With row -1 the default row height is set; a
    // row or cell font grows its row only when it is too short.
    if constexpr (std::is_same_v<T, std::optional<QFont>>) {
        if (value)
            applyRowFontHeight(row, *value, row != -1);
    }
    if (row == -1 && column == -2) {
        // One pass over every record: the new default shows everywhere.
        columnDefault_.*member = std::move(value);
        for (auto &r : columnRecords_)
            if (r)
                clear(*r);
        // The row default, the row records and the cell records are reset too, so only the column
        // default stays set.
        clear(rowDefault_);
        for (auto &r : rowRecords_)
            if (r)
                clear(*r);
        for (auto &cells : cells_)
            for (auto &c : cells)
                if (c)
                    clear(*c);
        // An editor change always repaints; other changes repaint only while updates are enabled.
        if (isEditorMember<T> || updatesEnabled())
            redrawAll();
        return true;
    }
    // At column level the cells of that column lose their own value. Row records keep theirs, and
    // the cell chain reads the row before the column, so a set row value still wins there.
    if (row == -1) {
        makeColumnRecord(column).*member = std::move(value);
        for (auto &cells : cells_)
            if (column < static_cast<int>(cells.size()) && cells[column])
                clear(*cells[column]);
        redrawColumn(column);
        return true;
    }
    // Row level grows the table to include the row, then clears the row's cell values.
    if (column == -2) {
        growRows(row + 1);
        makeRowRecord(row).*member = std::move(value);
        for (auto &c : cells_[row])
            if (c)
                clear(*c);
        redrawRow(row);
        return true;
    }
    makeCellRecord(row, column).*member = std::move(value);
    redrawCell(row, column);
    return true;
}

// Cell getters with row -1 read the column level, and with column -2 the row level. The effective
// getter goes cell, then that row's record, then the column chain (column record, column default,
// widget); the row default is not read for cells. With only column 3's background set to red, cell
// (2, 3) draws red until row 2 or the cell sets its own.
#define HTABLE_CELL_IMPL(Name, Type, member, SET)                                                \
    bool htable::setCell##Name(int row, int column, Type value) {                               \
        return setCellLevel<Type>(row, column, &htableCellAttributes::member, std::move(value)); \
    }                                                                                           \
    Type htable::cell##Name(int row, int column) const {                                        \
        throwIfOutside(row, column);                                                            \
        if (row == -1)                                                                          \
            return column##Name(column);                                                        \
        if (column == -2)                                                                       \
            return row##Name(row);                                                              \
        const auto *r = cellRecord(row, column);                                                \
        return r ? r->member : htableCellAttributes().member;                                   \
    }                                                                                           \
    Type htable::effectiveCell##Name(int row, int column) const {                               \
        throwIfOutside(row, column);                                                            \
        if (row == -1)                                                                          \
            return effectiveColumn##Name(column);                                               \
        if (column == -2)                                                                       \
            return effectiveRow##Name(row);                                                     \
        if (const auto *r = cellRecord(row, column); r && SET(r->member))                       \
            return r->member;                                                                   \
        if (const auto *r = rowRecord(row); r && SET(r->member))                                \
            return r->member;                                                                   \
        return effectiveColumn##Name(column);                                                   \
    }

HTABLE_CELL_IMPL(Background, QColor, background, isSet)
HTABLE_CELL_IMPL(Font, std::optional<QFont>, font, isSet)
HTABLE_CELL_IMPL(Foreground, QColor, foreground, isSet)
HTABLE_CELL_IMPL(Justify, int, justify, isSetFlag)
HTABLE_CELL_IMPL(ReadOnly, int, readOnly, isSetFlag)
HTABLE_CELL_IMPL(Text, QString, text, isSet)
HTABLE_CELL_IMPL(Value, int, value, isSetValue)
#undef HTABLE_CELL_IMPL

bool htable::setCellEditor(int row, int column, std::unique_ptr<htableCell> editor) {
    return setCellLevel<std::unique_ptr<htableCell>>(row, column, &htableCellAttributes::editor,
                                                     std::move(editor));
}
htableCell *htable::cellEditor(int row, int column) const {
    throwIfOutside(row, column);
    if (row == -1)
        return columnEditor(column);
    if (column == -2)
        return rowEditor(row);
    const auto *r = cellRecord(row, column);
    return r ? r->editor.get() : nullptr;
}
// Uses the same chain as the other effective cell getters, testing for a present behaviour instead
// of a set value.
htableCell *htable::effectiveCellEditor(int row, int column) const {
    throwIfOutside(row, column);
    if (row == -1)
        return effectiveColumnEditor(column);
    if (column == -2)
        return effectiveRowEditor(row);
    if (const auto *r = cellRecord(row, column); r && r->editor)
        return r->editor.get();
    if (const auto *r = rowRecord(row); r && r->editor)
        return r->editor.get();
    return effectiveColumnEditor(column);
}

// --- groups ---

void htable::addColumnGroup(const htableColumnGroupRecord &group) {
    // A group can make the header need more lines, so the header is refitted, measured with column
    // 0's title and font.
    groups_.push_back(group);
    fitColumnHeader(0);
    horizontalHeader()->viewport()->update();
}
// The deepest level of any group, or 0 when there are none.
int htable::columnGroupDepth() const {
    int depth = 0;
    for (const auto &g : groups_)
        depth = std::max(depth, g.level);
    return depth;
}
// The deepest group level covering this column; paintSection walks levels 1 up to it.
int htable::columnGroupDepthAt(int column) const {
    int depth = 0;
    for (const auto &g : groups_)
        if (g.first <= column && g.last >= column)
            depth = std::max(depth, g.level);
    return depth;
}
// The first group at that level covering the column; of overlapping groups at one level, only the
// first added is found.
const htableColumnGroupRecord *htable::columnGroupAt(int column, int level) const {
    for (const auto &g : groups_)
        if (g.first <= column && g.last >= column && g.level == level)
            return &g;
    return nullptr;
}
bool htable::inColumnGroup(int column, int level) const { return columnGroupAt(column, level); }

// Each line is measured as ascent plus twice the descent. The header needs one line per title
// line, or depth plus one lines when groups exist, whichever is more. The fitted height only ever
// grows, so a shorter title later does not shrink the header.
void htable::fitColumnHeader(int column) {
    const QFont font = *effectiveColumnTitleFont(column);
    QFontMetrics m(font);
    const int line = m.ascent() + 2 * m.descent();
    const QString title = effectiveColumnTitle(column);
    const int lines = title.isEmpty() ? 0 : static_cast<int>(titleLines(title).size());
    int needed = lines * line;
    if (!groups_.empty())
        needed = std::max(needed, (columnGroupDepth() + 1) * line);
    if (columnView_->height() < needed || columnView_->fittedHeight() < needed) {
        columnView_->setFittedHeight(std::max(columnView_->fittedHeight(), needed));
        updateGeometries();
    }
}

// Titles and fonts at the column and row level refit what depends on them. These wrap the
// generated setters through the header update that the generated code already does; the fits
// themselves are done here.

// --- drawing ---

void htable::drawCell(QPainter &painter, const QRect &rect, int row, int column, bool selected) {
    // Paints one cell for the delegate. The behaviour may take over the background, the content or
    // both by returning nonzero. Otherwise the table fills with the disabled, selection or
    // effective background colour and draws the text.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns_)
        return;
    const QPalette &pal = palette();
    htableCell *editor = effectiveCellEditor(row, column);
    if (!(editor && editor->drawsBackground(painter, row, column, selected, rect))) {
        const QColor fill = !isEnabled() ? pal.color(QPalette::Disabled, QPalette::Base)
                            : selected   ? pal.color(QPalette::Highlight)
                                         : effectiveCellBackground(row, column);
        painter.fillRect(rect, fill);
    }
    // Grid lines sit on each cell's bottom and right edges, so neighbouring cells together form
    // the full grid.
    const QColor gridColour = isEnabled() ? QColor(Qt::black) : pal.color(QPalette::Disabled, QPalette::Text);
    painter.setPen(gridColour);
    if (horzGrid_)
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    if (vertGrid_)
        painter.drawLine(rect.topRight(), rect.bottomRight());

    const int m = cellMargin();
    // The behaviour gets the rect widened by the margin on each side, the same rect that
    // beginEditAt gives editors.
    if (editor && editor->drawsContent(painter, row, column, selected, rect.adjusted(-m, -m, m, m)))
        return;
    const QString text = effectiveCellText(row, column);
    if (text.isEmpty())
        return;
    painter.setFont(*effectiveCellFont(row, column));
    const QFontMetrics metrics = painter.fontMetrics();
    // The text box is the cell less its margin and at most one line high; with margin 2 a 60 pixel
    // wide cell gives a 56 pixel box.
    const QRect box(rect.left() + m, rect.top() + m, std::max(0, rect.width() - 2 * m),
                    std::min(metrics.ascent() + metrics.descent(), std::max(0, rect.height() - 2 * m)));
    painter.setPen(!isEnabled() ? pal.color(QPalette::Disabled, QPalette::Text)
                   : selected   ? pal.color(QPalette::HighlightedText)
                                : effectiveCellForeground(row, column));
    const int j = effectiveCellJustify(row, column);
    const Qt::Alignment align = j == 1 ? Qt::AlignRight : j == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    painter.setClipRect(box, Qt::IntersectClip);
    // Text wider than the box is drawn past its sides and cut there: a right-justified text
    // shows its end, a centred one its middle.
    QRect wide = box;
    const int textWidth = metrics.horizontalAdvance(text);
    // A 50 pixel box with an 80 pixel right-justified text starts the rect 80 pixels left of the
    // box's right edge, so the clip keeps the last 50.
    if (textWidth > box.width()) {
        if (j == 1)
            wide.setLeft(box.right() - textWidth);
        else if (j == 2)
            wide = QRect(box.center().x() - textWidth / 2, box.top(), textWidth + 1, box.height());
        else
            wide.setWidth(textWidth + 1);
    }
    // Text is top-aligned on a single line, so newlines show as spaces.
    painter.drawText(wide, align | Qt::AlignTop | Qt::TextSingleLine, text);
}

// --- editing ---

int htable::endEdit() {
    if (!editing_)
        return 0;
    const int row = editRow_, column = editColumn_;
    int result = 0;
    if (checkCell(row, column).empty())
        if (htableCell *editor = effectiveCellEditor(row, column))
            result = editor->endEdit(row, column);
    editing_ = false;
    editRow_ = editColumn_ = -1;
    if (checkCell(row, column).empty())
        redrawCell(row, column);
    return result;
}

// Follows the same order as endEdit, but nothing is written and the whole viewport is repainted.
int htable::cancelEdit() {
    if (!editing_)
        return 0;
    const int row = editRow_, column = editColumn_;
    int result = 0;
    if (checkCell(row, column).empty())
        if (htableCell *editor = effectiveCellEditor(row, column))
            result = editor->cancelEdit(row, column);
    editing_ = false;
    editRow_ = editColumn_ = -1;
    viewport()->update();
    return result;
}

// Starting an edit commits any other edit first. Read-only cells, out-of-range positions and cells
// without a behaviour do nothing. The cell is scrolled into view before its rect is taken, and the
// table counts as editing only if the behaviour accepted.
void htable::beginEditAt(int row, int column) {
    if (editing_)
        endEdit();
    if (!checkCell(row, column).empty() || effectiveCellReadOnly(row, column) == 1)
        return;
    htableCell *editor = effectiveCellEditor(row, column);
    if (!editor)
        return;
    const QModelIndex index = model_->index(row, column);
    scrollTo(index);
    const int m = cellMargin();
    const QRect rect = visualRect(index).adjusted(-m, -m, m, m);
    if (editor->beginEdit(row, column, 1, rect)) {
        editing_ = true;
        editRow_ = row;
        editColumn_ = column;
        redrawCell(row, column);
    }
}

// Runs after a click (1), a double click (2) or a key move (0). Anything but one single-cell
// selection reports (-1, -1) and edits nothing. With double-click editing, a single click makes
// the cell current but starts no edit and sends no signal.
void htable::selectionSettled(int clickCount) {
    const QItemSelection selection = selectionModel()->selection();
    if (selection.size() != 1 || selection[0].height() != 1 || selection[0].width() != 1) {
        emit selectionNotified(-1, -1);
        return;
    }
    const int row = selection[0].top(), column = selection[0].left();
    // NoUpdate moves the current index without touching the selection itself.
    selectionModel()->setCurrentIndex(model_->index(row, column), QItemSelectionModel::NoUpdate);
    if (doubleClickEdit_ && clickCount == 1)
        return;
    // Settling on the cell already being edited keeps that edit instead of committing and
    // restarting it.
    if (!(editing_ && editRow_ == row && editColumn_ == column))
        beginEditAt(row, column);
    emit selectionNotified(row, column);
}

// While the table is hidden, the request is kept in a persistent index and replayed by showEvent.
// A scroll while visible drops any kept request.
void htable::scrollTo(const QModelIndex &index, ScrollHint hint) {
    if (!isVisible()) {
        pendingScroll_ = index;
        pendingHint_ = hint;
        return;
    }
    pendingScroll_ = QPersistentModelIndex();
    QTableView::scrollTo(index, hint);
}

void htable::showEvent(QShowEvent *event) {
    QTableView::showEvent(event);
    if (!pendingScroll_.isValid())
        return;
    // Once the items view has laid out its rows for the size it is shown at.
    QTimer::singleShot(0, this, [this] {
        // The index may have gone or been replaced by the time the timer fires, so it is checked
        // again.
        if (!pendingScroll_.isValid())
            return;
        const QModelIndex index = pendingScroll_;
        pendingScroll_ = QPersistentModelIndex();
        if (isVisible())
            QTableView::scrollTo(index, pendingHint_);
    });
}

// Only real cells are selected: the default indexes -1 and -2, which checkCell accepts, are
// rejected. The old selection is cleared so exactly this cell is selected and current.
void htable::selectCell(int row, int column) {
    if (!checkCell(row, column).empty() || row < 0 || column < 0)
        return;
    const QModelIndex index = model_->index(row, column);
    selectionModel()->clearSelection();
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

// Picks the range with the smallest top row, then the smallest left column, and gives its top-left
// corner: ranges at (3, 1) and (2, 5) give (2, 5). With nothing selected, both outputs are -1 and
// the result is false.
bool htable::firstSelectedCell(int *row, int *column) const {
    const QItemSelection selection = selectionModel()->selection();
    int bestRow = -1, bestColumn = -1;
    for (const QItemSelectionRange &range : selection) {
        if (bestRow < 0 || range.top() < bestRow ||
            (range.top() == bestRow && range.left() < bestColumn)) {
            bestRow = range.top();
            bestColumn = range.left();
        }
    }
    *row = bestRow;
    *column = bestColumn;
    return bestRow >= 0;
}

void htable::clearCellSelection() { selectionModel()->clearSelection(); }

// Walks cells in reading order from just after (or before) the start, using one linear index row *
// columns + column. With 3 columns, (1, 2) is 5 and the next is 6, cell (2, 0); a start of (0, -1)
// gives -1, so the walk begins at (0, 0). A cell qualifies when its effective read-only is exactly
// 0 and neither its column nor its row has zero size.
bool htable::findEditableCell(int row, int column, bool forward, int *foundRow,
                              int *foundColumn) const {
    const int rows = rowCount(), columns = columns_;
    if (rows == 0 || columns == 0)
        return false;
    // The index is 64-bit so that rows times columns cannot overflow int.
    long long at = static_cast<long long>(row) * columns + column;
    const long long end = static_cast<long long>(rows) * columns;
    for (at += forward ? 1 : -1; at >= 0 && at < end; at += forward ? 1 : -1) {
        const int r = static_cast<int>(at / columns), c = static_cast<int>(at % columns);
        if (effectiveCellReadOnly(r, c) == 0 && columnWidth(c) != 0 && rowHeight(r) != 0) {
            *foundRow = r;
            *foundColumn = c;
            return true;
        }
    }
    return false;
}

// order[i] names the old row that becomes row i, so {2, 0, 1} moves old row 2 to the top. Only
// cell records move; row records stay with their positions. A list of the wrong length does
// nothing, and an edit in progress is committed first.
void htable::reorderRows(const std::vector<int> &order) {
    if (static_cast<int>(order.size()) != rowCount())
        return;
    if (editing_)
        endEdit();
    std::vector<std::vector<std::unique_ptr<htableCellAttributes>>> sorted;
    sorted.reserve(order.size());
    for (int old : order)
        sorted.push_back(std::move(cells_[old]));
    cells_ = std::move(sorted);
    model_->rowsMoved();
    redrawAll();
}

// --- shared editors ---

QWidget *htable::acquireSharedEditor(EditorKind kind) {
    // There is one widget per kind, made on first use as a hidden child of the viewport. The table
    // filters its events, so keys typed in it reach eventFilter. Each acquire adds one user.
    Shared &s = shared_[kind];
    if (!s.item) {
        QWidget *item = nullptr;
        switch (kind) {
        case EditorKind::Text: {
            auto *line = new QLineEdit(viewport());
            line->setObjectName(QStringLiteral("htableTextItem"));
            item = line;
            break;
        }
        case EditorKind::Popdown: {
            auto *box = new QComboBox(viewport());
            box->setObjectName(QStringLiteral("htablePopdown"));
            item = box;
            break;
        }
        case EditorKind::Check: {
            auto *check = new QCheckBox(viewport());
            check->setObjectName(QStringLiteral("htableCheck"));
            item = check;
            break;
        }
        }
        item->hide();
        item->installEventFilter(this);
        s.item = item;
    }
    ++s.users;
    return s.item;
}

// The widget is deleted when its last user releases it; a later acquire makes a new one.
void htable::releaseSharedEditor(EditorKind kind) {
    auto it = shared_.find(kind);
    if (it == shared_.end())
        return;
    if (--it->second.users <= 0) {
        delete it->second.item.data();
        shared_.erase(it);
    }
}

// Null when no cell behaviour of that kind exists.
QWidget *htable::sharedEditor(EditorKind kind) const {
    auto it = shared_.find(kind);
    return it == shared_.end() ? nullptr : it->second.item.data();
}

// --- events ---

bool htable::cellAt(const QPoint &pos, int *row, int *column) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return false;
    *row = index.row();
    *column = index.column();
    return true;
}

// pressInCells_ records whether the press started over a cell, so the release settles the
// selection only for such presses. A behaviour returning nonzero takes the press; otherwise any
// edit is committed before the view moves the selection.
void htable::mousePressEvent(QMouseEvent *event) {
    int row = -1, column = -1;
    pressInCells_ = cellAt(event->position().toPoint(), &row, &column);
    if (pressInCells_) {
        if (htableCell *editor = effectiveCellEditor(row, column))
            if (editor->pointerPress(event, row, column))
                return;
    }
    if (editing_)
        endEdit();
    QTableView::mousePressEvent(event);
}

// The behaviour sees the release before the view does. The check cell uses it to set its pending
// toggle, which the settle below applies through beginEdit.
void htable::mouseReleaseEvent(QMouseEvent *event) {
    int row = -1, column = -1;
    if (cellAt(event->position().toPoint(), &row, &column))
        if (htableCell *editor = effectiveCellEditor(row, column))
            if (editor->pointerRelease(event, row, column))
                return;
    QTableView::mouseReleaseEvent(event);
    if (pressInCells_)
        selectionSettled(1);
    pressInCells_ = false;
}

// A double click settles with count 2, which starts an edit even when double-click editing is on.
void htable::mouseDoubleClickEvent(QMouseEvent *event) {
    int row = -1, column = -1;
    const bool inCells = cellAt(event->position().toPoint(), &row, &column);
    if (inCells)
        if (htableCell *editor = effectiveCellEditor(row, column))
            if (editor->pointerDetail(event, row, column))
                return;
    QTableView::mouseDoubleClickEvent(event);
    if (inCells)
        selectionSettled(2);
}

// Drags reach a behaviour only while the left button is down over a cell.
void htable::mouseMoveEvent(QMouseEvent *event) {
    int row = -1, column = -1;
    if ((event->buttons() & Qt::LeftButton) && cellAt(event->position().toPoint(), &row, &column))
        if (htableCell *editor = effectiveCellEditor(row, column))
            if (editor->pointerDrag(event, row, column))
                return;
    QTableView::mouseMoveEvent(event);
}

// Handles table keys and returns true when handled. Escape cancels an edit. Return and Enter move
// one row down in the same column and begin editing there, and are taken even on the last row.
// Home and End jump to the first and last cell unless editing. Tab and Backtab move to the next
// editable cell and return false at the table's end so focus can leave.
bool htable::handleCommand(QKeyEvent *event) {
    const int key = event->key();
    int row = -1, column = -1;
    switch (key) {
    case Qt::Key_Escape:
        if (editing_) {
            cancelEdit();
            return true;
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (firstSelectedCell(&row, &column) && row < rowCount() - 1) {
            selectCell(row + 1, column);
            selectionSettled(0);
        }
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (editing_ || rowCount() == 0 || columns_ == 0)
            return false;
        if (key == Qt::Key_Home)
            selectCell(0, 0);
        else
            selectCell(rowCount() - 1, columns_ - 1);
        selectionSettled(0);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // Backtab and Shift+Tab both go backwards.
        const bool forward = key == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
        if (!firstSelectedCell(&row, &column))
            return false;
        // The selection is cleared before the end check, so leaving the table at either end leaves
        // nothing selected.
        clearCellSelection();
        const bool atEnd = forward ? (row == rowCount() - 1 && column == columns_ - 1)
                                   : (row == 0 && column == 0);
        if (atEnd)
            return false;
        int r = -1, c = -1;
        if (!findEditableCell(row, column, forward, &r, &c))
            return false;
        selectCell(r, c);
        selectionSettled(0);
        return true;
    }
    default:
        return false;
    }
}

// Tab keys are caught here, before the widget's own focus handling, so handleCommand runs first.
// An unhandled Tab moves focus to the next or previous widget, and the event is always consumed.
bool htable::event(QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            if (!handleCommand(key))
                QWidget::focusNextPrevChild(key->key() == Qt::Key_Tab &&
                                            !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QTableView::event(event);
}

// Other keys go to the view. When the current cell moves, for example by arrow keys, the selection
// settles with count 0, which may begin an edit.
void htable::keyPressEvent(QKeyEvent *event) {
    if (handleCommand(event))
        return;
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(event);
    if (currentIndex() != before && currentIndex().isValid())
        selectionSettled(0);
}

// Entering by Tab selects the first editable cell, or (0, 0) if there is none; entering by Backtab
// selects the last cell. Other focus reasons, an empty table or an edit in progress change
// nothing.
void htable::focusInEvent(QFocusEvent *event) {
    QTableView::focusInEvent(event);
    if (rowCount() == 0 || columns_ == 0 || editing_)
        return;
    int r = 0, c = 0;
    if (event->reason() == Qt::TabFocusReason) {
        if (!findEditableCell(0, -1, true, &r, &c))
            r = c = 0;
        selectCell(r, c);
    } else if (event->reason() == Qt::BacktabFocusReason) {
        selectCell(rowCount() - 1, columns_ - 1);
    }
}

bool htable::eventFilter(QObject *watched, QEvent *event) {
    // A press on a header commits the edit before the header handles it.
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == horizontalHeader()->viewport() || watched == verticalHeader()->viewport())) {
        if (editing_)
            endEdit();
        return false;
    }
    // Handles keys typed into the shared editor of the cell being edited. Escape cancels. Return,
    // Enter and the Tab keys commit and then act as table keys, so Return moves down and Tab goes
    // to the next editable cell. An unhandled Tab or Backtab moves focus on, and other keys stay
    // with the editor.
    if (event->type() == QEvent::KeyPress && editing_ && checkCell(editRow_, editColumn_).empty()) {
        htableCell *editor = effectiveCellEditor(editRow_, editColumn_);
        if (editor && editor->editorItem() == watched) {
            auto *key = static_cast<QKeyEvent *>(event);
            switch (key->key()) {
            case Qt::Key_Escape:
                cancelEdit();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                endEdit();
                if (!handleCommand(key) && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
                    QWidget::focusNextPrevChild(key->key() == Qt::Key_Tab);
                return true;
            default:
                return false;
            }
        }
    }
    return QTableView::eventFilter(watched, event);
}

// --- resource ---

namespace {

// Takes an array of exactly three channel values; anything else gives an invalid colour, which
// counts as unset.
QColor colourFrom(const QJsonValue &v) {
    const QJsonArray a = v.toArray();
    if (a.size() != 3)
        return {};
    return plat::kit::kitColor(static_cast<quint16>(a[0].toInt()), static_cast<quint16>(a[1].toInt()),
                               static_cast<quint16>(a[2].toInt()));
}
// Writes 16-bit channels from 8-bit ones: 255 becomes 65535 and 128 becomes 32896.
QJsonArray colourTo(const QColor &c) {
    return QJsonArray{c.red() * 257, c.green() * 257, c.blue() * 257};
}
// A non-object gives no font, which counts as unset. Size is applied only when present, and bold
// and italic default to off.
std::optional<QFont> fontFrom(const QJsonValue &v) {
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    QFont f(o.value(QStringLiteral("Family")).toString());
    if (o.contains(QStringLiteral("Size")))
        f.setPointSize(o.value(QStringLiteral("Size")).toInt());
    f.setBold(o.value(QStringLiteral("Bold")).toBool());
    f.setItalic(o.value(QStringLiteral("Italic")).toBool());
    return f;
}
QJsonObject fontTo(const QFont &f) {
    return QJsonObject{{QStringLiteral("Family"), f.family()},
                       {QStringLiteral("Size"), f.pointSize()},
                       {QStringLiteral("Bold"), f.bold()},
                       {QStringLiteral("Italic"), f.italic()}};
}

// Applies the eleven attribute keys through a column-level or row-level setter family.
template <class Setters> void applyAttributeKeys(const QJsonObject &o, Setters set) {
    auto has = [&](const char *k) { return o.contains(QLatin1String(k)); };
    auto val = [&](const char *k) { return o.value(QLatin1String(k)); };
    if (has("Background"))
        set.background(colourFrom(val("Background")));
    if (has("Foreground"))
        set.foreground(colourFrom(val("Foreground")));
    if (has("Font"))
        set.font(fontFrom(val("Font")));
    if (has("Justify"))
        set.justify(val("Justify").toInt());
    if (has("ReadOnly"))
        set.readOnly(val("ReadOnly").toBool() ? 1 : 0);
    if (has("Text"))
        set.text(val("Text").toString());
    if (has("Title Background"))
        set.titleBackground(colourFrom(val("Title Background")));
    if (has("Title Foreground"))
        set.titleForeground(colourFrom(val("Title Foreground")));
    if (has("Title Font"))
        set.titleFont(fontFrom(val("Title Font")));
    if (has("Title Justify"))
        set.titleJustify(val("Title Justify").toInt());
    // Title comes after Title Font, so the header refit it triggers measures with the new font.
    if (has("Title"))
        set.title(val("Title").toString());
}

// Does the inverse of applyAttributeKeys: only set values are written, with read-only as a
// boolean. The value and title value attributes have no key.
void storeAttributeKeys(QJsonObject &o, const htableHeaderAttributes &r) {
    if (r.background.isValid())
        o.insert(QStringLiteral("Background"), colourTo(r.background));
    if (r.foreground.isValid())
        o.insert(QStringLiteral("Foreground"), colourTo(r.foreground));
    if (r.font)
        o.insert(QStringLiteral("Font"), fontTo(*r.font));
    if (r.justify >= 0)
        o.insert(QStringLiteral("Justify"), r.justify);
    if (r.readOnly >= 0)
        o.insert(QStringLiteral("ReadOnly"), r.readOnly == 1);
    if (!r.text.isNull())
        o.insert(QStringLiteral("Text"), r.text);
    if (r.titleBackground.isValid())
        o.insert(QStringLiteral("Title Background"), colourTo(r.titleBackground));
    if (r.titleForeground.isValid())
        o.insert(QStringLiteral("Title Foreground"), colourTo(r.titleForeground));
    if (r.titleFont)
        o.insert(QStringLiteral("Title Font"), fontTo(*r.titleFont));
    if (r.titleJustify >= 0)
        o.insert(QStringLiteral("Title Justify"), r.titleJustify);
    if (!r.title.isNull())
        o.insert(QStringLiteral("Title"), r.title);
}

} // namespace

namespace {
// The column-level or row-level setters that the attribute keys go through.
struct LevelSetters {
    // column picks the column or the row setter family, and i is the index handed to it, -2 or -1
    // for the defaults.
    htable *t;
    int i;
    bool column;
    void background(const QColor &v) { column ? (void)t->setColumnBackground(i, v) : (void)t->setRowBackground(i, v); }
    void foreground(const QColor &v) { column ? (void)t->setColumnForeground(i, v) : (void)t->setRowForeground(i, v); }
    void font(const std::optional<QFont> &v) { column ? (void)t->setColumnFont(i, v) : (void)t->setRowFont(i, v); }
    void justify(int v) { column ? (void)t->setColumnJustify(i, v) : (void)t->setRowJustify(i, v); }
    void readOnly(int v) { column ? (void)t->setColumnReadOnly(i, v) : (void)t->setRowReadOnly(i, v); }
    void text(const QString &v) { column ? (void)t->setColumnText(i, v) : (void)t->setRowText(i, v); }
    void titleBackground(const QColor &v) { column ? (void)t->setColumnTitleBackground(i, v) : (void)t->setRowTitleBackground(i, v); }
    void titleForeground(const QColor &v) { column ? (void)t->setColumnTitleForeground(i, v) : (void)t->setRowTitleForeground(i, v); }
    void titleFont(const std::optional<QFont> &v) { column ? (void)t->setColumnTitleFont(i, v) : (void)t->setRowTitleFont(i, v); }
    void titleJustify(int v) { column ? (void)t->setColumnTitleJustify(i, v) : (void)t->setRowTitleJustify(i, v); }
    void title(const QString &v) { column ? (void)t->setColumnTitle(i, v) : (void)t->setRowTitle(i, v); }
};
} // namespace
// Compares the stringised level name, so HTABLE_SETTERS(Row, -1) builds row setters for the row
// default.
#define HTABLE_SETTERS(Level, index) LevelSetters{this, index, std::string_view(#Level) == "Column"}

// Reads the table's JSON entry from the Qt resource ":/HTABLES/<name>.json". An empty name, a
// missing file or a document that is not an object all give an empty object.
QJsonObject htableResourceEntry(const QString &itemName) {
    QFile file(QStringLiteral(":/HTABLES/%1.json").arg(itemName));
    if (itemName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    return doc.isObject() ? doc.object() : QJsonObject();
}

// The object name is set even when no entry exists; false means nothing was loaded.
bool htable::loadInit(const QString &itemName) {
    setObjectName(itemName);
    const QJsonObject entry = htableResourceEntry(itemName);
    if (entry.isEmpty())
        return false;
    loadAttributes(entry);
    return true;
}

// Counts come first, because widths and attributes are rejected for columns the table does not
// have yet. Absent keys leave the current setting.
void htable::loadAttributes(const QJsonObject &entry) {
    auto has = [&](const QJsonObject &o, const char *k) { return o.contains(QLatin1String(k)); };
    auto val = [&](const QJsonObject &o, const char *k) { return o.value(QLatin1String(k)); };
    if (has(entry, "ColumnCount"))
        setColumnCount(val(entry, "ColumnCount").toInt());
    if (has(entry, "RowCount"))
        setRowCount(val(entry, "RowCount").toInt());
    if (has(entry, "DoubleClickEdit"))
        setDoubleClickEdit(val(entry, "DoubleClickEdit").toBool() ? 1 : 0);
    if (has(entry, "VertGrid"))
        vertGrid_ = val(entry, "VertGrid").toBool();
    if (has(entry, "HorzGrid"))
        horzGrid_ = val(entry, "HorzGrid").toBool();
    if (has(entry, "VertBar"))
        setVerticalScrollBarPolicy(val(entry, "VertBar").toBool() ? Qt::ScrollBarAsNeeded
                                                                  : Qt::ScrollBarAlwaysOff);
    if (has(entry, "HorzBar"))
        setHorizontalScrollBarPolicy(val(entry, "HorzBar").toBool() ? Qt::ScrollBarAsNeeded
                                                                    : Qt::ScrollBarAlwaysOff);
    // Groups missing any of the four keys are skipped.
    for (const QJsonValue &g : val(entry, "Column Groups").toArray()) {
        const QJsonObject o = g.toObject();
        if (!has(o, "Start") || !has(o, "End") || !has(o, "Level") || !has(o, "Title"))
            continue;
        addColumnGroup({val(o, "Start").toInt(), val(o, "End").toInt(), val(o, "Level").toInt(),
                        val(o, "Title").toString()});
    }
    if (has(entry, "ColumnWidth"))
        setColumnWidth(-2, val(entry, "ColumnWidth").toInt());
    if (has(entry, "Columns")) {
        const QJsonObject c = val(entry, "Columns").toObject();
        if (has(c, "ShowHeader"))
            showColumnHeader(val(c, "ShowHeader").toBool());
        if (has(c, "HeaderCount"))
            setColumnHeaderCount(val(c, "HeaderCount").toInt());
        if (has(c, "Selectable"))
            setColumnsSelectable(val(c, "Selectable").toBool());
        if (has(c, "Resizable"))
            setColumnsResizable(val(c, "Resizable").toBool());
        // The column default is applied before the per-column entries. Setting a default resets
        // every column record, so the reverse order would erase them.
        applyAttributeKeys(c, HTABLE_SETTERS(Column, -2));
        const QJsonArray each = val(c, "Columns").toArray();
        // The array position is the column index, and a column's Width is applied before its
        // attributes.
        for (int i = 0; i < each.size(); ++i) {
            const QJsonObject o = each[i].toObject();
            if (has(o, "Width"))
                setColumnWidth(i, val(o, "Width").toInt());
            applyAttributeKeys(o, HTABLE_SETTERS(Column, i));
        }
    }
    if (has(entry, "Rows")) {
        const QJsonObject r = val(entry, "Rows").toObject();
        if (has(r, "ShowHeader"))
            showRowHeader(val(r, "ShowHeader").toBool());
        if (has(r, "Selectable"))
            setRowsSelectable(val(r, "Selectable").toBool());
        if (has(r, "Resizable"))
            setRowsResizable(val(r, "Resizable").toBool());
        if (has(r, "Width"))
            setRowHeaderWidth(val(r, "Width").toInt());
        applyAttributeKeys(r, HTABLE_SETTERS(Row, -1));
        const QJsonArray each = val(r, "Rows").toArray();
        for (int i = 0; i < each.size(); ++i)
            applyAttributeKeys(each[i].toObject(), HTABLE_SETTERS(Row, i));
    }
}
#undef HTABLE_SETTERS

// Writes the keys loadAttributes reads, with one object per column and row record, empty for
// records never written, so indexes line up on load. Groups are written only when there are any.
QJsonObject htable::storeAttributes() const {
    QJsonObject entry{{QStringLiteral("ColumnCount"), columns_},
                      {QStringLiteral("RowCount"), rowCount()},
                      {QStringLiteral("DoubleClickEdit"), doubleClickEdit_ != 0},
                      {QStringLiteral("VertGrid"), vertGrid_},
                      {QStringLiteral("HorzGrid"), horzGrid_},
                      {QStringLiteral("VertBar"), verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff},
                      {QStringLiteral("HorzBar"),
                       horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff}};
    QJsonArray groups;
    for (const auto &g : groups_)
        groups.append(QJsonObject{{QStringLiteral("Start"), g.first},
                                  {QStringLiteral("End"), g.last},
                                  {QStringLiteral("Level"), g.level},
                                  {QStringLiteral("Title"), g.title}});
    if (!groups.isEmpty())
        entry.insert(QStringLiteral("Column Groups"), groups);
    QJsonObject columns{{QStringLiteral("ShowHeader"), columnHeaderShown_ != 0},
                        {QStringLiteral("HeaderCount"), columnHeaderCount()},
                        {QStringLiteral("Selectable"), columnsSelectable_ != 0},
                        {QStringLiteral("Resizable"), columnsResizable_ != 0}};
    storeAttributeKeys(columns, columnDefault_);
    QJsonArray eachColumn;
    for (const auto &r : columnRecords_) {
        QJsonObject o;
        if (r)
            storeAttributeKeys(o, *r);
        eachColumn.append(o);
    }
    columns.insert(QStringLiteral("Columns"), eachColumn);
    entry.insert(QStringLiteral("Columns"), columns);
    QJsonObject rows{{QStringLiteral("ShowHeader"), rowHeaderShown_ != 0},
                     {QStringLiteral("Selectable"), rowsSelectable_ != 0},
                     {QStringLiteral("Resizable"), rowsResizable_ != 0}};
    storeAttributeKeys(rows, rowDefault_);
    QJsonArray eachRow;
    for (const auto &r : rowRecords_) {
        QJsonObject o;
        if (r)
            storeAttributeKeys(o, *r);
        eachRow.append(o);
    }
    rows.insert(QStringLiteral("Rows"), eachRow);
    entry.insert(QStringLiteral("Rows"), rows);
    return entry;
}

// The table is registered with the dialog under the item name for the layout loaded next. It is
// made even when no resource entry was found.
htable *newHtable(QorDialog *dialog, const QString &itemName) {
    auto *table = new htable(dialog);
    table->loadInit(itemName);
    if (dialog)
        dialog->registerItemForLoad(itemName, table);
    return table;
}

} // namespace tal
