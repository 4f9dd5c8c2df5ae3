// The shading legend and the gridder.
#include "tal/graphs/maps/MapShading.h"

#include "platform/draw/Agx.h"
#include "tal/graphs/AgxHelpers.h"
#include "tal/graphs/maps/MapItems.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace tal {

using namespace plat::agx;

// ---- legend ----------------------------------------------------------------------------------

void ShadingLegend::defineClasses() {
    // defined_ is set even when the range proves unusable. setScale reloads the library scale only
    // when valid_ is set as well.
    defined_ = 1;
    // An unset end, or a span under 0.05, leaves no classes. draw then draws nothing.
    if (rangeMin_ == kGraphUnset || rangeMax_ == kGraphUnset || std::fabs(rangeMax_ - rangeMin_) < 0.05f) {
        valid_ = 0;
        return;
    }
    // Each class is 2.5% of the span wide, and limits run upward from the smaller end. For a range
    // of 2 to 12, w is 0.25, so the limits are 2, 2.25, 2.5 and so on.
    const float w = std::fabs(rangeMax_ - rangeMin_) * 0.025f;
    legendMax_ = rangeMax_;
    // The classes span the range: from its minimum, so that values well above zero fall in
    // classes of their own and not all into "Above".
    limits_[0] = std::min(rangeMin_, rangeMax_);
    for (int k = 1; k <= kShadingClasses; ++k) limits_[k] = limits_[k - 1] + w;
    classCount_ = kShadingClasses;
    const float table[7][4] = {{1, 255, 255, 255}, {7, 0, 255, 255}, {7, 0, 0, 255}, {10, 255, 0, 0},
                               {11, 255, 255, 0},  {7, 255, 255, 255}, {0, 0, 0, 0}};
    // The colours and the class limits go to the library first. The scale named by scale_ is then
    // selected and loaded over the classes, and valid_ is set only after that.
    XuColorHLSLoad(360, 50, 100, 120, 50, 100, 20, kShadingClasses);
    XuClasses(limits_, kShadingClasses);
    XuShadingScaleDistribution(2);
    XuShadingScaleChange(7, &table[0][0], 7, 2, 0, 255.0);
    XuShadingScale(scale_);
    XuShadingScaleLoad(scale_, 2, 0, kShadingClasses);
    valid_ = 1;
}

void ShadingLegend::selectScale() const { XuShadingScale(scale_); }

void ShadingLegend::setScale(int scale) {
    scale_ = scale;
    // The stored scale is loaded at once only when classes exist; otherwise defineClasses loads it
    // later.
    if (defined_ && valid_) XuShadingScaleLoad(scale_, 2, 0, classCount_);
}

int ShadingLegend::decimals() const {
    // For example, a legend maximum of 3.2 gives 2 decimals, and 20 gives 1, or 0 when
    // decimalsMode is 5.
    if (legendMax_ > 5.0f) return decimalsMode == 5 ? 0 : 1;
    return 2;
}

int ShadingLegend::draw(const Viewport& v) {
    // Cleared first, so a legend that is skipped or given up reports 0 columns and 0 height.
    lastColumns_ = 0, lastTextHeight_ = 0;
    if (!valid_) return 1;
    pushViewState();
    XuViewMM();
    setViewport(v);
    const double height = v.height, width = v.width;
    if (automaticSize) width_ = width, height_ = height, smaller_ = std::min(width, height);
    // With height 48 under millimetre view, h0 is 4. The loop below shrinks 4 by factors of 0.9
    // toward 1.8 at 2 columns and 22 rows. It then moves to 3 columns and 15 rows, where 48/15*0.6
    // = 1.92, and stops at t of about 1.91.
    const double h0 = std::min(height / 12.0, 4.0);

    // Rows first: the text shrinks until every row of a column fits the height; a text that
    // would get too small takes one more column instead.
    double t = h0;
    int columns = 2, rows = 22;
    bool givenUp = false;
    while (!givenUp && height / rows * 0.6 < t) {
        t *= 0.9;
        if (t < 1.8) {
            t = h0;
            ++columns;
            // Rows follow the columns: 3 columns give 40/3+2 = 15 rows, and 4 give 12. Past 4
            // columns the legend is not drawn.
            rows = 40 / columns + 2;
            givenUp = columns > 4;
        }
    }
    const int dec = decimals();
    // Three six-character labels packed into one string.
    const char labels[] = "Below Above Undef ";
    TextAttributes attributes;
    attributes.colour = 32;
    attributes.apply();
    XuTextSpacingFac(0.1);
    double lw = 0, lh = 0;
    auto measure = [&] {
        XuShadingLegendOptions(labels, 6, t, dec, 0, 0, columns);
        XuShadingLegendSizeQuery(&lw, &lh, 0);
    };
    if (!givenUp) {
        measure();
        // Then the width: the same shrinking, bounded by the columns it may still add, so the
        // loop ends even when the legend can never fit.
        while (!givenUp && width * 0.95 < lw) {
            t *= 0.9;
            if (t < 1.8) {
                // Each added column restarts slightly above h0, at h0*1.1.
                t = h0 * 1.1;
                ++columns;
                givenUp = columns > 4;
            }
            if (!givenUp) measure();
        }
    }
    if (!givenUp) {
        measure();
        // Centred across the viewport's width and raised 2% of its height from the bottom. The
        // frame reaches 2% beyond the legend on the left, bottom and top.
        const double x = (width - lw) / 2 + v.x;
        const double y = 0.02 * height + v.y;
        if (frame) {
            XuPolygonFrameColor(1);
            XuRectangleDraw(x - 0.02 * width, y - 0.02 * height, x + lw, y + lh + 0.02 * height, frameColour, 0, -1.0);
        }
        XuShadingLegendOptions(labels, 6, t, dec, 0, 0, columns);
        XuShadingLegendDraw(x, y, 0);
        lastColumns_ = columns, lastTextHeight_ = t;
    }
    // The spacing factor and view state set above are restored on every path that pushed them.
    XuTextSpacingFac(0);
    popViewState();
    return 1;
}

