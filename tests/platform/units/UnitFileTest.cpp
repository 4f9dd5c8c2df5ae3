// Tests of files on numbered units: sequential text, share modes, direct access, standard output.
#include "platform/units/Units.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace plat::units {
namespace {

namespace fs = std::filesystem;
using V = std::vector<FmtValue>;
using I = std::int64_t;

// Each test gets its own temporary directory; units used by the tests are closed in TearDown so a
// failing test leaves no file connected for the next one.
class UnitFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "units-test-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so pattern then holds the created
        // directory's name.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // Closing a unit that was never opened returns 0, as CloseDeletesWhenAsked shows, so every
        // unit in the list can be closed unconditionally.
        for (int unit : {12, 13, 66, 67, 68})
            close(unit);
        fs::remove_all(dir_);
    }
    std::string path(const char *name) const { return (dir_ / name).string(); }
    // Read in binary mode so the text is compared exactly as it was written.
    static std::string contents(const std::string &file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // An ASSERT failure here ends only this helper, not the calling test.
    static void writeLines(int unit, std::initializer_list<const char *> lines) {
        for (const char *line : lines)
            ASSERT_EQ(writeLine(unit, line), 0);
    }
    // Reads until the first non-zero status, which must then be end-of-file and not some other
    // error.
    static std::vector<std::string> readAll(int unit) {
        std::vector<std::string> lines;
        std::string line;
        int s;
        while ((s = readLine(unit, line)) == 0)
            lines.push_back(line);
        EXPECT_EQ(s, kEndOfFile);
        return lines;
    }

    fs::path dir_;
};

TEST_F(UnitFiles, SequentialWriteRewindReadAndClose) {
    const std::string file = path("basin.ksc");
    // Status New creates the file; the unit is then connected and reports the name it was opened
    // with.
    ASSERT_EQ(open(12, file, {.status = OpenStatus::New}), 0);
    EXPECT_TRUE(isOpen(12));
    std::string name;
    ASSERT_EQ(inquireName(12, name), 0);
    EXPECT_EQ(name, file);

    // An empty line is still written as its own record.
    writeLines(12, {"first", "", "third"});
    ASSERT_EQ(writeFormatted(12, "(I6,2X,A)", {I{1}, std::string("/A/B/C/D/E/F/")}), 0);
    ASSERT_EQ(rewind(12), 0);
    EXPECT_EQ(readAll(12),
              (std::vector<std::string>{"first", "", "third", "     1  /A/B/C/D/E/F/"}));
    // Reading goes on failing at the end rather than wrapping round.
    std::string line = "x";
    // At the end, a further read fails again with end-of-file and clears the line it was given.
    EXPECT_EQ(readLine(12, line), kEndOfFile);
    EXPECT_EQ(line, "");

    ASSERT_EQ(close(12), 0);
    EXPECT_FALSE(isOpen(12));
    // After close the unit is unconnected and inquireName blanks the name it returns.
    EXPECT_EQ(inquireName(12, name), kNotConnected);
    EXPECT_EQ(name, "");
    // Closing writes out every record, each ended by a newline.
    EXPECT_EQ(contents(file), "first\n\nthird\n     1  /A/B/C/D/E/F/\n");
}

TEST_F(UnitFiles, FormattedReadOfNextRecords) {
    const std::string file = path("cards.txt");
    // The first record ends with a carriage return and line feed, the others with a line feed
    // only.
    std::ofstream(file) << "KK   12.5\r\nBA  3\nZZ\n";
    ASSERT_EQ(open(12, file, {.status = OpenStatus::Old}), 0);
    V v{std::string(), 0.0, std::string(), I{0}};
    // A2 and F7.1 read "KK" and "   12.5"; the slash moves to "BA  3", where I3 reads "  3".
    ASSERT_EQ(read(12, "(A2,F7.1,/,A2,I3)", v), 0);
    EXPECT_EQ(std::get<std::string>(v[0]), "KK");
    EXPECT_DOUBLE_EQ(std::get<double>(v[1]), 12.5);
    EXPECT_EQ(std::get<I>(v[3]), 3);
    V last{std::string(), std::string()};
    // The read gets "ZZ" and then the slash needs a record past the end of the file.
    EXPECT_EQ(read(12, "(A2,/,A2)", last), kEndOfFile);
}

