// The devices on cairo: the window image and the PostScript, EPS, PDF and PNG files; the
// recording device; the window image itself.
#include "platform/draw/Kit.h"
#include "platform/draw/RasterWriters.h"
#include "platform/draw/WindowImage.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat::agx {

// ---- WindowImage --------------------------------------------------------------------------
WindowImage::WindowImage(int width, int height) { resize(width, height); }
// The image owns its surface and frees it here.
WindowImage::~WindowImage() {
    if (surface_) cairo_surface_destroy(surface_);
}
// Clamps each side to 1..kMaxWindowPixels, so resize(0, 20000) gives 1 x 16384. The surface is
// replaced, so earlier pixels are lost, and it starts white.
void WindowImage::resize(int width, int height) {
    width_ = std::clamp(width, 1, kMaxWindowPixels);
    height_ = std::clamp(height, 1, kMaxWindowPixels);
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
    fill(255, 255, 255);
}
// Paints every pixel with the colour, given as 0..255 components.
void WindowImage::fill(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    cairo_t* cr = cairo_create(surface_);
    cairo_set_source_rgb(cr, red / 255.0, green / 255.0, blue / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
}
// Copies source with its top left at (x, y), limited to the source size. The SOURCE operator
// replaces the pixels instead of blending.
void WindowImage::blit(const WindowImage& source, int x, int y, int width, int height) {
    cairo_t* cr = cairo_create(surface_);
    cairo_rectangle(cr, x, y, std::min(width, source.width_), std::min(height, source.height_));
    cairo_clip(cr);
    cairo_set_source_surface(cr, source.surface_, x, y);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
}
// Returns 0xRRGGBB from the native 32-bit RGB24 pixel, after flushing pending drawing. Points
// outside give 0, the same value as black.
std::uint32_t WindowImage::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    std::uint32_t v;
    std::memcpy(&v, data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, 4);
    return v & 0xFFFFFF;
}
// Encodes into memory first; the configured file writer then writes the bytes and reports
// failures.
bool WindowImage::writePng(const std::string& path, std::string* error) const {
    std::string bytes;
    auto sink = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    if (cairo_surface_write_to_png_stream(surface_, sink, &bytes) != CAIRO_STATUS_SUCCESS) {
        if (error) *error = "cannot encode the image";
        return false;
    }
    return detail::fileWriter()(path, bytes, error);
}

namespace detail {

PangoLayout* createUnhintedLayout(cairo_t* cr);
void setLayoutFont(PangoLayout* layout, const FontSpec& font, double em, double letterSpacing);
double emFor(const FontSpec& font);

namespace {

// US Letter in mm, used when a file device has no area.
constexpr double kLetterWidth = 215.9, kLetterHeight = 279.4;   // mm
// 96 pixels per inch.
constexpr double kWindowMmPerPixel = 25.4 / 96.0;
// Default raster resolution, in pixels per millimetre.
constexpr double kPngPixelsPerMm = 4.0;

// Stream callback for cairo that appends every output chunk to a std::string; it never reports an
// error.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Dash lengths are in mm, because begin scales user space. Styles 1, 100 and 101 draw round-capped
// near-zero dashes, which appear as dots max(0.6, 3 x width) apart. Other styles derive from the
// style number, for example 7 gives a 3 mm dash and a 1.5 mm gap. The cap change only lasts for
// the one context.
void applyDash(cairo_t* cr, int style, double width) {
    switch (style) {
    case 0: cairo_set_dash(cr, nullptr, 0, 0); return;
    case 1: case 100: case 101: {
        double d[] = {0.01, std::max(0.6, 3 * width)};
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_dash(cr, d, 2, 0);
        return;
    }
    case 2: { double d[] = {2.0, 1.0}; cairo_set_dash(cr, d, 2, 0); return; }
    case 3: { double d[] = {2.0, 0.8, 0.3, 0.8}; cairo_set_dash(cr, d, 4, 0); return; }
    default: {
        double d[] = {1.0 + style % 5, 1.0 + style % 3 * 0.5};
        cairo_set_dash(cr, d, 2, 0);
        return;
    }
    }
}

// One class for the kinds "window", "ps", "eps", "pdf", "png", "jpg" and "tiff". The kind decides
// the surface, the units per mm and the output. File kinds create their surface at the first
// drawing, collect output in bytes_ and write it in finish. The window kind draws on a
// WindowImage's surface.
class CairoDevice : public Device {
public:
    // An area of zero or less means US Letter; a non-positive resolution falls back to 4 pixels
    // per mm.
    CairoDevice(std::string kind, std::string driver, std::string path, double areaW, double areaH,
                double pixelsPerMm = kPngPixelsPerMm)
        : kind_(std::move(kind)), driver_(std::move(driver)), path_(std::move(path)), areaW_(areaW), areaH_(areaH),
          pixelsPerMm_(pixelsPerMm > 0 ? pixelsPerMm : kPngPixelsPerMm) {}
    // A window surface belongs to its WindowImage, so it is not destroyed here.
    ~CairoDevice() override {
        if (surface_ && kind_ != "window") cairo_surface_destroy(surface_);
    }

