// Kind codes of elements and methods: display names, file keywords and unit labels.
#pragma once

#include <string>

namespace tal {

// Element kinds.
inline constexpr int kElementUnspecified = 0;
inline constexpr int kElementSubbasin = 1;
inline constexpr int kElementReach = 2;
inline constexpr int kElementJunction = 3;
inline constexpr int kElementSource = 4;
inline constexpr int kElementSink = 5;
inline constexpr int kElementDiversion = 6;
inline constexpr int kElementDiversionBranch = 7;
inline constexpr int kElementReservoir = 8;
inline constexpr int kElementGriddedSubbasin = 9;

// The unspecified code of each method family.
inline constexpr int kLossUnspecified = 200;
inline constexpr int kTransformUnspecified = 300;
inline constexpr int kBaseflowUnspecified = 400;
inline constexpr int kRouteUnspecified = 500;

std::string elementKindName(int code);
std::string lossKindName(int code);
std::string transformKindName(int code);
std::string baseflowKindName(int code);
std::string smaBaseflowKindName(int code);
std::string routeKindName(int code);
std::string missingDataOptionName(int code);
std::string patternKindName(int code);
// The label shown beside a parameter's value; unit system 1 is English, any other metric.
std::string unitLabel(int parameterCode, int unitSystem);

// Keywords are folded to lower case before the comparison; no match gives the family's
// unspecified code.
int elementKindFromKeyword(std::string keyword);
int lossKindFromKeyword(std::string keyword);
int transformKindFromKeyword(std::string keyword);
int baseflowKindFromKeyword(std::string keyword);
int smaBaseflowKindFromKeyword(std::string keyword);
int routeKindFromKeyword(std::string keyword);
int missingDataOptionFromKeyword(std::string keyword);
int patternKindFromKeyword(std::string keyword);
int isYes(std::string text);

} // namespace tal
