/*
 * Reads a map file of boundary and river layers into polyline segments, keeps one box around all
 * their points, and computes a basin's drawing box widened by that map. getMap reads the file
 * lazily, only once and only when it lies inside the project directory. A read that keeps at least
 * one layer refreshes the map box and, once setBasin has named a basin, tells that basin's
 * observers the combined box through notifyExtentsChanged. basinExtents can itself trigger the
 * read, so the map and the basin share the loaded flag and the layer list.
 */
#include "tal/basin/BasinMap.h"

#include "tal/basin/BasinFile.h"
#include "tal/basin/BasinManager.h"
#include "tal/core/FilePaths.h"
#include "tal/core/Messages.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tal {

namespace {

// An empty word gives 0, and strtod gives 0 for text that holds no number, so a point line with a
// single word gets y = 0.
double wordNumber(const std::string &word) {
    return word.empty() ? 0.0 : std::strtod(word.c_str(), nullptr);
}

// The box is ordered min x, min y, max x, max y; each call grows it just enough to hold the point.
void widen(std::array<double, 4> &box, double x, double y) {
    box[0] = std::min(box[0], x);
    box[1] = std::min(box[1], y);
    box[2] = std::max(box[2], x);
    box[3] = std::max(box[3], y);
}

} // namespace

// Seeds the box from the first point, so no sentinel is needed; returns false and leaves the box
// untouched when no segment has a point.
bool MapGeo::boundingBox(std::array<double, 4> &box) const {
    bool any = false;
    for (const MapSegment &segment : segments)
        for (const auto &[x, y] : segment.points) {
            if (!any)
                box = {x, y, x, y};
            else
                widen(box, x, y);
            any = true;
        }
    return any;
}

int BasinMap::readMapFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        postMessage1("Unable to open map file: %s", path, kSeverityNote, kMessageNotice);
        return -1;
    }
    layers_.clear();
    loaded_ = 0;
    bool haveLayer = false;
    MapGeo layer(MapGeo::kBoundary);
    bool haveSegment = false;
    MapSegment segment(0);

    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first, second, third;
        words >> first >> second >> third;
        // Blank lines and lines whose first word is "//" are skipped.
        if (first.empty() || first == "//")
            continue;
        if (first == "MapGeo:") {
            int kind;
            if (second == "BoundaryMap")
                kind = MapGeo::kBoundary;
            else if (second == "RiverMap")
                kind = MapGeo::kRiver;
            else {
                postMessage1("Unrecognized map file: %s", path, kSeverityNote, kMessageNotice);
                return -1;
            }
            // A new layer header closes the open segment and layer; a layer is pushed here even
            // when it has no segments.
            if (haveLayer) {
                if (haveSegment)
                    layer.segments.push_back(std::move(segment));
                layers_.push_back(std::move(layer));
            }
            layer = MapGeo(kind);
            haveLayer = true;
            haveSegment = false;
        } else if (first == "MapSegment:") {
            // A segment header before any layer header, or one whose kind is neither closed nor
            // open, ends the read; what was parsed is kept and 0 is still returned.
            if (!haveLayer || (second != "closed" && second != "open"))
                break;
            if (haveSegment)
                layer.segments.push_back(std::move(segment));
            segment = MapSegment(second == "closed" ? 1 : 0);
            segment.name = third;
            haveSegment = true;
        } else {
            // A point line before any segment header ends the read in the same way.
            if (!haveSegment)
                break;
            segment.points.emplace_back(wordNumber(first), wordNumber(second));
        }
    }
    // The last layer is kept, and the map marked loaded, only when it has segments. loaded_ is set
    // before updateMapExtents, so basinExtents sees the map as loaded and does not read it again.
    if (haveLayer) {
        if (haveSegment)
            layer.segments.push_back(std::move(segment));
        if (!layer.segments.empty()) {
            layers_.push_back(std::move(layer));
            loaded_ = 1;
            updateMapExtents();
        }
    }
    return 0;
}

// extents_ is left unchanged when no layer has a point.
void BasinMap::updateExtents() {
    bool any = false;
    for (const MapGeo &layer : layers_) {
        std::array<double, 4> box{};
        if (!layer.boundingBox(box))
            continue;
        if (!any)
            extents_ = box;
        else {
            widen(extents_, box[0], box[1]);
            widen(extents_, box[2], box[3]);
        }
        any = true;
    }
}

void BasinMap::setBasin(BasinManager *basin, const std::string &projectDirectory) {
    basin_ = basin;
    directory_ = projectDirectory;
}

void BasinMap::updateMapExtents() {
    updateExtents();
    if (!basin_)
        return;
    const std::array<double, 4> box = basinExtents(*basin_, *this, directory_);
    basin_->notifyExtentsChanged(box[0], box[1], box[2], box[3]);
}

const std::vector<MapGeo> &BasinMap::getMap(const std::string &directory,
                                            const std::string &fileName) {
    // A file name outside the project directory is refused with an error notice, and the current
    // layers are returned.
    if (!loaded_ && !fileName.empty()) {
        if (isInsideDirectory(fileName))
            readMapFile(joinPath(directory, fileName));
        else
            postMessage1("The map file, %s, is not inside the project directory; it is not used",
                         fileName, kSeverityError, kMessageNotice);
    }
    return layers_;
}

std::array<double, 4> basinExtents(BasinManager &basin, BasinMap &map,
                                   const std::string &projectDirectory) {
    if (!map.isLoaded() && !basin.mapFileName().empty())
        map.getMap(projectDirectory, basin.mapFileName());
    const std::vector<HydrologicElement *> elements = basin.getElements();
    const bool haveMap = !map.layers().empty();
    // With no elements the result is the map box, or a default square from 0 to 1000.
    if (elements.empty())
        return haveMap ? map.extents() : std::array<double, 4>{0.0, 0.0, 1000.0, 1000.0};

    const SchematicLocation &first = elements.front()->location();
    std::array<double, 4> box{first.canvasX(), first.canvasY(), first.canvasX(),
                              first.canvasY()};
    // A lone element at (200, 300) is padded by 500 on each side, giving (-300, -200, 700, 800).
    if (elements.size() == 1)
        box = {box[0] - 500.0, box[1] - 500.0, box[2] + 500.0, box[3] + 500.0};
    for (HydrologicElement *element : elements) {
        const SchematicLocation &at = element->location();
        widen(box, at.canvasX(), at.canvasY());
        // An element's from point counts only when its x is nonzero.
        if (at.fromCanvasX() != 0.0)
            widen(box, at.fromCanvasX(), at.fromCanvasY());
    }
    // Adds a margin of a tenth of the span on each side, so an x span from 0 to 1000 becomes -100
    // to 1100.
    const double dx = (box[2] - box[0]) / 10.0;
    const double dy = (box[3] - box[1]) / 10.0;
    box = {box[0] - dx, box[1] - dy, box[2] + dx, box[3] + dy};
    // A span that is still zero, as when every element shares one x, is padded by 500 on each
    // side.
    if (box[2] - box[0] == 0.0) {
        box[0] -= 500.0;
        box[2] += 500.0;
    }
    if (box[3] - box[1] == 0.0) {
        box[1] -= 500.0;
        box[3] += 500.0;
    }
    // The map box widens the result last and gets no margin.
    if (haveMap) {
        widen(box, map.extents()[0], map.extents()[1]);
        widen(box, map.extents()[2], map.extents()[3]);
    }
    return box;
}

} // namespace tal
