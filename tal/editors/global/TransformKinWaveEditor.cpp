// The kinematic-wave transform editor: planes and channels of every subbasin that uses the
// kinematic-wave transform, read and written through the texts the subbasin's own plane editor
// uses (KinematicWaveTexts.h).
#include "tal/editors/global/TransformKinWaveEditor.h"

#include "tal/editors/global/GlobalEditor.h"

#include "platform/kit/Notices.h"
#include "tal/basin/BasinManager.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/Messages.h"
#include "tal/methods/KinematicWaveTransform.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"
#include "tal/widgets/KinematicWaveTexts.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/NamedWindows.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <algorithm>
#include <numeric>

namespace tal::globaled {

namespace {

// Names each widget the layout of bmKinWaveDialog in BasinDictionary provides, with the Qt class
// expected for it; the constructor and the handlers below look several of these up by the same
// object names.
const LayoutItemDeclaration kTransformKinWaveEditorItems{
    {"BasinDictionary", "bmKinWaveDialog", "bm_kinWaveBasinIDText", "QLineEdit"},
    {"BasinDictionary", "bmKinWaveDialog", "bm_kinWaveNotebook", "QTabWidget"},
    {"BasinDictionary", "bmKinWaveDialog", "bmKinWavePlanesPage", "QWidget"},
    {"BasinDictionary", "bmKinWaveDialog", "bmKinWaveChannelsPage", "QWidget"},
    {"BasinDictionary", "bmKinWaveDialog", "bmKinWavePlanesTable", "QTableView"},
    {"BasinDictionary", "bmKinWaveDialog", "bmKinWaveChannelsTable", "QTableView"},
    {"BasinDictionary", "bmKinWaveDialog", "Plane_1", "QRadioButton"},
    {"BasinDictionary", "bmKinWaveDialog", "Plane_2", "QRadioButton"},
    {"BasinDictionary", "bmKinWaveDialog", "Collector_1", "QRadioButton"},
    {"BasinDictionary", "bmKinWaveDialog", "Collector_2", "QRadioButton"},
    {"BasinDictionary", "bmKinWaveDialog", "Main_Channel", "QRadioButton"},
    {"BasinDictionary", "bmKinWaveDialog", "bmKinWaveEdit8ptSect", "QPushButton"},
    {"BasinDictionary", "bmKinWaveDialog", "bm_kinWaveOKButton", "QPushButton"},
    {"BasinDictionary", "bmKinWaveDialog", "bm_kinWaveApplyButton", "QPushButton"},
    {"BasinDictionary", "bmKinWaveDialog", "bm_kinWaveCancelButton", "QPushButton"},
};

// The name column plus five columns for each of the two planes: columns 1 to 5 hold plane 1 and
// columns 6 to 10 hold plane 2, in the order length, slope, roughness, percent area, minimum
// steps.
constexpr int kPlaneColumns = 11;
// Column 0 holds the name and column 25 is the highest channel column (the main channel's steps),
// so 26 columns cover it. showChannelColumns shows columns 1 to 8, 9 to 16 or 17 to 25 depending
// on which channel is chosen.
constexpr int kChannelColumns = 26;
// Used only in the note that lists rows not applied by writeBack.
constexpr const char *kMethodName = "Kinematic Wave";

// Help text for a cell, keyed by the help index given to setCell. Plane columns pass k + 1, which
// selects indices 1 to 5. Channel columns map through kChannelHelp. Any index above 11 falls back
// to the generic text.
const char *transformKinWaveHelp(unsigned index) {
    switch (index) {
    case 0: return "Subbasin name (read only field).";
    case 1: return "Length of the plane or channel";
    case 2: return "Slope of the plane or channel";
    case 3: return "Roughness of the plane (Manning's n of a channel)";
    case 4: return "Percent of the subbasin area the plane covers";
    case 5: return "Minimum number of distance steps";
    case 6: return "Channel shape";
    case 7: return "Bottom width or diameter of the channel";
    case 8: return "Side slope of a trapezoid channel (xH:1V)";
    case 9: return "Area drained by the collector channel";
    case 10: return "Route the channels by kinematic wave (KW) or Muskingum-Cunge (MC)";
    case 11: return "Route the inflow from upstream through the main channel";
    default: return "See Users' Documentation";
    }
}

// Null when the command's dialog is not a KinWaveTransformEditor, so every handler below checks
// the result before using it.
KinWaveTransformEditor *editorOf(plat::kit::CommandContext &c) { return qobject_cast<KinWaveTransformEditor *>(c.dialog); }

// Every refusal and skipped-row report from this editor goes out through here as a note.
void transformKinWaveEditorNote(const std::string &text) {
    postMessage(text, kSeverityNote, kMessageNotice);
}

// Null when there is no current project. It is also null when the project has no current basin
// model, and then the opener below shows nothing.
BasinManager *kinWaveEditorBasin() {
    Project *project = currentProject();
    return project ? project->currentBasinModel() : nullptr;
}

// The columns of one channel: length, slope, n, shape, width, side slope, area (-1 for the main
// channel), steps.
std::array<int, 8> channelColumns(int channel) {
    // Entry k is the column of part k (length, slope, n, shape, width, side slope, area, steps).
    // The main channel (3) has no area column, so that entry is -1, and its steps sit in the fixed
    // column 25. Callers skip the -1 entry.
    const int b = KinWaveTransformEditor::channelBase(channel);
    return {b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, channel == 3 ? -1 : b + 7, channel == 3 ? 25 : b + 8};
}

// The help index of a channel column by its place (0 length .. 7 steps).
constexpr int kChannelHelp[] = {1, 2, 3, 6, 7, 8, 9, 5};

// Decides which cells refusal() parses as numbers. Column 0 (the name) is never parsed. Every
// plane column is parsed. On the channels table, the method, route and three shape columns are
// excluded because they hold choices.
bool isNumberColumn(bool planes, int column) {
    if (column == 0)
        return false;
    if (planes)
        return true;
    return column != KinWaveTransformEditor::kMethodColumn && column != KinWaveTransformEditor::kRouteColumn &&
           column != KinWaveTransformEditor::kShapeColumn &&
           column != KinWaveTransformEditor::channelBase(2) + KinWaveTransformEditor::kShapeColumn &&
           column != KinWaveTransformEditor::kMainShape;
}

// Cell text arrives as QString and the model works on std::string; the conversion goes through
// Latin-1, so a character outside Latin-1 does not keep its form.
std::string kinWaveLatin1(const QString &text) {
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

// The two tables and the two text items are created under their layout names, and then the layout
// is loaded. With destroy-on-close set, a closed editor is deleted, so the opener below builds a
// new one each time.
KinWaveTransformEditor::KinWaveTransformEditor() : QorDialog(nullptr) {
    planes_ = newTalTable(this, QStringLiteral("bmKinWavePlanesTable"));
    channels_ = newTalTable(this, QStringLiteral("bmKinWaveChannelsTable"));
    auto *basinText = newTalTextitem(this, QStringLiteral("bm_kinWaveBasinIDText"));
    auto *message = newTalTextitem(this, QStringLiteral("messageText"));
    loadInit(QStringLiteral("BasinDictionary"), QStringLiteral("bmKinWaveDialog"));
    setObjectName(QStringLiteral("bmKinWaveDialog"));
    setDestroyOnClose(true);
    message->setupAsMessageArea();
    basinText->setReadOnly(true);
    basinText->setFocusPolicy(Qt::NoFocus);

    auto commands = std::make_shared<plat::kit::CommandDictionary>();
    // OK closes only when writeBack returns 0, meaning nothing was changed or everything was
    // written. A refusal (-1) keeps the window and its edits.
    commands->add(QStringLiteral("bm_kinWaveOKButton"), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *e = editorOf(c); e && e->writeBack() == 0)
            e->close();
        return 1;
    });
    commands->add(QStringLiteral("bm_kinWaveApplyButton"), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *e = editorOf(c))
            e->writeBack();
        return 1;
    });
    // Cancel goes through the same confirmation as the window's close box, so unapplied edits are
    // offered for applying before they are lost.
    commands->add(QStringLiteral("bm_kinWaveCancelButton"), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *e = editorOf(c))
            e->closeAsking();
        return 1;
    });
    // Sorts by subbasin name; 1 is ascending and 2 is descending, as sortRows reads them.
    commands->add(QStringLiteral("bm_kinWaveSortAscendingMenuItem"), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *e = editorOf(c))
            e->sortRows(1);
        return 1;
    });
    commands->add(QStringLiteral("bm_kinWaveSortDescendingMenuItem"), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *e = editorOf(c))
            e->sortRows(2);
        return 1;
    });
    // Opens the eight-point section of the selected row's main channel; editEightPointSection
    // repeats every check, because this command can run whatever the button's state.
    commands->add(QStringLiteral("bmKinWaveEdit8ptSect"), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *e = editorOf(c))
            e->editEightPointSection();
        return 1;
    });
    commandSpace()->addDictionary(commands);
    commandSpace()->bindItems();

    // Both radio buttons of a pair emit toggled. Reacting only to on=true makes each switch
    // between planes refit the columns once instead of twice.
    for (const char *name : {"Plane_1", "Plane_2"})
        if (auto *toggle = findChild<QRadioButton *>(QString::fromUtf8(name)))
            connect(toggle, &QRadioButton::toggled, this, [this](bool on) {
                if (on)
                    showPlaneColumns();
            });
    // Changing the shown channel also rechecks the section button, since only the main channel
    // offers the 8 Point shape.
    for (const char *name : {"Collector_1", "Collector_2", "Main_Channel"})
        if (auto *toggle = findChild<QRadioButton *>(QString::fromUtf8(name)))
            connect(toggle, &QRadioButton::toggled, this, [this](bool on) {
                if (on) {
                    showChannelColumns();
                    updateEditButton();
                }
            });
    // Turning to another notebook page or selecting another channel cell can change whether the
    // section button applies.
    if (auto *notebook = findChild<QTabWidget *>(QStringLiteral("bm_kinWaveNotebook")))
        connect(notebook, &QTabWidget::currentChanged, this, [this] { updateEditButton(); });
    connect(channels_, &htable::selectionNotified, this, [this] { updateEditButton(); });
}

