// Shared fixture of the paired-data tests: the scratch project of ScratchProjectTest with a
// paired data manager to hang tables on.
#pragma once

#include "../ScratchProjectTestSupport.h"

#include "tal/paireddata/PairedDataManager.h"

#include <memory>
#include <string>

class PairedDataTest : public ScratchProjectTest {
protected:
    PairedDataTest() : ScratchProjectTest("tal-pdata") {}

    void TearDown() override {
        tal::setCurrentPairedDataManager(nullptr);
        ScratchProjectTest::TearDown();
    }

    // A manager of the project "Tests" made current; it reads the project's file, if any.
    std::unique_ptr<tal::PairedDataManager> openManager() {
        auto manager = std::make_unique<tal::PairedDataManager>(&project_);
        tal::setCurrentPairedDataManager(manager.get());
        return manager;
    }

    std::string pdataPath() const { return dir_ + "/Tests.pdata"; }
};
