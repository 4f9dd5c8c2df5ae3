// The global method editors: one dialog per hydrologic method that shows the method's
// parameters for every element of the current basin model using it, one table row per element,
// and writes the edited texts back into the elements' method objects.
//
// How to add a global editor
// --------------------------
// 1. Describe it: a GlobalEditorDescription names the dialog ("bmMuskingumDialog"), its title,
//    the method (slot and code), the sort command and its columns. Column 0 is always the
//    element's name; every other column says where its value lives in the method:
//      - a parameter of the method's parameter table (ParameterKey: the row's code, or its
//        optimiser name or label where one code has several rows), shown with its own decimals;
//      - a choice among fixed texts (CellKind::Choice), read and written through two functions
//        that take the method as a MethodRef (a shape, a form);
//    with its English and metric titles, its help index and its share of the table's width.
// 2. Open it: installGlobalEditor(description) installs the opener under the dialog's name, so
//    that the basin setup window's launcher (or any caller of openNamedWindow) opens it. An
//    editor that needs more than the columns say derives from GlobalEditor and overrides the
//    hooks below (fillCell, writeCell, refusal, choiceChanged); installGlobalEditor takes a
//    maker for it.
// 3. Reach it: a launcher row in tal/editors/basin/MethodLaunchers.cpp names the dialog; the
//    setup window's menu entry of that command is enabled once the opener is installed.
// 4. Test it: add a row to the table-driven test of tests/tal/editors/global.
// An editor that shows one element at a time (a form with a chooser) derives from
// GlobalFormEditor instead (FormEditor.h).
//
// What the frame does for every editor, so that none repeats it:
//   - rows are made at open from the elements that use the method, in basin order, and keep
//     only names: the editor never holds an element;
//   - Apply first checks every cell (a text that is no number, a choice that is not offered):
//     one refusal stops the apply before anything is written;
//   - each row is written to the element of its name, looked up in the basin model at that
//     moment; a row whose element is gone or no longer uses the method is not written, is
//     reported in one note and leaves the table;
//   - a sort moves whole rows (every column and every cell's edit state);
//   - numbers keep the decimals they were typed with;
//   - the basin model file is written when the program saves to disk at once (or always, for
//     an editor that says so);
//   - observers an editor makes are dropped when the window closes, by any path (Cancel, OK,
//     the window's close, the dirty checks, destruction).
#pragma once

#include "tal/core/MethodParameters.h"
#include "tal/core/PrecisionNumber.h"
#include "tal/widgets/QorDialog.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/htable.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace tal {

class BasinManager;
class BaseflowMethod;
class HydrologicElement;
class LossRateMethod;
class RoutingMethod;
class TalTable;
class TransformMethod;

namespace globaled {

// Which method of an element an editor shows; Element: no method, the subbasins themselves
// (plain and gridded), for properties of the element such as its area.
enum class MethodSlot { Loss, Transform, Baseflow, Routing, Element };

// A parameter of a method's parameter table: by code, or by the optimiser's name or the label
// when the table has several rows of one code (the layers of a groundwater baseflow).
struct ParameterKey {
    ParameterCode code{};
    const char *name = nullptr;
};

// One element's method of one slot, whatever its family: its code and its parameters through
// the method's own table.
class MethodRef {
public:
    // Null when the element has no method of the slot.
    static std::unique_ptr<MethodRef> of(HydrologicElement &element, MethodSlot slot);

