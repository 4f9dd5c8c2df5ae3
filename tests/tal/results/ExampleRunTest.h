// Shared fixture: a fresh copy of the Cedar Creek example in a scratch projects home, its run
// computed, and the lines of its summary file; every result window is gone after each test.
#pragma once

#include "tal/core/Messages.h"
#include "tal/core/QorDataManager.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/QorDialog.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// One row of the summary file.
struct SumRow {
    std::string peak, date, time, volume, area, precip, excess;
};

class ExampleRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tal-results-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        std::filesystem::copy(std::string(EXAMPLES_DIR) + "/CedarCreek", home_ + "/CedarCreek",
                              std::filesystem::copy_options::recursive);
        tal::clearMessages();
        sink_ = std::make_unique<tal::RecordingMessageSink>();
        manager_ = std::make_unique<tal::ProjectManager>(home_);
        manager_->setNoSave(1);
        project_ = manager_->createProject("CedarCreek", home_ + "/CedarCreek", "");
        ASSERT_NE(project_, nullptr);
        ASSERT_EQ(project_->selectRun("Storm Run"), 0);
        ASSERT_EQ(project_->computeRun(1), 0);
        readSummaryFile();
    }

    void TearDown() override {
        // A dialog may own another (the configuration dialog of a table): each goes once.
        std::vector<QPointer<tal::QorDialog>> dialogs;
        for (tal::QorDialog *d : tal::QorDialog::allDialogs())
            dialogs.emplace_back(d);
        for (const QPointer<tal::QorDialog> &d : dialogs)
            delete d.data();
        manager_.reset();
        tal::QorDataManager::freeDataBlockCache();
        sink_.reset();
        tal::clearMessages();
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }

    // Name, peak, date, time, volume and drainage area of every line of "Storm_Run.sum".
    void readSummaryFile() {
        std::ifstream in(home_ + "/CedarCreek/Storm_Run.sum");
        std::string line;
        bool rows = false;
        while (std::getline(in, line)) {
            if (line.find("(CFS)") != std::string::npos) {
                rows = true;
                continue;
            }
            if (!rows || line.size() < 16)
                continue;
            std::istringstream words(line.substr(15));
            SumRow row;
            words >> row.peak >> row.date >> row.time >> row.volume >> row.area >> row.precip >>
                row.excess;
            std::string name = line.substr(1, 14);
            name.erase(name.find_last_not_of(' ') + 1);
            sum_[name] = row;
        }
    }

    // "01Jun26" as the windows show it: "01 Jun 26".
    static std::string windowDate(const std::string &sumDate) {
        return sumDate.substr(0, 2) + " " + sumDate.substr(2, 3) + " " + sumDate.substr(5, 2);
    }

    std::string home_;
    std::unique_ptr<tal::RecordingMessageSink> sink_;
    std::unique_ptr<tal::ProjectManager> manager_;
    tal::Project *project_ = nullptr;
    std::map<std::string, SumRow> sum_;
};
