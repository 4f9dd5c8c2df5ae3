// The planes and channels of a kinematic-wave transform as the editors show them: one text per
// value, and the plane or channel read back from the texts. The subbasin's plane editor and the
// global kinematic-wave transform editor both go through these, so that a plane typed in either
// means the same.
#pragma once

#include "tal/methods/KinematicWaveTransform.h"

#include <array>
#include <string>

namespace tal {

// Length, slope, roughness, percent of the subbasin area, minimum number of distance steps.
using PlaneTexts = std::array<std::string, 5>;
// Length, slope, Manning's n, shape, width or diameter, side slope, contributing area, steps.
using ChannelTexts = std::array<std::string, 8>;

// The shapes as the editors name them, by shape code (0 trapezoid, 1 deep, 2 circular, 3 eight
// point); the eight-point section is a main channel's only.
const char *channelShapeText(int shape);
// The shape code of a text; -1 for a text that names no shape.
int channelShapeCode(const std::string &text);

PlaneTexts planeTexts(const KinematicWavePlane &plane);
ChannelTexts channelTexts(const KinematicWaveChannel &channel);

// A plane from its texts (an empty text an unset value, a steps text that is empty or no number
// the default of 5). `defined` tells whether the plane is in use: the first plane always, the
// second when any of its texts says so (a step count of 5, the default, alone does not).
KinematicWavePlane planeFromTexts(const PlaneTexts &texts, int index, int &defined);
// A channel from its texts; a shape text that names no shape keeps `shape`. A channel is in use
// when any of its texts says so (a trapezoid and a step count of 2, the defaults, alone do not).
KinematicWaveChannel channelFromTexts(const ChannelTexts &texts, int shape, int &defined);

// A whole number from a text (clamped to the int range); the fallback for an empty text or one
// that is no number.
int wholeNumberText(const std::string &text, int fallback);

} // namespace tal
