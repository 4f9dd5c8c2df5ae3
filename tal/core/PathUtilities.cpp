// Path, file, number and series utilities shared by the model code of every subsystem.
#include "tal/core/PathUtilities.h"

#include "libHydro/IrregularToRegular.h"
#include "libHydro/UnitConversion.h"
#include "tal/core/Messages.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tal {

std::istream &setStreamWidth(std::istream &stream, int width) {
    // The width applies to the next formatted operation; returning the stream lets the call sit in
    // a chain.
    stream.width(width);
    return stream;
}

std::ostream &setStreamWidth(std::ostream &stream, int width) {
    stream.width(width);
    return stream;
}

std::string makeFileName(const std::string &name, const char *extension) {
    std::string result = name + (extension ? extension : "");
    for (char &c : result) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Each character other than a letter, digit, '_', '+' or '.' becomes '_', and so does any
        // byte above 127, whatever the locale calls it. For example, "Basin 1/a" with ".dat" gives
        // "Basin_1_a.dat"; separators are replaced too, so the result names a file, not a path.
        if (!std::isalnum(u) || u > 127) {
            if (c != '_' && c != '+' && c != '.')
                c = '_';
        }
    }
    return result;
}

void splitPath(const std::string &path, std::string &directory, std::string &name) {
    const std::size_t back = path.rfind('\\');
    const std::size_t slash = path.rfind('/');
    // The split is at whichever separator comes last: "C:\runs/out.dss" gives "C:\runs/" and
    // "out.dss", and the directory keeps its separator.
    std::size_t at = std::string::npos;
    if (back != std::string::npos && slash != std::string::npos)
        at = std::max(back, slash);
    else
        at = back != std::string::npos ? back : slash;
    // Without a separator the directory is empty and the name is the whole path.
    if (at == std::string::npos) {
        directory.clear();
        name = path;
        return;
    }
    directory = path.substr(0, at + 1);
    name = path.substr(at + 1);
}

std::string joinPath(const std::string &directory, const std::string &name) {
    // A name from the root ("\", "/" on this platform) or with a drive letter stands alone.
    if (directory.empty() || name.empty() || name[0] == '\\' || name[0] == '/' ||
        (name.size() > 1 && name[1] == ':'))
        return name;
    // "/data" with "x" gives "/data/x", "C:\p" gives "C:\p\x", and a directory containing both
    // kinds of separator gets "/".
    const char last = directory.back();
    if (last == '\\' || last == '/')
        return directory + name;
    // The directory's own separator: "\" for a drive path such as C:\p, else this
    // platform's "/".
    const bool backslashes = directory.find('\\') != std::string::npos &&
                             directory.find('/') == std::string::npos;
    return directory + (backslashes ? "\\" : "/") + name;
}

namespace {

// The directory whose file system receives the destination.
std::string destinationDirectory(const std::string &destination) {
    std::string directory, name;
    splitPath(destination, directory, name);
    // An empty directory means the current one, so statvfs gets ".".
    return directory.empty() ? std::string(".") : directory;
}

// Free bytes of the file system holding the path; 0 when the system cannot tell.
unsigned long long freeSpaceAt(const std::string &directory) {
    struct statvfs info {};
    if (statvfs(directory.c_str(), &info) != 0)
        return 0;
    // The blocks free to unprivileged users, times the fragment size.
    return static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
}

} // namespace

