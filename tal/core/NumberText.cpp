// Numbers as text: a text's leading number and its decimals; a number with given decimals.
#include "tal/core/NumberText.h"

#include <cstdio>
#include <cstdlib>

namespace tal {

int parseNumberText(std::string text, double &value, int &decimals) {
    const char *begin = text.c_str();
    char *end = nullptr;
    // strtod reads only the leading number; when it finds none, end stays at begin and the value
    // is 0, so "abc" gives 0.
    value = std::strtod(begin, &end);
    if (end == begin)
        value = 0.0;
    const std::size_t point = text.find('.');
    // Every character after the first "." counts, digit or not: "12.345" gives 6 - 2 - 1 = 3, and
    // "1.5e3" also gives 3.
    decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
    return 0;
}

std::string formatNumber(double value, int decimals) {
    char format[32];
    if (decimals < 0)
        std::snprintf(format, sizeof format, "%%f");
    else
        std::snprintf(format, sizeof format, "%%.%df", decimals);
    // A first call with a null buffer only measures the length: 3.14159 with 2 decimals prints
    // "3.14", 4 characters.
    const int needed = std::snprintf(nullptr, 0, format, value);
    if (needed <= 0)
        return std::string();
    std::string text(static_cast<std::size_t>(needed) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(static_cast<std::size_t>(needed));
    return text;
}

} // namespace tal
