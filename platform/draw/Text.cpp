// Texts: settings, measuring with Pango, justification, angle and line breaks; scatter symbols.
#include "platform/draw/Kit.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace plat::agx {

using namespace detail;

namespace detail {

// A layout on cr whose metrics are neither hinted nor rounded to whole units, so that texts
// measure here exactly as they are drawn in millimetres.
PangoLayout* createUnhintedLayout(cairo_t* cr) {
    // The caller owns the returned layout. Hinting is off and glyph positions are not rounded, so
    // widths scale linearly with font size; textWidthMm relies on this when it measures at one
    // size and scales the result.
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    pango_context_set_round_glyph_positions(pango_layout_get_context(layout), FALSE);
    cairo_font_options_destroy(options);
    // Needed so the layout picks up the options just changed on its context.
    pango_layout_context_changed(layout);
    return layout;
}

namespace {

// Cap height of the fonts used, as a fraction of their em size.
constexpr double kCapHeight = 0.72;
// Texts are measured at this em size (user units) and scaled, which keeps the measure free
// of the rounding of small sizes.
constexpr double kMeasureEm = 100.0;

// A 4 by 4 image surface only supplies a cairo context for Pango to measure against; nothing is
// drawn on it.
struct Measurer {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    PangoLayout* layout = nullptr;
    Measurer() {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
        cr = cairo_create(surface);
        layout = createUnhintedLayout(cr);
    }
};

Measurer& measurer() {
    // Built on first use and kept for the life of the program. Every measurement shares this one
    // layout, so each call resets its font and text.
    static Measurer m;
    return m;
}

// Widths at kMeasureEm, keyed by family, weight, letter spacing at that size, and text. The text
// height is left out of the key because widths scale with it.
std::map<std::string, double> gWidthCache;

}  // namespace

// Applies a font at an em size in user units to a layout, with letter spacing.
void setLayoutFont(PangoLayout* layout, const FontSpec& font, double em, double letterSpacing) {
    PangoFontDescription* desc = pango_font_description_from_string(font.family.c_str());
    // The em size is absolute, given in user units and converted to Pango units.
    pango_font_description_set_absolute_size(desc, em * PANGO_SCALE);
    pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    PangoAttrList* attrs = pango_attr_list_new();
    if (letterSpacing != 0.0)
        pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(letterSpacing * PANGO_SCALE)));
    // A fresh attribute list is always set, so a zero spacing also removes the spacing left by the
    // previous call on the shared layout.
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
}

// Example: a 3 mm cap height gives an em of about 4.17 mm.
double emFor(const FontSpec& font) { return font.height / kCapHeight; }

double textWidthMm(const FontSpec& font, const std::string& text) {
    if (text.empty()) return 0.0;
    double em = emFor(font);
    if (!(em > 0)) return 0.0;
    double scale = em / kMeasureEm;
    // Spacing is converted to the measuring size by dividing by scale. Example: height 3 mm gives
    // a scale of about 0.0417, so 0.3 mm of spacing becomes 7.2 units.
    std::string key = font.family + (font.bold ? "|b|" : "|n|") +
                      std::to_string(font.letterSpacing / scale) + "|" + text;
    if (auto it = gWidthCache.find(key); it != gWidthCache.end()) return it->second * scale;
    Measurer& m = measurer();
    setLayoutFont(m.layout, font, kMeasureEm, font.letterSpacing / scale);
    pango_layout_set_text(m.layout, text.c_str(), static_cast<int>(text.size()));
    PangoRectangle logical;
    // The logical extent includes the advance of the last glyph and any trailing blanks, not just
    // the inked pixels.
    pango_layout_get_extents(m.layout, nullptr, &logical);
    double w = static_cast<double>(logical.width) / PANGO_SCALE;
    // The cache is emptied all at once when it grows past 20000 entries.
    if (gWidthCache.size() > 20000) gWidthCache.clear();
    gWidthCache[key] = w;
    return w * scale;
}

