// A graph of three one-year curves of 15-minute values (35,040 points each) drawn by the graph
// stack to a window image: the median of repeated full redraws with curve thinning on and off,
// and how many pixels the two images differ in. Run by hand in Release.
#include "platform/draw/Agx.h"
#include "platform/draw/WindowImage.h"
#include "tal/graphs/AgxSession.h"
#include "tal/graphs/GraphCurve.h"
#include "tal/graphs/GraphPage.h"
#include "tal/graphs/PanelGraph.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace tal;

// 365 days × 96 quarter-hours gives 35,040 points per curve.
constexpr int kPoints = 365 * 96;
constexpr int kWidth = 1000, kHeight = 700;

// Each Window owns its own image and hands it to the page as its native window, so the two pages
// render into separate images that main compares pixel by pixel.
class Window : public PageWindow {
public:
    Window() : image(kWidth, kHeight) {}
    plat::agx::WindowImage* nativeWindow() override { return &image; }
    plat::agx::WindowImage image;
};

// Both pages are built by this same function with the same seed, so their images can differ only
// through the thinning setting in force while they redraw.
std::unique_ptr<GraphPage> makePage(Window& w) {
    auto page = std::make_unique<GraphPage>(&w);
    page->setOutputMode(kPageOffscreen);
    auto g = std::make_unique<PanelGraph>(1, 1, page.get());
    PanelGraph* graph = g.get();
    page->addGraph(std::move(g));
    page->initGraphs();
    int p = graph->addPanel(kTimeSeriesPanelKind, Viewport(0.0, 0.025, 1.0, 0.95));
    // Times are in minutes: a day number times 1440, then one value every 15 minutes, so the first
    // value lies at t0 + 15.
    double t0 = 36891.0 * 1440;   // 1 January 2001
    std::vector<double> t(kPoints);
    for (int i = 0; i < kPoints; ++i) t[static_cast<size_t>(i)] = t0 + 15.0 * (i + 1);
    // A fixed seed with a linear congruential step makes the noise repeatable; (seed >> 16) % 40
    // adds 0 to 39 to each value.
    unsigned seed = 11;
    for (int c = 0; c < 3; ++c) {
        std::vector<double> q(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            seed = seed * 1103515245u + 12345u;
            double season = 200 + 150 * std::sin(2 * M_PI * i / kPoints + c);
            double storm = 900 * std::exp(-std::pow((i % 2900 - 400 - 150 * c) / 80.0, 2));
            q[static_cast<size_t>(i)] = season + storm + (seed >> 16) % 40;
        }
        graph->addSeriesCurve(t, q, kInstantaneousValue, p, "Outflow " + std::to_string(c + 1), "cfs");
    }
    graph->setHeader("Castro", "Year of 2001", "01Jan2001, 00:00");
    return page;
}

// Redraws the whole window area repeats times and returns the middle of the sorted times; with 15
// runs that is the 8th fastest.
double medianMs(GraphPage& page, int repeats) {
    std::vector<double> ms;
    for (int r = 0; r < repeats; ++r) {
        auto start = std::chrono::steady_clock::now();
        page.redraw(Viewport(0.0, 0.0, static_cast<double>(kWidth), static_cast<double>(kHeight)),
                    GraphPoint(0.0f, 0.0f));
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // A given count is raised to at least 3, so a non-numeric argument (atoi gives 0) also runs 3
    // times; the default is 15.
    int repeats = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    Window main;
    AgxSession session(&main);
    Window thinnedWindow, fullWindow;
    auto thinned = makePage(thinnedWindow);
    auto full = makePage(fullWindow);
    // Thinning is a global switch, so it is set before each page is timed and turned back on
    // afterwards.
    plat::agx::setCurveThinning(true);
    double withThinning = medianMs(*thinned, repeats);
    plat::agx::setCurveThinning(false);
    double without = medianMs(*full, repeats);
    plat::agx::setCurveThinning(true);
    long differ = 0, over16 = 0, over64 = 0;
    int most = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint32_t a = thinnedWindow.image.pixel(x, y), b = fullWindow.image.pixel(x, y);
            int d = 0;
            // d is the largest difference among the three low bytes of the pixel; the top byte is
            // ignored. For example, 0x00FF8000 against 0x00F08010 gives 16, 0 and 15, so d = 16,
            // which counts as differing but not as over 16.
            for (int s : {0, 8, 16}) d = std::max(d, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
            if (d) ++differ;
            if (d > 16) ++over16;
            if (d > 64) ++over64;
            most = std::max(most, d);
        }
    std::printf("three curves of %d points, %dx%d window image, median of %d redraws\n", kPoints, kWidth, kHeight,
                repeats);
    std::printf("  thinned     %8.1f ms\n", withThinning);
    std::printf("  every point %8.1f ms   (%.1fx the thinned time)\n", without, without / withThinning);
    std::printf("  pixels that differ: %ld of %d (%.3f%%), by at most %d of 255\n", differ, kWidth * kHeight,
                100.0 * differ / (kWidth * kHeight), most);
    std::printf("  by more than 16: %ld pixels, by more than 64: %ld pixels\n", over16, over64);
    // The optional second and third arguments save the thinned and the full image as PNG files.
    if (argc > 2) thinnedWindow.image.writePng(argv[2]);
    if (argc > 3) {
        fullWindow.image.writePng(argv[3]);
    }
    return 0;
}
