// The frame of the one-element-at-a-time global editors.
#include "tal/editors/global/FormEditor.h"

#include "platform/kit/Notices.h"
#include "tal/basin/BasinManager.h"
#include "tal/core/Messages.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TalTable.h"

namespace tal::globaled {

namespace {

// The basin model of the current project, or null when there is no project or it has no basin
// model.
BasinManager *currentBasin() {
    Project *project = currentProject();
    return project ? project->currentBasinModel() : nullptr;
}

// The words used in notes come from the slot: Routing gives "reach" and "routing", and any other
// slot gives "subbasin" and "baseflow".
const char *elementWord(MethodSlot slot) { return slot == MethodSlot::Routing ? "reach" : "subbasin"; }
const char *methodWord(MethodSlot slot) { return slot == MethodSlot::Routing ? "routing" : "baseflow"; }

} // namespace

// The menu and basin text are registered here, before a subclass registers its own items and calls
// loadLayout.
GlobalFormEditor::GlobalFormEditor(GlobalFormDescription description, QWidget *leader)
    : QorDialog(leader), description_(std::move(description)) {
    chooser_ = newTalControlOptionMenu(this, QString::fromUtf8(description_.chooserItem));
    basinText_ = newTalTextitem(this, QString::fromUtf8(description_.basinItem));
}

GlobalFormEditor::~GlobalFormEditor() = default;

// Each subclass constructor calls this after registering its items. It loads the named layout from
// BasinDictionary, makes the dialog destroy itself on close, and binds the OK, Apply and Cancel
// commands named in the description.
void GlobalFormEditor::loadLayout() {
    auto *message = newTalTextitem(this, QStringLiteral("messageText"));
    loadInit(QStringLiteral("BasinDictionary"), QString::fromUtf8(description_.layout));
    setObjectName(QString::fromUtf8(description_.dialogName));
    setDestroyOnClose(true);
    setCategoryFlags(kCategoryBasin);
    message->setupAsMessageArea();
    basinText_->setReadOnly(true);
    basinText_->setFocusPolicy(Qt::NoFocus);
    // choosing_ is set whenever the editor itself clears, fills or selects in the menu, so only a
    // user's pick reaches choose.
    connect(chooser_, &QComboBox::activated, this, [this](int index) {
        if (!choosing_)
            choose(chooser_->textAt(index));
    });
    auto commands = std::make_shared<plat::kit::CommandDictionary>();
    // OK closes only when writeBack returns 0. A refusal (-1) keeps the dialog open with its edits
    // and the note. Each handler reports 1.
    commands->add(QString::fromUtf8(description_.okCommand), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *e = qobject_cast<GlobalFormEditor *>(c.dialog); e && e->writeBack(0) == 0)
            e->close();
        return 1;
    });
    // Apply writes and leaves the dialog open, whether or not the write was refused.
    commands->add(QString::fromUtf8(description_.applyCommand), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *e = qobject_cast<GlobalFormEditor *>(c.dialog))
            e->writeBack(0);
        return 1;
    });
    // Cancel closes without writing, so any pending edits are dropped.
    commands->add(QString::fromUtf8(description_.cancelCommand), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *e = qobject_cast<GlobalFormEditor *>(c.dialog))
            e->close();
        return 1;
    });
    commandSpace()->addDictionary(commands);
    commandSpace()->bindItems();
}

// Null when the current basin has a different name from the one recorded at open. Example: the
// editor opened on basin A, then B became current; basin() is null, so methodOf finds nothing and
// nothing is written into B.
BasinManager *GlobalFormEditor::basin() const {
    BasinManager *b = currentBasin();
    return b && b->name() == basinName_ ? b : nullptr;
}