std::string fontFamily(const std::string& name, bool& bold) {
    std::string n;
    for (char c : name) n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Names are compared in upper case. A four-letter name ending in B sets bold, and bold is
    // never cleared here, so boldness from the settings survives. Example: "timb" gives bold
    // DejaVu Serif, and the default "SIMP" gives plain DejaVu Sans.
    if (n.size() == 4 && n[3] == 'B') bold = true;
    if (n.rfind("CEN", 0) == 0 || n.rfind("TIM", 0) == 0 || n.rfind("ROM", 0) == 0) return "DejaVu Serif";
    if (n.rfind("COU", 0) == 0 || n.rfind("MON", 0) == 0) return "DejaVu Sans Mono";
    return "DejaVu Sans";
}

FontSpec currentFont() {
    const TextSettings& t = kit().text;
    FontSpec f;
    // Bold comes from a positive boldness or from a font name ending in B. The spacing below is
    // the factor times the height, so 0.5 at 3 mm gives 1.5 mm.
    f.bold = t.boldness > 0;
    f.family = fontFamily(t.font, f.bold);
    f.height = t.height;
    // A negative factor closes up the wide character boxes of stroke fonts; the outline fonts
    // drawn here are already set close, and closing them further runs the letters together
    // and eats the blanks between words. Only a positive factor spreads them.
    f.letterSpacing = std::max(0.0, t.spacingFactor) * t.height;
    return f;
}

std::vector<std::string> splitLines(const std::string& text, const std::string& breaks) {
    // Starts with one empty line, so empty text yields one empty line. Each newline or break
    // character starts another line, so consecutive breaks give empty lines. Example: "a|b|" with
    // breaks "|" gives "a", "b" and "".
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n' || (!breaks.empty() && breaks.find(c) != std::string::npos)) lines.emplace_back();
        else lines.back() += c;
    }
    return lines;
}

TextRun layoutText(const std::string& text, double xMm, double yMm, Pt box[4]) {
    const TextSettings& t = kit().text;
    TextRun run;
    run.font = currentFont();
    run.x = xMm;
    run.y = yMm;
    run.angle = t.angle;
    run.colour = t.colour;
    run.rgb = colourRgb(t.colour);
    run.whole = text;
    // In the text's own frame the first baseline is at y 0 with y up. top is the cap height above
    // it, and bottom is 0.25h below the last baseline.
    double h = run.font.height;
    std::vector<std::string> lines = splitLines(text, t.lineBreak);
    std::vector<double> widths;
    double width = 0;
    for (const auto& l : lines) {
        widths.push_back(textWidthMm(run.font, l));
        width = std::max(width, widths.back());
    }
    int n = static_cast<int>(lines.size());
    // Baselines are 1.6 heights apart, plus the multiline gap, which is also in heights.
    double advance = h * (1.6 + t.multilineGap);
    double top = h, bottom = -(n - 1) * advance - 0.25 * h;
    int hj = isDefault(t.hj) ? 0 : t.hj;
    int vj = isDefault(t.vj) ? 1 : t.vj;
    // hj 0 puts the anchor at the left of the widest line, 1 at its centre and 2 at its right.
    double left = hj == 1 ? -width / 2 : (hj == 2 ? -width : 0.0);
    double shift = 0;
    // The shift puts the anchor at the bottom (0), the middle (2, 5, 6), the top (3, 4) or 0.6h
    // above the top (7); any other value keeps it on the first baseline. Example: two lines at h =
    // 3 with no gap give advance 4.8, top 3 and bottom -5.55, so vj 2 shifts by 1.275.
    switch (vj) {
    case 0: shift = -bottom; break;
    case 2: case 5: case 6: shift = -(top + bottom) / 2; break;
    case 3: case 4: shift = -top; break;
    case 7: shift = -top - 0.6 * h; break;
    default: shift = 0; break;
    }
    // Lines are aligned within the widest line, and without its own setting the alignment follows
    // hj.
    int align = isDefault(t.multilineAlign) ? hj : t.multilineAlign;
    for (int i = 0; i < n; ++i) {
        double off = align == 1 ? (width - widths[i]) / 2 : (align == 2 ? width - widths[i] : 0.0);
        run.lines.push_back(TextLine{lines[i], left + off, -i * advance + shift});
    }
    // The box corners, in the order bottom-left, bottom-right, top-right, top-left of the
    // unrotated frame, are rotated by the angle about the anchor. run.lines stay unrotated and the
    // angle travels in run.
    double c = std::cos(t.angle * M_PI / 180), s = std::sin(t.angle * M_PI / 180);
    Pt corners[4] = {{left, bottom + shift}, {left + width, bottom + shift},
                     {left + width, top + shift}, {left, top + shift}};
    for (int i = 0; i < 4; ++i)
        box[i] = Pt{xMm + corners[i].x * c - corners[i].y * s, yMm + corners[i].x * s + corners[i].y * c};
    return run;
}