    // Returns the driver upper-cased, for example "hposta" becomes "HPOSTA".
    std::string name() const override {
        std::string n = driver_;
        for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return n;
    }

    // A window uses the size set by setWindowSize, else the target image's size, in mm. For
    // example, 960 pixels at ratio 1 gives 254 mm. Files use their given area, or Letter turned by
    // orientation.
    void areaMm(int orientation, double& w, double& h) const override {
        if (kind_ == "window") {
            int pw = winW_ > 0 ? winW_ : (target_ ? target_->width() : 0);
            int ph = winH_ > 0 ? winH_ : (target_ ? target_->height() : 0);
            w = pw * windowMmPerPixel();
            h = ph * windowMmPerPixel();
            return;
        }
        if (areaW_ > 0) {
            w = areaW_;
            h = areaH_;
        } else {
            w = orientation ? kLetterHeight : kLetterWidth;
            h = orientation ? kLetterWidth : kLetterHeight;
        }
    }
    // Vector files report a nominal 0.25 mm per pixel.
    double mmPerPixel() const override {
        if (kind_ == "window") return windowMmPerPixel();
        return raster() ? 1.0 / pixelsPerMm_ : 0.25;
    }
    // Once the surface exists, its page size is fixed, so later orientation changes are ignored.
    void setOrientation(int o) override {
        if (!surface_) orientation_ = o;
    }
    // For the window kind this adopts the image's surface. A null target leaves none, so drawing
    // is dropped.
    void selectWindow(WindowImage* t) override {
        target_ = t;
        if (kind_ == "window") surface_ = t ? t->surface() : nullptr;
    }
    void setWindowSize(int w, int h) override {
        winW_ = w;
        winH_ = h;
    }

    // Non-finite points break the line. For example, (0,0), (1,1), NaN, (2,2), (3,3) draws two
    // separate segments.
    void polyline(const std::vector<Pt>& pts, const Stroke& s, const Clip& clip) override {
        cairo_t* cr = begin(clip);
        if (!cr) return;
        bool started = false;
        for (const Pt& p : pts) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                started = false;
                continue;
            }
            if (started) cairo_line_to(cr, p.x, p.y);
            else cairo_move_to(cr, p.x, p.y);
            started = true;
        }
        stroke(cr, s);
        cairo_destroy(cr);
    }

    // The fill colour index is unused here. Filling preserves the path so the edge can be stroked
    // over the same outline.
    void polygon(const std::vector<Pt>& pts, const Rgb* fill, int, const Stroke* edge, const Clip& clip) override {
        cairo_t* cr = begin(clip);
        if (!cr) return;
        for (size_t i = 0; i < pts.size(); ++i)
            i ? cairo_line_to(cr, pts[i].x, pts[i].y) : cairo_move_to(cr, pts[i].x, pts[i].y);
        cairo_close_path(cr);
        if (fill) {
            cairo_set_source_rgb(cr, fill->r, fill->g, fill->b);
            edge ? cairo_fill_preserve(cr) : cairo_fill(cr);
        }
        if (edge) stroke(cr, *edge);
        cairo_destroy(cr);
    }

