// Scattered values gridded onto a 200 x 200 grid by each gridding method and contoured (shaded
// bands and isolines) on a window image: the median time of each step for 100, 200, 400 and
// 1,000 points, and how it grows from 100 to 1,000. Run by hand in Release.
#include "platform/draw/Agx.h"
#include "platform/draw/WindowImage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using namespace plat::agx;
// The 200 × 200 grid is 40,000 floats, shared by every method and count.
constexpr int kGrid = 200;

double medianMs(int repeats, const std::function<void()>& step) {
    std::vector<double> ms;
    for (int r = 0; r < repeats; ++r) {
        auto start = std::chrono::steady_clock::now();
        step();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    // With a single repeat, the median is just that run.
    return ms[ms.size() / 2];
}

// A storm over a 100 km square: a ridge and two cells, sampled at scattered gages.
void gages(int n, std::vector<float>& x, std::vector<float>& y, std::vector<float>& v) {
    x.assign(n, 0), y.assign(n, 0), v.assign(n, 0);
    // The fixed seed gives every method the same gages for a given n; next takes 16 bits of the
    // LCG state and scales them to 0..1.
    unsigned seed = 7;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) & 0xffff) / 65535.0;
    };
    for (int i = 0; i < n; ++i) {
        double px = 100 * next(), py = 100 * next();
        x[i] = static_cast<float>(px), y[i] = static_cast<float>(py);
        // Each value is 2 plus 0.03 per km eastward, plus a cell of height 4 at (30, 60) and one
        // of height 3 at (70, 25); at (30, 60) that is about 2 + 0.9 + 4 = 6.9, plus a trace of
        // the other cell.
        v[i] = static_cast<float>(2 + 0.03 * px + 4 * std::exp(-((px - 30) * (px - 30) + (py - 60) * (py - 60)) / 300) +
                                  3 * std::exp(-((px - 70) * (px - 70) + (py - 25) * (py - 25)) / 200));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    WindowImage image(1000, 1000);
    XuDeviceSelect("sel lwin;exit");
    XuOpen(&image);
    XuWindowSelect(&image);
    XuViewMM();
    XuViewport(5, 5, 250, 250);
    XuViewWorldLimits(0, 100, 0, 100, 0, 0);
    XuViewWorkbox(1, 1, 0);
    XuViewWorld();
    std::vector<float> limits(42);
    // limits[k] = 0.25k for k = 0..41, that is 0 to 10.25 in 0.25 steps, which covers the roughly
    // 2 to 9 range of the gage values.
    for (int k = 0; k <= 41; ++k) limits[k] = 0.25f * k;
    XuClasses(limits.data(), 41);
    XuShadingScaleLoad(7, 2, 0, 41);
    XuShadingScale(7);
    // Every gridding call writes this one grid, and both contour steps then read it, so bands and
    // isolines are timed on the surface from the method and count just gridded.
    std::vector<float> grid(static_cast<size_t>(kGrid) * kGrid);
    const int counts[] = {100, 200, 400, 1000};
    // Each method pairs a printed name with a call that grids into the shared grid and returns the
    // kit's status.
    struct Method {
        const char* name;
        std::function<int(const float*, const float*, const float*, int)> grid;
    } methods[] = {
        {"thin-plate spline", [&](const float* x, const float* y, const float* v, int n) {
             return XuGriddingThinPlateSplineCalc(x, y, v, n, grid.data(), kGrid, kGrid);
         }},
        {"local fit", [&](const float* x, const float* y, const float* v, int n) {
             return XuGriddingLocalFitCalc(x, y, v, n, grid.data(), kGrid, kGrid);
         }},
        {"least squares", [&](const float* x, const float* y, const float* v, int n) {
             return XuGriddingLeastSquaresCalc(x, y, v, n, grid.data(), kGrid, kGrid, 5.0, 4, 4);
         }},
    };
    std::printf("gridding onto %d x %d nodes and contouring; median of %d runs (ms)\n", kGrid, kGrid, repeats);
    std::printf("%-18s %6s %10s %10s %10s\n", "method", "points", "gridding", "bands", "isolines");
    for (const Method& m : methods) {
        double first = 0, last = 0;
        for (int n : counts) {
            std::vector<float> x, y, v;
            gages(n, x, y, v);
            int status = 0;
            // status keeps the return value of the last repeat, and only that one is checked.
            const double g = medianMs(repeats, [&] { status = m.grid(x.data(), y.data(), v.data(), n); });
            // A refused method skips contouring for this count and goes on to the next count.
            if (status != kAgxOk) {
                std::printf("%-18s %6d   refused: %s\n", m.name, n, lastError().c_str());
                continue;
            }
            const double bands = medianMs(repeats, [&] { XuContourDraw(grid.data(), kGrid, kGrid); });
            const double lines = medianMs(repeats, [&] { XuIsolineDraw(grid.data(), kGrid, kGrid); });
            std::printf("%-18s %6d %10.1f %10.1f %10.1f\n", m.name, n, g, bands, lines);
            // Growth is printed only when the 100-point run succeeded; if the 1,000-point run was
            // refused, last stays 0.
            if (n == 100) first = g;
            if (n == 1000) last = g;
        }
        if (first > 0) std::printf("%-18s growth of the gridding from 100 to 1,000 points: %.1fx\n", m.name, last / first);
    }
    XuClose();
    return 0;
}
