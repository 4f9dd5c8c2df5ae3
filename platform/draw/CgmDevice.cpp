// A small binary CGM writer (ISO 8632-3, version 1 elements): lines, polygons, dots as tiny
// polygons, texts; coordinates are integer tenths of a millimetre.
#include "platform/draw/Kit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace plat::agx::detail {

namespace {

class CgmWriter {
public:
    std::string bytes;

    // Each element starts with a 16-bit header: the class in the top 4 bits, the element id in the
    // next 7 and the parameter length in the low 5. A length of 31 marks the long form, so only
    // parameter lists of 0 to 30 bytes fit the short header.
    void element(int cls, int id, const std::string& params) {
        size_t n = params.size();
        if (n < 31) {
            word(static_cast<std::uint16_t>((cls << 12) | (id << 5) | static_cast<int>(n)));
            bytes += params;
        } else {
            // Long form in partitions of at most 32766 bytes (an even size keeps alignment).
            word(static_cast<std::uint16_t>((cls << 12) | (id << 5) | 31));
            size_t done = 0;
            do {
                // A 70000-byte list becomes partitions of 32766, 32766 and 4468 bytes; the top bit
                // of each partition's length word is set on all but the last.
                size_t part = std::min<size_t>(n - done, 32766);
                bool more = done + part < n;
                word(static_cast<std::uint16_t>((more ? 0x8000 : 0) | part));
                bytes.append(params, done, part);
                done += part;
            } while (done < n);
        }
        // Elements must start on an even byte, so an odd total length gets one padding byte; every
        // partition but the last is even, so only the total decides this.
        if (n % 2) bytes += '\0';
    }
    // Big-endian: the high byte goes first.
    void word(std::uint16_t v) {
        bytes += static_cast<char>(v >> 8);
        bytes += static_cast<char>(v & 0xFF);
    }
};

void putInt(std::string& s, int v) {
    // Values are clamped to the signed 16-bit range before their two's-complement bytes are
    // written, so 40000 becomes 32767 rather than wrapping.
    auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(v, -32768, 32767)));
    s += static_cast<char>(u >> 8);
    s += static_cast<char>(u & 0xFF);
}
void putString(std::string& s, const std::string& text) {
    // Longer text is cut to 254 characters so that its length fits the single count byte written
    // before it.
    std::string t = text.substr(0, 254);
    s += static_cast<char>(t.size());
    s += t;
}
void putColour(std::string& s, const Rgb& c) {
    // Each component in 0..1 becomes one byte in 0..255: 0.5 gives 127.5, which rounds to 128.
    // Values outside 0..1 are clamped first.
    for (double v : {c.r, c.g, c.b}) s += static_cast<char>(static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)));
}
void putPoint(std::string& s, double x, double y) {
    // Coordinates are millimetres times ten, rounded, so 279.4 mm is written as 2794.
    putInt(s, static_cast<int>(std::lround(x * 10)));
    putInt(s, static_cast<int>(std::lround(y * 10)));
}

