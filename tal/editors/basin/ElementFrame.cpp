/*
 * A dialog frame that edits one hydrologic element at a time, of the kind and with the resources,
 * commands, labels and name limit its FrameKind gives; junction and sink editors are built on it
 * here. The frame keeps a list of names and an index into it, never an element pointer: each use
 * finds the basin model by its stored name and the element by the current name, and checks the
 * element's kind. A basin observer reacts to a deleted element or a vanished basin model, and an
 * element observer renames the shown entry. open fills the name list and then the fields; apply
 * checks every field first, then renames, writes the description and fields, and saves;
 * chooseEntry asks before it leaves unapplied edits.
 */
#include "tal/editors/basin/ElementFrame.h"

#include "tal/basin/BasinManager.h"
#include "tal/editors/basin/EditorSupport.h"
#include "tal/widgets/EditorObserver.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include "platform/kit/Notices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>

namespace tal::basined {

namespace {

const LayoutItemDeclaration kElementFrameItems{
    {"BasinDictionary", "beJunctionDialog", "be_JuncNamePopdown", "QComboBox"},
    {"BasinDictionary", "beJunctionDialog", "be_JuncDescText", "QLineEdit"},
    {"BasinDictionary", "beSinkDialog", "be_SinkNameTextSpinner", "QComboBox"},
    {"BasinDictionary", "beSinkDialog", "be_SinkDescText", "QLineEdit"},
};

// Trims only spaces and tabs; an all-blank text becomes empty.
std::string trimmed(const std::string &text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Null when the command's dialog is not a frame; each command then does nothing and still answers
// 1.
ElementFrameDialog *frameOf(const plat::kit::CommandContext &context) {
    return qobject_cast<ElementFrameDialog *>(context.dialog);
}

} // namespace

// ---- the name box ----

ElementNameBox::ElementNameBox(QWidget *parent) : QComboBox(parent) {
    // Editable with NoInsert, so a typed name never becomes a list entry; it is only a rename that
    // apply may carry out.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::editTextChanged, this, [this] { recolour(); });
}

std::string ElementNameBox::typedName() const {
    return lineEdit() ? lineEdit()->text().toStdString() : currentText().toStdString();
}

// Shows the modified colour while the trimmed typed text differs from the shown name: with "J1"
// shown, typing " J1 " keeps the normal colour.
void ElementNameBox::recolour() {
    if (!lineEdit())
        return;
    QPalette palette = lineEdit()->palette();
    palette.setColor(QPalette::Text, trimmed(typedName()) != shownName_
                                         ? modifiedColour()
                                         : QApplication::palette().color(QPalette::Text));
    lineEdit()->setPalette(palette);
}

// A printable key is refused with a beep once the field holds limit_ characters and nothing is
// selected; with a selection the typed key replaces it, so it passes. Keys that insert no
// printable character, such as Backspace, always pass.
void ElementNameBox::keyPressEvent(QKeyEvent *event) {
    const QString typed = event->text();
    const bool inserts = !typed.isEmpty() && typed.at(0).isPrint();
    if (inserts && lineEdit() && !lineEdit()->hasSelectedText() &&
        lineEdit()->text().size() >= limit_) {
        QApplication::beep();
        return;
    }
    QComboBox::keyPressEvent(event);
}

// ---- what the frame observes ----

class ElementFrameDialog::BasinWatch : public BasinEditorObserver {
public:
    BasinWatch(BasinManager *basin, ElementFrameDialog *dialog)
        : BasinEditorObserver(basin, dialog) {}
    // Hands on the name only, so the frame keeps no pointer to the element.
    void elementDeleted(HydrologicElement *element) override {
        if (auto *d = dialogAs<ElementFrameDialog>())
            d->elementDeleted(element->name());
    }
    void subjectDestroyed() override {
        if (auto *d = dialogAs<ElementFrameDialog>())
            d->basinGone();
    }
};

class ElementFrameDialog::ElementWatch : public ElementObserver {
public:
    ElementWatch(HydrologicElement *element, ElementFrameDialog *dialog)
        : ElementObserver(element), dialog_(dialog) {}
    // The element's name at the moment of the call is passed as the old name; elementRenamed
    // changes only the list entries equal to it.
    void nameChanged(const std::string &newName) override {
        if (dialog_ && element())
            dialog_->elementRenamed(element()->name(), newName);
    }

private:
    // Becomes null if the dialog is destroyed, so a later callback does nothing.
    QPointer<ElementFrameDialog> dialog_;
};

// ---- the frame ----

ElementFrameDialog::ElementFrameDialog(const FrameKind &kind, QWidget *leader)
    : QorDialog(leader), kind_(kind) {}

ElementFrameDialog::~ElementFrameDialog() = default;

// The name box and the description are made and registered before loadInit runs, and makeFields
// adds the kind's own fields before that too. Help, the field index and the signal connections are
// set up after the load. The commands are bound by the kind's command names to ok, apply, close
// and the description editor.
void ElementFrameDialog::finishLoading() {
    nameBox_ = new ElementNameBox(this);
    nameBox_->setObjectName(QString::fromUtf8(kind_.nameBox));
    nameBox_->setLimit(kind_.nameLimit);
    registerItemForLoad(nameBox_->objectName(), nameBox_);
    description_ = newTalTextitem(this, QString::fromUtf8(kind_.description));
    makeFields();
    loadInit(QStringLiteral("BasinDictionary"), QString::fromUtf8(kind_.resource));
    setObjectName(QString::fromUtf8(kind_.resource));
    setDestroyOnClose(true);
    setCategoryFlags(kCategoryBasin);
    description_->setHelpFunction(kind_.help);
    description_->setFieldIndex(1);
    connect(nameBox_, &QComboBox::activated, this, [this](int index) { chooseEntry(index); });
    // Text set by the frame itself while filling is not taken as typing.
    connect(nameBox_, &QComboBox::editTextChanged, this, [this] {
        if (!filling_)
            pendingName_ = nameBox_->typedName();
    });
    auto commands = std::make_shared<plat::kit::CommandDictionary>();
    commands->add(QString::fromUtf8(kind_.okCommand), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *d = frameOf(c))
            d->ok();
        return 1;
    });
    commands->add(QString::fromUtf8(kind_.applyCommand), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *d = frameOf(c))
            d->apply();
        return 1;
    });
    commands->add(QString::fromUtf8(kind_.cancelCommand), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *d = frameOf(c))
            d->close();
        return 1;
    });
    commands->add(QString::fromUtf8(kind_.descriptionCommand), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *d = frameOf(c))
            openDescriptionEditor(d, d->descriptionItem(), d->kind().descriptionLabel);
        return 1;
    });
    commandSpace()->addDictionary(commands);
    commandSpace()->bindItems();
    loaded();
}

