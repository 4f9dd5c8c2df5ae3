// The transform global editors over the frame, and the subbasin area editor: their columns,
// and what each does beyond the frame (the time-area button, the project's tables, the SCS
// lag's minutes and hours).
#include "tal/editors/global/TransformEditors.h"

#include "tal/editors/global/GlobalColumns.h"
#include "tal/editors/global/TransformKinWaveEditor.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/Subbasin.h"
#include "tal/methods/ClarkTransform.h"
#include "tal/methods/SCSTransform.h"
#include "tal/methods/SGraphTransform.h"
#include "tal/methods/SnyderTransform.h"
#include "tal/methods/SpecifiedUHTransform.h"
#include "tal/paireddata/PairedDataTable.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"
#include "tal/widgets/EditorObserver.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalTable.h"

#include <QMenu>
#include <QMetaObject>

#include <cmath>

namespace tal::globaled {

namespace {

// Ties each item name of the bmUHEditorDialog, bmSCSUHDialog and bmModClarkDialog layouts, all in
// BasinDictionary, to the Qt widget class it is declared as.
const LayoutItemDeclaration kTransformEditorsItems{
    {"BasinDictionary", "bmUHEditorDialog", "bmEditTable", "QTableView"},
    {"BasinDictionary", "bmUHEditorDialog", "bm_editIDText", "QLineEdit"},
    {"BasinDictionary", "bmUHEditorDialog", "bm_menuBar", "QMenuBar"},
    {"BasinDictionary", "bmUHEditorDialog", "bm_editTimeAreaButton", "QPushButton"},
    {"BasinDictionary", "bmUHEditorDialog", "bm_editOKButton", "QPushButton"},
    {"BasinDictionary", "bmUHEditorDialog", "bm_editApplyButton", "QPushButton"},
    {"BasinDictionary", "bmUHEditorDialog", "bm_editCancelButton", "QPushButton"},
    {"BasinDictionary", "bmSCSUHDialog", "bmEditTable", "QTableView"},
    {"BasinDictionary", "bmSCSUHDialog", "bm_editIDText", "QLineEdit"},
    {"BasinDictionary", "bmSCSUHDialog", "bm_menuBar", "QMenuBar"},
    {"BasinDictionary", "bmSCSUHDialog", "bm_editOKButton", "QPushButton"},
    {"BasinDictionary", "bmSCSUHDialog", "bm_editApplyButton", "QPushButton"},
    {"BasinDictionary", "bmSCSUHDialog", "bm_editCancelButton", "QPushButton"},
    {"BasinDictionary", "bmModClarkDialog", "bmModClarkSubbasinTable", "QTableView"},
    {"BasinDictionary", "bmModClarkDialog", "bmModClarkBasinIdText", "QLineEdit"},
    {"BasinDictionary", "bmModClarkDialog", "bm_menuBar", "QMenuBar"},
    {"BasinDictionary", "bmModClarkDialog", "bmModClarkOkButton", "QPushButton"},
    {"BasinDictionary", "bmModClarkDialog", "bmModClarkApplyButton", "QPushButton"},
    {"BasinDictionary", "bmModClarkDialog", "bmModClarkCancelButton", "QPushButton"},
};

// --- columns ---

GlobalColumn numberColumn(const char *title, ParameterCode code, int help) {
    // A column of one numeric parameter of the method, with the given title and help index and
    // nullptr as the second argument.
    return parameterColumn(title, nullptr, {code}, help);
}

// The table of the project's tables a choice column offers: unit graphs or S-graphs.
std::vector<std::string> tableNames(bool sGraphs) {
    std::vector<std::string> names;
    // The names keep the list's order, so the choices follow the project's own order of tables.
    for (PairedDataTable *t : sGraphs ? currentSGraphList() : currentUnitHydrographList())
        names.push_back(t->name());
    return names;
}

// Null when the element is not a Subbasin. The flow-ratio column then reads an empty text and
// refuses writes with -1.
Subbasin *subbasinOf(const MethodRef &m) { return dynamic_cast<Subbasin *>(&m.element()); }

// An undefined value shows as an empty cell, not as whatever text() would give.
std::string valueText(const ParameterValue &value) { return value.isDefined() ? value.text() : std::string(); }

// Each entry pairs a description with a maker of its dialog class. Clark and Snyder share both the
// class and the layout and differ only in their description.
std::vector<EditorEntry> transformEditorsMakeEditors() {
    std::vector<EditorEntry> editors;
    // Clark and Snyder: two parameters and the time-area column, which shows "N" and is never
    // applied (a user-defined time area is not kept by the program).
    GlobalColumn timeArea;
    timeArea.title = "User Defined Time \nArea (Y or N)";
    timeArea.kind = CellKind::Text;
    timeArea.help = 3;
    timeArea.read = [](const MethodRef &) { return std::string("N"); };
    timeArea.write = [](MethodRef &, const std::string &) { return 0; };
    {
        GlobalEditorDescription d;
        d.dialogName = "bmClarkUHDialog";
        d.title = "TAL * Basin Model * Clark Unit Hydrograph";
        d.layout = "bmUHEditorDialog";
        d.slot = MethodSlot::Transform;
        d.code = ClarkTransform::kCode;
        d.methodName = "Clark UH";
        // Each editor names its own sort command. The user-specified and subbasin editors share
        // "bm_edSortById".
        d.sortCommand = "bm_edSortById7";
        d.sortConfirmTitle = "Clark Unit Hydrograph";
        d.help = clarkUnitGraphHelp;
        d.columns = {nameColumn("Subbasin Name", 0, 1),
                     numberColumn("Time of Concentration\n (hrs)", kParamTimeOfConcentration, 1),
                     numberColumn("Storage Coefficient\n (hrs)", kParamStorageCoefficient, 2), timeArea};
        // The maker passes the dialog name, so the shared constructor looks up its own description
        // through transformEditorsDescribe.
        editors.push_back({d, [] { return new UnitGraphEditor("bmClarkUHDialog"); }});
    }
    {
        GlobalEditorDescription d;
        d.dialogName = "bmSnyderUHDialog";
        d.title = "TAL * Basin Model * Snyder Unit Hydrograph";
        d.layout = "bmUHEditorDialog";
        d.slot = MethodSlot::Transform;
        d.code = SnyderTransform::kCode;
        d.methodName = "Snyder UH";
        d.sortCommand = "bm_edSortById8";
        d.sortConfirmTitle = "Snyder Unit Hydrograph";
        d.help = snyderUnitGraphHelp;
        d.columns = {nameColumn("Subbasin Name", 0, 1),
                     numberColumn("Snyder Standard Lag\n(tp) (hrs)", kParamSnyderLag, 1),
                     numberColumn("Snyder Peaking\nCoefficient (cp)", kParamPeakingCoefficient, 2), timeArea};
        editors.push_back({d, [] { return new UnitGraphEditor("bmSnyderUHDialog"); }});
    }
    {
        GlobalEditorDescription d;
        d.dialogName = "bmSCSUHDialog";
        d.layout = "bmSCSUHDialog";
        d.slot = MethodSlot::Transform;
        d.code = SCSTransform::kCode;
        d.methodName = "SCS UH";
        d.sortCommand = "bm_edSortById9";
        d.sortEntry = "By Name";
        d.help = scsUnitGraphHelp;
        d.alwaysSave = true;
        d.minimumRows = 7;
        // The column starts in minutes. ScsUnitGraphEditor retitles column 1 on the table when the
        // user switches to hours, and leaves the description as it is.
        GlobalColumn lag = numberColumn("SCS Lag (min)", kParamScsLag, 1);
        d.columns = {nameColumn("Subbasin Name", 0, 1), lag};
        editors.push_back({d, [] { return new ScsUnitGraphEditor; }});
    }
    {
        GlobalEditorDescription d;
        d.dialogName = "bmSpecUHOrdsDialog";
        d.title = "TAL * Basin Model * User-Specified UH Global Editor";
        d.slot = MethodSlot::Transform;
        d.code = SpecifiedUHTransform::kCode;
        d.methodName = "User-Specified UH";
        d.sortCommand = "bm_edSortById";
        d.help = userUnitGraphHelp;
        GlobalColumn table;
        table.title = "Unit Hydrograph";
        table.kind = CellKind::Choice;
        table.help = 1;
        // For a method that is not a SpecifiedUHTransform the cell reads empty and a write returns
        // -1.
        table.read = [](const MethodRef &m) {
            auto *t = m.as<SpecifiedUHTransform>();
            return t ? t->unitHydrographName() : std::string();
        };
        table.write = [](MethodRef &m, const std::string &text) {
            auto *t = m.as<SpecifiedUHTransform>();
            return t ? t->setUnitHydrographName(text) : -1;
        };
        d.columns = {nameColumn("Subbasin Name", 0, 1), table};
        editors.push_back({d, [] { return new PairedTableEditor("bmSpecUHOrdsDialog"); }});
    }
    {
        GlobalEditorDescription d;
        d.dialogName = "bmSGraphDialog";
        d.title = "TAL * Basin Model * User-Specified S-Graph Editor";
        d.slot = MethodSlot::Transform;
        d.code = SGraphTransform::kCode;
        d.methodName = "User-Specified S-Graph";
        d.sortCommand = "bm_edSortById";
        d.help = userUnitGraphHelp;
        GlobalColumn table;
        table.title = "S-Graph";
        table.kind = CellKind::Choice;
        table.help = 3;
        table.width = 2;
        table.read = [](const MethodRef &m) {
            auto *t = m.as<SGraphTransform>();
            return t ? t->sGraphName() : std::string();
        };
        table.write = [](MethodRef &m, const std::string &text) {
            auto *t = m.as<SGraphTransform>();
            return t ? t->setSGraphName(text) : -1;
        };
        // The lag goes through the transform's own getter and setter, not through a parameter
        // code.
        GlobalColumn lag = valueColumn<SGraphTransform>("Lag (hr)", nullptr, 2, false, &SGraphTransform::lag,
                                                        &SGraphTransform::setLag);
        d.columns = {nameColumn("Subbasin Name", 0, 2), table, lag};
        editors.push_back({d, [] { return new PairedTableEditor("bmSGraphDialog"); }});
    }
    {
        GlobalEditorDescription d;
        d.dialogName = "bmModClarkDialog";
        d.layout = "bmModClarkDialog";
        // The ModClark layout has its own item names, so the description names its table, basin
        // text and OK, Apply and Cancel items.
        d.tableItem = "bmModClarkSubbasinTable";
        d.basinItem = "bmModClarkBasinIdText";
        d.okCommand = "bmModClarkOkButton";
        d.applyCommand = "bmModClarkApplyButton";
        d.cancelCommand = "bmModClarkCancelButton";
        d.slot = MethodSlot::Transform;
        d.code = 306;
        d.methodName = "ModClark";
        d.sortCommand = "bmModClarkSortByNameMenu";
        d.sortEntry = "By Name";
        d.help = modClarkGlobalHelp;
        d.minimumRows = 9;
        d.columns = {nameColumn("Subbasin", 2, 1),
                     numberColumn("Time of\nConcentration\n(hrs)", kParamTimeOfConcentration, 3),
                     numberColumn("Storage\nCoefficient\n(hrs)", kParamStorageCoefficient, 4)};
        editors.push_back({d, [] { return new ModClarkEditor; }});
    }
    {
        GlobalEditorDescription d;
        d.dialogName = "bmAreaBaseFlowDialog";
        d.title = "TAL * Basin Model * Subbasin Global Editor";
        // The Element slot reads and writes the element itself through m.element(), so no method
        // name is given.
        d.slot = MethodSlot::Element;
        d.methodName = "";
        d.sortCommand = "bm_edSortById";
        d.sortEntry = "By Subbasin Name";
        d.help = subbasinGlobalHelp;
        GlobalColumn area;
        area.title = "Area (sq mi)";
        area.metricTitle = "Area (sq km)";
        area.help = 1;
        area.metricHelp = true;
        // An undefined area shows as an empty cell through valueText.
        area.read = [](const MethodRef &m) { return valueText(m.element().area()); };
        area.write = [](MethodRef &m, const std::string &text) { return m.element().setArea(text); };
        GlobalColumn ratio;
        ratio.title = "Flow\nRatio";
        ratio.help = 2;
        ratio.metricHelp = true;
        ratio.read = [](const MethodRef &m) {
            Subbasin *s = subbasinOf(m);
            return s ? valueText(s->flowRatio()) : std::string();
        };
        // Writing a ratio to an element that is not a Subbasin returns -1.
        ratio.write = [](MethodRef &m, const std::string &text) {
            Subbasin *s = subbasinOf(m);
            return s ? s->setFlowRatio(text) : -1;
        };
        d.columns = {nameColumn("Subbasin Name", 0, 2), area, ratio};
        editors.push_back({d, [] { return new SubbasinAreaEditor; }});
    }
    return editors;
}

// A linear search by dialog name. An unknown name yields a static default description rather than
// failing, and either reference stays valid for the whole program.
const GlobalEditorDescription &transformEditorsDescribe(const char *dialogName) {
    for (const EditorEntry &e : transformEditors())
        if (std::string(dialogName) == e.description.dialogName)
            return e.description;
    static const GlobalEditorDescription none;
    return none;
}

} // namespace

const std::vector<EditorEntry> &transformEditors() {
    // Built once on the first call. The constructors' descriptions are references into this
    // vector, so it must outlive every editor, and as a function-local static it does.
    static const std::vector<EditorEntry> editors = transformEditorsMakeEditors();
    return editors;
}

void installTransformEditors() {
    // Every description is installed with its maker, followed by the kinematic-wave editor's own
    // installer.
    for (const EditorEntry &e : transformEditors())
        installGlobalEditor(e.description, e.maker);
    installKinWaveTransformEditor();
}

// --- Clark and Snyder ---

UnitGraphEditor::UnitGraphEditor(const char *dialogName)
    : GlobalEditor(transformEditorsDescribe(dialogName)) {
    // A user-defined time area is not kept by the program: the button has nothing to do.
    auto commands = std::make_shared<plat::kit::CommandDictionary>();
    // The handler does nothing and returns 1. It is registered so that the button is bound and can
    // then be disabled by name.
    commands->add(QStringLiteral("bm_editTimeAreaButton"), [](const QString &, plat::kit::CommandContext &) { return 1; });
    commandSpace()->addDictionary(commands);
    // Binding comes after the dictionary is added, so the new command name finds its item.
    commandSpace()->bindItems();
    commandSpace()->setCommandEnabled(QStringLiteral("bm_editTimeAreaButton"), false);
}

// --- user-specified unit graph and S-graph ---

PairedTableEditor::PairedTableEditor(const char *dialogName)
    : GlobalEditor(transformEditorsDescribe(dialogName)) {}

void PairedTableEditor::fillCell(int row, int column, const MethodRef &method) {
    // Only choice columns are handled here. Text and number columns fill as the base editor does.
    const GlobalColumn &c = description().columns[static_cast<std::size_t>(column)];
    if (c.kind != CellKind::Choice) {
        GlobalEditor::fillCell(row, column, method);
        return;
    }
    // The method's code picks the list: S-graphs for SGraphTransform, unit hydrographs otherwise.
    // The list is read afresh on each fill, so tables added since the last fill appear.
    const std::vector<std::string> choices = tableNames(method.code() == SGraphTransform::kCode);
    std::string shown = c.read(method);
    // The project's only table is shown for a transform that names none; the model keeps its
    // empty name until the user picks it.
    if (shown.empty() && choices.size() == 1)
        shown = choices.front();
    // Each choice cell gets its own editor holding the list as it was at this fill.
    table()->setCellEditor(row, column, std::make_unique<GlobalChoiceCell>(table(), this, choices));
    table()->setCellText(row, column, QString::fromStdString(shown));
}

std::string PairedTableEditor::refusal(int row, int column, const std::string &text) const {
    // A name the user did not change is not written, whatever it names.
    return cellModified(row, column) ? GlobalEditor::refusal(row, column, text) : std::string();
}

void PairedTableEditor::writeCell(int row, int column, const std::string &text, MethodRef &method) {
    // This is what keeps a shown-but-unpicked single table out of the model.
    if (cellModified(row, column))
        GlobalEditor::writeCell(row, column, text, method);
}

// --- SCS ---

ScsUnitGraphEditor::ScsUnitGraphEditor() : GlobalEditor(transformEditorsDescribe("bmSCSUHDialog")) {
    auto commands = std::make_shared<plat::kit::CommandDictionary>();
    // Both menu commands return 1 whether or not the dialog is an ScsUnitGraphEditor.
    commands->add(QStringLiteral("bmSCSUHMinutesMenu"), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *e = qobject_cast<ScsUnitGraphEditor *>(c.dialog))
            e->showMinutes(true);
        return 1;
    });
    commands->add(QStringLiteral("bmSCSUHHoursMenu"), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *e = qobject_cast<ScsUnitGraphEditor *>(c.dialog))
            e->showMinutes(false);
        return 1;
    });
    commandSpace()->addDictionary(commands);
    commandSpace()->bindItems();
}

