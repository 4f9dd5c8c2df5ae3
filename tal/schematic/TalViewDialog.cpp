// The schematic view windows' base: tool palette, help line and the shared view commands.
#include "tal/schematic/TalViewDialog.h"

#include "tal/schematic/SmGlyph.h"
#include "tal/schematic/SmToolPalette.h"
#include "tal/schematic/SmView.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QLineEdit>

namespace tal {

namespace {

// Returns null when the command's dialog is not a TalViewDialog. Each command then does nothing
// but still returns 1.
TalViewDialog *viewDialog(const plat::kit::CommandContext &context) {
    return qobject_cast<TalViewDialog *>(context.dialog);
}

// One handler per style, with the style fixed by the template argument.
template <int Style> int cmdStyle(const QString &, plat::kit::CommandContext &context) {
    if (TalViewDialog *d = viewDialog(context))
        d->selectIconStyle(Style);
    return 1;
}

int cmdFlowDirection(const QString &, plat::kit::CommandContext &context) {
    if (TalViewDialog *d = viewDialog(context))
        d->toggleFlowDirection();
    return 1;
}
int cmdElementNames(const QString &, plat::kit::CommandContext &context) {
    if (TalViewDialog *d = viewDialog(context))
        d->toggleElementNames();
    return 1;
}
int cmdBoundaryMaps(const QString &, plat::kit::CommandContext &context) {
    if (TalViewDialog *d = viewDialog(context))
        d->toggleBoundaryMaps();
    return 1;
}
int cmdRiverMaps(const QString &, plat::kit::CommandContext &context) {
    if (TalViewDialog *d = viewDialog(context))
        d->toggleRiverMaps();
    return 1;
}
int cmdCloseView(const QString &, plat::kit::CommandContext &context) {
    if (TalViewDialog *d = viewDialog(context))
        d->closeView();
    return 1;
}

// The table ends with a null entry. The Map* names reach the same handlers as the plain ones, and
// showViewState marks both names.
const plat::kit::CommandEntry kViewCommands[] = {
    {"SmallIconStyle", cmdStyle<kStyleSmallIcons>},
    {"NormalIconStyle", cmdStyle<kStyleNormalIcons>},
    {"ImageIconStyle", cmdStyle<kStyleImages>},
    {"NamesOnlyStyle", cmdStyle<kStyleNamesOnly>},
    {"FlowDirection", cmdFlowDirection},
    {"ElementNames", cmdElementNames},
    {"BoundaryMaps", cmdBoundaryMaps},
    {"RiverMaps", cmdRiverMaps},
    {"MapBoundaryMaps", cmdBoundaryMaps},
    {"MapRiverMaps", cmdRiverMaps},
    {"CloseView", cmdCloseView},
    {nullptr, nullptr},
};

// Every button and menu entry of that name shows the state.
void markAll(QWidget *window, const QString &name, bool on) {
    // findChildren searches by object name through all descendants; entries that cannot be checked
    // are left alone.
    for (QAction *a : window->findChildren<QAction *>(name))
        if (a->isCheckable())
            a->setChecked(on);
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>(name))
        if (b->isCheckable())
            b->setChecked(on);
}

} // namespace

TalViewDialog::TalViewDialog(QWidget *leader) : GxDialog(leader) {}

TalViewDialog::~TalViewDialog() = default;

// This must run before loadView, which reads view_. The tool palette is created with this window
// as its parent.
void TalViewDialog::registerViewItems(SmView *view) {
    view_ = view;
    registerItemForLoad(QStringLiteral("SmView"), view);
    toolPalette_ = new SmToolPalette(this);
    registerItemForLoad(QStringLiteral("ToolPalette"), toolPalette_);
}

bool TalViewDialog::loadView(const QString &dictionary, const QString &name) {
    if (!GxDialog::loadInit(dictionary, name))
        return false;
    // The shared commands are added only after the layout has loaded; if loading fails they are
    // never added and false is returned.
    auto commands = std::make_shared<plat::kit::CommandDictionary>();
    commands->addTable(kViewCommands);
    commandSpace()->addDictionary(commands);
    if (view_) {
        setActiveView(view_);
        // The help line shows text coming from the view's tools; showToolHelp drops empty text.
        view_->onToolHelp = [this](const QString &text) { showToolHelp(text); };
    }
    return true;
}

void TalViewDialog::showToolHelp(const QString &text) {
    if (text.isEmpty())
        return;
    // If no item of that name exists, or it is not a line edit, the text is not shown.
    if (auto *line = qobject_cast<QLineEdit *>(findItem(QStringLiteral("SmMsgBox"))))
        line->setText(text);
}

void TalViewDialog::refresh() {
    if (toolPalette_)
        toolPalette_->attach(this);
}

void TalViewDialog::selectIconStyle(int style) {
    // The state is re-marked even without a view; showViewState then returns at once.
    if (view_)
        view_->setIconStyle(style);
    showViewState();
}

void TalViewDialog::toggleFlowDirection() {
    if (view_)
        view_->setShowFlowDirection(view_->showFlowDirection() ? 0 : 1);
    showViewState();
}

void TalViewDialog::toggleElementNames() {
    if (view_) {
        view_->setShowElementNames(view_->showElementNames() ? 0 : 1);
        // Names need a scene update, while the map toggles below repaint only the viewport.
        view_->scene()->update();
    }
    showViewState();
}

void TalViewDialog::toggleBoundaryMaps() {
    if (view_) {
        view_->setShowBoundaryMaps(view_->showBoundaryMaps() ? 0 : 1);
        view_->viewport()->update();
    }
    showViewState();
}

void TalViewDialog::toggleRiverMaps() {
    if (view_) {
        view_->setShowRiverMaps(view_->showRiverMaps() ? 0 : 1);
        view_->viewport()->update();
    }
    showViewState();
}

void TalViewDialog::showViewState() {
    if (!view_)
        return;
    static const char *const styles[] = {"SmallIconStyle", "NormalIconStyle", "ImageIconStyle",
                                         "NamesOnlyStyle"};
    // Index i matches the icon-style numbers 0 to 3, so exactly the entries of the current style
    // are checked.
    for (int i = 0; i < 4; ++i)
        markAll(this, QString::fromUtf8(styles[i]), view_->iconStyle() == i);
    markAll(this, QStringLiteral("FlowDirection"), view_->showFlowDirection() != 0);
    markAll(this, QStringLiteral("ElementNames"), view_->showElementNames() != 0);
    markAll(this, QStringLiteral("BoundaryMaps"), view_->showBoundaryMaps() != 0);
    markAll(this, QStringLiteral("MapBoundaryMaps"), view_->showBoundaryMaps() != 0);
    markAll(this, QStringLiteral("RiverMaps"), view_->showRiverMaps() != 0);
    markAll(this, QStringLiteral("MapRiverMaps"), view_->showRiverMaps() != 0);
}

void TalViewDialog::closeView() {
    close();
}

} // namespace tal
