// What every hydrology routine shares: undefined values, encoded error codes, message fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hydro {

// Missing ordinates and unset parameters: the same value the model uses, so series pass
// between the model and the routines without conversion. Only exact equality counts.
inline constexpr double kUndefined = -1.0e38;
inline constexpr int32_t kUndefinedInt = INT32_MIN;

// Inline: the routines test every ordinate.
inline double undefinedDbl() { return kUndefined; }
inline bool isUndefinedDbl(double value) { return value == kUndefined; }
inline bool isUndefinedValue(double value) { return value == kUndefined; }
inline int32_t UNDEFINEDINT() { return kUndefinedInt; }

// Many constants of the routines are single-precision literals widened to double; writing
// them through this keeps the widened value explicit (f32(3.6f) == 3.5999999046325684).
constexpr double f32(float value) { return static_cast<double>(value); }

// Length of the caller's message field.
inline constexpr int32_t kMessageLength = 199;

// Severities in use.
inline constexpr int32_t kWarning = 2;
inline constexpr int32_t kError = 4;

// The routines that take a time interval refuse one that is not positive with the same words.
inline constexpr const char *kBadIntervalText = "Time interval is zero or negative:";

// Routine numbers of the encoded error codes. The numbers of routines this library does not
// contain stay reserved so that decoding keeps the same names.
namespace routine {
inline constexpr int32_t FreqBasedHypStorm = 1;
inline constexpr int32_t FreqBasedHypStorm1 = 2;
inline constexpr int32_t StandardProjectStorm = 3;
inline constexpr int32_t ImperviousAreaExcess = 4;
inline constexpr int32_t LossGreenAmpt = 5;
inline constexpr int32_t LossInitialConstant = 6;
inline constexpr int32_t LossSCSCurveNumber = 7;
inline constexpr int32_t UnitgraphClark = 8;
inline constexpr int32_t UnitgraphSnyder = 9;
inline constexpr int32_t UnitgraphSCS = 10;
inline constexpr int32_t UnitgraphSize = 11;
inline constexpr int32_t SnyderParameters = 12;
inline constexpr int32_t SynTimeAccumBasinArea = 13;
inline constexpr int32_t RouteMuskingum = 14;
inline constexpr int32_t RouteMuskingumCunge8Point = 15;
inline constexpr int32_t RouteMuskingumCungePrism = 16;
inline constexpr int32_t RoutePulsChannel = 17;
inline constexpr int32_t RoutePulsChannelWithLoss = 18;
inline constexpr int32_t RoutePulsReservoir = 19;
inline constexpr int32_t ChannelDepth8Point = 20;
inline constexpr int32_t ChannelDepthCircle = 21;
inline constexpr int32_t ChannelDepthPrism = 22;
inline constexpr int32_t ChannelFlow8Point = 23;
inline constexpr int32_t Conveyance8Point = 24;
inline constexpr int32_t InterpolateLinear = 25;
inline constexpr int32_t InterpolateLinearExtrap = 26;
inline constexpr int32_t InterpolateLogLog = 27;
inline constexpr int32_t IrregularToRegular = 28;
inline constexpr int32_t LeastSquareLine = 29;
inline constexpr int32_t LeastSquareParabola = 30;
inline constexpr int32_t MatrixDecomp = 31;
inline constexpr int32_t ReservoirCapacity = 32;
inline constexpr int32_t StorageOutflow8Point = 33;
inline constexpr int32_t KWaveRunoffTransform = 34;
inline constexpr int32_t HydrographDepth = 35;
inline constexpr int32_t RouteKinematicWave = 36;
inline constexpr int32_t AkimaCoefficients = 37;
inline constexpr int32_t AkimaInterpolate = 38;
inline constexpr int32_t ConvoluteUnitgraph2 = 39;
inline constexpr int32_t Count = 39;
} // namespace routine

// The 32-character name of routine number 1..Count, or "Unknown Subroutine" for any other.
std::string_view routineName(int32_t number);