// Divides by 60 and keeps the fewest decimals, from 0 to 4, that show the hours exactly; otherwise
// it keeps 3. For example, 90 min gives 1.5 with 1 decimal, and 20 min gives 0.3333…, which no
// count up to 4 matches, so it gives 0.333.
PrecisionNumber ScsUnitGraphEditor::hoursOf(const PrecisionNumber &minutes) {
    PrecisionNumber hours = minutes / 60.0;
    const double v = minutes.value() / 60.0;
    int decimals = 3;
    for (int d = 0; d <= 4; ++d) {
        const double scale = std::pow(10.0, d);
        // The tolerance is relative above 1 and absolute (1e-9) below it, so large lags are not
        // refused for floating-point noise.
        if (std::fabs(std::round(v * scale) / scale - v) < 1e-9 * std::max(1.0, std::fabs(v))) {
            decimals = d;
            break;
        }
    }
    hours.setDecimals(decimals);
    return hours;
}

void ScsUnitGraphEditor::showMinutes(bool minutes) {
    // Ends any cell edit first, even when the unit does not change, so that text being typed is in
    // the cell before it is converted.
    endCellEdit();
    if (minutes == minutes_)
        return;
    minutes_ = minutes;
    table()->setColumnTitle(1, QString::fromUtf8(minutes ? "SCS Lag (min)" : "SCS Lag (hrs)"));
    for (int r = 0; r < table()->rowCount(); ++r) {
        // A lag not typed shows the model's minutes afresh: a unit change rounds nothing.
        if (!cellModified(r, 1)) {
            if (std::unique_ptr<MethodRef> method = methodOfRow(r))
                fillCell(r, 1, *method);
            continue;
        }
        // A typed lag is converted as typed and stays an edit.
        PrecisionNumber number;
        // Text that numberText does not accept (nonzero) is left exactly as typed.
        if (numberText(trimmed(table()->cellText(r, 1, 0)), number) != 0)
            continue;
        if (minutes) {
            PrecisionNumber shown = number * 60.0;
            // One decimal fewer, floored at 0. For example, 1.25 hrs (2 decimals) becomes 75 min
            // with 1 decimal.
            shown.setDecimals(std::max(0, number.decimals() - 1));
            number = shown;
        } else {
            // For example, 45 min becomes 0.75 hrs with 2 decimals.
            number = hoursOf(number);
        }
        table()->setCellText(r, 1, QString::fromStdString(number.text()));
    }
    table()->redrawAll();
}

