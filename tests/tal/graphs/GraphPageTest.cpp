// The kit session and graph pages: opening once, window and off-screen redraws, refresh,
// hard copy and its context device, and a printer driver that does not start.
#include "platform/draw/Agx.h"
#include "platform/draw/WindowImage.h"
#include "tal/core/Messages.h"
#include "tal/graphs/AgxSession.h"
#include "tal/graphs/GraphComponent.h"
#include "tal/graphs/GraphPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace tal {
namespace {

using namespace plat::agx;
namespace fs = std::filesystem;

// A page window backed by an in-memory image of w by h pixels. Handing out that image lets tests
// read the drawing back pixel by pixel.
class Window : public PageWindow {
public:
    Window(int w, int h) : image(w, h) {}
    WindowImage* nativeWindow() override { return &image; }
    WindowImage image;
};

// A graph that fills the lower left quarter of its viewport in red and counts its draws.
class QuarterGraph : public GraphComponent {
public:
    // The counter belongs to the test. Each draw increments it, so tests can tell a real redraw
    // from a mere copy.
    QuarterGraph(GraphPage* page, int* draws) : GraphComponent(page), draws_(draws) {}
    int draw(const Viewport& v) override {
        GraphComponent::draw(v);
        ++*draws_;
        XuViewWorld();
        XuRectangleDraw(0, 0, 0.5, 0.5, 3, 0, 0);
        popViewState();
        return 0;
    }

private:
    int* draws_;
};

// rfind with position 0 is a starts-with test, so a prefix such as "XuOpen(" matches the call
// whatever its arguments.
int count(const std::vector<std::string>& calls, const std::string& prefix) {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

// Treats the pixel as 0xRRGGBB: the bits from 16 up must exceed 180 and the green byte must stay
// below 60. Blue is ignored.
bool isRed(std::uint32_t p) { return (p >> 16) > 180 && ((p >> 8) & 255) < 60; }

class GraphPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Closes the kit first so that each test starts closed and any XuOpen it records belongs
        // to that test.
        XuClose();
        clearRecordedCalls();
        startRecording();
        session_ = std::make_unique<AgxSession>(&main_);
    }
    void TearDown() override {
        // The session is destroyed before recording stops, so a close made by its destruction
        // still appears in the record.
        session_.reset();
        stopRecording();
    }
    // The graph is added before initGraphs, and offscreen output is the default mode.
    std::unique_ptr<GraphPage> page(Window& window, int* draws, int mode = kPageOffscreen) {
        auto p = std::make_unique<GraphPage>(&window);
        p->setOutputMode(mode);
        p->addGraph(std::make_unique<QuarterGraph>(p.get(), draws));
        p->initGraphs();
        return p;
    }
    Window main_{10, 10};
    std::unique_ptr<AgxSession> session_;
};

TEST_F(GraphPageTest, TheKitOpensOnceForManyPagesOnTheMainWindow) {
    Window w1(300, 200), w2(300, 200);
    int draws = 0;
    auto a = page(w1, &draws), b = page(w2, &draws);
    a->redraw(Viewport(0.0, 0.0, 200.0, 100.0), GraphPoint(0.0f, 0.0f));
    b->redraw(Viewport(0.0, 0.0, 200.0, 100.0), GraphPoint(0.0f, 0.0f));
    const auto& calls = recordedCalls();
    EXPECT_EQ(count(calls, "XuOpen("), 1);
    auto open = std::find(calls.begin(), calls.end(), "XuOpen()");
    ASSERT_NE(open, calls.end());
    // The main window's device is selected immediately before the single open.
    EXPECT_EQ(*(open - 1), "XuDeviceSelect(\"sel lwin;exit\")");
    EXPECT_EQ(std::vector<std::string>(open + 1, open + 5),
              (std::vector<std::string>{"XuMessageTypes(0, 0)", "XuMessageLevels(2, 2, 0, 0)",
                                        "XuColorTableCreate(2, 50, 3, 2, 255)", "XuColorTableActivate(1)"}));
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(count(calls, "XuContextDeviceQuery("), 1);   // the window context is taken once
    // Destroying the session closes the kit exactly once, after both pages have drawn.
    session_.reset();
    EXPECT_EQ(count(recordedCalls(), "XuClose("), 1);
}

