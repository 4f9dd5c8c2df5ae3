// File paths and copies, number texts, unit labels, resampling, gridded cells, stream words
// and text lists, and the units and types of new series.
#include "tal/core/BoundingBox.h"
#include "tal/core/FileCopy.h"
#include "tal/core/FilePaths.h"
#include "tal/core/GriddedRecord.h"
#include "tal/core/NumberText.h"
#include "tal/core/SeriesNames.h"
#include "tal/core/SeriesResampling.h"
#include "tal/core/StreamWords.h"
#include "tal/core/TextListSort.h"
#include "tal/core/UnitLabelConversion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>

using namespace tal;

namespace {

namespace fs = std::filesystem;

// Gives each file test its own temporary directory, removed afterwards without throwing if removal
// fails.
class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qor-utilities-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // The temporary ofstream closes at the end of the statement, so the whole content is written
    // before the path is returned; binary mode keeps the bytes unchanged.
    std::string write(const std::string &name, const std::string &content) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string dir_;
};

TEST(FilePaths, FileNamesAndPaths) {
    // Spaces, hyphens, slashes, backslashes and colons become underscores, while '+', '_' and '.'
    // stay, and the extension is appended.
    EXPECT_EQ(makeFileName("My Basin-1", ".basin"), "My_Basin_1.basin");
    EXPECT_EQ(makeFileName("Safe_+.name", ".kst"), "Safe_+.name.kst");
    EXPECT_EQ(makeFileName("a/b\\c:d", ".log"), "a_b_c_d.log");

    struct Join {
        const char *directory, *name, *joined;
    };
    // An empty directory yields the name alone, and a separator is added only when missing, in the
    // directory's own style. An absolute name, with a drive letter or a leading slash, replaces
    // the directory, and an empty name gives empty text.
    for (const Join j : {Join{"", "a.tal", "a.tal"}, Join{"C:\\p", "a.tal", "C:\\p\\a.tal"},
                         Join{"C:\\p\\", "a.tal", "C:\\p\\a.tal"}, Join{"C:\\p", "D:\\x", "D:\\x"},
                         Join{"C:\\p", "", ""}, Join{"/home/p", "a.kst", "/home/p/a.kst"},
                         Join{"/home/p/", "/tmp/a.kst", "/tmp/a.kst"}})
        EXPECT_EQ(joinPath(j.directory, j.name), j.joined) << j.directory << " + " << j.name;

    std::string directory, name;
    // The split falls after the last separator of either kind, and the directory keeps that
    // separator; without one, the directory is empty.
    splitPath("C:\\a/b\\c.txt", directory, name);
    EXPECT_EQ(directory, "C:\\a/b\\");
    EXPECT_EQ(name, "c.txt");
    splitPath("c.txt", directory, name);
    EXPECT_EQ(directory, "");
    EXPECT_EQ(name, "c.txt");
}

TEST(NumberText, NumbersAndTheirDecimals) {
    struct Case {
        const char *text;
        double value;
        int decimals;
    };
    // Parsing skips leading blanks and stops at the first character that cannot continue a number,
    // so "12abc" gives 12. Decimals count the digits after the point, so "7." has 0. Text with no
    // number still answers 0, with value 0.
    for (const Case c : {Case{"2.50", 2.5, 2}, Case{"3", 3, 0}, Case{"7.", 7, 0},
                         Case{"  1.250", 1.25, 3}, Case{"12abc", 12, 0}, Case{"x", 0, 0}}) {
        double value = -1;
        int decimals = -1;
        EXPECT_EQ(parseNumberText(c.text, value, decimals), 0);
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        EXPECT_EQ(decimals, c.decimals) << c.text;
    }
    EXPECT_EQ(formatNumber(2.5, 2), "2.50");
    EXPECT_EQ(formatNumber(2.5, -1), "2.500000");
    // Fixed notation prints every digit of the double nearest 1e30 rather than an exponent.
    EXPECT_EQ(formatNumber(1e30, 2), "1000000000000000019884624838656.00");
}