// The name is resolved afresh on each call. The result is null for an empty name, no basin, no
// element, an element whose name differs, or a method whose code is not description_.code. The
// caller owns the returned MethodRef.
std::unique_ptr<MethodRef> GlobalFormEditor::methodOf(const std::string &name) const {
    BasinManager *b = basin();
    HydrologicElement *element = b && !name.empty() ? b->getElement(name) : nullptr;
    if (!element || element->name() != name)
        return nullptr;
    std::unique_ptr<MethodRef> method = MethodRef::of(*element, description_.slot);
    return method && method->code() == description_.code ? std::move(method) : nullptr;
}

void GlobalFormEditor::open() {
    BasinManager *b = currentBasin();
    basinName_ = b ? b->name() : std::string();
    // unitSystem_ is 2 only when the basin reports 2; any other value, or no basin, gives 1.
    unitSystem_ = b && b->unitSystem() == 2 ? 2 : 1;
    basinText_->setStoredText(basinName_);
    basinText_->setText(basinName_);
    // Stored and shown text are made equal and the flag cleared, so the read-only basin name never
    // counts as an edit.
    basinText_->setModified(0);
    names_.clear();
    if (b) {
        const std::vector<HydrologicElement *> elements =
            description_.slot == MethodSlot::Routing ? b->getReachesWithRouting(description_.code)
                                                     : b->getSubbasinsWithBaseflow(description_.code);
        for (HydrologicElement *e : elements)
            names_.push_back(e->name());
    }
    choosing_ = true;
    chooser_->clear();
    for (const std::string &name : names_)
        chooser_->addItem(name);
    choosing_ = false;
    // With no matching elements, current_ is empty and showCurrent finds no method to show.
    current_ = names_.empty() ? std::string() : names_.front();
    // setupForm runs before showCurrent because it builds the unit titles and tables whose cells
    // showMethod then fills.
    setupForm();
    showCurrent();
    QorDialog::open();
    // counted_ keeps dialogOpened and dialogClosed paired: a second open without a close is not
    // counted again.
    if (!counted_) {
        counted_ = true;
        if (TalApplication *app = TalApplication::instance())
            app->dialogOpened();
    }
}

void GlobalFormEditor::close() {
    QorDialog::close();
    // dialogClosed is reported only when the open was counted.
    if (counted_) {
        counted_ = false;
        if (TalApplication *app = TalApplication::instance())
            app->dialogClosed();
    }
}

void GlobalFormEditor::showCurrent() {
    choosing_ = true;
    chooser_->selectText(current_);
    choosing_ = false;
    // The form is filled only when the element still exists with this method code; otherwise it is
    // left as it was.
    if (std::unique_ptr<MethodRef> method = methodOf(current_))
        showMethod(*method);
}

bool GlobalFormEditor::isModified() const { return QorDialog::isModified() || formModified(); }

// Removes every copy of current_ from the list, rebuilds the menu and moves to the first remaining
// name.
void GlobalFormEditor::dropCurrent() {
    names_.erase(std::remove(names_.begin(), names_.end(), current_), names_.end());
    choosing_ = true;
    chooser_->clear();
    for (const std::string &name : names_)
        chooser_->addItem(name);
    choosing_ = false;
    current_ = names_.empty() ? std::string() : names_.front();
    showCurrent();
}

// The order is needed: nothing happens when nothing changed, refusal checks every field before any
// lookup, and the element is looked up again by name only after that. The result is -1 only on
// refusal. saveNow 1 forces a save of the basin model; otherwise the model is saved when the
// application's saveToDisk reports 1.
int GlobalFormEditor::writeBack(int saveNow) {
    if (!isModified())
        return 0;
    const std::string why = refusal();
    if (!why.empty()) {
        postMessage(why, kSeverityNote, kMessageNotice);
        return -1;
    }
    std::unique_ptr<MethodRef> method = methodOf(current_);
    if (!method) {
        // The element went, or took another method, while the form showed it.
        postMessage(std::string("The ") + elementWord(description_.slot) + " " + current_ +
                        " is gone or no longer uses the " + description_.methodName + " " +
                        methodWord(description_.slot) + " method: its edits were not applied.",
                    kSeverityNote, kMessageNotice);
        // The result is still 0, so OK closes; the edits are lost and the note says so.
        dropCurrent();
        return 0;
    }
    writeMethod(*method);
    TalApplication *app = TalApplication::instance();
    if (saveNow == 1 || (app && app->saveToDisk() == 1))
        if (Project *project = currentProject())
            project->saveBasinModel();
    return 0;
}

