// Tests of the line sort: orderings, keys, merging, checks, temporary files and errors.
#include "QorLib42/KST/LineSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>

using namespace qor::kst;
namespace fs = std::filesystem;

namespace {

// Exit code and both output streams of one run, kept as text so each case can compare them whole.
struct Result {
    int code;
    std::string out, err;
};

// Puts the program name in front as argument zero, so callers pass only options and files, and
// feeds the input as standard input. Each call builds fresh streams, so no stream state passes
// from one run to the next.
Result sortText(std::vector<std::string> args, const std::string &input) {
    args.insert(args.begin(), "sort");
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = sortMain(args, in, out, err);
    return {code, out.str(), err.str()};
}

// Gives each test its own directory under the system temporary folder, with a scratch subfolder
// that tests pass as -T; TearDown removes the whole tree, including anything a failing run left
// behind.
class LineSortFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "linesort-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in the buffer it is given, which is why the pattern string's
        // own buffer is passed and then read back into dir_.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        scratch_ = dir_ / "scratch";
        fs::create_directory(scratch_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string &name, const std::string &text) {
        const fs::path p = dir_ / name;
        // The unnamed stream is flushed and closed at the end of this statement, so the file is
        // complete before its path goes to the sort.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    static std::string read(const std::string &path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // True only when the -T folder holds nothing. Tests use it to see that temporary files are
    // removed after a successful run and after a failing one.
    bool scratchEmpty() const { return fs::is_empty(scratch_); }

    fs::path dir_, scratch_;
};

// Distinct 10-character lines in a shuffled order, and the same lines sorted.
std::pair<std::string, std::string> shuffledLines(int count) {
    // Each line is "line" plus six digits, so every line has the same width and byte order equals
    // numeric order; the list is therefore already sorted. The fixed seed 7 gives the same shuffle
    // on every run.
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "line%06d", i);
        lines.emplace_back(buffer);
    }
    std::vector<std::string> shuffled = lines;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    std::string in, sorted;
    for (const auto &l : shuffled)
        in += l + "\n";
    for (const auto &l : lines)
        sorted += l + "\n";
    return {in, sorted};
}

} // namespace

// Each case is its arguments, its standard input and the exact expected output. A few traced: with
// -d, "a-c" compares as "ac" and so follows "ab", and -i does the same with the control byte in
// "a\x01c". With -n, "abc" sorts as 0 (between -1 and 1.5) and "007" as 7; "1.5" and "1.50" are
// equal numbers, so the whole-line step decides and the shorter line comes first. With "+1n",
// "+0r", field 1 puts "c 1" first, then the tied "a 2" and "b 2" go by field 0 reversed.
TEST(LineSort, Orderings) {
    struct Case {
        std::vector<std::string> args;
        std::string input, expected;
    };
    const std::vector<Case> cases = {
        {{}, "abc\nab\n", "ab\nabc\n"},                 // shorter first
        {{}, "\xe9z\nza\n\x7f\n", "za\n\x7f\n\xe9z\n"}, // bytes above 127 last
        {{}, "b\na", "a\nb\n"},                         // last line gets a newline
        {{}, "", ""},
        {{"-r"}, "a\nc\nb\n", "c\nb\na\n"},
        {{"-u"}, "b\na\nb\na\n", "a\nb\n"},
        {{"+1"}, "x 2\ny 1\nz 3\n", "y 1\nx 2\nz 3\n"},        // second field
        {{"+0", "-1"}, "a 2\nb 0\na 1\n", "a 1\na 2\nb 0\n"},  // first field, then line
        {{"-u", "+0", "-1"}, "a 2\nb 0\na 1\n", "a 1\nb 0\n"}, // last of equal keys stays
        {{"+0.1", "-0.3"}, "xbz\nyaz\n", "yaz\nxbz\n"},        // characters within a line
        {{"-n"}, "10\n9\n-1\n1.5\n-20\nabc\n007\n", "-20\n-1\nabc\n1.5\n007\n9\n10\n"},
        {{"-n"}, "1.50\n1.5\n1.05\n", "1.05\n1.5\n1.50\n"},
        {{"-nr"}, "1\n3\n2\n", "3\n2\n1\n"},
        {{"-f"}, "b\nA\na\nB\n", "A\na\nB\nb\n"},
        {{"-d"}, "a-c\nab\n", "ab\na-c\n"},
        {{"-i"},
         "a\x01"
         "c\nab\n",
         "ab\na\x01"
         "c\n"},
        {{"-M"}, "mar\nJan\n  feb\nxyz\nja\n", "ja\nxyz\nJan\n  feb\nmar\n"},
        {{"-t:", "+1"}, "a:2:x\nb:1:y\n", "b:1:y\na:2:x\n"},
        {{"-t", ":", "+0", "-1"}, "b:1\na:2\na:1\n", "a:1\na:2\nb:1\n"},
        {{"+1n", "+0r"}, "a 2\nb 2\nc 1\n", "c 1\nb 2\na 2\n"}, // keys in order, own flags
        {{"-b", "+1"}, "x   b\ny a\n", "y a\nx   b\n"},         // blanks skipped at start
        {{"+1"}, "x   b\ny a\n", "x   b\ny a\n"},               // blanks count without -b
        {{"-r", "+1n"}, "a 1\nb 1\n", "b 1\na 1\n"}, // -r reverses only the final line step
    };
    // The table has no case names, so the printed arguments identify which case failed.
    for (const Case &c : cases) {
        const Result r = sortText(c.args, c.input);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.expected) << "args " << ::testing::PrintToString(c.args);
    }
}