TEST_F(UnitFiles, OpenStatusDecidesOnExistingAndMissingFiles) {
    const std::string file = path("x.txt");
    // Status Old fails on a missing file and creates nothing.
    EXPECT_EQ(open(12, file, {.status = OpenStatus::Old}), kNoSuchFile);
    EXPECT_FALSE(fs::exists(file));
    // Status Unknown creates the missing file.
    ASSERT_EQ(open(12, file, {.status = OpenStatus::Unknown}), 0);
    writeLines(12, {"kept"});
    ASSERT_EQ(close(12), 0);
    // Status New on an existing file fails and leaves its content untouched.
    EXPECT_EQ(open(13, file, {.status = OpenStatus::New}), kFileExists);
    EXPECT_EQ(contents(file), "kept\n");
    ASSERT_EQ(open(13, file, {.status = OpenStatus::Old}), 0);
    EXPECT_EQ(readAll(13), std::vector<std::string>{"kept"});
    // Opening a directory returns the system error number itself, not one of the library's own
    // codes, and leaves the unit unconnected.
    EXPECT_EQ(open(13, dir_.string()), EISDIR);
    EXPECT_FALSE(isOpen(13));
}

TEST_F(UnitFiles, WritingInsideTheFileMakesTheLastRecord) {
    // Rewriting a catalogue from its top must not leave the old tail behind it.
    const std::string file = path("cat.ksc");
    ASSERT_EQ(open(12, file), 0);
    writeLines(12, {"1", "2", "3", "4", "5"});
    ASSERT_EQ(rewind(12), 0);
    writeLines(12, {"title", "entry"});
    // The flush is needed because contents reads the file through a separate stream.
    ASSERT_EQ(flush(12), 0);
    EXPECT_EQ(contents(file), "title\nentry\n");

    // After a read the next write replaces what followed the line read.
    ASSERT_EQ(rewind(12), 0);
    std::string line;
    ASSERT_EQ(readLine(12, line), 0);
    writeLines(12, {"new"});
    ASSERT_EQ(close(12), 0);
    EXPECT_EQ(contents(file), "title\nnew\n");

    // An existing file opened anew is positioned at its start.
    ASSERT_EQ(open(12, file), 0);
    writeLines(12, {"only"});
    ASSERT_EQ(close(12), 0);
    EXPECT_EQ(contents(file), "only\n");
}

TEST_F(UnitFiles, EndFileCutsAtThePosition) {
    const std::string file = path("e.txt");
    ASSERT_EQ(open(12, file), 0);
    writeLines(12, {"a", "b", "c"});
    ASSERT_EQ(rewind(12), 0);
    std::string line;
    ASSERT_EQ(readLine(12, line), 0);
    // Cuts the file after the record just read, so "b" and "c" are gone.
    ASSERT_EQ(endFile(12), 0);
    ASSERT_EQ(rewind(12), 0);
    EXPECT_EQ(readAll(12), std::vector<std::string>{"a"});
}

TEST_F(UnitFiles, CloseDeletesWhenAsked) {
    const std::string file = path("SCRATCH.13");
    ASSERT_EQ(open(13, file), 0);
    writeLines(13, {"x"});
    // The true argument deletes the file on close.
    ASSERT_EQ(close(13, true), 0);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(close(13, true), 0); // closing again is harmless
}

TEST_F(UnitFiles, ReopeningAUnitClosesItsFileFirst) {
    ASSERT_EQ(open(12, path("a.txt")), 0);
    writeLines(12, {"in a"});
    // Reopening unit 12 closes a.txt first, which writes its pending record.
    ASSERT_EQ(open(12, path("b.txt")), 0);
    std::string name;
    ASSERT_EQ(inquireName(12, name), 0);
    EXPECT_EQ(name, path("b.txt"));
    EXPECT_EQ(contents(path("a.txt")), "in a\n");
}

TEST_F(UnitFiles, DenyWriteExcludesOtherOpeners) {
    const std::string file = path("basin.ksc");
    ASSERT_EQ(open(12, file, {.share = Share::DenyWrite}), 0);
    // While a DenyWrite opener holds the file, a second opener fails whatever share mode it asks
    // for.
    EXPECT_EQ(open(13, file, {.share = Share::DenyWrite}), kShareConflict);
    EXPECT_EQ(open(13, file, {.share = Share::DenyNone}), kShareConflict);
    EXPECT_FALSE(isOpen(13));
    ASSERT_EQ(close(12), 0);

    // Readers sharing the file keep a writer that denies them out, and share among themselves.
    ASSERT_EQ(open(12, file, {.share = Share::DenyNone}), 0);
    ASSERT_EQ(open(13, file, {.share = Share::DenyNone}), 0);
    // Two DenyNone openers keep out a DenyWrite opener, which succeeds once both have closed.
    EXPECT_EQ(open(66, file, {.share = Share::DenyWrite}), kShareConflict);
    ASSERT_EQ(close(12), 0);
    ASSERT_EQ(close(13), 0);
    EXPECT_EQ(open(66, file, {.share = Share::DenyWrite}), 0);
}

TEST_F(UnitFiles, ReadOnlyFileOpensForReadingAndRefusesWrites) {
    // The superuser can write through owner-read permissions, so the check below would not hold.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    const std::string file = path("ro.txt");
    std::ofstream(file) << "line\n";
    fs::permissions(file, fs::perms::owner_read);
    ASSERT_EQ(open(12, file, {.status = OpenStatus::Old}), 0);
    EXPECT_EQ(readAll(12), std::vector<std::string>{"line"});
    // The write returns a non-zero status and the file keeps its one line.
    EXPECT_NE(writeLine(12, "more"), 0);
    EXPECT_EQ(contents(file), "line\n");
}

