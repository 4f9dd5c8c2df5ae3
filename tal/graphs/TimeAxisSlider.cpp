// The time axis slider.
#include "tal/graphs/TimeAxisSlider.h"

#include <QSignalBlocker>

#include <cmath>

namespace tal {

TimeAxisSlider::TimeAxisSlider(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
    QScrollBar::setRange(0, 1000);
    QScrollBar::setValue(250);
    setSingleStep(1);
    connect(this, &QScrollBar::valueChanged, this, [this](int v) {
        if (!setting_) valueMoved(v);
    });
}

void TimeAxisSlider::setRange(double start, double end) {
    if (end > start) {
        rangeStart_ = start;
        rangeEnd_ = end;
    }
}

void TimeAxisSlider::setStep(double step) {
    if (step > 0) step_ = step;
}

double TimeAxisSlider::step() const { return step_ < 30 || step_ > 259200 ? 1440.0 : step_; }

void TimeAxisSlider::setWindow(double start, double end) {
    if (!(end > start)) return;
    windowStart_ = start;
    windowEnd_ = end;
    if (start < rangeStart_) rangeStart_ = start;
    if (end > rangeEnd_) rangeEnd_ = end;
    // The slider counts whole steps; its thumb covers the window's share of the range, so the
    // geometry needs no pixels (a slider not yet laid out has none).
    const double s = step();
    const int maximum = static_cast<int>(((rangeEnd_ - rangeStart_) - (end - start)) / s);
    const int value = static_cast<int>((start - rangeStart_ + 1.0) / s);
    setting_ = true;
    QScrollBar::setRange(0, std::max(0, maximum));
    setPageStep(std::max(1, static_cast<int>((end - start) / s)));
    setSingleStep(1);
    setValue(std::max(0, std::min(value, std::max(0, maximum))));
    setting_ = false;
    update();
}

void TimeAxisSlider::valueMoved(int value) {
    // Both the move and setWindow count in the same (valid) step.
    const double length = windowEnd_ - windowStart_;
    windowStart_ = rangeStart_ + step() * value;
    windowEnd_ = windowStart_ + length;
    if (changed_) changed_();
}

}  // namespace tal