void ScsUnitGraphEditor::fillCell(int row, int column, const MethodRef &method) {
    // In hours mode the model's minutes are converted only for display. In minutes mode the base
    // fill shows them as stored.
    if (column == 1 && !minutes_) {
        const PrecisionNumber lag = method.number({kParamScsLag});
        setTextCell(row, 1, lag.isDefined() ? hoursOf(lag).text() : std::string());
        return;
    }
    GlobalEditor::fillCell(row, column, method);
}

void ScsUnitGraphEditor::writeCell(int row, int column, const std::string &text, MethodRef &method) {
    // Only a typed lag is written: a shown one is the model's own (or a view of it in hours).
    if (!cellModified(row, column))
        return;
    PrecisionNumber number;
    // Conversion happens only for a defined number. Whatever numberText leaves in number is what
    // gets written.
    numberText(text, number);
    if (number.isDefined() && !minutes_) {
        // Hours with d decimals are minutes with d - 1 decimals exactly.
        PrecisionNumber lag = number * 60.0;
        lag.setDecimals(std::max(0, number.decimals() - 1));
        number = lag;
    }
    method.setNumber({kParamScsLag}, number);
}

// --- subbasin areas and flow ratios ---

SubbasinAreaEditor::SubbasinAreaEditor()
    : FollowingEditor(transformEditorsDescribe("bmAreaBaseFlowDialog")) {}

