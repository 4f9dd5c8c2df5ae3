// Tests of the program-wide dialog helpers: the save-changes check and its answers, finding
// open dialogs, keywords, the file-missing notice, copying files and text helpers.
#include "WidgetsTestSupport.h"

#include "platform/kit/Preferences.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tal;
using widgets_test::DialogFixture;
using widgets_test::EditorDialog;

namespace {

using DirtyCheck = DialogFixture;

EditorDialog *openEditor(int categories, bool modified, const std::string &name) {
    auto *d = new EditorDialog(categories, name);
    d->setWindowTitle(QString::fromStdString(name));
    d->open();
    if (modified)
        asTalTextitem(d->findItem(QStringLiteral("nameText")))->setModified(1);
    return d;
}

// With nothing modified, runDirtyCheck asks no question and returns 0. It closes only the dialogs
// whose category is in the mask, so the basin editor closes and the met editor stays open.
TEST_F(DirtyCheck, NothingModifiedClosesTheDialogsOfTheMaskOnly) {
    // closeDialogsIfNoneModified returns 1 even when no dialog is open at all.
    EXPECT_EQ(closeDialogsIfNoneModified(kCategoryBasin, 1), 1); // none open at all
    auto *basin = openEditor(kCategoryBasin, false, "basinEditor");
    auto *met = openEditor(kCategoryMet, false, "metEditor");
    EXPECT_EQ(runDirtyCheck(kCategoryBasin), 0);
    EXPECT_TRUE(answerer.asked.empty());
    EXPECT_FALSE(basin->isOpen());
    EXPECT_TRUE(met->isOpen());
}

// A modified dialog makes closeDialogsIfNoneModified return 0 and stay open. runDirtyCheck then
// asks one question, named after the basin category, with its three buttons retitled. Answering
// Cancel returns 1, keeps the dialog and saves nothing.
TEST_F(DirtyCheck, ModifiedDialogAsksWithRetitledButtons) {
    auto *basin = openEditor(kCategoryBasin, true, "basinEditor");
    EXPECT_EQ(closeDialogsIfNoneModified(kCategoryBasin, 1), 0);
    EXPECT_TRUE(basin->isOpen());
    // The answerer hands out queued answers one per question, in order, and records every question
    // in asked.
    answerer.answers = {QStringLiteral("Cancel")};
    EXPECT_EQ(runDirtyCheck(kCategoryBasin), 1);
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].name, QStringLiteral("dirtyBasinConfirm"));
    EXPECT_EQ(answerer.asked[0].okTitle, QStringLiteral("Save Changes"));
    EXPECT_EQ(answerer.asked[0].applyTitle, QStringLiteral("Forget Changes"));
    EXPECT_EQ(answerer.asked[0].cancelTitle, QStringLiteral("Cancel"));
    EXPECT_TRUE(basin->isOpen());
    EXPECT_TRUE(project.saved.empty());

    // Project-wide callers say so; the meteorologic model has its own question.
    answerer.answers = {QStringLiteral("Cancel"), QStringLiteral("Cancel")};
    // The basin dialog is still modified, so asking over every category records a second question,
    // at index 1 because asked is never cleared here, with the project-wide label instead of the
    // basin one.
    runDirtyCheck(kCategoryAll);
    EXPECT_EQ(answerer.asked[1].label,
              QStringLiteral("Project has changed.  Save changes before continuing?"));
    // No met dialog is open; flagging the met model itself in modifiedMask is enough to raise a
    // question, and its name is dirtyPrecipConfirm rather than the basin name.
    project.modifiedMask = kCategoryMet; // the model itself, no dialog
    runDirtyCheck(kCategoryMet);
    EXPECT_EQ(answerer.asked[2].name, QStringLiteral("dirtyPrecipConfirm"));
}

