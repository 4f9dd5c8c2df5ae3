// The element editor frame: one editor per element kind that shows one element at a time and
// moves to another of the kind through its name box, asking first about unapplied changes; the
// same box renames the element. The junction and sink editors are its plain instances; the
// source, diversion and reservoir editors add their own fields.
//
// The frame keeps element names, never element pointers: every use looks the element up in
// the current basin model, so an element deleted or replaced while the editor is open is never
// shown or written. A deleted element leaves the list; when it was the one shown, the editor
// moves to the first one left, or closes when none is left.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <QComboBox>

#include <memory>
#include <string>
#include <vector>

namespace tal {

class BasinManager;
class HydrologicElement;
class TalTextitem;

namespace basined {

// The texts and item names of one kind of frame editor.
struct FrameKind {
    const char *resource;      // layout in "BasinDictionary" and the dialog's name
    int elementKind;           // 3 junction, 4 source, 5 sink, 6 diversion, 8 reservoir
    const char *nameBox;
    const char *description;   // the description field
    const char *okCommand;
    const char *applyCommand;
    const char *cancelCommand;
    const char *descriptionCommand;
    const char *confirmTitle;  // of the switch question
    const char *question;
    const char *descriptionLabel;
    int nameLimit;
    const char *(*help)(unsigned field);
    bool saveAlways;           // the basin file after every apply, else only with save-to-disk
};

// The name box: typing beyond the limit beeps; a name that differs from the element's is drawn
// in the modified colour.
class ElementNameBox : public QComboBox {
    Q_OBJECT
public:
    explicit ElementNameBox(QWidget *parent = nullptr);
    void setLimit(int limit) { limit_ = limit; }
    void setShownName(const std::string &name) { shownName_ = name; recolour(); }
    std::string typedName() const;
    void recolour();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int limit_ = 20;
    std::string shownName_;
};

class ElementFrameDialog : public QorDialog {
    Q_OBJECT
public:
    explicit ElementFrameDialog(const FrameKind &kind, QWidget *leader = nullptr);
    ~ElementFrameDialog() override;

    // Before open: the elements to switch among (else every element of the kind) and the one
    // to show (else the first).
    void setElementList(std::vector<std::string> names) { names_ = std::move(names); }
    void setCurrentElement(const std::string &name) { wanted_ = name; }

    void open() override;
    void close() override;
    bool isModified() const override;
    int applyChanges() override { return apply(); }

    // OK, Apply, Cancel as their commands do.
    void ok();
    int apply();
    // Chooses the entry of the name box at the index, as a user's choice does.
    void chooseEntry(int index);

    // The element shown; null when it is no longer in the basin model.
    HydrologicElement *currentElement() const;
    const std::string &currentName() const;
    const std::vector<std::string> &elementNames() const { return names_; }
    ElementNameBox *nameBox() const { return nameBox_; }
    TalTextitem *descriptionItem() const { return description_; }

    // The basin model told of a deleted element, of a renamed one.
    void elementDeleted(const std::string &name);
    void elementRenamed(const std::string &oldName, const std::string &newName);
    void basinGone();

protected:
    // The kind's own fields: make them before the layout loads, fill them from the element,
    // tell whether they hold changes, check them (without writing: -1 stops the apply and
    // nothing is written) and write them.
    virtual void makeFields() {}
    virtual void fillFields(HydrologicElement &) {}
    virtual bool fieldsModified() const { return false; }
    virtual int checkFields(HydrologicElement &) { return 0; }
    virtual int writeFields(HydrologicElement &) { return 0; }
    // Whether a switch asks: by default an edited description or any field of the kind.
    virtual bool switchNeedsQuestion() const;
    // The editor took the layout; the kind may find its items now.
    virtual void loaded() {}

    void finishLoading();
    BasinManager *basin() const;
    const FrameKind &kind() const { return kind_; }

private:
    class BasinWatch;
    class ElementWatch;

    void fillNameList();
    void fill();
    void watchCurrent();
    void showFirstLeft();

    FrameKind kind_;
    ElementNameBox *nameBox_ = nullptr;
    TalTextitem *description_ = nullptr;
    std::string basinName_;
    std::vector<std::string> names_;
    std::string wanted_;
    int currentIndex_ = -1;
    std::string pendingName_;
    bool filling_ = false;
    std::unique_ptr<BasinWatch> basinWatch_;
    std::unique_ptr<ElementWatch> elementWatch_;
};

// The junction and sink editors.
ElementFrameDialog *makeJunctionEditor(QWidget *leader = nullptr);
ElementFrameDialog *makeSinkEditor(QWidget *leader = nullptr);

} // namespace basined
} // namespace tal