// Found by its stored name, so the answer is null once another basin model is current or this one
// is closed.
BasinManager *ElementFrameDialog::basin() const {
    return basinName_.empty() ? nullptr : basinNamed(basinName_);
}

// An index outside the list answers a static empty string, so the returned reference is still
// valid.
const std::string &ElementFrameDialog::currentName() const {
    static const std::string none;
    return currentIndex_ >= 0 && currentIndex_ < static_cast<int>(names_.size())
               ? names_[currentIndex_]
               : none;
}

// Null unless the element found has this frame's kind and exactly the current name.
HydrologicElement *ElementFrameDialog::currentElement() const {
    BasinManager *b = basin();
    if (!b || currentName().empty())
        return nullptr;
    HydrologicElement *e = b->getElement(currentName());
    return e && e->kind() == kind_.elementKind && e->name() == currentName() ? e : nullptr;
}

// The names are read from the basin model only when the list is empty, so a list already kept is
// reused. Each call replaces the basin observer. The index is 0, or the position of wanted_ if it
// is in the list. Below 5 names the popup shows exactly that many rows: 3 names show 3, and no
// names show 1.
void ElementFrameDialog::fillNameList() {
    BasinManager *b = currentBasin();
    basinName_ = b ? b->name() : std::string();
    if (names_.empty() && b)
        for (HydrologicElement *e : b->getElementsOfKind(kind_.elementKind))
            names_.push_back(e->name());
    if (b)
        basinWatch_ = std::make_unique<BasinWatch>(b, this);
    currentIndex_ = names_.empty() ? -1 : 0;
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == wanted_)
            currentIndex_ = static_cast<int>(i);
    filling_ = true;
    nameBox_->clear();
    for (const std::string &name : names_)
        nameBox_->addItem(QString::fromStdString(name));
    if (names_.size() < 5)
        nameBox_->setMaxVisibleItems(std::max<int>(1, static_cast<int>(names_.size())));
    nameBox_->setCurrentIndex(currentIndex_);
    filling_ = false;
    pendingName_ = currentName();
}

