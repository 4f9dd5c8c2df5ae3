// The schematic's element palette and its drag and drop.
#include "tal/schematic/SmElementPalette.h"

#include "tal/core/KindCodes.h"
#include "tal/schematic/SmDomain.h"
#include "tal/schematic/SmGlyph.h"
#include "tal/schematic/SmLinkGlyph.h"
#include "tal/schematic/SmView.h"
#include "tal/schematic/SmViewDialog.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace tal {

namespace {

// One palette entry: the text used as its button's object name, the element kind (zero for a
// link), the link kind that only link rows use, and the text for the tooltip and the accessible
// name.
struct PaletteRow {
    const char *item;
    int kind;     // element kind; 0 for a link
    int linkKind; // for a link: 0 flow, 1 diversion
    const char *tip;
};

// Sets the order of the buttons from top to bottom. Each button's object name is its row's item
// string, so rowOf can find the row again from the name of the button that was pressed.
const PaletteRow kItems[] = {
    {"SubbasinElement", kElementSubbasin, 0, "Subbasin"},
    {"ReachElement", kElementReach, 0, "Reach"},
    {"JunctionElement", kElementJunction, 0, "Junction"},
    {"SourceElement", kElementSource, 0, "Source"},
    {"SinkElement", kElementSink, 0, "Sink"},
    {"DiversionElement", kElementDiversion, 0, "Diversion"},
    {"ReservoirElement", kElementReservoir, 0, "Reservoir"},
    {"FlowLinkElement", 0, SmLinkGlyph::kFlow, "Flow link"},
    {"DiversionLinkElement", 0, SmLinkGlyph::kDiversion, "Diversion link"},
};

// A linear search by item string. It returns null for an empty or unknown item, and then dropAt
// makes nothing and the drag cursor shows the refusal image.
const PaletteRow *rowOf(const QString &item) {
    for (const PaletteRow &row : kItems)
        if (item == QLatin1String(row.item))
            return &row;
    return nullptr;
}

// Reaches have one shared image. Other nonzero kinds choose their image by kind. Kind 0 falls
// through to the link image chosen by linkKind; for example, the FlowLinkElement row gives
// SmLinkGlyph::image(kFlow).
const QImage &imageOf(const PaletteRow &row) {
    if (row.kind == kElementReach)
        return SmReachGlyph::image();
    if (row.kind)
        return SmPointGlyph::image(row.kind);
    return SmLinkGlyph::image(row.linkKind);
}

// The lambda in the function-local static runs once, on the first call. It draws a red ring with a
// slash on a transparent 24 by 24 image, which is used as the drag cursor over any point that is
// not a valid target.
const QImage &invalidImage() {
    static const QImage image = [] {
        QImage img(24, 24, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::red, 2.5));
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawLine(7, 17, 17, 7);
        return img;
    }();
    return image;
}

// The hot spot is the image centre, so the drop point is where the icon's middle sits. A 24 by 24
// image has its hot spot at (12, 12).
QCursor cursorOf(const QImage &image) {
    return QCursor(QPixmap::fromImage(image), image.width() / 2, image.height() / 2);
}

} // namespace

// Makes one auto-raised tool button per kItems row. This widget filters each button's events, so
// presses, moves and releases drive a drag instead of an ordinary click. The final stretch keeps
// the buttons packed at the top.
SmElementPalette::SmElementPalette(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ElementPalette"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (const PaletteRow &row : kItems) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromUtf8(row.item));
        b->setIcon(QIcon(QPixmap::fromImage(imageOf(row))));
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        b->setToolTip(QStringLiteral("Drag onto the map: ") + QString::fromUtf8(row.tip));
        b->setAccessibleName(QString::fromUtf8(row.tip));
        b->installEventFilter(this);
        layout->addWidget(b);
    }
    layout->addStretch(1);
}

void SmElementPalette::selectItem(const QString &item) {
    selected_ = item;
}

bool SmElementPalette::isValidTarget(const QPoint &windowPoint) const {
    if (!window_)
        return false;
    // The palette's rectangle is mapped into window coordinates so it can be compared with
    // windowPoint. A point over the palette itself also counts as a valid target.
    const QRect palette(mapTo(window_, QPoint(0, 0)), size());
    if (palette.contains(windowPoint))
        return true;
    SmView *view = window_->domainView();
    if (!view)
        return false;
    // Only the view's viewport is tested, in window coordinates, so the view's frame and scroll
    // bars are not a valid target.
    const QRect area(view->viewport()->mapTo(window_, QPoint(0, 0)), view->viewport()->size());
    return area.contains(windowPoint);
}

bool SmElementPalette::dropAt(const QPoint &windowPoint) {
    const PaletteRow *row = rowOf(selected_);
    // The selection is cleared before any check, so every return below leaves nothing selected.
    selected_.clear();
    if (!row || !window_ || !isValidTarget(windowPoint))
        return false;
    SmView *view = window_->domainView();
    SmDomain *domain = view ? view->smDomain() : nullptr;
    if (!domain || !domain->basinModel())
        return false;
    // The point goes from window coordinates to viewport coordinates, and then to canvas
    // coordinates through the view.
    const QPoint p = view->canvasPoint(view->viewport()->mapFrom(window_, windowPoint));
    if (row->kind) {
        HydrologicElement *e = view->addElementAt(row->kind, p);
        if (!e)
            return false;
        // Free link ends and reach ends under the new glyph attach to it.
        if (SmGlyph *g = domain->glyphList().find(e))
            g->connectByDrop();
        return true;
    }
    // Makes a link with two free ends placed around the drop point. A drop at (100,100) gives ends
    // at (120,140) and (80,60). The domain takes ownership, and a redraw shows the new link.
    auto link = std::make_unique<SmLinkGlyph>(domain, QPoint(p.x() + 20, p.y() + 40),
                                              QPoint(p.x() - 20, p.y() - 40), row->linkKind);
    domain->adopt(std::move(link));
    domain->redrawView();
    return true;
}

bool SmElementPalette::eventFilter(QObject *watched, QEvent *event) {
    auto *button = qobject_cast<QToolButton *>(watched);
    if (!button)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    // A left press selects the button's item by its object name and holds the button down.
    // Returning true consumes the event before the button sees it.
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            break;
        selectItem(button->objectName());
        button->setDown(true);
        dragging_ = false;
        pressAt_ = e->position().toPoint();
        return true;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (selected_.isEmpty() || !(e->buttons() & Qt::LeftButton) || !window_)
            break;
        // Until the pointer has moved the start-drag distance from the press, nothing changes. For
        // example, with a distance of 10, a move of 6 right and 3 down (Manhattan length 9) is
        // still waiting.
        if (!dragging_ &&
            (e->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
            return true;
        dragging_ = true;
        const PaletteRow *row = rowOf(selected_);
        const QPoint at = button->mapTo(window_, e->position().toPoint());
        // Event positions are in button coordinates and are mapped into the window. The cursor
        // shows the item's own image over a valid target and the refusal image anywhere else.
        button->setCursor(cursorOf(row && isValidTarget(at) ? imageOf(*row) : invalidImage()));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            break;
        button->setDown(false);
        button->unsetCursor();
        // A release with no drag, which is a plain click, makes nothing. The selection is cleared
        // either way.
        if (dragging_ && window_)
            dropAt(button->mapTo(window_, e->position().toPoint()));
        dragging_ = false;
        selected_.clear();
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tal
