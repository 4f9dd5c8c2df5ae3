/*
 * Turns the planes and channels of a kinematic-wave transform into editor texts and reads them
 * back. An undefined number becomes an empty text, and an empty text becomes an undefined number,
 * so an unset value stays unset through a round trip. The readers also set `defined`, which turns
 * to 1 as soon as any text differs from what an untouched entry shows. Shape texts and shape codes
 * are linked by one table, whose index is the code.
 */
#include "tal/widgets/KinematicWaveTexts.h"

#include <algorithm>
#include <climits>

namespace tal {

namespace {

std::string numberText(const PrecisionNumber &n) { return n.isDefined() ? n.text() : std::string(); }

PrecisionNumber numberOf(const std::string &text) { return text.empty() ? PrecisionNumber() : PrecisionNumber(text); }

constexpr const char *kShapes[] = {"TRAPEZOID", "DEEP", "CIRCULAR", "8 Point"};

} // namespace

// A shape outside 1..3 falls back to index 0, so shape 5 or -1 reads "TRAPEZOID", while 3 reads "8
// Point".
const char *channelShapeText(int shape) { return kShapes[shape >= 1 && shape <= 3 ? shape : 0]; }

// The match is exact and case-sensitive: "deep" answers -1 and only "DEEP" answers 1.
int channelShapeCode(const std::string &text) {
    for (int s = 0; s < 4; ++s)
        if (text == kShapes[s])
            return s;
    return -1;
}

int wholeNumberText(const std::string &text, int fallback) {
    if (text.empty())
        return fallback;
    try {
        std::size_t used = 0;
        // std::stoll skips leading spaces and stops at the first non-digit, and `used` is not
        // checked, so "12abc" reads 12. A text with no leading number, or one beyond the long long
        // range, throws and falls to the fallback. "3000000000" clamps to INT_MAX.
        const long long v = std::stoll(text, &used);
        return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    } catch (...) {
        return fallback;
    }
}

PlaneTexts planeTexts(const KinematicWavePlane &plane) {
    return {numberText(plane.length), numberText(plane.slope), numberText(plane.roughness),
            numberText(plane.percentOfArea), std::to_string(plane.increments)};
}

ChannelTexts channelTexts(const KinematicWaveChannel &channel) {
    return {numberText(channel.length),    numberText(channel.slope),     numberText(channel.manningsN),
            channelShapeText(channel.shape), numberText(channel.width), numberText(channel.sideSlope),
            numberText(channel.contributingArea), std::to_string(channel.increments)};
}

KinematicWavePlane planeFromTexts(const PlaneTexts &texts, int index, int &defined) {
    KinematicWavePlane plane;
    PrecisionNumber *values[4] = {&plane.length, &plane.slope, &plane.roughness, &plane.percentOfArea};
    // The first plane (index 1) is always in use; any other plane starts unused until a text marks
    // it.
    defined = index == 1 ? 1 : 0;
    for (int k = 0; k < 4; ++k) {
        *values[k] = numberOf(texts[static_cast<std::size_t>(k)]);
        if (!texts[static_cast<std::size_t>(k)].empty())
            defined = 1;
    }
    plane.increments = wholeNumberText(texts[4], 5);
    // A steps text of "5" or an empty one leaves `defined` alone; "6" marks the plane as in use.
    if (plane.increments != 5)
        defined = 1;
    return plane;
}

KinematicWaveChannel channelFromTexts(const ChannelTexts &texts, int shape, int &defined) {
    KinematicWaveChannel channel;
    defined = 0;
    // The null slot at index 3 skips the shape text in the loop, because the shape is read
    // separately below.
    PrecisionNumber *values[] = {&channel.length, &channel.slope, &channel.manningsN, nullptr,
                                 &channel.width,  &channel.sideSlope, &channel.contributingArea};
    for (std::size_t k = 0; k < 7; ++k) {
        if (!values[k])
            continue;
        *values[k] = numberOf(texts[k]);
        if (!texts[k].empty())
            defined = 1;
    }
    const int code = channelShapeCode(texts[3]);
    // A text such as "DEEP" gives code 1 and marks the channel in use; an unknown text keeps the
    // caller's `shape`, which still marks it when that shape is not 0.
    channel.shape = code >= 0 ? code : shape;
    if (channel.shape != 0)
        defined = 1;
    channel.increments = wholeNumberText(texts[7], 2);
    if (channel.increments != 2)
        defined = 1;
    return channel;
}

} // namespace tal
