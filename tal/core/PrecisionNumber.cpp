// PrecisionNumber and PrecisionNumberArray: numbers that keep their decimals through arithmetic.
#include "tal/core/PrecisionNumber.h"

#include "platform/text/Text.h"
#include "tal/core/TextFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace tal {

namespace {

// Orders decimals so that -2 (unset) < -1 (free) < 0..9; the larger count wins. For example, 1 and
// 2 give 2, and -1 and 0 give 0.
int largerDecimals(int a, int b) {
    return a > b ? a : b;
}

// Position after the last non-blank character (0 for an empty or blank text).
std::size_t endOfText(const std::string &text) {
    // Only trailing blanks are dropped. For "12.50  " the text becomes "12.50", so the result is
    // 5.
    return plat::text::stripTrailing(text, ' ').size();
}

PrecisionNumber combine(const PrecisionNumber &a, const PrecisionNumber &b, double value) {
    if (!a.isDefined() || !b.isDefined())
        return PrecisionNumber();
    return PrecisionNumber(value, largerDecimals(a.decimals(), b.decimals()));
}

} // namespace

// Blanks inside the text and the characters "/" and "+" pass wherever they stand, so "1 2" counts
// as numeric. Only the part before the trailing blanks is checked.
int isNumericText(const std::string &text) {
    const std::size_t end = endOfText(text);
    if (end == 0)
        return 0;
    for (std::size_t i = 0; i < end; ++i) {
        const char c = text[i];
        const bool ok =
            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '/' || c == '+' || c == ' ';
        if (!ok)
            return 0;
    }
    return 1;
}

PrecisionNumber::PrecisionNumber(const std::string &text) {
    setText(text);
}

PrecisionNumber::PrecisionNumber(double value, int decimals) {
    set(value, decimals);
}

PrecisionNumber::PrecisionNumber(int value) : value_(static_cast<double>(value)), decimals_(0) {}

int PrecisionNumber::setText(const std::string &text) {
    if (!isNumericText(text)) {
        value_ = kMissingValue;
        decimals_ = -2;
        return endOfText(text) == 0 ? 1 : -1;
    }
    const std::size_t end = endOfText(text);
    const std::string body = text.substr(0, end);
    value_ = std::atof(body.c_str());
    const std::size_t dot = body.find('.');
    // A number with no "." is stored with 0 decimals, not free.
    decimals_ = dot == std::string::npos ? 0 : static_cast<int>(body.size() - dot - 1);
    return 0;
}

// A value that isMissing reports as missing is always stored as unset, whatever count is passed.
void PrecisionNumber::set(double value, int decimals) {
    value_ = value;
    decimals_ = isMissing(value) ? -2 : decimals;
}

void PrecisionNumber::copyFrom(const PrecisionNumber &other) {
    value_ = other.value_;
    decimals_ = other.decimals_;
}

// The range excludes -2, so this cannot make a number unset; set() or setUndefined() does that.
int PrecisionNumber::setDecimals(int decimals) {
    if (decimals < -1 || decimals > 9)
        return -1;
    decimals_ = decimals;
    return 0;
}

// r is one less than the count of digits before the point, and a value exactly on a power of ten
// falls in the lower band. Example: 123.4 with 4 digits gives r=2 and 4-2-1=1 decimal. 0.05 with 3
// digits gives r=-2 and 4 decimals. Zero always gets 1 decimal.
void PrecisionNumber::setSignificantDigits(int digits) {
    const double a = std::fabs(value_);
    int r;
    if (a == 0.0)
        r = digits - 2;
    else if (a <= 0.0001)
        r = -5;
    else if (a <= 0.001)
        r = -4;
    else if (a <= 0.01)
        r = -3;
    else if (a <= 0.1)
        r = -2;
    else if (a <= 1.0)
        r = -1;
    else if (a <= 10.0)
        r = 0;
    else if (a <= 100.0)
        r = 1;
    else if (a <= 1000.0)
        r = 2;
    else if (a <= 10000.0)
        r = 3;
    else if (a <= 100000.0)
        r = 4;
    else
        r = 5;
    const int d = digits - r - 1;
    // Precision is never reduced below whole units: the count is never set to -1 or -2.
    decimals_ = d < 0 ? 0 : d;
}

// Both tests are needed. A number can hold the missing value with decimals -1 or 0..9, or hold a
// real value after being marked unset.
int PrecisionNumber::isDefined() const {
    return decimals_ != -2 && !isMissing(value_) ? 1 : 0;
}

// Free decimals print with "%f" and its six places. Otherwise decimals_ is the precision.
std::string PrecisionNumber::text() const {
    if (!isDefined())
        return std::string();
    // Large values are written in fixed point too: an exponent form would not read back.
    if (decimals_ < 0)
        return formatText("%f", value_);
    return formatText("%.*f", decimals_, value_);
}

