// Background map layers on the schematic canvas.
#include "tal/schematic/SmMapLayer.h"

#include "tal/schematic/SmGlyph.h"
#include "tal/schematic/TalDomain.h"

#include <QPainter>

namespace tal {

// The constructor converts the map right away, so segments() is filled before the first draw.
SmMapLayer::SmMapLayer(TalDomain *domain, const MapGeo &map) : domain_(domain), map_(map) {
    refresh();
}

// The canvas points are rebuilt from scratch, one vector per map segment and in the same order.
// This keeps index i of points_ matched to map_.segments[i], which draw relies on for the closed
// flag.
void SmMapLayer::refresh() {
    points_.clear();
    points_.reserve(map_.segments.size());
    for (const MapSegment &segment : map_.segments) {
        std::vector<QPoint> points;
        points.reserve(segment.points.size());
        for (const auto &[x, y] : segment.points)
            points.push_back(domain_->toCanvas(x, y));
        points_.push_back(std::move(points));
    }
}

void SmMapLayer::draw(QPainter &painter, int lineWidth) {
    painter.save();
    QPen pen;
    // Any lineWidth of 1 or less gives a 1-pixel pen, and anything larger gives 2 pixels.
    pen.setWidthF(lineWidth <= 1 ? 1.0 : 2.0);
    if (map_.kind == MapGeo::kRiver) {
        pen.setColor(kitColour(34078, 52428, 64224));
        // Qt measures dash patterns in pen widths, so dividing by the width keeps the dashes fixed
        // in pixels. At width 2 the pattern is 6, 1, 1.5 and 1 widths, which is 12, 2, 3 and 2
        // pixels.
        pen.setDashPattern({12.0 / pen.widthF(), 2.0 / pen.widthF(), 3.0 / pen.widthF(),
                            2.0 / pen.widthF()});
    } else {
        pen.setColor(kitColour(38010, 38010, 38010));
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const std::vector<QPoint> &points = points_[i];
        // A segment with fewer than two points cannot form a line and is skipped.
        if (points.size() < 2)
            continue;
        QPolygon line(static_cast<int>(points.size()));
        for (std::size_t j = 0; j < points.size(); ++j)
            line[static_cast<int>(j)] = points[j];
        if (map_.segments[i].closed)
            painter.drawPolygon(line);
        else
            painter.drawPolyline(line);
    }
    // Restoring the painter keeps this pen and the empty brush from reaching anything drawn after
    // the map.
    painter.restore();
}

} // namespace tal
