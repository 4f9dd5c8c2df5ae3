// Finding records by pathname: hashing, bin chains, both byte orders and damaged files.
#include "KstTestSupport.h"

using namespace kst_test;
using qor::kst::ZCHECK;
using qor::kst::ZHASH;

namespace {

// Fixed codes. Any change in the hash would send a lookup to a different bin from the one where a
// stored record lies.
TEST(KstHash, WorkedExamples) {
    struct Case {
        const char* path;
        std::int32_t hashSize, expected;
    } cases[] = {
        {"/A/B/C/D/E/F/", 512, 91},
        {"/A/B/C/D/E/F/", 8, 3},
        {"/BASIN/OUTLET/FLOW/01JAN2000/1HOUR/RUN1/", 512, 317},
        {"/BASIN/OUTLET/FLOW/01JAN2000/1HOUR/RUN1/", 16384, 15605},
    };
    for (const Case& c : cases) {
        std::int32_t code = 0;
        std::string p = c.path;
        ZHASH(p, static_cast<std::int32_t>(p.size()), c.hashSize, code);
        EXPECT_EQ(code, c.expected) << c.path << " " << c.hashSize;
    }
    // For each size from 8 to 16384 the code stays within 1 to size, so it can number the entries
    // of a table of that size from 1.
    for (std::int32_t size : {8, 32, 128, 512, 1024, 2048, 4096, 8192, 16384}) {
        std::int32_t code = 0;
        ZHASH("/X/Y/Z/A/B/C/", 13, size, code);
        EXPECT_GE(code, 1);
        EXPECT_LE(code, size);
    }
}

std::int32_t lookupHashOf(const std::string &p, std::int32_t size) {
    std::int32_t code = 0;
    ZHASH(p, static_cast<std::int32_t>(p.size()), size, code);
    return code;
}

constexpr std::int32_t kLookupFirstBin = kTinyFirstBin;
constexpr std::int32_t kLookupInfo = kTinyInfo;

// A TINY file (hash size 8) holding one record, built word by word.
RawImage tinyImage(bool bigEndian, bool stable, const std::string& p, bool viaContinuation) {
    // A stable table (type 2) puts the record in the bin of its hash code, at 255 + (h − 1) × 127;
    // for "/A/B/C/D/E/F/" h is 3 at size 8, giving bin 509. A dynamic table (type 1) puts the
    // record in the first bin and writes that bin's address into word 69 + h.
    RawImage img;
    img.bigEndian = bigEndian;
    const auto n = static_cast<std::int32_t>((p.size() - 1) / 4 + 1);
    const std::int32_t h = lookupHashOf(p, 8);
    // For a 13-character pathname n is 4, so the next free word is 1271 + 28 + 4 + 7 = 1310, and
    // the last bin starts at 255 + 7 × 127 = 1144.
    putTinyHeader(img, stable, kLookupInfo + 28 + n + 7, kLookupFirstBin + 7 * 127);
    std::int32_t bin = stable ? kLookupFirstBin + (h - 1) * 127 : kLookupFirstBin;
    if (!stable)
        img.put(69 + h, bin);
    if (viaContinuation) {
        // The first bin is full: its first free position continues the chain elsewhere.
        const std::int32_t next =
            stable ? kLookupFirstBin + ((h % 8)) * 127 : kLookupFirstBin + 127;
        // A first word of -1 marks the bin as full, and word 125 of the bin holds the address
        // where the chain goes on. A stable table continues into the next bin (wrapping after the
        // eighth); a dynamic one continues into the second bin.
        img.put(bin, -1);
        img.put(bin + 125, next);
        bin = next;
    }
    putTinyEntry(img, bin, p, {2, 5, 5, 200});
    // A word just below the next free address is written so that the image, and the saved file,
    // really reach that address.
    img.put(kLookupInfo + 27 + n + 7, 0); // the file reaches its next free address
    return img;
}

// Eight images, covering both byte orders, both table types, and with or without a continued bin;
// each must open and give the same answers.
TEST_F(KstTest, RecordsOfEitherByteOrderAndTableTypeAreFound) {
    const std::string stored = "/A/B/C/D/E/F/";
    for (bool bigEndian : {false, true}) {
        for (bool stable : {false, true}) {
            for (bool continuation : {false, true}) {
                SCOPED_TRACE(std::string(bigEndian ? "big" : "little") + (stable ? " stable" : " dynamic") +
                             (continuation ? " continued" : ""));
                tinyImage(bigEndian, stable, stored, continuation).save(path("raw.kst"));
                ASSERT_EQ(open("raw.kst"), 0);
                EXPECT_EQ(W(table(), 4), bigEndian ? 1 : 0) << "byte order detected";
                std::string version;
                EXPECT_EQ(inquire("FVER", &version), 7782);
                EXPECT_EQ(version, "6-MR");
                std::string created;
                inquire("FDAT", &created);
                EXPECT_EQ(created, "01JAN00");
                EXPECT_EQ(inquire("NREC"), 1);

                // The lower-case pathname is found because ZCHECK folds the caller's string to
                // upper case in place before it hashes.
                std::string p = "/a/b/c/d/e/f/";
                std::int32_t nhead = -1, ndata = -1, found = -1;
                ZCHECK(table(), p, 13, nhead, ndata, found);
                EXPECT_EQ(found, 1);
                EXPECT_EQ(p, stored) << "pathname folded in place";
                EXPECT_EQ(nhead, 2);
                EXPECT_EQ(ndata, 5);
                std::string typeName, tag;
                EXPECT_EQ(inquire("TYPE", &typeName), 200);
                EXPECT_EQ(typeName, "PD");
                inquire("TAG", &tag);
                EXPECT_EQ(tag, "T1      ");
                // The remembered look-up answers the same.
                ZCHECK(table(), p, 13, nhead, ndata, found);
                EXPECT_EQ(found, 1);
                EXPECT_EQ(ndata, 5);

                // A miss sets found to 0 and zeroes both lengths, and STAT stays 0 because a miss
                // is not an error.
                std::string missing = "/A/B/C/D/E/G/";
                ZCHECK(table(), missing, 13, nhead, ndata, found);
                EXPECT_EQ(found, 0);
                EXPECT_EQ(nhead, 0);
                EXPECT_EQ(ndata, 0);
                EXPECT_EQ(inquire("STAT"), 0);
                qor::kst::ZCLOSE(table());
            }
        }
    }
}

TEST_F(KstTest, PathnameFoldingAndLengthLimits) {
    // The file does not exist yet, so the open creates an empty one; every lookup here is a miss.
    ASSERT_EQ(open("limits.kst"), 0);
    std::int32_t nhead = 0, ndata = 0, found = 1;
    std::string p = "/a\tb/c/d/e/f/g/";
    ZCHECK(table(), p, static_cast<std::int32_t>(p.size()), nhead, ndata, found);
    EXPECT_EQ(p, "/A?B/C/D/E/F/G/");
    EXPECT_EQ(found, 0);

    struct Case {
        std::size_t length;
        std::int32_t status;
    } cases[] = {{392, 0}, {393, 340}, {456, 340}, {457, 340}, {1200, 340}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::int32_t number = 0;
        std::string blank;
        // Clears the error state first, so STAT reflects this case alone.
        qor::kst::ZINQIR(table(), "CLEA", blank, number);
        std::string longPath = "/" + std::string(c.length - 2, 'Q') + "/";
        found = 1;
        ZCHECK(table(), longPath, static_cast<std::int32_t>(longPath.size()), nhead, ndata, found);
        EXPECT_EQ(found, 0);
        EXPECT_EQ(inquire("STAT"), c.status);
        EXPECT_EQ(W(table(), 1), 6) << "the table stays intact";
        EXPECT_EQ(W(table(), 379), 13579);
    }
    // A negative length is an empty pathname.
    std::string any = "/A/";
    // With a length of -4, the "/A/" text is not used.
    ZCHECK(table(), any, -4, nhead, ndata, found);
    EXPECT_EQ(found, 0);
}

// Each case patches words of a valid one-record image. Stable cases damage the chain of bin h (the
// "two bins" case links it with the last bin, at 1144), and dynamic cases damage hash-table word
// 69 + h. Broken chains and entry lengths out of range give status 11, and a zero hash size or an
// unknown table type gives 100. Every case also reports not found, READ as ON, and ERRO equal to
// STAT.
TEST_F(KstTest, DamagedFilesEndTheLookUpWithAnError) {
    const std::string p = "/A/B/C/D/E/F/";
    const std::int32_t h = lookupHashOf(p, 8);
    const std::int32_t stableBin = kLookupFirstBin + (h - 1) * 127;
    struct Case {
        const char* what;
        bool stable;
        std::vector<std::pair<std::int32_t, std::int32_t>> patches; // address, value
        std::int32_t status;
    } cases[] = {
        {"bin continues into itself", true, {{stableBin, -1}, {stableBin + 125, stableBin}}, 11},
        {"two bins continue into each other",
         true,
         {{stableBin, -1},
          {stableBin + 125, kLookupFirstBin + 7 * 127},
          {kLookupFirstBin + 7 * 127, -1},
          {kLookupFirstBin + 7 * 127 + 125, stableBin}},
         11},
        {"bin continues outside the file", true, {{stableBin, -1}, {stableBin + 125, 999999}}, 11},
        {"bin continues to address 0", true, {{stableBin, -1}, {stableBin + 125, 0}}, 11},
        {"negative pathname length", true, {{stableBin + 1, -40}}, 11},
        {"entry longer than a bin", true, {{stableBin + 1, 1000}}, 11},
        {"hash table leads outside the file", false, {{69 + h, 2000000000}}, 11},
        {"hash table leads below the file", false, {{69 + h, -7}}, 11},
        {"hash size zero", true, {{15, 0}}, 100},
        {"unknown table type", true, {{16, 7}}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawImage img = tinyImage(false, c.stable, p, false);
        for (auto [address, value] : c.patches)
            img.put(address, value);
        img.save(path("damaged.kst"));
        std::string cleared;
        std::int32_t zero = 0;
        // Clearing with no table removes the status left by the case before, which would otherwise
        // show up in STAT here.
        qor::kst::ZINQIR(nullptr, "CLEA", cleared, zero);
        // The open succeeds even with the damaged words; the damage only shows during the look-up.
        ASSERT_EQ(open("damaged.kst"), 0);
        std::string q = p;
        std::int32_t nhead = -1, ndata = -1, found = -1;
        ZCHECK(table(), q, 13, nhead, ndata, found);
        EXPECT_EQ(found, 0);
        EXPECT_EQ(inquire("STAT"), c.status);
        std::string readOnly, error;
        inquire("READ", &readOnly);
        EXPECT_EQ(readOnly, "ON");
        EXPECT_EQ(inquire("ERRO", &error), c.status);
        qor::kst::ZCLOSE(table());
    }
}

} // namespace
