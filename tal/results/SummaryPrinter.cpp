// The summary printer: layouts filled with values and drawn on pages through the graphics kit.
#include "tal/results/SummaryPrinter.h"

#include "platform/draw/Agx.h"
#include "platform/kit/Resources.h"

#include <QAbstractItemView>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tal {

namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;
constexpr double kCapHeight = 0.72;  // the kit's text height is the cap height of its fonts
constexpr int kMaxLineCharacters = 120;
const char *const kPrintFont = "Courier"; // one width for every character keeps markers aligned

// Returns the primary screen's logical vertical resolution, or 96 when there is no primary screen
// or it reports a value of zero or less.
double displayDpi() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

// Rounds the item's font pixel size to a whole number of pixels, converts it to points at the
// display resolution and never goes below 6; e.g. 16 px on a 96 dpi screen gives 16 / 96 x 72 = 12
// points.
int itemPoints(const QWidget *item) {
    const int pixels = QFontInfo(item->font()).pixelSize();
    return std::max(6, printerPoints(std::floor(pixels + 0.5), displayDpi()));
}

} // namespace

// Begins with one empty line, so an empty text yields one empty line and a trailing "\n" yields an
// empty last line; "a\r\nb" gives "a" and "b".
std::vector<std::string> splitLines(const std::string &text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back() += c;
    }
    return lines;
}

// Sets the font, its cap height and colour, then measures ten capital M's and divides by ten for
// the character width (at least 0.1 mm); the line height is 1.25 em, so 10 points gives an em of
// 3.53 mm, a text height of 2.54 mm and lines of 4.41 mm.
SummaryPrinter::Metrics SummaryPrinter::selectFont(int points) {
    using namespace plat::agx;
    const double em = points * kMmPerPoint;
    XuTextFont(kPrintFont, kDefaultInt);
    XuTextHeight(em * kCapHeight);
    XuTextColor(1, kDefaultInt);
    double xs[4], ys[4];
    XuTextBoxQuery("MMMMMMMMMM", 0, 0, xs, ys);
    return Metrics{std::max(0.1, (xs[1] - xs[0]) / 10.0), em * 1.25};
}

void SummaryPrinter::drawAt(const std::string &text, double x, double top, int justify) {
    using namespace plat::agx;
    XuTextJustification(justify, 3);
    XuTextDraw(text.c_str(), x, top);
}

// Uses every heading line and every cell, at least one character, plus two for padding; a widest
// text of 8 characters at 2 mm per character gives (8 + 2) x 2 = 20 mm.
std::vector<double> SummaryPrinter::naturalWidths(const PrintTable &table, const Metrics &m) {
    const int columns = table.printColumnCount();
    const int rows = table.printRowCount();
    std::vector<double> widths(static_cast<std::size_t>(std::max(0, columns)));
    for (int c = 0; c < columns; ++c) {
        std::size_t chars = 1;
        for (const std::string &line : splitLines(table.printHeading(c)))
            chars = std::max(chars, line.size());
        for (int r = 0; r < rows; ++r)
            chars = std::max(chars, table.printCell(r, c).size());
        widths[static_cast<std::size_t>(c)] = (chars + 2) * m.charWidth;
    }
    return widths;
}

// Counts runs of characters between line ends, so "a\n\nb" counts 2 and "" or "\n" counts 1.
int countTextLines(const std::string &text) {
    int count = 0;
    bool inPiece = false;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            inPiece = false;
        } else if (!inPiece) {
            inPiece = true;
            ++count;
        }
    }
    return std::max(1, count);
}

// A fraction of exactly one half rounds down: 13.5 points gives 13, while 13.6 gives 14.
int printerPoints(double pixels, double dotsPerInch) {
    const double points = pixels / dotsPerInch * 72.0;
    const double whole = std::floor(points);
    return static_cast<int>(whole) + (points - whole > 0.5 ? 1 : 0);
}

SummaryPrinter::SummaryPrinter(const std::string &layoutName)
    : SummaryPrinter("TalPrintDictionary", layoutName) {}

SummaryPrinter::SummaryPrinter(const std::string &dictionary, const std::string &layoutName)
    : dictionary_(dictionary), layout_(layoutName) {
    // markerGap returns this setting, so by default the text after a column marker starts three
    // blanks past the rightmost marker.
    firstSetting = 3;
}

