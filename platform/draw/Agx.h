// The graphics kit the graphs draw through: sessions, devices, views, colours, lines, texts,
// axes, curves, scatter symbols, gridding, contours, isolines, regions and shading legends.
//
// Every call returns a status: 0 when done, otherwise one of the AgxStatus codes; a refused call
// changes nothing. Lengths are millimetres of the drawing area unless the view is in world
// units (XuViewWorld); text heights and line widths are always millimetres. The integer 9999 and
// the double 999.999 leave the kit's default for that argument in force.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace plat::agx {

class WindowImage;

enum AgxStatus : int {
    kAgxOk = 0,
    kAgxNotOpen = 1,        // no session, or no device to draw on
    kAgxBadArgument = 2,    // a null array, an unknown code, a size or count out of range
    kAgxNoSuchDevice = 3,   // an unknown driver or context-device handle
    kAgxWriteFailed = 4,    // an output file could not be written
    kAgxNumeric = 5,        // gridding could not be solved (points collinear or repeated)
};

// The kit's defaults: an integer or a double argument of this value means "the kit decides".
inline constexpr int kDefaultInt = 9999;
inline constexpr double kDefaultDouble = 999.999;
bool isDefault(int value);
bool isDefault(double value);

// Limits every size or count is checked against before it sizes anything.
inline constexpr int kMaxPoints = 10'000'000;      // points in one line, curve or polygon
inline constexpr int kMaxGridNodes = 4'000'000;    // columns x rows of one grid
inline constexpr int kMaxWindowPixels = 16384;     // each side of a window image
inline constexpr int kMaxColourTableSize = 4096;   // entries of one colour table
inline constexpr int kMaxColourTables = 16;
inline constexpr int kMaxTextLength = 65536;       // characters of one text
inline constexpr int kMaxGriddingPoints = 2000;    // scattered points of one gridding

// ---- Recording ----------------------------------------------------------------------------
// While recording, every kit call is kept as "Name(arg, arg, ...)": integers as they are,
// doubles in %g, texts in double quotes, arrays as [v v v]. Tests compare these lists.
void startRecording();
void stopRecording();
const std::vector<std::string>& recordedCalls();
void clearRecordedCalls();

// What a device was asked to draw, in millimetres of its drawing area (y up).
struct Primitive {
    std::string kind;                 // "line", "polygon", "dots", "text", "marker"
    std::vector<double> x, y;
    std::string text;                 // text and marker primitives
    int colour = 0;                   // colour index at the time of the call
    double size = 0.0;                // line width, text height or marker size
    double angle = 0.0;               // text angle in degrees
    int fillColour = -1;              // polygons: fill colour, -1 hollow
};
// The primitives the recording device (driver "rec") of the current context was given.
const std::vector<Primitive>& recordedPrimitives();
void clearRecordedPrimitives();

// Where finished output files go: the default writes a temporary file beside the target,
// flushes it and renames it over the target. A program may route writes through its own
// file helper. The writer returns false and fills error on failure.
using FileWriter = bool (*)(const std::string& path, const std::string& bytes, std::string* error);
void setFileWriter(FileWriter writer);
const std::string& lastError();

// ---- Session and devices ------------------------------------------------------------------
// Driver commands: "sel <driver>[;file <path>][;area <w> , <h>];exit" or "device <driver>;...".
// Drivers: lwin (window image), hposta and hpost2 (PostScript, file "POST" unless named),
// hpost2eps (EPS), pdf, png, sjpgi8 (JPEG) and stif8 (TIFF) raster exports, cgm, rec.
int XuDeviceSelect(const char* command);
int XuDeviceQuery(char* buffer, int capacity);     // device name of the current context
int XuOpen(WindowImage* window);
int XuClose();
// Whether the kit is open now (not recorded): another part of a program may have closed it.
bool XuSessionOpen();
int XuContextDeviceCreate(int* handle);
int XuContextDeviceSelect(int handle);
int XuContextDeviceDelete(int handle);              // completes the device's output file
int XuContextDeviceQuery(int* handle);
int XuMessageTypes(int types, int destination);
int XuMessageLevels(int error, int warning, int info, int debug);
int XuDrawingAreaOrientation(int landscape);
int XuDrawingAreaQuery(double* width, double* height);
int XuWindowSize(int width, int height);
int XuWindowSelect(WindowImage* target);
int XuRasterPostprocessorRun(const char* options);
int XuCGMGenMetafileCreate(int* handle, int version, const char* file, const char* description);
int XuCGMGenPictureOpen(int handle, const char* name);
int XuCGMGenPictureClose(int handle);
int XuCGMGenMetafileClose(int handle);

