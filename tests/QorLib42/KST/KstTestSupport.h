// Shared fixture of the KST tests: a scratch folder, quiet settings, raw access to file words.
#pragma once

#include "QorLib42/KST/Kst.h"
#include "platform/files/Files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kst_test {

namespace fs = std::filesystem;

// Word n of the file table.
inline std::int32_t& W(std::int32_t* t, int n) { return t[n - 1]; }
// File word n of the table's copy of the permanent section.
inline std::int32_t& PW(std::int32_t* t, int n) { return t[n + 34]; }

inline void shortSleep(double) { usleep(2000); }

// A KST file image built word by word, in either byte order, as another program would have
// written it: integers in the chosen order, texts always first character first.
struct RawImage {
    bool bigEndian = false;
    std::vector<unsigned char> bytes;
    void ensure(std::int64_t address) {
        std::int64_t rec = (address - 1) / 127 + 1;
        if (static_cast<std::int64_t>(bytes.size()) < rec * 512)
            bytes.resize(static_cast<std::size_t>(rec * 512), 0);
    }
    std::size_t offset(std::int64_t address) const {
        return static_cast<std::size_t>(((address - 1) / 127) * 512 + ((address - 1) % 127) * 4);
    }
    void put(std::int64_t address, std::int32_t value) {
        ensure(address);
        auto u = static_cast<std::uint32_t>(value);
        unsigned char* p = &bytes[offset(address)];
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<unsigned char>(bigEndian ? u >> (24 - 8 * i) : u >> (8 * i));
    }
    void text(std::int64_t address, const std::string& s) {
        std::string padded = s;
        padded.resize((s.size() + 3) / 4 * 4, ' ');
        for (std::size_t i = 0; i < padded.size(); i += 4) {
            ensure(address + static_cast<std::int64_t>(i / 4));
            std::memcpy(&bytes[offset(address + static_cast<std::int64_t>(i / 4))], &padded[i], 4);
        }
    }
    void save(const std::string& path) const {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
};

// The TINY files that tests build word by word: hash size 8, eight bins of 127 words from word
// 255, and the information block of their one record at word 1271.
inline constexpr std::int32_t kTinyFirstBin = 255;
inline constexpr std::int32_t kTinyInfo = 1271;

// The permanent section of a TINY file with its table type, next free word and last bin.
inline void putTinyHeader(RawImage& img, bool stable, std::int32_t nextFree,
                          std::int32_t lastBin) {
    img.text(1, "ZKST");
    img.put(2, 1);
    img.put(4, 1);
    img.text(5, "6-MR");
    img.put(6, nextFree);
    img.text(8, "01JAN00 ");
    img.put(15, 8);
    img.put(16, stable ? 2 : 1);
    img.put(17, 4);
    img.put(19, 127);
    img.put(20, kTinyFirstBin);
    img.put(21, lastBin);
    img.put(45, 50);
    for (int w = 46; w <= 50; ++w)
        img.put(w, 100);
}

// The bin entry of pathname p at word bin, pointing at the information block, and the head of
// that block. The entry's words after the pathname: header and data lengths, logical length and
// data type.
struct TinyEntry {
    std::int32_t headerLength, dataLength, logicalLength, type;
};
inline void putTinyEntry(RawImage& img, std::int32_t bin, const std::string& p,
                         const TinyEntry& e) {
    const auto n = static_cast<std::int32_t>((p.size() - 1) / 4 + 1);
    std::int32_t hash = 0;
    qor::kst::ZHASH(p, static_cast<std::int32_t>(p.size()), 8, hash);
    img.put(bin, p.size() > 80 ? 11 : 1);
    img.put(bin + 1, static_cast<std::int32_t>(p.size()));
    img.text(bin + 2, p);
    img.put(bin + n + 2, kTinyInfo);
    img.put(bin + n + 3, e.headerLength);
    img.put(bin + n + 4, e.dataLength);
    img.put(bin + n + 5, e.logicalLength);
    img.put(bin + n + 6, e.type);
    img.text(bin + n + 7, "T1      ");
    img.put(bin + n + 9, hash);
    img.put(kTinyInfo, -9753);
    img.put(kTinyInfo + 1, 1);
    img.put(kTinyInfo + 2, static_cast<std::int32_t>(p.size()));
    img.text(kTinyInfo + 3, p);
}

// The smallest empty file as a big-endian machine writes it: a permanent section, a one-record
// hash table and one bin, with the next free word at 763 (word 1 of record 7).
inline void saveEmptyBigEndianFile(const std::string& path) {
    RawImage img;
    img.bigEndian = true;
    img.text(1, "ZKST");
    img.put(4, 1);
    img.text(5, "6-MR");
    img.put(6, 763);
    img.put(15, 8);
    img.put(16, 1);
    img.put(17, 4);
    img.put(18, 4);
    img.put(19, 127);
    img.put(20, 255);
    img.put(21, 255);
    img.put(762, 0);
    img.save(path);
}

// Words of a file written on this (little-endian) machine.
inline std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::int32_t fileWord(const std::vector<unsigned char>& bytes, std::int64_t address) {
    std::size_t off = static_cast<std::size_t>(((address - 1) / 127) * 512 + ((address - 1) % 127) * 4);
    if (off + 4 > bytes.size())
        return INT32_MIN;
    std::int32_t v;
    std::memcpy(&v, &bytes[off], 4);
    return v;
}

inline std::string fileText(const std::vector<unsigned char>& bytes, std::int64_t address,
                            int chars) {
    std::size_t off = static_cast<std::size_t>(((address - 1) / 127) * 512 + ((address - 1) % 127) * 4);
    return std::string(reinterpret_cast<const char*>(&bytes[off]), static_cast<std::size_t>(chars));
}

class KstTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kst-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        qor::kst::ZSET("ABORT", "OFF", 0);
        qor::kst::ZSET("MLEVEL", "", 0);
        std::string cleared;
        std::int32_t zero = 0;
        qor::kst::ZINQIR(nullptr, "CLEAR", cleared, zero);
        oldSleeper_ = plat::files::setSleeper(&shortSleep);
        tables_.assign(4, std::vector<std::int32_t>(qor::kst::IFLTAB_SIZE, 0));
    }
    void TearDown() override {
        for (auto& t : tables_)
            if (t[0] == 6)
                qor::kst::ZCLOSE(t.data());
        plat::files::setSleeper(oldSleeper_);
        qor::kst::ZSET("MLEVEL", "", 4);
        fs::remove_all(dir_);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::int32_t* table(int i = 0) { return tables_[static_cast<std::size_t>(i)].data(); }
    std::int32_t open(const std::string& name, int i = 0) {
        std::int32_t status = -99;
        qor::kst::ZOPEN(table(i), path(name), status);
        return status;
    }
    std::int32_t inquire(const char* key, std::string* text = nullptr, int i = 0) {
        std::string answer;
        std::int32_t number = 0;
        qor::kst::ZINQIR(table(i), key, answer, number);
        if (text)
            *text = answer;
        return number;
    }

    fs::path dir_;
    std::vector<std::vector<std::int32_t>> tables_;
    plat::files::Sleeper oldSleeper_ = nullptr;
};

} // namespace kst_test