int drawTextMm(const std::string& text, double xMm, double yMm) {
    Device* d = currentDevice();
    if (!d) return fail(kAgxNotOpen, "no device");
    Pt box[4];
    TextRun run = layoutText(text, xMm, yMm, box);
    // Empty text is laid out but not drawn, and it still counts as success.
    if (!text.empty()) d->text(run, currentClip());
    return kAgxOk;
}

std::string formatNumber(double value, int decimals) {
    char buf[64];
    // A default or negative decimals count gives up to six significant digits; otherwise the
    // number is printed in fixed notation with at most 12 decimals.
    if (isDefault(decimals) || decimals < 0) {
        std::snprintf(buf, sizeof buf, "%.6g", value);
        return buf;
    }
    std::snprintf(buf, sizeof buf, "%.*f", std::min(decimals, 12), value);
    std::string s = buf;
    // Removes the sign of a result that rounds to negative zero: -0.001 with two decimals prints
    // "-0.00" and becomes "0.00".
    if (s == "-0" || (s.rfind("-0.", 0) == 0 && s.find_first_not_of("-0.") == std::string::npos))
        s = s.substr(1);
    return s;
}

// Scatter symbols: 1 square, 2 circle, 3 triangle, 4 diamond, 5 plus, 6 cross, 7 star;
// 8 to 11 the filled square, circle, triangle and diamond; other kinds a small filled dot.
void Device::marker(int kind, double x, double y, double size, const Rgb& rgb, int colour,
                    int boldness, const Clip& clip) {
    // Example: size 3 gives r = 1.5 and a 0.24 mm stroke, or 0.48 mm when bold. The stroke is
    // never thinner than 0.1 mm.
    double r = size / 2;
    Stroke s;
    s.rgb = rgb;
    s.colour = colour;
    s.width = std::max(0.1, size * (boldness > 0 ? 0.16 : 0.08));
    // Vertices of a regular polygon of radius r about (x, y), the first at angle start.
    auto regular = [&](int sides, double start) {
        std::vector<Pt> p;
        for (int i = 0; i < sides; ++i) {
            double a = start + 2 * M_PI * i / sides;
            p.push_back(Pt{x + r * std::cos(a), y + r * std::sin(a)});
        }
        return p;
    };
    // Kinds 8 to 11 reuse shapes 1 to 4 and are filled.
    int base = kind >= 8 && kind <= 11 ? kind - 7 : kind;
    bool filled = kind >= 8 && kind <= 11;
    std::vector<Pt> shape;
    switch (base) {
    case 1: shape = {{x - r, y - r}, {x + r, y - r}, {x + r, y + r}, {x - r, y + r}}; break;
    // The circle is a 16-sided polygon, the triangle starts at the top and points up, and the
    // diamond has its corners on the axes.
    case 2: shape = regular(16, 0); break;
    case 3: shape = regular(3, M_PI / 2); break;
    case 4: shape = regular(4, 0); break;
    // Plus, cross and star are strokes only and return before the polygon call below.
    case 5:
        polyline({{x - r, y}, {x + r, y}}, s, clip);
        polyline({{x, y - r}, {x, y + r}}, s, clip);
        return;
    case 6:
        polyline({{x - r, y - r}, {x + r, y + r}}, s, clip);
        polyline({{x - r, y + r}, {x + r, y - r}}, s, clip);
        return;
    case 7:
        // The star is four lines through the centre at 0, 45, 90 and 135 degrees.
        for (int i = 0; i < 4; ++i) {
            double a = i * M_PI / 4;
            polyline({{x - r * std::cos(a), y - r * std::sin(a)}, {x + r * std::cos(a), y + r * std::sin(a)}}, s, clip);
        }
        return;
    default:
        // Any other kind becomes an octagon shrunk to 0.4 of the radius and filled.
        shape = regular(8, 0);
        for (auto& p : shape) p = Pt{x + (p.x - x) * 0.4, y + (p.y - y) * 0.4};
        filled = true;
        break;
    }
    Rgb fill = rgb;
    // Hollow shapes pass no fill and colour -1, and every shape gets the edge stroke.
    polygon(shape, filled ? &fill : nullptr, filled ? colour : -1, &s, clip);
}

}  // namespace detail

