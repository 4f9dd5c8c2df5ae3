// The spreadsheet-like table of the dialogs: cells with attributes at four levels (table
// default, column, row, cell), editing behaviours (text, pop-down choice, check mark), column
// groups with titles over several columns, and row and column headers that scroll, select and
// resize with the cells.
//
// The table is a QTableView: the cell area is its viewport, the row and column headers are its
// header views and the corner button is the view's own. The attribute records are ours; the
// view reads them through a thin model and paints every cell through one delegate.
#pragma once

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QJsonObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMouseEvent;

namespace tal {

class htable;
class hcolumnListView;

// A row or column outside the table, given to a cell getter. `argument` is 0 for the row and 1
// for the column.
class TableRangeError : public std::out_of_range {
public:
    TableRangeError(int argument, const std::string &message)
        : std::out_of_range(message), argument_(argument) {}
    int argument() const { return argument_; }

private:
    int argument_;
};

// The editing behaviour of a cell. Every operation but the destructor does nothing and answers
// 0 in the base.
class htableCell {
public:
    explicit htableCell(htable *table) : table_(table) {}
    virtual ~htableCell() = default;
    htableCell(const htableCell &) = delete;
    htableCell &operator=(const htableCell &) = delete;

    virtual std::unique_ptr<htableCell> clone(htable *table) const;
    virtual int drawsBackground(QPainter &, int, int, bool, const QRect &) { return 0; }
    virtual int drawsContent(QPainter &, int, int, bool, const QRect &) { return 0; }
    virtual int beginEdit(int, int, int, const QRect &) { return 0; }
    virtual int endEdit(int, int) { return 0; }
    virtual int cancelEdit(int, int) { return 0; }
    virtual QWidget *editorItem() const { return nullptr; }
    virtual int pointerPress(QMouseEvent *, int, int) { return 0; }
    virtual int pointerRelease(QMouseEvent *, int, int) { return 0; }
    virtual int pointerDetail(QMouseEvent *, int, int) { return 0; }
    virtual int pointerDrag(QMouseEvent *, int, int) { return 0; }

    htable *table() const { return table_; }

protected:
    // True while the table edits exactly this place.
    bool editingHere(int row, int column) const;

private:
    htable *table_;
};

// A one-line text field over the cell.
class htableTextCell : public htableCell {
public:
    explicit htableTextCell(htable *table);
    ~htableTextCell() override;
    std::unique_ptr<htableCell> clone(htable *table) const override;
    int drawsBackground(QPainter &, int row, int column, bool, const QRect &) override;
    int drawsContent(QPainter &, int row, int column, bool, const QRect &) override;
    int beginEdit(int row, int column, int flag, const QRect &rect) override;
    int endEdit(int row, int column) override;
    int cancelEdit(int row, int column) override;
    QWidget *editorItem() const override;
};

// A pop-down list of fixed choices over the cell.
class htablePopdownCell : public htableCell {
public:
    explicit htablePopdownCell(htable *table);
    ~htablePopdownCell() override;
    std::unique_ptr<htableCell> clone(htable *table) const override;
    int drawsBackground(QPainter &, int row, int column, bool, const QRect &) override;
    int drawsContent(QPainter &, int row, int column, bool, const QRect &) override;
    int beginEdit(int row, int column, int flag, const QRect &rect) override;
    int endEdit(int row, int column) override;
    int cancelEdit(int row, int column) override;
    QWidget *editorItem() const override;
    virtual void setChoices(std::optional<QStringList> choices) { choices_ = std::move(choices); }
    const std::optional<QStringList> &choices() const { return choices_; }
    // The pop-down this table's choice cells share.
    QComboBox *sharedPopdown() const;

private:
    std::optional<QStringList> choices_;
};

// A check mark; the cell's text is "True" or "False" (anything else counts as off).
class htableCheckCell : public htableCell {
public:
    explicit htableCheckCell(htable *table);
    ~htableCheckCell() override;
    std::unique_ptr<htableCell> clone(htable *table) const override;
    int drawsBackground(QPainter &, int row, int column, bool selected, const QRect &) override;
    int drawsContent(QPainter &, int row, int column, bool selected, const QRect &) override;
    int beginEdit(int row, int column, int flag, const QRect &rect) override;
    int endEdit(int row, int column) override;
    int cancelEdit(int row, int column) override;
    QWidget *editorItem() const override;
    int pointerPress(QMouseEvent *, int row, int column) override;
    int pointerRelease(QMouseEvent *, int row, int column) override;

private:
    int pressedState_ = 0;
    int pendingToggle_ = -1;
};

std::unique_ptr<htableCell> newHtableTextCell(htable *table);
std::unique_ptr<htableCell> newHtablePopdownCell(htable *table);
std::unique_ptr<htableCell> newHtableCheckCell(htable *table);

// Attributes of a cell; every one starts unset (null text, invalid colour, no font, -1 for
// justify and read-only, 0 for the user value).
struct htableCellAttributes {
    std::optional<QFont> font;
    int justify = -1;
    QColor foreground;
    QColor background;
    QString text;
    std::unique_ptr<htableCell> editor;
    int readOnly = -1;
    int value = 0;
};

// A row or column record: the attributes of its cells plus those of its header cell.
struct htableHeaderAttributes : htableCellAttributes {
    QString title;
    std::optional<QFont> titleFont;
    int titleJustify = -1;
    QColor titleForeground;
    QColor titleBackground;
    int titleValue = 0;
};

struct htableColumnGroupRecord {
    int first = 0;
    int last = 0;
    int level = 1;
    QString title;
};

class hcolumnListView : public QHeaderView {
    Q_OBJECT
public:
    explicit hcolumnListView(htable *table);
    QSize sizeHint() const override;
    void setFittedHeight(int height) { fittedHeight_ = height; }
    int fittedHeight() const { return fittedHeight_; }
    // A title line as the header shows it in a width: a line too long for it ends in "...".
    static QString fittedTitleLine(const QFont &font, const QString &line, int width);
    // The lines of the column's own title as they are shown at its present width.
    QStringList shownTitleLines(int column) const;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    htable *table_;
    int fittedHeight_ = 0;
};

class htable : public QTableView {
    Q_OBJECT
public:
    explicit htable(QWidget *parent = nullptr);
    ~htable() override;