TEST_F(GraphPageTest, AProgramRunWithoutGraphsNeverOpensNorClosesTheKit) {
    Window w(100, 100);
    int draws = 0;
    auto p = page(w, &draws);
    // An unset viewport must neither open the kit nor draw, and repaint then reports 0.
    p->redraw(Viewport(), GraphPoint());   // the window size is not known yet
    EXPECT_EQ(p->repaint(), 0);
    p.reset();
    session_.reset();
    EXPECT_EQ(count(recordedCalls(), "XuOpen("), 0);
    EXPECT_EQ(count(recordedCalls(), "XuClose("), 0);
    EXPECT_EQ(draws, 0);
}

TEST_F(GraphPageTest, OffscreenRedrawDrawsOnGreyAndCopiesToTheBlitOrigin) {
    Window w(300, 200);
    int draws = 0;
    auto p = page(w, &draws);
    p->redraw(Viewport(0.0, 0.0, 200.0, 100.0), GraphPoint(50.0f, 60.0f));
    ASSERT_EQ(draws, 1);
    // k is millimetres per pixel at 96 dpi, about 0.2646. A 200 pixel width yields 199 × k ≈ 52.65
    // mm, 100 pixels yield ≈ 26.46 mm, and the text scale is their mean, ≈ 39.55.
    const double k = 25.4 / 96;
    EXPECT_NEAR(p->drawingViewport().width, 199 * k, 1e-4);
    EXPECT_NEAR(p->drawingViewport().height, 100 * k, 1e-4);
    EXPECT_NEAR(p->textScale(), (199 * k + 100 * k) / 2, 1e-4);
    // The quarter graph is red at the lower left of the copied area, the rest grey.
    EXPECT_TRUE(isRed(w.image.pixel(50 + 20, 60 + 90)));
    EXPECT_EQ(w.image.pixel(50 + 180, 60 + 10), 0xC0C0C0u);
    EXPECT_EQ(w.image.pixel(10, 10), 0xFFFFFFu);   // outside the copied area
    EXPECT_EQ(p->background(), 0xC0C0C0u);
}

TEST_F(GraphPageTest, RefreshWithTheSameRectangleOnlyCopiesTheImageAgain) {
    Window w(300, 200);
    int draws = 0;
    auto p = page(w, &draws);
    Viewport rect(0.0, 0.0, 200.0, 100.0);
    p->refresh(rect, GraphPoint(0.0f, 0.0f));
    ASSERT_EQ(draws, 1);
    // Wiping the window to white means red found afterwards can only come from copying the kept
    // image.
    w.image.fill(255, 255, 255);
    p->refresh(rect, GraphPoint(0.0f, 0.0f));
    EXPECT_EQ(draws, 1);
    EXPECT_TRUE(isRed(w.image.pixel(20, 90)));   // copied again from the kept image
    // A height one pixel different counts as a new rectangle and forces a real draw.
    p->refresh(Viewport(0.0, 0.0, 200.0, 101.0), GraphPoint(0.0f, 0.0f));
    EXPECT_EQ(draws, 2);
}

TEST_F(GraphPageTest, RepaintWithoutOutputDrawsNothing) {
    Window w(100, 100);
    int draws = 0;
    auto p = page(w, &draws, kPageNoOutput);
    // In no-output mode repaint returns 1, and neither it nor redraw calls the graph.
    EXPECT_EQ(p->repaint(), 1);
    p->redraw(Viewport(0.0, 0.0, 100.0, 100.0), GraphPoint(0.0f, 0.0f));
    EXPECT_EQ(draws, 0);
}

TEST_F(GraphPageTest, AreasOfAMillimetreOrLessDrawNothing) {
    Window w(100, 100);
    int draws = 0;
    auto p = page(w, &draws);
    p->redraw(Viewport(0.0, 0.0, 4.0, 100.0), GraphPoint(0.0f, 0.0f));   // 3 pixels: 0.8 mm
    EXPECT_EQ(draws, 0);
}