void SubbasinAreaEditor::columnsReady() {
    BasinManager *b = basin();
    // Without a basin, or with the switch at any value but 1, the ratio column starts hidden.
    showFlowRatioColumn(b && b->flowRatioSwitch() == 1);
}

void SubbasinAreaEditor::showFlowRatioColumn(bool shown) {
    flowRatios_ = shown;
    // Uses the table's width when it is over 100 px, else the dialog's width less 40, with a floor
    // of 200, then takes 24 off. For example, a 500 px table gives 476: 238/119/119 with ratios,
    // 317/158/0 without.
    const int width = std::max(200, table()->width() > 100 ? table()->width() : this->width() - 40) - 24;
    table()->setColumnHeaderCount(shown ? 3 : 2);
    // The hidden column stays in the table but is read-only with zero width, so it takes no
    // typing.
    table()->setColumnReadOnly(2, shown ? 0 : 1);
    if (shown) {
        table()->setColumnWidth(0, width / 2);
        table()->setColumnWidth(1, width / 4);
        table()->setColumnWidth(2, width / 4);
    } else {
        table()->setColumnWidth(0, width * 2 / 3);
        table()->setColumnWidth(1, width / 3);
        table()->setColumnWidth(2, 0);
    }
    table()->redrawAll();
}

void SubbasinAreaEditor::flowRatioSwitched(int flag) {
    if (writing())
        return;
    endCellEdit();
    showFlowRatioColumn(flag == 1);
    // When switched off the column is only hidden; its cells are neither refilled nor written (see
    // writeCell).
    if (flag != 1)
        return;
    // The column shows the ratios as they are now.
    for (int r = 0; r < table()->rowCount(); ++r)
        if (std::unique_ptr<MethodRef> method = methodOfRow(r))
            fillCell(r, 2, *method);
    table()->redrawAll();
}

