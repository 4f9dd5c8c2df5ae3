// Shared fixture of the result plot tests: a fresh copy of the Cedar Creek example (its basin
// file changed where a test needs more), its run computed, a kit session, the lines of its
// summary file, and the notices the plots post; every window is gone after each test.
#pragma once

#include "tal/core/Messages.h"
#include "tal/core/QorDataManager.h"
#include "tal/graphs/AgxSession.h"
#include "tal/graphs/GraphPage.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/QorDialog.h"
#include "platform/draw/Agx.h"
#include "platform/draw/WindowImage.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace plots_test {

// A page window whose nativeWindow() hands out the address of its own WindowImage member (built
// with 10, 10), so the session gets a main window without a real screen; that pointer stays valid
// only while this object lives.
class MainWindowImage : public tal::PageWindow {
public:
    plat::agx::WindowImage *nativeWindow() override { return &image; }
    plat::agx::WindowImage image{10, 10};
};

// Ten rounds of processEvents let events that post further events run out. Objects queued with
// deleteLater are not deleted by processEvents outside an event loop, so the explicit
// DeferredDelete pass is what actually destroys closed windows.
inline void settle() {
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One row of the summary file.
struct SumRow {
    std::string peak, date, time;
};

// Reads the whole file into one string; a file that cannot be opened yields an empty string.
inline std::string readFile(const std::string &path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Truncates the file and replaces its contents with text.
inline void writeFile(const std::string &path, const std::string &text) {
    std::ofstream out(path);
    out << text;
}

class ExamplePlots : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX of pattern in place, so afterwards pattern names the new
    // directory. The example is copied there recursively so tests can edit its basin file without
    // touching the original. Messages are cleared before the sink is created, and the drawing
    // state is reset before the AgxSession is built around main_.
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tal-plots-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        std::filesystem::copy(std::string(EXAMPLES_DIR) + "/CedarCreek", home_ + "/CedarCreek",
                              std::filesystem::copy_options::recursive);
        tal::clearMessages();
        sink_ = std::make_unique<tal::RecordingMessageSink>();
        plat::agx::XuClose();
        tal::GraphPage::forgetContextDevices();
        session_ = std::make_unique<tal::AgxSession>(&main_);
    }

    // Opens the project (after the basin file has been changed by edit) and computes its run.
    void openAndCompute(const std::function<void(std::string &)> &edit = {}) {
        openOnly(edit);
        // The failure message is a lambda that is called at once and joins every message, one per
        // line. A failed ASSERT returns only from this helper, so the calling test carries on
        // without a summary.
        ASSERT_EQ(project_->computeRun(1), 0) << [] {
            std::string all;
            for (const std::string &m : tal::messageList())
                all += m + "\n";
            return all;
        }();
        // The summary file is read only after the compute returned 0.
        readSummaryFile();
    }

    // Opens the project and selects its run, computing nothing.
    void openOnly(const std::function<void(std::string &)> &edit = {}) {
        // edit receives the whole basin text, and the result is written back before the manager
        // opens the project, so the project loads the edited file.
        if (edit) {
            const std::string basin = dir() + "/CedarCreek.basin";
            std::string text = readFile(basin);
            edit(text);
            writeFile(basin, text);
        }
        manager_ = std::make_unique<tal::ProjectManager>(home_);
        manager_->setNoSave(1);
        project_ = manager_->createProject("CedarCreek", dir(), "");
        ASSERT_NE(project_, nullptr);
        ASSERT_EQ(project_->selectRun("Storm Run"), 0);
    }

    // The dialogs are first held in QPointers: deleting one dialog can delete another, and that
    // pointer then reads null, which makes its delete do nothing. Dialogs go before the manager
    // and the data cache. The directory is removed last, with an error_code so a failure does not
    // throw.
    void TearDown() override {
        std::vector<QPointer<tal::QorDialog>> dialogs;
        for (tal::QorDialog *d : tal::QorDialog::allDialogs())
            dialogs.emplace_back(d);
        for (const QPointer<tal::QorDialog> &d : dialogs)
            delete d.data();
        settle();
        manager_.reset();
        tal::QorDataManager::freeDataBlockCache();
        session_.reset();
        sink_.reset();
        tal::clearMessages();
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }

    std::string dir() const { return home_ + "/CedarCreek"; }

    // Rows start after the line containing "(CFS)". On each later line of 16 characters or more,
    // characters 1 to 14 are the element name with trailing blanks trimmed. The rest splits on
    // whitespace into peak, date and time; for example " Outlet" padded to 15 characters, then
    // "120 01Jan2000 12:00", gives sum_["Outlet"] = {"120", "01Jan2000", "12:00"}. An all-blank
    // name becomes "", since npos + 1 is 0, and a repeated name keeps its last row.
    void readSummaryFile() {
        std::ifstream in(dir() + "/Storm_Run.sum");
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
            words >> row.peak >> row.date >> row.time;
            std::string name = line.substr(1, 14);
            name.erase(name.find_last_not_of(' ') + 1);
            sum_[name] = row;
        }
    }

    // Exact text match against every notice recorded since SetUp.
    bool noticed(const std::string &text) const {
        for (const auto &n : sink_->notices())
            if (n.text == text)
                return true;
        return false;
    }

    // Looks only at currently open dialogs, unlike TearDown, which walks all of them; returns an
    // empty vector when none has that objectName.
    std::vector<tal::QorDialog *> open(const char *name) const {
        std::vector<tal::QorDialog *> found;
        for (tal::QorDialog *d : tal::QorDialog::openDialogs())
            if (d->objectName() == QLatin1String(name))
                found.push_back(d);
        return found;
    }

    std::string home_;
    // Declared before session_, so it is built first and destroyed after the session that holds
    // its address.
    MainWindowImage main_;
    std::unique_ptr<tal::AgxSession> session_;
    std::unique_ptr<tal::RecordingMessageSink> sink_;
    std::unique_ptr<tal::ProjectManager> manager_;
    tal::Project *project_ = nullptr;
    // Keyed by trimmed element name; filled only by readSummaryFile.
    std::map<std::string, SumRow> sum_;
};

} // namespace plots_test
