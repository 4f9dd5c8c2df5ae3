// Muskingum-Cunge through a prism or a circle, by the library's channel-depth routines.
#include "tal/routing/MuskingumCungeStandardRouting.h"

#include "libHydro/ChannelDepth.h"
#include "platform/text/Text.h"
#include "tal/core/Messages.h"

#include <algorithm>
#include <cctype>

namespace tal {

namespace {

// Matches without regard to case by upper-casing text, so part has to be given in capitals.
bool has(const std::string &text, const char *part) {
    return plat::text::upper(text).find(part) != std::string::npos;
}

} // namespace

MuskingumCungeStandardRouting::MuskingumCungeStandardRouting(
    const MuskingumCungeStandardRouting &other, RoutingHost *owner)
    : MuskingumCungeRouting(other, owner), shape_(other.shape_), width_(other.width_),
      sideSlope_(other.sideSlope_), manningN_(other.manningN_) {}

// setShape stores "CIRCLE" for any circle text, which contains "CIRC".
bool MuskingumCungeStandardRouting::circular() const {
    return has(shape_, "CIRC");
}

void MuskingumCungeStandardRouting::setUnitSystem(int unitSystem) {
    MuskingumCungeRouting::setUnitSystem(unitSystem);
    width_.setUnitSystem(unitSystem);
    sideSlope_.setUnitSystem(unitSystem);
    manningN_.setUnitSystem(unitSystem);
}

int MuskingumCungeStandardRouting::validate() {
    int errors = MuskingumCungeRouting::validate();
    errors += validateParameter(manningN_, "No Mannings n set for reach %s",
                                "Invalid Mannings N for reach %s");
    errors += validateParameter(width_, "No width set for reach %s", "Invalid width for reach %s");
    // A circle needs no side slope, so it is checked only for other shapes.
    if (!circular()) {
        errors += validateParameter(sideSlope_, "No side slope set for reach %s",
                                    "Invalid side slope for reach %s");
    }
    // Shape text copied in from elsewhere is checked here too, because shape_ may not have passed
    // through setShape.
    if (!has(shape_, "PRIS") && !circular()) {
        postMessage2("Invalid shape: %s, for reach %s", shape_, ownerName(), kSeverityError,
                     kMessageList);
        ++errors;
    }
    return errors;
}

// Unlike the base copyFrom, this accepts only the same kind, because the section fields exist only
// here.
void MuskingumCungeStandardRouting::copyFrom(const RoutingMethod &other) {
    if (other.kind() != kind())
        return;
    const auto &o = static_cast<const MuskingumCungeStandardRouting &>(other);
    copyCommon(o);
    manningN_ = o.manningN_;
    shape_ = o.shape_;
    sideSlope_ = o.sideSlope_;
    width_ = o.width_;
}

// Text naming a prism, trapezoid or deep section becomes "PRISM", and text naming a circle becomes
// "CIRCLE". Unrecognised text leaves shape_ as it was but still calls changed and returns -1. Text
// equal to the current shape returns 0 without calling changed.
int MuskingumCungeStandardRouting::setShape(const std::string &text) {
    if (text == shape_)
        return 0;
    int answer = 0;
    if (has(text, "PRIS") || has(text, "TRAP") || has(text, "DEEP"))
        shape_ = "PRISM";
    else if (has(text, "CIR"))
        shape_ = "CIRCLE";
    else
        answer = -1;
    changed();
    return answer;
}

void MuskingumCungeStandardRouting::write(std::ostream &out) {
    RoutingMethod::write(out);
    writeCommon(out);
    if (!shape_.empty())
        out << "     Shape: " << shape_ << "\n";
    if (width_.isDefined())
        out << "     Width: " << width_.text() << "\n";
    if (sideSlope_.isDefined())
        out << "     Side Slope: " << sideSlope_.text() << "\n";
    if (manningN_.isDefined())
        out << "     Mannings n: " << manningN_.text() << "\n";
}

// Lines with unknown keys are left unused.
void MuskingumCungeStandardRouting::readKeys(KeywordList &lines) {
    for (auto &line : lines) {
        if (readCommonKey(line))
            continue;
        if (line.key == "width")
            setWidth(line.value);
        else if (line.key == "sideslope")
            setSideSlope(line.value);
        else if (line.key == "shape")
            setShape(line.value);
        else if (line.key == "manningsn")
            setManningN(line.value);
        else
            continue;
        line.used = 1;
    }
}

// Width is passed in metric units, while slope, n and side slope are passed as stored. The circle
// routine takes no side slope and no depth guess.
int MuskingumCungeStandardRouting::channelHydraulics(double flow, double depthGuess,
                                                     double &depth, double &area,
                                                     double &topWidth, double &celerity) {
    int32_t code = 0;
    hydro::MessageBuffer message;
    const double slope = slope_.value();
    const double n = manningN_.value();
    const double width = width_.metricValue().value();
    const double side = sideSlope_.value();
    hydro::ChannelDepthResult result;
    if (circular())
        hydro::ChannelDepthCircle({slope, n, width, flow}, result, code, message.field());
    else
        hydro::ChannelDepthPrism({slope, n, width, side, flow, depthGuess}, result, code,
                                 message.field());
    // The results are copied even when the library reports a code. A warning still returns 0 with
    // those results.
    depth = result.depth, area = result.area, topWidth = result.topWidth;
    celerity = result.celerity;
    if (code != 0 && hydraulicsError(code, message.str()) != 0)
        return -1;
    return 0;
}

// The optimiser's figures; the method files and checks its values itself.
RoutingMethod::Table MuskingumCungeStandardRouting::parameterTable() {
    using M = MuskingumCungeStandardRouting;
    // The optimiser sees only Manning's n for this method.
    static const Parameter kTable[] = {
        {.code = kParamManningsN,
         .optimiserName = "Manning's n",
         .get = getThrough<RoutingMethod, M, &M::manningN>,
         .set = [](RoutingMethod &m, int,
                   const PrecisionNumber &n) { return static_cast<M &>(m).setManningN(n); }},
    };
    return kTable;
}

// Registers the kind's code, display name, lower-case key name, factory and parameter table.
void registerMuskingumCungeStandardRouting() {
    registerRoutingKind(
        {kRouteMuskingumCungeStandard, "Muskingum Cunge Standard", "muskingum cunge standard",
         [](RoutingHost *owner) { return std::make_unique<MuskingumCungeStandardRouting>(owner); },
         MuskingumCungeStandardRouting::parameterTable});
}

} // namespace tal