void SubbasinAreaEditor::subbasinValueChanged(const std::string &name) {
    if (writing())
        return;
    // A name not in the table (negative row), or a row with no method, changes nothing.
    const int row = rowOf(name);
    std::unique_ptr<MethodRef> method = row >= 0 ? methodOfRow(row) : nullptr;
    if (!method)
        return;
    // A value changed elsewhere is shown at once, as the model holds it.
    endCellEdit();
    // Both the area and the ratio cells of the row are refilled from the model, replacing whatever
    // was typed in them.
    fillCell(row, 1, *method);
    fillCell(row, 2, *method);
    table()->redrawRow(row);
}

void SubbasinAreaEditor::writeCell(int row, int column, const std::string &text, MethodRef &method) {
    // Without flow ratios the hidden column writes nothing; only changed cells are written.
    if ((column == 2 && !flowRatios_) || !cellModified(row, column))
        return;
    FollowingEditor::writeCell(row, column, text, method);
}

// --- ModClark ---

struct ModClarkEditor::ProjectWatch : public ProjectEditorObserver {
    explicit ProjectWatch(ModClarkEditor *editor) : ProjectEditorObserver(editor), editor_(editor) {}
    // The current basin model closed: it is the editor's, or the editor's is already gone.
    void basinClosed() override { editor_->closeLater(); }
    void basinOpened(BasinManager *basin) override {
        // A null basin, or one with a different name from the edited model, closes the editor.
        if (!basin || basin->name() != editor_->basinModelName())
            editor_->closeLater();
    }
    void basinDeleted(const std::string &name) override {
        if (name == editor_->basinModelName())
            editor_->closeLater();
    }

private:
    ModClarkEditor *editor_;
};