TEST_F(UnitFiles, DirectAccessRecords) {
    const std::string file = path("SCRATCH.68");
    // Direct access needs a record length; record n starts at byte (n - 1) * 400.
    const OpenOptions direct{.access = Access::Direct, .recordLength = 400};
    ASSERT_EQ(open(68, file, direct), 0);
    ASSERT_EQ(writeRecord(68, 3, "third"), 0);
    ASSERT_EQ(writeRecord(68, 1, std::string(400, 'a')), 0);
    // Writing record 3 first extends the file to 3 * 400 = 1200 bytes.
    EXPECT_EQ(fs::file_size(file), 1200u);

    std::string rec;
    ASSERT_EQ(readRecord(68, 3, rec), 0);
    // A short record is padded with blanks to the full record length.
    EXPECT_EQ(rec, "third" + std::string(395, ' '));
    ASSERT_EQ(writeRecord(68, 3, "3rd"), 0); // rewriting pads over the old text
    ASSERT_EQ(readRecord(68, 3, rec), 0);
    EXPECT_EQ(rec, "3rd" + std::string(397, ' '));

    // Record 4 lies past the end of the file, so the read fails and clears rec.
    EXPECT_EQ(readRecord(68, 4, rec), kBadRecord);
    EXPECT_EQ(rec, "");
    EXPECT_EQ(readRecord(68, 0, rec), kBadRecord);
    EXPECT_EQ(writeRecord(68, -1, "x"), kBadRecord);
    // Record numbers must be at least 1; INT64_MAX is refused as well, since its byte offset would
    // lie far past any file.
    EXPECT_EQ(writeRecord(68, INT64_MAX, "x"), kBadRecord);
    // Text longer than the record length is refused rather than cut.
    EXPECT_EQ(writeRecord(68, 2, std::string(401, 'b')), kRecordOverflow);
    // Line reads and writes are not allowed on a direct-access unit.
    EXPECT_EQ(readLine(68, rec), kWrongAccess);
    EXPECT_EQ(writeLine(68, "x"), kWrongAccess);

    // The records outlive the unit.
    ASSERT_EQ(close(68), 0);
    ASSERT_EQ(open(68, file, direct), 0);
    ASSERT_EQ(readRecord(68, 1, rec), 0);
    EXPECT_EQ(rec, std::string(400, 'a'));
    // Opening with direct access but without a record length fails with kBadRecord.
    EXPECT_EQ(open(67, file, {.access = Access::Direct}), kBadRecord); // no record length
}

TEST_F(UnitFiles, UnitNumbersAndUnconnectedUnits) {
    // Zero, negative numbers, the standard output unit and numbers above kMaxUnit cannot be
    // opened.
    for (int unit : {0, -1, kStdoutUnit, kMaxUnit + 1})
        EXPECT_EQ(open(unit, path("u.txt")), kBadUnit) << unit;
    EXPECT_EQ(open(12, ""), kNoSuchFile);
    // The standard output unit counts as open without any open call, but only for writing.
    EXPECT_TRUE(isOpen(kStdoutUnit));
    EXPECT_FALSE(isOpen(12));
    std::string line;
    EXPECT_EQ(readLine(12, line), kNotConnected);
    EXPECT_EQ(writeLine(12, "x"), kNotConnected);
    EXPECT_EQ(writeFormatted(12, "(I3)", {I{1}}), kNotConnected);
    EXPECT_EQ(rewind(12), kNotConnected);
    EXPECT_EQ(endFile(12), kNotConnected);
    EXPECT_EQ(readRecord(12, 1, line), kNotConnected);
    EXPECT_EQ(readLine(kStdoutUnit, line), kWrongAccess);
    // None of the refused opens created the file.
    EXPECT_FALSE(fs::exists(path("u.txt")));
}

TEST(StandardOutputUnit, WritesRecordsToStdout) {
    ::testing::internal::CaptureStdout();
    // write is called without checking a status; the leading slash gives an empty first record,
    // and T3 and T8 put two and seven blanks before their text.
    write(kStdoutUnit, "(/,T3,'-----KST---Debug:  Enter ZOPEN',/,T8,'File Name Provided: ',A)",
          {std::string("basin.kst")});
    // A malformed format on standard output returns kFormatError and prints nothing, so the
    // captured text holds only the first call's records.
    const int bad = writeFormatted(kStdoutUnit, "(I3", {I{1}});
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "\n  -----KST---Debug:  Enter ZOPEN\n       File Name Provided: basin.kst\n");
    EXPECT_EQ(bad, kFormatError);
}

} // namespace
} // namespace plat::units
