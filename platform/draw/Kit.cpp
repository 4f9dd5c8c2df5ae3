// The kit's state, recording, sessions and context devices, colours, views, lines, polygons,
// rectangles and dots.
#include "platform/draw/Kit.h"

#include "platform/draw/WindowImage.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::agx {

using namespace detail;

// Compared exactly with the kDefaultInt sentinel, so only that one value counts as "use the
// default".
bool isDefault(int value) { return value == kDefaultInt; }
// A double counts as the default when it lies within 1e-9 of kDefaultDouble, not only when it is
// bit-for-bit equal.
bool isDefault(double value) { return std::fabs(value - kDefaultDouble) < 1e-9; }

namespace {

// Switched by startRecording and stopRecording and read through recording(). gCalls holds the call
// texts passed to keepCall, in call order, until clearRecordedCalls empties it.
bool gRecording = false;
std::vector<std::string> gCalls;

// Writes to a new temporary file beside the target, flushes it to disk, closes it and renames it
// over the target. A reader therefore sees either the old file or the whole new one. On any
// failure the temporary is removed and, when error is given, a message is stored there.
bool defaultWriter(const std::string& path, const std::string& bytes, std::string* error) {
    std::string dir = ".";
    if (auto slash = path.rfind('/'); slash != std::string::npos) dir = path.substr(0, slash + 1);
    // mkstemp replaces the trailing six X's. For "out/plot.pdf" it opens something like
    // "out/plot.pdf.tmp" plus six unique characters, in the same directory, so the later rename
    // stays within one file system.
    std::string temp = path + ".tmpXXXXXX";
    // mkstemp writes the generated name into its argument, so it needs a writable, NUL-terminated
    // copy; name then holds the real temporary path for rename and remove.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        if (error) *error = "cannot create a temporary file beside " + path;
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::fchmod(fd, 0644);
    // fsync runs only when every byte was written; ok stays false otherwise.
    bool ok = done == bytes.size() && ::fsync(fd) == 0;
    // close is attempted even after a failed write or fsync, so the descriptor is always released;
    // its own failure also clears ok.
    ok = (::close(fd) == 0) && ok;
    // The rename happens only after the data is on disk and the descriptor is closed.
    if (ok && std::rename(name.data(), path.c_str()) != 0) ok = false;
    if (!ok) {
        std::remove(name.data());
        if (error) *error = "cannot write " + path;
    }
    return ok;
}

// Used for file output through detail::fileWriter(); setFileWriter swaps it, and a null writer
// brings back defaultWriter.
FileWriter gWriter = defaultWriter;

std::string lower(std::string s) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127, which would be
    // negative as plain char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
// Strips spaces and tabs only, at both ends; a string made only of them gives "".
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// The first sixteen entries of every default colour table, indices 0 to 15.
const Rgb kPalette[] = {
    {1, 1, 1},       {0, 0, 0},          {0.55, 0.72, 0.92}, {0.85, 0, 0},      // 0..3
    {0, 0.6, 0},     {0, 0, 0.85},       {0.8, 0, 0.8},      {0, 0.7, 0.7},     // 4..7
    {1, 0.55, 0},    {0.5, 0, 0.6},      {0.55, 0.3, 0.1},   {0, 0.4, 0},       // 8..11
    {0, 0, 0.5},     {0, 0.5, 0.5},      {0.5, 0.5, 0},      {0.82, 0.82, 0.82},  // 12..15
};

// Builds a table of the given size. Indices 0..15 come from kPalette and 16..31 walk a six-segment
// hue wheel at 0.8 brightness; everything else starts grey. For example i = 20 gives hue = 4/16*6
// = 1.5, so k = 1, f = 0.5, segment {1-f, 1, 0} = {0.5, 1, 0}, scaled to {0.4, 0.8, 0}.
std::vector<Rgb> defaultTable(int size) {
    std::vector<Rgb> t(static_cast<size_t>(size), Rgb{0.5, 0.5, 0.5});
    for (int i = 0; i < size; ++i) {
        if (i < 16) t[i] = kPalette[i];
        else if (i < 32) {
            double hue = (i - 16) / 16.0 * 6.0;
            int k = static_cast<int>(hue);
            double f = hue - k;
            Rgb c[6] = {{1, f, 0}, {1 - f, 1, 0}, {0, 1, f}, {0, 1 - f, 1}, {f, 0, 1}, {1, 0, 1 - f}};
            t[i] = Rgb{c[k % 6].r * 0.8, c[k % 6].g * 0.8, c[k % 6].b * 0.8};
        }
    }
    // These fixed entries are applied after the loop, so they replace the hue values at 24 and 27
    // and the grey at 32..34. Each is guarded by the size, so a short table is never indexed past
    // its end.
    if (size > 32) t[32] = Rgb{0, 0, 0};
    if (size > 33) t[33] = Rgb{1, 1, 1};
    if (size > 34) t[34] = Rgb{0, 0, 0};
    if (size > 24) t[24] = Rgb{0.7, 0, 0.2};
    if (size > 27) t[27] = Rgb{0.1, 0.3, 0.9};
    return t;
}

// Colour names accepted by XuColorByName; they are compared with the lower-cased, trimmed name,
// and both spellings of grey are listed.
struct NamedColour {
    const char* name;
    Rgb rgb;
};
const NamedColour kNames[] = {
    {"white", {1, 1, 1}},       {"black", {0, 0, 0}},           {"red", {1, 0, 0}},
    {"green", {0, 0.8, 0}},     {"blue", {0, 0, 1}},            {"yellow", {1, 1, 0}},
    {"cyan", {0, 1, 1}},        {"magenta", {1, 0, 1}},         {"grey", {0.5, 0.5, 0.5}},
    {"gray", {0.5, 0.5, 0.5}},  {"light grey", {0.83, 0.83, 0.83}},
    {"light gray", {0.83, 0.83, 0.83}}, {"dark grey", {0.33, 0.33, 0.33}},
    {"orange", {1, 0.65, 0}},   {"brown", {0.6, 0.3, 0.1}},
};

// The value that XuColor divides each component by; XuColorTableCreate sets it. It lives outside
// Kit, so XuClose's reset of Kit leaves it as it is.
double gColourMaximum = 255.0;

// One parsed device command. areaW and areaH stay -1 when no area is given, and ok turns false at
// the first part that cannot be understood.
struct Command {
    std::string driver;
    std::string file;
    double areaW = -1, areaH = -1;
    double pixelsPerMm = 0;   // raster resolution; 0 the device's default
    bool ok = true;
};

// Splits the text at ';'. The first part is the driver, with an optional "sel " or "device "
// prefix, lower-cased. Later parts may be "file name", "area w h" (comma or space between) or
// "resolution n"; "exit" and empty parts are skipped. For example "sel PDF; file a.pdf; area
// 210,297; exit" gives driver "pdf", file "a.pdf" and area 210 by 297.
Command parseCommand(const std::string& text) {
    Command c;
    std::vector<std::string> parts;
    std::string cur;
    for (char ch : text) {
        if (ch == ';') {
            parts.push_back(trim(cur));
            cur.clear();
        } else {
            cur += ch;
        }
    }
    parts.push_back(trim(cur));
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string p = parts[i];
        std::string lp = lower(p);
        if (i == 0) {
            // The prefix is tested on the lower-cased copy but cut from p; the driver is
            // lower-cased afterwards anyway.
            if (lp.rfind("sel ", 0) == 0) p = trim(p.substr(4));
            else if (lp.rfind("device ", 0) == 0) p = trim(p.substr(7));
            c.driver = lower(p);
            continue;
        }
        if (lp == "exit" || lp.empty()) continue;
        // The file name is cut from p, not lp, so it keeps its case.
        if (lp.rfind("file ", 0) == 0) c.file = trim(p.substr(5));
        else if (lp.rfind("area", 0) == 0) {
            // "area" is matched without a following space, so "area210 297" parses too. The !(x >
            // 1) tests also reject a NaN, so each side must lie in (1, 5000].
            std::string rest = p.substr(4);
            for (char& ch : rest)
                if (ch == ',') ch = ' ';
            if (std::sscanf(rest.c_str(), "%lf %lf", &c.areaW, &c.areaH) != 2 || !(c.areaW > 1) ||
                !(c.areaH > 1) || c.areaW > 5000 || c.areaH > 5000)
                c.ok = false;
        } else if (lp.rfind("resolution ", 0) == 0) {
            // Pixels to the millimetre of a raster output: 1 to 48 (about 25 to 1200 per inch).
            if (std::sscanf(p.c_str() + 11, "%lf", &c.pixelsPerMm) != 1 || !(c.pixelsPerMm >= 1) ||
                c.pixelsPerMm > 48)
                c.ok = false;
        } else {
            // Any unknown keyword marks the whole command as bad; XuDeviceSelect then refuses it.
            c.ok = false;
        }
    }
    return c;
}