ModClarkEditor::ModClarkEditor() : FollowingEditor(transformEditorsDescribe("bmModClarkDialog")) {
    if (auto *menu = findChild<QMenu *>(QStringLiteral("bm_sortMenu"))) {
        // The Reset entry is added at construction. Its object name is what ties it to the command
        // registered below; without a bm_sortMenu there is no entry.
        QAction *reset = menu->addAction(QStringLiteral("&Reset"));
        reset->setObjectName(QStringLiteral("bmModClarkSortResetMenu"));
    }
    auto commands = std::make_shared<plat::kit::CommandDictionary>();
    commands->add(QStringLiteral("bmModClarkSortResetMenu"), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *e = qobject_cast<ModClarkEditor *>(c.dialog))
            e->sortReset();
        return 1;
    });
    commandSpace()->addDictionary(commands);
    commandSpace()->bindItems();
}

ModClarkEditor::~ModClarkEditor() = default;

void ModClarkEditor::open() {
    FollowingEditor::open();
    BasinManager *b = basin();
    // The name is taken after the base open and kept current by basinRenamed.
    basinName_ = b ? b->name() : std::string();
    // The watch exists only while the editor is open. closing() drops it before the base closing,
    // so no basin notice reaches a closing editor.
    project_ = std::make_unique<ProjectWatch>(this);
}

