// The print job of the result windows: a print layout of "TalPrintDictionary" whose text
// items carry placeholders (a percent sign, a key, a percent sign) and column markers ("%#%"),
// filled from the window's values and drawn item after item onto pages, with tables that
// break across pages under repeated headings.
#pragma once

#include "platform/kit/Notices.h"
#include "tal/widgets/SmFileChooser.h"
#include "tal/widgets/TalPrinter.h"

#include <map>
#include <string>
#include <vector>

namespace tal {

// A table as the printer reads it: headings (lines split at line ends), widths in screen
// pixels, justification (0 left, 1 right, other values centred) and cell texts.
class PrintTable {
public:
    virtual ~PrintTable() = default;
    virtual int printColumnCount() const = 0;
    virtual int printRowCount() const = 0;
    virtual std::string printHeading(int column) const = 0;
    virtual int printJustify(int column) const = 0;
    virtual std::string printCell(int row, int column) const = 0;
};

// The value dictionary a window hands to the printer: texts by key, and the window's live
// tables by the name of the layout's table item.
struct SummaryValues {
    std::map<std::string, std::string> texts;
    std::map<std::string, const PrintTable *> tables;
};

// The number of non-empty pieces of the text between line ends ("\n" or "\r"), at least 1.
int countTextLines(const std::string &text);

// The text's lines: split at "\n", with every "\r" left out.
std::vector<std::string> splitLines(const std::string &text);

// A screen font of that many pixels as printer points on a display of that resolution: the
// whole part of pixels / dpi x 72, plus one only when the fraction is above one half.
int printerPoints(double pixels, double dotsPerInch);

class SummaryPrinter : public QorPrinter {
public:
    // The layout of that name in "TalPrintDictionary".
    explicit SummaryPrinter(const std::string &layoutName);
    SummaryPrinter(const std::string &dictionary, const std::string &layoutName);

    void setValues(const SummaryValues *values) { values_ = values; }
    // Not read by the printer; kept for the callers that set it.
    int spare = 0;

    // The text of a layout item with the values put in: tagged items without an entry for
    // their tag are not printed (false). Column markers become blanks so that the text after
    // each starts in the column of the rightmost marker plus the alignment gap.
    static bool substituteValues(const std::string &text, const std::string &tag,
                                 const SummaryValues *values, int gap, std::string &out);

    // Pages printed by the last job.
    int pageCount() const { return page_; }

protected:
    void printPages(int setting) override;

    struct Area {
        double left, bottom, width, top; // millimetres; top is the next line's upper edge
    };
    struct Metrics {
        double charWidth;  // mm
        double lineHeight; // mm
    };
    // Selects the print font at that size and tells its measures.
    static Metrics selectFont(int points);
    // Draws a line of text with its upper edge at top; justify 0 from x, 1 centred on x,
    // 2 ending at x.
    static void drawAt(const std::string &text, double x, double top, int justify);

    // The blanks between the longest text before a column marker and the text after it.
    virtual int markerGap() const { return firstSetting; }
    // Draws the table from the area's top, beginning pages as it needs them; the area's top
    // ends below the table.
    virtual void drawTable(const PrintTable &table, int points, Area &area);
    // Begins the next page (labelled from the second on).
    void newPage();
    // The width of every column: its widest text and a character on either side.
    static std::vector<double> naturalWidths(const PrintTable &table, const Metrics &m);

    double printX_ = 0, printY_ = 0, printW_ = 0, printH_ = 0;

private:
    void pageLabel();
    void drawText(const std::string &text, int points, Area &area);

    std::string dictionary_;
    std::string layout_;
    const SummaryValues *values_ = nullptr;
    int page_ = 0;
};

} // namespace tal
