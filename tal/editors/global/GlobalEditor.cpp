// The global method editor frame: rows by element name, cells by column description, a write
// that checks before it writes and looks every element up again, a sort of whole rows.
#include "tal/editors/global/GlobalEditor.h"

#include "platform/kit/Notices.h"
#include "tal/basin/BasinManager.h"
#include "tal/basin/Reach.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/Messages.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"
#include "tal/widgets/NamedWindows.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/talGlobal.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <numeric>

namespace tal::globaled {

namespace {

// The basin model of the current project, or null when no project is open; openGlobalEditor
// refuses to open without one.
BasinManager *globalEditorBasin() {
    Project *project = currentProject();
    return project ? project->currentBasinModel() : nullptr;
}

// Posts the text as a notice; used both for a refused cell and for rows that could not be written.
void note(const std::string &text) { postMessage(text, kSeverityNote, kMessageNotice); }

// True only when the application exists and its save-to-disk setting is exactly 1.
bool saveToDiskSetting() {
    TalApplication *app = TalApplication::instance();
    return app && app->saveToDisk() == 1;
}

// With a key name, returns the first row whose code matches, or any code when the key's code is
// the default, and whose optimiser name or label equals the name; empty names never match. Without
// a name, the row is looked up by code alone. Returns null when nothing matches.
template <class Base>
const MethodParameter<Base> *findRow(const ParameterTable<Base> &method, const ParameterKey &key) {
    if (key.name) {
        for (const auto &row : method.parameters())
            if ((row.code == key.code || key.code == ParameterCode{}) &&
                ((!row.optimiserName.empty() && row.optimiserName == key.name) ||
                 (!row.label.empty() && row.label == key.name)))
                return &row;
        return nullptr;
    }
    return method.parameter(key.code);
}

// An undefined number for a null method or a key with no row, which fillCell shows as an empty
// cell.
template <class Base>
PrecisionNumber numberOf(const Base *method, const ParameterKey &key) {
    if (!method)
        return PrecisionNumber();
    const auto *row = findRow(*method, key);
    return row ? method->parameterNumber(*row) : PrecisionNumber();
}

// Returns -1 for a null method or a key with no row, otherwise whatever setParameter returns.
template <class Base>
int setNumberOf(Base *method, const ParameterKey &key, const PrecisionNumber &number) {
    if (!method)
        return -1;
    const auto *row = findRow(*method, key);
    return row ? method->setParameter(*row, number) : -1;
}

// The element word of the skipped-row notice: "reach" for routing, "subbasin" for every other
// slot.
const char *globalEditorElementWord(MethodSlot slot) {
    return slot == MethodSlot::Routing ? "reach" : "subbasin";
}

const char *globalEditorMethodWord(MethodSlot slot) {
    switch (slot) {
    case MethodSlot::Loss: return "loss rate";
    case MethodSlot::Transform: return "transform";
    case MethodSlot::Baseflow: return "baseflow";
    case MethodSlot::Element: return "subbasin";
    case MethodSlot::Routing: break;
    }
    return "routing";
}

// The program's strings are Latin-1, as the table's setters take them.
std::string latin1(const QString &text) {
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

// Strips spaces and tabs at both ends only. Example: "  12\t" gives first 2 and last 3, so
// substr(2, 2) is "12"; an all-blank text gives empty.
std::string trimmed(const std::string &text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Returns 1 for blank text, with the number left unset; 0 for a number that was read; -1 for a
// refusal. Example: " 3.5 " is trimmed to "3.5", strtod stops at the terminator and 0 is returned,
// while "12x" leaves end on 'x' and gives -1.
int numberText(const std::string &text, PrecisionNumber &number) {
    const std::string t = trimmed(text);
    if (t.empty()) {
        number = PrecisionNumber();
        return 1;
    }
    // Only a whole number reads as one: "12x" or "1.2.3" is refused, not cut short.
    char *end = nullptr;
    std::strtod(t.c_str(), &end);
    if (!end || *end != '\0' || !isNumericText(t)) {
        number = PrecisionNumber();
        return -1;
    }
    number = PrecisionNumber(t);
    return number.isDefined() ? 0 : -1;
}

// --- MethodRef ---

std::unique_ptr<MethodRef> MethodRef::of(HydrologicElement &element, MethodSlot slot) {
    // element_ is set whatever the slot is. For the Element slot the ref carries no method pointer
    // and is returned only for a subbasin.
    auto ref = std::unique_ptr<MethodRef>(new MethodRef);
    ref->element_ = &element;
    if (slot == MethodSlot::Element)
        return dynamic_cast<Subbasin *>(&element) ? std::move(ref) : nullptr;
    if (slot == MethodSlot::Routing) {
        auto *reach = dynamic_cast<Reach *>(&element);
        ref->routing_ = reach ? reach->routingMethod() : nullptr;
    } else if (auto *subbasin = dynamic_cast<Subbasin *>(&element)) {
        if (slot == MethodSlot::Loss)
            ref->loss_ = subbasin->lossRate();
        else if (slot == MethodSlot::Transform)
            ref->transform_ = subbasin->transform();
        else
            ref->baseflow_ = subbasin->baseflow();
    }
    // Null when the element lacks the slot's method, for example a reach asked for its loss rate.
    if (!ref->loss_ && !ref->transform_ && !ref->baseflow_ && !ref->routing_)
        return nullptr;
    return ref;
}

// Takes the first method pointer that is set; 0 when none is. A ref built by of() for the Element
// slot therefore reports 0, and methodOfRow accepts it only when the description's code is 0.
int MethodRef::code() const {
    if (loss_)
        return loss_->type();
    if (transform_)
        return transform_->type();
    if (baseflow_)
        return baseflow_->type();
    return routing_ ? routing_->kind() : 0;
}

// The same dispatch order as code(). A ref from of() has at most one method pointer set, so for
// such a ref the order never picks between two.
bool MethodRef::has(const ParameterKey &key) const {
    if (loss_)
        return findRow(*loss_, key) != nullptr;
    if (transform_)
        return findRow(*transform_, key) != nullptr;
    if (baseflow_)
        return findRow(*baseflow_, key) != nullptr;
    return routing_ && findRow(*routing_, key) != nullptr;
}

PrecisionNumber MethodRef::number(const ParameterKey &key) const {
    if (loss_)
        return numberOf(loss_, key);
    if (transform_)
        return numberOf(transform_, key);
    if (baseflow_)
        return numberOf(baseflow_, key);
    // With every pointer null this reaches numberOf with a null routing method and yields an
    // undefined number.
    return numberOf(routing_, key);
}

int MethodRef::setNumber(const ParameterKey &key, const PrecisionNumber &number) {
    if (loss_)
        return setNumberOf(loss_, key, number);
    if (transform_)
        return setNumberOf(transform_, key, number);
    if (baseflow_)
        return setNumberOf(baseflow_, key, number);
    // With no method pointer set this returns -1, as setNumberOf does for a null method.
    return setNumberOf(routing_, key, number);
}

// --- GlobalChoiceCell ---

GlobalChoiceCell::GlobalChoiceCell(htable *table, GlobalEditor *editor,
                                   const std::vector<std::string> &choices)
    : htablePopdownCell(table), editor_(editor), texts_(choices) {
    // texts_ keeps the choices as given, so that clone can build a cell with the same list.
    QStringList list;
    for (const std::string &c : choices)
        list << QString::fromStdString(c);
    setChoices(list);
    // Picking an entry ends the edit at once, without another click.
    QComboBox *box = sharedPopdown();
    // The popdown box is shared, so the property makes sure the handler is connected once, not
    // once for every cell that is built.
    if (box && !box->property("endsEditOnChoice").toBool()) {
        box->setProperty("endsEditOnChoice", true);
        // Ends the edit of the captured table when it is still editing, so a single pick commits
        // the choice.
        QObject::connect(box, &QComboBox::activated, box, [table](int) {
            if (table->isEditing())
                table->endEdit();
        });
    }
}

std::unique_ptr<htableCell> GlobalChoiceCell::clone(htable *table) const {
    auto copy = std::make_unique<GlobalChoiceCell>(table, editor_.data(), texts_);
    // The copy keeps the modified flag, so a cloned cell still counts as changed for isModified
    // and resetColours.
    copy->modified_ = modified_;
    return copy;
}

int GlobalChoiceCell::beginEdit(int row, int column, int flag, const QRect &rect) {
    // The text before the edit is recorded so that endEdit can tell a real change from picking the
    // entry the cell already shows.
    before_ = table()->effectiveCellText(row, column);
    return htablePopdownCell::beginEdit(row, column, flag, rect);
}

int GlobalChoiceCell::endEdit(int row, int column) {
    const int result = htablePopdownCell::endEdit(row, column);
    // Only a different text marks the cell, colours it and calls the editor's choiceChanged, which
    // does nothing in this class.
    if (table()->effectiveCellText(row, column) != before_) {
        modified_ = true;
        table()->setCellForeground(row, column, modifiedColour());
        if (editor_)
            editor_->choiceChanged(row, column);
    }
    return result;
}

// --- GlobalEditor ---

GlobalEditor::GlobalEditor(GlobalEditorDescription description, QWidget *leader)
    : QorDialog(leader), description_(std::move(description)) {
    // The main table, any other tables and the basin and message text items are all created before
    // loadInit reads the layout; only the main table and the basin text item are kept.
    const QString tableItem = QString::fromUtf8(description_.tableItem);
    table_ = newTalTable(this, tableItem);
    for (const char *other : description_.otherTables)
        newTalTable(this, QString::fromUtf8(other));
    basinText_ = newTalTextitem(this, QString::fromUtf8(description_.basinItem));
    auto *message = newTalTextitem(this, QStringLiteral("messageText"));
    loadInit(QStringLiteral("BasinDictionary"), QString::fromUtf8(description_.layout));
    setObjectName(QString::fromUtf8(description_.dialogName));
    setDestroyOnClose(true);
    setCategoryFlags(kCategoryBasin);
    message->setupAsMessageArea();
    // The basin name is display-only: it cannot be edited and takes no focus.
    basinText_->setReadOnly(true);
    basinText_->setFocusPolicy(Qt::NoFocus);
    if (description_.title)
        setTitle(description_.title);
    // The extra width is added here to the dialog, and setupColumns adds the same amount to the
    // table's width.
    if (description_.extraWidth > 0)
        resize(width() + description_.extraWidth, height());

    // OK writes without forcing a save and closes only when writeBack returns 0, so a refused cell
    // leaves the dialog open with that cell selected. Every handler returns 1 except sort, which
    // passes on sortByName's result.
    auto commands = std::make_shared<plat::kit::CommandDictionary>();
    commands->add(QString::fromUtf8(description_.okCommand),
                  [](const QString &, plat::kit::CommandContext &c) {
                      if (auto *e = qobject_cast<GlobalEditor *>(c.dialog); e && e->writeBack(0) == 0)
                          e->close();
                      return 1;
                  });
    commands->add(QString::fromUtf8(description_.applyCommand),
                  [](const QString &, plat::kit::CommandContext &c) {
                      if (auto *e = qobject_cast<GlobalEditor *>(c.dialog))
                          e->writeBack(0);
                      return 1;
                  });
    // Cancel closes without writing, so any unwritten edits are dropped.
    if (description_.cancelCommand)
        commands->add(QString::fromUtf8(description_.cancelCommand),
                      [](const QString &, plat::kit::CommandContext &c) {
                          if (auto *e = qobject_cast<GlobalEditor *>(c.dialog))
                              e->close();
                          return 1;
                      });
    // The sort command and its menu exist only when the description names a sort command. The menu
    // is added before bindItems runs, and its action carries the command's name as its object
    // name.
    if (description_.sortCommand) {
        commands->add(QString::fromUtf8(description_.sortCommand),
                      [](const QString &, plat::kit::CommandContext &c) {
                          auto *e = qobject_cast<GlobalEditor *>(c.dialog);
                          return e ? e->sortByName() : 1;
                      });
        addSortMenu();
    }
    commandSpace()->addDictionary(commands);
    commandSpace()->bindItems();
}

GlobalEditor::~GlobalEditor() = default;

void GlobalEditor::addSortMenu() {
    auto *bar = qobject_cast<QMenuBar *>(findItem(QStringLiteral("bm_menuBar")));
    // Without a menu bar in the layout no menu is added, though the sort command stays registered.
    if (!bar)
        return;
    QMenu *menu = bar->addMenu(QStringLiteral("&Sort"));
    menu->setObjectName(QStringLiteral("bm_sortMenu"));
    QString entry = QString::fromUtf8(description_.sortEntry);
    // The leading '&' makes the entry's first letter its mnemonic.
    entry.prepend(QLatin1Char('&'));
    QAction *action = menu->addAction(entry);
    action->setObjectName(QString::fromUtf8(description_.sortCommand));
}

// The current basin only while its name still matches the one captured at open or set by
// followBasinName. Once another basin model is current this is null, and writeBack writes nothing.
BasinManager *GlobalEditor::basin() const {
    BasinManager *b = globalEditorBasin();
    return b && b->name() == basinName_ ? b : nullptr;
}

// Rows come from the basin's elements that use the description's method code in its slot; a null
// basin gives no rows.
std::vector<HydrologicElement *> GlobalEditor::elementsWithMethod() const {
    BasinManager *b = basin();
    if (!b)
        return {};
    switch (description_.slot) {
    case MethodSlot::Loss: return b->getSubbasinsWithLossRate(description_.code);
    case MethodSlot::Transform: return b->getSubbasinsWithTransform(description_.code);
    case MethodSlot::Baseflow: return b->getSubbasinsWithBaseflow(description_.code);
    case MethodSlot::Element: return b->getElementsOfKinds(1, 9);
    case MethodSlot::Routing: break;
    }
    return b->getReachesWithRouting(description_.code);
}

// Looks the element up again by the trimmed name in column 0 each time it is called. The name
// check rejects a lookup that returns an element of another name, and the code check rejects an
// element that has since switched methods, so such a row gets null.
std::unique_ptr<MethodRef> GlobalEditor::methodOfRow(int row) const {
    BasinManager *b = basin();
    const std::string name = row >= 0 && row < table_->rowCount()
                                 ? trimmed(latin1(table_->htable::cellText(row, 0)))
                                 : std::string();
    if (!b || name.empty())
        return nullptr;
    HydrologicElement *element = b->getElement(name);
    if (!element || element->name() != name)
        return nullptr;
    std::unique_ptr<MethodRef> method = MethodRef::of(*element, description_.slot);
    return method && method->code() == description_.code ? std::move(method) : nullptr;
}

std::string GlobalEditor::columnTitle(int column) const {
    const GlobalColumn &c = description_.columns[static_cast<std::size_t>(column)];
    // The metric title is used only under unit system 2 and only when the column has one.
    return unitSystem_ == 2 && !c.metricTitle.empty() ? c.metricTitle : c.title;
}

int GlobalEditor::helpIndex(int column) const {
    const GlobalColumn &c = description_.columns[static_cast<std::size_t>(column)];
    if (c.help < 0)
        return -1;
    // A negative help index means none. Metric help adds 100 under unit system 2: for example,
    // help 12 becomes 112.
    return c.help + (c.metricHelp && unitSystem_ == 2 ? 100 : 0);
}

QColor GlobalEditor::nameBackground() const {
    // A slightly darker shade of the window: the name cells stand apart from the values.
    QColor base = palette().color(QPalette::Window);
    int h = 0, s = 0, v = 0;
    base.getHsv(&h, &s, &v);
    // The value is scaled by 15/16: for example, v 240 gives 225 with hue and saturation
    // unchanged.
    return QColor::fromHsv(h, s, v * 15 / 16);
}

void GlobalEditor::open() {
    BasinManager *b = globalEditorBasin();
    // The basin's name and unit system are captured before the columns and rows are built, because
    // both columnTitle and helpIndex read unitSystem_. Any system other than 2, and the case with
    // no basin, counts as 1.
    basinName_ = b ? b->name() : std::string();
    unitSystem_ = b && b->unitSystem() == 2 ? 2 : 1;
    basinText_->setStoredText(basinName_);
    basinText_->setText(basinName_);
    basinText_->setModified(0);
    setupColumns();
    fillRows();
    QorDialog::open();
    // counted_ makes sure dialogOpened is reported only once for each open that close later
    // balances.
    if (!counted_) {
        counted_ = true;
        if (TalApplication *app = TalApplication::instance())
            app->dialogOpened();
    }
}

void GlobalEditor::close() {
    // closing() runs before the edit is cancelled. The cancel discards a half-typed cell instead
    // of committing it.
    closing();
    if (table_ && table_->isEditing())
        table_->cancelEdit();
    QorDialog::close();
    // dialogClosed is reported only when open counted this dialog.
    if (counted_) {
        counted_ = false;
        if (TalApplication *app = TalApplication::instance())
            app->dialogClosed();
    }
}

// Sets the table up from the description, using the captured unit system for the titles;
// columnsReady then runs before fillRows.
void GlobalEditor::setupColumns() {
    const int count = static_cast<int>(description_.columns.size());
    table_->setColumnCount(count);
    table_->showColumnHeader(1);
    table_->setColumnHeaderCount(count);
    table_->setColumnsSelectable(0);
    table_->showRowHeader(description_.namesInRowHeaders ? 1 : 0);
    table_->setDoubleClickEdit(0);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    int shares = 0;
    for (const GlobalColumn &c : description_.columns)
        shares += c.width;
    // The table is laid out before the dialog is widened by its extra width: it grows by as much,
    // within the dialog's margins.
    const int tableWidth =
        table_->width() > 100 ? std::min(table_->width() + description_.extraWidth, width() - 16) : width() - 40;
    // The table width is floored at 200, then 24 and, with row headers, 190 more are subtracted.
    // Widths are split by share: 626 across shares 2, 1, 1 gives 313, 156 and 156, truncated.
    const int available = std::max(200, tableWidth) - 24 - (description_.namesInRowHeaders ? 190 : 0);
    for (int c = 0; c < count; ++c) {
        const GlobalColumn &col = description_.columns[static_cast<std::size_t>(c)];
        table_->setColumnTitle(c, QString::fromStdString(columnTitle(c)));
        // Only name columns are read-only; names and choices share one justification and every
        // other kind gets another.
        table_->setColumnReadOnly(c, col.kind == CellKind::Name ? 1 : 0);
        table_->setColumnJustify(c, col.kind == CellKind::Name || col.kind == CellKind::Choice ? 0 : 2);
        table_->setColumnWidth(c, shares > 0 ? available * col.width / shares : 0);
    }
    if (description_.namesInRowHeaders)
        table_->setRowHeaderWidth(140);
    // Column groups: neighbours that share a group title.
    for (int c = 0; c < count;) {
        const std::string &group = description_.columns[static_cast<std::size_t>(c)].group;
        int last = c;
        while (last + 1 < count && !group.empty() &&
               description_.columns[static_cast<std::size_t>(last + 1)].group == group)
            ++last;
        if (!group.empty())
            table_->addColumnGroup({c, last, 1, QString::fromStdString(group)});
        c = last + 1;
    }
    columnsReady();
}

void GlobalEditor::fillRows() {
    const std::vector<HydrologicElement *> elements = elementsWithMethod();
    // Padded with blank rows up to minimumRows: three elements and a minimum of 10 give 7 blank
    // rows.
    const int rows = std::max(static_cast<int>(elements.size()), description_.minimumRows);
    table_->setRowCount(0);
    table_->setRowCount(rows);
    int r = 0;
    for (HydrologicElement *e : elements)
        fillRow(r++, *e);
    for (; r < rows; ++r)
        blankRow(r);
}

// A padding row. Its empty name makes writeBack skip it, and sortByName keeps it last.
void GlobalEditor::blankRow(int row) {
    setTextCell(row, 0, std::string());
    table_->setCellBackground(row, 0, nameBackground());
    if (description_.namesInRowHeaders)
        table_->setRowTitle(row, QString());
    for (int c = 1; c < table_->columnCount(); ++c)
        if (description_.columns[static_cast<std::size_t>(c)].kind != CellKind::Choice)
            setTextCell(row, c, std::string());
        else
            table_->setCellText(row, c, QString());
}

// Keeps the editor tied to a basin that was renamed, so basin() still matches and writes still go
// through.
void GlobalEditor::followBasinName(const std::string &name) {
    basinName_ = name;
    basinText_->setStoredText(name);
    basinText_->setText(name);
    basinText_->setModified(0);
}

// The name and its background are always set. When the element no longer has the slot's method,
// the value cells are left unfilled.
void GlobalEditor::fillRow(int row, HydrologicElement &element) {
    setTextCell(row, 0, element.name());
    table_->setCellBackground(row, 0, nameBackground());
    if (description_.namesInRowHeaders)
        table_->setRowTitle(row, QString::fromLatin1(element.name().c_str()));
    std::unique_ptr<MethodRef> method = MethodRef::of(element, description_.slot);
    if (!method)
        return;
    for (int c = 1; c < table_->columnCount(); ++c)
        fillCell(row, c, *method);
}

// A cell being edited is ended before the rows are rebuilt; resetColours then repaints the rebuilt
// cells.
void GlobalEditor::refill() {
    endCellEdit();
    fillRows();
    resetColours();
}

// A column's own reader takes precedence. Choice and text columns without one show empty, and
// number columns without one read the parameter by key.
void GlobalEditor::fillCell(int row, int column, const MethodRef &method) {
    const GlobalColumn &c = description_.columns[static_cast<std::size_t>(column)];
    switch (c.kind) {
    case CellKind::Name:
        setTextCell(row, column, std::string());
        return;
    case CellKind::Choice:
        setChoiceCell(row, column, c.read ? c.read(method) : std::string());
        return;
    case CellKind::Text:
        setTextCell(row, column, c.read ? c.read(method) : std::string());
        return;
    case CellKind::Number:
    case CellKind::Whole:
        if (c.read) {
            setTextCell(row, column, c.read(method));
        } else {
            const PrecisionNumber number = method.number(c.parameter);
            // A count's unset form is the smallest integer: shown as an empty cell.
            if (c.kind == CellKind::Whole && number.isDefined() && number.value() <= INT_MIN)
                setTextCell(row, column, std::string());
            else
                setNumberCell(row, column, number);
        }
        return;
    }
}

void GlobalEditor::setNumberCell(int row, int column, const PrecisionNumber &number) {
    setTextCell(row, column, number.isDefined() ? number.text() : std::string());
}

void GlobalEditor::setTextCell(int row, int column, const std::string &text) {
    // Each text cell carries its column's help index and the description's help.
    table_->setCell(row, column, text, helpIndex(column), description_.help);
}

void GlobalEditor::setChoiceCell(int row, int column, const std::string &text) {
    const GlobalColumn &c = description_.columns[static_cast<std::size_t>(column)];
    // Each choice cell gets its own GlobalChoiceCell with the column's choices, replacing whatever
    // editor the cell had.
    table_->setCellEditor(row, column, std::make_unique<GlobalChoiceCell>(table_, this, c.choices));
    table_->setCellText(row, column, QString::fromStdString(text));
}

// Only choice cells and TalTableCell cells report changes; a cell with any other editor counts as
// unchanged.
bool GlobalEditor::cellModified(int row, int column) const {
    htableCell *cell = table_->cellEditor(row, column);
    if (auto *choice = dynamic_cast<GlobalChoiceCell *>(cell))
        return choice->isModified();
    if (auto *text = dynamic_cast<TalTableCell *>(cell))
        return text->isModified();
    return false;
}

void GlobalEditor::endCellEdit() const {
    if (table_ && table_->isEditing())
        table_->endEdit();
}

// The dialog's own modified state is checked first. A cell being edited is ended so that its typed
// text counts, and column 0 is skipped because names are read-only.
bool GlobalEditor::isModified() const {
    if (QorDialog::isModified())
        return true;
    endCellEdit();
    for (int r = 0; r < table_->rowCount(); ++r)
        for (int c = 1; c < table_->columnCount(); ++c)
            if (cellModified(r, c))
                return true;
    return false;
}

// Blank rows give empty strings, so each index matches its table row.
std::vector<std::string> GlobalEditor::rowNames() const {
    std::vector<std::string> names;
    for (int r = 0; r < table_->rowCount(); ++r)
        names.push_back(trimmed(latin1(table_->htable::cellText(r, 0))));
    return names;
}

// Returns an empty string to accept, or otherwise the notice text, with newlines in the title
// turned into spaces.
std::string GlobalEditor::refusal(int row, int column, const std::string &text) const {
    const GlobalColumn &c = description_.columns[static_cast<std::size_t>(column)];
    const std::string name = trimmed(latin1(table_->htable::cellText(row, 0)));
    const std::string title = QString::fromStdString(columnTitle(column)).replace('\n', ' ').toStdString();
    switch (c.kind) {
    case CellKind::Name:
    case CellKind::Text:
        return {};
    case CellKind::Choice: {
        // The cell's own list: a column may offer each row the texts of its unit system.
        auto *cell = dynamic_cast<GlobalChoiceCell *>(table_->cellEditor(row, column));
        const QStringList offered = cell && cell->choices() ? *cell->choices() : QStringList();
        if (!offered.contains(QString::fromStdString(text)))
            return "\"" + text + "\" is not a choice of " + title + " for " + name + ".";
        return {};
    }
    case CellKind::Number:
    case CellKind::Whole: {
        PrecisionNumber number;
        // Blank text reads as 1 and is accepted for both number kinds.
        const int read = numberText(text, number);
        if (read < 0)
            return "\"" + text + "\" is not a number: " + title + " of " + name + ".";
        // Example: "2.5" truncates to 2, 2.0 differs from 2.5, so it is refused; "3" is accepted.
        if (c.kind == CellKind::Whole && read == 0 && number.value() != static_cast<double>(static_cast<long long>(number.value())))
            return "\"" + text + "\" is not a whole number: " + title + " of " + name + ".";
        return {};
    }
    }
    return {};
}

// A column's own writer handles the text and its result is ignored.
void GlobalEditor::writeCell(int row, int column, const std::string &text, MethodRef &method) {
    (void)row;
    const GlobalColumn &c = description_.columns[static_cast<std::size_t>(column)];
    if (c.write) {
        c.write(method, text);
        return;
    }
    // A count has no unset form: an empty cell leaves it as it is.
    if (c.kind == CellKind::Whole && text.empty())
        return;
    // For a number column a blank cell gives an undefined number, which clears the parameter;
    // setNumber's result is not checked.
    PrecisionNumber number;
    numberText(text, number);
    method.setNumber(c.parameter, number);
}

// The written text becomes each cell's stored string and the modified flags are cleared, so
// isModified and resetColours treat the row as unchanged.
void GlobalEditor::acceptRow(int row) {
    for (int c = 1; c < table_->columnCount(); ++c) {
        htableCell *cell = table_->cellEditor(row, c);
        if (auto *choice = dynamic_cast<GlobalChoiceCell *>(cell))
            choice->setModified(false);
        else if (auto *text = dynamic_cast<TalTableCell *>(cell)) {
            text->setStoredString(latin1(table_->htable::cellText(row, c)));
            text->setModified(0);
        }
    }
}

// Unmodified cells, names included, return to the palette's text colour; modified cells keep the
// colour that marks them.
void GlobalEditor::resetColours() {
    const QColor text = palette().color(QPalette::Text);
    for (int r = 0; r < table_->rowCount(); ++r)
        for (int c = 0; c < table_->columnCount(); ++c)
            if (!cellModified(r, c))
                table_->setCellForeground(r, c, text);
    table_->redrawAll();
}

// Returns -1 when a cell is refused, with that cell selected, and 0 otherwise, even when rows were
// skipped or nothing was written. Steps in order: check every cell, write every row, drop stale
// rows, save, recolour, then call written().
int GlobalEditor::writeBack(int saveNow) {
    endCellEdit();
    const bool modified = isModified();
    const int columns = table_->columnCount();
    // Every cell is checked first: one refusal and nothing at all is written.
    if (modified) {
        for (int r = 0; r < table_->rowCount(); ++r) {
            // Rows with a blank name are padding and are never checked.
            if (trimmed(latin1(table_->htable::cellText(r, 0))).empty())
                continue;
            for (int c = 1; c < columns; ++c) {
                // Read-only cells are neither checked here nor written below.
                if (table_->effectiveCellReadOnly(r, c) == 1)
                    continue;
                const std::string why = refusal(r, c, trimmed(latin1(table_->htable::cellText(r, c))));
                if (!why.empty()) {
                    note(why);
                    table_->selectCell(r, c);
                    return -1;
                }
            }
        }
    }
    // When the basin is no longer the one the editor opened on, nothing is written and no notice
    // is posted, and the cells stay marked modified.
    BasinManager *b = basin();
    std::vector<std::string> skipped;
    std::vector<int> staleRows;
    if (modified && b) {
        for (int r = 0; r < table_->rowCount(); ++r) {
            const std::string name = trimmed(latin1(table_->htable::cellText(r, 0)));
            if (name.empty())
                continue;
            // The row is written only to the element of its name that still uses the method.
            std::unique_ptr<MethodRef> method = methodOfRow(r);
            if (!method) {
                skipped.push_back(name);
                staleRows.push_back(r);
                continue;
            }
            for (int c = 1; c < columns; ++c) {
                // A locked cell holds nothing the user may change.
                if (table_->effectiveCellReadOnly(r, c) == 1)
                    continue;
                writeCell(r, c, trimmed(latin1(table_->htable::cellText(r, c))), *method);
            }
            acceptRow(r);
        }
    }
    if (!skipped.empty()) {
        std::string text;
        for (const std::string &name : skipped)
            text +=
                std::string(text.empty() ? "" : "\n") + "The " +
                globalEditorElementWord(description_.slot) + " " + name +
                (description_.slot == MethodSlot::Element
                     ? std::string(" is gone")
                     : " is gone or no longer uses the " + std::string(description_.methodName) +
                           " " + globalEditorMethodWord(description_.slot) + " method") +
                ": its row was not applied.";
        // Stale rows are removed from last to first, so the indices still to be removed stay
        // valid. Each row is moved to the end and dropped by shrinking the count: stale rows 2 and
        // 5 of 8 leave 7 rows, then 6.
        for (auto it = staleRows.rbegin(); it != staleRows.rend(); ++it) {
            // The row leaves the table: it no longer stands for an element of the method.
            std::vector<int> order;
            for (int r = 0; r < table_->rowCount(); ++r)
                if (r != *it)
                    order.push_back(r);
            order.push_back(*it);
            table_->reorderRows(order);
            table_->setRowCount(table_->rowCount() - 1);
        }
        // Every skipped row goes into one notice, one line each.
        note(text);
    }
    // Saves when a basin is present and either the caller asked with saveNow 1, the description
    // always saves, or something changed and the description or the application's setting asks for
    // saving on change.
    if (b && (saveNow == 1 || description_.alwaysSave ||
              (modified && (description_.saveWhenChanged || saveToDiskSetting())))) {
        if (Project *project = currentProject())
            project->saveBasinModel();
    }
    resetColours();
    written();
    return 0;
}

// Returns true to go ahead with the sort. There is no question without a confirm title or without
// changes, and a confirm dialog that fails to load also lets the sort go ahead.
bool GlobalEditor::confirmSort() {
    endCellEdit();
    if (!description_.sortConfirmTitle || !isModified())
        return true;
    auto confirm =
        plat::kit::ConfirmDialog::load(QStringLiteral("BasinDictionary"), QStringLiteral("bmSetupSortConfirm"), this);
    if (!confirm)
        return true;
    confirm->setWindowTitle(QString::fromUtf8(description_.sortConfirmTitle));
    const QString answer = confirm->run();
    confirm.reset();
    // Cancel or Reset stops the sort.
    if (answer == QLatin1String("Cancel") || answer == QLatin1String("Reset"))
        return false;
    // With applyBeforeSort, Ok or Apply sorts only when the write succeeded. Any other answer
    // sorts without writing, and unwritten edits move with their rows.
    if (description_.applyBeforeSort && (answer == QLatin1String("Ok") || answer == QLatin1String("Apply")))
        return writeBack(0) == 0;
    return true;
}

// Returns 0 when the sort was declined and 1 after sorting.
int GlobalEditor::sortByName() {
    if (!confirmSort())
        return 0;
    const std::vector<std::string> names = rowNames();
    std::vector<int> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    // Byte-wise ascending (case counts); blank rows stay last.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const std::string &x = names[static_cast<std::size_t>(a)];
        const std::string &y = names[static_cast<std::size_t>(b)];
        if (x.empty() != y.empty())
            return y.empty();
        return x < y;
    });
    table_->reorderRows(order);
    // Row titles are rewritten from column 0 to follow the moved names; rowsSorted then runs.
    if (description_.namesInRowHeaders)
        for (int r = 0; r < table_->rowCount(); ++r)
            table_->setRowTitle(r, table_->htable::cellText(r, 0));
    rowsSorted();
    return 1;
}

void GlobalEditor::choiceChanged(int, int) {}

// --- opening ---

QorDialog *raiseOpenEditor(const char *dialogName) {
    QorDialog *open = findOpenDialog(dialogName, " ", 0);
    if (open) {
        if (open->isMinimized())
            open->showNormal();
        open->show();
        open->raise();
    }
    return open;
}

// Centres the editor on the parent's frame and does nothing when the parent is hidden. Example: a
// parent at (100, 100) sized 800×600 and an editor 400×300 give (300, 250).
void placeOver(QWidget *editor, QWidget *parent) {
    if (!editor || !parent || !parent->isVisible())
        return;
    const QRect base = parent->frameGeometry();
    editor->move(base.x() + (base.width() - editor->width()) / 2, base.y() + (base.height() - editor->height()) / 2);
}

// One editor per dialog name: an open one is raised and returned, and the cast gives null if it is
// not a GlobalEditor. With no basin, nothing opens and null is returned. The editor is placed
// after open() has set it up.
GlobalEditor *openGlobalEditor(const GlobalEditorDescription &description, GlobalEditorMaker maker,
                               QWidget *parent) {
    if (QorDialog *open = raiseOpenEditor(description.dialogName))
        return qobject_cast<GlobalEditor *>(open);
    if (!globalEditorBasin())
        return nullptr;
    // A maker builds an editor subclass; without one, a plain GlobalEditor is built from the
    // description.
    GlobalEditor *editor = maker ? maker() : new GlobalEditor(description);
    editor->open();
    placeOver(editor, parent);
    return editor;
}

void installGlobalEditor(const GlobalEditorDescription &description, GlobalEditorMaker maker) {
    // The lambda captures the description and the maker by value, so the caller's description need
    // not outlive the opener.
    setNamedWindowOpener(description.dialogName, [description, maker](const NamedWindowRequest &r) {
        openGlobalEditor(description, maker, r.parent);
    });
}

} // namespace tal::globaled
