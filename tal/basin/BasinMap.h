// The background map of a basin model: boundary and river polylines read from its map file.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace tal {

class BasinManager;

struct MapSegment {
    explicit MapSegment(int closedFlag) : closed(closedFlag) { points.reserve(64); }
    int closed = 0;
    std::string name;
    std::vector<std::pair<double, double>> points;
};

struct MapGeo {
    static constexpr int kBoundary = 0;
    static constexpr int kRiver = 1;
    explicit MapGeo(int layerKind) : kind(layerKind) { segments.reserve(64); }
    // Minimum x, minimum y, maximum x, maximum y over every point; false without points.
    bool boundingBox(std::array<double, 4> &box) const;
    int kind = kBoundary;
    std::vector<MapSegment> segments;
};

// The map a basin model draws behind its elements. Lines of the file may be of any length.
class BasinMap {
public:
    // 0, or -1 with a note when the file cannot be opened or names a layer kind it does not
    // know. Layers read before a stop stay.
    int readMapFile(const std::string &path);
    // Reads the named file from the directory when the map is not loaded and a name is given;
    // a name that leads outside the directory is refused with an error notice. The layers, in
    // every case.
    const std::vector<MapGeo> &getMap(const std::string &directory, const std::string &fileName);
    // Forgets the loaded state, so the next getMap reads the file again.
    void setNotLoaded() { loaded_ = 0; }
    int isLoaded() const { return loaded_; }
    const std::vector<MapGeo> &layers() const { return layers_; }
    // The union of the layers' boxes; unchanged without layers.
    void updateExtents();
    // The basin model whose observers hear of new extents, and its project directory (from
    // which the map file is read); null for none.
    void setBasin(BasinManager *basin, const std::string &projectDirectory);
    // The map's extents anew; then the box of elements and map goes to every observer of the
    // basin model as extentsChanged. A successful read of the map file does this too.
    void updateMapExtents();
    const std::array<double, 4> &extents() const { return extents_; }

private:
    std::vector<MapGeo> layers_;
    int loaded_ = 0;
    std::array<double, 4> extents_{0.0, 0.0, 0.0, 0.0};
    BasinManager *basin_ = nullptr;
    std::string directory_;
};

// The box that fits the basin's elements and its map (minimum x, minimum y, maximum x,
// maximum y); reads the map first when it is named and not loaded.
std::array<double, 4> basinExtents(BasinManager &basin, BasinMap &map,
                                   const std::string &projectDirectory);

} // namespace tal