// The name already shown, and names not in the list, are ignored. With a switch question and an
// edited form, Ok or Apply writes first. Any other answer, or a question that fails to load, moves
// on and drops the edits.
void GlobalFormEditor::choose(const std::string &name) {
    if (name == current_ || std::find(names_.begin(), names_.end(), name) == names_.end())
        return;
    if (description_.switchQuestion && isModified()) {
        auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                      QStringLiteral("editConfirm"), this);
        if (confirm) {
            confirm->setWindowTitle(QString::fromUtf8(description_.switchTitle));
            confirm->setLabelText(QStringLiteral("editConfirmLabel"), QString());
            confirm->setLabelText(QStringLiteral("confirmLabel1"), QString::fromUtf8(description_.switchQuestion));
            const QString answer = confirm->run();
            confirm.reset();
            if ((answer == QLatin1String("Ok") || answer == QLatin1String("Apply")) && writeBack(0) != 0) {
                // Refused: the form stays on the element being left, with its edits.
                showCurrentChoice();
                return;
            }
        }
    }
    // Reached after a successful write, a declined question, or when there was no question to ask.
    current_ = name;
    showCurrent();
}

// Puts the menu back on current_ after a refused switch, without re-entering choose.
void GlobalFormEditor::showCurrentChoice() {
    choosing_ = true;
    chooser_->selectText(current_);
    choosing_ = false;
}

// Empty when numberText accepts the text. For a rejected text T with what W, the note reads "T" is
// not a number: W.
std::string GlobalFormEditor::numberRefusal(const std::string &text, const std::string &what) {
    PrecisionNumber number;
    return numberText(text, number) < 0 ? "\"" + text + "\" is not a number: " + what + "." : std::string();
}

// Any cell edit is ended first so the typed text is in the cell. Then rows 0 to rows-1 of the
// column go through numberText into the matching slots.
PrecisionNumberArray GlobalFormEditor::acceptColumn(TalTable *table, int column, int rows) {
    if (table->isEditing())
        table->endEdit();
    PrecisionNumberArray numbers;
    for (int r = 0; r < rows; ++r) {
        PrecisionNumber number;
        numberText(table->cellText(r, column, 1), number);
        numbers.at(r) = number;
    }
    return numbers;
}

// An open cell edit is ended first so its text counts toward the result.
bool GlobalFormEditor::anyCellModified(TalTable *table) {
    if (table->isEditing())
        table->endEdit();
    return table->anyCellModified();
}

// An undefined number shows as empty. Stored and shown text match and the flag is cleared, so
// showing a value never marks the field edited.
void GlobalFormEditor::showNumber(TalTextitem *item, const PrecisionNumber &number) {
    const std::string text = number.isDefined() ? number.text() : std::string();
    item->setStoredText(text);
    item->setText(text);
    item->setModified(0);
}

void GlobalFormEditor::setTableNumber(TalTable *table, int row, int column, const PrecisionNumber &number,
                                      int help, FieldHelpFunction helpFunction) {
    // The same empty-for-undefined rule applies, with the help index and help function passed to
    // the cell.
    table->setCell(row, column, number.isDefined() ? number.text() : std::string(), help, helpFunction);
}

// The window colour with its HSV value scaled by 15/16 in integer steps. Example: value 240 gives
// 225, a slightly darker shade used behind read-only name cells.
QColor GlobalFormEditor::nameBackground() const {
    QColor base = palette().color(QPalette::Window);
    int h = 0, s = 0, v = 0;
    base.getHsv(&h, &s, &v);
    return QColor::fromHsv(h, s, v * 15 / 16);
}

} // namespace tal::globaled
