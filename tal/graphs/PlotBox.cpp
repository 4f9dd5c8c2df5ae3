// The page host widget.
#include "tal/graphs/PlotBox.h"

#include "platform/draw/WindowImage.h"

#include <QPainter>
#include <QPaintEvent>

#include <cairo.h>
#include <cmath>

namespace tal {

// Opaque painting is requested because paintEvent always draws the whole image, which has the
// widget's own logical size, so Qt need not clear the background first.
PlotBox::PlotBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(120, 90);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

PlotBox::~PlotBox() = default;

// A zero or negative ratio from the screen falls back to 1, so device-pixel sizes never collapse.
double PlotBox::ratio() const {
    double r = devicePixelRatioF();
    return r > 0 ? r : 1.0;
}

// Keeps the image at the widget's size in device pixels; for example, 480x320 at ratio 1.5 gives
// 720x480. Each side is at least 1, and the image is resized only when a side changed.
void PlotBox::syncImage() {
    int w = std::max(1, static_cast<int>(std::lround(width() * ratio())));
    int h = std::max(1, static_cast<int>(std::lround(height() * ratio())));
    if (!image_) image_ = std::make_unique<plat::agx::WindowImage>(w, h);
    else if (image_->width() != w || image_->height() != h) image_->resize(w, h);
    image_->setDevicePixelRatio(ratio());
}

plat::agx::WindowImage* PlotBox::nativeWindow() {
    syncImage();
    return image_.get();
}

Viewport PlotBox::pixelRect() {
    syncImage();
    return Viewport(0.0f, 0.0f, static_cast<float>(image_->width()), static_cast<float>(image_->height()));
}

// Flushes pending cairo drawing and wraps the surface bytes without copying. It then deep-copies
// them, so the returned image stays valid after a later resize or redraw.
QImage PlotBox::shownImage() const {
    if (!image_) return {};
    cairo_surface_t* s = image_->surface();
    cairo_surface_flush(s);
    QImage view(cairo_image_surface_get_data(s), image_->width(), image_->height(),
                cairo_image_surface_get_stride(s), QImage::Format_RGB32);
    QImage copy = view.copy();
    copy.setDevicePixelRatio(image_->devicePixelRatio());
    return copy;
}

// Syncing first means the expose handler draws into an image of the current size before it is
// shown.
void PlotBox::paintEvent(QPaintEvent*) {
    syncImage();
    if (expose_) expose_();
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), shownImage());
}

}  // namespace tal