TEST_F(GraphPageTest, APixelRectangleTheWindowCannotHaveDrawsNothing) {
    Window w(100, 100);
    int draws = 0;
    auto p = page(w, &draws);
    // The cases are an oversized width, a negative width, a NaN width and a far-off x. None may
    // draw or create an offscreen image, and the valid rectangle afterwards must still draw.
    for (Viewport bad : {Viewport(0.0, 0.0, 1e9, 100.0), Viewport(0.0, 0.0, -50.0, 100.0),
                         Viewport(0.0f, 0.0f, std::nanf(""), 100.0f), Viewport(1e30, 0.0, 100.0, 100.0)}) {
        p->redraw(bad, GraphPoint(0.0f, 0.0f));
        p->refresh(bad, GraphPoint(0.0f, 0.0f));
    }
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(p->offscreenImage(), nullptr);
    p->redraw(Viewport(0.0, 0.0, 100.0, 100.0), GraphPoint(0.0f, 0.0f));
    EXPECT_EQ(draws, 1);
}

TEST_F(GraphPageTest, WindowModeDrawsStraightIntoTheWindow) {
    Window w(200, 100);
    int draws = 0;
    auto p = page(w, &draws, kPageWindow);
    p->redraw(Viewport(0.0, 0.0, 200.0, 100.0), GraphPoint(0.0f, 0.0f));
    EXPECT_EQ(draws, 1);
    EXPECT_TRUE(isRed(w.image.pixel(20, 90)));
    // Window mode keeps no offscreen image, so repaint has to call the graph again, taking the
    // count to 2.
    EXPECT_EQ(p->offscreenImage(), nullptr);
    EXPECT_EQ(p->repaint(), 0);
    EXPECT_EQ(draws, 2);
}

class CurrentDirectory {
public:
    // Restores the previous directory on destruction, so the hard copy file lands in the temporary
    // directory while later tests run where they started.
    explicit CurrentDirectory(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~CurrentDirectory() { fs::current_path(old_); }

private:
    fs::path old_;
};

TEST_F(GraphPageTest, HardCopyWritesACompletePostScriptFileAndTheWindowComesBack) {
    std::string templ = (fs::temp_directory_path() / "page-XXXXXX").string();
    // mkdtemp replaces the X characters in the writable string in place and returns nullptr on
    // failure.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    {
        CurrentDirectory here(templ);
        Window w(300, 200);
        int draws = 0;
        auto p = page(w, &draws);
        Viewport rect(0.0, 0.0, 200.0, 100.0);
        p->redraw(rect, GraphPoint(0.0f, 0.0f));
        const int window = GraphPage::windowContextDevice();
        ASSERT_NE(window, kUnsetContextDevice);

        p->setOutputMode(kPageHardCopy);
        // Switching to hard copy makes even a refresh with the same rectangle draw again, hence
        // the count of 2.
        p->refresh(rect, GraphPoint(0.0f, 0.0f));
        const int hardCopy = GraphPage::hardCopyContextDevice();
        ASSERT_NE(hardCopy, kUnsetContextDevice);
        EXPECT_EQ(draws, 2);
        // Letter landscape with a five per cent margin all round.
        EXPECT_NEAR(p->drawingViewport().x, 0.05 * 279.4, 1e-3);
        EXPECT_NEAR(p->drawingViewport().width, 0.9 * 279.4, 1e-3);
        EXPECT_NEAR(p->drawingViewport().height, 0.9 * 215.9, 1e-3);
        EXPECT_EQ(p->devicePrepared(), 0);

        // Cleared so that only the calls made by returning to the window are counted.
        clearRecordedCalls();
        p->setOutputMode(kPageOffscreen);
        p->redraw(rect, GraphPoint(0.0f, 0.0f));
        EXPECT_EQ(GraphPage::hardCopyContextDevice(), kUnsetContextDevice);
        const auto& calls = recordedCalls();
        // Going back selects the saved window device once and deletes the hard copy device once.
        EXPECT_EQ(count(calls, "XuContextDeviceSelect(" + std::to_string(window) + ")"), 1);
        EXPECT_EQ(count(calls, "XuContextDeviceDelete(" + std::to_string(hardCopy) + ")"), 1);
        EXPECT_EQ(draws, 3);
        EXPECT_TRUE(isRed(w.image.pixel(20, 90)));

        // The output file is named POST in the current directory, here the temporary one.
        std::ifstream in("POST", std::ios::binary);
        ASSERT_TRUE(in.good());
        std::ostringstream text;
        text << in.rdbuf();
        const std::string ps = text.str();
        EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0", 0), 0u);
        EXPECT_NE(ps.find("showpage"), std::string::npos);
        EXPECT_NE(ps.find("%%EOF"), std::string::npos);
        EXPECT_NE(ps.find("%%PageOrientation: Landscape"), std::string::npos);
    }
    // Removed only after the block ends, so the current directory has been restored before its
    // directory is deleted.
    fs::remove_all(templ);
}