// A question over several kinds of model (an import's) names the basin model only when the
// basin model or one of its windows changed; runs alone are a changed project.
TEST_F(DirtyCheck, AQuestionOverSeveralModelsNamesTheBasinModelOnlyWhenItChanged) {
    // The mask spans three model categories, so the label depends on which of them changed.
    const int models = kCategoryBasin | kCategoryMet | kCategoryControl;
    const QString project_ = QStringLiteral("Project has changed.  Save changes before continuing?");
    const QString basin_ = QStringLiteral("The basin model has changed.  Save changes before continuing?");
    // Each case gives the models flagged as modified, whether a modified basin window is open, and
    // the label expected; what names the case for SCOPED_TRACE.
    struct Case {
        const char *what;
        int modelsModified;
        bool basinWindowModified;
        QString label;
    } cases[] = {
        {"runs alone", kCategoryControl, false, project_},
        {"the met model alone", kCategoryMet, false, project_},
        {"the basin model", kCategoryBasin | kCategoryControl, false, basin_},
        {"a basin window", 0, true, basin_},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The modified mask and the asked list are reset on each pass so every question lands at
        // index 0.
        project.modifiedMask = c.modelsModified;
        EditorDialog *window = c.basinWindowModified ? openEditor(kCategoryBasin, true, "basinEditor")
                                                     : nullptr;
        answerer.asked.clear();
        answerer.answers = {QStringLiteral("Cancel")};
        EXPECT_EQ(runDirtyCheck(models), 1);
        ASSERT_EQ(answerer.asked.size(), 1u);
        EXPECT_EQ(answerer.asked[0].label, c.label);
        // The basin window is closed after its case so it does not count as modified in the cases
        // that follow.
        if (window)
            window->close();
    }
}

// Answering Ok applies each modified dialog in the mask, closes every dialog in the mask and saves
// the models in mask order. The gage editor lies outside the mask, so it is neither applied nor
// closed.
TEST_F(DirtyCheck, SaveChangesAppliesClosesAndSavesTheModelsOfTheMask) {
    auto *basin = openEditor(kCategoryBasin, true, "basinEditor");
    auto *control = openEditor(kCategoryControl, false, "controlEditor");
    auto *gage = openEditor(kCategoryGage, true, "gageEditor");
    answerer.answers = {QStringLiteral("Ok")};
    EXPECT_EQ(runDirtyCheck(kCategoryBasin | kCategoryControl), 0);
    EXPECT_EQ(basin->applied, 1);
    EXPECT_EQ(control->applied, 0); // not modified: closed without applying
    EXPECT_FALSE(basin->isOpen());
    EXPECT_FALSE(control->isOpen());
    EXPECT_TRUE(gage->isOpen());
    EXPECT_EQ(project.saved, (std::vector<std::string>{"basin", "control"}));

    project.saved.clear();
    // resolveModifiedDialogs takes the answer directly. Over every category the save is recorded
    // once as "project" rather than model by model.
    EXPECT_EQ(resolveModifiedDialogs(kCategoryAll, QStringLiteral("Ok")), 0);
    EXPECT_EQ(project.saved, (std::vector<std::string>{"project"}));
}

// Both editors are modified basin dialogs. The applyResult of 1 makes the second refuse to apply.
// The first is still applied and closed, the refusing one stays open, nothing is saved, the call
// returns 1, and one notice names the refusing dialog by its title.
TEST_F(DirtyCheck, SaveChangesThatOneDialogRefusesSavesNothingAndSaysWhy) {
    auto *good = openEditor(kCategoryBasin, true, "reachEditor");
    auto *refusing = openEditor(kCategoryBasin, true, "subbasinEditor");
    refusing->applyResult = 1;
    EXPECT_EQ(resolveModifiedDialogs(kCategoryBasin, QStringLiteral("Ok")), 1);
    EXPECT_EQ(good->applied, 1);
    EXPECT_FALSE(good->isOpen());
    EXPECT_TRUE(refusing->isOpen());
    EXPECT_TRUE(project.saved.empty());
    ASSERT_EQ(answerer.notices.size(), 1u);
    EXPECT_EQ(answerer.notices[0].text,
              QStringLiteral("Nothing was saved: the edits in \"subbasinEditor\" could not be applied."));
}

TEST_F(DirtyCheck, AFailedSaveStopsTheCaller) {
    // Saves are attempted in mask order, basin then met. Listing met in failing makes its save
    // fail. The call returns 1 so the caller stops, and both attempts are still recorded.
    project.failing = {"met"};
    EXPECT_EQ(resolveModifiedDialogs(kCategoryBasin | kCategoryMet, QStringLiteral("Ok")), 1);
    EXPECT_EQ(project.saved, (std::vector<std::string>{"basin", "met"}));
}