void ModClarkEditor::closing() {
    project_.reset();
    FollowingEditor::closing();
}

void ModClarkEditor::basinRenamed(const std::string &name) {
    basinName_ = name;
    FollowingEditor::basinRenamed(name);
}

void ModClarkEditor::closeLater() {
    // Without asking: the basin model it edits is no longer there to take the edits. The close
    // waits for the notice to end, since it drops the observer that is telling it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // By the time the queued call runs the editor may already be closed, by the user or an
            // earlier queued close, so several notices close it only once. Because this is the
            // context object, Qt drops the call if the editor is destroyed first.
            if (isOpen())
                close();
        },
        Qt::QueuedConnection);
}

// Puts the rows back in the order of elementsWithMethod(). Each element takes the first untaken
// row with its name, so duplicate names each get one place. For example, rows B, "", X, A with
// elements A, B give the order 3, 0, 2, 1.
void ModClarkEditor::sortReset() {
    endCellEdit();
    std::vector<std::string> names = rowNames();
    std::vector<int> order;
    std::vector<bool> taken(names.size(), false);
    for (HydrologicElement *e : elementsWithMethod())
        for (std::size_t r = 0; r < names.size(); ++r)
            if (!taken[r] && names[r] == e->name()) {
                order.push_back(static_cast<int>(r));
                taken[r] = true;
                break;
            }
    // Names no longer listed, then blank rows, after the listed ones.
    for (std::size_t r = 0; r < names.size(); ++r)
        if (!taken[r] && !names[r].empty())
            order.push_back(static_cast<int>(r));
    for (std::size_t r = 0; r < names.size(); ++r)
        if (!taken[r] && names[r].empty())
            order.push_back(static_cast<int>(r));
    // reorderRows takes, for each new position, the old row placed there, as removeRow relies on
    // too.
    table()->reorderRows(order);
}

} // namespace tal::globaled