// Each bad option returns -1 with its message on the error stream. "-1" is refused because an end
// position needs a +n key before it.
TEST(LineSort, OptionErrorsAreReturned) {
    const std::string usage = "usage: sort [ -cmu ] [ -tc ] [ -o file ] [ -T dir ]\n"
                              "            [ -bdfiMnr ] [ +n [ -m ] . . . ] [ files . . . ]\n";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"-x"}, usage},
        {{"-1"}, usage}, // an end with no key before it
        {{"-o"}, "sort: missing argument to -o\n"},
        {{"-T"}, "sort: missing argument to -T\n"},
        {{"-S"}, "sort: missing argument to -S\n"},
        {{"-t"}, "sort: missing character for -tc\n"},
        {{"+a"}, "sort: bad field specification +a\n"},
        {{"+1x"}, "sort: bad field specification +1x\n"},
        {{"+1", "-2q"}, "sort: bad field specification -2q\n"},
    };
    for (const Case &c : cases) {
        // The input would give output if sorting went ahead, so the empty output shows the run
        // stopped at the bad argument.
        const Result r = sortText(c.args, "b\na\n");
        EXPECT_EQ(r.code, -1) << c.args[0];
        EXPECT_EQ(r.err, c.message) << c.args[0];
        EXPECT_EQ(r.out, "");
    }
    // A bad buffer size is reported and the sort goes on.
    const Result r = sortText({"-S", "40000"}, "b\na\n");
    // 40000 is above the 32k limit: the message is printed, yet the code is 0 and the lines are
    // sorted, so this one error does not stop the run.
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "sort: argument to -S must be < 32k\n");
    EXPECT_EQ(r.out, "a\nb\n");
}

// Two runs in a row. If -u, -r or the +1 key of the first run stayed in force, the second would
// drop the repeated "a 2" line or reverse the order; the expected output shows neither.
TEST(LineSort, SettingsDoNotCarryOverToTheNextRun) {
    EXPECT_EQ(sortText({"-u", "-r", "+1"}, "a 1\nb 2\n").out, "b 2\na 1\n");
    EXPECT_EQ(sortText({}, "b 1\na 2\na 2\n").out, "a 2\na 2\nb 1\n");
}

// Three runs over the same input: the default buffer, "-S 4000" as two arguments and "-S400" as
// one. Each reads from the file named last, with empty standard input, and writes through -o into
// the same output file, which each run replaces whole.
TEST_F(LineSortFiles, LargeInputsGoThroughTemporaryFiles) {
    const auto [input, sorted] = shuffledLines(3000);
    const std::string in = write("in.txt", input);
    const std::string out = (dir_ / "out.txt").string();
    // In one buffer; with 400 bytes a buffer, about 85 temporary files and two merge passes.
    for (const std::vector<std::string> &extra :
         {std::vector<std::string>{}, {"-S", "4000"}, {"-S400"}}) {
        std::vector<std::string> args = {"-T", scratch_.string(), "-o", out};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(in);
        const Result r = sortText(args, "");
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(read(out), sorted);
        // Checked after each of the three runs, so a leftover from any one buffer size is caught.
        EXPECT_TRUE(scratchEmpty());
    }
}

// Keys k0 to k6 repeat every seven lines, and the second field is 1000 plus the line index. For k0
// the last line is index 399 (7 × 57), giving "k0 1399"; for k1 it is index 393, giving "k1 1393".
TEST_F(LineSortFiles, UniqueKeepsTheLastLineAcrossBuffers) {
    std::string input, expected;
    for (int i = 0; i < 400; ++i)
        input += "k" + std::to_string(i % 7) + " " + std::to_string(1000 + i) + "\n";
    for (int k = 0; k < 7; ++k) {
        int last = 0;
        for (int i = 0; i < 400; ++i)
            if (i % 7 == k)
                last = 1000 + i;
        expected += "k" + std::to_string(k) + " " + std::to_string(last) + "\n";
    }
    // "+0 -1" limits the key to the first field, so all lines with one k are equal under -u. "-S
    // 100" spreads them over many buffers, so the kept line must be the last one even across
    // temporary files.
    const Result r = sortText({"-T", scratch_.string(), "-S", "100", "-u", "+0", "-1"}, input);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    EXPECT_TRUE(scratchEmpty());
}

