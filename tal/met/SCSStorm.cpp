// The SCS Storm method: validation, the hyetograph of the 24-hour storm and its block.
#include "tal/met/SCSStorm.h"

#include "platform/text/Text.h"
#include "tal/basin/Element.h"
#include "tal/core/EndLine.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/ParameterValue.h"
#include "tal/met/PrecipGage.h"
#include "tal/met/PrecipManager.h"

namespace tal {

namespace {

// The storm is 24 hours in minutes. The hyetograph stops distributing interval by interval at this
// minute, and validate rejects any longer interval.
constexpr int kStormMinutes = 1440;
// Indexed by type minus 1. The order must match kScsTypeI to kScsTypeIII (1 to 4), because both
// lookups below rely on it.
const char *const kTypeNames[] = {"Type I", "Type Ia", "Type II", "Type III"};

using plat::text::lower;

} // namespace

// The range check comes before the index, so 0 or any type outside 1 to 4 gives "Unknown" and
// never reads past the table.
std::string scsStormTypeName(int type) {
    return type >= kScsTypeI && type <= kScsTypeIII ? kTypeNames[type - 1] : "Unknown";
}

// Compares whole names after lowering both, so "type ia" gives 2, while "Type" or "Type I " gives
// 0. Because the match is whole, "Type I" never matches "Type Ia".
int scsStormTypeFromName(const std::string &name) {
    for (int type = kScsTypeI; type <= kScsTypeIII; ++type)
        if (lower(name) == lower(kTypeNames[type - 1]))
            return type;
    return 0;
}

std::unique_ptr<PrecipSubbasin> SCSStormSubbasin::clone() const {
    return std::make_unique<SCSStormSubbasin>(*this);
}

// The type starts at 0 (none), so validate reports it until setStormType succeeds.
SCSStormMethod::SCSStormMethod(PrecipManager *owner)
    : PrecipMethod(owner), depth_(kPrecipDepthParameter, kMetModelKind) {}

SCSStormMethod::SCSStormMethod(const SCSStormMethod &other, PrecipManager *owner)
    : PrecipMethod(other, owner), depth_(other.depth_), type_(other.type_) {}

std::unique_ptr<PrecipMethod> SCSStormMethod::clone(PrecipManager *owner) const {
    return std::make_unique<SCSStormMethod>(*this, owner);
}

// Both flags are set even when the text is rejected, and the parameter's own result is returned.
int SCSStormMethod::setStormDepth(const std::string &text) {
    const int result = depth_.setTextValidated(text);
    modified_ = computeDirty_ = 1;
    return result;
}

// The flags are set before parsing. Text that names no type still leaves the method modified, with
// type 0.
int SCSStormMethod::setStormType(const std::string &text) {
    modified_ = computeDirty_ = 1;
    type_ = scsStormTypeFromName(text);
    return type_ == 0 ? -1 : 0;
}

// Without an owner, nothing changes. Otherwise all of the owner's precipitation subbasins are
// released first. Then the owner is asked for the entry of each subbasin or gridded subbasin
// element, and elements of any other kind are skipped.
void SCSStormMethod::setSubbasins(const std::vector<Element *> &subbasins) {
    if (!owner_)
        return;
    owner_->releaseAllPrecipSubbasins();
    for (Element *element : subbasins)
        if (element->kind() == kElementSubbasin || element->kind() == kElementGriddedSubbasin)
            owner_->meteorologySubbasin(element->name());
}

// The depth parameter converts first, then the base class takes the new unit system.
void SCSStormMethod::setUnitSystem(int unitSystem) {
    depth_.setUnitSystem(unitSystem);
    PrecipMethod::setUnitSystem(unitSystem);
}

PrecipSubbasin *SCSStormMethod::addPrecipSubbasin(const std::string &name) {
    return addThroughOwner(name, "Cannot create precip subbasin;  Name already used: %s",
                           kMessageNotice);
}

// The subbasin carries no parameters of its own, because compute gives every subbasin the same
// values.
std::unique_ptr<PrecipSubbasin> SCSStormMethod::createPrecipSubbasin(MeteorologySubbasin &entry) {
    return std::make_unique<SCSStormSubbasin>(entry.name());
}

// The list is ignored, since every check is method-wide. Each problem posts one message and adds
// 1, so the result is the error count. An undefined depth is reported on its own and is not also
// validated.
int SCSStormMethod::validate(const PrecipSubbasinList &) {
    int errors = 0;
    if (!depth_.isDefined()) {
        postMessage("The storm depth is not defined ", kSeverityError, kMessageList);
        ++errors;
    } else if (depth_.validate() > 0) {
        postMessage("Invalid storm depth", kSeverityError, kMessageList);
        ++errors;
    }
    // Without a type there is no distribution, and an interval longer than the storm would
    // leave all of it undistributed.
    if (type_ < kScsTypeI || type_ > kScsTypeIII) {
        postMessage("The SCS storm type is not defined", kSeverityError, kMessageList);
        ++errors;
    }
    // An interval of exactly 1440 passes, giving one value for the whole storm.
    const int interval = currentRunWindow().interval;
    if (interval > kStormMinutes) {
        postMessage1("The time interval of %s minutes is longer than the 24-hour SCS storm",
                     std::to_string(interval), kSeverityError, kMessageList);
        ++errors;
    }
    return errors;
}

// The value at index 0 stays 0 (the run start). Value k is the depth fallen between minutes
// (k-1)*interval and k*interval. With interval 60 and count 25, values 1 to 24 cover the day,
// fallen is 1440 and nothing is added. With interval 7, the loop stops at k=206 with fallen 1435,
// and the last 5 minutes' share goes into value 206. With count 10 and interval 60, value 9 also
// takes everything after minute 540. With count 1, value 0 takes the whole depth.
std::vector<double> SCSStormMethod::hyetograph(int count, int interval) const {
    std::vector<double> values(static_cast<std::size_t>(count > 0 ? count : 0), 0.0);
    if (count <= 0 || interval <= 0 || interval > kStormMinutes)
        return values;
    const double depth = depth_.metricValue().value();
    int k = 1;
    for (; k < count && k * interval <= kStormMinutes; ++k)
        values[static_cast<std::size_t>(k)] =
            depth * (scsCumulativeFraction(type_, k * interval) -
                     scsCumulativeFraction(type_, (k - 1) * interval));
    // An interval that does not divide the day ends with the rest of the storm, so the whole
    // depth falls.
    // (into the last value when the run ends before that interval does).
    const int fallen = (k - 1) * interval;
    if (fallen < kStormMinutes) {
        const double rest = depth * (1.0 - scsCumulativeFraction(type_, fallen));
        values[static_cast<std::size_t>(k < count ? k : count - 1)] += rest;
    }
    return values;
}

int SCSStormMethod::compute(const PrecipSubbasinList &list) {
    // The window length is taken in minutes and cut to whole hours. A 1439-minute window counts as
    // 23 hours and is rejected.
    const RunWindow run = currentRunWindow();
    const std::int64_t minutes =
        run.start.isDefined() && run.end.isDefined() ? run.end.units() - run.start.units() : 0;
    const std::int64_t hours = minutes / 60;
    if (hours < 24) {
        postMessage1("The time window is not long enough for an SCSStorm Storm.\n     The time "
                     "window is %s hours. It must be at least 24 hours.",
                     std::to_string(hours), kSeverityError, kMessageList);
        return -1;
    }
    // The record's time count for the run window is used as the value count. Value 0 stands for
    // the start, matching setPrecipitation's skip of values[0].
    const int n = TimeSeriesRecord::defaultTimeCount();
    if (n <= 0) {
        postMessage("Invalid time window for SCSStorm Storm", kSeverityError, kMessageList);
        return -1;
    }
    std::vector<double> values = hyetograph(n, run.interval);
    // The ratio scales the shared hyetograph once, before any subbasin receives it.
    if (ratio_ != 1.0)
        for (double &v : values)
            v *= ratio_;
    // Every subbasin receives the same values. The first non-zero result stops the loop, leaving
    // later subbasins unset and the compute-dirty flag set.
    for (PrecipSubbasin *p : list) {
        const int result = p->setPrecipitation(values.data(), n);
        if (result != 0)
            return result;
    }
    // Cleared only when every subbasin took the values, which includes an empty list.
    computeDirty_ = 0;
    return 0;
}

// The type is written by name, and an unset type prints "Unknown", which scsStormTypeFromName
// reads back as 0.
void SCSStormMethod::print(std::ostream &out) {
    endLine(out);
    out << "Method Parameters: SCS Storm";
    endLine(out);
    out << "     Storm Depth: " << depth_;
    endLine(out);
    out << "     Storm Type: " << scsStormTypeName(type_);
    endLine(out);
    out << "End:";
    endLine(out);
    modified_ = 0;
}

} // namespace tal