    // All pieces are filled in one pass with one colour, so shared edges leave no seams between
    // them.
    void polygons(const std::vector<std::vector<Pt>>& shapes, const Rgb& fill, int, const Clip& clip) override {
        cairo_t* cr = begin(clip);
        if (!cr) return;
        for (const auto& pts : shapes) {
            if (pts.size() < 3) continue;
            // One winding for every piece: with the nonzero rule overlapping or touching
            // pieces make one covered area.
            double twiceArea = 0;
            // Sums twice the signed area (shoelace formula). The square (0,0), (1,0), (1,1), (0,1)
            // gives 2, so its order is kept; a negative sum walks the points in reverse.
            for (size_t i = 0; i < pts.size(); ++i) {
                const Pt& a = pts[i];
                const Pt& b = pts[(i + 1) % pts.size()];
                twiceArea += a.x * b.y - b.x * a.y;
            }
            auto vertex = [&](size_t k) { return twiceArea >= 0 ? pts[k] : pts[pts.size() - 1 - k]; };
            for (size_t i = 0; i < pts.size(); ++i) {
                Pt p = vertex(i);
                i ? cairo_line_to(cr, p.x, p.y) : cairo_move_to(cr, p.x, p.y);
            }
            cairo_close_path(cr);
        }
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_set_source_rgb(cr, fill.r, fill.g, fill.b);
        cairo_fill(cr);
        cairo_destroy(cr);
    }

    // Each dot is a circle whose diameter is size, and all are filled at once.
    void dots(const std::vector<Pt>& pts, const Rgb& rgb, int, double size, const Clip& clip) override {
        cairo_t* cr = begin(clip);
        if (!cr) return;
        cairo_set_source_rgb(cr, rgb.r, rgb.g, rgb.b);
        for (const Pt& p : pts) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, p.x, p.y, size / 2, 0, 2 * M_PI);
        }
        cairo_fill(cr);
        cairo_destroy(cr);
    }

    void text(const TextRun& run, const Clip& clip) override {
        cairo_t* cr = begin(clip);
        if (!cr) return;
        double ux = run.x, uy = run.y;
        // The anchor is moved to device space, then the matrix is reset. This keeps text from
        // being mirrored by the y-up flip; the rotation is negated because device y points down.
        cairo_user_to_device(cr, &ux, &uy);
        cairo_identity_matrix(cr);
        cairo_translate(cr, ux, uy);
        cairo_rotate(cr, -run.angle * M_PI / 180.0);
        // After this scaling, layout units are millimetres.
        cairo_scale(cr, unitsPerMm(), unitsPerMm());
        cairo_set_source_rgb(cr, run.rgb.r, run.rgb.g, run.rgb.b);
        // Glyph positions in millimetres must not be rounded to whole units.
        PangoLayout* layout = createUnhintedLayout(cr);
        setLayoutFont(layout, run.font, emFor(run.font), run.font.letterSpacing);
        for (const TextLine& line : run.lines) {
            if (line.text.empty()) continue;
            pango_layout_set_text(layout, line.text.c_str(), static_cast<int>(line.text.size()));
            double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
            // Each line is offset by its dx and dy and raised by the baseline, so the baseline
            // sits on the anchor. Empty lines are skipped but keep their offsets.
            cairo_move_to(cr, line.dx, -line.dy - baseline);
            pango_cairo_show_layout(cr, layout);
        }
        g_object_unref(layout);
        cairo_destroy(cr);
    }

    // Only PostScript and PDF have pages; the call ends the current page.
    void newPage() override {
        if (finished_ || (kind_ != "ps" && kind_ != "pdf")) return;
        ensureSurface();
        if (surface_) cairo_surface_show_page(surface_);
    }
    // Runs once. Raster kinds are encoded from the image surface; vector kinds are finished so the
    // stream emits all bytes. finished_ is set first, so a failed finish is not retried and later
    // drawing is dropped.
    int finish() override {
        if (finished_ || kind_ == "window") return kAgxOk;
        ensureSurface();
        finished_ = true;
        if (kind_ == "png") {
            cairo_surface_write_to_png_stream(surface_, appendBytes, &bytes_);
        } else if (kind_ == "jpg") {
            if (!encodeJpeg(surface_, bytes_)) return fail(kAgxWriteFailed, "cannot encode JPEG for " + path_);
        } else if (kind_ == "tiff") {
            if (!encodeTiff(surface_, bytes_)) return fail(kAgxWriteFailed, "cannot encode TIFF for " + path_);
        } else {
            cairo_surface_finish(surface_);
        }
        if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS)
            return fail(kAgxWriteFailed, "cairo could not complete " + path_);
        std::string error;
        if (!fileWriter()(path_, bytes_, &error)) return fail(kAgxWriteFailed, error);
        return kAgxOk;
    }
    // Finishing completes a raster file; vector devices keep drawing.
    void writeRaster() override {
        if (raster()) finish();
    }
    // 0 for vector kinds, whose curves are not thinned; otherwise the width of one pixel column in
    // mm.
    double thinningColumnMm() const override {
        return kind_ == "window" ? windowMmPerPixel() : raster() ? 1.0 / pixelsPerMm_ : 0.0;
    }

