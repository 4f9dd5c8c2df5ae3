// Image buttons and multi-line buttons.
#include "tal/widgets/MultiLineButton.h"

#include "platform/kit/Kit.h"
#include "tal/widgets/QorDialog.h"
#include "tal/widgets/talGlobal.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace tal {

ImageButton::ImageButton(QWidget *parent) : QPushButton(parent) {}

bool ImageButton::isKindOf(const QObject *object) {
    return qobject_cast<const ImageButton *>(object) != nullptr;
}

// Each channel becomes the integer mean of the pixel and the background, and the alpha stays the
// same. For example, (200, 100, 0) on a (100, 100, 100) background gives (150, 100, 50), and 255
// with 0 gives 127.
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

// The icon is saved only while the button is still enabled. A second disable() therefore never
// saves the derived image over the real one.
void ImageButton::disable() {
    if (!icon().isNull() && isEnabled()) {
        saved_ = icon();
        const QSize size = iconSize();
        // The icon is rendered at the button's icon size. If that gives no pixmap, the button is
        // left with no icon rather than a derived one.
        const QImage own = saved_->pixmap(size).toImage();
        const QImage derived = own.isNull() ? QImage()
                                            : derivedImage(own, palette().color(QPalette::Button));
        setIcon(derived.isNull() ? QIcon() : QIcon(QPixmap::fromImage(derived)));
    }
    setEnabled(false);
}

// The saved icon is put back once and then dropped, so calling enable() again, or on a button that
// never had an icon, leaves the icon alone.
void ImageButton::enable() {
    setEnabled(true);
    if (saved_) {
        setIcon(*saved_);
        saved_.reset();
    }
}

MultiLineButton::MultiLineButton(QWidget *parent) : QPushButton(parent) {
    // Narrower than its one-line label when the layout has no more room; as tall as its lines.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool MultiLineButton::isKindOf(const QObject *object) {
    return qobject_cast<const MultiLineButton *>(object) != nullptr;
}

// The base text is kept empty so that QPushButton paints only the frame, and paintEvent draws the
// wrapped lines itself. The minimum height is reset to 0 first so that fitLabel works from scratch
// for the new label.
void MultiLineButton::setTitle(const QString &title) {
    label_ = title;
    QPushButton::setText(QString());
    setAccessibleName(title);
    setMinimumHeight(0);
    fitLabel();
    updateGeometry();
    update();
}

// Each line takes its font height plus 3 pixels, the same box that paintEvent uses. For example, a
// 15-pixel line height and 3 lines give 54.
int MultiLineButton::heightOfLines(int count) const {
    return count * (plat::kit::lineHeight(font()) + 3);
}

QSize MultiLineButton::sizeHint() const {
    // The label on one line when there is room; a layout that gives less width gets lines.
    const QFontMetrics metrics(font());
    // The one-line width is the text, both insets, and two average characters of slack.
    const int oneLine = metrics.horizontalAdvance(label_) + 2 * kInset + 2 * metrics.averageCharWidth();
    const int width = std::max({minimumSizeHint().width(), oneLine, QPushButton::sizeHint().width()});
    return {width, heightForWidth(width)};
}

QSize MultiLineButton::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    int widest = 0;
    // Words are split on blanks only, so no width can break a single word. A label of one long
    // word sets the minimum width to that word.
    for (const QString &word : label_.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    const int width = std::max(widest + 2 * kInset, QPushButton::sizeHint().width());
    return {width, heightForWidth(width)};
}

// The result is never lower than a plain push button. An empty label gives exactly that height.
int MultiLineButton::heightForWidth(int width) const {
    if (label_.isEmpty())
        return QPushButton::sizeHint().height();
    const auto lines = wrapTextToWidth(label_.toStdString(), font(), textWidth(width));
    return std::max(QPushButton::sizeHint().height(),
                    heightOfLines(static_cast<int>(lines.size())));
}

void MultiLineButton::fitLabel() {
    lines_.clear();
    if (label_.isEmpty())
        return;
    // The line height is stored here for paintEvent, so the lines are painted with the metrics
    // they were wrapped with.
    lines_ = wrapTextToWidth(label_.toStdString(), font(), textWidth(width()));
    lineHeight_ = plat::kit::lineHeight(font());
    // A layout sets the size it chose and ignores resize(): the lines that do not fit ask the
    // layout for more height instead, and a standing-alone button grows at once.
    const int n = static_cast<int>(lines_.size());
    const int needed = heightOfLines(n);
    if (height() < lineHeight_ * n)
        setMinimumHeight(needed); // a button lower than that grows at once
    else if (minimumHeight() > needed)
        setMinimumHeight(needed); // fewer lines now: a layout may make it lower again

}

// Every change of width can change the wrapping, so the label is fitted again after the base
// handling.
void MultiLineButton::resizeEvent(QResizeEvent *event) {
    QPushButton::resizeEvent(event);
    fitLabel();
}

// The base paints the frame with its empty text first. The lines are then centred as one block.
// For example, 2 lines in 18-pixel boxes on a 50-pixel button start at y 7 and y 25.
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
