// A background map of the basin model on the schematic canvas: the map's polylines converted
// to canvas units, drawn behind the glyphs (boundaries grey, rivers dashed light blue).
#pragma once

#include "tal/basin/BasinMap.h"
#include "tal/widgets/GxCanvas.h"

#include <vector>

namespace tal {

class TalDomain;

class SmMapLayer : public DomainMapLayer {
public:
    SmMapLayer(TalDomain *domain, const MapGeo &map);
    int kind() const override { return map_.kind; }
    // lineWidth: 1 in the small-icon style, 2 otherwise.
    void draw(QPainter &painter, int lineWidth) override;
    // After the domain's transform changed.
    void refresh();
    const MapGeo &map() const { return map_; }
    // The canvas points of each segment, in the segments' order.
    const std::vector<std::vector<QPoint>> &segments() const { return points_; }

private:
    TalDomain *domain_;
    MapGeo map_;
    std::vector<std::vector<QPoint>> points_;
};

} // namespace tal
