// Shared fixture of the meteorology tests: the scratch project of ScratchProjectTest with a
// gage manager to hang gages on.
#pragma once

#include "../ScratchProjectTestSupport.h"

#include "tal/met/GageManager.h"

#include <memory>
#include <string>

class MetTest : public ScratchProjectTest {
protected:
    MetTest() : ScratchProjectTest("tal-met") {}

    void TearDown() override {
        tal::setCurrentGageManager(nullptr);
        ScratchProjectTest::TearDown();
    }

    // A gage manager of the project "Tests" made current; it reads the project's file, if any.
    std::unique_ptr<tal::GageManager> openGages() {
        auto manager = std::make_unique<tal::GageManager>(&project_);
        tal::setCurrentGageManager(manager.get());
        return manager;
    }

    std::string gagePath() const { return dir_ + "/Tests.gage"; }

    static tal::DateTime at(const char *date, const char *time) {
        return tal::DateTime(date, time, tal::kGranularityMinute);
    }
};
