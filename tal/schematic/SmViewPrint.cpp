// Printing the schematic view through the graphics kit: header, map layers, links, elements
// and names, in the order the view draws them.
#include "tal/schematic/SmViewPrint.h"

#include "platform/draw/Agx.h"
#include "platform/kit/Resources.h"
#include "tal/core/KindCodes.h"
#include "tal/schematic/SmDomain.h"
#include "tal/schematic/SmGlyph.h"
#include "tal/schematic/SmLinkGlyph.h"
#include "tal/schematic/SmMapLayer.h"
#include "tal/schematic/SmView.h"

#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace tal {

namespace {

using namespace plat::agx;

// One point is 25.4/72 mm, about 0.3528 mm; every canvas unit is printed as one point before
// scaling.
constexpr double kMmPerPoint = 25.4 / 72.0;
constexpr double kCapHeight = 0.72;
// Point size of the header text.
constexpr double kHeaderPoints = 11.0;

// Maps canvas units onto the page (millimetres, y upwards) and gives the kit its colours.
class Page {
public:
    // sx and sy are page points per canvas unit, stored as millimetres per unit. For example, sx 1
    // gives about 0.3528 mm per unit.
    Page(const QRect &view, double left, double top, double sx, double sy)
        : view_(view), left_(left), top_(top), sx_(sx * kMmPerPoint), sy_(sy * kMmPerPoint) {}

    float x(double cx) const { return static_cast<float>(left_ + (cx - view_.x()) * sx_); }
    // Page y grows upwards while canvas y grows downwards, so the offset is subtracted from the
    // top. For example, 100 units below the view's top at sy 1 is about 35.3 mm under top.
    float y(double cy) const { return static_cast<float>(top_ - (cy - view_.y()) * sy_); }
    // Sizes use the smaller of the two scales, so line widths and text never grow with the
    // less-shrunk axis.
    double size(double units) const { return units * std::min(sx_, sy_); }

    // Each distinct RGB value is defined once in the kit, from index 30 upwards, and then reused
    // from the cache; alpha is not part of the key. For example, the first colour gets 30 and the
    // second 31.
    int colour(const QColor &c) {
        const QRgb key = c.rgb();
        auto it = colours_.find(key);
        if (it != colours_.end())
            return it->second;
        const int index = 30 + static_cast<int>(colours_.size());
        XuColor(index, c.red(), c.green(), c.blue());
        colours_[key] = index;
        return index;
    }

    void line(const std::vector<QPointF> &points, const QColor &c, double widthUnits, int style) {
        // Fewer than two points draw nothing.
        if (points.size() < 2)
            return;
        std::vector<float> xs, ys;
        for (const QPointF &p : points) {
            xs.push_back(x(p.x()));
            ys.push_back(y(p.y()));
        }
        XuLineStyle(style);
        // A negative width is in tenths of a millimetre.
        XuWidthColor(-std::max(1.0, size(widthUnits) * 10.0), colour(c));
        XuLineDraw(xs.data(), ys.data(), static_cast<int>(xs.size()));
        // The line style is set back to 0, so a dashed or styled line does not carry over into the
        // next call.
        XuLineStyle(0);
    }

    void fill(const QPainterPath &path, const QColor &c) {
        for (const QPolygonF &polygon : path.toFillPolygons()) {
            std::vector<float> xs, ys;
            for (const QPointF &p : polygon) {
                xs.push_back(x(p.x()));
                ys.push_back(y(p.y()));
            }
            // Each fill polygon is drawn on its own, and one with fewer than three vertices is
            // skipped.
            if (xs.size() >= 3)
                XuPolygonDraw(xs.data(), ys.data(), static_cast<int>(xs.size()), colour(c), 0, 0);
        }
    }

