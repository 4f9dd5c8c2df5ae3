// Card-image copy: fixed and free cards, continuations and the exact numbered output lines.
#include "libHydro/CardCopy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace hydro;
namespace fs = std::filesystem;

namespace {

// Each test gets its own folder made by mkdtemp and removed with all its files in TearDown.
class CardCopy : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "cardcopy-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes the cards to input.dat, copies them to copy.tmp with copyin and returns the output
    // split into lines; status is whatever copyin set.
    std::vector<std::string> copy(const std::string& cards, int32_t& status)
    {
        const fs::path in = dir_ / "input.dat", out = dir_ / "copy.tmp";
        // The temporary stream closes at the end of the statement, so the cards are on disk before
        // copyin opens the file.
        std::ofstream(in) << cards;
        copyin(in.string(), out.string(), status);
        std::ifstream file(out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    fs::path dir_;
};

// A line of the copy: number, following and own identifier, then the slots.
std::string line(int number, const std::string& next, const std::string& own,
                 const std::vector<std::string>& slots)
{
    // The number is right-aligned in 5 columns and followed by two 2-character identifiers;
    // padding to 89 leaves 5 + 2 + 2 + 80 columns, room for ten 8-character slots.
    std::ostringstream s;
    s.width(5);
    s << number;
    std::string text = s.str() + next + own;
    for (const std::string& slot : slots)
        text += slot;
    text.resize(89, ' ');
    return text;
}

// Right-justifies a value in 8 columns: "SUB1" becomes four blanks and "SUB1", and "" becomes
// eight blanks.
std::string slot(const std::string& value) { return std::string(8 - value.size(), ' ') + value; }

} // namespace

TEST_F(CardCopy, FixedAndFreeCardsWithContinuations)
{
    int32_t status = 99;
    // The *D and *F cards write no line; fixed cards keep their text after the identifier; in free
    // format each comma field becomes a slot, and a text field splits into 8-character pieces
    // ("Subbasin", " one").
    const std::vector<std::string> lines = copy("*D a comment before any data\n"
                                                "ID Test basin\n"
                                                "IT    60  01JAN90    1200     300\n"
                                                "*F FREE\n"
                                                "KK,SUB1,Subbasin one\n"
                                                "BA,12.5\n"
                                                "QI,1,2,3,4,5,6,7,8\n"
                                                "QI,9,10,11,123456789012\n"
                                                "PG,1\n"
                                                "PG,2\n"
                                                "ZZ\n",
                                                status);
    EXPECT_EQ(status, kCopyDone);
    const std::vector<std::string> expected = {
        line(1, "IT", "ID", {"   Test basin"}),
        line(2, "KK", "IT", {"      60  01JAN90    1200     300"}),
        line(3, "BA", "KK", {slot("SUB1"), "Subbasin", " one"}),
        line(4, "QI", "BA", {slot("12.5")}),
        line(5, "QI", "QI", {slot("1"), slot("2"), slot("3"), slot("4"), slot("5"), slot("6"),
                             slot("7"), slot("8"), slot("9"), slot("10")}),
        line(6, "PG", "QI", {slot("11"), "12345678", slot("9012")}),
        line(7, "PG", "PG", {slot("1")}),
        line(8, "ZZ", "PG", {slot("2")}),
        line(9, "  ", "ZZ", {}),
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(CardCopy, FreeFieldSeparators)
{
    // An empty field between commas and a lone blank field each give a blank slot, a blank before
    // a comma adds nothing, and runs of blanks also separate fields; the first two characters
    // ("XX") are always the identifier.
    struct {
        const char* card;
        std::vector<std::string> slots;
    } const cases[] = {
        {"XX,,3", {slot(""), slot("3")}},
        {"XX1 ,3", {slot("1"), slot("3")}},
        {"XX1, ,3", {slot("1"), slot(""), slot("3")}},
        {"XX   7   8", {slot("7"), slot("8")}},
    };
    for (const auto& c : cases) {
        int32_t status;
        const auto lines = copy(std::string("*F\n") + c.card + "\n", status);
        ASSERT_EQ(status, kCopyDone);
        // Each card gives one line plus a ZZ line, although the input has no ZZ card.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], line(1, "ZZ", "XX", c.slots)) << c.card;
    }
}

TEST_F(CardCopy, ManyFieldsOnOneRecordAreKept)
{
    // Three cards of 20 fields each make one record of 60 slots: six full lines.
    std::string card = "QI";
    for (int i = 0; i < 20; ++i)
        card += ",1";
    int32_t status;
    const auto lines = copy("*F\n" + card + "\n" + card + "\n" + card + "\n", status);
    ASSERT_EQ(status, kCopyDone);
    // 60 slots at ten per line make six lines, plus the ZZ line.
    ASSERT_EQ(lines.size(), 7u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lines[i], line(i + 1, "QI", "QI", std::vector<std::string>(10, slot("1"))));
    // Only the last line of the record names ZZ as the next identifier.
    EXPECT_EQ(lines[5], line(6, "ZZ", "QI", std::vector<std::string>(10, slot("1"))));
}

TEST_F(CardCopy, EveryCallStartsInFixedFormat)
{
    int32_t status;
    // The first call ends in free format; the second must not inherit it.
    copy("*F\nBA,1\n", status);
    const auto lines = copy("BA,12.5\n", status);
    ASSERT_EQ(status, kCopyDone);
    // Read as a fixed card, ",12.5" is kept as text and not split at the comma.
    EXPECT_EQ(lines[0], line(1, "ZZ", "BA", {"  ,12.5"}));
}

TEST_F(CardCopy, StatusOfFailedCopies)
{
    int32_t status = 99;
    // Empty input gives no lines and kCopyNoEnd, as does input with only control cards.
    EXPECT_TRUE(copy("", status).empty());
    EXPECT_EQ(status, kCopyNoEnd);
    copy("*F\n*D only control cards\n", status);
    EXPECT_EQ(status, kCopyNoEnd);

    copyin((dir_ / "missing.dat").string(), (dir_ / "out.tmp").string(), status);
    EXPECT_EQ(status, kCopyNoInput);
    std::ofstream(dir_ / "in.dat") << "ZZ\n";
    copyin((dir_ / "in.dat").string(), (dir_ / "no-such-dir" / "out.tmp").string(), status);
    EXPECT_EQ(status, kCopyNoOutput);

    // The entry stub takes blank-padded names of the given lengths.
    const std::string in = (dir_ / "in.dat").string() + "    ";
    const std::string out = (dir_ / "stub.tmp").string() + "  ";
    // The names carry trailing blanks and their full lengths; the copy still lands in stub.tmp, so
    // the blanks are trimmed.
    copyin_(in.data(), out.data(), &status, static_cast<int32_t>(in.size()),
            static_cast<int32_t>(out.size()));
    EXPECT_EQ(status, kCopyDone);
    EXPECT_TRUE(fs::exists(dir_ / "stub.tmp"));
}
