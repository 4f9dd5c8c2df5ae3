// Shared fixture of the basin tests: a scratch folder with the run's KST file, a run window,
// a sink that keeps the notices, and small helpers that read series back from the store.
#pragma once

#include "tal/basin/CurrentProject.h"
#include "tal/core/ComputeStop.h"
#include "tal/core/Messages.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/TimeSeries.h"
#include "tal/core/UnitValue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace basintest {

using namespace tal;

// A flow gage whose series lives in the run's KST file.
class TestGage : public FlowGage {
public:
    // The gage series goes in part B under its own name, FLOW, with part F OBS, so it never meets
    // the run's outputs, which readSeries looks for under RUN by default.
    TestGage(const std::string &name, const std::string &partB) : name_(name) {
        record_.setPartB(partB);
        record_.setPartC("FLOW");
        record_.setPartF("OBS");
    }
    std::string gageName() const override { return name_; }
    TimeSeriesRecord &seriesRecord() override { return record_; }
    std::string pathname() override { return record_.pathname(); }

private:
    std::string name_;
    TimeSeriesRecord record_;
};

// Gages are found by exact name; erasing one from gages makes findFlowGage return null, which is
// how a named gage is made unreadable.
class TestProject : public CurrentProjectServices {
public:
    FlowGage *findFlowGage(const std::string &name) override {
        const auto it = gages.find(name);
        return it == gages.end() ? nullptr : it->second.get();
    }
    std::map<std::string, std::unique_ptr<TestGage>> gages;
};

class BasinTest : public ::testing::Test {
protected:
    // Every test gets a new mkdtemp folder, so the run's file is <dir>/run. The store defaults,
    // unit system, messages and compute stop are reset before the sink and project are installed.
    // The run from 00:00 to 05:00 at 60 minutes gives the six ordinates the tests expect.
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tal-basin-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // Cached blocks are dropped before the directory changes, so nothing of an earlier test's
        // file is reused.
        QorDataManager::freeDataBlockCache();
        QorDataManager::setDefaultDirectory(dir_ + "/");
        QorDataManager::setDefaultFileName("run");
        QorDataManager::setDefaultPathname("B= C= D= E=");
        QorDataManager::setDefaultPartA("");
        QorDataManager::setDefaultPartF("");
        resetUnitSystems();
        setBasinUnitSystem(kUnitSystemMetric);
        clearMessages();
        setComputeStop(0);
        sink_ = std::make_unique<RecordingMessageSink>();
        setCurrentProjectServices(&project_);
        setRun("01JAN2000", "0000", "01JAN2000", "0500", 60);
    }

    // The project pointer is cleared before project_ is destroyed, and remove_all reports through
    // the error_code, so a folder that cannot be removed does not throw.
    void TearDown() override {
        setCurrentProjectServices(nullptr);
        setComputeStop(0);
        QorDataManager::freeDataBlockCache();
        QorDataManager::setDefaultFileName("");
        TimeSeriesBase::setDefaultInterval(kUndefinedInterval);
        QorDataManager::setDefaultStartTime(DateTime(kGranularityMinute));
        QorDataManager::setDefaultEndTime(DateTime(kGranularityMinute));
        sink_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    static DateTime at(const char *date, const char *time) {
        return DateTime(date, time, kGranularityMinute);
    }

    void setRun(const char *startDate, const char *startTime, const char *endDate,
                const char *endTime, int interval) {
        start_ = at(startDate, startTime);
        end_ = at(endDate, endTime);
        QorDataManager::setDefaultStartTime(start_);
        QorDataManager::setDefaultEndTime(end_);
        TimeSeriesBase::setDefaultInterval(interval);
    }

    // A series of the run's file read back afresh from the disk; empty when it is not there.
    std::vector<double> readSeries(const std::string &partB, const std::string &partC,
                                   const std::string &partF = "RUN") {
        // Purging the cache makes the values come from the file on disk, not from blocks still
        // held in memory.
        QorDataManager::purgeDataBlockCache();
        TimeSeriesRecord record;
        record.setPartB(partB);
        record.setPartC(partC);
        record.setPartF(partF);
        record.setStartTime(start_);
        record.setEndTime(end_);
        const double *values = nullptr;
        const int n = record.retrieve(values, kUnitSystemMetric);
        // A count of zero or below gives an empty vector, except -1, for which the length is taken
        // from the data block; with a block of 6, n = -1 returns 6 values.
        if (n <= 0 && n != -1)
            return {};
        const int count = n > 0 ? n : record.dataBlock().count;
        return std::vector<double>(values, values + count);
    }

    // Writes an observed series for a gage of the test project.
    TestGage &addGage(const std::string &name, const std::vector<double> &values) {
        auto gage = std::make_unique<TestGage>(name, name);
        TimeSeriesRecord &record = gage->seriesRecord();
        record.setStartTime(start_);
        record.setEndTime(end_);
        record.setUnitSystem(kUnitSystemMetric);
        // A gage keeps its own interval, whatever the run's.
        record.setInterval(TimeSeriesBase::defaultInterval());
        // The store must report every value written, or the test fails here rather than when a
        // gage is read later.
        EXPECT_EQ(record.store(values.data(), static_cast<int>(values.size()), 1),
                  static_cast<int>(values.size()));
        TestGage &ref = *gage;
        // A gage with the same name is replaced. The returned reference stays valid because moving
        // the unique_ptr does not move the gage.
        project_.gages[name] = std::move(gage);
        return ref;
    }

    // Searches the notices kept by the sink; listedCount instead counts the lines of the message
    // list that contain the text.
    bool noticed(const std::string &text) const {
        for (const auto &notice : sink_->notices())
            if (notice.text.find(text) != std::string::npos)
                return true;
        return false;
    }

    int listedCount(const std::string &text) const {
        int n = 0;
        for (const auto &line : messageList())
            if (line.find(text) != std::string::npos)
                ++n;
        return n;
    }

    std::string dir_;
    DateTime start_{kGranularityMinute};
    DateTime end_{kGranularityMinute};
    TestProject project_;
    std::unique_ptr<RecordingMessageSink> sink_;
};

} // namespace basintest