KinWaveTransformEditor::~KinWaveTransformEditor() = default;

// Returns the current basin model only while it still has the name recorded at open. If the user
// has switched basin models, this returns null, transformOfRow finds nothing, and writeBack
// reports each row as not applied instead of writing into the other model.
BasinManager *KinWaveTransformEditor::basin() const {
    BasinManager *b = kinWaveEditorBasin();
    return b && b->name() == basinName_ ? b : nullptr;
}

// Unit system 2 is treated as metric and any other value as 1, which sets the length, width and
// area titles. The section button starts disabled until a main-channel 8 Point cell is selected.
// The counted_ flag makes the application's open count go up once per open, however often open is
// called.
void KinWaveTransformEditor::open() {
    BasinManager *b = kinWaveEditorBasin();
    basinName_ = b ? b->name() : std::string();
    unitSystem_ = b && b->unitSystem() == 2 ? 2 : 1;
    if (auto *text = qobject_cast<TalTextitem *>(findItem(QStringLiteral("bm_kinWaveBasinIDText")))) {
        text->setStoredText(basinName_);
        text->setText(basinName_);
        text->setModified(0);
    }
    setupTables();
    fillRows();
    showPlaneColumns();
    showChannelColumns();
    if (QWidget *button = findItem(QStringLiteral("bmKinWaveEdit8ptSect")))
        button->setEnabled(false);
    QorDialog::open();
    setCategoryFlags(kCategoryBasin);
    if (!counted_) {
        counted_ = true;
        if (TalApplication *app = TalApplication::instance())
            app->dialogOpened();
    }
}

