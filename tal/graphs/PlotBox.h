// The drawing item of the plot windows: a widget that shows the image a graph page draws,
// follows resizes and the screen's device pixel ratio (so graphs are sharp on scaled screens),
// and asks its owner to draw again when exposed.
#pragma once

#include "tal/graphs/AgxSession.h"
#include "tal/graphs/Viewport.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

namespace plat::agx {
class WindowImage;
}

namespace tal {

class PlotBox : public QWidget, public PageWindow {
    Q_OBJECT
public:
    explicit PlotBox(QWidget* parent = nullptr);
    ~PlotBox() override;

    // The image the page draws into: the widget's size in device pixels.
    plat::agx::WindowImage* nativeWindow() override;
    // The rectangle a page redraws: the whole image, in device pixels.
    Viewport pixelRect();
    // Called on every expose before the image is shown.
    void setExposeHandler(std::function<void()> handler) { expose_ = std::move(handler); }
    // What the widget shows now (device pixels, with the ratio set).
    QImage shownImage() const;
    double ratio() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override { return {480, 320}; }

private:
    void syncImage();
    std::unique_ptr<plat::agx::WindowImage> image_;
    std::function<void()> expose_;
};

}  // namespace tal