TEST(UnitLabelConversion, UnitConversionByExactLabels) {
    struct Case {
        const char *label;
        int from, to;
        double in, out;
        const char *newLabel;
        int result;
    };
    // Labels match regardless of case and trailing blanks, and the new label is written in upper
    // case. Result -1 means no conversion exists for that label from that system, as with the
    // metric MM given as English; -2 comes from a system pair such as 1 to 1 or 0 to 2. The
    // missing value is never converted, and on failure the value and label stay as they were.
    const Case cases[] = {
        {"cfs", 1, 2, 1.0, 0.028316846592, "M3/S", 0},
        {"sq km", 2, 1, 1.0, 0.386102158542, "SQ MI", 0},
        {"KM2", 2, 1, 1.0, 0.386102158542, "SQ MI", 0},
        {"THOU M2", 2, 1, 1.0, 0.247105381467, "ACRES", 0},
        {"THOU M3", 2, 1, 1.0, 0.810713193790, "ACFT", 0},
        {"1000 cu m", 2, 1, 1.0, 0.810713193790, "ACFT", 0},
        {"ACRES", 1, 2, 1.0, 4.0468564224, "THOU M2", 0},
        {"ACFT", 1, 2, 1.0, 1.233481837548, "THOU M3", 0},
        {"INCHES", 1, 2, 1.0, 25.4, "MM", 0},
        {"MM/MIN", 2, 1, 25.4, 1.0, "INCHES/MIN", 0},
        {"FEET ", 1, 2, 10.0, 3.048, "METERS", 0},
        {"KM", 2, 1, 1.0, 0.621371192237, "MILES", 0},
        {"UNSPECIF", 1, 2, 1.0, 1.0, "UNSPECIF", -1},
        {"MM", 1, 2, 1.0, 1.0, "MM", -1}, // not English
        {"CFS", 1, 1, 1.0, 1.0, "CFS", -2},
        {"CFS", 0, 2, 1.0, 1.0, "CFS", -2},
    };
    for (const Case &c : cases) {
        double values[] = {c.in, kMissingValue};
        std::string label = c.label;
        EXPECT_EQ(convertValueUnits(values, 2, c.from, c.to, label), c.result) << c.label;
        EXPECT_NEAR(values[0], c.out, 1e-9) << c.label;
        EXPECT_EQ(values[1], kMissingValue) << c.label;
        EXPECT_EQ(label, c.newLabel) << c.label;
    }
}

TEST(SeriesResampling, ChangingTheIntervalKeepsMissingValuesMissing) {
    PrecisionNumberArray values(3);
    values.at(0).set(10.0, 1);
    values.at(1).setText("");
    values.at(2).set(30.0, 1);
    // The input starts at 02:00 and the output at 00:00, both hourly, so output i holds input i -
    // 2. Indices 0 and 1 precede the data, 3 is the missing hour, and 5 and 6 lie past the third
    // input. The array is resized to the 7 outputs and keeps its decimals.
    const DateTime start("01JAN2000", "0200", kGranularityMinute);
    const DateTime earlier("01JAN2000", "0000", kGranularityMinute);
    // Two hours before the series are unknown, and so is the hour of the missing value.
    EXPECT_EQ(changeSeriesInterval(values, start, 60, earlier, 60, 7, kSeriesInstVal), 0);
    ASSERT_EQ(values.count(), 7);
    EXPECT_FALSE(values.at(0).isDefined());
    EXPECT_FALSE(values.at(1).isDefined());
    EXPECT_DOUBLE_EQ(values.at(2).value(), 10.0);
    EXPECT_EQ(values.at(2).decimals(), 1);
    EXPECT_FALSE(values.at(3).isDefined());
    EXPECT_DOUBLE_EQ(values.at(4).value(), 30.0);
    EXPECT_FALSE(values.at(5).isDefined()); // beyond the output
    EXPECT_FALSE(values.at(6).isDefined());

    PrecisionNumberArray hourly(3);
    for (int i = 0; i < 3; ++i)
        hourly.at(i).set(10.0 * i, 0);
    // Halving the interval interpolates instantaneous values: 02:30 lies between 0 and 10, giving
    // 5, and 04:00 is the input 20. A zero input interval is rejected.
    EXPECT_EQ(changeSeriesInterval(hourly, start, 60, start, 30, 5, kSeriesInstVal), 0);
    ASSERT_EQ(hourly.count(), 5);
    EXPECT_DOUBLE_EQ(hourly.at(1).value(), 5.0);
    EXPECT_DOUBLE_EQ(hourly.at(4).value(), 20.0);
    EXPECT_EQ(changeSeriesInterval(hourly, start, 0, start, 30, 5, kSeriesInstVal), -1);

    const double input[] = {0, 10, kMissingValue, 30};
    double output[7];
    // The raw-array form works the same way: output 1 is halfway between 0 and 10, output 2 is 10,
    // and output 4, at the third input's time, stays missing.
    EXPECT_EQ(resampleRegularSeries(input, 4, 60, output, 7, 30, kSeriesInstVal), 0);
    EXPECT_DOUBLE_EQ(output[1], 5.0);
    EXPECT_DOUBLE_EQ(output[2], 10.0);
    EXPECT_EQ(output[4], kMissingValue);
}