// An edit still in progress is cancelled, not committed, so text typed but not entered is dropped.
// The application's count goes down only if this editor's open had raised it.
void KinWaveTransformEditor::close() {
    for (TalTable *t : {planes_, channels_})
        if (t && t->isEditing())
            t->cancelEdit();
    QorDialog::close();
    if (counted_) {
        counted_ = false;
        if (TalApplication *app = TalApplication::instance())
            app->dialogClosed();
    }
}

// When there are edits, the user is asked whether to apply them. On Ok or Apply a refused write
// returns early and the window stays open. Any other answer closes the window and discards the
// edits. If the confirmation dialog cannot be loaded, the window closes without asking.
void KinWaveTransformEditor::closeAsking() {
    if (isModified()) {
        auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"), QStringLiteral("editConfirm"), this);
        if (confirm) {
            confirm->setWindowTitle(QStringLiteral("Subbasin Transform - Kinematice Wave"));
            confirm->setLabelText(QStringLiteral("confirmLabel1"),
                                  QStringLiteral("Apply the changes to the kinematic-wave transforms?"));
            const QString answer = confirm->run();
            confirm.reset();
            // A refused apply keeps the window open with its edits.
            if ((answer == QLatin1String("Ok") || answer == QLatin1String("Apply")) && writeBack() != 0)
                return;
        }
    }
    close();
}