// Finishes a context's device before it is replaced. A failure only lands in lastError; the caller
// carries on, and XuDeviceSelect still returns kAgxOk.
void finishDevice(Context& context) {
    if (context.device) {
        int status = context.device->finish();
        if (status != kAgxOk) fail(status, "the output could not be completed");
    }
}

}  // namespace

// ---- detail -------------------------------------------------------------------------------
namespace detail {

// The one kit state of the process, a function-local static built on first use.
Kit& kit() {
    static Kit k;
    return k;
}

// Indexing the map makes an empty context for the current id when none exists yet, so this always
// returns a usable Context. currentDevice below uses find instead, so it never creates one, and it
// returns null until XuOpen has run.
Context& currentContext() {
    Kit& k = kit();
    return k.contexts[k.current];
}

Device* currentDevice() {
    Kit& k = kit();
    if (!k.opened) return nullptr;
    auto it = k.contexts.find(k.current);
    if (it == k.contexts.end()) return nullptr;
    return it->second.device.get();
}

// Stores the message and hands back the status, so callers can write "return fail(...)".
int fail(int status, const std::string& message) {
    kit().lastError = message;
    return status;
}

// Both bounds are inclusive; a count outside them sets lastError and gives false.
bool validCount(int count, int minimum, int maximum, const char* what) {
    if (count < minimum || count > maximum) {
        fail(kAgxBadArgument, std::string(what) + ": count " + std::to_string(count) +
                                  " outside " + std::to_string(minimum) + ".." +
                                  std::to_string(maximum));
        return false;
    }
    return true;
}

bool recording() { return gRecording; }
void appendArg(std::ostringstream& out, int v) { out << v; }
// %g keeps six significant digits, so recorded doubles are compact but rounded.
void appendArg(std::ostringstream& out, double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    out << buf;
}
// A null string is recorded as "".
void appendArg(std::ostringstream& out, const char* v) { out << '"' << (v ? v : "") << '"'; }
void appendArg(std::ostringstream& out, const std::string& v) { out << '"' << v << '"'; }
// A null array is recorded as [] whatever its count.
void appendArg(std::ostringstream& out, FloatArray v) {
    out << '[';
    for (int i = 0; v.values && i < v.count; ++i) {
        if (i) out << ' ';
        appendArg(out, static_cast<double>(v.values[i]));
    }
    out << ']';
}
void appendArg(std::ostringstream& out, IntArray v) {
    out << '[';
    for (int i = 0; v.values && i < v.count; ++i) out << (i ? " " : "") << v.values[i];
    out << ']';
}
void keepCall(const std::string& call) { gCalls.push_back(call); }

// Creates the default 50-entry table on first use. A table number outside 1..size falls back to
// table 1, and an index outside the table gives black rather than failing.
Rgb colourRgbFrom(int table, int index) {
    Kit& k = kit();
    if (k.tables.empty()) k.tables.assign(1, defaultTable(50));
    if (table < 1 || table > static_cast<int>(k.tables.size())) table = 1;
    const auto& t = k.tables[static_cast<size_t>(table - 1)];
    if (index < 0 || index >= static_cast<int>(t.size())) return Rgb{0, 0, 0};
    return t[static_cast<size_t>(index)];
}
// Indices from kShadingBase up are first offered to the shading colours; only when shadingColour
// declines does the active table answer.
Rgb colourRgb(int index) {
    Rgb rgb;
    if (index >= kShadingBase && shadingColour(index, rgb)) return rgb;
    return colourRgbFrom(kit().activeTable, index);
}

// Starts from the viewport and, when all four sizes are positive, shrinks it to the workbox's x:y
// proportions, centred. Viewport 0,0,200,100 with workbox 1,1 gives s = 100, a 100 by 100 box,
// with x moved on by 50. A zero workbox side leaves the whole viewport.
void worldBox(double& x, double& y, double& w, double& h) {
    const View& v = kit().view;
    x = v.viewport[0];
    y = v.viewport[1];
    w = v.viewport[2];
    h = v.viewport[3];
    double wx = v.workbox[0], wy = v.workbox[1];
    if (wx > 0 && wy > 0 && w > 0 && h > 0) {
        double s = std::min(w / wx, h / wy);
        double bw = wx * s, bh = wy * s;
        x += (w - bw) / 2;
        y += (h - bh) / 2;
        w = bw;
        h = bh;
    }
}

namespace {
// Parallel projection of the world box seen from the view point: the box is scaled by the
// workbox, looked at from the direction of the eye with the up axis upwards, and the picture
// of its eight corners is fitted into the viewport.
struct Vec {
    double x, y, z;
};
Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector stays zero instead of dividing by zero; project3D tests for that.
Vec unit(Vec a) {
    double n = std::sqrt(dot(a, a));
    return n > 0 ? Vec{a.x / n, a.y / n, a.z / n} : Vec{0, 0, 0};
}

// Maps a world point to (u, v) in the unit square. A zero eye becomes (-1,-1,1), and a missing
// workbox side becomes 1 (or 0.3 for z). The right axis is forward cross up, and top is right
// cross forward, so the screen axes are at right angles to the view.
void project3D(double x, double y, double z, double& u, double& v) {
    const View& vw = kit().view;
    auto norm = [](double a, double lo, double hi) { return hi != lo ? (a - lo) / (hi - lo) : 0.0; };
    Vec size{vw.workbox[0] > 0 ? vw.workbox[0] : 1.0, vw.workbox[1] > 0 ? vw.workbox[1] : 1.0,
             vw.workbox[2] > 0 ? vw.workbox[2] : 0.3};
    Vec eye{vw.eye[0], vw.eye[1], vw.eye[2]};
    if (dot(eye, eye) == 0) eye = Vec{-1, -1, 1};
    Vec forward = unit(Vec{-eye.x, -eye.y, -eye.z});
    Vec up = vw.upAxis == 1 ? Vec{1, 0, 0} : (vw.upAxis == 2 ? Vec{0, 1, 0} : Vec{0, 0, 1});
    Vec right = unit(cross(forward, up));
    // When the eye looks straight along the up axis, the cross product is zero and x is taken as
    // the right-hand direction.
    if (dot(right, right) == 0) right = Vec{1, 0, 0};
    Vec top = cross(right, forward);
    Vec centre{size.x / 2, size.y / 2, size.z / 2};
    auto screen = [&](Vec p, double& sx, double& sy) {
        Vec d = sub(p, centre);
        sx = dot(d, right);
        sy = dot(d, top);
    };
    // Screen bounds of the eight box corners. Bits 0, 1 and 2 of c choose 0 or the full size in x,
    // y and z; c = 5, for example, is (size.x, 0, size.z).
    double lx = 1e300, hx = -1e300, ly = 1e300, hy = -1e300;
    for (int c = 0; c < 8; ++c) {
        double sx, sy;
        screen(Vec{(c & 1) * size.x, ((c >> 1) & 1) * size.y, ((c >> 2) & 1) * size.z}, sx, sy);
        lx = std::min(lx, sx), hx = std::max(hx, sx), ly = std::min(ly, sy), hy = std::max(hy, sy);
    }
    double sx, sy;
    // Each coordinate is placed first at 0..1 within its world limits and then scaled by the box
    // side; a world axis with equal limits maps to 0.
    screen(Vec{norm(x, vw.world[0], vw.world[1]) * size.x, norm(y, vw.world[2], vw.world[3]) * size.y,
               norm(z, vw.world[4], vw.world[5]) * size.z},
           sx, sy);
    // Fitted into the unit square with the picture's own proportions, centred.
    double span = std::max(hx - lx, hy - ly);
    if (!(span > 0)) span = 1;
    u = 0.5 + (sx - (lx + hx) / 2) / span;
    v = 0.5 + (sy - (ly + hy) / 2) / span;
}
}  // namespace

// Millimetre mode passes coordinates through, and wall mode goes through the 3D projection.
// Otherwise the world limits map linearly onto worldBox: world x 0..10 over a box at x 20, width
// 100, sends 5 to 70. Limits given high to low flip the axis, since dx is then negative.
Pt toMm(double x, double y) {
    const View& v = kit().view;
    if (v.millimetres) return Pt{x, y};
    double bx, by, bw, bh;
    worldBox(bx, by, bw, bh);
    if (v.threeD && v.wallAxis != 0) {
        double p[3] = {0, 0, 0};
        // The wall holds one axis at its position; x and y run along the other two.
        int fixed = v.wallAxis - 1;
        // These are the two axes other than the held one: held 0 gives 1 and 2, held 1 gives 0 and
        // 2, held 2 gives 0 and 1.
        int a = (fixed == 0) ? 1 : 0, b = (fixed == 2) ? 1 : 2;
        p[fixed] = v.wallPosition;
        p[a] = x;
        p[b] = y;
        return toMm3D(p[0], p[1], p[2]);
    }
    double dx = v.world[1] - v.world[0], dy = v.world[3] - v.world[2];
    double ux = dx != 0 ? (x - v.world[0]) / dx : 0.0;
    double uy = dy != 0 ? (y - v.world[2]) / dy : 0.0;
    return Pt{bx + ux * bw, by + uy * bh};
}

// The side is the shorter viewport side, and the square is centred along the longer one.
Pt toMm3D(double x, double y, double z) {
    // The square picture of the box is fitted into the viewport.
    const View& v = kit().view;
    double side = std::min(v.viewport[2], v.viewport[3]);
    double bx = v.viewport[0] + (v.viewport[2] - side) / 2, by = v.viewport[1] + (v.viewport[3] - side) / 2;
    double u, w;
    project3D(x, y, z, u, w);
    return Pt{bx + u * side, by + w * side};
}

// Undoes only the flat mapping of toMm; wall and 3D placements are not inverted here.
Pt fromMm(double x, double y) {
    const View& v = kit().view;
    if (v.millimetres) return Pt{x, y};
    double bx, by, bw, bh;
    worldBox(bx, by, bw, bh);
    double ux = bw != 0 ? (x - bx) / bw : 0.0, uy = bh != 0 ? (y - by) / bh : 0.0;
    return Pt{v.world[0] + ux * (v.world[1] - v.world[0]), v.world[2] + uy * (v.world[3] - v.world[2])};
}

// The absolute range keeps the factor positive for reversed limits; equal limits give 1.
double mmPerWorldX() {
    const View& v = kit().view;
    if (v.millimetres) return 1.0;
    double bx, by, bw, bh;
    worldBox(bx, by, bw, bh);
    double d = v.world[1] - v.world[0];
    return d != 0 ? bw / std::fabs(d) : 1.0;
}
double mmPerWorldY() {
    const View& v = kit().view;
    if (v.millimetres) return 1.0;
    double bx, by, bw, bh;
    worldBox(bx, by, bw, bh);
    double d = v.world[3] - v.world[2];
    return d != 0 ? bh / std::fabs(d) : 1.0;
}

// The rectangle is the current worldBox when clipping is on. Every region that is switched on and
// has at least three vertices is added as well.
Clip currentClip() {
    Clip c;
    Kit& k = kit();
    if (k.view.clip) {
        double x, y, w, h;
        worldBox(x, y, w, h);
        c.hasRect = true;
        c.x0 = x;
        c.y0 = y;
        c.x1 = x + w;
        c.y1 = y + h;
    }
    for (const auto& [id, region] : k.regions)
        if (region.on && region.polygon.size() >= 3) c.regions.push_back(region.polygon);
    return c;
}

// The RGB is looked up here, so changing the table later does not alter a stroke already made.
Stroke strokeOf(int colour, double width, int style) {
    Stroke s;
    s.colour = colour;
    s.rgb = colourRgb(colour);
    s.width = width;
    s.style = style;
    return s;
}

Stroke currentStroke() {
    const Kit& k = kit();
    return strokeOf(k.lineColour, k.lineWidth, k.lineStyle);
}

// The marker from XuUndefined is compared at float precision. NaN, infinities and anything at or
// below -1e37 count as missing whether or not a marker is set.
bool isMissing(float value) {
    Kit& k = kit();
    if (k.undefinedSet && value == static_cast<float>(k.undefined)) return true;
    return !std::isfinite(value) || value <= -1e37f;
}

}  // namespace detail