TEST(GriddedRecord, GriddedCellsStayInsideTheirArray) {
    // Halves come high first: 0x8003 then 0xC002, then 5 and 0x8001.
    const std::uint32_t words[] = {0x8003C002u, 0x00058001u};
    std::vector<float> cells(7, -7.0f);
    // Filling every cell with -7 first shows that all 7 were written, and count reports the cells
    // decoded.
    int count = 0;
    EXPECT_EQ(unpackGriddedShorts(words, 8, 2.0f, 1.0f, cells.data(), 7, count), 0);
    EXPECT_EQ(count, 7);
    EXPECT_FLOAT_EQ(cells[0], 1.0f);
    EXPECT_FLOAT_EQ(cells[2], 1.0f);
    EXPECT_EQ(cells[3], static_cast<float>(kMissingValue));
    EXPECT_EQ(cells[4], static_cast<float>(kMissingValue));
    EXPECT_FLOAT_EQ(cells[5], 3.5f);
    EXPECT_FLOAT_EQ(cells[6], 1.0f);

    // A run longer than the array is counted but never written past its end.
    const std::uint32_t run[] = {0xBFFF0000u};
    std::vector<float> small(4);
    // The run names 0x3FFF cells but only 4 fit; the call answers -1 and still reports the run's
    // full count.
    EXPECT_EQ(unpackGriddedShorts(run, 2, 1.0f, 0.0f, small.data(), 4, count), -1);
    EXPECT_EQ(count, 0x3FFF);

    GridInfo info;
    EXPECT_EQ(info.intWord(0), 252);
    EXPECT_EQ(info.intWord(1), INT32_MIN);
    EXPECT_EQ(info.intWord(16), INT32_MIN);
    EXPECT_EQ(info.realWord(14), static_cast<float>(kMissingValue));
    EXPECT_EQ(info.realWord(21), static_cast<float>(kMissingValue));
    EXPECT_EQ(info.intWord(22), 0);
    EXPECT_EQ(info.intWord(62), 0);
}

TEST(StreamWordsBoundsAndTextLists, WordsBoundsAndSorting) {
    // Words are read across blanks and newlines, and a word longer than 1023 characters comes back
    // cut to 1023.
    std::istringstream in("  first second\n" + std::string(1500, 'w'));
    EXPECT_EQ(streamToString(in), "first");
    EXPECT_EQ(streamToString(in), "second");
    EXPECT_EQ(streamToString(in).size(), 1023u);

    double box[4] = {0, 0, 1, 1};
    const double other[4] = {-1, 0.5, 0.5, 2};
    // The first two entries take the smaller of each pair and the last two the larger, so the
    // merged box covers both boxes.
    mergeBounds(box, other);
    EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{-1, 0, 1, 2}));

    std::vector<std::string> list = {"pear", "Apple", "fig", "apple", "kiwi"};
    // Bounds are inclusive indices; the descending sort touches only items 1 to 4, leaving "Apple"
    // first.
    EXPECT_EQ(sortTextListAscending(list, 0, 4), 0);
    EXPECT_EQ(list, (std::vector<std::string>{"Apple", "apple", "fig", "kiwi", "pear"}));
    EXPECT_EQ(sortTextListDescending(list, 1, 4), 0);
    EXPECT_EQ(list, (std::vector<std::string>{"Apple", "pear", "kiwi", "fig", "apple"}));
    // Index 5 is past the end of the five-item list, so the swap is refused.
    EXPECT_EQ(swapListItems(list, 0, 5), -1);
}

