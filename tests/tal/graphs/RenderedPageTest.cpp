// Rendered pages: the storm graph drawn to PNG with its curves where the data put them, the PDF
// read by Ghostscript, the JPEG, TIFF and CGM exports by their headers, and curve thinning that
// leaves the window image as it was.
#include "GraphTestSupport.h"

#include "tal/graphs/PlotPanel.h"

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <algorithm>
#include <cstring>
#include <vector>
#include <unistd.h>

namespace tal {
namespace {

using namespace plat::agx;
using testing::GraphFixture;
using testing::TestWindow;
namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class RenderedPage : public GraphFixture {
protected:
    void SetUp() override {
        GraphFixture::SetUp();
        dir_ = fs::temp_directory_path() / ("tal_graphs_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        GraphFixture::TearDown();
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

// The pixel of a data point of a panel in an export of `scale` pixels to the millimetre on an
// area `heightMm` high.
struct RenderedPageProbe {
    const PlotPanel* panel;
    double scale, heightMm;
    bool inverted;   // the precipitation panel hangs from the top
    std::pair<int, int> at(double xWorld, double yWorld) const {
        const Viewport& a = panel->plotArea();
        const float* w = panel->worldWindow();
        double fx = (xWorld - w[0]) / (w[2] - w[0]);
        double fy = (yWorld - w[1]) / (w[3] - w[1]);
        if (inverted) fy = 1 - fy;
        double xmm = a.x + fx * a.width, ymm = a.y + fy * a.height;
        return {static_cast<int>(xmm * scale), static_cast<int>((heightMm - ymm) * scale)};
    }
};

std::uint32_t pixelOf(cairo_surface_t* s, std::pair<int, int> p) {
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    std::uint32_t v;
    std::memcpy(&v, data + static_cast<size_t>(p.second) * stride + static_cast<size_t>(p.first) * 4, 4);
    return v & 0xFFFFFF;
}

TEST_F(RenderedPage, TheStormGraphPutsItsCurvesWhereTheDataPutThem) {
    TestWindow w(600, 480);
    GraphPage page(&w);
    page.setOutputMode(kPageOffscreen);
    auto s = testing::addStormGraph(page);
    page.redraw(Viewport(0.0, 0.0, 600.0, 480.0), GraphPoint(0.0f, 0.0f));
    fs::path png = dir_ / "storm.png";
    std::string error;
    const double W = 254.0, H = 190.5;
    ASSERT_EQ(page.exportTo(png.string(), "png", &error, GraphPoint(W, H)), 0) << error;
    // Kept for a look by eye.
    fs::create_directories(QOR_SCREENSHOT_DIR);
    fs::copy_file(png, QOR_SCREENSHOT_DIR "/storm-graph.png", fs::copy_options::overwrite_existing);
    cairo_surface_t* img = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(img), 1016);
    const double perMm = 4.0;
    RenderedPageProbe flow{s.graph->panel(s.flowPanel), perMm, H, false};
    RenderedPageProbe rain{s.graph->panel(s.precipPanel), perMm, H, true};
    const std::uint32_t white = 0xFFFFFF;
    // World x counts minutes from the first curve's first time, the end of hour 1. Probes
    // keep off the grid's tick crossings.
    auto hour = [](double h) { return (h - 1) * 60; };
    // Hour 12.5: 783 cfs. Under it the fill, well above it nothing.
    std::uint32_t underPeak = pixelOf(img, flow.at(hour(12.5), 510));
    EXPECT_NE(underPeak, white);
    EXPECT_EQ(pixelOf(img, flow.at(hour(12.5), 330)), underPeak);   // the same fill lower down
    EXPECT_EQ(pixelOf(img, flow.at(hour(26.5), 650)), white);       // 313 cfs there
    EXPECT_EQ(pixelOf(img, flow.at(hour(26.5), 170)), underPeak);   // under 313
    EXPECT_EQ(pixelOf(img, flow.at(hour(46.5), 170)), white);       // no flow
    EXPECT_EQ(pixelOf(img, flow.at(hour(2.5), 330)), white);        // 167 cfs on the rise
    // The rain fell in hours 3 to 6, each value over the hour before its time.
    std::uint32_t inBar = pixelOf(img, rain.at(hour(3.33), 0.35));
    EXPECT_NE(inBar, white);
    EXPECT_EQ(pixelOf(img, rain.at(hour(5.5), 0.15)), inBar);
    EXPECT_EQ(pixelOf(img, rain.at(hour(1.5), 0.15)), white);   // hour 2: none yet
    EXPECT_EQ(pixelOf(img, rain.at(hour(21.5), 0.25)), white);  // long after
    cairo_surface_destroy(img);
}

TEST_F(RenderedPage, ExportsAreWhatTheirNamesSay) {
    TestWindow w(500, 400);
    GraphPage page(&w);
    page.setOutputMode(kPageOffscreen);
    testing::addStormGraph(page);
    page.redraw(Viewport(0.0, 0.0, 500.0, 400.0), GraphPoint(0.0f, 0.0f));
    std::string error;
    for (const char* kind : {"pdf", "ps", "eps", "jpg", "tiff", "cgm", "png"})
        ASSERT_EQ(page.exportTo((dir_ / (std::string("page.") + kind)).string(), kind, &error), 0) << kind << error;
    EXPECT_EQ(readAll(dir_ / "page.pdf").substr(0, 5), "%PDF-");
    EXPECT_EQ(readAll(dir_ / "page.ps").substr(0, 4), "%!PS");
    EXPECT_NE(readAll(dir_ / "page.eps").find("EPSF"), std::string::npos);
    std::string jpg = readAll(dir_ / "page.jpg");
    ASSERT_GT(jpg.size(), 4u);
    EXPECT_EQ(static_cast<unsigned char>(jpg[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(jpg[1]), 0xD8);
    EXPECT_EQ(static_cast<unsigned char>(jpg[jpg.size() - 2]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(jpg[jpg.size() - 1]), 0xD9);
    std::string tif = readAll(dir_ / "page.tiff");
    EXPECT_TRUE(tif.substr(0, 4) == std::string("II*\0", 4) || tif.substr(0, 4) == std::string("MM\0*", 4));
    // The metafile as a binary CGM reader walks it: every element's header (class, id,
    // length, the long form for 31), its parameters padded to an even length, from BEGIN
    // METAFILE to END METAFILE at the very end, with one picture and its body in between.
    std::string cgm = readAll(dir_ / "page.cgm");
    std::vector<std::pair<int, int>> elements;
    size_t at = 0;
    bool wellFormed = true;
    while (at + 2 <= cgm.size()) {
        unsigned word = static_cast<unsigned char>(cgm[at]) << 8 | static_cast<unsigned char>(cgm[at + 1]);
        at += 2;
        size_t length = word & 31;
        if (length == 31) {
            // The long form, in partitions while the top bit says more follow.
            bool more = true;
            while (more) {
                if (at + 2 > cgm.size()) { wellFormed = false; break; }
                unsigned part = static_cast<unsigned char>(cgm[at]) << 8 | static_cast<unsigned char>(cgm[at + 1]);
                more = (part & 0x8000) != 0;
                at += 2 + (part & 0x7FFF);
            }
            at += at % 2;
        } else {
            at += length + (length % 2);
        }
        elements.emplace_back(word >> 12, (word >> 5) & 127);
    }
    EXPECT_TRUE(wellFormed);
    EXPECT_EQ(at, cgm.size());
    ASSERT_GE(elements.size(), 6u);
    EXPECT_EQ(elements.front(), std::make_pair(0, 1));   // BEGIN METAFILE
    EXPECT_EQ(elements.back(), std::make_pair(0, 2));    // END METAFILE
    auto has = [&](int c, int id) { return std::find(elements.begin(), elements.end(), std::make_pair(c, id)) != elements.end(); };
    EXPECT_TRUE(has(0, 3) && has(0, 4) && has(0, 5));     // BEGIN PICTURE, its BODY, END PICTURE
    EXPECT_TRUE(has(4, 1));                               // polylines
    EXPECT_TRUE(has(4, 4));                               // texts
    EXPECT_NE(page.exportTo((dir_ / "page.bmp").string(), "bmp", &error), 0);

    // Ghostscript reads the PDF through to its end without an error.
    std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage " + (dir_ / "page.pdf").string() +
                          " > " + (dir_ / "gs.log").string() + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << readAll(dir_ / "gs.log");
    EXPECT_EQ(readAll(dir_ / "gs.log").find("Error"), std::string::npos) << readAll(dir_ / "gs.log");

    // After an export the window draws as before.
    w.image.fill(0, 0, 0);
    page.redraw(Viewport(0.0, 0.0, 500.0, 400.0), GraphPoint(0.0f, 0.0f));
    EXPECT_EQ(w.image.pixel(2, 2), 0xC0C0C0u);
}

TEST_F(RenderedPage, AScaledScreenDrawsTheSameMillimetresWithMorePixels) {
    TestWindow plain(500, 400), scaled(1000, 800);
    scaled.image.setDevicePixelRatio(2.0);
    GraphPage a(&plain), b(&scaled);
    for (GraphPage* p : {&a, &b}) {
        p->setOutputMode(kPageOffscreen);
        testing::addStormGraph(*p);
    }
    a.redraw(Viewport(0.0, 0.0, 500.0, 400.0), GraphPoint(0.0f, 0.0f));
    b.redraw(Viewport(0.0, 0.0, 1000.0, 800.0), GraphPoint(0.0f, 0.0f));
    EXPECT_NEAR(a.drawingViewport().width, b.drawingViewport().width, 0.3);
    EXPECT_NEAR(a.drawingViewport().height, b.drawingViewport().height, 0.3);
    EXPECT_NEAR(a.textScale(), b.textScale(), 0.3);
    // The same picture at twice the density: a pixel of the plain image and the four pixels
    // it became agree where the picture is flat (the grey of the page at the lower left).
    EXPECT_EQ(plain.image.pixel(2, 397), scaled.image.pixel(4, 795));
    EXPECT_EQ(scaled.image.pixel(4, 795), 0xC0C0C0u);
}

TEST_F(RenderedPage, APageDrawsAgainAfterSomethingElseClosedTheKit) {
    TestWindow w(400, 300);
    GraphPage page(&w);
    page.setOutputMode(kPageOffscreen);
    testing::addStormGraph(page);
    page.redraw(Viewport(0.0, 0.0, 400.0, 300.0), GraphPoint(0.0f, 0.0f));
    ASSERT_EQ(w.image.pixel(3, 3), 0xC0C0C0u);
    // A print job opens and closes the kit for itself.
    XuClose();
    EXPECT_FALSE(XuSessionOpen());
    w.image.fill(255, 255, 255);
    page.redraw(Viewport(0.0, 0.0, 400.0, 301.0), GraphPoint(0.0f, 0.0f));
    EXPECT_TRUE(XuSessionOpen());
    EXPECT_EQ(w.image.pixel(3, 3), 0xC0C0C0u);
    int coloured = 0;
    for (int x = 0; x < 400; x += 4)
        for (int y = 0; y < 300; y += 4) coloured += w.image.pixel(x, y) != 0xC0C0C0u;
    EXPECT_GT(coloured, 100);
}

TEST_F(RenderedPage, ThinningACurveOfMorePointsThanColumnsKeepsTheImage) {
    // A week of minute values with noise: about 10,000 points across some 500 columns.
    std::vector<double> t, q;
    double t0 = testing::stormStart();
    unsigned seed = 7;
    for (int i = 0; i < 7 * 1440; ++i) {
        seed = seed * 1103515245u + 12345u;
        t.push_back(t0 + i);
        q.push_back(400 + 300 * std::sin(i / 700.0) + (seed >> 16) % 120);
    }
    auto draw = [&](bool thinning, TestWindow& w) {
        setCurveThinning(thinning);
        GraphPage page(&w);
        page.setOutputMode(kPageOffscreen);
        auto g = std::make_unique<PanelGraph>(1, 1, &page);
        PanelGraph* graph = g.get();
        page.addGraph(std::move(g));
        page.initGraphs();
        int p = graph->addPanel(kXYPanelKind, Viewport(0.0, 0.025, 1.0, 0.95));
        GraphCurve* c = graph->addSeriesCurve(t, q, kInstantaneousValue, p, "noise");
        c->setFilled(0);
        page.redraw(Viewport(0.0, 0.0, 640.0, 480.0), GraphPoint(0.0f, 0.0f));
        setCurveThinning(true);
    };
    TestWindow all(640, 480), thinned(640, 480);
    draw(false, all);
    draw(true, thinned);
    int differ = 0, most = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            std::uint32_t a = all.image.pixel(x, y), b = thinned.image.pixel(x, y);
            int d = 0;
            for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
            if (d > 0) ++differ;
            most = std::max(most, d);
        }
    // The same pixels are covered; antialiased edges may differ by a shade.
    EXPECT_LT(differ, 640 * 480 / 200) << differ << " pixels differ, by at most " << most;
    EXPECT_LE(most, 96) << differ;
}

}  // namespace
}  // namespace tal