// The close event is ignored so Qt does not hide the window itself. closeAsking then decides, and
// when it does close, close() runs the table cleanup and the count update.
void KinWaveTransformEditor::closeEvent(QCloseEvent *event) {
    event->ignore();
    closeAsking();
}

// Both tables get a read-only name column 0 and editable columns from 1 on. The titles that depend
// on units are picked from unitSystem_ here, so open() must set unitSystem_ before calling this.
void KinWaveTransformEditor::setupTables() {
    const bool metric = unitSystem_ == 2;
    const QString length = metric ? QStringLiteral("Length (m)") : QStringLiteral("Length (ft)");
    for (TalTable *t : {planes_, channels_}) {
        t->setColumnCount(t == planes_ ? kPlaneColumns : kChannelColumns);
        t->showColumnHeader(1);
        t->setColumnHeaderCount(t->columnCount());
        t->setColumnsSelectable(0);
        t->showRowHeader(0);
        t->setDoubleClickEdit(0);
        t->setColumnTitle(0, QStringLiteral("Subbasin Name"));
        t->setColumnReadOnly(0, 1);
        t->setColumnJustify(0, 0);
        for (int c = 1; c < t->columnCount(); ++c) {
            t->setColumnReadOnly(c, 0);
            t->setColumnJustify(c, 2);
        }
    }
    // The same five titles go to plane 1 (b = 0, columns 1 to 5) and plane 2 (b = 5, columns 6 to
    // 10).
    for (int b : {0, 5}) {
        planes_->setColumnTitle(b + 1, length);
        planes_->setColumnTitle(b + 2, QStringLiteral("Slope"));
        planes_->setColumnTitle(b + 3, QStringLiteral("Roughness"));
        planes_->setColumnTitle(b + 4, QStringLiteral("Percent Area"));
        planes_->setColumnTitle(b + 5, QStringLiteral("Min. Steps"));
    }
    // Titles left null in the list (length, width, area) depend on the unit system and are set
    // just after the loop. The area title is skipped for the main channel, whose area column is
    // -1.
    for (int channel = 1; channel <= 3; ++channel) {
        const std::array<int, 8> c = channelColumns(channel);
        const char *titles[] = {nullptr, "Slope", "Manning's n", "Shape", nullptr, "Side Slope", nullptr, "Steps"};
        for (std::size_t k = 0; k < 8; ++k)
            if (c[k] >= 0 && titles[k])
                channels_->setColumnTitle(c[k], QString::fromUtf8(titles[k]));
        channels_->setColumnTitle(c[0], length);
        channels_->setColumnTitle(c[4], metric ? QStringLiteral("W/D (m)") : QStringLiteral("W/D (ft)"));
        if (c[6] >= 0)
            channels_->setColumnTitle(c[6], metric ? QStringLiteral("Area (sq km)") : QStringLiteral("Area (sq mi)"));
        channels_->setColumnJustify(c[3], 0);
    }
    channels_->setColumnTitle(kMethodColumn, QStringLiteral("Method"));
    channels_->setColumnTitle(kRouteColumn, QStringLiteral("Route"));
    channels_->setColumnJustify(kMethodColumn, 0);
    channels_->setColumnJustify(kRouteColumn, 0);
}