// An unset number reads as the missing value even when setUndefined kept a real stored value.
double PrecisionNumber::value() const {
    return decimals_ == -2 ? kMissingValue : value_;
}

// A plain double has no known precision, so it gets -1 (free).
PrecisionNumber &PrecisionNumber::operator=(double value) {
    value_ = value;
    decimals_ = isMissing(value) ? -2 : -1;
    return *this;
}

PrecisionNumber &PrecisionNumber::operator=(const std::string &text) {
    setText(text);
    return *this;
}

PrecisionNumber &PrecisionNumber::operator=(const PrecisionNumber &other) {
    if (this != &other) {
        value_ = other.value_;
        decimals_ = other.decimals_;
    }
    return *this;
}

// An unset operand marks this number unset but leaves value_ untouched.
PrecisionNumber &PrecisionNumber::operator+=(const PrecisionNumber &other) {
    if (!isDefined() || !other.isDefined()) {
        decimals_ = -2;
        return *this;
    }
    value_ += other.value_;
    decimals_ = largerDecimals(decimals_, other.decimals_);
    return *this;
}

// Scales the stored value whether the number is set or not; decimals are unchanged.
PrecisionNumber &PrecisionNumber::operator*=(double factor) {
    value_ *= factor;
    return *this;
}

// Through combine, an unset operand gives an unset result. Otherwise the larger decimals are kept,
// even for products: 1.5 * 2.25 is kept with 2 decimals.
PrecisionNumber operator+(const PrecisionNumber &a, const PrecisionNumber &b) {
    return combine(a, b, a.storedValue() + b.storedValue());
}
PrecisionNumber operator-(const PrecisionNumber &a, const PrecisionNumber &b) {
    return combine(a, b, a.storedValue() - b.storedValue());
}
PrecisionNumber operator*(const PrecisionNumber &a, const PrecisionNumber &b) {
    return combine(a, b, a.storedValue() * b.storedValue());
}
PrecisionNumber operator/(const PrecisionNumber &a, const PrecisionNumber &b) {
    return combine(a, b, a.storedValue() / b.storedValue());
}

// The stored value is used without checking; an unset number still yields an unset result. For
// example, unset + 5 keeps decimals -2.
PrecisionNumber operator+(const PrecisionNumber &a, double x) {
    return PrecisionNumber(a.storedValue() + x, a.decimals());
}
PrecisionNumber operator-(const PrecisionNumber &a, double x) {
    return PrecisionNumber(a.storedValue() - x, a.decimals());
}
PrecisionNumber operator*(const PrecisionNumber &a, double x) {
    return PrecisionNumber(a.storedValue() * x, a.decimals());
}
PrecisionNumber operator/(const PrecisionNumber &a, double x) {
    return PrecisionNumber(a.storedValue() / x, a.decimals());
}
PrecisionNumber operator+(double x, const PrecisionNumber &a) {
    return PrecisionNumber(x + a.storedValue(), a.decimals());
}
PrecisionNumber operator-(double x, const PrecisionNumber &a) {
    return PrecisionNumber(x - a.storedValue(), a.decimals());
}
PrecisionNumber operator*(double x, const PrecisionNumber &a) {
    return PrecisionNumber(x * a.storedValue(), a.decimals());
}
PrecisionNumber operator/(double x, const PrecisionNumber &a) {
    return PrecisionNumber(x / a.storedValue(), a.decimals());
}

// An unset number writes nothing.
std::ostream &operator<<(std::ostream &os, const PrecisionNumber &number) {
    return os << number.text();
}

// ---- PrecisionNumberArray ----

int PrecisionNumberArray::setDecimals(int decimals) {
    // An empty array returns -1.
    if (items_.empty() || decimals < -2 || decimals > 9)
        return -1;
    for (auto &item : items_)
        item.setDecimals(decimals);
    return 0;
}

int PrecisionNumberArray::setSignificantDigits(int digits) {
    if (items_.empty())
        return -1;
    int index = 0;
    PrecisionNumber largest = maximumAbsolute(index);
    largest.setSignificantDigits(digits);
    return setDecimals(largest.decimals());
}

// Stored values stay, so storedValue() still returns them; value() reports missing.
void PrecisionNumberArray::setUndefined() {
    for (auto &item : items_)
        item.set(item.storedValue(), -2);
}

// Starting at -1 ignores unset items. An empty array, or one with only unset or free items, gives
// -1.
int PrecisionNumberArray::maxDecimals() const {
    int best = -1;
    for (const auto &item : items_)
        best = largerDecimals(best, item.decimals());
    return best;
}

int PrecisionNumberArray::hasDefined() const {
    for (const auto &item : items_)
        if (item.isDefined())
            return 1;
    return 0;
}

