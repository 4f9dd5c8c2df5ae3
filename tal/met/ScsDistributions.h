// The SCS (NRCS) 24-hour rainfall distributions, Types I, IA, II and III: the published
// cumulative fractions every 6 minutes and the one-minute tables made from them.
#pragma once

namespace tal {

// Storm types; 0 is none.
inline constexpr int kScsTypeI = 1;
inline constexpr int kScsTypeIA = 2;
inline constexpr int kScsTypeII = 3;
inline constexpr int kScsTypeIII = 4;

// 0.0 to 24.0 hours by 0.1 hour.
inline constexpr int kScsPointCount = 241;
inline constexpr int kScsPointMinutes = 6;
extern const double kScsDistributionPoints[4][kScsPointCount];

// The fraction of the 24-hour depth fallen by minute m (0 to 1440) of a storm of the type:
// the published point at every sixth minute and straight lines between them (the curves are
// smooth at that spacing, and straight lines keep every table rising from 0 to 1). -1 for an
// unknown type; the ends for a minute outside the day.
double scsCumulativeFraction(int stormType, int minute);

} // namespace tal
