// Prints the schematic view on one page: a header naming the project and the basin model, and
// under it the part of the map the view shows, scaled down to fit (never enlarged). The page
// goes to the printer or file of the program's printer chooser.
#pragma once

#include "platform/kit/Notices.h"
#include "tal/widgets/SmFileChooser.h"
#include "tal/widgets/TalPrinter.h"

#include <QRect>

#include <string>

namespace tal {

class SmView;

class SmViewPrint : public QorPrinter {
public:
    SmViewPrint(SmView *view, std::string project, std::string basin);

    // The header: the first "%Project%" and "%Basin%" of the pattern filled in one pass, so a
    // name that itself holds a placeholder is printed as it is.
    static std::string headerText(const std::string &pattern, const std::string &project,
                                  const std::string &basin);
    // The factors that bring a view of the given size into the area: a side that fits keeps
    // factor 1; when only one side is too large both take its factor; when both are, each
    // takes its own.
    static void fitScale(double areaWidth, double areaHeight, double viewWidth,
                         double viewHeight, double *sx, double *sy);
    // Without the header the map takes the whole printable area.
    void setHeader(bool on) { header_ = on; }
    // What the last print drew: the view's rectangle, in canvas units, and the factors.
    QRect printedView() const { return printed_; }
    double scaleX() const { return sx_; }
    double scaleY() const { return sy_; }
    int objectsDrawn() const { return objectsDrawn_; }

protected:
    void printPages(int setting) override;

private:
    SmView *view_;
    std::string project_;
    std::string basin_;
    QRect printed_;
    double sx_ = 1.0;
    double sy_ = 1.0;
    int objectsDrawn_ = 0;
    bool header_ = true;
};

} // namespace tal
