// What the entry-point tests share: fixed-length texts, a quiet store and a scratch folder.
#pragma once

#include "QorLib42/mixed/Entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace entry_test {

// A text of declared length n, blank-padded, as a caller declares it.
inline std::string fixedText(const std::string& s, std::size_t n) {
    std::string t = s;
    t.resize(n, ' ');
    return t;
}

// A unique folder for the test's files, removed with everything in it at the end. The store
// reports errors instead of stopping and prints nothing.
class EntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kst-entry-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::int32_t zero = 0;
        zset_("ABORT", "OFF", &zero, 5, 3);
        zset_("MLEV", "", &zero, 4, 0);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
};

} // namespace entry_test