// ---- Recording ----------------------------------------------------------------------------
void startRecording() { gRecording = true; }
void stopRecording() { gRecording = false; }
const std::vector<std::string>& recordedCalls() { return gCalls; }
void clearRecordedCalls() { gCalls.clear(); }

// Gives an empty list when the current context has no device or when recordingPrimitives gives
// null for its device.
const std::vector<Primitive>& recordedPrimitives() {
    static const std::vector<Primitive> empty;
    Kit& k = kit();
    auto it = k.contexts.find(k.current);
    if (it == k.contexts.end() || !it->second.device) return empty;
    auto* p = recordingPrimitives(it->second.device.get());
    return p ? *p : empty;
}
void clearRecordedPrimitives() {
    Kit& k = kit();
    auto it = k.contexts.find(k.current);
    if (it == k.contexts.end() || !it->second.device) return;
    if (auto* p = recordingPrimitives(it->second.device.get())) p->clear();
}

// A null writer restores defaultWriter.
void setFileWriter(FileWriter writer) { gWriter = writer ? writer : defaultWriter; }
FileWriter detail::fileWriter() { return gWriter; }
const std::string& lastError() { return kit().lastError; }

// ---- Session and devices ------------------------------------------------------------------
int XuDeviceSelect(const char* command) {
    // The new device is built before the old one is finished, so a bad command or unknown driver
    // returns early and leaves the current device as it was. File drivers without a file part get
    // the default names below.
    record("XuDeviceSelect", command);
    if (!command) return fail(kAgxBadArgument, "no device command");
    Command c = parseCommand(command);
    if (!c.ok) return fail(kAgxBadArgument, std::string("bad device command: ") + command);
    Kit& k = kit();
    Context& ctx = currentContext();
    std::unique_ptr<Device> device;
    const std::string& d = c.driver;
    if (d == "lwin") {
        device = makeCairoWindowDevice(k.window);
    } else if (d == "hposta" || d == "hpost2") {
        device = makeCairoFileDevice("ps", d, c.file.empty() ? "POST" : c.file, c.areaW, c.areaH);
    } else if (d == "hpost2eps") {
        device = makeCairoFileDevice("eps", d, c.file.empty() ? "POST.eps" : c.file, c.areaW, c.areaH);
    } else if (d == "pdf") {
        device = makeCairoFileDevice("pdf", d, c.file.empty() ? "POST.pdf" : c.file, c.areaW, c.areaH);
    } else if (d == "png") {
        device = makeCairoFileDevice("png", d, c.file.empty() ? "POST.png" : c.file, c.areaW, c.areaH,
                                     c.pixelsPerMm);
    } else if (d == "sjpgi8") {
        device = makeCairoFileDevice("jpg", d, c.file.empty() ? "POST.jpg" : c.file, c.areaW, c.areaH);
    } else if (d == "stif8") {
        device = makeCairoFileDevice("tiff", d, c.file.empty() ? "POST.tiff" : c.file, c.areaW, c.areaH);
    } else if (d == "cgm") {
        device = makeCgmDevice(c.file.empty() ? "tal.plot" : c.file, "Hardcopy");
    } else if (d == "rec") {
        device = makeRecordingDevice(c.areaW, c.areaH);
    } else {
        return fail(kAgxNoSuchDevice, "unknown driver: " + d);
    }
    // Only now is the old device finished and replaced. The context's orientation and any earlier
    // window size are then passed to the new device.
    finishDevice(ctx);
    ctx.device = std::move(device);
    ctx.driver = d;
    ctx.device->setOrientation(ctx.orientation);
    if (ctx.windowWidth > 0) ctx.device->setWindowSize(ctx.windowWidth, ctx.windowHeight);
    return kAgxOk;
}

