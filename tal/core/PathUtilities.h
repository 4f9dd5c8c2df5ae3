// Path, file, number and series utilities shared by the model code of every subsystem.
#pragma once

#include "tal/core/DateTime.h"
#include "tal/core/PrecisionNumber.h"

#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace tal {

// Sets the field width of a stream, which limits the length of the next word read from it.
std::istream &setStreamWidth(std::istream &stream, int width);
std::ostream &setStreamWidth(std::ostream &stream, int width);

// name + extension, every character other than letters, digits, "_", "+" and "." made "_".
std::string makeFileName(const std::string &name, const char *extension);

// Splits at the later of the last "\" and the last "/"; the directory keeps the separator.
void splitPath(const std::string &path, std::string &directory, std::string &name);
// A name from the root or with a drive letter is returned alone; otherwise the two are joined
// with the directory's own separator ("\" for C:\p, "/" for this platform's paths).
std::string joinPath(const std::string &directory, const std::string &name);

// Copies a file with its access and modification times. 0, an error number from the system,
// 28 when the destination's file system lacks the space, or -1 for an open, read, write,
// flush or close failure (a source that shrinks during the copy included).
int copyFile(const std::string &source, const std::string &destination);

// The text's leading number and the count of characters after its first ".". Result 0.
int parseNumberText(std::string text, double &value, int &decimals);
// "%f" for a negative count, else the given count of decimals.
std::string formatNumber(double value, int decimals);

// Converts values in place between English (1) and metric (2) by their units label, which
// is rewritten to the label of the new system. The label must name a known unit exactly
// (case and surrounding blanks aside; a rate such as "IN/HR" converts like its length).
// 0 converted; -1 unknown label or no factor (values and label unchanged); -2 for any other
// pair of systems.
int convertValueUnits(double *values, int count, int fromSystem, int toSystem,
                      std::string &unitsLabel);
// The unit system a units label names exactly: 1, 2, or 0 when it names none.
int unitSystemOfLabel(const std::string &unitsLabel);

// Data-type codes of the resampling routines.
inline constexpr int kSeriesPerAver = 0;
inline constexpr int kSeriesPerCum = 1;
inline constexpr int kSeriesInstVal = 2;
inline constexpr int kSeriesInstCum = 3;

// Turns a regular series into another regular series of newCount values every newInterval
// minutes from newStart. Times outside the input, and missing input, give unset numbers.
// The routine's error code, or -1 for an interval of 0.
int changeSeriesInterval(PrecisionNumberArray &values, const DateTime &start, int interval,
                         const DateTime &newStart, int newInterval, int newCount, int typeCode);
// Both series start at minute 0 of the same day. The routine's error code.
int resampleRegularSeries(const double *input, int inputCount, int inputInterval,
                          double *output, int outputCount, int outputInterval, int typeCode);

// Decodes the packed cells of a gridded record: words holds (length + 3) / 4 words whose two
// 16-bit halves come high half first. At most capacity cells are written; 0, or -1 when the
// record holds more cells than that (cellCount then says how many it holds).
int unpackGriddedShorts(const std::uint32_t *words, int length, float scale, float base,
                        float *cells, int capacity, int &cellCount);

// The header of a gridded record of the smallest kind: 63 words of 4 bytes.
struct GridInfo {
    static constexpr int kWords = 63;
    GridInfo();
    std::int32_t intWord(int index) const;
    float realWord(int index) const;
    void setIntWord(int index, std::int32_t value);
    void setRealWord(int index, float value);
    std::array<std::uint32_t, kWords> words{};
};

// The next word of a stream (at most 1023 characters).
std::string streamToString(std::istream &stream);

// Boxes are minimum x, minimum y, maximum x, maximum y.
void mergeBounds(double box[4], const double other[4]);

// Quicksorts positions lo to hi of a list of texts by exact comparison. Result 0.
int sortTextListAscending(std::vector<std::string> &list, int lo, int hi);
int sortTextListDescending(std::vector<std::string> &list, int lo, int hi);
// 0, or -1 when a position is outside the list.
int swapListItems(std::vector<std::string> &list, int first, int second);

} // namespace tal
