// Numbers as text: a text's leading number and its decimals; a number with given decimals.
#pragma once

#include <string>

namespace tal {

// The text's leading number and the count of characters after its first ".". Result 0.
int parseNumberText(std::string text, double &value, int &decimals);
// "%f" for a negative count, else the given count of decimals.
std::string formatNumber(double value, int decimals);

} // namespace tal