// One row is built for each subbasin whose transform has the kinematic-wave code. The name cell is
// shaded with the window colour at 15/16 of its value, so a value of 240 becomes 225. Both tables
// are emptied before being resized, so no row from an earlier fill remains.
void KinWaveTransformEditor::fillRows() {
    BasinManager *b = basin();
    const std::vector<HydrologicElement *> subbasins =
        b ? b->getSubbasinsWithTransform(KinematicWaveTransform::kCode) : std::vector<HydrologicElement *>{};
    const int rows = static_cast<int>(subbasins.size());
    QColor shaded = palette().color(QPalette::Window);
    {
        int h = 0, s = 0, v = 0;
        shaded.getHsv(&h, &s, &v);
        shaded = QColor::fromHsv(h, s, v * 15 / 16);
    }
    for (TalTable *t : {planes_, channels_}) {
        t->setRowCount(0);
        t->setRowCount(rows);
    }
    QComboBox *shared = nullptr;
    for (int r = 0; r < rows; ++r) {
        // If the transform is not a KinematicWaveTransform, the row keeps only its shaded name and
        // no value cells.
        auto *kw = dynamic_cast<KinematicWaveTransform *>(static_cast<Subbasin *>(subbasins[static_cast<std::size_t>(r)])->transform());
        const std::string name = subbasins[static_cast<std::size_t>(r)]->name();
        for (TalTable *t : {planes_, channels_}) {
            t->setCell(r, 0, name, 0, transformKinWaveHelp);
            t->setCellBackground(r, 0, shaded);
        }
        if (!kw)
            continue;
        for (int p = 1; p <= 2; ++p) {
            KinematicWavePlane plane;
            kw->getPlane(p, plane);
            const PlaneTexts texts = planeTexts(plane);
            // Plane p, part k goes to column (p - 1) * 5 + k + 1. For example, plane 2's slope (k
            // = 1) goes to column 7.
            for (int k = 0; k < 5; ++k)
                planes_->setCell(r, (p - 1) * 5 + k + 1, texts[static_cast<std::size_t>(k)], k + 1,
                                 transformKinWaveHelp);
        }
        for (int channel = 1; channel <= 3; ++channel) {
            KinematicWaveChannel ch;
            kw->getChannel(channel, ch);
            const ChannelTexts texts = channelTexts(ch);
            const std::array<int, 8> c = channelColumns(channel);
            for (std::size_t k = 0; k < 8; ++k) {
                if (c[k] < 0)
                    continue;
                // Each shape cell gets a choice editor. Only the main channel offers 8 Point, the
                // shape whose section editEightPointSection opens.
                if (k == 3) {
                    std::vector<std::string> shapes{"TRAPEZOID", "CIRCULAR", "DEEP"};
                    if (channel == 3)
                        shapes.push_back("8 Point");
                    auto cell = std::make_unique<GlobalChoiceCell>(channels_, nullptr, shapes);
                    // The choice cells hand out one shared popdown, and it is kept here so its
                    // activation can be connected once after the loop.
                    shared = cell->sharedPopdown();
                    channels_->setCellEditor(r, c[k], std::move(cell));
                    channels_->setCellText(r, c[k], QString::fromStdString(texts[k]));
                } else {
                    channels_->setCell(r, c[k], texts[k], kChannelHelp[k], transformKinWaveHelp);
                }
            }
        }
        // The method cell shows MC when the transform routes by Muskingum-Cunge and KW otherwise.
        // The route cell is a Yes/No toggle that reflects routeUpstream.
        auto method = std::make_unique<GlobalChoiceCell>(channels_, nullptr, std::vector<std::string>{"KW", "MC"});
        channels_->setCellEditor(r, kMethodColumn, std::move(method));
        channels_->setCellText(r, kMethodColumn, QString::fromUtf8(kw->routeWithMuskingumCunge() == 1 ? "MC" : "KW"));
        auto route = std::make_unique<TalToggleCell>(channels_, "Yes", "No");
        TalToggleCell *toggle = route.get();
        channels_->setCellEditor(r, kRouteColumn, std::move(route));
        toggle->setState(r, kRouteColumn, kw->routeUpstream() == 1 ? 1 : 0);
    }
    // A changed choice may make the section editable.
    if (shared && !shared->property("kinWaveEditButton").toBool()) {
        // The property marks the popdown as already connected, so refilling the rows does not add
        // a second connection. The update is queued, so it runs only after the current activation
        // handling has returned.
        shared->setProperty("kinWaveEditButton", true);
        connect(shared, &QComboBox::activated, this,
                [this] { QMetaObject::invokeMethod(this, [this] { updateEditButton(); }, Qt::QueuedConnection); });
    }
}

