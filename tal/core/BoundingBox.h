// Bounding boxes: growing one box to take in another.
#pragma once

namespace tal {

// Boxes are minimum x, minimum y, maximum x, maximum y.
void mergeBounds(double box[4], const double other[4]);

} // namespace tal
