// A slider that pages a time window across a longer time range: its thumb shows which part of
// the range the window covers, and moving it moves the window in whole steps. Times are in
// the owner's unit (minutes).
#pragma once

#include <QScrollBar>

#include <functional>

namespace tal {

class TimeAxisSlider : public QScrollBar {
    Q_OBJECT
public:
    explicit TimeAxisSlider(QWidget* parent = nullptr);

    // Stored only when end > start.
    void setRange(double start, double end);
    // Ignored unless end > start; widens the range to take the window in, then sets the
    // slider's steps and value.
    void setWindow(double start, double end);
    // A positive step is stored; others are ignored.
    void setStep(double step);
    double windowStart() const { return windowStart_; }
    double windowEnd() const { return windowEnd_; }
    double rangeStart() const { return rangeStart_; }
    double rangeEnd() const { return rangeEnd_; }
    // The step the slider moves by: the stored one when it lies between half an hour and 180
    // days, else one day.
    double step() const;
    // Called after the user moved the window.
    void setWindowChanged(std::function<void()> changed) { changed_ = std::move(changed); }

    // The window for a slider value: its start moves in whole steps from the range start, its
    // length stays.
    void valueMoved(int value);

private:
    double rangeStart_ = 0, rangeEnd_ = 1000;
    double windowStart_ = 0, windowEnd_ = 1000;
    double step_ = 1440;
    bool setting_ = false;
    std::function<void()> changed_;
};

}  // namespace tal
