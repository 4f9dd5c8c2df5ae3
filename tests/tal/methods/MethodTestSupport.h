// Shared pieces of the method tests: an owner that stands in for the subbasin, a clean
// message and run state, and state lines handed back as the subbasin hands them.
#pragma once

#include "tal/core/Messages.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/TimeSeries.h"
#include "tal/core/UnitValue.h"
#include "tal/methods/MethodOwner.h"
#include "tal/methods/MethodSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace tal::test {

class TestOwner : public MethodOwner {
public:
    std::string name = "Sub-1";
    double area = 100.0;
    int computed = 0;
    int lossChanges = 0, transformChanges = 0, baseflowChanges = 0;
    TimeSeriesRecord outflow;

    std::string ownerName() const override { return name; }
    double ownerAreaKm2() const override { return area; }
    int ownerIsComputed() const override { return computed; }
    TimeSeriesRecord &ownerOutflowRecord() override { return outflow; }
    void lossRateChanged() override { ++lossChanges; }
    void transformChanged() override { ++transformChanges; }
    void baseflowChanged() override { ++baseflowChanges; }
};

class MethodTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetUnitSystems();
        clearMessages();
        TimeSeriesBase::setDefaultInterval(60);
        QorDataManager::setDefaultStartTime(DateTime("01JAN2000", "0000", kGranularityMinute));
        QorDataManager::setDefaultEndTime(DateTime("03JAN2000", "0000", kGranularityMinute));
    }
    void TearDown() override { clearMessages(); }

    static void setWindow(const char *startDate, const char *startTime, const char *endDate,
                          const char *endTime) {
        QorDataManager::setDefaultStartTime(DateTime(startDate, startTime, kGranularityMinute));
        QorDataManager::setDefaultEndTime(DateTime(endDate, endTime, kGranularityMinute));
    }

    // The tokens the subbasin hands a method: the state line after its first word.
    static StateTokens afterFirstWord(const std::string &line) {
        std::istringstream in(line);
        std::string first;
        in >> first;
        std::string rest;
        std::getline(in, rest);
        return StateTokens(rest);
    }

    static bool listed(const std::string &text) {
        for (const std::string &line : messageList())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    TestOwner owner;
};

} // namespace tal::test