    static bool isKindOf(const QObject *object);

    // Reads the table's entry, named by its item name, from the "HTABLES" dictionary. False
    // (and the table unchanged) when there is none.
    bool loadInit(const QString &itemName);
    void loadAttributes(const QJsonObject &entry);
    QJsonObject storeAttributes() const;

    // Column switches and queries.
    void showColumnHeader(int flag);
    void setColumnHeaderCount(int count);
    void setColumnsSelectable(int flag);
    void setColumnsResizable(int flag);
    void setColumnWidth(int column, int width);
    void setColumnCount(int count);
    int columnHeaderShown() const { return columnHeaderShown_; }
    int columnHeaderCount() const { return static_cast<int>(columnRecords_.size()); }
    int columnsSelectable() const { return columnsSelectable_; }
    int columnsResizable() const { return columnsResizable_; }
    int columnWidth(int column) const;
    int columnCount() const { return columns_; }

    // Row switches and queries.
    void showRowHeader(int flag);
    void setRowsSelectable(int flag);
    void setRowsResizable(int flag);
    void setRowHeaderWidth(int width);
    void setRowHeight(int row, int height);
    void setRowCount(int count);
    int rowHeaderShown() const { return rowHeaderShown_; }
    int rowsSelectable() const { return rowsSelectable_; }
    int rowsResizable() const { return rowsResizable_; }
    int rowHeaderWidth() const { return rowHeaderWidth_; }
    int rowHeight(int row) const;
    int rowCount() const { return static_cast<int>(cells_.size()); }
    int rowHeaderCount() const { return static_cast<int>(rowRecords_.size()); }