// Copies at most capacity - 1 characters and always ends them with NUL. With no device the result
// is "", and a capacity of 1 also gives "".
int XuDeviceQuery(char* buffer, int capacity) {
    record("XuDeviceQuery", capacity);
    if (!buffer || !validCount(capacity, 1, 1 << 20, "XuDeviceQuery buffer")) return kAgxBadArgument;
    Kit& k = kit();
    std::string name;
    auto it = k.contexts.find(k.current);
    if (it != k.contexts.end() && it->second.device) name = it->second.device->name();
    size_t n = std::min(name.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return kAgxOk;
}

// Until this runs, currentDevice returns null and drawing calls fail with kAgxNotOpen. An existing
// window device is pointed at the new window.
int XuOpen(WindowImage* window) {
    record("XuOpen");
    Kit& k = kit();
    k.opened = true;
    k.window = window;
    if (k.tables.empty()) k.tables.assign(1, defaultTable(50));
    Context& ctx = currentContext();
    if (ctx.device && ctx.driver == "lwin") ctx.device->selectWindow(window);
    return kAgxOk;
}

bool XuSessionOpen() { return kit().opened; }

// Finishes every context's device, even after one fails; any failure makes the result
// kAgxWriteFailed. Kit is then reset to defaults, keeping only lastError, and the other modules
// reset their own state.
int XuClose() {
    record("XuClose");
    Kit& k = kit();
    int status = kAgxOk;
    for (auto& [id, ctx] : k.contexts)
        if (ctx.device && ctx.device->finish() != kAgxOk) status = kAgxWriteFailed;
    std::string error = k.lastError;
    k = Kit{};   // closing ends every setting of the session
    k.lastError = error;
    resetAxis();
    resetCharts();
    resetContours();
    resetShading();
    return status;
}

// Ids come from nextContext, so a deleted id is never handed out again; the new, empty context
// becomes current.
int XuContextDeviceCreate(int* handle) {
    record("XuContextDeviceCreate");
    if (!handle) return fail(kAgxBadArgument, "no handle");
    Kit& k = kit();
    int id = k.nextContext++;
    k.contexts[id];
    k.current = id;
    *handle = id;
    return kAgxOk;
}

// An unknown handle fails and leaves the current context unchanged.
int XuContextDeviceSelect(int handle) {
    record("XuContextDeviceSelect", handle);
    Kit& k = kit();
    if (!k.contexts.count(handle)) return fail(kAgxNoSuchDevice, "no context device " + std::to_string(handle));
    k.current = handle;
    return kAgxOk;
}

// Finishes and removes the context. If it was current, current moves to the first remaining id, or
// to 1 when none remain; currentContext then creates an empty context for that id on its next use.
int XuContextDeviceDelete(int handle) {
    record("XuContextDeviceDelete", handle);
    Kit& k = kit();
    auto it = k.contexts.find(handle);
    if (it == k.contexts.end()) return fail(kAgxNoSuchDevice, "no context device " + std::to_string(handle));
    int status = it->second.device ? it->second.device->finish() : kAgxOk;
    k.contexts.erase(it);
    if (k.current == handle) k.current = k.contexts.empty() ? 1 : k.contexts.begin()->first;
    return status;
}

int XuPageNew() {
    record("XuPageNew");
    Device* d = currentDevice();
    if (!d) return fail(kAgxNotOpen, "no device");
    d->newPage();
    return kAgxOk;
}

int XuContextDeviceQuery(int* handle) {
    record("XuContextDeviceQuery");
    if (!handle) return fail(kAgxBadArgument, "no handle");
    *handle = kit().current;
    return kAgxOk;
}

// The arguments are only recorded; the call changes no state.
int XuMessageTypes(int types, int destination) {
    record("XuMessageTypes", types, destination);
    return kAgxOk;   // the kit reports through its statuses and lastError only
}
int XuMessageLevels(int error, int warning, int info, int debug) {
    record("XuMessageLevels", error, warning, info, debug);
    return kAgxOk;
}

int XuDrawingAreaOrientation(int landscape) {
    record("XuDrawingAreaOrientation", landscape);
    // Only 0 and 1 are accepted. The orientation is kept in the context even with no device, so a
    // device selected later receives it.
    if (landscape != 0 && landscape != 1) return fail(kAgxBadArgument, "orientation is 0 or 1");
    Context& ctx = currentContext();
    ctx.orientation = landscape;
    if (ctx.device) ctx.device->setOrientation(landscape);
    return kAgxOk;
}

// With no device both results are set to 0 before the failure is returned.
int XuDrawingAreaQuery(double* width, double* height) {
    record("XuDrawingAreaQuery");
    if (!width || !height) return fail(kAgxBadArgument, "no result");
    Context& ctx = currentContext();
    if (!ctx.device) {
        *width = *height = 0;
        return fail(kAgxNotOpen, "no device");
    }
    ctx.device->areaMm(ctx.orientation, *width, *height);
    return kAgxOk;
}

// The size is kept in the context as well, so XuDeviceSelect passes it to a device chosen later.
int XuWindowSize(int width, int height) {
    record("XuWindowSize", width, height);
    if (!validCount(width, 1, kMaxWindowPixels, "window width") ||
        !validCount(height, 1, kMaxWindowPixels, "window height"))
        return kAgxBadArgument;
    Context& ctx = currentContext();
    ctx.windowWidth = width;
    ctx.windowHeight = height;
    if (ctx.device) ctx.device->setWindowSize(width, height);
    return kAgxOk;
}

int XuWindowSelect(WindowImage* target) {
    record("XuWindowSelect");
    if (!target) return fail(kAgxBadArgument, "no window");
    Context& ctx = currentContext();
    // Only a context whose driver is "lwin" can change windows.
    if (!ctx.device || ctx.driver != "lwin") return fail(kAgxNoSuchDevice, "not a window device");
    ctx.device->selectWindow(target);
    return kAgxOk;
}

int XuRasterPostprocessorRun(const char* options) {
    record("XuRasterPostprocessorRun", options);
    Device* d = currentDevice();
    if (!d) return fail(kAgxNotOpen, "no device");
    d->writeRaster();
    return kAgxOk;
}

// CGM metafiles: a metafile is a device of its own that the current context draws on until
// the metafile is closed.
namespace {
// Maps each metafile handle to its context; the handle is the context id itself. gPreviousContext
// keeps a single level, so after nested creates, closing returns to the context current before the
// latest create.
std::map<int, int> gMetafileContext;   // metafile handle -> context id
int gPreviousContext = 1;
}  // namespace

// version is only range-checked here. The metafile gets a fresh context that owns a CGM device and
// becomes current at once.
int XuCGMGenMetafileCreate(int* handle, int version, const char* file, const char* description) {
    record("XuCGMGenMetafileCreate", version, file, description);
    if (!handle || !file || !*file) return fail(kAgxBadArgument, "no metafile name");
    if (version < 1 || version > 4) return fail(kAgxBadArgument, "CGM version is 1..4");
    Kit& k = kit();
    gPreviousContext = k.current;
    int id = k.nextContext++;
    Context& ctx = k.contexts[id];
    ctx.device = makeCgmDevice(file, description ? description : "");
    ctx.driver = "cgm";
    k.current = id;
    *handle = id;
    gMetafileContext[id] = id;
    return kAgxOk;
}
// Makes the metafile's context current again; the picture name is only recorded.
int XuCGMGenPictureOpen(int handle, const char* name) {
    record("XuCGMGenPictureOpen", handle, name);
    if (!gMetafileContext.count(handle)) return fail(kAgxNoSuchDevice, "no metafile");
    kit().current = handle;
    return kAgxOk;
}
// Only checks that the handle is a known metafile.
int XuCGMGenPictureClose(int handle) {
    record("XuCGMGenPictureClose", handle);
    return gMetafileContext.count(handle) ? kAgxOk : fail(kAgxNoSuchDevice, "no metafile");
}
// Deleting the context finishes the CGM output. Current then returns to the remembered context if
// it still exists; otherwise the fallback of XuContextDeviceDelete stands.
int XuCGMGenMetafileClose(int handle) {
    record("XuCGMGenMetafileClose", handle);
    if (!gMetafileContext.count(handle)) return fail(kAgxNoSuchDevice, "no metafile");
    gMetafileContext.erase(handle);
    Kit& k = kit();
    int status = XuContextDeviceDelete(handle);
    if (k.contexts.count(gPreviousContext)) k.current = gPreviousContext;
    return status;
}

// ---- Colours ------------------------------------------------------------------------------
int XuColorTableCreate(int tables, int size, int model, int mode, double maximum) {
    record("XuColorTableCreate", tables, size, model, mode, maximum);
    if (!validCount(tables, 1, kMaxColourTables, "colour tables") ||
        !validCount(size, 1, kMaxColourTableSize, "colour table size"))
        return kAgxBadArgument;
    if (!(maximum > 0)) return fail(kAgxBadArgument, "colour maximum must be positive");
    Kit& k = kit();
    // Every table gets the same fresh default contents, replacing all earlier colour edits;
    // activeTable is not changed here.
    k.tables.assign(static_cast<size_t>(tables), defaultTable(size));
    gColourMaximum = maximum;
    return kAgxOk;
}

// Makes the default table first, so table 1 is valid even before XuColorTableCreate.
int XuColorTableActivate(int table) {
    record("XuColorTableActivate", table);
    Kit& k = kit();
    if (k.tables.empty()) k.tables.assign(1, defaultTable(50));
    if (table < 1 || table > static_cast<int>(k.tables.size()))
        return fail(kAgxBadArgument, "no colour table " + std::to_string(table));
    k.activeTable = table;
    return kAgxOk;
}

namespace {
// Writes into the active table, creating the default table first when there is none; an index
// outside it fails with no change.
int setColour(int index, Rgb rgb) {
    Kit& k = kit();
    if (k.tables.empty()) k.tables.assign(1, defaultTable(50));
    auto& t = k.tables[static_cast<size_t>(k.activeTable - 1)];
    if (index < 0 || index >= static_cast<int>(t.size()))
        return fail(kAgxBadArgument, "colour index " + std::to_string(index) + " outside the table");
    t[static_cast<size_t>(index)] = rgb;
    return kAgxOk;
}
}  // namespace

int XuColorByName(int index, const char* name) {
    record("XuColorByName", index, name);
    if (!name) return fail(kAgxBadArgument, "no colour name");
    // Trimmed and lower-cased, so " Light Grey " matches "light grey".
    std::string n = lower(trim(name));
    for (const auto& c : kNames)
        if (n == c.name) return setColour(index, c.rgb);
    return fail(kAgxBadArgument, std::string("unknown colour: ") + name);
}

int XuColor(int index, double red, double green, double blue) {
    record("XuColor", index, red, green, blue);
    // Components are divided by gColourMaximum and clamped to 0..1. With 255: (255, 128, 300)
    // becomes (1, about 0.502, 1).
    auto clamp = [](double v) { return std::clamp(v / gColourMaximum, 0.0, 1.0); };
    return setColour(index, Rgb{clamp(red), clamp(green), clamp(blue)});
}

// ---- Views --------------------------------------------------------------------------------
int XuViewport(double x, double y, double width, double height) {
    record("XuViewport", x, y, width, height);
    // !(width > 0) rejects zero, negative and NaN sizes; infinity is rejected separately.
    if (!std::isfinite(x) || !std::isfinite(y) || !(width > 0) || !(height > 0) ||
        !std::isfinite(width) || !std::isfinite(height))
        return fail(kAgxBadArgument, "a viewport needs a positive width and height");
    View& v = kit().view;
    v.viewport[0] = x;
    v.viewport[1] = y;
    v.viewport[2] = width;
    v.viewport[3] = height;
    return kAgxOk;
}
int XuViewportQuery(double values[4]) {
    record("XuViewportQuery");
    if (!values) return fail(kAgxBadArgument, "no result");
    std::copy(kit().view.viewport, kit().view.viewport + 4, values);
    return kAgxOk;
}
int XuViewWorldLimits(double x1, double x2, double y1, double y2, double z1, double z2) {
    record("XuViewWorldLimits", x1, x2, y1, y2, z1, z2);
    for (double d : {x1, x2, y1, y2, z1, z2})
        if (!std::isfinite(d)) return fail(kAgxBadArgument, "world limits must be finite");
    View& v = kit().view;
    double w[6] = {x1, x2, y1, y2, z1, z2};
    std::copy(w, w + 6, v.world);
    // 3D is on exactly when the z limits differ; equal z limits turn it off again.
    v.threeD = z1 != z2;
    return kAgxOk;
}
int XuViewWorldLimitsQuery(double values[6]) {
    record("XuViewWorldLimitsQuery");
    if (!values) return fail(kAgxBadArgument, "no result");
    std::copy(kit().view.world, kit().view.world + 6, values);
    return kAgxOk;
}
int XuViewWorkbox(double x, double y, double z) {
    record("XuViewWorkbox", x, y, z);
    // Zero sides are allowed. worldBox then uses the whole viewport, and project3D falls back to
    // its own sizes for those sides.
    if (!(x >= 0) || !(y >= 0) || !(z >= 0)) return fail(kAgxBadArgument, "workbox sides are not negative");
    View& v = kit().view;
    v.workbox[0] = x;
    v.workbox[1] = y;
    v.workbox[2] = z;
    return kAgxOk;
}
int XuViewWorkboxQuery(double values[3]) {
    record("XuViewWorkboxQuery");
    if (!values) return fail(kAgxBadArgument, "no result");
    std::copy(kit().view.workbox, kit().view.workbox + 3, values);
    return kAgxOk;
}
int XuClip(int on) {
    record("XuClip", on);
    // Any nonzero value is stored as 1.
    kit().view.clip = on ? 1 : 0;
    return kAgxOk;
}
int XuClipQuery(int* on) {
    record("XuClipQuery");
    if (!on) return fail(kAgxBadArgument, "no result");
    *on = kit().view.clip;
    return kAgxOk;
}
int XuViewMM() {
    record("XuViewMM");
    // Coordinates are taken as millimetres from here on; toMm returns before it looks at the wall
    // setting.
    kit().view.millimetres = true;
    return kAgxOk;
}
int XuViewWorld() {
    record("XuViewWorld");
    // Leaves millimetre mode and also ends any wall set by XuViewWall.
    kit().view.millimetres = false;
    kit().view.wallAxis = 0;
    return kAgxOk;
}

namespace {
// Gives millimetres per pixel and the drawing-area height through areaHeight. With no device it
// gives 0.25 mm and a height of 0.
double pixelSize(double& areaHeight) {
    Context& ctx = currentContext();
    areaHeight = 0;
    if (!ctx.device) return 0.25;
    double w;
    ctx.device->areaMm(ctx.orientation, w, areaHeight);
    return ctx.device->mmPerPixel();
}
}  // namespace

int XuViewPixelToWorld(double px, double py, double* x, double* y) {
    record("XuViewPixelToWorld", px, py);
    if (!x || !y) return fail(kAgxBadArgument, "no result");
    double h;
    double k = pixelSize(h);
    // Pixel rows count down from the top while millimetres count up from the bottom. With h = 297
    // and k = 0.25, pixel row 100 is 297 - 25 = 272 mm.
    Pt p = fromMm(px * k, h - py * k);
    *x = p.x;
    *y = p.y;
    return kAgxOk;
}
int XuViewWorldToPixel(double x, double y, double* px, double* py) {
    record("XuViewWorldToPixel", x, y);
    if (!px || !py) return fail(kAgxBadArgument, "no result");
    double h;
    double k = pixelSize(h);
    Pt p = toMm(x, y);
    *px = p.x / k;
    *py = (h - p.y) / k;
    return kAgxOk;
}
int XuViewPoint(double x, double y, double z) {
    record("XuViewPoint", x, y, z);
    View& v = kit().view;
    // Stored as given; project3D replaces a zero vector with (-1,-1,1).
    v.eye[0] = x;
    v.eye[1] = y;
    v.eye[2] = z;
    return kAgxOk;
}
int XuViewUpVector(int axis) {
    record("XuViewUpVector", axis);
    if (axis < 1 || axis > 3) return fail(kAgxBadArgument, "up vector is axis 1..3");
    kit().view.upAxis = axis;
    return kAgxOk;
}
int XuViewWall(int a, int b, int c, double position) {
    record("XuViewWall", a, b, c, position);
    // a and b are only range-checked. c is the axis held at position, and the call also leaves
    // millimetre mode.
    if (a < 1 || a > 3 || b < 1 || b > 3 || c < 1 || c > 3)
        return fail(kAgxBadArgument, "wall axes are 1..3");
    View& v = kit().view;
    v.millimetres = false;
    v.wallAxis = c;   // the third axis is held at the position
    v.wallPosition = position;
    return kAgxOk;
}
int XuViewWorld3DTo2D(double x, double y, double z, double* px, double* py) {
    record("XuViewWorld3DTo2D", x, y, z);
    if (!px || !py) return fail(kAgxBadArgument, "no result");
    // The result is in millimetres, not pixels.
    Pt p = toMm3D(x, y, z);   // millimetres
    *px = p.x;
    *py = p.y;
    return kAgxOk;
}

// ---- Lines, polygons, rectangles, dots ----------------------------------------------------
int XuUndefined(double marker, int option) {
    record("XuUndefined", marker, option);
    Kit& k = kit();
    // Marks the value that isMissing treats as undefined from now on.
    k.undefined = marker;
    k.undefinedSet = true;
    return kAgxOk;
}

int XuLineStyle(int style) {
    record("XuLineStyle", style);
    // The default sentinel means solid style 0; anything else must lie in 0..1000.
    if (isDefault(style)) style = 0;
    if (style < 0 || style > 1000) return fail(kAgxBadArgument, "line style out of range");
    kit().lineStyle = style;
    return kAgxOk;
}

// A negative width is in tenths of a millimetre (-5 gives 0.5 mm), zero gives the thin 0.1 mm, and
// a positive width is millimetres.
double detail::widthMm(double width) {
    if (width < 0) return -width * 0.1;
    if (width == 0) return 0.1;
    return width;
}

int XuWidthColor(double width, int colour) {
    record("XuWidthColor", width, colour);
    Kit& k = kit();
    // Width and colour each stay unchanged when given as the default sentinel. The width is
    // limited to |w| <= 100 before conversion.
    if (!isDefault(width)) {
        if (!std::isfinite(width) || std::fabs(width) > 100) return fail(kAgxBadArgument, "line width out of range");
        k.lineWidth = widthMm(width);
    }
    if (!isDefault(colour)) k.lineColour = colour;
    return kAgxOk;
}

int XuLineDraw(const float* x, const float* y, int count) {
    record("XuLineDraw", FloatArray{x, count}, FloatArray{y, count}, count);
    if (!validCount(count, 0, kMaxPoints, "XuLineDraw")) return kAgxBadArgument;
    Kit& k = kit();
    // A count of 0 only moves the pen to the first point, and only when both arrays are given;
    // nothing is drawn.
    if (count == 0) {
        if (x && y) {
            k.pen = toMm(x[0], y[0]);
            k.penSet = true;
        }
        return kAgxOk;
    }
    if (!x || !y) return fail(kAgxBadArgument, "XuLineDraw: no points");
    Device* d = currentDevice();
    if (!d) return fail(kAgxNotOpen, "no device");
    std::vector<Pt> pts;
    pts.reserve(static_cast<size_t>(count) + 1);
    // A single point draws from the pen to it. Pen at A and point B give the segment A to B; with
    // no pen yet it only sets the pen.
    if (count == 1) {
        if (k.penSet) pts.push_back(k.pen);
        pts.push_back(toMm(x[0], y[0]));
    } else {
        for (int i = 0; i < count; ++i) pts.push_back(toMm(x[i], y[i]));
    }
    // The pen ends at the last point, so the next single-point call continues the line.
    k.pen = pts.back();
    k.penSet = true;
    if (pts.size() >= 2) d->polyline(pts, currentStroke(), currentClip());
    return kAgxOk;
}

int XuDotsDraw(const float* x, const float* y, int count) {
    record("XuDotsDraw", FloatArray{x, count}, FloatArray{y, count}, count);
    if (!validCount(count, 0, kMaxPoints, "XuDotsDraw")) return kAgxBadArgument;
    if (count > 0 && (!x || !y)) return fail(kAgxBadArgument, "XuDotsDraw: no points");
    Device* d = currentDevice();
    if (!d) return fail(kAgxNotOpen, "no device");
    std::vector<Pt> pts;
    // Points with a missing x or y are skipped, and the rest are drawn as dots at least 0.2 mm
    // wide.
    for (int i = 0; i < count; ++i)
        if (!isMissing(x[i]) && !isMissing(y[i])) pts.push_back(toMm(x[i], y[i]));
    Kit& k = kit();
    if (!pts.empty()) d->dots(pts, colourRgb(k.lineColour), k.lineColour, std::max(0.2, k.lineWidth), currentClip());
    return kAgxOk;
}

int XuPolygonFrameColor(int colour) {
    record("XuPolygonFrameColor", colour);
    kit().frameColour = colour;
    return kAgxOk;
}

namespace {
// Fills when pattern is zero or more or the default sentinel; a negative pattern gives outline
// only. A frameWidth of 0 gives no edge; otherwise the width goes through widthMm, so a negative
// value is in tenths.
int polygonMm(const std::vector<Pt>& pts, int colour, int pattern, double frameWidth) {
    Device* d = currentDevice();
    if (!d) return fail(kAgxNotOpen, "no device");
    Kit& k = kit();
    Rgb fill = colourRgb(colour);
    Stroke edge;
    edge.colour = k.frameColour;
    edge.rgb = colourRgb(k.frameColour);
    edge.width = widthMm(frameWidth);
    bool filled = pattern >= 0 || isDefault(pattern);
    d->polygon(pts, filled ? &fill : nullptr, filled ? colour : -1, frameWidth != 0 ? &edge : nullptr,
               currentClip());
    return kAgxOk;
}
}  // namespace

int XuPolygonDraw(const float* x, const float* y, int count, int colour, int pattern,
                  double frameWidth) {
    record("XuPolygonDraw", FloatArray{x, count}, FloatArray{y, count}, count, colour, pattern, frameWidth);
    if (!validCount(count, 0, kMaxPoints, "XuPolygonDraw")) return kAgxBadArgument;
    if (count > 0 && (!x || !y)) return fail(kAgxBadArgument, "XuPolygonDraw: no points");
    // Fewer than three points draw nothing and still return kAgxOk.
    if (count < 3) return kAgxOk;
    std::vector<Pt> pts;
    pts.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) pts.push_back(toMm(x[i], y[i]));
    return polygonMm(pts, colour, pattern, frameWidth);
}

int XuRectangleDraw(double x1, double y1, double x2, double y2, int colour, int pattern,
                    double frameWidth) {
    record("XuRectangleDraw", x1, y1, x2, y2, colour, pattern, frameWidth);
    // Each corner is mapped on its own, so under a wall or 3D mapping the shape follows the
    // projection even when it is no longer a rectangle.
    Pt a = toMm(x1, y1), b = toMm(x2, y1), c = toMm(x2, y2), e = toMm(x1, y2);
    return polygonMm({a, b, c, e}, colour, pattern, frameWidth);
}

}  // namespace plat::agx

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps caches it never frees; they are not leaks of ours. Weak, so that a program
// that links the kit can give its own list (which then has to name fontconfig as well).
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    // LeakSanitizer skips any leak report whose stack passes through libfontconfig.so.
    return "leak:libfontconfig.so\n";
}
#endif