// ---- Text calls ---------------------------------------------------------------------------
int XuTextHeight(double height) {
    record("XuTextHeight", height);
    // The default marker leaves the height unchanged. A negative height is taken by its magnitude;
    // zero, non-finite values and values over 1000 are rejected.
    if (isDefault(height)) return kAgxOk;
    if (!std::isfinite(height) || height == 0 || std::fabs(height) > 1000)
        return fail(kAgxBadArgument, "text height out of range");
    kit().text.height = std::fabs(height);
    return kAgxOk;
}
int XuTextFont(const char* font, int number) {
    record("XuTextFont", font, number);
    if (!font) return fail(kAgxBadArgument, "no font name");
    kit().text.font = font;
    // The name is kept as given and mapped to a family by fontFamily when drawing; a default
    // number keeps the previous one.
    if (!isDefault(number)) kit().text.fontNumber = number;
    return kAgxOk;
}
int XuTextColor(int colour, int shadow) {
    record("XuTextColor", colour, shadow);
    if (!isDefault(colour)) kit().text.colour = colour;
    return kAgxOk;
}
int XuTextJustification(int horizontal, int vertical) {
    record("XuTextJustification", horizontal, vertical);
    if ((!isDefault(horizontal) && (horizontal < 0 || horizontal > 2)) ||
        (!isDefault(vertical) && (vertical < 0 || vertical > 7)))
        return fail(kAgxBadArgument, "justification out of range");
    // Default markers are stored as they are, and layoutText reads them as 0 and 1.
    kit().text.hj = horizontal;
    kit().text.vj = vertical;
    return kAgxOk;
}
int XuTextSpacingMode(int mode) {
    record("XuTextSpacingMode", mode);
    kit().text.spacingMode = mode;
    return kAgxOk;
}
int XuTextSpacingFac(double factor) {
    record("XuTextSpacingFac", factor);
    // Negative factors are accepted here, but currentFont only spreads letters for positive ones.
    if (!std::isfinite(factor) || factor < -0.9 || factor > 10) return fail(kAgxBadArgument, "spacing factor out of range");
    kit().text.spacingFactor = factor;
    return kAgxOk;
}
int XuTextAngle(double degrees) {
    record("XuTextAngle", degrees);
    if (!std::isfinite(degrees)) return fail(kAgxBadArgument, "text angle must be finite");
    kit().text.angle = isDefault(degrees) ? 0.0 : degrees;
    return kAgxOk;
}
int XuTextBoldness(int boldness) {
    record("XuTextBoldness", boldness);
    kit().text.boldness = isDefault(boldness) ? 0 : boldness;
    return kAgxOk;
}
int XuTextEscChar(int function, const char* character) {
    record("XuTextEscChar", function, character);
    if (!character) return fail(kAgxBadArgument, "no escape character");
    if (function != -9) return fail(kAgxBadArgument, "only the line break (-9) is known");
    // Each character of the string becomes a break character for splitLines, and an empty string
    // turns breaks off.
    kit().text.lineBreak = character;
    return kAgxOk;
}
int XuTextMultilineOptions(int alignment, double gap) {
    record("XuTextMultilineOptions", alignment, gap);
    if (!isDefault(alignment) && (alignment < 0 || alignment > 2)) return fail(kAgxBadArgument, "alignment 0..2");
    // Stored before the gap is checked, so a rejected gap still changes the alignment. A default
    // alignment makes the lines follow hj.
    kit().text.multilineAlign = alignment;
    if (!isDefault(gap)) {
        if (!std::isfinite(gap) || gap < -1 || gap > 10) return fail(kAgxBadArgument, "line gap out of range");
        // The gap adds multiples of the text height to the 1.6-height line spacing.
        kit().text.multilineGap = gap;
    }
    return kAgxOk;
}

namespace {
bool textOk(const char* text) {
    // The status from fail is discarded by the comma operator; textOk reports only true or false.
    if (!text) return fail(kAgxBadArgument, "no text"), false;
    // Counts at most kMaxTextLength + 1 characters, so a long string is not scanned past the
    // limit.
    size_t n = 0;
    while (text[n] && n <= static_cast<size_t>(kMaxTextLength)) ++n;
    if (n > static_cast<size_t>(kMaxTextLength)) return fail(kAgxBadArgument, "text too long"), false;
    return true;
}
}  // namespace

