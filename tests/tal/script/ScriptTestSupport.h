// Shared fixture of the script tests: a scratch projects home with its project list, script
// files written into it, a run of the script runner and the messages it left.
#pragma once

#include "tal/core/Messages.h"
#include "tal/core/QorDataManager.h"
#include "tal/optimizer/OptimizationManager.h"
#include "tal/project/ProjectManager.h"
#include "tal/script/ScriptRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tal-script-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        tal::clearMessages();
        tal::registerOptimization();
        sink_ = std::make_unique<tal::RecordingMessageSink>();
        manager_ = std::make_unique<tal::ProjectManager>(home_);
        manager_->setNoSave(1);
        tal::setScriptProjectManager(manager_.get());
    }

    void TearDown() override {
        tal::setScriptProjectManager(nullptr);
        manager_.reset();
        tal::QorDataManager::freeDataBlockCache();
        sink_.reset();
        tal::clearMessages();
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }

    // Writes the text as the script file and runs it: the runner's result.
    int runScript(const std::string &text, const std::string &name = "test.script") {
        scriptPath_ = home_ + "/" + name;
        std::ofstream(scriptPath_, std::ios::binary) << text;
        runner_ = std::make_unique<tal::ScriptRunner>();
        runner_->setScriptFile(scriptPath_);
        return runner_->run();
    }

    // Every message of the compute's list, one after the other.
    static std::string messages() {
        std::string all;
        for (const std::string &line : tal::messageList())
            all += line + "\n";
        return all;
    }

    static bool listed(const std::string &text) {
        for (const std::string &line : tal::messageList())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    // The message the runner posts for a failing line (the line as read, with its line end).
    std::string lineFailure(int line, const std::string &text) const {
        return "ERROR:  Error occurred in line " + std::to_string(line) + " of script " +
               scriptPath_ + "\n  --> " + text;
    }

    static std::string readText(const std::string &path) {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string home_;
    std::string scriptPath_;
    std::unique_ptr<tal::RecordingMessageSink> sink_;
    std::unique_ptr<tal::ProjectManager> manager_;
    std::unique_ptr<tal::ScriptRunner> runner_;
};