    // Column level (column, or -2 for the column default) and row level (row, or -1 for the
    // row default): setters, own getters and effective getters. Setters answer false for an
    // index below -2 (-1 for rows) and change nothing then.
#define HTABLE_LEVEL_ATTR(Name, Type)                                                           \
    bool setColumn##Name(int column, Type value);                                               \
    Type column##Name(int column) const;                                                        \
    Type effectiveColumn##Name(int column) const;                                               \
    bool setRow##Name(int row, Type value);                                                     \
    Type row##Name(int row) const;                                                              \
    Type effectiveRow##Name(int row) const;
    HTABLE_LEVEL_ATTR(Title, QString)
    HTABLE_LEVEL_ATTR(TitleFont, std::optional<QFont>)
    HTABLE_LEVEL_ATTR(TitleJustify, int)
    HTABLE_LEVEL_ATTR(TitleForeground, QColor)
    HTABLE_LEVEL_ATTR(TitleBackground, QColor)
    HTABLE_LEVEL_ATTR(TitleValue, int)
    HTABLE_LEVEL_ATTR(Text, QString)
    HTABLE_LEVEL_ATTR(Font, std::optional<QFont>)
    HTABLE_LEVEL_ATTR(Justify, int)
    HTABLE_LEVEL_ATTR(Foreground, QColor)
    HTABLE_LEVEL_ATTR(Background, QColor)
    HTABLE_LEVEL_ATTR(ReadOnly, int)
    HTABLE_LEVEL_ATTR(Value, int)
#undef HTABLE_LEVEL_ATTR
    bool setColumnEditor(int column, std::unique_ptr<htableCell> editor);
    htableCell *columnEditor(int column) const;
    htableCell *effectiveColumnEditor(int column) const;
    bool setRowEditor(int row, std::unique_ptr<htableCell> editor);
    htableCell *rowEditor(int row) const;
    htableCell *effectiveRowEditor(int row) const;

    // Cell level: row -1 addresses the column level, column -2 the row level, both the
    // table-wide default. Setters grow the table to include the place; getters throw
    // TableRangeError for a place outside the table (checkCell tells beforehand).
#define HTABLE_CELL_ATTR(Name, Type)                                                            \
    bool setCell##Name(int row, int column, Type value);                                        \
    Type cell##Name(int row, int column) const;                                                 \
    Type effectiveCell##Name(int row, int column) const;
    HTABLE_CELL_ATTR(Background, QColor)
    HTABLE_CELL_ATTR(Font, std::optional<QFont>)
    HTABLE_CELL_ATTR(Foreground, QColor)
    HTABLE_CELL_ATTR(Justify, int)
    HTABLE_CELL_ATTR(ReadOnly, int)
    HTABLE_CELL_ATTR(Text, QString)
    HTABLE_CELL_ATTR(Value, int)
#undef HTABLE_CELL_ATTR
    bool setCellEditor(int row, int column, std::unique_ptr<htableCell> editor);
    htableCell *cellEditor(int row, int column) const;
    htableCell *effectiveCellEditor(int row, int column) const;

    // Empty when (row, column) may be given to the cell getters, else the reason.
    std::string checkCell(int row, int column, int *argument = nullptr) const;

    // Editing.
    bool isEditing() const { return editing_; }
    int editRow() const { return editRow_; }
    int editColumn() const { return editColumn_; }
    int endEdit();
    int cancelEdit();
    void setPressedCell(int row, int column) {
        pressedRow_ = row;
        pressedColumn_ = column;
    }
    void pressedCell(int *row, int *column) const {
        *row = pressedRow_;
        *column = pressedColumn_;
    }
    void setDoubleClickEdit(int flag) { doubleClickEdit_ = flag; }
    int doubleClickEdit() const { return doubleClickEdit_; }

    // Column groups.
    void addColumnGroup(const htableColumnGroupRecord &group);
    const std::vector<htableColumnGroupRecord> &columnGroups() const { return groups_; }
    int columnGroupDepth() const;
    int columnGroupDepthAt(int column) const;
    bool inColumnGroup(int column, int level) const;
    const htableColumnGroupRecord *columnGroupAt(int column, int level) const;
    void fitColumnHeader(int column);

    // The next (previous) cell after (before) the given one that can be edited, scanning row
    // by row; false when there is none.
    bool findEditableCell(int row, int column, bool forward, int *foundRow, int *foundColumn) const;

    // The selection: a single cell, or nothing (-1, -1).
    void selectCell(int row, int column);
    bool firstSelectedCell(int *row, int *column) const;
    void clearCellSelection();

