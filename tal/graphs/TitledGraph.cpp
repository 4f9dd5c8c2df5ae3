// Titled graphs: the title block with program mark, legend and header lines.
#include "tal/graphs/TitledGraph.h"

#include "platform/draw/Agx.h"
#include "tal/graphs/AgxHelpers.h"
#include "tal/graphs/GraphCurve.h"
#include "tal/graphs/GraphLegend.h"

#include <algorithm>
#include <cmath>

namespace tal {

using namespace plat::agx;

namespace {
// Text that never fits stops shrinking here: a box with no room (or a measure that does not
// follow the height) must not keep the loop going.
constexpr double kSmallestText = 0.05;   // mm
// Ends the loop even when the measured width never falls, for instance when the box query fails.
constexpr int kMostShrinks = 200;

// Width under the kit's current text settings from corners 0 and 2; 0 when the query fails, so
// such text counts as fitting.
double textBoxWidth(const std::string& text) {
    double xs[4], ys[4];
    if (XuTextBoxQuery(text.c_str(), 0, 0, xs, ys) != kAgxOk) return 0.0;
    return std::fabs(xs[2] - xs[0]);
}

// Shrinks the current text height by tenths until the text is at most `room` wide, but not
// below `floor`.
double shrinkToFit(const std::string& text, double height, double room, double floor = kSmallestText) {
    // The kit's height is reset each round, so the box query measures the new height, and the kit
    // is left at the returned one. Example: width 1.3 at height 1 with room 1.0 gives 1.17 at 0.9,
    // 1.053 at 0.81 and 0.948 at 0.729, which is returned. When height × 0.9 is already below the
    // floor, nothing shrinks.
    XuTextHeight(height);
    for (int i = 0; i < kMostShrinks && height * 0.9 >= floor && height > kSmallestText && textBoxWidth(text) > room;
         ++i) {
        height *= 0.9;
        XuTextHeight(height);
    }
    return height;
}

// The title block's share of the graph's height: a tenth, or more when a tenth cannot hold
// three rows of readable text (a small window), at most a quarter.
constexpr double kTitleRowsOfText = 5.6;   // three rows with their spacing, in text heights
// With a readable height of 2 mm: a 100 mm graph gives 5.6 × 2 / 100 = 0.112, a 300 mm graph is
// raised to 0.1, and a 40 mm graph (0.28) is capped at 0.25. A zero, negative or NaN height gives
// 0.1.
double titleShare(double graphHeight) {
    if (!(graphHeight > 0)) return 0.1;
    return std::clamp(kTitleRowsOfText * readableTextHeight() / graphHeight, 0.1, 0.25);
}
}  // namespace

TitledGraph::TitledGraph(int rows, int columns, GraphPage* page) : GenGraph(rows, columns, page) {
    // The location line's "NO LOC NAME" is what draw tests to choose between the three header
    // lines and the centred text; a setHeader call replaces it.
    text1_.text = "NONE";
    runLine_.text = runPrefix_ + "NO RUN NAME";
    timeLine_.text = timePrefix_ + "NO RUN TIME";
    locationLine_.text = basinPrefix_ + "NO LOC NAME";
}

int TitledGraph::initialize() {
    // Guarded twice, here and by titleLaidOut_ in layoutTitle, so the base setup and the layout
    // run once.
    if (!initialised_) {
        GenGraph::initialize();
        layoutTitle();
    }
    return 0;
}

void TitledGraph::setHeader(const std::string& location, const std::string& runName, const std::string& runTime) {
    locationLine_.text = basinPrefix_ + location;
    runLine_.text = runPrefix_ + runName;
    timeLine_.text = timePrefix_ + runTime;
}

void TitledGraph::addCurveLegend(GraphCurve* curve) {
    if (!curve) return;
    if (GraphLegend* l = curve->legend()) legends_.push_back(l);
}

void TitledGraph::addLegend(GraphLegend* legend) {
    if (legend) legends_.push_back(legend);
}

// The unique_ptr in textLegends_ keeps each text legend alive, and legends_ holds the same pointer
// beside the caller's legends so drawLegend treats both alike.
void TitledGraph::addTextLegend(const std::string& text) {
    auto legend = std::make_unique<GraphLegend>();
    legend->label.text = text;
    legends_.push_back(legend.get());
    textLegends_.push_back(std::move(legend));
}

void TitledGraph::layoutTitle() {
    if (titleLaidOut_) return;
    titleLaidOut_ = 1;
    // These first boxes assume a 0.1 share; placeTitleBoxes replaces them on every draw.
    markBox_ = Viewport(0.0, 0.0, 0.1, 0.1);
    legendBox_ = Viewport(0.1, 0.0, 0.6, 0.1);
    infoBox_ = Viewport(0.7, 0.0, 0.3, 0.1);
    markSeparator_.setEnds(GraphPoint(0.1, 0.0), GraphPoint(0.1, 0.1));
    legendSeparator_.setEnds(GraphPoint(0.7, 0.0), GraphPoint(0.7, 0.1));
    topEdge_.setEnds(GraphPoint(0.0, 0.1), GraphPoint(1.0, 0.1));
    // Two three-point frames in unit coordinates, one along the left and top edges and one along
    // the right and bottom, so the second can take its own colour.
    frameA_.addPoint(0, 0), frameA_.addPoint(0, 1), frameA_.addPoint(1, 1);
    frameB_.addPoint(1, 1), frameB_.addPoint(1, 0), frameB_.addPoint(0, 0);
    for (GraphLine* l : {&markSeparator_, &legendSeparator_, &topEdge_, &frameA_, &frameB_}) {
        l->setWidthFactor(0.0002);
        l->setLineColour(frameColour_);
    }
    frameB_.setLineColour(33);
    // The mark's text holds a '~', which drawMark registers with XuTextEscChar before drawing and
    // clears afterwards.
    mark_ = GraphText("QOR~TAL", GraphPoint(0.05, 0.05), 1.0);
    mark_.setFont("TRIP");
    mark_.colour = 2;
    mark_.frameColour = 2;
    mark_.horizontal = 1;
    mark_.vertical = 7;
    mark_.spacingMode = 1;
    for (GraphText* t : {&runLine_, &timeLine_, &locationLine_, &centred_}) {
        t->colour = 32;
        t->frameColour = 32;
        t->spacingMode = 1;
        t->horizontal = 0;
        t->vertical = 6;
    }
    centred_.horizontal = 1;
}

void TitledGraph::drawMark(const Viewport& v) {
    XuTextBoldness(0);
    // Height in millimetres: with a 200 mm viewport and a 0.1 mark box, H = 10 and h = 5.56, then
    // shrunk to 95% of the box width.
    double H = v.height * markBox_.height * 0.5;
    double h = H * 5.0 / 9.0;
    mark_.setHeight(h);
    mark_.apply();
    XuTextEscChar(-9, "~");
    XuTextMultilineOptions(1, -0.1);
    XuTextSpacingFac(-0.4);
    // Box widths are in the graph's units (fractions of its width).
    h = shrinkToFit(mark_.text, h, 0.95 * markBox_.width);
    markHeight_ = h;
    // Both lines centred in the box, whatever the justification puts above or below the
    // anchor.
    double xs[4], ys[4];
    double middle = 0.0;
    if (XuTextBoxQuery(mark_.text.c_str(), 0, 0, xs, ys) == kAgxOk) middle = (ys[0] + ys[2]) / 2;
    // Subtracting the middle of the text box from the anchor centres the lines vertically,
    // whatever the justification.
    XuTextDraw(mark_.text.c_str(), markBox_.width / 2, markBox_.height / 2 - middle);
    // Spacing and escape character are reset so later text is not affected.
    XuTextSpacingFac(0);
    XuTextEscChar(-9, "");
}

void TitledGraph::drawHeaderLines(const Viewport& v) {
    runLine_.apply();
    const GraphText* lines[3] = {&locationLine_, &runLine_, &timeLine_};
    const std::string* longest = &runLine_.text;
    double widest = -1;
    // All three lines are measured at height 1 with the run line's settings; only the widest is
    // fitted, and all three are then drawn at its height so they match.
    XuTextHeight(1.0);
    for (const GraphText* t : lines) {
        double w = textBoxWidth(t->text);
        if (w > widest) widest = w, longest = &t->text;
    }
    const double readable = readableTextHeight();
    // Starts at 15% of the info box height, or the readable height if larger, and never goes below
    // readable; starting at the readable height means no shrinking.
    double h = shrinkToFit(*longest, std::max(v.height * infoBox_.height * 0.15, readable), 0.9 * infoBox_.width, readable);
    headerHeight_ = h;
    XuTextSpacingFac(-0.2);
    double x = infoBox_.x + 0.01;
    // The three lines sit at 11/14, 1/2 and 3/14 of the info box height.
    double ys[3] = {infoBox_.y + infoBox_.height * 11.0 / 14.0, infoBox_.y + infoBox_.height / 2,
                    infoBox_.y + infoBox_.height * 3.0 / 14.0};
    for (int i = 0; i < 3; ++i) {
        lines[i]->apply();
        XuTextHeight(h);
        XuTextDraw(lines[i]->text.c_str(), x, ys[i]);
    }
    XuTextSpacingFac(0);
}

void TitledGraph::drawCentredText(const Viewport& v) {
    if (centred_.text.empty()) return;
    centred_.apply();
    XuTextBoldness(0);
    const double readable = readableTextHeight();
    // Same fitting as the header lines, starting from a third of the info box height.
    double h = shrinkToFit(centred_.text, std::max(v.height * infoBox_.height * 0.33, readable), 0.9 * infoBox_.width,
                           readable);
    headerHeight_ = h;
    XuTextDraw(centred_.text.c_str(), infoBox_.x + infoBox_.width / 2, infoBox_.y + infoBox_.height / 2);
}

void TitledGraph::drawLegend(const Viewport& v) {
    legendBoxes_.clear();
    legendColumns_ = 0;
    if (legends_.empty()) return;
    int count = static_cast<int>(legends_.size());
    GraphLegend* longest = legends_.front();
    // The widest legend is guessed from the length of its curve's legend text; legends without a
    // curve count as empty.
    for (GraphLegend* l : legends_)
        if (l->curve() && l->curve()->legendText().size() > (longest->curve() ? longest->curve()->legendText().size() : 0))
            longest = l;
    // The legend box in millimetres, narrowed by 5 per cent on each side.
    double bw = legendBox_.width * v.width, bx = v.x + legendBox_.x * v.width + 0.05 * bw;
    bw *= 0.9;
    double by = v.y + legendBox_.y * v.height, bh = legendBox_.height * v.height;
    // Up to 3 legends take one column, up to 6 two, more three; only the first 9 are drawn, each
    // column filled top to bottom in three rows.
    int columns = count <= 3 ? 1 : count <= 6 ? 2 : 3;
    legendColumns_ = columns;
    double cw = bw / columns;
    // Legend boxes are in millimetres; world units are restored at the end.
    XuViewMM();
    if (longest->curve()) longest->label.text = longest->curve()->legendText();
    double h = longest->fitText(Viewport(bx, by, cw, bh));
    double cap = infoBox_.height * v.height / (count == 1 ? 4.0 : count == 2 ? 5.0 : 6.0);
    // The height fitted to one column cell is capped by the box height split by count, by
    // maxLegendHeight_, scaled by 0.8 and kept at least readable.
    h = std::max(std::min({h, cap, maxLegendHeight_}) * 0.8, readableTextHeight());
    for (GraphLegend* l : legends_) {
        l->label.setHeight(h);
        l->label.spacingMode = 1;
    }
    XuTextSpacingFac(-0.2);
    const Viewport rows[3] = {Viewport(0.0, 0.66, 1.0, 0.33), Viewport(0.0, 0.33, 1.0, 0.33),
                              Viewport(0.0, 0.0, 1.0, 0.33)};
    int shown = std::min(count, 9);
    int remainder = shown % 3;
    for (int i = 0; i < shown; ++i) {
        int column = i / 3, row = i % 3;
        Viewport cell = Viewport(bx + column * cw, by, cw, bh);
        Viewport at = cell.compose(rows[row]);
        bool lastColumn = column == columns - 1;
        // Only a single column is respread: one legend fills the whole cell and two share it in
        // halves; a short last column of several just leaves rows empty.
        if (lastColumn && remainder != 0) {
            if (remainder == 1 && columns == 1) at = cell;
            else if (remainder == 2 && columns == 1)
                at = cell.compose(row == 0 ? Viewport(0.0, 0.5, 1.0, 0.5) : Viewport(0.0, 0.0, 1.0, 0.5));
        }
        legends_[static_cast<size_t>(i)]->draw(at);
        legendBoxes_.push_back(at);
    }
    XuTextSpacingFac(0);
    XuViewWorld();
}

void TitledGraph::placeTitleBoxes(double share) {
    // The header lines take the width they need at the readable size (a third of the graph
    // at least, a half at most); the legend the rest beside the mark.
    const bool headerLines = locationLine_.text.find("NO LOC NAME") == std::string::npos;
    std::vector<const GraphText*> lines = {&centred_};
    if (headerLines) lines = {&locationLine_, &runLine_, &timeLine_};
    runLine_.apply();
    XuTextSpacingFac(0);
    XuTextHeight(readableTextHeight());
    double widest = 0;
    for (const GraphText* t : lines) widest = std::max(widest, textBoxWidth(t->text));
    // Example: a widest line of 0.36 of the graph width gives 0.36 / 0.9 + 0.02 = 0.42, leaving
    // 0.9 - 0.42 = 0.48 for the legend.
    const double info = std::clamp(widest / 0.9 + 0.02, 0.3, 0.5);
    markBox_ = Viewport(0.0, 0.0, 0.1, share);
    legendBox_ = Viewport(0.1, 0.0, 0.9 - info, share);
    infoBox_ = Viewport(1.0 - info, 0.0, info, share);
    markSeparator_.setEnds(GraphPoint(0.1, 0.0), GraphPoint(0.1, share));
    legendSeparator_.setEnds(GraphPoint(1.0 - info, 0.0), GraphPoint(1.0 - info, share));
    topEdge_.setEnds(GraphPoint(0.0, share), GraphPoint(1.0, share));
}

int TitledGraph::draw(const Viewport& v) {
    if (!initialised_) initialize();
    // The graph gets the viewport less the title's share, offset by that share; the title is then
    // drawn in unit coordinates over the whole viewport within its own band, between a push and a
    // pop of the view state.
    const double share = titleShare(v.height);
    Viewport area(static_cast<double>(v.x), v.y + share * v.height, static_cast<double>(v.width), (1.0 - share) * v.height);
    GenGraph::draw(area);
    pushViewState();
    setUnitView(v);
    XuViewWorld();
    placeTitleBoxes(share);
    if (background_ != 34) XuRectangleDraw(0, 0, 1, 1, background_, 0, 0);
    // Line width follows the text scale, 100 when unset and at most 500.
    double width = 0.0002 * std::min(textScale_ == kMissingValue ? 100.0 : textScale_, 500.0);
    XuClip(0);
    for (GraphLine* l : {&markSeparator_, &legendSeparator_, &topEdge_, &frameA_, &frameB_}) {
        l->setLineWidth(width);
        l->render();
    }
    drawMark(v);
    if (locationLine_.text.find("NO LOC NAME") == std::string::npos) drawHeaderLines(v);
    else drawCentredText(v);
    drawLegend(v);
    popViewState();
    // Records the area the graph itself was drawn in, without the title band.
    drawViewport_ = area;
    return 0;
}

}  // namespace tal