    int code() const;
    bool has(const ParameterKey &key) const;
    // Unset for a parameter the method does not have.
    PrecisionNumber number(const ParameterKey &key) const;
    // The family's setter convention: 0, or the validation answer; -1 for a parameter the
    // method does not have.
    int setNumber(const ParameterKey &key, const PrecisionNumber &number);
    // The element the method belongs to.
    HydrologicElement &element() const { return *element_; }
    // The concrete method, for values that are no parameter (a shape); null for another one.
    template <class Method> Method *as() const {
        if constexpr (std::is_base_of_v<LossRateMethod, Method>)
            return dynamic_cast<Method *>(loss_);
        else if constexpr (std::is_base_of_v<TransformMethod, Method>)
            return dynamic_cast<Method *>(transform_);
        else if constexpr (std::is_base_of_v<BaseflowMethod, Method>)
            return dynamic_cast<Method *>(baseflow_);
        else
            return dynamic_cast<Method *>(routing_);
    }

private:
    HydrologicElement *element_ = nullptr;
    LossRateMethod *loss_ = nullptr;
    TransformMethod *transform_ = nullptr;
    BaseflowMethod *baseflow_ = nullptr;
    RoutingMethod *routing_ = nullptr;
};

// Text: a free text the frame never refuses (read and written by the column's functions).
enum class CellKind { Name, Number, Whole, Choice, Text };

struct GlobalColumn {
    std::string title;        // "\n" breaks the title
    std::string metricTitle;  // empty: the English title
    CellKind kind = CellKind::Number;
    ParameterKey parameter;   // Number and Whole
    int help = -1;            // help index; -1 none
    bool metricHelp = false;  // the index grows by 100 in the metric system
    std::vector<std::string> choices; // Choice: the texts offered
    // Choice columns (and any value that is no parameter of the table): the text shown, and
    // the setter of the shown text (0, or the setter's refusal).
    std::function<std::string(const MethodRef &)> read;
    std::function<int(MethodRef &, const std::string &)> write;
    int width = 1;            // share of the table's width; 0 hidden
    std::string group;        // title over a group of neighbouring columns; empty none
};

struct GlobalEditorDescription {
    const char *dialogName = "";
    const char *title = nullptr;            // null: the layout's own
    const char *layout = "bmEditorDialog";  // of "BasinDictionary"
    const char *tableItem = "bmEditTable";
    const char *basinItem = "bm_editIDText";
    MethodSlot slot = MethodSlot::Routing;
    int code = 0;
    const char *methodName = "";            // "Muskingum": the notes name the method
    // Buttons (or menu entries) of the layout.
    const char *okCommand = "bm_editOKButton";
    const char *applyCommand = "bm_editApplyButton";
    const char *cancelCommand = "bm_editCancelButton"; // null: none
    // The sort command and its entry in a "Sort" menu the frame adds; null: no sort.
    const char *sortCommand = nullptr;
    const char *sortEntry = "By ID";
    // The title of the question asked before sorting a modified table; null: no question.
    const char *sortConfirmTitle = nullptr;
    std::vector<GlobalColumn> columns;
    FieldHelpFunction help = nullptr;
    int extraWidth = 0;                     // pixels added to the layout's width
    bool alwaysSave = false;                // Apply writes the basin file in every case
    bool saveWhenChanged = false;           // Apply of a change writes it whatever the setting
    bool applyBeforeSort = false;           // "Ok" to the sort question applies the edits first
    std::vector<const char *> otherTables;  // further tables of the layout, made program tables
    bool namesInRowHeaders = false;         // the names also head the rows
    int minimumRows = 0;                    // blank rows up to this count
};

class GlobalEditor;

// The choice cell of the editors: picking an entry ends the edit at once; a changed choice is
// marked in the modified colour and tells the editor.
class GlobalChoiceCell : public htablePopdownCell {
public:
    GlobalChoiceCell(htable *table, GlobalEditor *editor, const std::vector<std::string> &choices);
    std::unique_ptr<htableCell> clone(htable *table) const override;
    int beginEdit(int row, int column, int flag, const QRect &rect) override;
    int endEdit(int row, int column) override;
    bool isModified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }

private:
    QPointer<GlobalEditor> editor_;
    std::vector<std::string> texts_;
    QString before_;
    bool modified_ = false;
};

class GlobalEditor : public QorDialog {
    Q_OBJECT
public:
    explicit GlobalEditor(GlobalEditorDescription description, QWidget *leader = nullptr);
    ~GlobalEditor() override;

    const GlobalEditorDescription &description() const { return description_; }
    TalTable *table() const { return table_; }
    // The basin model the editor was opened on; null once it is no longer the current one.
    BasinManager *basin() const;
    int unitSystem() const { return unitSystem_; }