void KinWaveTransformEditor::fitColumn(TalTable *table, int column, const QString &text, int margin) {
    const QFontMetrics metrics(table->font());
    int widest = metrics.horizontalAdvance(text);
    for (const QString &line : table->columnTitle(column).split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    table->setColumnWidth(column, widest + 2 * margin);
}

// When Plane_1 is missing it counts as checked. The other plane's columns are hidden by giving
// them zero width, which keeps their cells and values in the table.
void KinWaveTransformEditor::showPlaneColumns() {
    auto *first = findChild<QRadioButton *>(QStringLiteral("Plane_1"));
    const bool one = !first || first->isChecked();
    fitColumn(planes_, 0, QStringLiteral("Upper Subbasin Name"), 12);
    for (int c = 1; c <= 10; ++c) {
        if ((c <= 5) == one)
            fitColumn(planes_, c, QString(), 12);
        else
            planes_->setColumnWidth(c, 0);
    }
    planes_->redrawAll();
}

// Columns outside the chosen channel's range get zero width. The shape column is sized for
// "TRAPEZOID" with 5 extra pixels on each side, so that choice is not clipped.
void KinWaveTransformEditor::showChannelColumns() {
    int channel = 1;
    if (auto *t = findChild<QRadioButton *>(QStringLiteral("Collector_2")); t && t->isChecked())
        channel = 2;
    if (auto *t = findChild<QRadioButton *>(QStringLiteral("Main_Channel")); t && t->isChecked())
        channel = 3;
    const int first = channel == 1 ? 1 : channel == 2 ? 9 : 17;
    const int last = channel == 1 ? 8 : channel == 2 ? 16 : 25;
    const int shape = channelBase(channel) + kShapeColumn;
    fitColumn(channels_, 0, QStringLiteral("Upper Subbasin Name"), 12);
    for (int c = 1; c < kChannelColumns; ++c) {
        if (c < first || c > last)
            channels_->setColumnWidth(c, 0);
        else if (c == shape)
            fitColumn(channels_, c, QStringLiteral("TRAPEZOID"), 5 + 12);
        else
            fitColumn(channels_, c, QString(), 12);
    }
    channels_->redrawAll();
}

// On the planes page the button is left as it is. Otherwise it is enabled only when the main
// channel is shown, a valid row is selected, and that row's main shape reads 8 Point.
void KinWaveTransformEditor::updateEditButton() {
    QWidget *button = findItem(QStringLiteral("bmKinWaveEdit8ptSect"));
    auto *notebook = findChild<QTabWidget *>(QStringLiteral("bm_kinWaveNotebook"));
    if (!button || (notebook && notebook->currentWidget() &&
                    notebook->currentWidget()->objectName() == QLatin1String("bmKinWavePlanesPage")))
        return;
    auto *main = findChild<QRadioButton *>(QStringLiteral("Main_Channel"));
    int row = -1, column = -1;
    const bool selected = channels_->firstSelectedCell(&row, &column) && row >= 0 && row < channels_->rowCount();
    const bool eightPoint = main && main->isChecked() && selected &&
                            channels_->effectiveCellText(row, kMainShape).trimmed() == QLatin1String("8 Point");
    button->setEnabled(eightPoint);
    if (eightPoint) {
        // The section of a channel routed by kinematic wave is not used: the cell says so.
        const bool kw = channels_->effectiveCellText(row, kMethodColumn).trimmed() == QLatin1String("KW");
        // The shading covers only the selected row. A cell shaded earlier keeps its colour until
        // that row is selected again with 8 Point.
        channels_->setCellBackground(row, kMainShape, kw ? QColor::fromRgb(85, 127, 127) : QColor());
        channels_->redrawRow(row);
    }
}

// All of updateEditButton's conditions are checked again here, because the command can be reached
// while the button is disabled.
void KinWaveTransformEditor::editEightPointSection() {
    auto *main = findChild<QRadioButton *>(QStringLiteral("Main_Channel"));
    int row = -1, column = -1;
    if (!main || !main->isChecked() || !channels_->firstSelectedCell(&row, &column) || row < 0 ||
        channels_->effectiveCellText(row, kMainShape).trimmed() != QLatin1String("8 Point"))
        return;
    KinematicWaveTransform *kw = transformOfRow(row, channels_);
    if (!kw)
        return;
    // If the model routes by kinematic wave but the cell already says MC, the model is switched to
    // MC before the section opens, without waiting for Apply. A row still showing KW opens
    // nothing.
    if (kw->routeWithMuskingumCunge() != 1) {
        if (channels_->effectiveCellText(row, kMethodColumn).trimmed() != QLatin1String("MC"))
            return;
        // The section belongs to Muskingum-Cunge routing: choosing MC takes effect now.
        kw->setRouteWithMuskingumCunge(1);
    }
    NamedWindowRequest request;
    request.parent = this;
    request.basinModel = basinName_;
    // The section window is pointed at the basin model recorded at open and at the subbasin named
    // in the row.
    request.elements = {trimmed(kinWaveLatin1(channels_->htable::cellText(row, 0)))};
    openNamedWindow("be8PtCrossSectionDialog", request);
}

// The row's subbasin is found by its trimmed name in the basin recorded at open. The lookup is
// accepted only when the element found has exactly that name and is a subbasin. Otherwise the
// result is null, and it is also null when the transform is not kinematic wave.
KinematicWaveTransform *KinWaveTransformEditor::transformOfRow(int row, TalTable *table) const {
    BasinManager *b = basin();
    const std::string name = trimmed(kinWaveLatin1(table->htable::cellText(row, 0)));
    HydrologicElement *e = b && !name.empty() ? b->getElement(name) : nullptr;
    auto *s = e && e->name() == name ? dynamic_cast<Subbasin *>(e) : nullptr;
    return s ? dynamic_cast<KinematicWaveTransform *>(s->transform()) : nullptr;
}

// An edit in progress is ended first, so typed text counts as a change. Only choice cells and text
// cells are asked whether they changed, and column 0 is never checked.
bool KinWaveTransformEditor::tableModified(TalTable *table) const {
    if (table->isEditing())
        table->endEdit();
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 1; c < table->columnCount(); ++c) {
            htableCell *cell = table->cellEditor(r, c);
            if (auto *choice = dynamic_cast<GlobalChoiceCell *>(cell); choice && choice->isModified())
                return true;
            if (auto *text = dynamic_cast<TalTableCell *>(cell); text && text->isModified())
                return true;
        }
    return false;
}