TEST_F(LineSortFiles, MergeCheckAndSortInPlace) {
    const std::string a = write("a.txt", "a x\nc\n");
    const std::string b = write("b.txt", "a y\nb\nd");
    // b.txt has no final newline; the merged output still ends its last line with one.
    Result r = sortText({"-m", a, b}, "");
    EXPECT_EQ(r.out, "a x\na y\nb\nc\nd\n");
    // Equal keys: the later file's line is the last of the run and is kept.
    r = sortText({"-m", "-u", "+0", "-1", a, b}, "");
    EXPECT_EQ(r.out, "a y\nb\nc\nd\n");

    const std::string bad = write("bad.txt", "b\na\n");
    const std::string dup = write("dup.txt", "a\na\n");
    // -c checks the files in order and names the first one out of order on standard output. a.txt
    // is sorted and bad.txt is not; dup.txt's repeated line only matters once -u is added, and the
    // code then becomes 2.
    r = sortText({"-c", a, bad, dup}, "");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "sort: disorder on " + bad + "\n");
    r = sortText({"-c", "-u", a, bad, dup}, "");
    EXPECT_EQ(r.code, 2);

    const std::string same = write("same.txt", "3\n1\n2\n");
    // Output and input are the same file, so the input has to be fully read before the output
    // replaces it.
    r = sortText({"-T", scratch_.string(), "-o", same, same}, "");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read(same), "1\n2\n3\n");
    EXPECT_TRUE(scratchEmpty());
}

TEST_F(LineSortFiles, FailuresReturnAndRemoveTemporaryFiles) {
    // A line too long for the buffer after temporary files were already written.
    std::string input;
    // About 390 bytes of short lines (7 or 8 bytes each) overflow a 200-byte buffer and spill into
    // temporary files before the 300-byte line arrives. That line does not fit, so the run fails
    // after temporaries already exist, and they must still be removed.
    for (int i = 0; i < 50; ++i)
        input += "short" + std::to_string(i) + "\n";
    input += std::string(300, 'x') + "\n";
    Result r = sortText({"-T", scratch_.string(), "-S", "200"}, input);
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.err, "sort: lines longer than 32k are not supported under\n"
                     "      MS-DOS because of performance considerations.\n");
    EXPECT_TRUE(scratchEmpty());

    const std::string missing = (dir_ / "nope.txt").string();
    // The message carries the path, the open mode and the system's error text.
    r = sortText({missing}, "");
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.err, "sort: cannot open " + missing + " (r): No such file or directory\n");

    // A directory for temporary files that does not exist.
    const auto [big, sorted] = shuffledLines(200);
    // 200 lines of 11 bytes are 2200 bytes, which need temporary files at 500 bytes a buffer, but
    // their folder does not exist. find() is used because only the start of the message is fixed.
    r = sortText({"-T", (dir_ / "absent").string(), "-S", "500"}, big);
    EXPECT_EQ(r.code, -1);
    EXPECT_NE(r.err.find("sort: cannot open " + (dir_ / "absent").string()), std::string::npos);
}

TEST_F(LineSortFiles, TemporaryFilesAreNotPlacedUnderPredictableNames) {
    // Links planted under every name of the old scheme must be left alone, and the files the
    // sort makes are private to their owner while they exist.
    const fs::path victim = dir_ / "victim.txt";
    // Twenty symbolic links to victim.txt are planted in the scratch folder under names made from
    // the process id and a counter from 1 to 20. The 500 lines with -S 1000 force temporary files.
    // Afterwards victim.txt is unchanged, and the folder holds exactly those 20 entries, all still
    // links.
    write("victim.txt", "keep\n");
    for (int n = 1; n <= 20; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "srt%05x.%03x",
                      static_cast<unsigned>(::getpid()) & 0xFFFFF, n);
        fs::create_symlink(victim, scratch_ / name);
    }
    const auto [input, sorted] = shuffledLines(500);
    const Result r = sortText({"-T", scratch_.string(), "-S", "1000"}, input);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, sorted);
    EXPECT_EQ(read(victim.string()), "keep\n");
    int left = 0;
    for (const auto &e : fs::directory_iterator(scratch_)) {
        EXPECT_TRUE(fs::is_symlink(e.symlink_status()));
        ++left;
    }
    EXPECT_EQ(left, 20);
}

TEST_F(LineSortFiles, CatalogueEntryAndFileSize) {
    // Three 4-byte lines: the last one gets a newline, so the output is 12 bytes, the size
    // filesizen must report. For a missing file it gives -1 and a nonzero status.
    const std::string in = write("cat.txt", "/B/\n/A/\n/C/");
    const std::string out = (dir_ / "cat.sorted").string();
    std::int32_t status = 99;
    sortfilesfort(in.c_str(), out.c_str(), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read(out), "/A/\n/B/\n/C/\n");

    std::int64_t size = 0;
    filesizen(out, size, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(size, 12);
    filesizen((dir_ / "none").string(), size, status);
    EXPECT_EQ(size, -1);
    EXPECT_NE(status, 0);

    // sortFileByKeys writes its message to the process's standard error, not to a stream argument,
    // so the test captures stderr to see it.
    testing::internal::CaptureStderr();
    sortFileByKeys((dir_ / "none").string(), out, status);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, -1);
    EXPECT_NE(err.find("sort: cannot open"), std::string::npos);
    EXPECT_EQ(read(out), "/A/\n/B/\n/C/\n"); // the earlier output is untouched
}