    void open() override;
    void close() override;
    bool isModified() const override;
    // Writes back; 0 applied, -1 refused (nothing written, a note says why).
    int applyChanges() override { return writeBack(0); }
    int writeBack(int saveNow);
    // Sorts the rows by name; 0 when the question was answered "Cancel" or "Reset".
    int sortByName();

    // The names of the rows, top to bottom (blank rows give "").
    std::vector<std::string> rowNames() const;
    // Empties the table and fills it again from the basin model (edits are lost).
    void refill();

    // Called by the choice cells.
    virtual void choiceChanged(int row, int column);

protected:
    // The cells of one row for one element; the frame's fill covers the column kinds.
    virtual void fillCell(int row, int column, const MethodRef &method);
    // Why the cell's text cannot be written; empty when it can.
    virtual std::string refusal(int row, int column, const std::string &text) const;
    // Writes the cell's trimmed text to the method; the frame accepts the text afterwards.
    virtual void writeCell(int row, int column, const std::string &text, MethodRef &method);
    // Called after the columns are set up at open (titles, widths).
    virtual void columnsReady() {}
    // Called after a sort has reordered the rows, and after a write-back that was not refused.
    virtual void rowsSorted() {}
    virtual void written() {}
    // Asks before a sort of the modified table (when the description has a question); false
    // when the answer was "Cancel" or "Reset", or the edits it applied first were refused.
    bool confirmSort();
    // Called when the window closes by any path, before it is hidden: drop observers here.
    virtual void closing() {}

    // The method of the row's element when the element is still there and uses the editor's
    // method; null otherwise (a blank row, a stale row).
    std::unique_ptr<MethodRef> methodOfRow(int row) const;
    // The elements that use the method now, in basin order.
    std::vector<HydrologicElement *> elementsWithMethod() const;
    // The basin model was given a new name: the editor follows it.
    void followBasinName(const std::string &name);
    // Fills one row for the element (the name and every value cell, as stored texts).
    void fillElementRow(int row, HydrologicElement &element) { fillRow(row, element); }
    // Makes a row blank (an empty name and empty values).
    void blankRow(int row);
    // The column's title in the basin's unit system.
    std::string columnTitle(int column) const;
    int helpIndex(int column) const;
    void setNumberCell(int row, int column, const PrecisionNumber &number);
    void setTextCell(int row, int column, const std::string &text);
    void setChoiceCell(int row, int column, const std::string &text);
    bool cellModified(int row, int column) const;
    // Ends an edit in progress so that the table holds the typed text.
    void endCellEdit() const;
    QColor nameBackground() const;

private:
    void setupColumns();
    void fillRows();
    void fillRow(int row, HydrologicElement &element);
    void acceptRow(int row);
    void resetColours();
    void addSortMenu();

    GlobalEditorDescription description_;
    TalTable *table_ = nullptr;
    TalTextitem *basinText_ = nullptr;
    std::string basinName_;
    int unitSystem_ = 1;
    bool counted_ = false;
};

using GlobalEditorMaker = std::function<GlobalEditor *()>;

// Installs the opener of the editor under its dialog name: an open one is raised, else a new
// one opens on the current basin model.
void installGlobalEditor(const GlobalEditorDescription &description,
                         GlobalEditorMaker maker = nullptr);
// The open editor of that name raised (restored first when iconified); null when none is open.
QorDialog *raiseOpenEditor(const char *dialogName);
// Centres a newly opened editor over the window it was opened from (when that is shown).
void placeOver(QWidget *editor, QWidget *parent);
// Opens (or raises) the editor now; null without a current basin model.
GlobalEditor *openGlobalEditor(const GlobalEditorDescription &description,
                               GlobalEditorMaker maker = nullptr, QWidget *parent = nullptr);

// The texts a trimmed cell text reads as: 0 a number, 1 empty, -1 no number.
int numberText(const std::string &text, PrecisionNumber &number);
std::string trimmed(const std::string &text);

} // namespace globaled
} // namespace tal