TEST_F(GraphPageTest, DestroyingAPageDeletesTheHardCopyDevice) {
    std::string templ = (fs::temp_directory_path() / "page-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    {
        CurrentDirectory here(templ);
        Window w(300, 200);
        int draws = 0;
        auto p = page(w, &draws);
        Viewport rect(0.0, 0.0, 200.0, 100.0);
        p->redraw(rect, GraphPoint(0.0f, 0.0f));
        p->setOutputMode(kPageHardCopy);
        p->refresh(rect, GraphPoint(0.0f, 0.0f));
        ASSERT_NE(GraphPage::hardCopyContextDevice(), kUnsetContextDevice);
        // Destroying the page releases the hard copy device, and the written file stays behind.
        p.reset();
        EXPECT_EQ(GraphPage::hardCopyContextDevice(), kUnsetContextDevice);
        EXPECT_TRUE(fs::exists("POST"));
    }
    fs::remove_all(templ);
}

TEST_F(GraphPageTest, APrinterDriverThatDoesNotStartCancelsTheHardCopy) {
    RecordingMessageSink sink;
    Window w(300, 200);
    int draws = 0;
    auto p = page(w, &draws);
    int printConfirmed = 1;
    p->setPrintConfirmedFlag(&printConfirmed);
    // A driver name that fails to start, so the hard copy cannot begin.
    p->setHardCopyDevice("NOSUCH");
    p->setOutputMode(kPageHardCopy);
    p->redraw(Viewport(0.0, 0.0, 200.0, 100.0), GraphPoint(0.0f, 0.0f));
    ASSERT_EQ(sink.notices().size(), 1u);
    EXPECT_EQ(sink.notices()[0].severity, kSeverityNote);
    EXPECT_EQ(sink.notices()[0].text, "Cannot initialize driver for printing.");
    // The failure clears the caller's confirmation flag, returns the page to offscreen output and
    // draws on the window instead.
    EXPECT_EQ(printConfirmed, 0);
    EXPECT_EQ(p->outputMode(), kPageOffscreen);
    EXPECT_TRUE(isRed(w.image.pixel(20, 90)));   // drawn on the window instead
}

TEST(DeviceCommandTest, ExportsNameTheirDriverAndArea) {
    GraphPage p(nullptr);
    EXPECT_EQ(p.deviceCommand(), ";exit");
    p.setExport(kExportEps, exportDriverName(kExportEps), GraphPoint(100.0f, 80.0f));
    // The export area is written with six decimals and a spaced comma between the two sizes. The
    // PostScript command below has no area and no space before ";exit".
    EXPECT_EQ(p.deviceCommand(), "HPOST2EPS ;area 100.000000 , 80.000000 ;exit");
    p.setExport(kExportPostScript, exportDriverName(kExportPostScript));
    EXPECT_EQ(p.deviceCommand(), "HPOST2;exit");
    EXPECT_STREQ(exportExtension(kExportCgm), "cgm");
    EXPECT_STREQ(exportDriverName(kExportJpg), "SJPGI8");
}

}  // namespace
}  // namespace tal