    void text(const std::string &text, const QRectF &box, double points, const QColor &c) {
        XuTextFont("Helvetica", kDefaultInt);
        // The height is the point size scaled to millimetres times kCapHeight, and never below 0.5
        // mm. For example, 9 pt at scale 1 gives about 2.29 mm.
        XuTextHeight(std::max(0.5, size(points) * kCapHeight));
        XuTextColor(colour(c), kDefaultInt);
        XuTextJustification(1, 2);
        // The text is placed at the centre of the glyph's box.
        XuTextDraw(text.c_str(), x(box.center().x()), y(box.center().y()));
    }

private:
    QRect view_;
    double left_, top_, sx_, sy_;
    std::map<QRgb, int> colours_;
};

QColor linkColour(const SmLinkGlyph *link, int style) {
    // The glyph's own colour is used only for a link in the kFromModel state printed in a style
    // other than images; every other link gets the arrow colour.
    if (link->state() != SmLinkGlyph::kFromModel || style == kStyleImages)
        return SmLinkGlyph::arrowColour();
    return link->colour();
}

void printObject(Page &page, GxObject *o, const SmView &view) {
    const int style = view.iconStyle();
    switch (o->domainObjectCode()) {
    case kCodeLink: {
        auto *l = static_cast<SmLinkGlyph *>(o);
        page.line({QPointF(l->upstreamEnd()), QPointF(l->downstreamEnd())}, linkColour(l, style),
                  1.0, l->kind() == SmLinkGlyph::kDiversion ? 2 : 0);
        break;
    }
    case kCodeElementGlyph: {
        auto *g = static_cast<SmGlyph *>(o);
        // A reach prints only as a line from its from-point to its anchor, 3 units wide.
        if (g->elementKind() == kElementReach) {
            auto *r = static_cast<SmReachGlyph *>(g);
            page.line({QPointF(r->fromPoint()), QPointF(r->anchor())}, SmReachGlyph::colour(), 3.0, 0);
            break;
        }
        auto *p = static_cast<SmPointGlyph *>(g);
        // In the names-only style a point element prints just its label, and only when names are
        // shown.
        if (style == kStyleNamesOnly) {
            if (view.showElementNames() && p->label())
                page.text(p->label()->text(), QRectF(p->bounds()),
                          p->label()->font().pointSizeF(), p->label()->colour());
            break;
        }
        // Images print as the normal icons they stand for.
        const QRect r = style == kStyleSmallIcons ? p->bounds()
                                                  : QRect(p->anchor() - QPoint(12, 12), QSize(24, 24));
        page.fill(SmPointGlyph::shapePath(g->elementKind(), r, style == kStyleSmallIcons),
                  p->look().colour);
        break;
    }
    case kCodeNameLabel: {
        auto *l = static_cast<SmLabelGlyph *>(o);
        if (!view.showElementNames())
            break;
        // In the names-only style the labels of point elements were already printed through their
        // glyphs, so they are skipped here to avoid printing them twice; reach labels still print.
        if (style == kStyleNamesOnly && l->owner() && l->owner()->elementKind() != kElementReach)
            break;
        page.text(l->text(), QRectF(l->bounds()), l->font().pointSizeF(), l->colour());
        break;
    }
    default:
        break;
    }
}

} // namespace

SmViewPrint::SmViewPrint(SmView *view, std::string project, std::string basin)
    : view_(view), project_(std::move(project)), basin_(std::move(basin)) {}

