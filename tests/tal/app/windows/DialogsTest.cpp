// The windows of the start and of the Options, View and Help menus: the splash, the project
// attributes, the message logs and the About box; the projects home the program falls back to.
#include "WindowsTestSupport.h"

#include "platform/draw/Agx.h"
#include "tal/app/MessageLogWindow.h"
#include "tal/app/SplashWindow.h"
#include "tal/app/TalProjAttributesDialog.h"
#include "tal/core/Messages.h"
#include "tal/core/SeriesNames.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/ProgramVersion.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/SmFileChooser.h"
#include "tal/widgets/TalPrinter.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>

#include <filesystem>
#include <map>

using namespace tal;

namespace {

namespace fs = std::filesystem;

using Dialogs = windows_test::ProgramFixture;

// Reads the shown value of the item with the given name; an item that has no value reads as an
// empty string, so a wrong item fails on a text comparison.
QString value(QorDialog *d, const char *item) {
    return QorDialog::itemValue(d->findItem(QString::fromUtf8(item))).value_or(QString());
}

// Picks the entry whose data is item in the named option menu. A failed ASSERT here returns only
// from this helper, so the calling test goes on and fails later on what the pick should have
// changed.
void choose(QorDialog *d, const char *menu, const char *item) {
    auto *m = qobject_cast<TalControlOptionMenu *>(d->findItem(QString::fromUtf8(menu)));
    ASSERT_NE(m, nullptr) << menu;
    const int index = m->findData(QString::fromUtf8(item));
    ASSERT_GE(index, 0) << item;
    m->setCurrentIndex(index);
    // setCurrentIndex alone is a change made by the program; emitting activated as well runs
    // whatever handlers a user's pick would run, which is what marks the dialog changed and
    // updates its other items.
    emit m->activated(index);
}

// Clicks the named button, which runs its clicked handlers before returning; as in choose, a
// failed lookup ends only this helper.
void press(QorDialog *d, const char *button) {
    auto *b = qobject_cast<QAbstractButton *>(d->findItem(QString::fromUtf8(button)));
    ASSERT_NE(b, nullptr) << button;
    b->click();
}

TEST_F(Dialogs, SplashOpensTheMainWindowOnce) {
    // The second argument starts with the splash, so the main window stays closed until the splash
    // expires.
    start(project_, 1);
    SplashWindow *splash = nullptr;
    for (QorDialog *d : QorDialog::openDialogs())
        if (auto *s = qobject_cast<SplashWindow *>(d))
            splash = s;
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(value(splash, "VersionLabel"), QStringLiteral("Version: 1.0.0"));
    // The splash takes input alone while it shows; the main window is not open yet.
    EXPECT_TRUE(plat::kit::isWindowBlocked(splash));
    EXPECT_FALSE(main()->isOpen());

    // Two timers were posted (the splash was drawn twice); the first ends the splash.
    QPointer<SplashWindow> alive(splash);
    // Each SplashTimer stands for a timer the splash posted; deliver hands it to the splash.
    SplashTimer first(splash), second(splash);
    // Delivery reports 1 both when it finds the splash and, as the second delivery shows, when it
    // finds none.
    EXPECT_EQ(first.deliver(), 1);
    EXPECT_TRUE(main()->isOpen());
    EXPECT_FALSE(splash->isOpen());
    plat::kit::processEvents();
    // QPointer turns null when the object is destroyed, so alive shows the splash is gone; splash
    // itself must not be read after this point.
    EXPECT_TRUE(alive.isNull()) << "the splash is destroyed once it has expired";
    // The later timer finds no splash and does nothing.
    main()->hide();
    EXPECT_EQ(second.deliver(), 1);
    EXPECT_FALSE(main()->isVisible());
}

TEST_F(Dialogs, SplashExpiresOnceWhileItStillExists) {
    start(project_, 1);
    SplashWindow *splash = nullptr;
    for (QorDialog *d : QorDialog::openDialogs())
        if (auto *s = qobject_cast<SplashWindow *>(d))
            splash = s;
    ASSERT_NE(splash, nullptr);
    int expiries = 0;
    // The expiry action is replaced by a counter, so two deliveries while the splash exists can be
    // counted: the second must not run it again.
    splash->setExpiry([&](SplashWindow *) { ++expiries; });
    SplashTimer a(splash), b(splash);
    a.deliver();
    b.deliver();
    EXPECT_EQ(expiries, 1);
}

TEST_F(Dialogs, VersionTexts) {
    // With no arguments the texts use the program's own version; with a tag, it follows the
    // version after a space, and the full text adds the date in parentheses after both.
    EXPECT_EQ(shortVersionText(), "1.0.0");
    EXPECT_EQ(fullVersionText(), "1.0.0 (13 Dec 2026)");
    EXPECT_EQ(shortVersionText("1.0.0", "beta"), "1.0.0 beta");
    EXPECT_EQ(fullVersionText("1.0.0", "beta", "1 Jan 2027"), "1.0.0 beta (1 Jan 2027)");
}

TEST_F(Dialogs, AboutBoxFromTheHelpMenu) {
    start(project_);
    trigger(QStringLiteral("aboutTAL"));
    QorDialog *about = openDialog("AboutBox");
    ASSERT_NE(about, nullptr);
    // The version line is a QLabel nested inside the box's Container item, not an item of its own.
    auto *version = about->findItem(QStringLiteral("Container"))->findChild<QLabel *>(
        QStringLiteral("VersionText"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(),
              QStringLiteral("QOR Runoff Workbench\nVersion: 1.0.0 (13 Dec 2026) Build 1"));
    // Choosing About again must bring back the same box rather than open a second one, so the
    // count by object name stays 1.
    trigger(QStringLiteral("aboutTAL"));
    int boxes = 0;
    for (QorDialog *d : QorDialog::openDialogs())
        boxes += d->objectName() == QLatin1String("AboutBox");
    EXPECT_EQ(boxes, 1);
}

TEST_F(Dialogs, ProjectAttributesRefuseGriddedLossWithoutModClark) {
    start(project_);
    Project *p = app_->projectManager()->currentProject();
    DefaultAttributes defaults = p->defaultAttributes();
    // A precipitation code that no menu item lists, set before the dialog opens so the dialog
    // reads it; the end of the test checks that OK keeps it as it was.
    defaults.precipCode = 508;
    p->setDefaultAttributes(defaults);
    trigger(QStringLiteral("optionsDefaultMenu"));
    QorDialog *d = openDialog("talProjectAttribDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(value(d, "talProjAttributesProjectTxt"), QStringLiteral("CedarCreek"));
    // The project's precipitation default that no item lists shows as the item marked other.
    auto *precip = qobject_cast<TalControlOptionMenu *>(d->findItem(QStringLiteral("precipitationOptionsMenu")));
    EXPECT_EQ(precip->currentData().toString(), QStringLiteral("metDefaultsUserGageWeights"));
    EXPECT_FALSE(d->isModified());

    choose(d, "talProjectAttribLossCombo", "talProjAttribLossGriddedSCSMenuItem");
    choose(d, "talProjectAttribTransformCombo", "talProjAttribTransformClarkMenuItem");
    press(d, "talProjectAttribOkButton");
    // Guards back(): reading the last notice of an empty list would be undefined.
    ASSERT_FALSE(answerer.notices.empty());
    EXPECT_EQ(answerer.notices.back().title, QStringLiteral("TAL * Information"));
    EXPECT_EQ(answerer.notices.back().text,
              QStringLiteral("Modified Clark transform method must be selected\nwhen a gridded "
                             "loss method is selected."));
    // The refusal leaves the dialog open with its edits, so only the transform needs changing for
    // the next OK.
    EXPECT_TRUE(d->isOpen());

    choose(d, "talProjectAttribTransformCombo", "talProjAttribTransformModClarkMenuItem");
    press(d, "talProjectAttribOkButton");
    EXPECT_FALSE(d->isOpen());
    // The codes stored are the ones the dialog assigns to the chosen loss and transform items.
    EXPECT_EQ(p->defaultAttributes().lossCode, 207);
    EXPECT_EQ(p->defaultAttributes().precipCode, 508);
    EXPECT_EQ(p->defaultAttributes().transformCode, 306);
}

TEST_F(Dialogs, ProjectAttributesSaveToDiskAndProjectListDefaults) {
    start(project_);
    ProjectManager *projects = app_->projectManager();
    const int listLoss = projects->defaults().lossCode;
    // The current save-to-disk setting; the check is set to its opposite so the change is visible
    // whichever value the program starts with.
    const int flag = app_->saveToDisk();
    trigger(QStringLiteral("optionsDefaultMenu"));
    QorDialog *d = openDialog("talProjectAttribDialog");
    ASSERT_NE(d, nullptr);
    QorDialog::setItemValue(d->findItem(QStringLiteral("saveProjectToDiskCheck")), flag ? "0" : "1");
    EXPECT_TRUE(d->isModified());
    choose(d, "talProjectAttribLossCombo", "talProjAttribLossSCSMenuItem");
    press(d, "talProjectAttribOkButton");
    // Example: flag 1 writes "0" into the check, and after OK saveToDisk reads 0.
    EXPECT_EQ(app_->saveToDisk(), flag ? 0 : 1);
    // The apply check was off: new projects keep their defaults.
    EXPECT_EQ(projects->defaults().lossCode, listLoss);

    trigger(QStringLiteral("optionsDefaultMenu"));
    d = openDialog("talProjectAttribDialog");
    ASSERT_NE(d, nullptr);
    choose(d, "talProjectAttribLossCombo", "talProjAttribLossGAMenuItem");
    // With the apply check on, OK also writes the chosen loss into the project list's defaults and
    // marks that list modified.
    QorDialog::setItemValue(d->findItem(QStringLiteral("talProjectAttribApplyCheck")), "1");
    press(d, "talProjectAttribOkButton");
    EXPECT_EQ(projects->defaults().lossCode, 205);
    EXPECT_TRUE(projects->isModified());
}

// The window's own close: "Save Changes" applies, "Forget Changes" drops, "Cancel" keeps the
// dialog open with its edits.
TEST_F(Dialogs, ProjectAttributesCloseAsksAndActsOnEachAnswer) {
    start(project_);
    Project *p = app_->projectManager()->currentProject();
    const int loss = p->defaultAttributes().lossCode;
    // One close per case: the answer given, whether the dialog stays open, and the project's loss
    // code afterwards.
    struct Case {
        const char *answer;
        bool stillOpen;
        int lossAfter;
    };
    // "Apply" answers the button titled Forget Changes and "Ok" the one titled Save Changes, so
    // only the Ok case stores the chosen loss.
    for (const Case &c : {Case{"Cancel", true, loss}, Case{"Apply", false, loss},
                          Case{"Ok", false, 206}}) {
        SCOPED_TRACE(c.answer);
        // After Cancel the dialog is still open and is found directly; after the other answers it
        // was closed and is reopened from the Options menu.
        QorDialog *d = openDialog("talProjectAttribDialog");
        if (!d) {
            trigger(QStringLiteral("optionsDefaultMenu"));
            d = openDialog("talProjectAttribDialog");
        }
        ASSERT_NE(d, nullptr);
        choose(d, "talProjectAttribLossCombo", "talProjAttribLossDCMenuItem");
        // Cleared each round so the size check counts only the question of this close.
        answerer.asked.clear();
        answerer.answers = {QString::fromUtf8(c.answer)};
        qobject_cast<TalProjAttributesDialog *>(d)->closeCommand(); // the window's close
        ASSERT_EQ(answerer.asked.size(), 1u);
        EXPECT_EQ(answerer.asked[0].title, QStringLiteral("Project Attributes"));
        EXPECT_EQ(answerer.asked[0].okTitle, QStringLiteral("Save Changes"));
        EXPECT_EQ(answerer.asked[0].applyTitle, QStringLiteral("Forget Changes"));
        EXPECT_EQ(d->isOpen(), c.stillOpen);
        EXPECT_EQ(p->defaultAttributes().lossCode, c.lossAfter);
        plat::kit::processEvents();
    }
}

TEST_F(Dialogs, ProjectLogShowsTheLogFreshEachTime) {
    start(project_);
    Project *p = app_->projectManager()->currentProject();
    // The project's log is flushed before the file is overwritten, so the text written next is
    // what the window reads.
    p->flushLog();
    std::string text;
    // Odd lines start with three spaces, even ones with a tab, and each is followed by an empty
    // line: 18 lines of text of which 9 hold words, all 9 kept once stripped.
    for (int i = 1; i <= 9; ++i)
        text += (i % 2 ? "   " : "\t") + std::string("line ") + std::to_string(i) + "\n\n";
    windows_test::writeText(p->logFilePath(), text);
    trigger(QStringLiteral("viewProjectLog"));
    auto *log = qobject_cast<MessageLogWindow *>(openDialog("errorMessageDialog", "projectLog"));
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->title(), "TAL * Message Log for CedarCreek");
    auto *view = qobject_cast<QPlainTextEdit *>(log->findItem(QStringLiteral("errorProcessorText")));
    ASSERT_NE(view, nullptr);
    // Leading blanks and tabs and blank lines go; nine lines get a vertical scroll bar.
    EXPECT_TRUE(view->toPlainText().startsWith(QStringLiteral("line 1\nline 2\n")));
    EXPECT_EQ(log->lines().size(), 9u);
    // Nine short lines scroll only vertically; the single 40-character line written below flips
    // both policies, so the window sets them from the text each time it opens.
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    windows_test::writeText(p->logFilePath(), std::string(40, 'x') + "\n");
    trigger(QStringLiteral("viewProjectLog"));
    plat::kit::processEvents();
    // The window is looked up again after Project Log is chosen a second time, so the checks read
    // the rewritten file.
    log = qobject_cast<MessageLogWindow *>(openDialog("errorMessageDialog", "projectLog"));
    ASSERT_NE(log, nullptr);
    view = qobject_cast<QPlainTextEdit *>(log->findItem(QStringLiteral("errorProcessorText")));
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

TEST_F(Dialogs, EmptyAndMissingLogFiles) {
    start(project_);
    const std::string empty = home_ + "/empty.log";
    windows_test::writeText(empty, "\n  \n");
    // A file holding only blank lines shows the no-messages line, while a file that does not exist
    // shows nothing at all.
    for (const auto &[file, shown] : {std::pair<std::string, QString>{empty, QStringLiteral("No messages produced.\n")},
                                      std::pair<std::string, QString>{home_ + "/none.log", QString()}}) {
        auto *log = new MessageLogWindow;
        log->setLogFileName(file);
        log->open();
        auto *view = qobject_cast<QPlainTextEdit *>(log->findItem(QStringLiteral("errorProcessorText")));
        EXPECT_EQ(view->toPlainText(), shown);
        log->close();
    }
}

TEST_F(Dialogs, LogPrintsThroughThePrintJob) {
    start(project_);
    const std::string file = home_ + "/printed.pdf";
    // The shared printer chooser is set to print into a PDF file at the given path before Print is
    // pressed.
    auto *chooser = PrinterChooser::instance();
    chooser->command("File");
    chooser->command("PDF");
    chooser->setFileName(file);
    auto *log = new MessageLogWindow;
    log->setLogFileName(home_ + "/CedarCreek/CedarCreek.tal");
    log->open();
    press(log, "talPrint");
    // Print asks where in the print dialog, with the chooser's settings; its OK prints.
    PrinterChooserWindow *dialog = chooser->window();
    ASSERT_TRUE(dialog->isVisible());
    // The file must not exist yet, so its size and header below prove that the dialog's OK wrote
    // it.
    ASSERT_TRUE(fs::exists(file) == false);
    dialog->commandSpace()->issue(QStringLiteral("Ok"));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(log->printError(), "");
    EXPECT_GT(fs::file_size(file), 0u);
    // A PDF file begins with the bytes %PDF-.
    EXPECT_EQ(windows_test::readText(file).substr(0, 5), "%PDF-");
    log->close();
    // Deleted at the end so its file settings don't carry past this test.
    delete PrinterChooser::instance();
}

// A log longer than a page goes on as many pages as it needs: every line printed once, each
// inside the printable area of letter paper (279.4 mm high, margins of half an inch).
TEST_F(Dialogs, LogPrintsEveryLineOnAsManyPagesAsItNeeds) {
    start(project_);
    std::string text;
    constexpr int kLines = 300; // more than a page holds even in 2 mm lines (254 / 2 = 127)
    for (int i = 1; i <= kLines; ++i)
        text += "entry " + std::to_string(i) + "\n";
    windows_test::writeText(home_ + "/long.log", text);
    auto *chooser = PrinterChooser::instance();
    chooser->command("File");
    chooser->command("PDF");
    chooser->setFileName(home_ + "/long.pdf");
    auto *log = new MessageLogWindow;
    log->setLogFileName(home_ + "/long.log");
    log->open();
    press(log, "talPrint");
    // Print asks where first; the dialog's OK prints.
    PrinterChooserWindow *dialog = chooser->window();
    ASSERT_TRUE(dialog->isVisible());
    // Recording spans only the OK, so the calls read below are the drawing of this print alone.
    plat::agx::startRecording();
    dialog->commandSpace()->issue(QStringLiteral("Ok"));
    plat::agx::stopRecording();
    EXPECT_EQ(log->printError(), "");
    std::map<std::string, int> drawn;
    // The first page needs no XuPageNew call, so the count starts at 1 and each XuPageNew adds
    // one.
    int pages = 1;
    const std::string draw = "XuTextDraw(\"";
    for (const std::string &call : plat::agx::recordedCalls()) {
        // rfind with position 0 matches only at the start of the string, so this is a prefix test.
        if (call.rfind("XuPageNew", 0) == 0)
            ++pages;
        if (call.rfind(draw, 0) != 0)
            continue;
        // The drawn text runs from after the opening quote to the closing quote followed by a
        // comma and space.
        const std::size_t end = call.find("\", ", draw.size());
        ASSERT_NE(end, std::string::npos) << call;
        ++drawn[call.substr(draw.size(), end - draw.size())];
        // Skips the x after the text and reads the next number; for a call recorded as
        // XuTextDraw("entry 7", 12.7, 40.5, ...) the text is entry 7 and y is 40.5, stod stopping
        // at the next comma.
        const double y = std::stod(call.substr(call.find(", ", end + 3) + 2));
        // Half an inch is 12.7 mm, so y must lie between 12.7 and 266.7; the 1e-9 allows for
        // rounding.
        EXPECT_GE(y, 12.7 - 1e-9) << call;
        EXPECT_LE(y, 279.4 - 12.7 + 1e-9) << call;
    }
    plat::agx::clearRecordedCalls();
    // 300 different texts, each drawn once, show that no line is lost or repeated at a page break.
    EXPECT_EQ(drawn.size(), static_cast<std::size_t>(kLines));
    for (int i = 1; i <= kLines; ++i)
        EXPECT_EQ(drawn["entry " + std::to_string(i)], 1) << i;
    // At most 127 lines fit on a page, so 300 lines need at least three pages.
    EXPECT_GE(pages, 3);
    log->close();
    delete PrinterChooser::instance();
}

TEST_F(Dialogs, DescriptionButtonsOpenTheEditorAndTheViewer) {
    start(project_);
    press(main(), "talMainDescContinButton");
    QorDialog *editor = openDialog("textEdDialog", "talMainDescriptionText");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(value(editor, "leftLabel"), QStringLiteral("Project Description :"));
    EXPECT_EQ(value(editor, "textEdTextItem"),
              QStringLiteral("A small made-up watershed above Cedar Lake, for trying the program"));

    press(main(), "talMainComponentDescContinButton");
    QorDialog *viewer = openDialog("textViewDialog", "talMainComponentDescText");
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(value(viewer, "leftLabel"), QStringLiteral("Basin Model Description :"));
    EXPECT_EQ(value(viewer, "textViewTextItem"),
              QStringLiteral("Four subbasins above Cedar Lake, each with its own loss method"));
}

TEST_F(Dialogs, NoticesOfTheMessageFacility) {
    start(project_);
    const std::size_t before = answerer.notices.size();
    postMessage("Gage file is missing.", kSeverityError, kMessageNotice);
    postMessage("Gage file is missing.", kSeverityError, kMessageNotice);
    // The same text posted while its notice is still open shows only once.
    ASSERT_EQ(answerer.notices.size(), before + 1);
    EXPECT_EQ(answerer.notices.back().title, QStringLiteral("TAL * Critical Error"));
    EXPECT_EQ(answerer.notices.back().name, QStringLiteral("CriticalNotice"));
    postMessage("Check the gage.", kSeverityWarning, kMessageNotice);
    EXPECT_EQ(answerer.notices.back().title, QStringLiteral("TAL * Warning"));
    // Once the first is closed, the same text shows again.
    answerer.notices[before].notice->close();
    plat::kit::processEvents();
    postMessage("Gage file is missing.", kSeverityError, kMessageNotice);
    EXPECT_EQ(answerer.notices.size(), before + 3);
}

TEST_F(Dialogs, ProjectsHomeFallbackKeepsPathAndTextTheSame) {
    // A projects home below a file cannot be made: the program falls back to the root folder,
    // and the text that names the projects home says the same.
    const std::string file = home_ + "/plain";
    windows_test::writeText(file, "x");
    // Points the projects home below a plain file, where no folder can be made; the last argument
    // replaces any value already set.
    setenv("TALPROJHOME", (file + "/projects").c_str(), 1);
    TalApplication app;
    // The path, its text and the free function's answer all fall back to the root folder.
    EXPECT_EQ(app.projectsHome(), "/");
    EXPECT_EQ(app.projectsHomeText(), "/");
    EXPECT_EQ(projectsHomeDirectory(), "/");
}

} // namespace