class CgmDevice : public Device {
public:
    // Writes the fixed prologue up to BEGIN PICTURE BODY. The drawing methods then append
    // primitives, and finish closes the picture and writes the file.
    CgmDevice(std::string path, std::string description) : path_(std::move(path)) {
        std::string p;
        putString(p, "tal");
        w_.element(0, 1, p);               // BEGIN METAFILE
        p.clear();
        putInt(p, 1);
        w_.element(1, 1, p);               // METAFILE VERSION
        p.clear();
        putString(p, description);
        w_.element(1, 2, p);               // METAFILE DESCRIPTION
        p.clear();
        putInt(p, 1);
        putInt(p, -1);
        putInt(p, 1);
        w_.element(1, 11, p);              // METAFILE ELEMENT LIST: drawing set
        p.clear();
        putString(p, "Hardcopy");
        w_.element(0, 3, p);               // BEGIN PICTURE
        p.clear();
        putInt(p, 1);
        w_.element(2, 2, p);               // COLOUR SELECTION MODE: direct
        p.clear();
        putInt(p, 1);
        w_.element(2, 3, p);               // line width mode: absolute
        p.clear();
        putInt(p, 1);
        w_.element(2, 5, p);               // edge width mode: absolute
        p.clear();
        putPoint(p, 0, 0);
        // The extent of 279.4 by 215.9 mm matches areaMm, so the VDC space spans 0..2794 by
        // 0..2159.
        putPoint(p, 279.4, 215.9);
        w_.element(2, 6, p);               // VDC EXTENT
        w_.element(0, 4, "");              // BEGIN PICTURE BODY
    }
    std::string name() const override { return "CGM"; }
    // The drawing area is fixed, whatever the first argument.
    void areaMm(int, double& w, double& h) const override {
        w = 279.4;
        h = 215.9;
    }
    void polyline(const std::vector<Pt>& pts, const Stroke& s, const Clip&) override {
        // Calls after finish are dropped, and a line needs at least two points.
        if (finished_ || pts.size() < 2) return;
        std::string p;
        // Colour and width are written before every primitive, so each primitive carries its own
        // attributes and none depends on an earlier call.
        putColour(p, s.rgb);
        w_.element(5, 4, p);   // LINE COLOUR
        lineWidth(s.width);
        p.clear();
        for (const Pt& q : pts) putPoint(p, q.x, q.y);
        w_.element(4, 1, p);   // POLYLINE
    }
    void polygon(const std::vector<Pt>& pts, const Rgb* fill, int, const Stroke* edge, const Clip&) override {
        if (finished_ || pts.size() < 3) return;
        std::string p;
        // Code 1 fills solidly; code 4 leaves the interior empty, so only the edge shows, if there
        // is one.
        putInt(p, fill ? 1 : 4);   // INTERIOR STYLE: solid or empty
        w_.element(5, 22, p);
        if (fill) {
            p.clear();
            putColour(p, *fill);
            w_.element(5, 23, p);   // FILL COLOUR
        }
        p.clear();
        putInt(p, edge ? 1 : 0);
        w_.element(5, 30, p);       // EDGE VISIBILITY
        if (edge) {
            p.clear();
            putColour(p, edge->rgb);
            w_.element(5, 29, p);   // EDGE COLOUR
        }
        p.clear();
        for (const Pt& q : pts) putPoint(p, q.x, q.y);
        w_.element(4, 7, p);        // POLYGON
    }
    void dots(const std::vector<Pt>& pts, const Rgb& rgb, int colour, double size, const Clip& clip) override {
        for (const Pt& q : pts) {
            double r = size / 2;
            // Each dot becomes an edgeless filled square of side size, centred on the point. Going
            // through polygon keeps the finished check.
            polygon({{q.x - r, q.y - r}, {q.x + r, q.y - r}, {q.x + r, q.y + r}, {q.x - r, q.y + r}}, &rgb, colour,
                    nullptr, clip);
        }
    }
    void text(const TextRun& run, const Clip&) override {
        if (finished_) return;
        std::string p;
        putColour(p, run.rgb);
        w_.element(5, 14, p);   // TEXT COLOUR
        p.clear();
        // Character height is in tenths of a millimetre, like every coordinate, so 3.5 mm is
        // written as 35.
        putInt(p, static_cast<int>(std::lround(run.font.height * 10)));
        w_.element(5, 15, p);   // CHARACTER HEIGHT
        // Orientation gives the up vector (-sin, cos) and the base vector (cos, sin), scaled by
        // 1000. At 90 degrees they are (-1000, 0) and (0, 1000), so the text runs upwards.
        double c = std::cos(run.angle * M_PI / 180), s = std::sin(run.angle * M_PI / 180);
        p.clear();
        putInt(p, static_cast<int>(std::lround(-s * 1000)));
        putInt(p, static_cast<int>(std::lround(c * 1000)));
        putInt(p, static_cast<int>(std::lround(c * 1000)));
        putInt(p, static_cast<int>(std::lround(s * 1000)));
        w_.element(5, 16, p);   // CHARACTER ORIENTATION
        for (const TextLine& line : run.lines) {
            if (line.text.empty()) continue;
            p.clear();
            // Each line's offset (dx, dy) is rotated by the run's angle before it is added to the
            // anchor, so a run of several lines keeps its layout when turned.
            putPoint(p, run.x + line.dx * c - line.dy * s, run.y + line.dx * s + line.dy * c);
            putInt(p, 1);        // final
            putString(p, line.text);
            w_.element(4, 4, p);   // TEXT
        }
    }
    int finish() override {
        // Only the first call closes the metafile and writes it; later calls return kAgxOk without
        // writing.
        if (finished_) return kAgxOk;
        finished_ = true;
        w_.element(0, 5, "");   // END PICTURE
        w_.element(0, 2, "");   // END METAFILE
        std::string error;
        // The writer gets the whole byte string at once. On failure, its message goes to fail with
        // kAgxWriteFailed.
        if (!fileWriter()(path_, w_.bytes, &error)) return fail(kAgxWriteFailed, error);
        return kAgxOk;
    }

private:
    void lineWidth(double mm) {
        std::string p;
        // Width is absolute in VDC units, as the prologue sets it, so 0.35 mm becomes 4 (3.5
        // rounded away from zero).
        putInt(p, static_cast<int>(std::lround(mm * 10)));
        w_.element(5, 3, p);   // LINE WIDTH (VDC)
    }
    std::string path_;
    CgmWriter w_;
    // Set by finish and checked by every drawing method; dots checks it through polygon.
    bool finished_ = false;
};

}  // namespace

// The constructor already builds the prologue in memory; the file appears only when finish is
// called.
std::unique_ptr<Device> makeCgmDevice(const std::string& path, const std::string& description) {
    return std::make_unique<CgmDevice>(path, description);
}

}  // namespace plat::agx::detail
