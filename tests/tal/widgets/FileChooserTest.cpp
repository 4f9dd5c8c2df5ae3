// The file chooser's filter and its open and save checks, driven headless through its name
// field.
#include "WidgetsTestSupport.h"

#include "tal/widgets/SmFileChooser.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <vector>

namespace {

// Collects every path the chooser hands to its apply function during a test; SetUp clears it.
std::vector<QString> g_applied;
// The data value passed with the latest applied path, which is the number given to the chooser's
// constructor.
std::intptr_t g_data = 0;
// A plain function, as setApplyFunction is given here, so it records into the globals above rather
// than capturing anything.
void applied(const QString &path, std::intptr_t data) {
    g_applied.push_back(path);
    g_data = data;
}

class FileChooser : public widgets_test::DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        // Names that differ from .ps only by case, or that hold the suffix's letters without the
        // dot, give the filter something to refuse.
        for (const char *name : {"out.ps", "out.PS", "ps", "run2.ps"}) {
            QFile f(folder.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
        g_applied.clear();
    }
    // Types the name into the chooser's name field and presses Return.
    void choose(tal::SmFileChooser &chooser, const QString &name) {
        // Return in the name field makes the chooser check the typed path as it does a user's
        // entry, notices included.
        auto *field = chooser.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        field->setText(name);
        QTest::keyClick(field, Qt::Key_Return);
    }
    QTemporaryDir folder;
};

} // namespace

TEST_F(FileChooser, ListsDirectoriesAndFilesOfTheSuffix) {
    tal::SmFileChooser chooser;
    chooser.setSuffix(QStringLiteral(".ps"));
    auto listed = [&](const char *name) {
        return chooser.acceptEntry(QFileInfo(folder.filePath(QString::fromLatin1(name))));
    };
    EXPECT_TRUE(listed("out.ps"));
    EXPECT_TRUE(listed("run2.ps"));
    // Directories are listed whatever the suffix, so folders can still be entered.
    EXPECT_TRUE(listed("sub"));
    EXPECT_FALSE(listed("out.PS"));
    EXPECT_FALSE(listed("ps"));
    // An empty suffix lifts the filter, so the upper-case name is listed again.
    chooser.setSuffix(QString());
    EXPECT_TRUE(listed("out.PS"));
}

TEST_F(FileChooser, TheListShowsWhatTheFilterAccepts) {
    tal::SmFileChooser chooser;
    chooser.setSuffix(QStringLiteral(".ps"));
    auto *files = chooser.findChild<QFileSystemModel *>();
    ASSERT_NE(files, nullptr);
    // The spy is attached before setDirectory so the load of this folder cannot be missed.
    QSignalSpy loaded(files, &QFileSystemModel::directoryLoaded);
    chooser.setDirectory(folder.path());
    chooser.open();
    // Other folders may report first; wait for this one.
    auto folderLoaded = [&] {
        for (const QList<QVariant> &args : loaded)
            if (QDir(args.at(0).toString()) == QDir(folder.path()))
                return true;
        return false;
    };
    // Each wait allows ten seconds for another directoryLoaded signal before the test fails.
    while (!folderLoaded())
        ASSERT_TRUE(loaded.wait(10000));
    auto *view = chooser.findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    auto shown = [&] {
        QStringList names;
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            names << view->model()->index(row, 0, root).data().toString();
        names.sort();
        return names;
    };
    EXPECT_EQ(shown(), (QStringList{"out.ps", "run2.ps", "sub"}));
    // The shown rows follow the new suffix at once, without waiting for another load.
    chooser.setSuffix(QString());
    EXPECT_EQ(shown(), (QStringList{"out.PS", "out.ps", "ps", "run2.ps", "sub"}));
}

