// The kit's inner state and the device interface every output (window, files, recording)
// implements. Only the kit's own sources include this.
#pragma once

#include "platform/draw/Agx.h"

#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace plat::agx::detail {

using FileWriterFn = bool (*)(const std::string&, const std::string&, std::string*);

struct Pt {
    double x = 0.0;
    double y = 0.0;
};
struct Rgb {
    double r = 0.0, g = 0.0, b = 0.0;   // 0..1
};

// Where drawing may go: an optional rectangle and any number of region polygons (all mm).
struct Clip {
    bool hasRect = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<std::vector<Pt>> regions;
};

struct Stroke {
    Rgb rgb;
    int colour = 0;
    double width = 0.25;   // mm
    int style = 0;
};

struct FontSpec {
    std::string family = "Sans";
    bool bold = false;
    double height = 3.0;          // cap height in mm
    double letterSpacing = 0.0;   // mm between characters
};

struct TextLine {
    std::string text;
    double dx = 0.0;   // left end of the baseline, in the text's own frame (mm, y up)
    double dy = 0.0;
};

struct TextRun {
    FontSpec font;
    double x = 0.0, y = 0.0;   // anchor in mm
    double angle = 0.0;        // degrees, counter-clockwise
    std::vector<TextLine> lines;
    Rgb rgb;
    int colour = 0;
    std::string whole;         // the text as the caller gave it
};

// An output of the kit. Coordinates are millimetres of the drawing area, origin bottom left.
class Device {
public:
    virtual ~Device() = default;
    virtual std::string name() const = 0;
    virtual void areaMm(int orientation, double& width, double& height) const = 0;
    virtual double mmPerPixel() const { return 0.25; }
    virtual void polyline(const std::vector<Pt>& points, const Stroke& stroke, const Clip& clip) = 0;
    // fill null: hollow; edge null: no frame
    virtual void polygon(const std::vector<Pt>& points, const Rgb* fill, int fillColour,
                         const Stroke* edge, const Clip& clip) = 0;
    // Several polygons filled as one shape of one colour (no frame): where they share an edge
    // nothing of what lies beneath shows through.
    virtual void polygons(const std::vector<std::vector<Pt>>& shapes, const Rgb& fill, int fillColour, const Clip& clip) {
        for (const auto& shape : shapes) polygon(shape, &fill, fillColour, nullptr, clip);
    }
    virtual void dots(const std::vector<Pt>& points, const Rgb& rgb, int colour, double size,
                      const Clip& clip) = 0;
    virtual void text(const TextRun& run, const Clip& clip) = 0;
    // A scatter symbol of the given kind centred on (x, y); the default builds it from
    // polygons and lines.
    virtual void marker(int kind, double x, double y, double size, const Rgb& rgb, int colour,
                        int boldness, const Clip& clip);
    // Completes the output (files are written here); later calls do nothing.
    virtual int finish() { return kAgxOk; }
    // Ends the page drawn so far and starts an empty one (paged files only; others ignore it).
    virtual void newPage() {}
    virtual void setOrientation(int orientation) { (void)orientation; }
    virtual void selectWindow(WindowImage* target) { (void)target; }
    virtual void setWindowSize(int width, int height) { (void)width, (void)height; }
    virtual void writeRaster() {}
    // Width in mm of one pixel column where a polyline with more points than columns may be
    // thinned without changing the image; 0 keeps every point.
    virtual double thinningColumnMm() const { return 0.0; }
};

std::unique_ptr<Device> makeCairoWindowDevice(WindowImage* target);
// kind: "ps", "eps", "pdf", "png", "jpg", "tiff"
// pixelsPerMm: the resolution of a raster kind (0: the default of 4 pixels to the millimetre).
std::unique_ptr<Device> makeCairoFileDevice(const std::string& kind, const std::string& driver,
                                            const std::string& path, double areaW, double areaH,
                                            double pixelsPerMm = 0.0);
std::unique_ptr<Device> makeCgmDevice(const std::string& path, const std::string& description);
std::unique_ptr<Device> makeRecordingDevice(double areaW, double areaH);
std::vector<Primitive>* recordingPrimitives(Device* device);

// ---- Recording of calls -------------------------------------------------------------------
struct FloatArray {
    const float* values;
    int count;
};
struct IntArray {
    const int* values;
    int count;
};
bool recording();
void appendArg(std::ostringstream& out, int v);
void appendArg(std::ostringstream& out, double v);
void appendArg(std::ostringstream& out, const char* v);
void appendArg(std::ostringstream& out, const std::string& v);
void appendArg(std::ostringstream& out, FloatArray v);
void appendArg(std::ostringstream& out, IntArray v);
void keepCall(const std::string& call);

