// Converting values between English and metric units by the units label that names them.
#pragma once

#include <string>

namespace tal {

// Converts values in place between English (1) and metric (2) by their units label, which
// is rewritten to the label of the new system. The label must name a known unit exactly
// (case and surrounding blanks aside; a rate such as "IN/HR" converts like its length).
// 0 converted; -1 unknown label or no factor (values and label unchanged); -2 for any other
// pair of systems.
int convertValueUnits(double *values, int count, int fromSystem, int toSystem,
                      std::string &unitsLabel);
// The unit system a units label names exactly: 1, 2, or 0 when it names none.
int unitSystemOfLabel(const std::string &unitsLabel);

} // namespace tal
