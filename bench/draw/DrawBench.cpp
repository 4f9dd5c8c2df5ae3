// Draws a year of hourly values (8760 points, four curves, with axes) through the kit to a
// window image and to a PostScript file, and the same four polylines straight with cairo as
// the baseline (the fourth curve stepped in both); prints the times and their ratios.
#include "platform/draw/Agx.h"
#include "platform/draw/WindowImage.h"

#include <cairo-ps.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace plat::agx;

namespace {

// kHours is 365 × 24, one value for each hour of a 365-day year; each x value is its hour in
// minutes, so x runs from 0 to 525,540.
constexpr int kHours = 8760;
constexpr int kCurves = 4;
constexpr int kRepeats = 5;

// x is shared by all curves, and each of the kCurves y vectors is kHours long, so drawPanel and
// cairoLines read y[c][i] against x[i].
struct Year {
    std::vector<float> x;
    std::vector<float> y[kCurves];
};

Year makeYear() {
    Year year;
    for (int h = 0; h < kHours; ++h) {
        year.x.push_back(static_cast<float>(h * 60));   // minutes
        for (int c = 0; c < kCurves; ++c) {
            // Each curve is a yearly sine shifted by c radians (100 ± 80), plus a Gaussian storm
            // every 700 hours centred at hour 120 + 40c of each cycle, plus a small fast wiggle;
            // for c = 0 at h = 120 the storm adds its full 300.
            double season = 100 + 80 * std::sin(2 * M_PI * h / kHours + c);
            double storm = 300 * std::exp(-std::pow((h % 700 - 120 - 40 * c) / 30.0, 2));
            year.y[c].push_back(static_cast<float>(season + storm + 10 * std::sin(h * 0.7 + c)));
        }
    }
    return year;
}

// One panel: frame, two axes, four curves.
void drawPanel(const Year& year, double width, double height) {
    XuViewMM();
    // The viewport starts 10% in and spans 85% of the width and 80% of the height, the same
    // fractions cairoLines applies in pixels, so both drawers put the curves over the same area.
    XuViewport(0.1 * width, 0.1 * height, 0.85 * width, 0.8 * height);
    // World x covers the year in minutes and y covers 0 to 500, the same divisors cairoLines uses.
    XuViewWorldLimits(0, kHours * 60.0, 0, 500, 0, 0);
    XuViewWorkbox(0, 0, 0);
    XuViewWorld();
    XuClip(0);
    XuAxisReset();
    // A tick step of 43200 minutes is 30 days, which gives about a dozen ticks across the year.
    XuAxisTickLayout(kDefaultInt, 0, kHours * 60.0, 43200);
    XuAxisDraw(1, 0, 2.5, 1);
    XuAxisReset();
    XuAxisTickLayout(kDefaultInt, 0, 500, 100);
    XuAxisText(6, "Flow (cfs)", kDefaultDouble, kDefaultDouble, 3.0);
    XuAxisDraw(2, 0, 2.5, 1);
    XuClip(1);
    XuChartXDataIrr(1, year.x.data(), kHours);
    for (int c = 0; c < kCurves; ++c) {
        XuChartLineColor(3 + c);
        XuChartLineWidth(0.25);
        // The fourth curve takes the stepped call here and the stepped path in cairoLines, so both
        // sides stroke the same shapes.
        if (c == 3) XuCurveSteppedDraw(year.y[c].data(), kHours, 1, 1);
        else XuCurveDraw(year.y[c].data(), kHours, 0, 1);
    }
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

template <typename F>
double best(F f) {
    // Keeps the fastest of kRepeats runs; 1e300 starts above any real time.
    double t = 1e300;
    for (int r = 0; r < kRepeats; ++r) {
        auto start = std::chrono::steady_clock::now();
        f();
        t = std::min(t, seconds(start));
    }
    return t;
}

void cairoLines(cairo_t* cr, const Year& year, double w, double h) {
    // The kit's 0.25 mm line width in pixels at 96 per inch: 0.25 × 96 / 25.4 ≈ 0.94 px.
    cairo_set_line_width(cr, 0.25 * 96 / 25.4);
    for (int c = 0; c < kCurves; ++c) {
        double previous = 0;
        for (int i = 0; i < kHours; ++i) {
            // Maps minutes to pixels; for example, half a year (262,800 min) gives 0.1w + 0.425w =
            // 0.525w.
            double px = 0.1 * w + 0.85 * w * year.x[i] / (kHours * 60.0);
            // Flips y because cairo's y grows downward: y = 250 with h = 600 gives 600 − (60 +
            // 240) = 300.
            double py = h - (0.1 * h + 0.8 * h * year.y[c][i] / 500.0);
            // For the stepped curve, each point first gets a vertical segment at the previous x up
            // or down to the new y, and then the horizontal run to the new x.
            if (c == 3 && i > 0) cairo_line_to(cr, previous, py);   // the stepped curve
            // The first point of each curve starts a new path, and each curve is stroked on its
            // own.
            i ? cairo_line_to(cr, px, py) : cairo_move_to(cr, px, py);
            previous = px;
        }
        cairo_stroke(cr);
    }
}

}  // namespace

int main() {
    Year year = makeYear();
    const int pw = 1200, ph = 600;
    // k is millimetres per pixel at 96 per inch, so the 1200 × 600 image is passed to the kit as
    // about 317.5 × 158.75 mm.
    const double k = 25.4 / 96;
    WindowImage image(pw, ph);

    // Each kit run closes, reselects and reopens the device, so that setup is part of the time;
    // the cairo run below only creates a context on the same surface.
    double kitWindow = best([&] {
        XuClose();
        XuDeviceSelect("sel lwin;exit");
        XuOpen(&image);
        XuWindowSize(pw, ph);
        XuWindowSelect(&image);
        image.fill(255, 255, 255);
        drawPanel(year, pw * k, ph * k);
    });
    double cairoWindow = best([&] {
        image.fill(255, 255, 255);
        cairo_t* cr = cairo_create(image.surface());
        cairoLines(cr, year, pw, ph);
        cairo_destroy(cr);
    });

    // The kit writes this file on disk, while cairo writes into an in-memory string, so only the
    // kit side includes file output.
    std::string ps = (std::filesystem::temp_directory_path() / "bench_draw.ps").string();
    double kitPs = best([&] {
        XuClose();
        XuOpen(nullptr);
        std::string command = "device hposta;file " + ps + ";exit";
        XuDeviceSelect(command.c_str());
        XuDrawingAreaOrientation(1);
        // 279.4 × 215.9 mm is 11 × 8.5 inches, the same page as cairo's 792 × 612 points.
        drawPanel(year, 279.4, 215.9);
        XuClose();   // completes and writes the file
    });
    double cairoPs = best([&] {
        std::string bytes;
        // The stream callback appends each chunk to bytes and reports success; bytes is dropped
        // when the run ends.
        auto sink = [](void* c, const unsigned char* d, unsigned int n) {
            static_cast<std::string*>(c)->append(reinterpret_cast<const char*>(d), n);
            return CAIRO_STATUS_SUCCESS;
        };
        cairo_surface_t* s = cairo_ps_surface_create_for_stream(sink, &bytes, 792, 612);
        cairo_t* cr = cairo_create(s);
        cairoLines(cr, year, 792, 612);
        cairo_destroy(cr);
        // Finishing flushes the remaining PostScript to the stream before the surface is
        // destroyed.
        cairo_surface_finish(s);
        cairo_surface_destroy(s);
    });
    std::printf("year of hourly values: %d points x %d curves, best of %d\n", kHours, kCurves, kRepeats);
    std::printf("window image %dx%d: kit %.2f ms, plain cairo %.2f ms, ratio %.2f\n", pw, ph, kitWindow * 1e3,
                cairoWindow * 1e3, kitWindow / cairoWindow);
    std::printf("PostScript file:      kit %.2f ms, plain cairo %.2f ms, ratio %.2f (file %ju bytes)\n", kitPs * 1e3,
                cairoPs * 1e3, kitPs / cairoPs, static_cast<std::uintmax_t>(std::filesystem::file_size(ps)));
    std::filesystem::remove(ps);
    return 0;
}
