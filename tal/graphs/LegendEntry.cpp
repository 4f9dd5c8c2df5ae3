// Reference lines across a panel.
#include "tal/graphs/LegendEntry.h"

#include "platform/draw/Agx.h"
#include "tal/graphs/GraphAxis.h"

#include <algorithm>

namespace tal {

using namespace plat::agx;

LegendEntry::LegendEntry(double value, const std::string& label)
    : LinedObject(kNoColour, kMissingValue, 0), value_(value), label_(label) {
    // Both setters keep absolute values: the width factor is stored as 0.0002 and the marker size
    // factor as 0.004 × 3 = 0.012.
    setWidthFactor(-0.0002);
    setMarkerSizeFactor(-0.004);
}

int LegendEntry::draw(const Viewport& v) {
    if (!xAxis_ || !yAxis_) return 0;
    int clip = 0;
    // The clip state is saved here and restored at the end, so clipping stays local to this draw.
    XuClipQuery(&clip);
    XuClip(1);
    setViewport(v);
    if (scaleFlag_) scale_ = (v.width + v.height) / 2.0;
    // Without setScale the scale follows the viewport, 300 by 500 giving 400 and a line width of
    // 0.0002 × 400 = 0.08; a missing scale counts as 100, and any scale used for the line is held
    // to 100–500.
    double scale = std::clamp(scale_ == kMissingValue ? 100.0 : scale_, 100.0, 500.0);
    XuWidthColor(widthFactor_ * scale, xAxis_->lineColour());
    if (!hidden_) {
        double lo = std::min(yAxis_->niceMinimum(), yAxis_->niceMaximum());
        double hi = std::max(yAxis_->niceMinimum(), yAxis_->niceMaximum());
        if (value_ > lo && value_ < hi) {
            float x[2] = {static_cast<float>(xAxis_->niceMinimum()), static_cast<float>(xAxis_->niceMaximum())};
            float y[2] = {static_cast<float>(value_), static_cast<float>(value_)};
            XuLineStyle(lineStyle_);
            XuLineDraw(x, y, 2);
        }
        if (!label_.empty()) {
            // The text uses the unclamped scale: factor 0.0175 at scale 800 gives 14, drawn at 14
            // × 5/9 ≈ 7.8.
            double h = (yAxis_->axisLabel.heightFactor == kMissingValue ? 0.0175 : yAxis_->axisLabel.heightFactor) *
                       (scale_ == kMissingValue ? 100.0 : scale_);
            XuTextHeight(h * 5.0 / 9.0);
            XuTextFont(yAxis_->axisLabel.font.c_str(), 1);
            double x = labelX_ != kMissingValue ? labelX_ : xAxis_->niceMinimum() + 2 * h;
            double y = labelY_ != kMissingValue ? labelY_ : value_;
            XuTextDraw(label_.c_str(), x, y);
        }
    }
    XuClip(clip);
    return 0;
}

}  // namespace tal
