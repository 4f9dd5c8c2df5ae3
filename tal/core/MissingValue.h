// The model's mark for a missing or unset value, and its test.
#pragma once

namespace tal {

// An unset parameter or a missing ordinate. The storage library keeps its own mark on disk
// (-901.0); the records convert at the boundary.
inline constexpr double kMissingValue = -1e38;

// True for the mark itself.
inline bool isMissing(double value) { return value == kMissingValue; }

} // namespace tal
