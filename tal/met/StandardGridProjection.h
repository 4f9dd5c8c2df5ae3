// The standard grid: metres of one Albers equal-area conic projection on GRS80 (origin 23 N,
// 96 W; standard parallels 29.5 N and 45.5 N), and the conversions that place geographic points
// on it.
#pragma once

namespace tal {

inline double degreesToRadians(double degrees) {
    return degrees * 0.017453292519943295;
}
inline double radiansToDegrees(double radians) {
    return radians * 57.29577951308232;
}

// Makes the program-wide projection: 0 when it was made, 1 when it could not be.
int initProjection();
// Makes the projection the first time only; a failed set-up is not tried again. 0 when the
// projection is there, 1 when it is not.
int ensureProjection();

// Longitude and latitude in radians to standard-grid metres, and back. 0, or -1 when no
// projection could be made or the point cannot be converted (outputs untouched then).
int projectForward(double longitude, double latitude, double &x, double &y);
int projectInverse(double x, double y, double &longitude, double &latitude);

// Each of the count points, given in degrees (west negative), to grid x and y. 0, or -1 when a
// point could not be converted (its x and y are then the missing value).
int latLongToGrid(const double *longitudes, const double *latitudes, float *x, float *y, int count);

class ProjectedPoint {
public:
    ProjectedPoint() = default;
    ProjectedPoint(double px, double py) : x(px), y(py) {}
    int fromGeographic(double longitude, double latitude) {
        return projectForward(longitude, latitude, x, y);
    }
    int toGeographic(double &longitude, double &latitude) const {
        return projectInverse(x, y, longitude, latitude);
    }
    double x = 0.0;
    double y = 0.0;
};

} // namespace tal
