// Shared base fixture of the data manager tests: a scratch project directory with its KST
// file, a fresh data manager state, a sink that keeps the notices and a project named "Tests"
// to hang managed data on. Each test folder derives its own fixture to add its manager.
#pragma once

#include "tal/core/Messages.h"
#include "tal/core/ProjectComponent.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/SeriesNames.h"
#include "tal/core/TimeSeries.h"
#include "tal/core/UnitValue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

class ScratchProjectTest : public ::testing::Test {
protected:
    // scratchPrefix names the temporary directory, e.g. "tal-met" for "tal-met-XXXXXX".
    explicit ScratchProjectTest(const char *scratchPrefix) : scratchPrefix_(scratchPrefix) {}

    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() /
                               (std::string(scratchPrefix_) + "-XXXXXX"))
                                  .string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        tal::QorDataManager::freeDataBlockCache();
        tal::QorDataManager::setDefaultDirectory(dir_ + "/");
        tal::QorDataManager::setDefaultFileName("project");
        tal::QorDataManager::setDefaultPathname("B= C= D= E=");
        tal::QorDataManager::setDefaultPartA("");
        tal::QorDataManager::setDefaultPartF("");
        tal::TimeSeriesBase::setDefaultInterval(tal::kUndefinedInterval);
        tal::setCurrentProjectDirectory(dir_);
        tal::setCurrentBasinName("Basin 1");
        tal::resetUnitSystems();
        tal::clearMessages();
        sink_ = std::make_unique<tal::RecordingMessageSink>();
    }

    // A derived fixture clears its current manager first, then calls this.
    void TearDown() override {
        tal::QorDataManager::freeDataBlockCache();
        tal::QorDataManager::setDefaultFileName("");
        tal::setCurrentProjectDirectory("");
        sink_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    static std::string readText(const std::string &path) {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static void writeText(const std::string &path, const std::string &text) {
        std::ofstream(path) << text;
    }

    static tal::PrecisionNumberArray numbers(std::initializer_list<double> values,
                                             int decimals = 2) {
        tal::PrecisionNumberArray array;
        int i = 0;
        for (double v : values)
            array.at(i++).set(v, decimals);
        return array;
    }

    bool noticed(const std::string &text) const {
        for (const auto &notice : sink_->notices())
            if (notice.text.find(text) != std::string::npos)
                return true;
        return false;
    }

    int listedCount(const std::string &text) const {
        int n = 0;
        for (const auto &line : tal::messageList())
            if (line.find(text) != std::string::npos)
                ++n;
        return n;
    }

    std::string dir_;
    tal::ProjectComponent project_{"Tests"};
    std::unique_ptr<tal::RecordingMessageSink> sink_;

private:
    const char *scratchPrefix_;
};