// The Apply answer forgets changes for the met category only. The basin editor stays open, and so
// does the run manager registered for every category.
TEST_F(DirtyCheck, ForgetChangesClosesOnlyTheDialogsOfTheCategoryAsked) {
    auto *basin = openEditor(kCategoryBasin, true, "basinEditor");
    auto *met = openEditor(kCategoryMet, true, "metEditor");
    auto *all = openEditor(kCategoryAll, true, "runManager");
    // A model is dropped only when its file is missing from project.directory. The temporary
    // directory is empty, so neither file exists, and still only the met model goes.
    QTemporaryDir dir;
    project.directory = dir.path().toStdString();
    project.current = {{ModelKind::Basin, "Basin 1"}, {ModelKind::Met, "Met 1"}};
    project.files = {{{ModelKind::Basin, "Basin 1"}, "Basin_1.basin"},
                     {{ModelKind::Met, "Met 1"}, "Met_1.met"}};
    EXPECT_EQ(resolveModifiedDialogs(kCategoryMet, QStringLiteral("Apply")), 0);
    EXPECT_FALSE(met->isOpen());
    EXPECT_TRUE(basin->isOpen());  // another category's edits are not forgotten
    EXPECT_TRUE(all->isOpen());    // nor those of a dialog of every category
    // Neither file exists: only the model of the category asked is dropped.
    EXPECT_EQ(project.deleted, (std::vector<std::string>{"Met 1"}));
    EXPECT_TRUE(project.saved.empty());
    // An answer that is neither Ok nor Apply, such as "Something", returns 1.
    EXPECT_EQ(resolveModifiedDialogs(kCategoryMet, QStringLiteral("Something")), 1);
}

// Basin_1.basin is written into the folder but Control_1.control is not. Forgetting over both
// categories therefore drops only Control 1, the model never saved to disk.
TEST_F(DirtyCheck, ForgetChangesDropsOnlyModelsThatWereNeverSaved) {
    QTemporaryDir dir;
    // A colon is part of the folder's name, not a drive.
    const std::string folder = dir.path().toStdString() + "/runs:2024";
    // The folder is created first so the basin file can be written into it; the check must still
    // find that file under a path containing a colon.
    std::filesystem::create_directory(folder);
    std::ofstream(folder + "/Basin_1.basin") << "Basin: Basin 1\nEnd:\n";
    project.directory = folder;
    project.current = {{ModelKind::Basin, "Basin 1"}, {ModelKind::Control, "Control 1"}};
    project.files = {{{ModelKind::Basin, "Basin 1"}, "Basin_1.basin"},
                     {{ModelKind::Control, "Control 1"}, "Control_1.control"}};
    EXPECT_EQ(resolveModifiedDialogs(kCategoryBasin | kCategoryControl, QStringLiteral("Apply")), 0);
    EXPECT_EQ(project.deleted, (std::vector<std::string>{"Control 1"}));
}

// findOpenDialog needs the dialog name and the instance key to match exactly. A blank key, or the
// key with a trailing space, finds nothing.
TEST_F(DirtyCheck, FindOpenDialogByNameAndInstanceKey) {
    auto *d = new EditorDialog(kCategoryNone, "textEdDialog", "descriptionText");
    d->open();
    EXPECT_EQ(findOpenDialog("textEdDialog", "descriptionText", 0), d);
    EXPECT_EQ(findOpenDialog("textEdDialog", " ", 0), nullptr);
    EXPECT_EQ(findOpenDialog("textEdDialog", "descriptionText ", 0), nullptr);
    // With 1 as the third argument the lookup returns null. Afterwards the dialog is no longer
    // open, so a repeat lookup with 0 also finds nothing.
    EXPECT_EQ(findOpenDialog("textEdDialog", "descriptionText", 1), nullptr);
    EXPECT_FALSE(d->isOpen());
    EXPECT_EQ(findOpenDialog("textEdDialog", "descriptionText", 0), nullptr);
}