TEST_F(FileChooser, OpenModeTakesOnlyExistingFiles) {
    // 42 is the data the chooser passes back with each applied path, checked below.
    tal::SmFileChooser chooser(42);
    chooser.setApplyFunction(applied);
    chooser.setDirectory(folder.path());
    chooser.setSaveMode(false);
    chooser.open();
    choose(chooser, folder.filePath(QStringLiteral("missing.ps")));
    ASSERT_EQ(answerer.notices.size(), 1u);
    EXPECT_EQ(answerer.notices[0].text,
              QDir::toNativeSeparators(folder.filePath(QStringLiteral("missing.ps"))) +
                  QStringLiteral(": no such file or directory."));
    EXPECT_TRUE(g_applied.empty());
    // A directory is refused without a notice.
    EXPECT_EQ(chooser.validatePath(folder.filePath(QStringLiteral("sub"))), 0);
    EXPECT_EQ(answerer.notices.size(), 1u);
    choose(chooser, folder.filePath(QStringLiteral("out.ps")));
    ASSERT_EQ(g_applied.size(), 1u);
    EXPECT_EQ(g_applied[0], QDir::toNativeSeparators(folder.filePath(QStringLiteral("out.ps"))));
    EXPECT_EQ(g_data, 42);
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
}

TEST_F(FileChooser, SaveModeChecksNamesForThisPlatform) {
    tal::SmFileChooser chooser(7);
    chooser.setApplyFunction(applied);
    chooser.setSaveMode(true);
    // Names this platform stores: blanks, signs and accented letters included.
    for (const char *name : {"my_file.ps", "run2.ps", "my file.ps", "Résumé-1 (copy).ps"}) {
        // In save mode a name that need not exist is taken at once, so each call reaches the apply
        // function, four in all.
        EXPECT_EQ(chooser.validatePath(folder.filePath(QString::fromUtf8(name))), 1) << name;
    }
    EXPECT_EQ(g_applied.size(), 4u);
    // Typed into the name field: a folder is opened, not taken as the file.
    chooser.setDirectory(folder.path());
    chooser.open();
    choose(chooser, folder.filePath(QStringLiteral("sub")));
    EXPECT_EQ(g_applied.size(), 4u);
    EXPECT_EQ(QDir(chooser.directory()).canonicalPath(),
              QDir(folder.filePath(QStringLiteral("sub"))).canonicalPath());
    EXPECT_EQ(chooser.validatePath(folder.filePath(QStringLiteral("sub"))), 0);
    // A bare name is resolved against the chooser's current folder, which is now sub.
    choose(chooser, QStringLiteral("new plot.ps"));
    ASSERT_EQ(g_applied.size(), 5u);
    EXPECT_EQ(g_applied.back(),
              QDir::toNativeSeparators(folder.filePath(QStringLiteral("sub/new plot.ps"))));
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    // Control characters, empty names and names past the platform's length are refused, and a
    // second refusal reuses the notice.
    EXPECT_EQ(chooser.validatePath(folder.filePath(QStringLiteral("bad\tname.ps"))), 0);
    ASSERT_NE(chooser.notice(), nullptr);
    // The QPointer would go null if the notice were deleted; the next refusal must update this
    // same object.
    QPointer<plat::kit::Notice> first = chooser.notice();
    EXPECT_EQ(first->text(),
              QStringLiteral("invalid character '\\x09' in filename: bad\tname.ps.\n"));
    // Three hundred letters in a single name is past the platform's name length.
    EXPECT_EQ(chooser.validatePath(folder.filePath(QString(300, QLatin1Char('a')))), 0);
    EXPECT_EQ(chooser.notice(), first.data());
    EXPECT_TRUE(first->text().startsWith(QStringLiteral("file name too long")));
    // A trailing slash leaves an empty last name, which is refused.
    EXPECT_EQ(chooser.validatePath(folder.path() + QStringLiteral("/")), 0);
    EXPECT_EQ(g_applied.size(), 5u);
    // A path of any length is fine when each name is.
    QString deep = folder.path();
    // Forty levels of about 26 characters each make a path over a thousand characters long, yet
    // every single name is short.
    for (int i = 0; i < 40; ++i)
        deep += QStringLiteral("/folder_with_a_long_name_%1").arg(i);
    EXPECT_EQ(chooser.validatePath(deep + QStringLiteral("/x.ps")), 1);
}

TEST_F(FileChooser, ResetCallsTheResetFunction) {
    // Statics, because the reset function below is a lambda without captures.
    static int seen = -1;
    static std::intptr_t data = 0;
    tal::SmFileChooser chooser(9);
    // With no reset function set, handleReset still answers 1.
    EXPECT_EQ(chooser.handleReset(), 1);
    chooser.setResetFunction([](int flag, std::intptr_t d) {
        seen = flag;
        data = d;
    });
    chooser.handleReset();
    // The reset function gets flag 0 and the data 9 given to the constructor.
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(data, 9);
}
