// Text attributes and their hand-over to the kit.
#include "tal/graphs/TextAttributes.h"

#include "platform/draw/Agx.h"

#include <algorithm>
#include <cmath>

namespace tal {

using namespace plat::agx;

namespace {
// setFont keeps at most this many characters of a font name.
constexpr size_t kFontNameLength = 7;
}

TextAttributes::TextAttributes(std::string t, double h) : text(std::move(t)), height(h) {}

TextAttributes::TextAttributes(std::string t, double h, std::string f, int frame, int c, int hj, int vj, int spacing,
                               double a, int number)
    : text(std::move(t)), height(h), fontNumber(number), frameColour(frame), colour(c), horizontal(hj), vertical(vj),
      spacingMode(spacing), angle(a) {
    // The font goes through setFont so the length limit holds; height is stored as given and not
    // passed through setHeight.
    setFont(f);
}

// A negative height is stored as its absolute value.
void TextAttributes::setHeight(double h) { height = std::fabs(h); }

void TextAttributes::setFont(const std::string& f) { font = f.substr(0, kFontNameLength); }

int TextAttributes::apply() const {
    // A missing height leaves the kit's current text height unchanged.
    if (height != kMissingValue) XuTextHeight(height);
    XuTextFont(font.c_str(), fontNumber);
    // The same colour goes to both arguments.
    XuTextColor(colour, colour);
    XuTextJustification(horizontal, vertical);
    XuTextSpacingMode(spacingMode);
    XuTextAngle(angle);
    // Always returns 0.
    return 0;
}

double limitTextHeight(double h) {
    if (h > 1.25 && h < 1.75) return 1.75;
    return std::min(h, 3.0);
}

}  // namespace tal