// Loss keywords are read regardless of case, since "G&A" and "g&a" both give 205, and unknown
// element keywords give 0. The two directions are not inverses for every code: 208 has no keyword
// though "SMA" reads as 208, and 307 prints as "KW" while "KW" reads as 300. Codes past the
// tables, such as 308 and 509, print as empty strings.
TEST(Keywords, BothDirections) {
    EXPECT_EQ(elementKindFromKeyword("GRID_SUB"), 9);
    EXPECT_EQ(elementKindFromKeyword("div"), 6);
    EXPECT_EQ(elementKindFromKeyword("xyz"), 0);
    EXPECT_EQ(lossMethodFromKeyword("SMA"), 208);
    EXPECT_EQ(lossMethodKeyword(208), "");
    EXPECT_EQ(lossMethodKeyword(205), "G&A");
    EXPECT_EQ(lossMethodFromKeyword("g&a"), 205);
    EXPECT_EQ(lossMethodFromKeyword("-None-"), 200);
    EXPECT_EQ(transformMethodFromKeyword("KWAVE"), 307);
    EXPECT_EQ(transformMethodKeyword(307), "KW");
    EXPECT_EQ(transformMethodFromKeyword("KW"), 300);
    EXPECT_EQ(transformMethodKeyword(308), "");
    EXPECT_EQ(routeMethodFromKeyword("Mc8"), 506);
    EXPECT_EQ(routeMethodKeyword(508), "KW");
    EXPECT_EQ(routeMethodKeyword(509), "");
    EXPECT_EQ(baseflowMethodFromKeyword("MON"), 403);
    EXPECT_EQ(baseflowMethodFromKeyword("lin"), 400);
    EXPECT_EQ(baseflowMethodKeyword(402), "REC");
}

using Helpers = DialogFixture;

// The name passes through with its % sequences and tags untouched, because the notice uses plain
// text. The notice is titled "Notice" and has no icon. The answerer keeps the QMessageBox so its
// format can be checked.
TEST_F(Helpers, FileMissingNoticeShowsTheNameLiterally) {
    showFileMissingNotice(nullptr, "Basin %s%n <b>1</b>");
    ASSERT_EQ(answerer.notices.size(), 1u);
    EXPECT_EQ(answerer.notices[0].title, QStringLiteral("Notice"));
    EXPECT_EQ(answerer.notices[0].text,
              QStringLiteral("File does not exist for Basin %s%n <b>1</b>."));
    EXPECT_EQ(answerer.notices[0].notice->textFormat(), Qt::PlainText);
    EXPECT_EQ(answerer.notices[0].notice->icon(), QMessageBox::NoIcon);
}

// Gives each test a fresh temporary directory. path builds names inside it, read returns a whole
// file in binary, and entries counts what the directory holds, so a test can prove no stray files
// appeared.
class CopyFile : public ::testing::Test {
protected:
    std::string path(const std::string &name) const {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }
    static std::string read(const std::string &p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(
            std::filesystem::directory_iterator(dir.path().toStdString()),
            std::filesystem::directory_iterator()));
    }
    QTemporaryDir dir;
};

// The 200000-byte file with one differing byte at 12345 shows the whole file is copied, not just a
// prefix. Spaces around the destination are trimmed, so the copy lands in b.dat.
TEST_F(CopyFile, CopiesWholeFilesAndComparesPathsExactly) {
    std::string contents(200000, 'x');
    contents[12345] = 'y';
    std::ofstream(path("a.dat"), std::ios::binary) << contents;
    EXPECT_EQ(talGlobal::copyFile(path("a.dat"), " " + path("b.dat") + " "), 1);
    EXPECT_EQ(read(path("b.dat")), contents);
    // Another case is another file here.
    EXPECT_EQ(talGlobal::copyFile(path("a.dat"), path("A.dat")), 1);
    EXPECT_EQ(read(path("A.dat")), contents);
    // The same path, or the same file by another spelling, is left alone.
    EXPECT_EQ(talGlobal::copyFile(path("a.dat"), path("a.dat")), 1);
    EXPECT_EQ(talGlobal::copyFile(path("a.dat"), dir.path().toStdString() + "/./a.dat"), 1);
    EXPECT_EQ(read(path("a.dat")), contents);
    // The three entries are a.dat, b.dat and A.dat; the self-copies added nothing.
    EXPECT_EQ(entries(), 3u);
}

// Each failing copy returns 0. A folder as source leaves old.dat as it was, a missing source
// creates no new.dat, and a missing destination folder creates nothing. Only old.dat and folder
// remain.
TEST_F(CopyFile, AFailedCopyLeavesNoPartialDestination) {
    std::ofstream(path("old.dat")) << "old contents";
    std::filesystem::create_directory(path("folder"));
    // A source that cannot be read through: the destination stays as it was.
    EXPECT_EQ(talGlobal::copyFile(path("folder"), path("old.dat")), 0);
    EXPECT_EQ(read(path("old.dat")), "old contents");
    EXPECT_EQ(talGlobal::copyFile(path("missing.dat"), path("new.dat")), 0);
    EXPECT_FALSE(std::filesystem::exists(path("new.dat")));
    // A destination folder that does not exist.
    EXPECT_EQ(talGlobal::copyFile(path("old.dat"), path("nowhere/new.dat")), 0);
    EXPECT_EQ(entries(), 2u);
}

