// Interpolation in x-y tables: linear, extrapolating, log-log and the Akima spline.
#pragma once

#include "libHydro/HydroFrame.h"

#include <cstdint>

namespace hydro {

// Tables hold increasing x values. Arrays are plain pointers to the caller's storage; an
// undefined x value gives an undefined y without a message. Every failure has severity 4 and
// leaves the text of the last one in the message field.

// An x-y table of the caller's; x and y in any units.
struct XYTable {
    int32_t pairs = 0;
    const double* x = nullptr;
    const double* y = nullptr;
};

// yv[i] = y at xv[i] by straight lines between table points; no extrapolation.
void InterpolateLinear(const XYTable& table, const int32_t& values, const double* xv,
                       double* yv, int32_t& code, TextField message);
// As InterpolateLinear, extending the first or last segment beyond the table.
void InterpolateLinearExtrap(const XYTable& table, const int32_t& values, const double* xv,
                             double* yv, int32_t& code, TextField message);
// One value, linear in the logarithms of x and y (pairs >= 2).
void InterpolateLogLog(const XYTable& table, const double& xv, double& yv, int32_t& code,
                       TextField message);
// Value at xv on the line through (x1, y1) and (x2, y2); undefined for a vertical line with
// two different y values.
void PointOnLine(const double& x1, const double& y1, const double& x2, const double& y2,
                 const double& xv, double& yv);
double pointOnLine(double x1, double y1, double x2, double y2, double xv);
// Value at a 1-based position in a table of count evenly spaced values, by straight lines
// between neighbours; a position outside 1 .. count gives the end value (count >= 1).
double valueAtPosition(const double* v, int count, double position);

// Akima slope at every point (points >= 3; fewer compute nothing and report nothing).
void AkimaCoefficients(const int32_t& points, const double* x, const double* y, double* slopes,
                       int32_t& code, TextField message);
// Value of the Akima spline at xv; beyond the table the end segment's cubic goes on.
void AkimaInterpolate(const int32_t& points, const double* x, const double* y,
                      const double* slopes, const double& xv, double& yv, int32_t& code,
                      TextField message);

} // namespace hydro

extern "C" {
void interpolatelinear_(const int32_t* pairs, const double* x, const double* y,
                        const int32_t* values, const double* xv, double* yv, int32_t* code,
                        char* message, int32_t messageLength);
void interpolatelinearextrap_(const int32_t* pairs, const double* x, const double* y,
                              const int32_t* values, const double* xv, double* yv,
                              int32_t* code, char* message, int32_t messageLength);
void akimacoefficients_(const int32_t* points, const double* x, const double* y, double* slopes,
                        int32_t* code, char* message, int32_t messageLength);
void akimainterpolate_(const int32_t* points, const double* x, const double* y,
                       const double* slopes, const double* xv, double* yv, int32_t* code,
                       char* message, int32_t messageLength);
}