// When nothing is defined, index is 0, so only the return value tells "none" from "item 0".
int PrecisionNumberArray::firstDefined(int &index) const {
    for (int i = 0; i < count(); ++i) {
        if (items_[static_cast<std::size_t>(i)].isDefined()) {
            index = i;
            return 1;
        }
    }
    index = 0;
    return 0;
}

int PrecisionNumberArray::lastDefined() const {
    for (int i = count() - 1; i >= 0; --i)
        if (items_[static_cast<std::size_t>(i)].isDefined())
            return i;
    return -1;
}

// The comparison is strict, so the first of equal maxima wins. With no defined item, index is 0
// and the result is unset.
PrecisionNumber PrecisionNumberArray::maximum(int &index) const {
    index = 0;
    int best = -1;
    for (int i = 0; i < count(); ++i) {
        const auto &item = items_[static_cast<std::size_t>(i)];
        if (item.isDefined() &&
            (best < 0 || item.value() > items_[static_cast<std::size_t>(best)].value()))
            best = i;
    }
    if (best < 0)
        return PrecisionNumber();
    index = best;
    return items_[static_cast<std::size_t>(best)];
}

PrecisionNumber PrecisionNumberArray::minimum(int &index) const {
    index = 0;
    int best = -1;
    for (int i = 0; i < count(); ++i) {
        const auto &item = items_[static_cast<std::size_t>(i)];
        if (item.isDefined() &&
            (best < 0 || item.value() < items_[static_cast<std::size_t>(best)].value()))
            best = i;
    }
    if (best < 0)
        return PrecisionNumber();
    index = best;
    return items_[static_cast<std::size_t>(best)];
}

// Returns the absolute value with the item's decimals, not the signed item.
PrecisionNumber PrecisionNumberArray::maximumAbsolute(int &index) const {
    index = 0;
    int best = -1;
    for (int i = 0; i < count(); ++i) {
        const auto &item = items_[static_cast<std::size_t>(i)];
        if (item.isDefined() &&
            (best < 0 ||
             std::fabs(item.value()) > std::fabs(items_[static_cast<std::size_t>(best)].value())))
            best = i;
    }
    if (best < 0)
        return PrecisionNumber();
    index = best;
    const auto &item = items_[static_cast<std::size_t>(best)];
    return PrecisionNumber(std::fabs(item.value()), item.decimals());
}

// The result takes the decimals of the first defined item, not the largest: 1.5 then 2.25 sum to
// 3.75 kept with 1 decimal.
PrecisionNumber PrecisionNumberArray::sum() const {
    double total = 0.0;
    int decimals = -2;
    for (const auto &item : items_) {
        if (!item.isDefined())
            continue;
        if (decimals == -2)
            decimals = item.decimals();
        total += item.value();
    }
    if (decimals == -2)
        return PrecisionNumber();
    return PrecisionNumber(total, decimals);
}

int PrecisionNumberArray::definedCount() const {
    int n = 0;
    // isDefined returns 0 or 1, so it adds directly to the count.
    for (const auto &item : items_)
        n += item.isDefined();
    return n;
}

int PrecisionNumberArray::undefinedCount() const {
    return count() - definedCount();
}

// Unset items stay as they are. An unset number makes every defined item unset through combine.
PrecisionNumberArray operator+(const PrecisionNumberArray &array, const PrecisionNumber &number) {
    PrecisionNumberArray out(array);
    for (int i = 0; i < out.count(); ++i) {
        PrecisionNumber &item = out.at(i);
        if (item.isDefined())
            item = item + number;
    }
    return out;
}

PrecisionNumberArray operator*(const PrecisionNumberArray &array, const PrecisionNumber &number) {
    PrecisionNumberArray out(array);
    for (int i = 0; i < out.count(); ++i) {
        PrecisionNumber &item = out.at(i);
        if (item.isDefined())
            item = item * number;
    }
    return out;
}

// Unset items contribute the missing value through value(). Indices stay below count, so at() is
// only used within the array.
std::vector<double> numberValues(const PrecisionNumberArray &array) {
    auto &numbers = const_cast<PrecisionNumberArray &>(array);
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(std::max(numbers.count(), 0)));
    for (int i = 0; i < numbers.count(); ++i)
        values.push_back(numbers.at(i).value());
    return values;
}

// Comparison is by printed text: two unset items match (both empty), while 1.50 and 1.5 differ.
bool sameNumberTexts(const PrecisionNumberArray &a, const PrecisionNumberArray &b) {
    auto &first = const_cast<PrecisionNumberArray &>(a);
    auto &second = const_cast<PrecisionNumberArray &>(b);
    if (first.count() != second.count())
        return false;
    for (int i = 0; i < first.count(); ++i)
        if (first.at(i).text() != second.at(i).text())
            return false;
    return true;
}

} // namespace tal
