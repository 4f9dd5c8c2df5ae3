// The shared window test pieces.
#include "WindowsTestSupport.h"

#include "tal/widgets/TalNotice.h"
#include "tal/widgets/talGlobal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace windows_test {

namespace fs = std::filesystem;

// Records what the confirmation showed: its name, title, the Ok, Apply and Cancel button titles,
// every label with text, and whether the Ok and Cancel buttons were enabled. It then replies with
// the next queued answer. A button that is not found leaves its enabled flag at its default of
// true.
QString Answerer::answerConfirmation(plat::kit::ConfirmDialog &c) {
    Asked a;
    a.name = c.name();
    a.title = c.windowTitle();
    a.okTitle = c.buttonTitle(QStringLiteral("Ok"));
    a.applyTitle = c.buttonTitle(QStringLiteral("Apply"));
    a.cancelTitle = c.buttonTitle(QStringLiteral("Cancel"));
    for (QLabel *l : c.findChildren<QLabel *>())
        if (!l->text().isEmpty())
            a.labels << l->text();
    if (auto *b = c.findChild<QAbstractButton *>(QStringLiteral("Ok")))
        a.okEnabled = b->isEnabled();
    if (auto *b = c.findChild<QAbstractButton *>(QStringLiteral("Cancel")))
        a.cancelEnabled = b->isEnabled();
    asked.push_back(a);
    // takeFirst uses up the answers in order. For example, answers {"Apply", "Ok"} give Apply to
    // the first question, Ok to the second and Cancel to the third and every later one, so a
    // question the test did not plan for cancels.
    return answers.isEmpty() ? QStringLiteral("Cancel") : answers.takeFirst();
}

void Answerer::noticeOpened(plat::kit::Notice &notice) {
    // The QPointer in Seen goes null once the notice is destroyed, so a test can tell whether a
    // notice it heard about is still open.
    notices.push_back({notice.objectName(), notice.windowTitle(), notice.text(), &notice});
}

EditsDialog::EditsDialog(int categories, const char *name) {
    loadInit(QStringLiteral("MiscDictionary"), QStringLiteral("textViewDialog"));
    setObjectName(QString::fromUtf8(name));
    setCategoryFlags(categories);
}

std::string readText(const std::string &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const std::string &path, const std::string &text) {
    std::ofstream out(path);
    out << text;
}

void ProgramFixture::SetUp() {
    char buffer[4096];
    // getcwd returns null when the path does not fit the buffer. "/" is kept in that case so
    // TearDown still has a folder to change back to.
    startFolder_ = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
    std::string pattern = (fs::temp_directory_path() / "tal-windows-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so pattern becomes the new folder's path. On
    // failure the ASSERT returns from SetUp before home_ is set.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    // Each test gets its own copy of the examples, so anything a test edits or saves stays out of
    // EXAMPLES_DIR.
    fs::copy(EXAMPLES_DIR, home_, fs::copy_options::recursive);
    project_ = home_ + "/CedarCreek/CedarCreek.tal";
    setenv("TALPROJHOME", home_.c_str(), 1);
    // Set before any window is started, so every confirmation and notice in the test goes to this
    // answerer; TearDown removes it.
    plat::kit::setAnswerer(&answerer);
}

void ProgramFixture::start(const std::string &projectFile, int splash) {
    tal::registerPreferenceDefaults();
    app_ = std::make_unique<tal::TalApplication>();
    app_->setProjectFile(projectFile);
    app_->startup(splash);
    app_->setNoSave(0);
}

tal::TalMainDialog *ProgramFixture::main() const {
    return app_ ? dynamic_cast<tal::TalMainDialog *>(app_->mainWindow()) : nullptr;
}

QAction *ProgramFixture::action(const QString &name) const {
    return main() ? main()->findChild<QAction *>(name) : nullptr;
}

void ProgramFixture::trigger(const QString &name) {
    QAction *a = action(name);
    // ASSERT_* in a void helper returns only from trigger, not from the calling test, so the test
    // carries on after a missing or disabled action is reported.
    ASSERT_NE(a, nullptr) << name.toStdString();
    ASSERT_TRUE(a->isEnabled()) << name.toStdString();
    a->trigger();
}

tal::QorDialog *ProgramFixture::openDialog(const char *name, const char *key) const {
    // A dialog matches only when both its object name and its instance key match; the key defaults
    // to " ".
    for (tal::QorDialog *d : tal::QorDialog::openDialogs())
        if (d->objectName() == QString::fromUtf8(name) && d->instanceKey() == key)
            return d;
    return nullptr;
}

void ProgramFixture::TearDown() {
    for (tal::QorDialog *d : tal::QorDialog::allDialogs())
        d->deleteLater();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<tal::TalNotice *>(w))
            w->deleteLater();
    // The deleteLater calls above only post deletions. This pass runs them while the application
    // still exists, and the pass after reset handles whatever is still pending.
    plat::kit::processEvents();
    app_.reset();
    plat::kit::processEvents();
    plat::kit::setAnswerer(nullptr);
    unsetenv("TALPROJHOME");
    (void)::chdir(startFolder_.c_str());
    // The error_code overload keeps remove_all from throwing, so a failed cleanup does not fail
    // the test.
    std::error_code ignored;
    fs::remove_all(home_, ignored);
}

} // namespace windows_test