template <typename... Args>
void record(const char* name, Args... args) {
    if (!recording()) return;
    std::ostringstream out;
    out << name << '(';
    bool first = true;
    ((out << (first ? "" : ", "), appendArg(out, args), first = false), ...);
    out << ')';
    keepCall(out.str());
}

// ---- State --------------------------------------------------------------------------------
struct View {
    double viewport[4] = {0, 0, 1, 1};
    double world[6] = {0, 1, 0, 1, 0, 0};
    double workbox[3] = {0, 0, 0};
    int clip = 0;
    bool millimetres = true;
    // three-dimensional view
    double eye[3] = {0, 0, 0};
    bool threeD = false;
    int upAxis = 3;
    int wallAxis = 0;        // 0: no wall; 1..3 the axis held fixed
    double wallPosition = 0;
};

struct TextSettings {
    double height = 3.0;
    std::string font = "SIMP";
    int fontNumber = 0;
    int colour = 32;
    int hj = 0, vj = 1;
    int spacingMode = 0;
    double spacingFactor = 0.0;
    double angle = 0.0;
    int boldness = 0;
    std::string lineBreak;   // characters that break a line
    int multilineAlign = kDefaultInt;
    double multilineGap = 0.0;
};

struct Context {
    std::unique_ptr<Device> device;
    std::string driver;
    int orientation = 0;
    int windowWidth = 0, windowHeight = 0;
};

struct Region {
    std::vector<Pt> polygon;   // mm
    bool on = true;
};

struct Kit {
    bool opened = false;
    WindowImage* window = nullptr;
    std::map<int, Context> contexts;
    int current = 1;
    int nextContext = 2;
    std::vector<std::vector<Rgb>> tables;
    int activeTable = 1;
    View view;
    // lines
    int lineStyle = 0;
    double lineWidth = 0.25;
    int lineColour = 32;
    bool penSet = false;
    Pt pen;
    int frameColour = 32;
    double undefined = -1e38;
    bool undefinedSet = false;
    TextSettings text;
    // charts
    std::vector<float> chartX[4];
    int chartLineColour = 32;
    double chartLineWidth = 0.25;
    int chartFillColour = 32;
    int symbolColour = 32;
    int symbolBold = 0;
    // regions
    std::map<int, Region> regions;
    int regionBorder = 0;
    double sweepFactor = 1.0, sweepAngle = 45.0;
    std::string lastError;
};

Kit& kit();
Context& currentContext();
Device* currentDevice();   // null without an open session or device
int fail(int status, const std::string& message);
bool validCount(int count, int minimum, int maximum, const char* what);

Rgb colourRgb(int index);   // from the active table, or a shading colour
// Colours of the shading scales are numbered from here (what XuValueToColor answers).
inline constexpr int kShadingBase = 100000;
bool shadingColour(int index, Rgb& rgb);
int valueToColour(double value);              // XuValueToColor without recording
std::vector<float> currentScaleLimits();      // class limits of the current shading scale
Rgb colourRgbFrom(int table, int index);
Clip currentClip();
// Current units to millimetres and back.
Pt toMm(double x, double y);
Pt fromMm(double x, double y);
Pt toMm3D(double x, double y, double z);   // a point of the three-dimensional view
double mmPerWorldX();   // millimetres per world unit along x
double mmPerWorldY();
void worldBox(double& x, double& y, double& w, double& h);   // the view's box in mm
Stroke strokeOf(int colour, double width, int style);   // colour index with its rgb
Stroke currentStroke();
double widthMm(double width);   // a kit width (negative: thin multiples) in mm
FileWriterFn fileWriter();
bool isMissing(float value);

// Texts
FontSpec currentFont();
double textWidthMm(const FontSpec& font, const std::string& text);
// Lays out a text at an anchor in mm with the current settings; box receives its corners.
TextRun layoutText(const std::string& text, double xMm, double yMm, Pt box[4]);
int drawTextMm(const std::string& text, double xMm, double yMm);
std::string formatNumber(double value, int decimals);
std::vector<std::string> splitLines(const std::string& text, const std::string& breaks);


// Thins a run of a curve (mm) with more points than pixel columns of columnMm: of each
// column its first, lowest, highest and last point stay, in their order.
void thinRun(std::vector<Pt>& run, double columnMm);

void resetAxis();
void resetCharts();
void resetContours();
void resetShading();

}  // namespace plat::agx::detail