// ---- gridder ---------------------------------------------------------------------------------

const char* griddingMethodName(int index) {
    static const char* const names[] = {"SPLINE", "TRIANGULATION", "LOCALFIT", "FASTLOCALFIT", "LEASTSQUARES"};
    // Indexes 0 to 4 name the methods; any other index gives "UNKNOWN".
    return index >= 0 && index < 5 ? names[index] : "UNKNOWN";
}

// The spline (index 0) needs 1 point; every other method needs 4.
int griddingLeastPoints(int index) { return index == 0 ? 1 : 4; }

// Builds the message for the point count above the limit or below the method's minimum and sets
// status 1. No grid is computed.
int Gridder::reportPointCount(bool exceeds, int n) {
    std::ostringstream s;
    if (exceeds)
        s << " Number of points exceeds " << kGriddingMostPoints << " limit for " << griddingMethodName(method_)
          << " gridding: " << n << ".";
    else
        s << " Number of points less than " << griddingLeastPoints(method_) << " minimum for "
          << griddingMethodName(method_) << " gridding: " << n << ".";
    error_ = s.str();
    status_ = 1;
    return 1;
}

const float* Gridder::computeGrid() {
    // Only methods 0, 2 and 4 compute anything. For others, and after any failure, the previous
    // grid is returned when one exists, else null.
    if (method_ == 0 || method_ == 2 || method_ == 4) {
        const int n = source_ ? source_->pointCount() : 0;
        if (n > kGriddingMostPoints) {
            reportPointCount(true, n);
        } else if (n < griddingLeastPoints(method_)) {
            reportPointCount(false, n);
        } else {
            lastMethod_ = griddingMethodName(method_);
            // Each dimension is raised to at least 1, so zero columns or rows still give a
            // one-cell buffer.
            const size_t size = static_cast<size_t>(std::max(columns_, 1)) * std::max(rows_, 1);
            std::vector<float> grid(size, 0.0f);
            const float* x = source_->pointX().data();
            const float* y = source_->pointY().data();
            const float* v = source_->pointValue().data();
            int status = kAgxOk;
            // One point is only possible with the spline, since the other methods need at least 4.
            if (n == 1) {
                // One value has one surface: level at that value everywhere.
                std::fill(grid.begin(), grid.end(), v[0]);
            } else if (method_ == 0) {
                status = XuGriddingThinPlateSplineCalc(x, y, v, n, grid.data(), columns_, rows_);
                // Too few points for a plane through them (two, or all on a line): the
                // local fit still gives a surface.
                if (status != kAgxOk) status = XuGriddingLocalFitCalc(x, y, v, n, grid.data(), columns_, rows_);
            } else if (method_ == 2) {
                status = XuGriddingLocalFitCalc(x, y, v, n, grid.data(), columns_, rows_);
            } else {
                status = XuGriddingLeastSquaresCalc(x, y, v, n, grid.data(), columns_, rows_, 5.0, 4, 4);
            }
            // The new grid replaces the old one only on success. A failure keeps the old grid and
            // reports the library's error.
            if (status == kAgxOk) {
                grid_ = std::move(grid);
                hasGrid_ = true;
                error_ = "NO ERROR";
                status_ = 0;
            } else {
                error_ = " " + lastError();
                status_ = 1;
            }
        }
    }
    return hasGrid_ ? grid_.data() : nullptr;
}

}  // namespace tal
