// Shared pieces of the window tests: a copy of the example project as the projects home, the
// program started on it the way a user starts it, an answerer for the questions and notices.
#pragma once

#include "platform/kit/Kit.h"
#include "platform/kit/Notices.h"
#include "tal/app/TalMainDialog.h"
#include "tal/widgets/QorDialog.h"
#include "tal/widgets/TalApplication.h"

#include <QAction>
#include <QPointer>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace windows_test {

class Answerer : public plat::kit::Answerer {
public:
    QString answerConfirmation(plat::kit::ConfirmDialog &confirmation) override;
    void noticeOpened(plat::kit::Notice &notice) override;

    QStringList answers; // taken in order; "Cancel" when they run out
    struct Asked {
        QString name, title, okTitle, applyTitle, cancelTitle;
        QStringList labels;
        bool okEnabled = true, cancelEnabled = true;
    };
    std::vector<Asked> asked;
    struct Seen {
        QString name, title, text;
        QPointer<plat::kit::Notice> notice;
    };
    std::vector<Seen> notices;
};

// A dialog of a model category that holds edits; its apply answers what the test says.
class EditsDialog : public tal::QorDialog {
    Q_OBJECT
public:
    EditsDialog(int categories, const char *name);
    bool isModified() const override { return modified; }
    int applyChanges() override {
        ++applied;
        if (applyResult == 0)
            modified = false;
        return applyResult;
    }
    bool modified = true;
    int applyResult = 0;
    int applied = 0;
};

// The program started on a fresh copy of the example project (its projects home), without the
// splash; every test ends with the program's windows gone.
class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the application in the projects home and starts it; project "" starts without one.
    void start(const std::string &projectFile, int splash = 0);
    tal::TalMainDialog *main() const;
    // The menu entry or button of the main window with that name.
    QAction *action(const QString &name) const;
    void trigger(const QString &name);
    tal::QorDialog *openDialog(const char *name, const char *key = " ") const;

    std::string home_;
    std::string project_;
    Answerer answerer;
    std::unique_ptr<tal::TalApplication> app_;
    std::string startFolder_;
};

std::string readText(const std::string &path);
void writeText(const std::string &path, const std::string &text);

} // namespace windows_test
