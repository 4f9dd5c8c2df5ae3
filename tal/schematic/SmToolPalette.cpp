// The schematic's tool palette.
#include "tal/schematic/SmToolPalette.h"

#include "tal/schematic/SmView.h"
#include "tal/schematic/TalViewDialog.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace tal {

namespace {

// Each row ties a palette button's object name to an SmView tool number and to the tooltip shown
// for it.
struct ToolRow {
    const char *item;
    int tool;
    const char *tip;
};

const ToolRow kTools[] = {
    {"SelectTool", SmView::kSelectTool, "Select"},
    {"PanTool", SmView::kPanTool, "Pan"},
    {"ZoomInTool", SmView::kZoomInTool, "Zoom in"},
    {"ZoomOutTool", SmView::kZoomOutTool, "Zoom out"},
};

// The icons are drawn at run time on a transparent 20 by 20 image. Select is a filled arrow and
// pan is a cross with four arrowheads. The default branch draws a magnifier for both zoom tools,
// and zoom in adds a vertical stroke that turns the minus into a plus.
QIcon toolIcon(int tool) {
    QImage img(20, 20, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    switch (tool) {
    case SmView::kSelectTool:
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygon({QPoint(5, 2), QPoint(5, 17), QPoint(9, 13), QPoint(12, 19),
                                QPoint(14, 18), QPoint(11, 12), QPoint(16, 12)}));
        break;
    case SmView::kPanTool:
        p.drawLine(10, 2, 10, 18);
        p.drawLine(2, 10, 18, 10);
        p.drawPolyline(QPolygon({QPoint(7, 5), QPoint(10, 2), QPoint(13, 5)}));
        p.drawPolyline(QPolygon({QPoint(7, 15), QPoint(10, 18), QPoint(13, 15)}));
        p.drawPolyline(QPolygon({QPoint(5, 7), QPoint(2, 10), QPoint(5, 13)}));
        p.drawPolyline(QPolygon({QPoint(15, 7), QPoint(18, 10), QPoint(15, 13)}));
        break;
    default:
        p.drawEllipse(QRect(2, 2, 11, 11));
        p.drawLine(12, 12, 18, 18);
        p.drawLine(5, 8, 11, 8);
        if (tool == SmView::kZoomInTool)
            p.drawLine(8, 5, 8, 11);
        break;
    }
    return QIcon(QPixmap::fromImage(img));
}

} // namespace

// The button group is exclusive, so checking one tool unchecks the others. Each button's click is
// routed to selectTool by its object name.
SmToolPalette::SmToolPalette(QWidget *parent) : QWidget(parent), group_(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("ToolPalette"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    group_->setExclusive(true);
    for (const ToolRow &row : kTools) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromUtf8(row.item));
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setIcon(toolIcon(row.tool));
        b->setToolTip(QString::fromUtf8(row.tip));
        b->setAccessibleName(QString::fromUtf8(row.tip));
        group_->addButton(b);
        layout->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, b] { selectTool(b->objectName()); });
    }
}

// attach has to come before clicks have any effect, because selectTool does nothing until window_
// yields a domain view. The palette then starts on the select tool.
void SmToolPalette::attach(TalViewDialog *window) {
    window_ = window;
    if (auto *b = findChild<QToolButton *>(QStringLiteral("SelectTool")))
        b->setChecked(true);
    selectTool(QStringLiteral("SelectTool"));
}

// An item name not in kTools does nothing. Checking the button here keeps the palette in step when
// the tool is chosen from outside, not by a click.
void SmToolPalette::selectTool(const QString &itemName) {
    SmView *view = window_ ? window_->domainView() : nullptr;
    if (!view)
        return;
    for (const ToolRow &row : kTools)
        if (itemName == QLatin1String(row.item)) {
            if (auto *b = findChild<QToolButton *>(itemName))
                b->setChecked(true);
            view->setTool(row.tool);
            return;
        }
}

// The result is an empty string while no button is checked, for example before attach.
QString SmToolPalette::selectedTool() const {
    QAbstractButton *b = group_->checkedButton();
    return b ? b->objectName() : QString();
}

} // namespace tal