// The old observer is dropped first, so only the shown element is ever watched.
void ElementFrameDialog::watchCurrent() {
    elementWatch_.reset();
    if (HydrologicElement *e = currentElement())
        elementWatch_ = std::make_unique<ElementWatch>(e, this);
}

// filling_ is set around the updates, so the programmatic edit-text changes do not count as
// typing; the observer is attached after the fields are filled.
void ElementFrameDialog::fill() {
    filling_ = true;
    HydrologicElement *e = currentElement();
    nameBox_->setCurrentIndex(currentIndex_);
    nameBox_->setEditText(QString::fromStdString(currentName()));
    nameBox_->setShownName(currentName());
    pendingName_ = currentName();
    showText(description_, e ? e->description() : std::string());
    if (e)
        fillFields(*e);
    filling_ = false;
    watchCurrent();
}

// The list comes before fill because fill reads the current index that fillNameList sets.
void ElementFrameDialog::open() {
    fillNameList();
    fill();
    QorDialog::open();
    countOpened();
}

// The close is counted only when the dialog was open, so a second close is not counted twice. Both
// observers are dropped before the dialog closes.
void ElementFrameDialog::close() {
    const bool wasOpen = isOpen();
    elementWatch_.reset();
    basinWatch_.reset();
    QorDialog::close();
    if (wasOpen)
        countClosed();
}

// The name counts as modified when its trimmed text differs from the current name; when there is
// no current name it never counts.
bool ElementFrameDialog::isModified() const {
    if (QorDialog::isModified() || (description_ && description_->isModified()) || fieldsModified())
        return true;
    return !currentName().empty() && trimmed(pendingName_) != currentName();
}

// Leaves the name out, because chooseEntry weighs a typed name on its own.
bool ElementFrameDialog::switchNeedsQuestion() const {
    return (description_ && description_->isModified()) || fieldsModified();
}

void ElementFrameDialog::ok() {
    pendingName_ = nameBox_->typedName();
    if (apply() == 0)
        close();
}

// Answers -1 when the element or the basin model is gone. An empty trimmed name means no rename,
// and a refused rename stops the apply before the description and fields are written. The basin
// file is saved when the kind always saves or the application's setting asks for it.
int ElementFrameDialog::apply() {
    if (!filling_)
        pendingName_ = nameBox_->typedName();
    HydrologicElement *e = currentElement();
    BasinManager *b = basin();
    if (!e || !b)
        return -1;
    // Everything is checked before anything is written: a refused value leaves the element
    // as it was.
    if (checkFields(*e) != 0)
        return -1;
    const std::string newName = trimmed(pendingName_);
    if (!newName.empty() && newName != e->name()) {
        if (b->renameElement(e, newName) == -1)
            return -1;
        // The element observer has renamed the entry.
    }
    if (description_->isModified()) {
        e->setDescription(fieldText(description_, 1024));
        acceptText(description_);
    }
    writeFields(*e);
    pendingName_ = currentName();
    nameBox_->setShownName(currentName());
    if (kind_.saveAlways || saveToDisk())
        saveBasin();
    return 0;
}

