// A text with the kit's settings for drawing it.
#pragma once

#include "tal/core/MissingValue.h"

#include <string>

namespace tal {

// Text heights of the program's sizes; a negative height h stands for |h| / 100 of the scale.
inline constexpr double kTextSizes[5] = {-1.25, -1.75, -2.5, -3.0, -4.25};

class TextAttributes {
public:
    TextAttributes() = default;
    explicit TextAttributes(std::string text, double height = kMissingValue);
    TextAttributes(std::string text, double height, std::string font, int frameColour, int colour,
                   int horizontal, int vertical, int spacingMode, double angle, int fontNumber);
    TextAttributes(const TextAttributes&) = default;
    TextAttributes& operator=(const TextAttributes&) = default;
    virtual ~TextAttributes() = default;

    virtual void setHeight(double height);   // keeps the absolute value
    // Hands the settings to the kit; the height only when it is set.
    int apply() const;

    // Font names hold at most 7 characters; longer names are cut.
    void setFont(const std::string& font);

    std::string text;
    double height = kMissingValue;
    double heightFactor = kMissingValue;
    std::string font = "SIMP";
    int fontNumber = 0;
    int frameColour = 0;
    int colour = 2;
    int horizontal = 0;
    int vertical = 1;
    int spacingMode = 0;
    double angle = 0.0;
};

// 1.75 for heights between 1.25 and 1.75, otherwise the height capped at 3.0.
double limitTextHeight(double h);

}  // namespace tal