bool KinWaveTransformEditor::isModified() const { return tableModified(planes_) || tableModified(channels_); }

// The first cell that should be numeric but does not parse is selected. The message gives the
// text, the column title on one line and the subbasin name. Rows with an empty name are not
// checked.
std::string KinWaveTransformEditor::refusal() const {
    for (TalTable *t : {planes_, channels_}) {
        for (int r = 0; r < t->rowCount(); ++r) {
            const std::string name = trimmed(kinWaveLatin1(t->htable::cellText(r, 0)));
            if (name.empty())
                continue;
            for (int c = 1; c < t->columnCount(); ++c) {
                if (!isNumberColumn(t == planes_, c))
                    continue;
                const std::string text = trimmed(kinWaveLatin1(t->htable::cellText(r, c)));
                PrecisionNumber number;
                if (numberText(text, number) < 0) {
                    t->selectCell(r, c);
                    return "\"" + text + "\" is not a number: " +
                           t->columnTitle(c).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString() + " of " + name + ".";
                }
            }
        }
    }
    return {};
}

// Each text cell's current text becomes its stored text and its modified flag is cleared. Later
// edits are then compared with what was just written, and the foreground goes back to the normal
// text colour.
void KinWaveTransformEditor::acceptTable(TalTable *table) {
    const QColor text = palette().color(QPalette::Text);
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 1; c < table->columnCount(); ++c) {
            htableCell *cell = table->cellEditor(r, c);
            if (auto *choice = dynamic_cast<GlobalChoiceCell *>(cell))
                choice->setModified(false);
            else if (auto *t = dynamic_cast<TalTableCell *>(cell)) {
                t->setStoredString(kinWaveLatin1(table->htable::cellText(r, c)));
                t->setModified(0);
            }
            table->setCellForeground(r, c, text);
        }
    table->redrawAll();
}

