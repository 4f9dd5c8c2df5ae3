// The background map file: layers, segments and points, where reading stops, and the box that
// fits elements and map.
#include "tal/basin/BasinManager.h"
#include "tal/basin/BasinMap.h"

#include "BasinTestSupport.h"

#include <fstream>

namespace {

using namespace tal;
using basintest::BasinTest;

class BasinMapTest : public BasinTest {
protected:
    std::string write(const std::string &text, const std::string &name = "b.map") {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    bool noticeHas(const std::string &text) {
        for (const auto &notice : sink_->notices())
            if (notice.text.find(text) != std::string::npos)
                return true;
        return false;
    }
    BasinMap map;
};

TEST_F(BasinMapTest, ReadsLayersSegmentsAndPoints) {
    const std::string path =
        write("// rivers\nMapGeo: RiverMap\n\nMapSegment: open Creek\n1 2\n\t3.5e1 -4\n5 x\n"
              "MapGeo: BoundaryMap\nMapSegment: closed\n0 0\n10 0\n10 10\n");
    ASSERT_EQ(map.readMapFile(path), 0);
    ASSERT_EQ(map.layers().size(), 2u);
    const MapGeo &river = map.layers()[0];
    EXPECT_EQ(river.kind, MapGeo::kRiver);
    ASSERT_EQ(river.segments.size(), 1u);
    EXPECT_EQ(river.segments[0].closed, 0);
    EXPECT_EQ(river.segments[0].name, "Creek");
    ASSERT_EQ(river.segments[0].points.size(), 3u);
    EXPECT_DOUBLE_EQ(river.segments[0].points[1].first, 35.0);
    EXPECT_DOUBLE_EQ(river.segments[0].points[2].second, 0.0); // not a number
    EXPECT_EQ(map.layers()[1].segments[0].closed, 1);
    EXPECT_TRUE(map.isLoaded());
    EXPECT_EQ(map.extents(), (std::array<double, 4>{0.0, -4.0, 35.0, 10.0}));
}

TEST_F(BasinMapTest, LinesOfAnyLengthAreRead) {
    std::string longLine = "1 2";
    longLine.append(5000, ' ');
    longLine += "trailing words beyond a thousand characters";
    const std::string path =
        write("MapGeo: RiverMap\nMapSegment: open " + std::string(3000, 'n') + "\n" + longLine +
              "\n7 8\n");
    ASSERT_EQ(map.readMapFile(path), 0);
    ASSERT_EQ(map.layers().size(), 1u);
    const MapSegment &segment = map.layers()[0].segments[0];
    EXPECT_EQ(segment.name.size(), 3000u);
    ASSERT_EQ(segment.points.size(), 2u); // the long line is one point, not several
    EXPECT_DOUBLE_EQ(segment.points[1].first, 7.0);
}

TEST_F(BasinMapTest, StopsAndRefusals) {
    // A layer without segments: empty and not loaded.
    ASSERT_EQ(map.readMapFile(write("MapGeo: RiverMap\n")), 0);
    EXPECT_TRUE(map.layers().empty());
    EXPECT_FALSE(map.isLoaded());
    // A point outside a segment stops quietly; the completed layer stays, not loaded.
    ASSERT_EQ(map.readMapFile(write("MapGeo: RiverMap\nMapSegment: open a\n1 1\n"
                                    "MapGeo: BoundaryMap\n2 2\nMapSegment: open b\n3 3\n")),
              0);
    EXPECT_EQ(map.layers().size(), 1u);
    EXPECT_FALSE(map.isLoaded());
    // Keywords are compared with their case: "mapgeo:" is a point, and stops the reading.
    ASSERT_EQ(map.readMapFile(write("mapgeo: RiverMap\n")), 0);
    EXPECT_TRUE(map.layers().empty());
    const std::string roads = write("MapGeo: Roads\n");
    EXPECT_EQ(map.readMapFile(roads), -1);
    EXPECT_TRUE(noticeHas("Unrecognized map file: " + roads));
    EXPECT_EQ(map.readMapFile(dir_ + "/missing.map"), -1);
    EXPECT_TRUE(noticeHas("Unable to open map file: "));
}

TEST_F(BasinMapTest, MapNamesOutsideTheProjectDirectoryAreRefused) {
    write("MapGeo: RiverMap\nMapSegment: open a\n1 1\n", "inside.map");
    EXPECT_EQ(map.getMap(dir_, "inside.map").size(), 1u);
    BasinMap other;
    EXPECT_TRUE(other.getMap(dir_ + "/sub", "../inside.map").empty());
    EXPECT_TRUE(noticeHas("../inside.map"));
}

TEST_F(BasinMapTest, ExtentsFitElementsAndMap) {
    BasinManager basin("B", DefaultAttributes{});
    EXPECT_EQ(basinExtents(basin, map, dir_), (std::array<double, 4>{0, 0, 1000, 1000}));
    basin.addElement("J1", kElementJunction, 100, 200, 0, 0);
    // One element: 1200 by 1200 centred on its point.
    EXPECT_EQ(basinExtents(basin, map, dir_), (std::array<double, 4>{-500, -400, 700, 800}));
    basin.addElement("J2", kElementJunction, 100, 200, 0, 0);
    EXPECT_EQ(basinExtents(basin, map, dir_), (std::array<double, 4>{-400, -300, 600, 700}));
    ASSERT_EQ(map.readMapFile(write("MapGeo: RiverMap\nMapSegment: open\n-1000 0\n0 5000\n")), 0);
    EXPECT_EQ(basinExtents(basin, map, dir_), (std::array<double, 4>{-1000, -300, 600, 5000}));
}

// Observers of the basin model hear the box of elements and map when the map is read.
TEST_F(BasinMapTest, AReadMapTellsTheBasinsObserversItsExtents) {
    struct Extents : BasinObserver {
        using BasinObserver::BasinObserver;
        void extentsChanged(double minX, double minY, double maxX, double maxY) override {
            heard.push_back({minX, minY, maxX, maxY});
        }
        std::vector<std::array<double, 4>> heard;
    };
    BasinManager basin("B", DefaultAttributes{});
    Extents observer(&basin);
    basin.addElement("J1", kElementJunction, 100, 200, 0, 0);
    map.setBasin(&basin, dir_);
    // A file that ends without a complete layer loads nothing and tells nobody.
    ASSERT_EQ(map.readMapFile(write("MapGeo: RiverMap\n")), 0);
    EXPECT_TRUE(observer.heard.empty());
    ASSERT_EQ(map.readMapFile(write("MapGeo: RiverMap\nMapSegment: open\n-1000 0\n0 5000\n")), 0);
    ASSERT_EQ(observer.heard.size(), 1u);
    EXPECT_EQ(observer.heard[0], (std::array<double, 4>{-1000, -400, 700, 5000}));
    // Asked again after the elements moved on.
    basin.addElement("J2", kElementJunction, 3000, 200, 0, 0);
    map.updateMapExtents();
    ASSERT_EQ(observer.heard.size(), 2u);
    EXPECT_EQ(observer.heard[1], basinExtents(basin, map, dir_));
    EXPECT_EQ(observer.heard[1][2], 3000.0 + 290.0);
}

} // namespace
