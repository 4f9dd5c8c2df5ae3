// Library settings by keyword and inquiries about a file and the library.
#include "KstTestSupport.h"

using namespace kst_test;
using qor::kst::ZSET;

namespace {

// Each case sets one keyword with ZSET and then inquires about a four-letter key; the number is
// always checked, and the text only when expectedText is not null.
TEST_F(KstTest, SettingsAndTheirInquiries) {
    ASSERT_EQ(open("s.kst"), 0);
    struct Case {
        const char* key;
        const char* text;
        std::int32_t number;
        const char* inquiry;
        std::int32_t expectedNumber;
        const char* expectedText; // nullptr: not checked
    } cases[] = {
        {"MLEVEL", "", 3, "MLEV", 3, nullptr},
        {"MUNIT", "", 7, "MUNI", 7, nullptr},
        {"MUNIT", "", 200, "MUNI", 7, nullptr}, // out of range: unchanged
        {"80COL", "ON", 0, "80CO", 0, "ON"},
        {"80COL", "OFF", 0, "80CO", 0, "OFF"},
        {"QPRO", "on", 0, "QPRO", 0, "ON"},
        {"ABORT", "ON", 0, "ABOR", 0, "ON"},
        {"ABORT", "OFF", 0, "ABOR", 0, "OFF"},
        {"NOSUCH", "", 0, "KSTA", 32, nullptr},
        {"MLEVEL", "", 0, "VERS", 0, "6-MR      "},
    };
    // The cases run in order and share the library's settings, so the MUNIT 200 row expects the 7
    // that the row before it left.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.text + " " + std::to_string(c.number));
        ZSET(c.key, c.text, c.number);
        std::string text;
        EXPECT_EQ(inquire(c.inquiry, &text), c.expectedNumber);
        if (c.expectedText) {
            EXPECT_EQ(text, c.expectedText);
        }
    }
    // Sets MUNIT back to 6 after the cases left it at 7.
    ZSET("MUNIT", "", 6);
    std::string text = "keep";
    std::int32_t number = 5;
    // Only the text is answered for NAME: it comes back as the file's path, and the number of 5
    // stays as it was.
    qor::kst::ZINQIR(table(), "NAME", text, number);
    EXPECT_EQ(text, path("s.kst"));
    EXPECT_EQ(number, 5) << "answers not given are left alone";
    EXPECT_EQ(inquire("UNIT"), W(table(), 5));
    EXPECT_EQ(inquire("MULT"), 3);
    // 2795 words at 4 bytes each are 11180 bytes, which is 11 whole kilobytes.
    EXPECT_EQ(inquire("SIZE"), 11) << "kilobytes of a new default-size file (2795 words)";
    EXPECT_EQ(inquire("DEAD"), 0);
    // An unknown key answers -1 and blanks the text.
    EXPECT_EQ(inquire("BOGUS", &text), -1);
    EXPECT_EQ(text, "");
    // CLEAR takes "Some text" and 12, and the ERROR and STAT inquiries below then answer with
    // those values.
    qor::kst::ZINQIR(table(), "CLEAR", text = "Some text", number = 12);
    EXPECT_EQ(inquire("ERROR", &text), 12);
    EXPECT_EQ(text, "Some text");
    EXPECT_EQ(inquire("STAT"), 12);
}

// Each case sets SIZE by a record count or a name, and sometimes HSIZ, then opens a new file; for
// example, 99 records give class 2 and 100 give class 3, while an HSIZ of 7 overrides TINY.
TEST_F(KstTest, SizeSettingsChooseTheClassOfANewFileOnly) {
    struct Case {
        const char* name;
        std::int32_t records;
        std::int32_t hsiz; // 0: not set
        std::int32_t expectedClass;
    } cases[] = {{"", 1, 0, 1},        {"", 21, 0, 2},      {"", 99, 0, 2},
                 {"", 100, 0, 3},      {"", 59999, 0, 8},   {"", 60000, 0, 9},
                 {"", 0, 0, 4},        {"med", 0, 0, 4},    {"BIGGEST", 0, 0, 4},
                 {"large ex", 0, 0, 6}, {"TINY", 0, 7, 7},   {"", -1, 0, 4}};
    // Gives every case a file name of its own, so each open creates a new file.
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.records));
        ZSET("SIZE", c.name, c.records);
        if (c.hsiz)
            ZSET("HSIZ", "", c.hsiz);
        const std::string name = "c" + std::to_string(i++) + ".kst";
        ASSERT_EQ(open(name), 0);
        EXPECT_EQ(inquire("HSIZ"), c.expectedClass);
        qor::kst::ZCLOSE(table());
    }
    // The reopened file keeps its class; the open uses the setting up.
    ZSET("SIZE", "SUPER", 0);
    // c0.kst was made with 1 record, so it opens at class 1 even though SUPER is set.
    ASSERT_EQ(open("c0.kst"), 0);
    EXPECT_EQ(inquire("HSIZ"), 1);
    qor::kst::ZCLOSE(table());
    ASSERT_EQ(open("fresh.kst"), 0);
    EXPECT_EQ(inquire("HSIZ"), 4) << "the setting was consumed by the previous open";
}

} // namespace