int XuTextDraw(const char* text, double x, double y) {
    record("XuTextDraw", text, x, y);
    if (!textOk(text)) return kAgxBadArgument;
    // Coordinates are converted from current units to millimetres before layout.
    Pt p = toMm(x, y);
    return drawTextMm(text, p.x, p.y);
}

int XuTextFloatDraw(double value, int decimals, double x, double y) {
    record("XuTextFloatDraw", value, decimals, x, y);
    Pt p = toMm(x, y);
    return drawTextMm(formatNumber(value, decimals), p.x, p.y);
}

int XuTextCLDDraw(const int* codes, int count, double x, double y) {
    record("XuTextCLDDraw", IntArray{codes, count}, count, x, y);
    if (!validCount(count, 0, kMaxTextLength, "XuTextCLDDraw")) return kAgxBadArgument;
    if (count > 0 && !codes) return fail(kAgxBadArgument, "no codes");
    Device* d = currentDevice();
    if (!d) return fail(kAgxNotOpen, "no device");
    Pt p = toMm(x, y);
    std::string plain;
    const TextSettings& t = kit().text;
    double advance = 0;
    for (int i = 0; i < count; ++i) {
        // Codes 25000 to 25999 draw the scatter symbol of kind code - 25000 (see Device::marker)
        // in a square as wide as the text height.
        if (codes[i] >= 25000 && codes[i] < 26000) {
            // A symbol as wide as it is high, justified like a character.
            double size = t.height;
            double cx = p.x + advance + size / 2;
            int hj = isDefault(t.hj) ? 0 : t.hj;
            // These shifts match how drawTextMm justifies each single character about its own pen
            // position.
            if (hj == 1) cx -= size / 2;
            if (hj == 2) cx -= size;
            d->marker(codes[i] - 25000, cx, p.y, size, colourRgb(t.colour), t.colour, t.boldness, currentClip());
            // Example: left justified at height 3 with codes {25001, 'A'}, a square is centred 1.5
            // mm right of the anchor, then A is drawn 3 mm right of it.
            advance += size;
        } else if (codes[i] > 0 && codes[i] < 0x110000) {
            plain.clear();
            int c = codes[i];
            // Other codes become a one-, two- or three-byte UTF-8 sequence, drawn on its own and
            // followed by an advance of its measured width.
            if (c < 0x80) plain += static_cast<char>(c);
            else if (c < 0x800) plain += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
            else plain += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (c & 0x3F))};
            drawTextMm(plain, p.x + advance, p.y);
            advance += textWidthMm(currentFont(), plain);
        } else {
            // Zero, negative and out-of-range codes stop the call, and characters already drawn
            // stay drawn.
            return fail(kAgxBadArgument, "bad character code " + std::to_string(codes[i]));
        }
    }
    return kAgxOk;
}

namespace {
int boxQuery(const std::string& text, double x, double y, double xs[4], double ys[4]) {
    if (!xs || !ys) return fail(kAgxBadArgument, "no result");
    Pt p = toMm(x, y);
    Pt box[4];
    // Laid out in mm with the current settings, then each corner is converted back to current
    // units in layoutText's corner order.
    layoutText(text, p.x, p.y, box);
    for (int i = 0; i < 4; ++i) {
        Pt q = fromMm(box[i].x, box[i].y);
        xs[i] = q.x;
        ys[i] = q.y;
    }
    return kAgxOk;
}
}  // namespace

int XuTextBoxQuery(const char* text, double x, double y, double xs[4], double ys[4]) {
    record("XuTextBoxQuery", text, x, y);
    if (!textOk(text)) return kAgxBadArgument;
    return boxQuery(text, x, y, xs, ys);
}

int XuTextBoxFloatQuery(double value, int decimals, double x, double y, double xs[4], double ys[4]) {
    record("XuTextBoxFloatQuery", value, decimals, x, y);
    // Formats the number the same way as XuTextFloatDraw, so the box fits the drawn number.
    return boxQuery(formatNumber(value, decimals), x, y, xs, ys);
}

}  // namespace plat::agx