int copyFile(const std::string &source, const std::string &destination) {
    // errno is cleared so that a stat failure returns this call's code.
    errno = 0;
    struct stat sourceInfo {};
    if (stat(source.c_str(), &sourceInfo) != 0)
        return errno;
    const unsigned long long size = static_cast<unsigned long long>(sourceInfo.st_size);

    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return -1;
    // The check runs before the destination is opened, so an existing destination is left
    // untouched. When the free space cannot be found it counts as 0, and any non-empty source is
    // then refused.
    if (freeSpaceAt(destinationDirectory(destination)) < size) {
        close(in);
        return 28;
    }
    // The destination is created or truncated, with permission bits 0644 less the process umask.
    const int out = open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        close(in);
        return -1;
    }
    std::vector<char> buffer(512);
    unsigned long long written = 0;
    int result = 0;
    // Exactly the size that stat reported is copied, in pieces of at most 512 bytes; bytes added
    // to the source after stat are not copied.
    while (written < size) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<unsigned long long>(512, size - written));
        const ssize_t got = read(in, buffer.data(), want);
        // A read interrupted by a signal is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        // A source that yields nothing before its size is reached has shrunk: end the copy
        // rather than reading again without progress.
        if (got <= 0) {
            result = -1;
            break;
        }
        const ssize_t put = write(out, buffer.data(), static_cast<std::size_t>(got));
        // A short write counts as failure.
        if (put != got) {
            result = -1;
            break;
        }
        written += static_cast<unsigned long long>(got);
    }
    // fsync runs only after a full copy, so success means the data was handed to storage before
    // closing.
    if (result == 0 && fsync(out) != 0)
        result = -1;
    // Both descriptors are always closed; a close error is reported only when nothing failed
    // before it.
    if (close(in) != 0 && result == 0)
        result = -1;
    if (close(out) != 0 && result == 0)
        result = -1;
    if (result != 0) {
        // A partial copy must not pass for the file it was copied from.
        unlink(destination.c_str());
        return result;
    }
    // Access and modification times are copied from the source; if this fails, the copy stays in
    // place and errno is returned.
    struct timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
    if (utimensat(AT_FDCWD, destination.c_str(), times, 0) != 0)
        return errno;
    return 0;
}

int parseNumberText(std::string text, double &value, int &decimals) {
    const char *begin = text.c_str();
    char *end = nullptr;
    // The end pointer tells a missing number from a zero: "x" gives 0, while "0.50" gives 0.5 with
    // 2 decimals.
    value = std::strtod(begin, &end);
    if (end == begin)
        value = 0.0;
    const std::size_t point = text.find('.');
    decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
    return 0;
}