bool SummaryPrinter::substituteValues(const std::string &text, const std::string &tag,
                                      const SummaryValues *values, int gap, std::string &out) {
    // The output is cleared first, so a false result always leaves it empty.
    out.clear();
    if (!values)
        return false;
    // An untagged item is always printed; a tagged one only when its tag names a text or a table.
    if (!tag.empty() && !values->texts.count(tag) && !values->tables.count(tag))
        return false;
    out = text;
    // Each placeholder is replaced once, left to right: a value that holds its own
    // placeholder stays as it is instead of growing without end.
    for (const auto &[key, value] : values->texts) {
        const std::string placeholder = "%" + key + "%";
        std::size_t at = 0;
        while ((at = out.find(placeholder, at)) != std::string::npos) {
            out.replace(at, placeholder.size(), value);
            // The search resumes after the inserted value, so nothing inside the value is searched
            // again.
            at += value.size();
        }
    }
    // Each marker keeps its offset in the text and its column counted from the start of its own
    // line.
    struct Marker {
        std::size_t position;
        std::size_t column;
    };
    std::vector<Marker> markers;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\n' || out[i] == '\r') {
            lineStart = i + 1;
        } else if (out.compare(i, 3, "%#%") == 0) {
            markers.push_back({i, i - lineStart});
            // Together with the loop's own step, this moves past all three marker characters.
            i += 2;
        }
    }
    if (markers.empty())
        return true;
    std::size_t widest = 0;
    for (const Marker &m : markers)
        widest = std::max(widest, m.column);
    // Replacing from the last marker backwards keeps the offsets of the earlier ones valid; with
    // markers at columns 5 and 9 and a gap of 3, they become 7 and 3 blanks, and both following
    // texts start at column 12.
    for (auto it = markers.rbegin(); it != markers.rend(); ++it)
        out.replace(it->position, 3, std::string(widest - it->column + gap, ' '));
    return true;
}

void SummaryPrinter::newPage() {
    plat::agx::XuPageNew();
    ++page_;
    pageLabel();
}

void SummaryPrinter::pageLabel() {
    // The first page carries no label.
    if (page_ < 2)
        return;
    selectFont(9);
    // The label is centred across the printable width, one 9-point line above its bottom edge. It
    // changes the selected font, so callers must select theirs again after newPage.
    drawAt(" Page: " + std::to_string(page_), printX_ + printW_ / 2,
           printY_ + 9 * kMmPerPoint * 1.25, 1);
}

void SummaryPrinter::drawText(const std::string &text, int points, Area &area) {
    const Metrics m = selectFont(points);
    // The number of characters that fit across the area, at least one.
    const int fit = std::max(1, static_cast<int>(area.width / m.charWidth));
    std::vector<std::string> lines;
    for (std::string line : splitLines(text)) {
        if (static_cast<int>(line.size()) > kMaxLineCharacters)
            line.resize(kMaxLineCharacters);
        // Lines wider than the area are wrapped at the last blank that fits.
        while (static_cast<int>(line.size()) > fit) {
            // A blank at or before index fit is a break point; when there is none, or it is the
            // first character, the line is cut hard at fit characters and the blanks that begin
            // the remainder are dropped.
            std::size_t cut = line.rfind(' ', static_cast<std::size_t>(fit));
            if (cut == std::string::npos || cut == 0)
                cut = static_cast<std::size_t>(fit);
            lines.push_back(line.substr(0, cut));
            line.erase(0, cut);
            while (!line.empty() && line.front() == ' ')
                line.erase(0, 1);
        }
        lines.push_back(line);
    }
    std::size_t widest = 0;
    for (const std::string &line : lines)
        widest = std::max(widest, line.size());
    // The lines are centred as one block whose width is that of the widest line, capped at the
    // area's width.
    const double blockWidth = std::min(area.width, widest * m.charWidth);
    // Two lines are kept free above the bottom of the printable area.
    const double bottom = printY_ + 2 * m.lineHeight;
    for (const std::string &line : lines) {
        // When the next line would cross that margin, a new page begins, the font is selected
        // again and the area becomes the whole printable area.
        if (area.top - m.lineHeight < bottom) {
            newPage();
            selectFont(points);
            area = Area{printX_, printY_, printW_, printY_ + printH_};
        }
        const double left = area.left + std::max(0.0, (area.width - blockWidth) / 2);
        drawAt(line, left, area.top, 0);
        area.top -= m.lineHeight;
    }
}