// A caller-owned, blank-padded, fixed-length text (no terminating NUL). The routines write
// messages into it; a null or zero-length field swallows every write.
class TextField {
public:
    TextField() = default;
    TextField(char* data, int32_t length) : data_(data), length_(data && length > 0 ? length : 0) {}

    char* data() const { return data_; }
    int32_t length() const { return length_; }
    std::string_view view() const { return {data_, static_cast<size_t>(length_)}; }
    // The text up to its last non-blank character.
    std::string_view trimmed() const { return view().substr(0, static_cast<size_t>(lastNonBlank())); }
    // 1-based position of the last non-blank character, 0 when blank.
    int32_t lastNonBlank() const;
    // Copies text in, cut at the field's end and blank-padded after it.
    void assign(std::string_view text) const;
    // Writes text from 0-based position pos on, cut at the field's end; the rest is untouched.
    void put(int32_t pos, std::string_view text) const;

private:
    char* data_ = nullptr;
    int32_t length_ = 0;
};

// A C++ owner of a message field, for callers and tests that need one.
class MessageBuffer {
public:
    explicit MessageBuffer(int32_t length = kMessageLength) : text_(static_cast<size_t>(length), ' ') {}
    TextField field() { return {text_.data(), static_cast<int32_t>(text_.size())}; }
    operator TextField() { return field(); }
    // The message without its trailing blanks.
    std::string str() const;

private:
    std::string text_;
};

// code = ((routine << 6) | message) << 3 | severity; message 0 gives code 0. A message
// outside 0..63 counts as 63, a severity outside 0..7 as 7.
void EncodeErrorCode(const int32_t& routine, const int32_t& message, const int32_t& severity,
                     int32_t& code);
int32_t encodeErrorCode(int32_t routine, int32_t message, int32_t severity);

// Splits a code; the name field receives the routine's name, blank-padded or cut.
void DecodeErrorCode(const int32_t& code, TextField routineName, int32_t& message,
                     int32_t& severity);
// The severity part of a code, for routines that look at the codes of routines they call.
inline int32_t severityOf(int32_t code) { return code & 7; }
inline int32_t messageOf(int32_t code) { return (code >> 3) & 63; }

// The message and severity of a routine's last problem, encoded once on its way out.
struct RoutineReport {
    int32_t message = 0;
    int32_t severity = 0;
    void set(int32_t msg, int32_t sev) {
        message = msg;
        severity = sev;
    }
    bool failed() const { return severity >= kError; }
    void encode(int32_t routineNumber, int32_t& code) const {
        EncodeErrorCode(routineNumber, message, severity, code);
    }
};

// The message number format: "0.0", fixed with up to six decimals, whole numbers ending with
// the point ("1235."), and 1.2346E+08 outside 1e-3 .. 1e8.
std::string formatDouble(double value);

// Message builders. Each copies its prefix into the result first, so result and prefix may
// be the same field: that is how a message grows step by step.
// result = prefix, one blank, the number, then the suffix (which carries its own blank).
void AppendDoubleToString(std::string_view prefix, double value, std::string_view suffix,
                          TextField result);
void AppendIntegerToString(std::string_view prefix, int32_t value, std::string_view suffix,
                           TextField result);
// result = text, a line feed right after its last non-blank character, then the line.
void AppendLineToString(std::string_view text, std::string_view line, TextField result);
// result = line without trailing blanks, a line feed, the message trimmed of blanks.
void PrependLineToMessage(std::string_view line, std::string_view message, TextField result);

// Entry stubs take lengths by value after all pointer arguments; a negative length is 0.
inline TextField stubField(char* text, int32_t length) { return {text, length < 0 ? 0 : length}; }

} // namespace hydro

// Entry stub of the decoder: every argument by reference, the name's length at the end.
extern "C" void decodeerrorcode_(const int32_t* code, char* routineName, int32_t* message,
                                 int32_t* severity, int32_t routineNameLength);