private:
    bool raster() const { return kind_ == "png" || kind_ == "jpg" || kind_ == "tiff"; }
    // A window image of a scaled screen has more pixels to the millimetre.
    double windowMmPerPixel() const {
        double ratio = target_ ? target_->devicePixelRatio() : 1.0;
        return kWindowMmPerPixel / (ratio > 0 ? ratio : 1.0);
    }
    // Window pixels per mm, raster pixels per mm, or PostScript points (1/72 inch) per mm for
    // vector files.
    double unitsPerMm() const {
        if (kind_ == "window") return 1.0 / windowMmPerPixel();
        if (raster()) return pixelsPerMm_;
        return 72.0 / 25.4;
    }

    // Created on first use with the area and orientation of that moment. Letter at 4 px/mm becomes
    // 864 x 1118 pixels after rounding up. Image surfaces start black, so they are painted white.
    void ensureSurface() {
        if (surface_ || kind_ == "window") return;
        double w, h;
        areaMm(orientation_, w, h);
        double k = unitsPerMm();
        if (kind_ == "ps" || kind_ == "eps") {
            surface_ = cairo_ps_surface_create_for_stream(appendBytes, &bytes_, w * k, h * k);
            if (kind_ == "eps") cairo_ps_surface_set_eps(surface_, 1);
            if (kind_ == "ps" && w > h) {
                // A printer turns a landscape page onto its paper.
                cairo_ps_surface_dsc_begin_page_setup(surface_);
                cairo_ps_surface_dsc_comment(surface_, "%%PageOrientation: Landscape");
            }
        } else if (kind_ == "pdf") {
            surface_ = cairo_pdf_surface_create_for_stream(appendBytes, &bytes_, w * k, h * k);
        } else {
            surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(w * k)),
                                                  static_cast<int>(std::ceil(h * k)));
            cairo_t* cr = cairo_create(surface_);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            cairo_destroy(cr);
        }
    }

    // Makes a fresh context for each drawing call; the caller must destroy it. The context flips y
    // so mm with y up land on the surface. The clip rectangle and the region union (winding rule)
    // are intersected. It returns null once finished or without a surface, and callers then draw
    // nothing.
    cairo_t* begin(const Clip& clip) {
        if (finished_) return nullptr;
        ensureSurface();
        if (!surface_) return nullptr;
        double w, h;
        areaMm(orientation_, w, h);
        double k = unitsPerMm();
        cairo_t* cr = cairo_create(surface_);
        cairo_translate(cr, 0, h * k);
        cairo_scale(cr, k, -k);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
        if (clip.hasRect) {
            cairo_rectangle(cr, clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0);
            cairo_clip(cr);
        }
        if (!clip.regions.empty()) {
            for (const auto& region : clip.regions) {
                for (size_t i = 0; i < region.size(); ++i)
                    i ? cairo_line_to(cr, region[i].x, region[i].y) : cairo_move_to(cr, region[i].x, region[i].y);
                cairo_close_path(cr);
            }
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            cairo_clip(cr);
        }
        return cr;
    }

    // The width is in mm, because user space is scaled to millimetres.
    void stroke(cairo_t* cr, const Stroke& s) {
        cairo_set_source_rgb(cr, s.rgb.r, s.rgb.g, s.rgb.b);
        cairo_set_line_width(cr, s.width);
        applyDash(cr, s.style, s.width);
        cairo_stroke(cr);
    }

    std::string kind_, driver_, path_;
    double areaW_, areaH_;
    double pixelsPerMm_;
    int orientation_ = 0;
    WindowImage* target_ = nullptr;
    int winW_ = 0, winH_ = 0;
    cairo_surface_t* surface_ = nullptr;
    // Output of the stream surfaces or the encoded raster, handed to the file writer in finish.
    std::string bytes_;
    bool finished_ = false;
};

