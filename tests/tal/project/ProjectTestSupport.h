// Shared base fixture of the project tests: a scratch folder of the test's own, removed
// afterwards, plain file reads and writes, and a sink that keeps the notices.
#pragma once

#include "tal/core/Messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

class ScratchFolderTest : public ::testing::Test {
protected:
    // root is <temp>/<prefix>_<process id>_<test name>; dir is its subfolder, or root itself
    // when subfolder is empty.
    ScratchFolderTest(const char *prefix, const char *subfolder)
        : prefix_(prefix), subfolder_(subfolder) {}

    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               (std::string(prefix_) + "_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        dir = *subfolder_ ? root / subfolder_ : root;
        std::filesystem::create_directories(dir);
        tal::clearMessages();
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::string path(const std::string &name) const { return (dir / name).string(); }
    static void put(const std::filesystem::path &p, const std::string &text) {
        std::ofstream(p) << text;
    }
    static std::string get(const std::filesystem::path &p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool noticed(const std::string &text) const {
        for (const auto &notice : sink.notices())
            if (notice.text.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::filesystem::path root, dir;
    tal::RecordingMessageSink sink;

private:
    const char *prefix_;
    const char *subfolder_;
};