void SummaryPrinter::drawTable(const PrintTable &table, int points, Area &area) {
    using namespace plat::agx;
    const Metrics m = selectFont(points);
    const int columns = table.printColumnCount();
    const int rows = table.printRowCount();
    if (columns <= 0)
        return;
    std::vector<std::vector<std::string>> headings(static_cast<std::size_t>(columns));
    std::vector<double> widths(static_cast<std::size_t>(columns));
    int headingLines = 1;
    for (int c = 0; c < columns; ++c) {
        auto &lines = headings[static_cast<std::size_t>(c)];
        // Empty heading lines are dropped, and a column's width counts only its first heading line
        // and its cells.
        for (const std::string &line : splitLines(table.printHeading(c)))
            if (!line.empty())
                lines.push_back(line);
        headingLines = std::max(headingLines, static_cast<int>(lines.size()));
        std::size_t chars = lines.empty() ? 1 : lines.front().size();
        for (int r = 0; r < rows; ++r)
            chars = std::max(chars, table.printCell(r, c).size());
        widths[static_cast<std::size_t>(c)] = (chars + 2) * m.charWidth;
    }
    double total = 0;
    for (double w : widths)
        total += w;
    const double bottom = printY_ + 2 * m.lineHeight;
    // All heading lines plus one millimetre; columns with fewer lines leave the rest blank.
    const double headerHeight = headingLines * m.lineHeight + 1.0;
    int row = 0;
    // Runs at least once, so a table without rows still prints its header.
    do {
        // A new page begins when the header and one row would not both fit above the bottom
        // margin.
        if (area.top - headerHeight - m.lineHeight < bottom) {
            newPage();
            selectFont(points);
            area = Area{printX_, printY_, printW_, printY_ + printH_};
        }
        const double left = area.left + std::max(0.0, (area.width - total) / 2);
        // The header row, outlined a little beyond the table's sides.
        XuRectangleDraw(left - 2, area.top - headerHeight, left + total + 2, area.top + 0.5, 1,
                        -1, -1);
        double x = left;
        for (int c = 0; c < columns; ++c) {
            const double w = widths[static_cast<std::size_t>(c)];
            double y = area.top - 0.5;
            for (const std::string &line : headings[static_cast<std::size_t>(c)]) {
                drawAt(line, x + w / 2, y, 1);
                y -= m.lineHeight;
            }
            x += w;
        }
        area.top -= headerHeight + 1.0;
        while (row < rows && area.top - m.lineHeight >= bottom) {
            x = left;
            for (int c = 0; c < columns; ++c) {
                const double w = widths[static_cast<std::size_t>(c)];
                const std::string text = table.printCell(row, c);
                const int justify = table.printJustify(c);
                if (justify == 0)
                    drawAt(text, x + m.charWidth, area.top, 0);
                else if (justify == 1)
                    drawAt(text, x + w - m.charWidth, area.top, 2);
                else
                    drawAt(text, x + w / 2, area.top, 1);
                x += w;
            }
            area.top -= m.lineHeight;
            ++row;
        }
        // Putting the top below the margin makes the next pass begin a new page, where the header
        // is drawn again before the remaining rows.
        if (row < rows)
            area.top = bottom - 1; // the next header starts a new page
    } while (row < rows);
}

// Loads the layout into a temporary host widget and throws the kit's error text when it cannot be
// loaded.
void SummaryPrinter::printPages(int) {
    QWidget host;
    QString error;
    QWidget *form = plat::kit::loadLayout(QString::fromStdString(dictionary_),
                                          QString::fromStdString(layout_), &host, {}, &error);
    if (!form)
        throw std::runtime_error(error.toStdString());
    printableAreaMm(&printX_, &printY_, &printW_, &printH_);
    // Resets the count so that pageCount reports only this job's pages.
    page_ = 1;
    Area area{printX_, printY_, printW_, printY_ + printH_};
    // Items are drawn in the order findChildren returns them, all sharing one area, so each one
    // begins below the one before.
    for (QWidget *item : form->findChildren<QWidget *>()) {
        const std::string tag = item->property("tag").toString().toStdString();
        if (auto *label = qobject_cast<QLabel *>(item)) {
            std::string text;
            if (substituteValues(label->text().toStdString(), tag, values_, markerGap(), text))
                drawText(text, itemPoints(label), area);
        } else if (auto *view = qobject_cast<QAbstractItemView *>(item)) {
            // The table entry is looked up by the item's tag, or by the view's object name when
            // there is no tag; missing or null entries are skipped.
            const std::string key = tag.empty() ? view->objectName().toStdString() : tag;
            if (!values_)
                continue;
            auto it = values_->tables.find(key);
            if (it != values_->tables.end() && it->second)
                drawTable(*it->second, itemPoints(view), area);
        }
    }
}

} // namespace tal