// Returns 0 when nothing changed or the write finished, and -1 when a cell is refused. In the
// refused case nothing is written. A changed table is written whole, row by row, and a table with
// no change is not written.
int KinWaveTransformEditor::writeBack() {
    const bool planesChanged = tableModified(planes_);
    const bool channelsChanged = tableModified(channels_);
    if (!planesChanged && !channelsChanged)
        return 0;
    const std::string why = refusal();
    if (!why.empty()) {
        transformKinWaveEditorNote(why);
        return -1;
    }
    std::vector<std::string> skipped;
    // Each missing subbasin is listed once, even when its rows in both tables are skipped.
    auto stale = [&](TalTable *t, int r) {
        const std::string name = trimmed(kinWaveLatin1(t->htable::cellText(r, 0)));
        if (!name.empty() && std::find(skipped.begin(), skipped.end(), name) == skipped.end())
            skipped.push_back(name);
    };
    auto text = [](TalTable *t, int r, int c) {
        return trimmed(kinWaveLatin1(t->htable::cellText(r, c)));
    };
    if (planesChanged) {
        for (int r = 0; r < planes_->rowCount(); ++r) {
            KinematicWaveTransform *kw = transformOfRow(r, planes_);
            if (!kw) {
                stale(planes_, r);
                continue;
            }
            for (int p = 1; p <= 2; ++p) {
                PlaneTexts texts;
                for (int k = 0; k < 5; ++k)
                    texts[static_cast<std::size_t>(k)] = text(planes_, r, (p - 1) * 5 + k + 1);
                int defined = 0;
                // planeFromTexts reports through defined what the texts supplied, and setPlane
                // takes that together with the plane.
                const KinematicWavePlane plane = planeFromTexts(texts, p, defined);
                kw->setPlane(p, plane, defined);
            }
        }
    }
    if (channelsChanged) {
        for (int r = 0; r < channels_->rowCount(); ++r) {
            KinematicWaveTransform *kw = transformOfRow(r, channels_);
            if (!kw) {
                stale(channels_, r);
                continue;
            }
            for (int channel = 1; channel <= 3; ++channel) {
                KinematicWaveChannel now;
                kw->getChannel(channel, now);
                ChannelTexts texts;
                const std::array<int, 8> c = channelColumns(channel);
                for (std::size_t k = 0; k < 8; ++k)
                    texts[k] = c[k] >= 0 ? text(channels_, r, c[k]) : std::string();
                int defined = 0;
                // The channel's current shape goes into channelFromTexts together with the texts
                // from its columns. The main channel's area text is empty because it has no area
                // column.
                const KinematicWaveChannel written = channelFromTexts(texts, now.shape, defined);
                kw->setChannel(channel, written, defined);
            }
            // Any route text other than Yes writes 0. The method is written only when the cell
            // holds exactly MC or KW.
            kw->setRouteUpstream(text(channels_, r, kRouteColumn) == "Yes" ? 1 : 0);
            const std::string method = text(channels_, r, kMethodColumn);
            if (method == "MC" || method == "KW")
                kw->setRouteWithMuskingumCunge(method == "MC" ? 1 : 0);
        }
    }
    // Skipped rows do not stop the write: the other rows are applied and the skipped names are
    // reported in one note, one line each.
    if (!skipped.empty()) {
        std::string message;
        for (const std::string &name : skipped)
            message += std::string(message.empty() ? "" : "\n") + "The subbasin " + name +
                       " is gone or no longer uses the " + kMethodName + " transform method: its row was not applied.";
        transformKinWaveEditorNote(message);
    }
    // Written planes and channels are saved at once, whatever the program's save setting.
    if (basin())
        if (Project *project = currentProject())
            project->saveBasinModel();
    // Both tables are accepted, including rows that were skipped, so the skipped edits no longer
    // count as modified.
    acceptTable(planes_);
    acceptTable(channels_);
    return 0;
}

// Direction 2 sorts descending and any other value ascending. The stable sort keeps rows with
// equal names in their present order. Both tables hold the same names from fillRows, so they end
// up in the same order.
void KinWaveTransformEditor::sortRows(int direction) {
    for (TalTable *t : {planes_, channels_}) {
        if (t->isEditing())
            t->endEdit();
        std::vector<std::string> names;
        for (int r = 0; r < t->rowCount(); ++r)
            names.push_back(trimmed(kinWaveLatin1(t->htable::cellText(r, 0))));
        std::vector<int> order(names.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const std::string &x = names[static_cast<std::size_t>(a)];
            const std::string &y = names[static_cast<std::size_t>(b)];
            return direction == 2 ? y < x : x < y;
        });
        t->reorderRows(order);
    }
}

// A request while the editor is already open only raises that editor. With no current basin model,
// nothing opens. The new editor is placed over the requesting window after it has opened.
void installKinWaveTransformEditor() {
    setNamedWindowOpener("bmKinWaveDialog", [](const NamedWindowRequest &r) {
        if (raiseOpenEditor("bmKinWaveDialog") || !kinWaveEditorBasin())
            return;
        auto *editor = new KinWaveTransformEditor;
        editor->open();
        placeOver(editor, r.parent);
    });
}

} // namespace tal::globaled
