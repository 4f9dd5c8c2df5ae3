// Shared pieces of the dialog tests: a dialog over the test layout, a fake project and an
// answerer that records notices and answers confirmations.
#pragma once

#include "platform/kit/Kit.h"
#include "platform/kit/Notices.h"
#include "tal/widgets/QorDialog.h"
#include "tal/widgets/TalApplication.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace widgets_test {

// A model dialog over "itemsDialog" whose applyChanges answers what the test says.
class EditorDialog : public tal::QorDialog {
    Q_OBJECT
public:
    explicit EditorDialog(int categories, const std::string &name = "itemsDialog",
                          const std::string &key = " ");
    int applyChanges() override {
        ++applied;
        return applyResult;
    }
    void open() override;
    void close() override;
    int applyResult = 0;
    int applied = 0;
};

class FakeProject : public tal::ProjectAccess {
public:
    bool isModelModified(int mask) const override { return (modifiedMask & mask) != 0; }
    int save() override { return record("project"); }
    int saveBasinModel() override { return record("basin"); }
    int saveMetModel() override { return record("met"); }
    int saveControlSpecs() override { return record("control"); }
    int saveGageData() override { return record("gage"); }
    std::string currentModelName(tal::ModelKind kind) const override {
        auto it = current.find(kind);
        return it == current.end() ? std::string() : it->second;
    }
    std::string modelFileName(tal::ModelKind kind, const std::string &name) const override {
        auto it = files.find({kind, name});
        return it == files.end() ? std::string() : it->second;
    }
    std::string projectDirectory() const override { return directory; }
    void deleteModel(tal::ModelKind kind, const std::string &name) override {
        deleted.push_back(name);
    }

    int record(const std::string &what) {
        saved.push_back(what);
        return failing.count(what) ? 1 : 0;
    }
    int modifiedMask = 0;
    std::map<tal::ModelKind, std::string> current;
    std::map<std::pair<tal::ModelKind, std::string>, std::string> files;
    std::string directory;
    std::vector<std::string> saved;
    std::vector<std::string> deleted;
    std::set<std::string> failing;
};

class TestAnswerer : public plat::kit::Answerer {
public:
    QString answerConfirmation(plat::kit::ConfirmDialog &confirmation) override;
    void noticeOpened(plat::kit::Notice &notice) override;

    QStringList answers; // taken in order; "Cancel" when they run out
    struct Asked {
        QString name;
        QString okTitle, applyTitle, cancelTitle;
        QString label;
    };
    std::vector<Asked> asked;
    struct Seen {
        QString name, title, text;
        QPointer<plat::kit::Notice> notice;
    };
    std::vector<Seen> notices;
};

// Every test starts with no dialogs, an answerer and the application's default hooks.
class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    TestAnswerer answerer;
    FakeProject project;
};

tal::TalApplication &application();

} // namespace widgets_test
