// PrecisionNumber: a double that keeps the count of decimals it was entered and prints with.
#pragma once

#include "tal/core/GrowableArray.h"
#include "tal/core/MissingValue.h"

#include <deque>
#include <ostream>
#include <string>
#include <vector>

namespace tal {

// Decimals: 0..9 as given, -1 free ("%f"), -2 unset. An unset number reads as -1e38 and prints
// as the empty text.
class PrecisionNumber {
public:
    PrecisionNumber() = default;
    explicit PrecisionNumber(const std::string &text);
    explicit PrecisionNumber(const char *text) : PrecisionNumber(std::string(text ? text : "")) {}
    PrecisionNumber(double value, int decimals);
    explicit PrecisionNumber(int value);
    PrecisionNumber(const PrecisionNumber &) = default;
    virtual ~PrecisionNumber() = default;

    // 0 number read; 1 empty or blank text (unset); -1 not a number (unset).
    int setText(const std::string &text);
    void set(double value, int decimals);
    void copyFrom(const PrecisionNumber &other);
    // Accepts -1..9; any other count returns -1 and changes nothing.
    int setDecimals(int decimals);
    void setSignificantDigits(int digits);

    int isDefined() const;
    std::string text() const;
    double value() const;
    int decimals() const { return decimals_; }
    // The stored double even when the number is unset (the arithmetic with plain doubles uses it).
    double storedValue() const { return value_; }

    PrecisionNumber &operator=(double value);
    PrecisionNumber &operator=(const std::string &text);
    PrecisionNumber &operator=(const PrecisionNumber &other);

    // Equal when the two print alike.
    bool operator==(const PrecisionNumber &other) const { return text() == other.text(); }
    int equalsText(const std::string &text) const { return this->text() == text ? 1 : 0; }
    int equalsValue(double value) const { return value_ == value ? 1 : 0; }

    PrecisionNumber &operator+=(const PrecisionNumber &other);
    PrecisionNumber &operator*=(double factor);

protected:
    double value_ = kMissingValue;
    int decimals_ = -2;
};

PrecisionNumber operator+(const PrecisionNumber &a, const PrecisionNumber &b);
PrecisionNumber operator-(const PrecisionNumber &a, const PrecisionNumber &b);
PrecisionNumber operator*(const PrecisionNumber &a, const PrecisionNumber &b);
PrecisionNumber operator/(const PrecisionNumber &a, const PrecisionNumber &b);

// A number and a plain double: the number's decimals are kept.
PrecisionNumber operator+(const PrecisionNumber &a, double x);
PrecisionNumber operator-(const PrecisionNumber &a, double x);
PrecisionNumber operator*(const PrecisionNumber &a, double x);
PrecisionNumber operator/(const PrecisionNumber &a, double x);
PrecisionNumber operator+(double x, const PrecisionNumber &a);
PrecisionNumber operator-(double x, const PrecisionNumber &a);
PrecisionNumber operator*(double x, const PrecisionNumber &a);
PrecisionNumber operator/(double x, const PrecisionNumber &a);

std::ostream &operator<<(std::ostream &os, const PrecisionNumber &number);

// 1 when the text is a number: not empty, not all blanks, and every character up to the last
// non-blank one is a digit, "-", ".", "/", "+" or a blank.
int isNumericText(const std::string &text);

// A growable array of numbers. An index up to 999 past the end grows the array; any other
// index gets a spare unset number owned by the array. Growing never moves existing items, so a
// reference from at() stays valid until setSize, resize or assignment.
class PrecisionNumberArray : public GrowableArray<PrecisionNumber> {
public:
    using GrowableArray::GrowableArray;

    int setDecimals(int decimals);
    int setSignificantDigits(int digits);
    void setUndefined();
    int maxDecimals() const;
    int hasDefined() const;
    int firstDefined(int &index) const;
    int lastDefined() const;
    PrecisionNumber maximum(int &index) const;
    PrecisionNumber minimum(int &index) const;
    PrecisionNumber maximumAbsolute(int &index) const;
    PrecisionNumber sum() const;
    int definedCount() const;
    int undefinedCount() const;
};

PrecisionNumberArray operator+(const PrecisionNumberArray &array, const PrecisionNumber &number);
PrecisionNumberArray operator*(const PrecisionNumberArray &array, const PrecisionNumber &number);

// The values of an array's numbers, in order.
std::vector<double> numberValues(const PrecisionNumberArray &array);
// True when both arrays hold the same numbers as written: the same count and the same texts.
bool sameNumberTexts(const PrecisionNumberArray &a, const PrecisionNumberArray &b);

} // namespace tal
