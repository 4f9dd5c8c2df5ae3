// Graph curves: loading records and arrays, missing values, and the drawing modes.
#include "tal/graphs/GraphCurve.h"

#include "platform/draw/Agx.h"
#include "tal/core/DateTime.h"
#include "tal/core/PrecisionNumber.h"
#include "tal/core/TimeSeries.h"
#include "tal/graphs/GraphAxis.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <regex>

namespace tal {

using namespace plat::agx;

namespace {
// Marks a missing point in the float arrays x_ and y_; draw() passes it to XuUndefined so the
// plotting calls skip those points.
constexpr float kMissingFloat = -1e38f;

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Trims spaces only, not tabs; an empty or all-space string gives an empty string.
std::string graphCurveTrimmed(const std::string &s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Minutes on one continuous scale: day 2 at 90 minutes past midnight gives 2 × 1440 + 90 = 2970.
double curveMinutesOf(const DateTime &t) {
    return t.julian() * 1440.0 + t.minutesOfDay();
}

// The units as a y label: lower case, graphCurveTrimmed, "in." for inches, without a trailing
// number such as an interval suffix.
std::string unitsLabel(const std::string& units) {
    std::string s = graphCurveTrimmed(units);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (s == "inches") s = "in.";
    // Drops digits only when a non-letter comes before them: "cfs-1" becomes "cfs", but "cfs1" is
    // kept whole.
    static const std::regex trailing("[^a-z][0-9]+$");
    return std::regex_replace(s, trailing, "");
}
}  // namespace

// Tests substrings in a fixed order, so "PER-AVER" is a period average and "PER-CUM" is period
// cumulative; FREQ counts only when neither PER nor INST occurs, and anything else is kOtherData.
int dataTypeClass(const std::string& typeText) {
    std::string t = upper(typeText);
    bool per = t.find("PER") != std::string::npos, inst = t.find("INST") != std::string::npos;
    if (per && t.find("AV") != std::string::npos) return kPeriodAverage;
    if (per && t.find("CUM") != std::string::npos) return kPeriodCumulative;
    if (inst && t.find("VAL") != std::string::npos) return kInstantaneousValue;
    if (inst && t.find("CUM") != std::string::npos) return kInstantaneousCumulative;
    if (!per && !inst && t.find("FREQ") != std::string::npos) return kFrequency;
    return kOtherData;
}

// A marker kind of 0 turns a marker off: markerKind_ for markers along the line and markerB_ for
// markers at the points.
GraphCurve::GraphCurve() : LineAttributes(kNoColour, kMissingValue, 0) {
    widthFactor_ = 0.004;
    markerKind_ = 0;
    markerSize_ = 2.0;
    markerSizeFactor_ = 0.012;
    markerBoldness_ = 0.1;
    markerStep_ = 4;
    markerA_.setMarkerKind(18);
    markerA_.setMarkerBoldness(0.15);
    markerA_.setMarkerSizeFactor(0.012);
    markerB_.setMarkerKind(0);
    markerB_.setMarkerBoldness(0.1);
    markerB_.setMarkerSizeFactor(0.012);
}

GraphCurve::~GraphCurve() = default;

// The legend label follows the text only if the legend already exists.
void GraphCurve::setLegendText(const std::string& text) {
    legendText_ = text;
    if (legend_) legend_->label.text = text;
}

// Creates the legend on first use; the curve owns it.
GraphLegend* GraphCurve::legend() {
    if (!legend_) legend_ = std::make_unique<GraphLegend>(this);
    return legend_.get();
}

// Shared tail of every load: it clears the old data, finds the y range, stores x as offsets from
// timeOrigin_ and y as floats, then picks the line mode; it returns 1 on any failure with loaded_
// left at 0.
int GraphCurve::finishLoad(std::vector<double>& times, std::vector<double>& values, int dataType, bool) {
    loaded_ = 0;
    count_ = 0;
    x_.clear();
    y_.clear();
    filledPoints_.clear();
    filledValues_.clear();
    interpolated_ = 0;
    // Pairs only as many entries as the shorter vector holds.
    size_t n = std::min(times.size(), values.size());
    size_t first = 0, last = n;
    // With trimEnds_ set, only leading and trailing missing values are dropped; interior ones stay
    // and are counted in missingCount_.
    if (trimEnds_) {
        while (first < n && values[first] == kMissingValue) ++first;
        while (last > first && values[last - 1] == kMissingValue) --last;
    }
    if (first >= last) return 1;
    dataType_ = dataType;
    missingCount_ = 0;
    yMax_ = kMissingValue, yMin_ = kMissingValue;
    // First pass: finds the y range on transformed values; a transform error marks the curve with
    // count_ = -1.
    for (size_t i = first; i < last; ++i) {
        double v = values[i];
        if (v == kMissingValue) {
            ++missingCount_;
            continue;
        }
        if (yTransform_) {
            int error = 0;
            v = yTransform_(v, error);
            if (error) {
                count_ = -1;
                return 1;
            }
        }
        if (isMissing(yMax_) || v > yMax_)
            yMax_ = v;
        if (isMissing(yMin_) || v < yMin_)
            yMin_ = v;
    }
    // Every value was missing, which is possible only when trimEnds_ is off.
    if (isMissing(yMax_))
        return 1;
    auto xOf = [&](double t, int& error) { return xTransform_ ? xTransform_(t, error) : t; };
    int error = 0;
    // Errors from both ends build up in one flag, so either one fails the load.
    xFirst_ = xOf(times[first], error);
    xLast_ = xOf(times[last - 1], error);
    if (error) {
        count_ = -1;
        return 1;
    }
    // A preset origin is kept so curves loaded with the same origin share x offsets; otherwise the
    // first x becomes 0.
    if (isMissing(timeOrigin_))
        timeOrigin_ = xFirst_;
    x_.reserve(last - first);
    y_.reserve(last - first);
    // Second pass: the same transforms again, with missing y stored as kMissingFloat.
    for (size_t i = first; i < last; ++i) {
        x_.push_back(static_cast<float>(xOf(times[i], error) - timeOrigin_));
        double v = values[i];
        if (v != kMissingValue && yTransform_) v = yTransform_(v, error);
        y_.push_back(v == kMissingValue ? kMissingFloat : static_cast<float>(v));
    }
    if (error) {
        count_ = -1;
        x_.clear();
        y_.clear();
        return 1;
    }
    count_ = static_cast<int>(x_.size());
    // Period data is drawn stepped, and periodFlag_ makes fillGaps fill with 0; kOtherData keeps
    // the previous lineMode_ and periodFlag_.
    if (dataType_ == kPeriodAverage || dataType_ == kPeriodCumulative) {
        lineMode_ = kSteppedLine;
        periodFlag_ = 1;
    } else if (dataType_ != kOtherData) {
        lineMode_ = kPlainLine;
        periodFlag_ = 0;
    }
    // A y transform always gets a legend.
    if (yTransform_) legend();
    loaded_ = 1;
    return 0;
}

// The origin is set before loading so finishLoad keeps it; a failed load gives a null pointer.
std::unique_ptr<GraphCurve> GraphCurve::fromRecord(TimeSeriesRecord& record, double timeOrigin,
                                                   int unitSystem) {
    auto curve = std::make_unique<GraphCurve>();
    curve->setTimeOrigin(timeOrigin);
    if (curve->load(record, unitSystem) != 0)
        return nullptr;
    return curve;
}

int GraphCurve::load(TimeSeriesRecord& record, int unitSystem) {
    // The kind is taken from the first record only; every kind except regular, irregular or none
    // is rejected.
    if (sourceKind_ == 0) sourceKind_ = record.recordKind();
    if (sourceKind_ != QorDataManager::kKindRegular && sourceKind_ != QorDataManager::kKindIrregular &&
        sourceKind_ != QorDataManager::kKindNone)
        return 1;
    const DateTime* times = nullptr;
    const double* values = nullptr;
    int result = record.retrieveWithTimes(times, values, unitSystem);
    // A positive result is the count and -1 means use the block's count; that is then capped by
    // the block's arrays, so -1 with count 100 and 90 values gives 90.
    int n = result > 0 ? result : (result == -1 ? record.dataBlock().count : 0);
    const KstDataBlock& block = record.dataBlock();
    n = std::min<int>(n, static_cast<int>(std::min(block.values.size(), block.times.size())));
    if (n <= 0 || !times || !values) return 1;
    std::vector<double> t(static_cast<size_t>(n)), v(values, values + n);
    for (int i = 0; i < n; ++i)
        t[static_cast<size_t>(i)] = curveMinutesOf(times[i]);
    int type = dataTypeClass(block.typeLabel);
    if (finishLoad(t, v, type, type != kOtherData) != 0) return 1;
    yLabel_ = unitsLabel(block.unitsLabel);
    xLabel_.clear();
    // A default legend of the record's parts is set only when no text was given.
    if (legendText_.empty()) legendText_ = record.partB() + " " + record.partC();
    return 0;
}

// Needs two non-empty vectors of the same size; they are copied because finishLoad takes mutable
// references.
int GraphCurve::loadSeries(const std::vector<double>& minutes, const std::vector<double>& values, int dataType) {
    if (minutes.empty() || minutes.size() != values.size()) return 1;
    std::vector<double> t = minutes, v = values;
    if (finishLoad(t, v, dataType, true) != 0) return 1;
    xLabel_.clear();
    yLabel_.clear();
    return 0;
}

// Uses the smallest of count and the two array sizes, turns non-finite values into missing ones,
// and keeps the current dataType_.
int GraphCurve::loadArrays(DateTimeArray& times, PrecisionNumberArray& values, int count) {
    if (count <= 0) return 1;
    int n = std::min({count, times.count(), values.count()});
    if (n <= 0) return 1;
    std::vector<double> t, v;
    for (int i = 0; i < n; ++i) {
        t.push_back(curveMinutesOf(times.at(i)));
        double value = values.at(i).value();
        v.push_back(std::isfinite(value) ? value : kMissingValue);
    }
    if (finishLoad(t, v, dataType_, false) != 0) return 1;
    xLabel_.clear();
    yLabel_.clear();
    legendText_.clear();
    return 0;
}

// Loads an x–y scatter with no time origin; markerB_ is set to kind 5 in the line colour, and the
// shorter array is padded with missing values.
int GraphCurve::loadPoints(PrecisionNumberArray& xs, PrecisionNumberArray& ys) {
    if (!xs.hasDefined() || !ys.hasDefined()) return 1;
    markerB_.setMarkerKind(5);
    markerB_.setMarkerColour(lineColour_);
    int n = std::max(xs.count(), ys.count());
    std::vector<double> px, py;
    for (int i = 0; i < n; ++i) {
        double a = i < xs.count() ? xs.at(i).value() : kMissingValue;
        double b = i < ys.count() ? ys.at(i).value() : kMissingValue;
        px.push_back(std::isfinite(a) ? a : kMissingValue);
        py.push_back(std::isfinite(b) ? b : kMissingValue);
    }
    // The trimming drops end pairs where either coordinate is missing.
    size_t first = 0, last = px.size();
    if (trimEnds_) {
        while (first < last && (px[first] == kMissingValue || py[first] == kMissingValue)) ++first;
        while (last > first && (px[last - 1] == kMissingValue || py[last - 1] == kMissingValue)) --last;
    }
    if (first >= last) return 1;
    // xFirst_ and xLast_ hold the smallest and largest x, because the points need not be in order.
    timeOrigin_ = 0;
    x_.clear();
    y_.clear();
    xFirst_ = xLast_ = yMin_ = yMax_ = kMissingValue;
    missingCount_ = 0;
    for (size_t i = first; i < last; ++i) {
        int error = 0;
        double a = px[i], b = py[i];
        if (a != kMissingValue && xTransform_) a = xTransform_(a, error);
        if (b != kMissingValue && yTransform_) b = yTransform_(b, error);
        if (error) return 1;
        // A pair counts as missing when either coordinate is missing.
        if (a == kMissingValue || b == kMissingValue) ++missingCount_;
        if (a != kMissingValue) {
            xFirst_ = !isMissing(xFirst_) ? std::min(xFirst_, a) : a;
            xLast_ = !isMissing(xLast_) ? std::max(xLast_, a) : a;
        }
        if (b != kMissingValue) {
            yMin_ = !isMissing(yMin_) ? std::min(yMin_, b) : b;
            yMax_ = !isMissing(yMax_) ? std::max(yMax_, b) : b;
        }
        x_.push_back(a == kMissingValue ? kMissingFloat : static_cast<float>(a));
        y_.push_back(b == kMissingValue ? kMissingFloat : static_cast<float>(b));
    }
    count_ = static_cast<int>(x_.size());
    dataType_ = kInstantaneousValue;
    xLabel_.clear();
    yLabel_.clear();
    if (legendText_.empty() || legendText_ == "No Legend Str") legendText_ = "Simulated vs. Observed";
    // Markers only, so drawLine draws nothing.
    lineMode_ = kMarkersOnly;
    legend();
    loaded_ = 1;
    return 0;
}

// ---- Drawing -------------------------------------------------------------------------------

void GraphCurve::fillGaps() {
    // Runs once per finishLoad load, since finishLoad resets interpolated_; it does nothing when
    // there is no gap.
    if (interpolated_ || missingCount_ == 0) return;
    interpolated_ = 1;
    int n = count_;
    int i = 0;
    while (i < n) {
        if (y_[static_cast<size_t>(i)] != kMissingFloat) {
            ++i;
            continue;
        }
        // b is the last defined point before the gap and c the first after it; leading gaps (b <
        // 0) and trailing gaps (c == n) stay missing.
        int b = i - 1, c = i;
        while (c < n && y_[static_cast<size_t>(c)] == kMissingFloat) ++c;
        if (b >= 0 && c < n) {
            // An interior gap: period data step down to 0, other data on the line between
            // the defined values on either side.
            for (int k = i; k < c; ++k) {
                float v = 0.0f;
                if (!periodFlag_) {
                    double xb = x_[static_cast<size_t>(b)], xc = x_[static_cast<size_t>(c)];
                    double yb = y_[static_cast<size_t>(b)], yc = y_[static_cast<size_t>(c)];
                    // Linear in x: xb=0, yb=10, xc=4, yc=30 and x=1 give f=0.25 and a value of 15;
                    // equal ends give yb.
                    double f = xc != xb ? (x_[static_cast<size_t>(k)] - xb) / (xc - xb) : 0.0;
                    v = static_cast<float>(yb + f * (yc - yb));
                }
                y_[static_cast<size_t>(k)] = v;
                // Records each filled point so drawPointMarkers can hide it and then restore it.
                filledPoints_.push_back(k);
                filledValues_.push_back(v);
            }
        }
        i = c;
    }
}

// Uses scale_, or low when it is unset, clamped to [low, high]: scale_ 350 with (100, 200) gives
// 200.
double GraphCurve::boundedScale(double low, double high) const {
    double s = !isMissing(scale_) ? scale_ : low;
    return std::clamp(s, low, high);
}

// Compares 0.8 of the marker size with half the mean viewport side per point: size 2, width +
// height 200 and 100 points give 1.6 against 1, so every 2nd marker.
int GraphCurve::markerThinningStep(const Viewport& v) const {
    double a = markerB_.markerSize() * 0.8;
    double b = count_ > 0 ? (v.width + v.height) / count_ / 2 : a;
    if (a <= b || b <= 0) return 1;
    return std::max(2, static_cast<int>(std::ceil(a / b)));
}

// The stepped fill uses fillBase_ if set, else the axis's nice minimum, else 0; the plain fill
// below always uses the axis's nice minimum or 0.
void GraphCurve::drawLine(const Viewport&) {
    double base = !isMissing(fillBase_) && fillBase_ != kGraphUnset ? fillBase_
                  : yAxis_ && !isMissing(yAxis_->niceMinimum())     ? yAxis_->niceMinimum()
                                                                    : 0.0;
    // With no fill colour, the fill uses the line colour.
    int fc = fillColour_ == kNoColour ? lineColour_ : fillColour_;
    const float* y = y_.data();
    // A stepped mode without steppedDrawing_ is drawn through the plain-curve branch.
    if (lineMode_ != kPlainLine && lineMode_ != kMarkersOnly && steppedDrawing_) {
        if (fill_) {
            XuChartFillColor(fc, 1);
            XuCurveFillSteppedDraw(base, y, count_, 0, lineMode_);
        } else {
            XuChartLineColor(lineColour_);
            XuCurveSteppedDraw(y, count_, lineMode_, 1);
        }
    } else if (lineMode_ != kMarkersOnly) {
        if (fill_) {
            double axisBase =
                yAxis_ && !isMissing(yAxis_->niceMinimum()) ? yAxis_->niceMinimum() : 0.0;
            XuChartFillColor(fc, 1);
            XuCurveFillDraw(axisBase, y, count_, 0, 0);
        } else {
            XuCurveDraw(y, count_, 0, 1);
        }
    }
}

void GraphCurve::drawPointMarkers(const Viewport& v) {
    // The size is recomputed on every draw, even when the kind is 0 and nothing is drawn.
    markerB_.setMarkerSize(markerB_.markerSizeFactor() * boundedScale(100, 200));
    if (markerB_.markerKind() == 0) return;
    // Thinning applies only when both thinB_ and steppedDrawing_ are set.
    int step = thinB_ && steppedDrawing_ ? markerThinningStep(v) : 1;
    int colour = markerB_.markerColour() == kNoColour ? kDefaultColour : markerB_.markerColour();
    XuScatterSymbolColor(colour);
    XuScatterSymbolBold(static_cast<int>(markerB_.markerBoldness()));
    // Filled points are no data: no markers there.
    for (int k : filledPoints_) y_[static_cast<size_t>(k)] = kMissingFloat;
    XuScatterDraw(markerB_.markerKind(), 1, y_.data(), count_, markerB_.markerSize(), step);
    // Restores the filled values so the next line draw still bridges the gaps.
    for (size_t i = 0; i < filledPoints_.size(); ++i)
        y_[static_cast<size_t>(filledPoints_[i])] = filledValues_[i];
}

void GraphCurve::drawAlongLineMarkers() {
    // The spacing uses markerSize_ from before the update on the next line, so the first draw
    // spaces markers 4 × 2.0 = 8 apart.
    double spacing = markerStep_ * markerSize_;
    markerSize_ = markerSizeFactor_ * boundedScale(100, 200);
    alongX_.clear();
    alongY_.clear();
    if (!(spacing > 0)) return;
    double vp[4], world[6];
    XuViewportQuery(vp);
    XuViewWorldLimitsQuery(world);
    // Scale factors from world units to viewport units; a zero world span uses 1.
    double mx = world[1] != world[0] ? vp[2] / (world[1] - world[0]) : 1.0;
    double my = world[3] != world[2] ? vp[3] / (world[3] - world[2]) : 1.0;
    // Markers start at the first defined point and stop at the last one.
    int first = 0, last = count_ - 1;
    while (first <= last && y_[static_cast<size_t>(first)] == kMissingFloat) ++first;
    while (last >= first && y_[static_cast<size_t>(last)] == kMissingFloat) --last;
    if (first > last) return;
    double carried = 0.0;   // path length since the last marker, in millimetres
    alongX_.push_back(x_[static_cast<size_t>(first)]);
    alongY_.push_back(y_[static_cast<size_t>(first)]);
    // Puts a marker every `spacing` along a segment, carrying the leftover length on: spacing 8,
    // carried 3 and length 10 give a marker halfway, then carried = 10 − 5 = 5.
    auto walk = [&](double x0, double y0, double x1, double y1) {
        double dx = (x1 - x0) * mx, dy = (y1 - y0) * my;
        double len = std::hypot(dx, dy);
        double at = spacing - carried;
        while (len > 0 && at <= len) {
            double f = at / len;
            alongX_.push_back(static_cast<float>(x0 + f * (x1 - x0)));
            alongY_.push_back(static_cast<float>(y0 + f * (y1 - y0)));
            at += spacing;
        }
        carried = len - (at - spacing);
    };
    for (int i = first; i < last; ++i) {
        double x0 = x_[static_cast<size_t>(i)], y0 = y_[static_cast<size_t>(i)];
        double x1 = x_[static_cast<size_t>(i + 1)], y1 = y_[static_cast<size_t>(i + 1)];
        // A gap draws no markers but keeps the carried distance, so the spacing goes on after it.
        if (y0 == kMissingFloat || y1 == kMissingFloat) continue;
        if (lineMode_ == kPlainLine) {
            walk(x0, y0, x1, y1);
        } else {
            // A step: up or down at x0 to the next value, then along it.
            walk(x0, y0, x0, y1);
            walk(x0, y1, x1, y1);
        }
    }
    int colour = markerColour_ == kNoColour ? kDefaultColour : markerColour_;
    XuScatterSymbolColor(colour);
    XuScatterSymbolBold(static_cast<int>(markerBoldness_));
    // The marker positions become the x data, replacing the curve's x that draw() set.
    XuChartXDataIrr(1, alongX_.data(), static_cast<int>(alongX_.size()));
    XuScatterDraw(markerKind_, 1, alongY_.data(), static_cast<int>(alongY_.size()), markerSize_, 1);
}

int GraphCurve::draw(const Viewport& v) {
    int clip = 0;
    // The caller's clip state is saved here and restored before returning.
    XuClipQuery(&clip);
    XuClip(1);
    drawViewport_ = v;
    // Scale from the viewport: 300 × 200 gives 250, so the line width is 0.004 × 250 = 1.0.
    if (scaleFlag_) scale_ = (v.width + v.height) / 2.0;
    if (count_ > 0 && loaded_) {
        fillGaps();
        // Tells the plotting calls that kMissingFloat means no value.
        XuUndefined(kMissingFloat, 9999);
        XuChartLineColor(lineColour_);
        lineWidth_ = widthFactor_ * boundedScale(100, 500);
        XuChartLineWidth(lineWidth_);
        XuChartXDataIrr(1, x_.data(), count_);
        drawLine(v);
        // Filled curves get no markers; along-line markers also need a kind and a mode other than
        // markers only.
        if (!fill_) {
            drawPointMarkers(v);
            if (markerKind_ != 0 && lineMode_ != kMarkersOnly) drawAlongLineMarkers();
        }
    }
    XuClip(clip);
    return 0;
}

int GraphCurve::drawFilled(const Viewport& v) {
    // Curves without fill are skipped and return 0.
    if (!fill_) return 0;
    return draw(v);
}

int GraphCurve::drawThin(const Viewport& v) {
    double factor = widthFactor_;
    int fill = fill_;
    // Stepped modes draw at 1/2.2 of the width and filled plain lines at 1.25 times it, always
    // unfilled; the width factor and fill are restored afterwards.
    if (lineMode_ != kPlainLine) widthFactor_ *= 1.0 / 2.2;
    else if (fill_) widthFactor_ *= 1.25;
    fill_ = 0;
    int r = draw(v);
    widthFactor_ = factor;
    fill_ = fill;
    return r;
}

}  // namespace tal
