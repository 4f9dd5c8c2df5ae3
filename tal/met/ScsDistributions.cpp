// The one-minute SCS distributions made from the published 6-minute points.
#include "tal/met/ScsDistributions.h"

namespace tal {

double scsCumulativeFraction(int stormType, int minute) {
    if (stormType < kScsTypeI || stormType > kScsTypeIII)
        return -1.0;
    const double *points = kScsDistributionPoints[stormType - 1];
    if (minute <= 0)
        return points[0];
    if (minute >= (kScsPointCount - 1) * kScsPointMinutes)
        return points[kScsPointCount - 1];
    const int k = minute / kScsPointMinutes;
    const int within = minute % kScsPointMinutes;
    return points[k] + (points[k + 1] - points[k]) * within / kScsPointMinutes;
}

} // namespace tal