// Only the first "%Project%" and the first "%Basin%" are replaced; any later ones are copied as
// text. For example, "%Project%-%Project%" with project "P" gives "P-%Project%".
std::string SmViewPrint::headerText(const std::string &pattern, const std::string &project,
                                    const std::string &basin) {
    std::string out;
    bool projectDone = false, basinDone = false;
    for (std::size_t i = 0; i < pattern.size();) {
        if (!projectDone && pattern.compare(i, 9, "%Project%") == 0) {
            out += project;
            i += 9;
            projectDone = true;
        } else if (!basinDone && pattern.compare(i, 7, "%Basin%") == 0) {
            out += basin;
            i += 7;
            basinDone = true;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

// The view is only ever shrunk, never enlarged. When one side overflows, both sides take its
// factor, which keeps the shape; when both overflow, each keeps its own factor. For example, area
// 500×700 and view 1000×400 give 0.5 for both sides.
void SmViewPrint::fitScale(double areaWidth, double areaHeight, double viewWidth,
                           double viewHeight, double *sx, double *sy) {
    // A view side of zero or less gets the factor 1.
    double x = viewWidth > 0 ? areaWidth / viewWidth : 1.0;
    double y = viewHeight > 0 ? areaHeight / viewHeight : 1.0;
    if (x < 1.0 && y < 1.0) {
        // each side by its own factor
    } else if (x < 1.0) {
        y = x;
    } else if (y < 1.0) {
        x = y;
    } else {
        x = y = 1.0; // never enlarged
    }
    *sx = x;
    *sy = y;
}

// The page argument is not used, and printing throws when there is no view or domain.
void SmViewPrint::printPages(int) {
    SmDomain *domain = view_ ? view_->smDomain() : nullptr;
    if (!domain)
        throw std::runtime_error("There is no schematic to print.");
    // The header's pattern lies in the layout "SmViewPlot", which is never shown.
    std::string pattern = "Project: %Project%     Basin Model: %Basin%";
    {
        // The loaded layout is parented to host and freed at the end of the block; the built-in
        // pattern stays when the layout or its "HeaderText" label is missing.
        QWidget host;
        if (QWidget *form = plat::kit::loadLayout(QStringLiteral("SModel"), QStringLiteral("SmViewPlot"), &host))
            if (auto *label = form->findChild<QLabel *>(QStringLiteral("HeaderText")))
                pattern = label->text().toStdString();
    }
    const std::string header = headerText(pattern, project_, basin_);

    double ax = 0, ay = 0, aw = 0, ah = 0;
    printableAreaMm(&ax, &ay, &aw, &ah);
    // The header reserves 1.6 times its point height, about 6.2 mm, taken from the drawing height.
    const double headerHeight = header_ ? kHeaderPoints * kMmPerPoint * 1.6 : 0.0;
    const double drawHeight = ah - headerHeight;
    if (header_) {
        XuTextFont("Helvetica", kDefaultInt);
        XuTextHeight(kHeaderPoints * kMmPerPoint * kCapHeight);
        XuTextColor(1, kDefaultInt);
        XuTextJustification(1, 3);
        XuTextDraw(header.c_str(), ax + aw / 2, ay + ah);
    }

    // The part of the map the view shows, in canvas units (1 unit printed as 1 point).
    const QSize vs = view_->viewport()->size();
    printed_ = QRect(view_->origin(), vs);
    // The area is converted to points, so that the scale compares like units with the view's
    // canvas size.
    fitScale(aw / kMmPerPoint, drawHeight / kMmPerPoint, printed_.width(), printed_.height(),
             &sx_, &sy_);
    const double usedW = printed_.width() * sx_ * kMmPerPoint;
    const double usedH = printed_.height() * sy_ * kMmPerPoint;
    // The map is centred inside the printable area below the header; top is its upper edge in y-up
    // page coordinates.
    const double left = ax + (aw - usedW) / 2;
    const double top = ay + drawHeight - (drawHeight - usedH) / 2;
    Page page(printed_, left, top, sx_, sy_);

    // Background maps first, then the objects back to front.
    for (SmMapLayer *layer : domain->ownedObjects()) {
        const bool river = layer->kind() == MapGeo::kRiver;
        if (river ? !view_->showRiverMaps() : !view_->showBoundaryMaps())
            continue;
        const QColor c = river ? kitColour(34078, 52428, 64224) : kitColour(38010, 38010, 38010);
        for (std::size_t i = 0; i < layer->segments().size(); ++i) {
            std::vector<QPointF> points;
            for (const QPoint &p : layer->segments()[i])
                points.emplace_back(p);
            // A closed segment repeats its first point, so that the outline closes.
            if (layer->map().segments[i].closed && !points.empty())
                points.push_back(points.front());
            // Lines are 1 unit wide in small-icons style and 2 otherwise; rivers use line style 3.
            page.line(points, c, view_->iconStyle() == kStyleSmallIcons ? 1.0 : 2.0, river ? 3 : 0);
        }
    }
    std::vector<GxObject *> objects = domain->objects();
    // Objects are drawn in ascending stackOrder, so higher ones print on top; the stable sort
    // keeps the domain's order when stackOrder values are equal.
    std::stable_sort(objects.begin(), objects.end(), [](const GxObject *a, const GxObject *b) {
        return a->stackOrder() < b->stackOrder();
    });
    objectsDrawn_ = 0;
    for (GxObject *o : objects) {
        if (o->isHidden() || !o->bounds().intersects(printed_))
            continue;
        printObject(page, o, *view_);
        // Counts every visible object that overlaps the printed rectangle, including those for
        // which printObject draws nothing.
        ++objectsDrawn_;
    }
}

} // namespace tal
