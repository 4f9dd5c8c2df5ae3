// Shared fixture of the storage tests: a scratch directory as the project's directory, a fresh
// data manager state and a sink that keeps the notices.
#pragma once

#include "tal/core/Messages.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/TimeSeries.h"
#include "tal/core/UnitValue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace tal;

// Every test gets its own temporary directory as the project directory. The data manager's
// defaults and block cache are set through class-level calls, so they are reset here; otherwise
// they would carry over from the test before.
class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qor-storage-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in pattern in place, which is why its buffer is passed; a
        // failure returns from SetUp and the test body does not run.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The cache is freed before the directory changes, so no block read for an earlier test
        // can be served.
        QorDataManager::freeDataBlockCache();
        QorDataManager::setDefaultDirectory(dir_ + "/");
        QorDataManager::setDefaultFileName("project");
        QorDataManager::setDefaultPathname("B= C= D= E=");
        QorDataManager::setDefaultPartA("");
        QorDataManager::setDefaultPartF("");
        TimeSeriesBase::setDefaultInterval(kUndefinedInterval);
        QorDataManager::setDefaultStartTime(DateTime(kGranularityMinute));
        QorDataManager::setDefaultEndTime(DateTime(kGranularityMinute));
        resetUnitSystems();
        clearMessages();
        // A new sink for each test, made after the list is cleared, starts with no notices.
        sink_ = std::make_unique<RecordingMessageSink>();
    }

    void TearDown() override {
        // Nothing stays cached or named once the directory is removed; the error_code form of
        // remove_all reports a failure instead of throwing.
        QorDataManager::freeDataBlockCache();
        QorDataManager::setDefaultFileName("");
        sink_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    static DateTime at(const char *date, const char *time) {
        return DateTime(date, time, kGranularityMinute);
    }

    // The current run's window and interval, as a project sets them.
    static void setRun(const char *startDate, const char *startTime, const char *endDate,
                       const char *endTime, int interval) {
        QorDataManager::setDefaultStartTime(at(startDate, startTime));
        QorDataManager::setDefaultEndTime(at(endDate, endTime));
        TimeSeriesBase::setDefaultInterval(interval);
    }

    // Both helpers match a substring, so a test may check just part of a longer message.
    bool noticed(const std::string &text) const {
        for (const auto &notice : sink_->notices())
            if (notice.text.find(text) != std::string::npos)
                return true;
        return false;
    }

    bool listed(const std::string &text) const {
        for (const auto &line : messageList())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::string dir_;
    std::unique_ptr<RecordingMessageSink> sink_;
};