std::string formatNumber(double value, int decimals) {
    char format[32];
    if (decimals < 0)
        std::snprintf(format, sizeof format, "%%f");
    else
        std::snprintf(format, sizeof format, "%%.%df", decimals);
    // The length is measured first, then the text is printed into a buffer one longer for the
    // terminator; with -1 decimals "%f" is used, so 2.5 gives "2.500000".
    const int needed = std::snprintf(nullptr, 0, format, value);
    if (needed <= 0)
        return std::string();
    std::string text(static_cast<std::size_t>(needed) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(static_cast<std::size_t>(needed));
    return text;
}

namespace {

namespace u = hydro::units;

// One unit that a label names, and how it becomes the other system's unit.
struct UnitConversionRow {
    std::vector<const char *> labels; // upper case, single blanks
    int system;                       // the system the labels belong to
    std::int32_t fromCode, toCode;    // library unit codes of the conversion
    double preScale, postScale;       // for units the library has no code for (thousands)
    // newLabel replaces the label after conversion, followed by any time suffix that findRow
    // found.
    const char *newLabel;
};

const std::vector<UnitConversionRow> &conversionRows() {
    // The rows are built once, on first use, and searched in order, so the first matching label
    // wins. ACRES converts to SQ_M and postScale 0.001 turns square metres into thousands of them.
    // "THOU M2" goes the other way, multiplied by 1000 before the conversion.
    static const std::vector<UnitConversionRow> rows = {
        {{"FEET", "FT"}, 1, u::FEET, u::M, 1, 1, "METERS"},
        {{"INCHES", "INCH", "IN"}, 1, u::INCHES, u::MM, 1, 1, "MM"},
        {{"SQ FT", "SQFT", "SQ_FT", "FT2"}, 1, u::SQ_FT, u::SQ_M, 1, 1, "M2"},
        {{"ACRES", "ACRE"}, 1, u::ACRES, u::SQ_M, 1, 0.001, "THOU M2"},
        {{"ACFT", "AC-FT", "AC FT", "AC_FT"}, 1, u::AC_FT, u::THOU_M3, 1, 1, "THOU M3"},
        {{"CFS", "FT3/S"}, 1, u::FT3, u::M3, 1, 1, "M3/S"},
        {{"FT3", "CU FT"}, 1, u::FT3, u::M3, 1, 1, "M3"},
        {{"MILES", "MILE", "MI"}, 1, u::MILES, u::KM, 1, 1, "KM"},
        {{"SQ MI", "SQMI", "SQ_MI", "MI2"}, 1, u::SQ_MI, u::SQ_KM, 1, 1, "KM2"},
        {{"METERS", "METER", "METRES", "M"}, 2, u::M, u::FEET, 1, 1, "FEET"},
        {{"MM"}, 2, u::MM, u::INCHES, 1, 1, "INCHES"},
        {{"SQ M", "SQM", "SQ_M", "M2"}, 2, u::SQ_M, u::SQ_FT, 1, 1, "FT2"},
        {{"THOU M2", "1000 M2", "1000 SQ M"}, 2, u::SQ_M, u::ACRES, 1000, 1, "ACRES"},
        {{"HA", "HECTARES", "HECTARE"}, 2, u::HA, u::ACRES, 1, 1, "ACRES"},
        {{"THOU M3", "1000 M3", "1000 CU M"}, 2, u::THOU_M3, u::AC_FT, 1, 1, "ACFT"},
        {{"M3/S", "CMS", "CU M/S"}, 2, u::M3, u::FT3, 1, 1, "CFS"},
        {{"M3", "CU M"}, 2, u::M3, u::FT3, 1, 1, "FT3"},
        {{"KM"}, 2, u::KM, u::MILES, 1, 1, "MILES"},
        {{"SQ KM", "SQKM", "SQ_KM", "KM2"}, 2, u::SQ_KM, u::SQ_MI, 1, 1, "SQ MI"},
    };
    return rows;
}

// Upper case, no blanks at the ends, runs of blanks as one blank.
std::string normaliseLabel(const std::string &label) {
    std::string out;
    bool blank = false;
    for (char c : label) {
        // NUL counts as a blank, so NUL-padded labels compare alike. A blank is remembered only
        // after something has been written, and a pending blank at the end is never written: "  sq
        // ft " gives "SQ FT".
        if (c == ' ' || c == '\t' || c == '\0') {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out.push_back(' ');
        blank = false;
        out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return out;
}

const UnitConversionRow *rowFor(const std::string &normalised) {
    for (const UnitConversionRow &row : conversionRows())
        for (const char *label : row.labels)
            if (normalised == label)
                return &row;
    return nullptr;
}

bool isTimeLabel(const std::string &text) {
    // Labels are matched only after normalising, so "hr" arrives here as "HR".
    static const char *const times[] = {"S", "SEC", "MIN", "H", "HR", "HOUR", "D", "DAY"};
    for (const char *t : times)
        if (text == t)
            return true;
    return false;
}

// The row of a label, either exactly or as the quantity over a time ("MM/MIN", "IN/HR");
// timeSuffix receives "/MIN" and the like for the second form.
const UnitConversionRow *findRow(const std::string &label, std::string &timeSuffix) {
    const std::string normalised = normaliseLabel(label);
    timeSuffix.clear();
    // An exact label wins first, so "M3/S" and "FT3/S" keep their own rows and get no suffix.
    if (const UnitConversionRow *row = rowFor(normalised))
        return row;
    const std::size_t slash = normalised.rfind('/');
    // A label that starts with a slash has no quantity before it.
    if (slash == std::string::npos || slash == 0)
        return nullptr;
    std::string quantity = normalised.substr(0, slash);
    while (!quantity.empty() && quantity.back() == ' ')
        quantity.pop_back();
    std::string time = normalised.substr(slash + 1);
    while (!time.empty() && time.front() == ' ')
        time.erase(time.begin());
    if (!isTimeLabel(time))
        return nullptr;
    const UnitConversionRow *row = rowFor(quantity);
    // "mm/hr" normalises to "MM/HR", and "MM" then finds the MM row with suffix "/HR"; blanks
    // around the slash are dropped.
    if (row)
        timeSuffix = "/" + time;
    return row;
}

void scaleDefined(double *values, int count, double factor) {
    // A factor of 1 changes nothing; missing values are never scaled.
    if (factor == 1.0)
        return;
    for (int i = 0; i < count; ++i)
        if (values[i] != kMissingValue)
            values[i] *= factor;
}

} // namespace

int unitSystemOfLabel(const std::string &unitsLabel) {
    std::string suffix;
    const UnitConversionRow *row = findRow(unitsLabel, suffix);
    // 0 for a label that no row knows, otherwise the row's system, 1 or 2.
    return row ? row->system : 0;
}

int convertValueUnits(double *values, int count, int fromSystem, int toSystem,
                      std::string &unitsLabel) {
    // Only 1 to 2 or 2 to 1 are accepted; anything else, including the same system twice, gives
    // -2.
    if (!((fromSystem == 1 && toSystem == 2) || (fromSystem == 2 && toSystem == 1)))
        return -2;
    std::string suffix;
    const UnitConversionRow *row = findRow(unitsLabel, suffix);
    // A label of the other system is refused: converting "MM" from system 1 gives -1.
    if (!row || row->system != fromSystem)
        return -1;
    const double factor = fromSystem == 1 ? hydro::englishToMetricFactor(row->fromCode, row->toCode)
                                          : hydro::metricToEnglishFactor(row->fromCode, row->toCode);
    // The factor is checked before any value is touched, so a zero or negative factor leaves the
    // values and the label as they were.
    if (factor <= 0.0)
        return -1;
    // With no values, only the label changes.
    if (count > 0 && values) {
        scaleDefined(values, count, row->preScale);
        const int ok = fromSystem == 1
                           ? hydro::englishToMetric(values, count, row->fromCode, row->toCode)
                           : hydro::metricToEnglish(values, count, row->fromCode, row->toCode);
        if (!ok) {
            // After a failed library conversion, preScale is divided back out.
            scaleDefined(values, count, 1.0 / row->preScale);
            return -1;
        }
        // For example, acres become square metres in the library and then thousands of square
        // metres through 0.001.
        scaleDefined(values, count, row->postScale);
    }
    // The label changes only on success: "in/hr" becomes "MM/HR".
    unitsLabel = std::string(row->newLabel) + suffix;
    return 0;
}

namespace {

const char *dataTypeOfCode(int typeCode) {
    switch (typeCode) {
    case kSeriesPerAver:
        return "PER-AVER";
    case kSeriesPerCum:
        // Each name is 8 characters, padded with blanks to match the length 8 passed with it; an
        // unknown code gives 8 blanks.
        return "PER-CUM ";
    case kSeriesInstVal:
        return "INST-VAL";
    case kSeriesInstCum:
        return "INST-CUM";
    default:
        return "        ";
    }
}

// Runs the routine over a regular input at times 0, interval, ... minutes.
int runResample(const std::vector<double> &input, int inputInterval, std::int32_t firstMinute,
                std::vector<double> &output, int outputInterval, int typeCode) {
    const std::int32_t count = static_cast<std::int32_t>(input.size());
    std::vector<std::int32_t> times(input.size());
    // Input i lies at i * inputInterval minutes from day 0.
    for (std::size_t i = 0; i < times.size(); ++i)
        times[i] = static_cast<std::int32_t>(i) * inputInterval;
    // firstMinute 1500 gives day 1 and minute 60.
    const std::int32_t baseDay = 0, startDay = firstMinute / 1440,
                       startMinute = firstMinute % 1440;
    const std::int32_t interval = outputInterval;
    const std::int32_t size = static_cast<std::int32_t>(output.size());
    std::int32_t ordinates = 0;
    // The shared error code is cleared, so a code left by an earlier run is not returned when the
    // output has no room.
    routineErrorCode = 0;
    if (size < 1)
        return 0;
    const char *type = dataTypeOfCode(typeCode);
    // 8 is the length of the type text, and the last argument is the message's length.
    irregulartoregular_(type, &baseDay, &count, times.data(), input.data(), &interval, &startDay,
                        &startMinute, &size, &ordinates, output.data(), &routineErrorCode,
                        routineMessage, 8, static_cast<std::int32_t>(kRoutineMessageLength));
    // Output slots from ordinates on, which the routine did not fill, become missing; a negative
    // ordinates makes every slot missing.
    for (std::int32_t i = std::max(ordinates, 0); i < size; ++i)
        output[static_cast<std::size_t>(i)] = kMissingValue;
    return routineErrorCode;
}

} // namespace

int changeSeriesInterval(PrecisionNumberArray &values, const DateTime &start, int interval,
                         const DateTime &newStart, int newInterval, int newCount, int typeCode) {
    if (interval <= 0 || newInterval <= 0)
        return -1;
    // The largest decimals are taken before the array is resized, and they are applied to every
    // present output value.
    const int decimals = values.maxDecimals();
    std::vector<double> input;
    std::int64_t firstMinute = 0;
    if (!(newStart < start)) {
        // When newStart is at or after start, its offset into the input becomes the first output
        // time.
        firstMinute = (newStart - start).units();
    } else {
        // Intervals before the input are unknown, not zero; enough of them are put in front
        // that the output still begins at newStart.
        const std::int64_t gap = (start - newStart).units();
        // With start 10:00, newStart 09:35 and interval 15, gap is 25 and k = (25 + 14) / 15 = 2.
        // Two missing inputs move the input's start to 09:30, and firstMinute is 2 * 15 - 25 = 5.
        const std::int64_t k = (gap + interval - 1) / interval;
        input.assign(static_cast<std::size_t>(std::max<std::int64_t>(k, 0)), kMissingValue);
        firstMinute = k * interval - gap;
    }
    for (int i = 0; i < values.count(); ++i)
        input.push_back(values.at(i).value());
    const std::int64_t outputCount =
        static_cast<std::int64_t>(interval) * static_cast<std::int64_t>(input.size()) / newInterval;
    std::vector<double> output(static_cast<std::size_t>(std::max<std::int64_t>(outputCount, 0)),
                               kMissingValue);
    int code = 0;
    // With no input, or an offset outside int32, the routine is not run; the output stays missing
    // and 0 is returned.
    if (!input.empty() && firstMinute >= 0 && firstMinute <= INT32_MAX)
        code = runResample(input, interval, static_cast<std::int32_t>(firstMinute), output,
                           newInterval, typeCode);
    // The result always has newCount items, whatever outputCount was; items past the output are
    // missing.
    values.setSize(std::max(newCount, 0));
    for (int i = 0; i < values.count(); ++i) {
        PrecisionNumber &item = values.at(i);
        const double v = static_cast<std::size_t>(i) < output.size()
                             ? output[static_cast<std::size_t>(i)]
                             : kMissingValue;
        if (v == kMissingValue)
            item.set(kMissingValue, -2);
        else
            item.set(v, decimals);
    }
    return code;
}

int resampleRegularSeries(const double *input, int inputCount, int inputInterval,
                          double *output, int outputCount, int outputInterval, int typeCode) {
    // output must hold outputCount values; input and output both start at time 0.
    if (inputInterval <= 0 || outputInterval <= 0 || outputCount <= 0)
        return -1;
    // A negative inputCount means no input; the results are copied back even when the routine
    // reports an error.
    std::vector<double> in(input, input + std::max(inputCount, 0));
    std::vector<double> out(static_cast<std::size_t>(outputCount), kMissingValue);
    const int code = runResample(in, inputInterval, 0, out, outputInterval, typeCode);
    std::copy(out.begin(), out.end(), output);
    return code;
}

int unpackGriddedShorts(const std::uint32_t *words, int length, float scale, float base,
                        float *cells, int capacity, int &cellCount) {
    cellCount = 0;
    int result = 0;
    const int valueCount = std::max(length, 0) / 2;
    for (int i = 0; i < valueCount; ++i) {
        // valueCount is half of length. Each word holds two 16-bit values, high half first: a word
        // with 5 in its high half and 7 in its low half gives 5, then 7.
        const std::uint32_t word = words[i / 2];
        const std::uint16_t v = (i % 2 == 0) ? static_cast<std::uint16_t>(word >> 16)
                                             : static_cast<std::uint16_t>(word & 0xFFFFu);
        int run = 1;
        // A plain value v gives base + v / scale: scale 10, base 2 and v 35 give 5.5.
        float cell = static_cast<float>(v);
        // A value with the top bit set is a run: its low 14 bits give the length, and bit 0x4000
        // picks missing over base. For example, 0x8003 gives three cells of base.
        if (v & 0x8000u) {
            run = v & 0x3FFF;
            cell = (v & 0x4000u) ? -1.0f : 0.0f;
        }
        for (int r = 0; r < run; ++r) {
            // The record says how many cells it has; the array says how many fit.
            if (cellCount < capacity)
                cells[cellCount] = cell < 0.0f ? static_cast<float>(kMissingValue)
                                               : base + cell / scale;
            else
                result = -1;
            // cellCount counts every cell the record describes, even those that did not fit, so
            // the caller learns the size needed; overflowing the capacity gives -1.
            ++cellCount;
        }
    }
    return result;
}

GridInfo::GridInfo() {
    // All words start at zero, and word 0 is then set to 252. The listed integer words get
    // INT32_MIN, and the listed real words get the missing value's float bit pattern.
    words.fill(0);
    words[0] = 252;
    for (int i : {1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 15, 16})
        setIntWord(i, INT32_MIN);
    for (int i : {14, 17, 18, 19, 20, 21})
        setRealWord(i, static_cast<float>(kMissingValue));
}

std::int32_t GridInfo::intWord(int index) const {
    // at() throws std::out_of_range for an index outside words.
    return static_cast<std::int32_t>(words.at(static_cast<std::size_t>(index)));
}

float GridInfo::realWord(int index) const {
    float value;
    const std::uint32_t word = words.at(static_cast<std::size_t>(index));
    // memcpy reads the stored bits as a float without breaking aliasing rules.
    std::memcpy(&value, &word, sizeof value);
    return value;
}

void GridInfo::setIntWord(int index, std::int32_t value) {
    words.at(static_cast<std::size_t>(index)) = static_cast<std::uint32_t>(value);
}

void GridInfo::setRealWord(int index, float value) {
    std::uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    words.at(static_cast<std::size_t>(index)) = word;
}

std::string streamToString(std::istream &stream) {
    // Width 1024 is set and read back, allowing at most 1023 characters per word. It is then
    // cleared so that it affects no later extraction.
    setStreamWidth(stream, 1024);
    const std::streamsize limit = stream.width() - 1;
    stream.width(0);
    std::string word;
    std::istream::sentry sentry(stream); // skips white space
    // A stream that is already at its end or in error gives an empty word.
    if (!sentry)
        return word;
    while (static_cast<std::streamsize>(word.size()) < limit) {
        const int c = stream.peek();
        if (c == std::char_traits<char>::eof()) {
            // Reaching the end ends the word; failbit is cleared so that a word ending the stream
            // does not leave it failed, while eofbit stays set.
            stream.clear(stream.rdstate() & ~std::ios::failbit);
            break;
        }
        if (std::isspace(c))
            break;
        word.push_back(static_cast<char>(stream.get()));
    }
    return word;
}

void mergeBounds(double box[4], const double other[4]) {
    // box[0] and box[1] only shrink, while box[2] and box[3] only grow: {0,0,5,5} with {-1,2,6,4}
    // gives {-1,0,6,5}.
    if (other[0] < box[0])
        box[0] = other[0];
    if (other[1] < box[1])
        box[1] = other[1];
    if (other[2] > box[2])
        box[2] = other[2];
    if (other[3] > box[3])
        box[3] = other[3];
}

int swapListItems(std::vector<std::string> &list, int first, int second) {
    const int n = static_cast<int>(list.size());
    // An index outside the list gives -1 and nothing is swapped.
    if (first < 0 || second < 0 || first >= n || second >= n)
        return -1;
    std::swap(list[static_cast<std::size_t>(first)], list[static_cast<std::size_t>(second)]);
    return 0;
}

namespace {

int sortTextList(std::vector<std::string> &list, int lo, int hi, bool ascending) {
    const int n = static_cast<int>(list.size());
    // lo and hi are clamped to the list, so hi may be passed larger than the list.
    lo = std::max(lo, 0);
    hi = std::min(hi, n - 1);
    if (lo >= hi)
        return 0;
    auto before = [&](int a, const std::string &pivot) {
        const std::string &t = list[static_cast<std::size_t>(a)];
        return ascending ? t < pivot : t > pivot;
    };
    auto after = [&](int a, const std::string &pivot) {
        const std::string &t = list[static_cast<std::size_t>(a)];
        return ascending ? t > pivot : t < pivot;
    };
    // The last element is the pivot. j scans up past items that come before it, and i scans down
    // past items that come after it; an item equal to the pivot stops both scans.
    const std::string pivot = list[static_cast<std::size_t>(hi)];
    int i = hi;
    int j = lo - 1;
    for (;;) {
        ++j;
        while (j < hi && before(j, pivot))
            ++j;
        --i;
        while (i > lo && after(i, pivot))
            --i;
        if (j >= i)
            break;
        swapListItems(list, j, i);
    }
    // The pivot lands at j, the first position that does not come before it, and each side is then
    // sorted recursively. For example, ["c","a","b"] ascending swaps "c" and "a", then moves "b"
    // to the middle, giving a, b, c.
    swapListItems(list, j, hi);
    sortTextList(list, lo, j - 1, ascending);
    sortTextList(list, j + 1, hi, ascending);
    return 0;
}

} // namespace

int sortTextListAscending(std::vector<std::string> &list, int lo, int hi) {
    // Sorts from lo to hi inclusive and always returns 0.
    return sortTextList(list, lo, hi, true);
}

int sortTextListDescending(std::vector<std::string> &list, int lo, int hi) {
    return sortTextList(list, lo, hi, false);
}

} // namespace tal
