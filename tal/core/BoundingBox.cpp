// Bounding boxes: growing one box to take in another.
#include "tal/core/BoundingBox.h"

namespace tal {

void mergeBounds(double box[4], const double other[4]) {
    if (other[0] < box[0])
        box[0] = other[0];
    if (other[1] < box[1])
        box[1] = other[1];
    if (other[2] > box[2])
        box[2] = other[2];
    if (other[3] > box[3])
        box[3] = other[3];
}

} // namespace tal