// Keeps primitives instead of drawing them. The default area is 279.4 x 215.9 mm. Clips and line
// styles are ignored, so every primitive is kept.
class RecordingDevice : public Device {
public:
    RecordingDevice(double w, double h) : w_(w > 0 ? w : 279.4), h_(h > 0 ? h : 215.9) {}
    std::string name() const override { return "REC"; }
    // A window size, once set, replaces the fixed area.
    void areaMm(int, double& w, double& h) const override {
        if (winW_ > 0) {
            w = winW_ * kWindowMmPerPixel;
            h = winH_ * kWindowMmPerPixel;
        } else {
            w = w_;
            h = h_;
        }
    }
    double mmPerPixel() const override { return kWindowMmPerPixel; }
    void setWindowSize(int w, int h) override {
        winW_ = w;
        winH_ = h;
    }
    void polyline(const std::vector<Pt>& pts, const Stroke& s, const Clip&) override {
        Primitive p = make("line", pts);
        p.colour = s.colour;
        p.size = s.width;
        primitives.push_back(std::move(p));
    }
    void polygon(const std::vector<Pt>& pts, const Rgb*, int fillColour, const Stroke* edge, const Clip&) override {
        Primitive p = make("polygon", pts);
        p.fillColour = fillColour;
        // -1 marks a polygon without an edge.
        p.colour = edge ? edge->colour : -1;
        primitives.push_back(std::move(p));
    }
    void dots(const std::vector<Pt>& pts, const Rgb&, int colour, double size, const Clip&) override {
        Primitive p = make("dots", pts);
        p.colour = colour;
        p.size = size;
        primitives.push_back(std::move(p));
    }
    void text(const TextRun& run, const Clip&) override {
        Primitive p = make("text", {Pt{run.x, run.y}});
        // Keeps the whole text at its anchor, not the split lines.
        p.text = run.whole;
        p.colour = run.colour;
        p.size = run.font.height;
        p.angle = run.angle;
        primitives.push_back(std::move(p));
    }
    void marker(int kind, double x, double y, double size, const Rgb&, int colour, int, const Clip&) override {
        Primitive p = make("marker", {Pt{x, y}});
        // The marker kind is kept as decimal text.
        p.text = std::to_string(kind);
        p.colour = colour;
        p.size = size;
        primitives.push_back(std::move(p));
    }
    std::vector<Primitive> primitives;

private:
    // Copies the points into the parallel x and y arrays.
    static Primitive make(const char* kind, const std::vector<Pt>& pts) {
        Primitive p;
        p.kind = kind;
        for (const Pt& q : pts) {
            p.x.push_back(q.x);
            p.y.push_back(q.y);
        }
        return p;
    }
    double w_, h_;
    int winW_ = 0, winH_ = 0;
};

}  // namespace

std::unique_ptr<Device> makeCairoWindowDevice(WindowImage* target) {
    // The area arguments are unused, because a window takes its size from pixels.
    auto d = std::make_unique<CairoDevice>("window", "lwin", "", -1, -1);
    d->selectWindow(target);
    return d;
}

std::unique_ptr<Device> makeCairoFileDevice(const std::string& kind, const std::string& driver,
                                            const std::string& path, double areaW, double areaH,
                                            double pixelsPerMm) {
    return std::make_unique<CairoDevice>(kind, driver, path, areaW, areaH, pixelsPerMm);
}

std::unique_ptr<Device> makeRecordingDevice(double areaW, double areaH) {
    return std::make_unique<RecordingDevice>(areaW, areaH);
}

// Gives null for any device that is not a recording device.
std::vector<Primitive>* recordingPrimitives(Device* device) {
    auto* r = dynamic_cast<RecordingDevice*>(device);
    return r ? &r->primitives : nullptr;
}

}  // namespace detail
}  // namespace plat::agx