// ---- Colours ------------------------------------------------------------------------------
int XuColorTableCreate(int tables, int size, int model, int mode, double maximum);
int XuColorTableActivate(int table);
int XuColorByName(int index, const char* name);
int XuColor(int index, double red, double green, double blue);
int XuColorHLSLoad(double hue1, double light1, double sat1, double hue2, double light2,
                   double sat2, int first, int count);

// ---- Views --------------------------------------------------------------------------------
int XuViewport(double x, double y, double width, double height);
int XuViewportQuery(double values[4]);
int XuViewWorldLimits(double x1, double x2, double y1, double y2, double z1, double z2);
int XuViewWorldLimitsQuery(double values[6]);
int XuViewWorkbox(double x, double y, double z);
int XuViewWorkboxQuery(double values[3]);
int XuClip(int on);
int XuClipQuery(int* on);
int XuViewMM();
int XuViewWorld();
int XuViewPixelToWorld(double px, double py, double* x, double* y);
int XuViewWorldToPixel(double x, double y, double* px, double* py);
int XuViewPoint(double x, double y, double z);
int XuViewUpVector(int axis);
int XuViewWall(int a, int b, int c, double position);
int XuViewWorld3DTo2D(double x, double y, double z, double* px, double* py);

// ---- Lines, polygons, rectangles, dots ----------------------------------------------------
int XuUndefined(double marker, int option);
int XuLineStyle(int style);
int XuWidthColor(double width, int colour);
// count 0 moves the pen to the first point, 1 draws from the pen to the point, more a polyline.
int XuLineDraw(const float* x, const float* y, int count);
int XuDotsDraw(const float* x, const float* y, int count);
int XuPolygonFrameColor(int colour);
// pattern 0 fills with the colour, a negative pattern leaves the inside empty; a frame width
// of 0 draws no frame, a negative one a thin frame of |width| x 0.1 mm.
int XuPolygonDraw(const float* x, const float* y, int count, int colour, int pattern,
                  double frameWidth);
int XuRectangleDraw(double x1, double y1, double x2, double y2, int colour, int pattern,
                    double frameWidth);

// ---- Texts --------------------------------------------------------------------------------
int XuTextHeight(double height);
int XuTextFont(const char* font, int number);
int XuTextColor(int colour, int shadow);
int XuTextJustification(int horizontal, int vertical);
int XuTextSpacingMode(int mode);
int XuTextSpacingFac(double factor);
int XuTextAngle(double degrees);
int XuTextBoldness(int boldness);
int XuTextEscChar(int function, const char* character);   // function -9: line break
int XuTextMultilineOptions(int alignment, double gap);
int XuTextDraw(const char* text, double x, double y);
int XuTextFloatDraw(double value, int decimals, double x, double y);
int XuTextCLDDraw(const int* codes, int count, double x, double y);   // 25000 + k: marker k
// Corners of the text's box counter-clockwise from the lower left, in current units.
int XuTextBoxQuery(const char* text, double x, double y, double xs[4], double ys[4]);
int XuTextBoxFloatQuery(double value, int decimals, double x, double y, double xs[4],
                        double ys[4]);

// ---- Axes ---------------------------------------------------------------------------------
// Elements: 1 axle, 2 major ticks, 3 minor ticks, 4 tick labels, 5 units text, 6 axis label,
// 7 major grid, 8 minor grid. Tick directions: 0 towards larger values across, 1 centred,
// 2 towards smaller values, 9999 outwards (to the side of the labels).
int XuAxisReset();
int XuAxisAxle(int scaleType, int colour, int style, double width);
int XuAxisDrawOptions(int element, int on, int option);
int XuAxisLabelFormat(int decimals, int exponent, int a, int b);
int XuAxisLabelGap(double gap);
int XuAxisLabelScale(double scale);
int XuAxisMinorTick(double length, int colour, double width, int direction);
int XuAxisTick(double length, int colour, double width, int direction);
int XuAxisMinorTickCount(int count);
int XuAxisLogPattern(int pattern, int option);
int XuAxisFont(int element, const char* font, int number);
int XuAxisTextColor(int element, int colour, int shadow, double height, int horizontal,
                    int vertical, double angle);