// Picking an entry from the list puts that entry's text in the edit field, so a typed text equal
// to the chosen entry is not taken as a rename. Example: with "J1" current, picking "J2" is no
// edit, while a typed "J9" is one.
void ElementFrameDialog::chooseEntry(int index) {
    if (filling_ || index < 0 || index >= static_cast<int>(names_.size()) || index == currentIndex_)
        return;
    const bool nameEdited = trimmed(nameBox_->typedName()) != currentName() &&
                            nameBox_->typedName() != nameBox_->itemText(index).toStdString();
    if (nameEdited || switchNeedsQuestion()) {
        const std::string typed = nameBox_->typedName();
        const bool go = settleEditsBeforeSwitch(this, kind_.confirmTitle, kind_.question, [&] {
            // The rename goes through only when the name was edited; otherwise the pending name is
            // reset to the current one.
            pendingName_ = nameEdited ? typed : currentName();
            return apply();
        });
        if (!go) {
            // The editor stays on its element with what the user typed.
            filling_ = true;
            nameBox_->setCurrentIndex(currentIndex_);
            nameBox_->setEditText(QString::fromStdString(nameEdited ? typed : currentName()));
            filling_ = false;
            return;
        }
    }
    currentIndex_ = index;
    // The chosen name no longer resolves, so the list is read again from the basin model; with
    // wanted_ cleared, the first entry becomes current.
    if (!currentElement()) {
        // The list no longer matches the basin model: take it afresh.
        names_.clear();
        wanted_.clear();
        fillNameList();
    }
    fill();
}

// For the shown entry, the shown name and the pending name move too, so the rename does not read
// as an unapplied edit.
void ElementFrameDialog::elementRenamed(const std::string &oldName, const std::string &newName) {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == oldName) {
            names_[i] = newName;
            filling_ = true;
            nameBox_->setItemText(static_cast<int>(i), QString::fromStdString(newName));
            if (static_cast<int>(i) == currentIndex_) {
                nameBox_->setEditText(QString::fromStdString(newName));
                nameBox_->setShownName(newName);
                pendingName_ = newName;
            }
            filling_ = false;
        }
}

// The shown name is taken before the erase. When the shown element is the one deleted, its
// observer is dropped and the first entry is shown next; otherwise the shown one stays. The list
// is not empty at that point, so fillNameList keeps it rather than reading it again. An emptied
// list closes the frame.
void ElementFrameDialog::elementDeleted(const std::string &name) {
    const std::string shown = currentName();
    auto it = std::find(names_.begin(), names_.end(), name);
    if (it == names_.end())
        return;
    if (name == shown)
        elementWatch_.reset();
    names_.erase(it);
    if (names_.empty()) {
        close();
        return;
    }
    wanted_ = name == shown ? std::string() : shown;
    fillNameList();
    fill();
}

void ElementFrameDialog::basinGone() {
    elementWatch_.reset();
    close();
}

// ---- the junction and sink editors ----

namespace {

// finishLoading runs from this constructor, so the frame is complete when it is built.
class PlainFrame : public ElementFrameDialog {
public:
    PlainFrame(const FrameKind &kind, QWidget *leader) : ElementFrameDialog(kind, leader) {
        finishLoading();
    }
};

const FrameKind kJunction{"beJunctionDialog", 3, "be_JuncNamePopdown", "be_JuncDescText",
                          "be_JuncOKButton", "be_JuncApplyButton", "be_JuncCancelButton",
                          "be_JuncDescButton", "Junction",
                          "Save changes to junction before switching?", "Junction Description :",
                          20, junctionHelp, true};
const FrameKind kSink{"beSinkDialog", 5, "be_SinkNameTextSpinner", "be_SinkDescText",
                      "be_SinkOKButton", "be_SinkApplyButton", "be_SinkCancelButton",
                      "be_SinkDescButton", "Sink", "Save changes to sink before switching?",
                      "Sink Description :", 20, sinkHelp, true};

} // namespace

// Each call makes a new frame; finishLoading marks it to be destroyed on close.
ElementFrameDialog *makeJunctionEditor(QWidget *leader) { return new PlainFrame(kJunction, leader); }
ElementFrameDialog *makeSinkEditor(QWidget *leader) { return new PlainFrame(kSink, leader); }

} // namespace tal::basined
