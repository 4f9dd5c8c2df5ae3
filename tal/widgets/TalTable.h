// The program table: the table widget with cells that behave like the dialogs' text fields
// (stored text, modified mark, field help, length limit), two-state toggle cells and sorting
// by a column.
#pragma once

#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/htable.h"

#include <QPointer>

#include <string>

namespace tal {

class TalTable;
class UnitValue;

// The text item that edits one cell of a program table.
class TalTableTextitem : public TalTextitem {
    Q_OBJECT
public:
    explicit TalTableTextitem(QWidget *parent = nullptr);
    static bool isKindOf(const QObject *object);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TalTableCell : public htableCell {
public:
    using EndEditHook = void (*)(htable *table);

    explicit TalTableCell(htable *table);
    ~TalTableCell() override;

    int drawsBackground(QPainter &, int row, int column, bool, const QRect &) override;
    int drawsContent(QPainter &, int row, int column, bool, const QRect &) override;
    int beginEdit(int row, int column, int flag, const QRect &rect) override;
    int endEdit(int row, int column) override;
    int cancelEdit(int row, int column) override;
    QWidget *editorItem() const override { return editor_; }

    void setModified(int flag);
    bool isModified() const;
    void setStoredText(const char *text) { setStoredString(text ? std::string(text) : std::string()); }
    void setStoredString(const std::string &text);
    std::string storedText() const;
    void setHelpFunction(FieldHelpFunction help);
    FieldHelpFunction helpFunction() const;
    void setHelpIndex(int index);
    int helpIndex() const;
    void setMaxLength(int count);
    void setEndEditHook(EndEditHook hook) { hook_ = hook; }

    // The text item that edits the cell; made when it is first needed, so that a table of many
    // cells holds no more items than it edits.
    TalTableTextitem *editor();

private:
    QPointer<TalTableTextitem> editor_;
    EndEditHook hook_ = nullptr;
    std::string stored_;
    bool modified_ = false;
    FieldHelpFunction help_ = nullptr;
    int helpIndex_ = -1;
    int maxLength_ = 1024;
};

// A cell that switches between two fixed texts (at most 10 characters each) when clicked.
class TalToggleCell : public TalTableCell {
public:
    TalToggleCell(htable *table, const std::string &first, const std::string &second);
    int beginEdit(int row, int column, int flag, const QRect &rect) override;
    void setState(int row, int column, int first);
    int isFirstState(int row, int column, int accept);

private:
    std::string first_;
    std::string second_;
};

class TalTable : public htable {
    Q_OBJECT
public:
    explicit TalTable(QWidget *parent = nullptr);
    static bool isKindOf(const QObject *object);

    bool loadInit(const QString &itemName);

    // Each answers false (and changes nothing) for a row below 0 or a column below 0.
    bool setCell(int row, int column, const std::string &text, int fieldIndex = -1,
                 FieldHelpFunction help = nullptr);
    bool setCellKitText(int row, int column, const QString &text, int fieldIndex = -1,
                        FieldHelpFunction help = nullptr);
    // A parameter value in the current basin unit system (metric when it is 2, else English),
    // written with its own count of decimals; an unset value gives an empty cell.
    bool setParameterCell(int row, int column, const UnitValue &value, int fieldIndex = -1,
                          FieldHelpFunction help = nullptr);
    bool clearCell(int row, int column);
    // The cell's text without leading and trailing blanks; with accept, the text becomes the
    // stored one and the cell is no longer modified. Empty for a cell outside the table.
    std::string cellText(int row, int column, int accept) const;
    using htable::cellText;

    // The program table cell at the place, or null.
    TalTableCell *talCell(int row, int column) const;
    // True when any cell of the table is modified.
    bool anyCellModified() const;

    int sortDirection() const { return sortDirection_; }
    void setSortDirection(int direction) { sortDirection_ = direction; }
    void sortByColumn(int column);
    void sortAscending(int column);
    void sortDescending(int column);

private:
    void sortRows(int column, bool ascending);
    int sortDirection_ = 0;
};

TalTable *newTalTable(QorDialog *dialog, const QString &itemName);

// Orders two cell texts for sorting: empty texts after all others; numbers by value and dates
// by day and time before other texts, which compare byte by byte. Negative, 0 or positive.
int compareSortTexts(const QString &a, const QString &b);

} // namespace tal