TEST(SeriesNames, UnitsAndTypesOfNewSeries) {
    struct Case {
        const std::string &partC;
        const char *english, *metric, *type;
        int result;
    };
    const Case cases[] = {
        {kStorageFlowName, "ACFT    ", "THOU M3 ", "INST-VAL", 0},
        {kPrecipExcessName, "INCHES  ", "MM      ", "PER-CUM ", 0},
        {kElevationAreaName, "ACRES   ", "THOU M2 ", "INST-VAL", 0},
        {kStorageCanopyName, "ACFT    ", "THOU M3 ", "INST-VAL", 0},
        {kOutflowGwName, "CFS     ", "M3/S    ", "INST-VAL", 0},
        {kEtPotentialName, "INCHES  ", "MM      ", "PER-CUM ", 0},
        {kPercGwName, "UNSPECIF", "UNSPECIF", "INST-VAL", -3},
    };
    for (const Case &c : cases) {
        std::string units, type;
        // Each known part C answers 0, with labels padded to eight characters and the metric
        // labels for system 2; the unknown one answers -3 with UNSPECIF and INST-VAL.
        EXPECT_EQ(unitsAndTypeForPartC(c.partC, 1, units, type), c.result) << c.partC;
        EXPECT_EQ(units, c.english) << c.partC;
        EXPECT_EQ(type, c.type) << c.partC;
        EXPECT_EQ(unitsAndTypeForPartC(c.partC, 2, units, type), c.result) << c.partC;
        EXPECT_EQ(units, c.metric) << c.partC;
    }
    std::string units, type;
    EXPECT_EQ(unitsAndTypeForPartC("flow", 2, units, type), -3);
    EXPECT_EQ(kPerCumType.size(), 8u);
}

TEST_F(ScratchDir, CopyFileKeepsContentAndTimes) {
    const std::string content(5000, 'k');
    const std::string source = write("source.kst", content);
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    // The source's modification time is set to 1000000000 seconds, so the copy can match it only
    // if copyFile carries the time over.
    ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), old, 0), 0);
    const std::string destination = dir_ + "/copy.kst";
    ASSERT_EQ(copyFile(source, destination), 0);
    std::ifstream in(destination, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
    struct stat info {};
    ASSERT_EQ(stat(destination.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1000000000);

    // A missing source answers the system's ENOENT error number.
    EXPECT_EQ(copyFile(dir_ + "/missing", destination), ENOENT);
    // No file system answers for a folder that is not there: no room is known.
    EXPECT_EQ(copyFile(source, dir_ + "/no/such/folder/copy.kst"), 28);
}

TEST_F(ScratchDir, CopyFileEndsWhenTheSourceYieldsLessThanItsSize) {
    // Files of the kernel's attribute folders report a page as their size but hold less.
    const std::string source = "/sys/devices/system/cpu/online";
    struct stat info {};
    // The test is skipped where the file is absent or reports fewer than 64 bytes.
    if (stat(source.c_str(), &info) != 0 || info.st_size < 64)
        GTEST_SKIP() << "no attribute file that reports more than it holds";
    const std::string destination = dir_ + "/online";
    // When fewer bytes arrive than stat reported, copyFile answers -1 and leaves no destination
    // file.
    EXPECT_EQ(copyFile(source, destination), -1);
    EXPECT_FALSE(fs::exists(destination));
}

} // namespace
