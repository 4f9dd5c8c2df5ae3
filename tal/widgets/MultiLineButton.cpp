// Image buttons and multi-line buttons.
#include "tal/widgets/MultiLineButton.h"

#include "platform/kit/Kit.h"
#include "tal/widgets/QorDialog.h"
#include "tal/widgets/talGlobal.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace tal {

ImageButton::ImageButton(QWidget *parent) : QPushButton(parent) {}

bool ImageButton::isKindOf(const QObject *object) {
    return qobject_cast<const ImageButton *>(object) != nullptr;
}

QImage derivedImage(const QImage &image, const QColor &background) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb bg = background.rgb();
    for (int y = 0; y < out.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = row[x];
            row[x] = qRgba((qRed(c) + qRed(bg)) / 2, (qGreen(c) + qGreen(bg)) / 2,
                           (qBlue(c) + qBlue(bg)) / 2, qAlpha(c));
        }
    }
    return out;
}

void ImageButton::disable() {
    if (!icon().isNull() && isEnabled()) {
        saved_ = icon();
        const QSize size = iconSize();
        const QImage own = saved_->pixmap(size).toImage();
        const QImage derived = own.isNull() ? QImage()
                                            : derivedImage(own, palette().color(QPalette::Button));
        setIcon(derived.isNull() ? QIcon() : QIcon(QPixmap::fromImage(derived)));
    }
    setEnabled(false);
}

void ImageButton::enable() {
    setEnabled(true);
    if (saved_) {
        setIcon(*saved_);
        saved_.reset();
    }
}

MultiLineButton::MultiLineButton(QWidget *parent) : QPushButton(parent) {}

bool MultiLineButton::isKindOf(const QObject *object) {
    return qobject_cast<const MultiLineButton *>(object) != nullptr;
}

void MultiLineButton::setTitle(const QString &title) {
    label_ = title;
    QPushButton::setText(QString());
    fitLabel();
    update();
}

void MultiLineButton::fitLabel() {
    lines_.clear();
    if (label_.isEmpty())
        return;
    lines_ = wrapTextToWidth(label_.toStdString(), font(), width() - 6);
    lineHeight_ = plat::kit::lineHeight(font());
    const int n = static_cast<int>(lines_.size());
    if (height() < lineHeight_ * n)
        resize(width(), lineHeight_ * n + 3 * n);
}

void MultiLineButton::resizeEvent(QResizeEvent *event) {
    QPushButton::resizeEvent(event);
    fitLabel();
}

void MultiLineButton::paintEvent(QPaintEvent *event) {
    QPushButton::paintEvent(event);
    if (lines_.empty())
        return;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   QPalette::ButtonText));
    const int n = static_cast<int>(lines_.size());
    const int box = lineHeight_ + 3;
    int top = (height() - box * n) / 2;
    for (const std::string &line : lines_) {
        painter.drawText(QRect(0, top, width(), box), Qt::AlignCenter,
                         QString::fromStdString(line));
        top += box;
    }
}

ImageButton *newImageButton(QorDialog *owner, const QString &itemName) {
    return newNamedItem<ImageButton>(owner, itemName);
}

MultiLineButton *newMultiLineButton(QorDialog *owner, const QString &itemName) {
    return newNamedItem<MultiLineButton>(owner, itemName);
}

} // namespace tal
