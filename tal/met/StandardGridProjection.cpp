// The standard grid projection through PROJ: one transformation made once and kept for the
// life of the program.
#include "tal/met/StandardGridProjection.h"

#include "tal/core/MissingValue.h"

#include <proj.h>

#include <cmath>

namespace tal {

namespace {

// The program-wide projection state. The destructor frees the transform before the context it was
// made in. attempted records whether ensureProjection has tried once.
struct Projection {
    PJ_CONTEXT *context = nullptr;
    PJ *transform = nullptr;
    bool attempted = false;
    ~Projection() {
        if (transform)
            proj_destroy(transform);
        if (context)
            proj_context_destroy(context);
    }
};

// A function-local static, made on first use and destroyed at program exit.
Projection &projection() {
    static Projection instance;
    return instance;
}

// Inputs and outputs are in the units of the bare projection. A non-finite or HUGE_VAL result
// counts as failure, and the outputs are left as they were.
int convert(PJ_DIRECTION direction, double a, double b, double &outA, double &outB) {
    if (ensureProjection() != 0)
        return -1;
    PJ_COORD in = proj_coord(a, b, 0.0, 0.0);
    PJ_COORD out = proj_trans(projection().transform, direction, in);
    if (!std::isfinite(out.xy.x) || !std::isfinite(out.xy.y) || out.xy.x == HUGE_VAL)
        return -1;
    outA = out.xy.x;
    outB = out.xy.y;
    return 0;
}

} // namespace

// Returns at once when the transform exists, and reuses any context already made. Unlike
// ensureProjection, it does not set attempted and can be called again after a failure.
int initProjection() {
    Projection &p = projection();
    if (p.transform)
        return 0;
    if (!p.context)
        p.context = proj_context_create();
    // A bare projection (not a CRS): geographic input in radians, output in metres.
    p.transform = proj_create(p.context, "+proj=aea +ellps=GRS80 +lat_0=23.0 +lon_0=-96.0 "
                                         "+lat_1=29.5 +lat_2=45.5 +x_0=0 +y_0=0 +units=m");
    return p.transform ? 0 : 1;
}

// After the first call, the result depends only on whether the transform exists, so a failure
// stays a failure.
int ensureProjection() {
    Projection &p = projection();
    if (!p.attempted) {
        p.attempted = true;
        initProjection();
    }
    return p.transform ? 0 : 1;
}

int projectForward(double longitude, double latitude, double &x, double &y) {
    return convert(PJ_FWD, longitude, latitude, x, y);
}

int projectInverse(double x, double y, double &longitude, double &latitude) {
    return convert(PJ_INV, x, y, longitude, latitude);
}

// Degrees become radians before projecting. A failed point gets the missing value in both x and y,
// the loop goes on, and any failure makes the result -1.
int latLongToGrid(const double *longitudes, const double *latitudes, float *x, float *y,
                  int count) {
    int result = 0;
    for (int i = 0; i < count; ++i) {
        double px = 0.0, py = 0.0;
        if (projectForward(degreesToRadians(longitudes[i]), degreesToRadians(latitudes[i]), px,
                           py) != 0) {
            x[i] = y[i] = static_cast<float>(kMissingValue);
            result = -1;
            continue;
        }
        x[i] = static_cast<float>(px);
        y[i] = static_cast<float>(py);
    }
    return result;
}

} // namespace tal