    // Row and column headers and the cell area.
    QHeaderView *rowView() const { return verticalHeader(); }
    hcolumnListView *columnView() const { return columnView_; }
    int cellMargin() const { return 2; }

    // Moves (by sort) whole rows into the given order: order[i] is the old row of new row i.
    void reorderRows(const std::vector<int> &order);

    // The editor item that the behaviours of one kind share in this table, made on first use.
    enum class EditorKind { Text, Popdown, Check };
    QWidget *acquireSharedEditor(EditorKind kind);
    void releaseSharedEditor(EditorKind kind);
    QWidget *sharedEditor(EditorKind kind) const;

    // Viewport rectangle of a cell.
    QRect cellRect(int row, int column) const;
    void redrawCell(int row, int column);
    void redrawRow(int row);
    void redrawColumn(int column);
    void redrawAll();

    // Called while painting the cell area.
    void drawCell(QPainter &painter, const QRect &rect, int row, int column, bool selected);

    // Counts repaint requests of the cell area (one per setter, not one per cell).
    int redrawRequests() const { return redrawRequests_; }

    // While the table is not shown its viewport has no size of its own yet: a cell to be
    // brought into view is remembered and scrolled to when the table is shown.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

signals:
    // The table's own notification to its dialog: a selection has settled (kind 3).
    void selectionNotified(int row, int column);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Model;
    class Delegate;
    friend class hcolumnListView;

    // Handles the table's key bindings; false when the key is not consumed.
    bool handleCommand(QKeyEvent *event);
    void selectionSettled(int clickCount);
    void beginEditAt(int row, int column);
    bool cellAt(const QPoint &viewportPos, int *row, int *column) const;

    void updateCornerButton();
    htableHeaderAttributes *columnRecord(int column) const;
    htableHeaderAttributes *rowRecord(int row) const;
    htableHeaderAttributes &makeColumnRecord(int column);
    htableHeaderAttributes &makeRowRecord(int row);
    htableCellAttributes *cellRecord(int row, int column) const;
    htableCellAttributes &makeCellRecord(int row, int column);
    void growRows(int count);
    void growColumns(int count);
    void applyRowFontHeight(int row, const QFont &font, bool grow);

    template <class T> bool setColumnLevel(int column, T htableHeaderAttributes::*member, T value);
    template <class T> bool setRowLevel(int row, T htableHeaderAttributes::*member, T value);
    template <class T>
    bool setCellLevel(int row, int column, T htableCellAttributes::*member, T value);
    void throwIfOutside(int row, int column) const;

    Model *model_;
    hcolumnListView *columnView_;
    QPersistentModelIndex pendingScroll_;
    ScrollHint pendingHint_ = EnsureVisible;
    std::vector<std::vector<std::unique_ptr<htableCellAttributes>>> cells_;
    std::vector<std::unique_ptr<htableHeaderAttributes>> rowRecords_;
    std::vector<std::unique_ptr<htableHeaderAttributes>> columnRecords_;
    htableHeaderAttributes rowDefault_;
    htableHeaderAttributes columnDefault_;
    std::vector<htableColumnGroupRecord> groups_;
    int columns_ = 0;

    int columnsSelectable_ = 1;
    int rowsSelectable_ = 1;
    int columnsResizable_ = 1;
    int rowsResizable_ = 0;
    int columnHeaderShown_ = 1;
    int rowHeaderShown_ = 1;
    int rowHeaderWidth_ = 25;
    bool editing_ = false;
    int editRow_ = -1;
    int editColumn_ = -1;
    int pressedRow_ = -1;
    int pressedColumn_ = -1;
    int doubleClickEdit_ = 0;
    bool vertGrid_ = true;
    bool horzGrid_ = true;
    bool pressInCells_ = false;
    int redrawRequests_ = 0;

    struct Shared {
        QPointer<QWidget> item;
        int users = 0;
    };
    std::map<EditorKind, Shared> shared_;
};

// Makes a table for the dialog's layout under the item name, with the attributes of its
// "HTABLES" entry; the layout, loaded next, places it.
class QorDialog;
htable *newHtable(QorDialog *dialog, const QString &itemName);

// The entry of a table in the "HTABLES" dictionary; an empty object when there is none.
QJsonObject htableResourceEntry(const QString &itemName);

} // namespace tal