// The width is measured from "Precipitation" in the default font. A single word wider than the
// limit stays whole, a run of spaces counts as one break ("Reset  Time Window" at one word's width
// becomes "Reset Time" and "Window"), and blank text yields no lines.
TEST(TextHelpers, WrapTrimReplaceAndShade) {
    QFont font;
    const int word = plat::kit::textWidth(font, QStringLiteral("Precipitation"));
    EXPECT_EQ(wrapTextToWidth("Precipitation", font, word / 2),
              std::vector<std::string>{"Precipitation"});
    EXPECT_EQ(wrapTextToWidth("Reset  Time Window", font, word),
              (std::vector<std::string>{"Reset Time", "Window"}));
    EXPECT_EQ(wrapTextToWidth("Reset Time Window", font, 10 * word),
              std::vector<std::string>{"Reset Time Window"});
    EXPECT_TRUE(wrapTextToWidth("   ", font, word).empty());

    EXPECT_EQ(toTrimmedString(QStringLiteral("  Basin 1 \t")), "Basin 1");
    // A 3000-character string comes back whole, so trimming imposes no length limit.
    EXPECT_EQ(toTrimmedString(QString(3000, QLatin1Char('a'))).size(), 3000u);

    // The item is read-only; the replace still edits its text, returns 1 and leaves it read-only.
    // A search that finds nothing returns 0 and leaves the text unchanged.
    QLineEdit item(QStringLiteral("Reach-1 to Junction-1"));
    item.setReadOnly(true);
    EXPECT_EQ(findAndReplaceInTextItem(&item, "Junction-1", "Sink-2"), 1);
    EXPECT_EQ(item.text(), QStringLiteral("Reach-1 to Sink-2"));
    EXPECT_TRUE(item.isReadOnly());
    EXPECT_EQ(findAndReplaceInTextItem(&item, "Junction-1", "x"), 0);
    EXPECT_EQ(item.text(), QStringLiteral("Reach-1 to Sink-2"));
    // replaceInTextItem with 0 as the last argument also returns 1 and replaces the first part,
    // "Reach".
    EXPECT_EQ(replaceInTextItem(&item, "Reach", "Source", 0), 1);
    EXPECT_EQ(item.text(), QStringLiteral("Source-1 to Sink-2"));

    // 0.9375 x 0.75 of white's lightness: the light grey of table cells.
    EXPECT_NEAR(shadedColor(0.9375).lightnessF(), 0.703125, 1e-3);
    EXPECT_EQ(shadedColor(0.9375).saturation(), 0);
    // Factors above 1 clamp to white and factors below 0 clamp to black; a saturation of 0 means
    // every shade is a grey.
    EXPECT_EQ(shadedColor(2.0).rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(shadedColor(-1.0).rgb(), QColor(Qt::black).rgb());
}

// Recent projects are read from Project1 to Project3, and "-None-" entries are skipped, so the
// list holds Tenk and Castro. registerPreferenceDefaults leaves LossMethod as "-None-".
TEST(Application, RecentProjectsFromThePreferences) {
    auto &app = widgets_test::application();
    plat::kit::setPreference(QStringLiteral("Project1"), QStringLiteral("Tenk"));
    plat::kit::setPreference(QStringLiteral("Project2"), QStringLiteral("-None-"));
    plat::kit::setPreference(QStringLiteral("Project3"), QStringLiteral("Castro"));
    tal::registerPreferenceDefaults();
    app.readRecentProjects(true);
    EXPECT_EQ(app.recentProjects(), (std::vector<std::string>{"Tenk", "Castro"}));
    EXPECT_EQ(plat::kit::preference(QStringLiteral("LossMethod")), QStringLiteral("-None-"));
    // Adding an existing project with 0 moves it to the front; with 1 the project is removed from
    // the list.
    app.addRecentProject("Castro", 0);
    EXPECT_EQ(app.recentProjects(), (std::vector<std::string>{"Castro", "Tenk"}));
    app.addRecentProject("Tenk", 1);
    EXPECT_EQ(app.recentProjects(), std::vector<std::string>{"Castro"});
}

} // namespace
