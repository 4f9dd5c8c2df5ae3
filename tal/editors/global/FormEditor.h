// The global editors that show one element at a time (bounded recession baseflow,
// Muskingum-Cunge eight-point routing): an option menu chooses the element, the form shows its
// method, and switching asks whether to keep the edits of the element being left. The frame
// does what they share with the table editors: element names only (never an element), the
// element looked up and its method checked before every write, every field checked before
// anything is written, and the basin file saved when the program saves at once.
//
// To add one: derive from GlobalFormEditor, give it a GlobalFormDescription, register the
// form's items before the layout loads (in the constructor, before loadLayout), and override
// showMethod, formModified, refusal and writeMethod.
#pragma once

#include "tal/editors/global/GlobalEditor.h"

namespace tal {

class TalControlOptionMenu;
class TalTable;

namespace globaled {

struct GlobalFormDescription {
    const char *dialogName = "";
    const char *layout = "";
    MethodSlot slot = MethodSlot::Routing;
    int code = 0;
    const char *methodName = "";
    const char *chooserItem = "";
    const char *basinItem = "";
    const char *okCommand = "";
    const char *applyCommand = "";
    const char *cancelCommand = "";
    // The question asked before switching away from an edited element; null: the edits are
    // dropped without a question.
    const char *switchTitle = "";
    const char *switchQuestion = nullptr;
};

class GlobalFormEditor : public QorDialog {
    Q_OBJECT
public:
    explicit GlobalFormEditor(GlobalFormDescription description, QWidget *leader = nullptr);
    ~GlobalFormEditor() override;

    const GlobalFormDescription &description() const { return description_; }
    void open() override;
    void close() override;
    bool isModified() const override;
    int applyChanges() override { return writeBack(0); }
    // 0 written (or nothing to write), -1 refused: nothing written, a note says why.
    int writeBack(int saveNow);
    // Shows the element of that name, asking first when the shown one is edited.
    void choose(const std::string &name);
    const std::string &currentName() const { return current_; }
    const std::vector<std::string> &elementNames() const { return names_; }
    BasinManager *basin() const;
    int unitSystem() const { return unitSystem_; }

protected:
    // Loads the layout; the subclass registers its items before calling it.
    void loadLayout();
    virtual void showMethod(const MethodRef &method) = 0;
    virtual bool formModified() const = 0;
    // Why the form cannot be written; empty when it can.
    virtual std::string refusal() const = 0;
    // Writes the form to the method and accepts its texts.
    virtual void writeMethod(MethodRef &method) = 0;
    // The unit-dependent titles, at every open.
    virtual void setupForm() {}

    // Checks a trimmed text that must be empty or a number.
    static std::string numberRefusal(const std::string &text, const std::string &what);
    // The table's cells as numbers (an empty text unset), the cells accepted.
    static PrecisionNumberArray acceptColumn(TalTable *table, int column, int rows);
    static bool anyCellModified(TalTable *table);
    void showNumber(TalTextitem *item, const PrecisionNumber &number);
    void setTableNumber(TalTable *table, int row, int column, const PrecisionNumber &number, int help,
                        FieldHelpFunction helpFunction);
    QColor nameBackground() const;

private:
    std::unique_ptr<MethodRef> methodOf(const std::string &name) const;
    void showCurrent();
    void showCurrentChoice();
    void dropCurrent();

    GlobalFormDescription description_;
    TalControlOptionMenu *chooser_ = nullptr;
    TalTextitem *basinText_ = nullptr;
    std::vector<std::string> names_;
    std::string current_;
    std::string basinName_;
    int unitSystem_ = 1;
    bool counted_ = false;
    bool choosing_ = false;
};

} // namespace globaled
} // namespace tal
