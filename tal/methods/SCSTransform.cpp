// SCS transform: the lag, its messages and file lines, and the SCS unit graph.
#include "tal/methods/SCSTransform.h"

#include "libHydro/HydroFrame.h"
#include "libHydro/Unitgraph.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/methods/UnitGraphSupport.h"

#include <algorithm>
#include <cctype>

namespace tal {

namespace {

// Ordinates for a lag in minutes at an interval in minutes.
int scsSize(double lagMinutes, int interval) {
    // A result of 0 means no ordinates. It is returned for a non-positive interval and for a
    // missing or negative lag.
    if (interval <= 0 || lagMinutes == kMissingValue || lagMinutes < 0.0)
        return 0;
    // The lag is truncated to whole minutes, half an interval is added, and the result is floored
    // at one interval. For example, a 100 min lag at 15 min gives t = 107, and the size is int(107
    // / 15 × 5 + 5) = 40.
    int t = static_cast<int>(lagMinutes) + interval / 2;
    if (interval > t)
        t = interval;
    return static_cast<int>(static_cast<double>(t) / interval * 5.0 + 5.0);
}
} // namespace

TransformMethod::Table SCSTransform::parameterTable() {
    static const Parameter kTable[] = {
        {kParamScsLag, "Lag", "SCS Lag", "No SCS lag set for subbasin %s",
         "Invalid SCS Lag for subbasin %s", parameterMember<TransformMethod>(&SCSTransform::lag_)},
    };
    return kTable;
}

SCSTransform::SCSTransform(MethodOwner &owner) : TransformMethod(owner) {
    initialiseParameters();
}

SCSTransform::SCSTransform(const SCSTransform &other, MethodOwner &owner)
    : TransformMethod(other, owner), showLagInHours_(other.showLagInHours_) {
    copyParameterValues(other);
}

std::unique_ptr<TransformMethod> SCSTransform::clone(MethodOwner &owner) const {
    return std::make_unique<SCSTransform>(*this, owner);
}

int SCSTransform::ordinateLimit() const {
    // An unset lag gives no ordinate limit.
    return lag_.isDefined() ? scsSize(lag_.value(), runIntervalMinutes()) : 0;
}

int SCSTransform::initialise(int &startFromState) {
    const int32_t interval = runIntervalMinutes();
    const int32_t size = scsSize(lag_.value(), interval);
    // When there is no usable size, the ordinates are cleared so that no earlier unit graph is
    // left behind.
    if (size <= 0) {
        clearOrdinates();
        return -1;
    }
    std::vector<double> u(static_cast<std::size_t>(size));
    // The library takes the lag in hours, while lag_ is held in minutes.
    const double lagHours = lag_.value() / 60.0;
    const double area = owner_->ownerAreaKm2();
    int32_t count = 0, code = 0;
    hydro::MessageBuffer message;
    hydro::UnitgraphSCS(lagHours, {interval, area, size, u.data()}, count, code, message);
    // Only a nonzero code whose error post returns negative fails the run. Otherwise the ordinates
    // the library returned are kept.
    if (code != 0 && postLibraryError("Error in computing SCS Unit Hydrograph for %s ",
                                      owner_->ownerName(), message.str(), code) < 0) {
        clearOrdinates();
        return -1;
    }
    // The buffer is trimmed to the count the library filled; a negative count leaves it empty.
    u.resize(static_cast<std::size_t>(count > 0 ? count : 0));
    setOrdinates(std::move(u));
    return initCarryOver(startFromState);
}

int SCSTransform::setLag(const std::string &text) {
    return setParameterText(lag_, text, [this] { changed(); });
}
int SCSTransform::setLag(const PrecisionNumber &number) {
    return setParameterNumber(lag_, number, [this] { changed(); });
}

void SCSTransform::setShowLagInHours(int flag) {
    // Setting the same flag again does nothing and does not mark the method changed.
    if (flag == showLagInHours_)
        return;
    showLagInHours_ = flag;
    changed();
}

void SCSTransform::writeParameters(std::ostream &os) {
    TransformMethod::writeParameters(os);
    if (showLagInHours_ == 1)
        os << "     Show lag in hours: Yes\n";
}

void SCSTransform::readKeys(KeywordList &lines) {
    readMethodKeys(lines, [this](const KeywordLine &line) {
        // Every key other than showlaginhours goes to the parameter table.
        if (line.key != "showlaginhours")
            return takeParameterKey(line);
        std::string value = line.value;
        std::transform(value.begin(), value.end(), value.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // "yes" is matched anywhere in the lowercased value, so "Yes" and "YES" set 1 and any
        // other text sets 0.
        setShowLagInHours(value.find("yes") != std::string::npos ? 1 : 0);
        return true;
    });
}

} // namespace tal