int XuAxisText(int element, const char* text, double x, double y, double height);
int XuAxisTickLayout(int mode, double minimum, double maximum, double step);
int XuAxisTickline(int element, int colour, double width, int style);
int XuAxisDraw(int direction, double position, double labelHeight, int side);
int XuAxisSystem3DDraw(double height1, double height2, double height3, const char* title1,
                       const char* title2, const char* title3, int a, int b, int c);

// ---- Curves and scatter symbols -----------------------------------------------------------
int XuChartLineColor(int colour);
int XuChartLineWidth(double width);
int XuChartFillColor(int colour, int pattern);
int XuChartXDataIrr(int set, const float* x, int count);
int XuCurveDraw(const float* y, int count, int mode, int set);
// mode 1 or -1: each value holds from the previous x up to its own x (period data stamped at
// the end of their period); otherwise from its x onwards.
int XuCurveSteppedDraw(const float* y, int count, int mode, int set);
int XuCurveFillDraw(double base, const float* y, int count, int a, int b);
int XuCurveFillSteppedDraw(double base, const float* y, int count, int a, int mode);
int XuScatterSymbolColor(int colour);
int XuScatterSymbolBold(int boldness);
int XuScatterDraw(int kind, int set, const float* y, int count, double size, int step);
// Raster outputs thin curves with more points than pixel columns (on by default); the image
// stays the same.
void setCurveThinning(bool on);

// ---- Gridding, contours, isolines, regions ------------------------------------------------
// The grid covers the current world limits: node (i, j) at the centre of cell i of columns
// and j of rows, stored at j x columns + i.
int XuGriddingThinPlateSplineCalc(const float* x, const float* y, const float* v, int n,
                                  float* grid, int columns, int rows);
int XuGriddingLocalFitCalc(const float* x, const float* y, const float* v, int n, float* grid,
                           int columns, int rows);
int XuGriddingLeastSquaresCalc(const float* x, const float* y, const float* v, int n,
                               float* grid, int columns, int rows, double smoothing,
                               int degreeX, int degreeY);
int XuContourQuickDraw(const float* grid, int columns, int rows);
int XuContourDraw(const float* grid, int columns, int rows);
int XuIsolineColors(const int* colours, int count);
int XuIsolineFeathering(double a, double b);
int XuIsolineSplineSmoothing(double factor);
int XuIsolineLabel(double height, int every, double spacing, int decimals);
int XuIsolineDraw(const float* grid, int columns, int rows);
int XuGrid3DDraw(const float* grid, int columns, int rows);
int XuContour3DDraw(const float* grid, int columns, int rows);
int XuIsoline3DDraw(const float* grid, int columns, int rows);
int XuRegionCountQuery(int* count);
int XuRegionState(int region, int state);   // region 0: all regions; state 1 on, -1 off
int XuRegionBorder(int on);
int XuRegionCreateSweepFactor(double factor);
int XuRegionCreateSweepAngle(double degrees);
int XuRegionCreate(const float* x, const float* y, int count, int region);

// ---- Shading scales and legends -----------------------------------------------------------
int XuClasses(const float* limits, int count);
int XuShadingScaleDistribution(int mode);
int XuShadingScaleChange(int entries, const float* table, int count, int mode, int option,
                         double maximum);
int XuShadingScale(int scale);
int XuShadingScaleLoad(int scale, int table, int first, int count);
int XuValueToColor(double value);   // a colour index of the active shading scale
int XuShadingLegendOptions(const char* labels, int labelWidth, double textHeight,
                           int decimals, int a, int b, int columns);
int XuShadingLegendSizeQuery(double* width, double* height, int option);
int XuShadingLegendDraw(double x, double y, int option);

}  // namespace plat::agx
