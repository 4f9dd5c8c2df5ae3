// Printing settings and the print job: PostScript rendered by Ghostscript, EPS and PDF files,
// and the print command run without a shell.
#include "WidgetsTestSupport.h"

#include "platform/draw/Agx.h"
#include "platform/kit/Preferences.h"
#include "tal/widgets/SmFileChooser.h"
#include "tal/widgets/TalPrinter.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

// One page: a filled black rectangle over the printable area's lower-left quarter.
class BoxPrinter : public tal::QorPrinter {
protected:
    // Records the setting it was called with, then asks for the printable area in millimetres and
    // draws a box from its lower-left corner over half its width and half its height.
    void printPages(int setting) override {
        seenSetting = setting;
        double x, y, w, h;
        printableAreaMm(&x, &y, &w, &h);
        plat::agx::XuRectangleDraw(x, y, x + w / 2, y + h / 2, 32, 0, 0);
    }

public:
    // Stays -1 unless print() reached printPages.
    int seenSetting = -1;
};

// A layout that stops halfway: canceled by the user, or failing.
class StoppingPrinter : public tal::QorPrinter {
public:
    // cancel chooses how printPages stops: true throws PrintingCanceled, false throws a
    // runtime_error.
    explicit StoppingPrinter(bool cancel) : cancel_(cancel) {}

protected:
    void printPages(int) override {
        // The drawing comes before the throw, so the job has output under way when it stops.
        plat::agx::XuRectangleDraw(20, 20, 40, 40, 32, 0, 0);
        if (cancel_)
            throw tal::PrintingCanceled{};
        throw std::runtime_error("the summary table is gone");
    }

private:
    bool cancel_;
};

// The chooser is one shared instance; deleting it lets the next instance() start from the
// defaults.
void dropChooser() {
    if (tal::PrinterChooser::exists())
        delete tal::PrinterChooser::instance();
}

class Printing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Each test starts from a new chooser with default settings.
        dropChooser();
    }
    void TearDown() override {
        dropChooser();
        // The print command is a stored preference, so it is emptied to keep it from reaching the
        // next test.
        plat::kit::setPreference(QStringLiteral("printcmd"), QString());
    }
    QByteArray read(const QString &path) {
        QFile f(path);
        // An unreadable file reads as empty, so the comparisons fail instead of the test stopping.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir folder;
};

} // namespace

TEST_F(Printing, ChooserStartsFromTheDefaultsEveryTime) {
    tal::PrinterChooser *chooser = tal::PrinterChooser::instance();
    // 36 points is half an inch on each side.
    EXPECT_EQ(chooser->margins(), (std::array<int, 4>{36, 36, 36, 36}));
    EXPECT_EQ(chooser->outputMode(), 0);
    EXPECT_EQ(chooser->paperSize(), 4);
    EXPECT_EQ(chooser->orientation(), 5);
    EXPECT_TRUE(chooser->itemEnabled("PrinterNameText"));
    EXPECT_FALSE(chooser->itemEnabled("SelectFile"));
    // Output to a file greys out the printer's command field and ungreys the file name.
    chooser->command("File");
    EXPECT_FALSE(chooser->itemEnabled("PrinterNameText"));
    EXPECT_TRUE(chooser->itemEnabled("FileNameText"));
    // EPS shows the Size page; CGM brings back the Letter page.
    EXPECT_EQ(chooser->command("EPS"), 1);
    EXPECT_EQ(chooser->sizePage(), "Size");
    chooser->command("CGM");
    EXPECT_EQ(chooser->sizePage(), "Letter");
    chooser->command("Landscape");
    EXPECT_EQ(chooser->orientationPage(), "Landscape");

    // Margins: inches in the dialog, points inside (truncated), 16 bits at most.
    std::string left = "1.00", right = "0.251", top = "abc", bottom = "";
    // 1.00 inch is 72 points, 0.251 inch is 18.07 points truncated to 18, and the unreadable and
    // empty texts are rewritten to 0.5 and taken as 36 points.
    EXPECT_TRUE(chooser->setMarginTexts(left, right, top, bottom));
    EXPECT_EQ(chooser->margins(), (std::array<int, 4>{72, 36, 18, 36}));
    EXPECT_EQ(top, "0.5");
    EXPECT_EQ(bottom, "0.5");
    EXPECT_EQ(left, "1.00");
    // marginText turns points back into inches with two decimals: 36 becomes 0.50.
    EXPECT_EQ(tal::PrinterChooser::marginText(36), "0.50");
    // A margin past the 16-bit range refuses all four, with the reason.
    std::string why;
    // 1e9 and 455.2 inches give more points than 16 signed bits hold (455.2 * 72 = 32774.4, past
    // 32767), and -0.5 is below zero; each refusal keeps all four old margins and names the top
    // margin.
    for (const char *far : {"1e9", "455.2", "-0.5"}) {
        std::string l = "2", r = "2", t = far, b = "2";
        EXPECT_FALSE(chooser->setMarginTexts(l, r, t, b, &why)) << far;
        EXPECT_NE(why.find("top margin"), std::string::npos);
        EXPECT_EQ(chooser->margins(), (std::array<int, 4>{72, 36, 18, 36}));
    }
    std::string l = "455", r = "0", t = "0", b = "0";
    EXPECT_TRUE(chooser->setMarginTexts(l, r, t, b));
    // 455 inches is 455 * 72 = 32760 points, just inside the range.
    EXPECT_EQ(chooser->margins()[0], 32760);
    // setMargins takes points directly and refuses the same way: 40000 is too large and -1 too
    // small, and the margins stay as they were.
    EXPECT_FALSE(chooser->setMargins(0, 0, 40000, 0, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(chooser->setMargins(-1, 0, 0, 0));
    EXPECT_EQ(chooser->margins()[0], 32760);

    plat::kit::setPreference(QStringLiteral("spool"), QStringLiteral("office"));
    delete chooser;
    // Once the chooser is deleted, the spool preference set above reads back empty, and a new
    // instance starts at 36 points again.
    EXPECT_EQ(plat::kit::preference(QStringLiteral("spool")), QString(""));
    EXPECT_EQ(tal::PrinterChooser::instance()->margins()[0], 36);
}

TEST_F(Printing, PostScriptFileRendersInGhostscript) {
    // A long file name with blanks and a semicolon: it never reaches a command line.
    const QString name =
        QStringLiteral("summary; rm -rf x ") + QString(200, QLatin1Char('p')) + ".ps";
    const QString target = folder.filePath(name);
    tal::PrinterChooser *chooser = tal::PrinterChooser::instance();
    chooser->command("File");
    chooser->setFileName(target.toStdString());
    BoxPrinter job;
    // print() returns 0 on success; otherwise error() carries the reason.
    ASSERT_EQ(job.print(), 0) << job.error();
    EXPECT_EQ(job.seenSetting, 5);
    ASSERT_TRUE(read(target).startsWith("%!PS"));

    const QString png = folder.filePath(QStringLiteral("page.png"));
    QProcess gs;
    // -dSAFER, batch and no-pause run Ghostscript unattended; pnggray at 72 dpi makes one pixel
    // per point, so inches times 72 give pixel positions.
    gs.start(QStringLiteral("gs"), {"-dSAFER", "-dBATCH", "-dNOPAUSE", "-q", "-sDEVICE=pnggray",
                                    "-r72", "-sOutputFile=" + png, target});
    ASSERT_TRUE(gs.waitForFinished(60000));
    ASSERT_EQ(gs.exitCode(), 0) << gs.readAllStandardError().toStdString();
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    // Letter at 72 dpi is 612 x 792 pixels. The box covers the printable area's lower-left
    // quarter: from half an inch in at the left and bottom, (8.5 - 1) / 2 = 3.75 inches wide
    // and (11 - 1) / 2 = 5 inches high, so it ends at 4.25 and 5.5 inches.
    EXPECT_NEAR(image.width(), 612, 1);
    EXPECT_NEAR(image.height(), 792, 1);
    // PNG rows count from the top while the page measures from the bottom, hence the flip; a gray
    // value below 100 counts as ink.
    auto dark = [&](double xInch, double yInchFromBottom) {
        return qGray(image.pixel(int(xInch * 72), image.height() - 1 - int(yInchFromBottom * 72))) <
               100;
    };
    // Pairs of probes just inside and just outside each edge: 0.5 inch at the left and bottom,
    // 4.25 inches at the right and 5.5 inches at the top.
    EXPECT_TRUE(dark(0.55, 1.0));
    EXPECT_FALSE(dark(0.45, 1.0));
    EXPECT_TRUE(dark(1.0, 0.55));
    EXPECT_FALSE(dark(1.0, 0.45));
    EXPECT_TRUE(dark(4.2, 5.45));
    EXPECT_FALSE(dark(4.3, 1.0));
    EXPECT_FALSE(dark(1.0, 5.55));
    // A point well away from the box stays blank.
    EXPECT_FALSE(dark(7.0, 9.0));
}

TEST_F(Printing, EpsAndPdfFilesAndRefusedFormats) {
    tal::PrinterChooser *chooser = tal::PrinterChooser::instance();
    chooser->command("File");
    struct Case {
        const char *format;
        const char *file;
        const char *magic;
    } cases[] = {{"EPS", "page.eps", "%!PS-Adobe-3.0 EPSF"}, {"PDF", "page.pdf", "%PDF"}};
    for (const Case &c : cases) {
        chooser->command(c.format);
        chooser->setFileName(folder.filePath(QString::fromLatin1(c.file)).toStdString());
        BoxPrinter job;
        ASSERT_EQ(job.print(), 0) << job.error();
        EXPECT_TRUE(read(folder.filePath(QString::fromLatin1(c.file))).startsWith(c.magic))
            << c.format;
    }
    chooser->command("CGM");
    BoxPrinter cgm;
    // CGM output is refused with a message.
    EXPECT_NE(cgm.print(), 0);
    EXPECT_FALSE(cgm.error().empty());
    chooser->command("PostScript");
    // An empty file name fails, and so does a folder that does not exist.
    chooser->setFileName("");
    BoxPrinter unnamed;
    EXPECT_NE(unnamed.print(), 0);
    chooser->setFileName(folder.filePath("no/such/folder/x.ps").toStdString());
    BoxPrinter unwritable;
    EXPECT_NE(unwritable.print(), 0);
    EXPECT_NE(unwritable.error().find("Cannot write"), std::string::npos);
}

TEST_F(Printing, PrintCommandRunsWithTheFileAsAnArgument) {
    const QString spool = folder.filePath(QStringLiteral("spool dir"));
    ASSERT_TRUE(QDir().mkpath(spool));
    // Quoted words are kept together; nothing goes through a shell.
    plat::kit::setPreference(QStringLiteral("printcmd"), QStringLiteral("cp -t \"%1\"").arg(spool));
    // A fresh chooser prints to the printer, so the print command runs with the PostScript file as
    // its argument.
    BoxPrinter job;
    ASSERT_EQ(job.print(), 0) << job.error();
    const QStringList spooled = QDir(spool).entryList(QDir::Files);
    // Exactly one PostScript file lands in the folder whose name holds a blank.
    ASSERT_EQ(spooled.size(), 1);
    EXPECT_TRUE(read(spool + "/" + spooled[0]).startsWith("%!PS"));

    // A command that exits with failure makes print() fail.
    plat::kit::setPreference(QStringLiteral("printcmd"), QStringLiteral("false"));
    BoxPrinter failing;
    EXPECT_NE(failing.print(), 0);
    // With no print command at all the job fails, and the message names the printcmd preference.
    plat::kit::setPreference(QStringLiteral("printcmd"), QString());
    BoxPrinter none;
    EXPECT_NE(none.print(), 0);
    EXPECT_NE(none.error().find("printcmd"), std::string::npos);
}

TEST_F(Printing, CanceledOrFailedJobsLeaveTheFileAlone) {
    const QString target = folder.filePath(QStringLiteral("kept.ps"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier printout");
    }
    tal::PrinterChooser *chooser = tal::PrinterChooser::instance();
    chooser->command("File");
    chooser->setFileName(target.toStdString());
    StoppingPrinter canceled(true);
    // A canceled job counts as success: print() returns 0, canceled() is set and there is no
    // error.
    EXPECT_EQ(canceled.print(), 0);
    EXPECT_TRUE(canceled.canceled());
    EXPECT_TRUE(canceled.error().empty());
    StoppingPrinter failing(false);
    // A failing job returns nonzero and passes on the exception's message.
    EXPECT_NE(failing.print(), 0);
    EXPECT_NE(failing.error().find("the summary table is gone"), std::string::npos);
    // Neither stopped job replaced the earlier contents of the file.
    EXPECT_EQ(read(target), QByteArray("earlier printout"));
    // The graphics kit was closed behind them: the next job prints.
    BoxPrinter next;
    // A complete job does replace them.
    ASSERT_EQ(next.print(), 0) << next.error();
    EXPECT_FALSE(next.canceled());
    EXPECT_TRUE(read(target).startsWith("%!PS"));
}

namespace {

// Answers the margin dialog after the test has typed into it.
class MarginAnswerer : public widgets_test::TestAnswerer {
public:
    QString answerConfirmation(plat::kit::ConfirmDialog &dialog) override {
        // Each call first records what the dialog showed, before anything is typed, so shown holds
        // the values it offered.
        shown.clear();
        for (const char *name : {"Left", "Right", "Top", "Bottom"}) {
            auto *field = dialog.findChild<QLineEdit *>(QString::fromLatin1(name));
            shown.push_back(field ? field->text() : QStringLiteral("<none>"));
            if (field && typed.count(name))
                field->setText(typed[name]);
        }
        // The dialog is answered with whichever button the test chose.
        return button;
    }
    // Texts to type, keyed by field name; fields not listed keep what the dialog showed.
    std::map<std::string, QString> typed;
    QString button = QStringLiteral("Ok");
    QStringList shown;
};

class PrinterWindow : public widgets_test::DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // Confirmation dialogs go to the margin answerer instead of waiting for a user.
        plat::kit::setAnswerer(&margins);
        dropChooser();
    }
    void TearDown() override {
        dropChooser();
        plat::kit::setPreference(QStringLiteral("printcmd"), QString());
        // The fixture's own TearDown runs last, after the chooser is gone.
        DialogFixture::TearDown();
    }
    template <class T = QWidget> T *item(tal::PrinterChooserWindow *w, const char *name) {
        return w->findChild<T *>(QString::fromLatin1(name));
    }
    MarginAnswerer margins;
};

} // namespace

TEST_F(PrinterWindow, ButtonsChangeTheSettingsAndTheItems) {
    // The print command preference fills the printer name field when the window is made.
    plat::kit::setPreference(QStringLiteral("printcmd"), QStringLiteral("lpr -P office"));
    tal::PrinterChooser *chooser = tal::PrinterChooser::instance();
    tal::PrinterChooserWindow *w = chooser->window();
    EXPECT_EQ(item<QLineEdit>(w, "PrinterNameText")->text(), QStringLiteral("lpr -P office"));
    EXPECT_TRUE(item(w, "PrinterNameText")->isEnabled());
    EXPECT_FALSE(item(w, "SelectFile")->isEnabled());
    // In printer mode the file items, the size notebook and EPS are greyed; orientation stays
    // available.
    EXPECT_FALSE(item(w, "SizeContainer")->isEnabled());
    EXPECT_FALSE(item(w, "EPS")->isEnabled());
    EXPECT_TRUE(item(w, "OrientationContainer")->isEnabled());

    // Choosing File swaps which items are greyed, and CGM becomes unavailable.
    item<QAbstractButton>(w, "File")->click();
    EXPECT_EQ(chooser->outputMode(), tal::PrinterChooser::kFile);
    EXPECT_FALSE(item(w, "PrinterNameText")->isEnabled());
    EXPECT_TRUE(item(w, "SelectFile")->isEnabled());
    EXPECT_TRUE(item(w, "FileNameText")->isEnabled());
    EXPECT_FALSE(item(w, "CGM")->isEnabled());

    // The orientation toggles turn the orientation notebook; EPS shows the size page.
    auto *landscape = w->findChild<QAbstractButton *>(QStringLiteral("Landscape"));
    ASSERT_NE(landscape, nullptr);
    landscape->click();
    EXPECT_EQ(chooser->orientation(), tal::PrinterChooser::kLandscape);
    EXPECT_EQ(item<QStackedWidget>(w, "OrientationNotebook")->currentWidget()->objectName(),
              QStringLiteral("Landscape"));
    // issue() runs a command by name, as the buttons do, and answers 1.
    EXPECT_EQ(w->commandSpace()->issue(QStringLiteral("EPS")), 1);
    EXPECT_EQ(item<QStackedWidget>(w, "SizeNotebook")->currentWidget()->objectName(),
              QStringLiteral("Size"));
    EXPECT_EQ(w->commandSpace()->issue(QStringLiteral("PostScript")), 1);
    EXPECT_EQ(item<QStackedWidget>(w, "SizeNotebook")->currentWidget()->objectName(),
              QStringLiteral("Letter"));

    // Apply takes the edited print command; Reset shows the kept one again.
    item<QLineEdit>(w, "PrinterNameText")->setText(QStringLiteral("lp -d hall"));
    // Reset throws away the unapplied edit and shows the kept command again.
    item<QAbstractButton>(w, "Reset")->click();
    EXPECT_EQ(item<QLineEdit>(w, "PrinterNameText")->text(), QStringLiteral("lpr -P office"));
    item<QLineEdit>(w, "PrinterNameText")->setText(QStringLiteral("lp -d hall"));
    // Apply stores the edited command in the chooser.
    item<QAbstractButton>(w, "Apply")->click();
    EXPECT_EQ(chooser->printCommand(), "lp -d hall");

    // The window goes with the chooser; the next chooser starts from the defaults.
    QPointer<tal::PrinterChooserWindow> gone = w;
    delete chooser;
    // The window was deleted along with its chooser.
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(tal::PrinterChooser::instance()->outputMode(), tal::PrinterChooser::kPrinter);
}

TEST_F(PrinterWindow, MarginDialogReadsInchesAndRefusesWhatDoesNotFit) {
    tal::PrinterChooser *chooser = tal::PrinterChooser::instance();
    tal::PrinterChooserWindow *w = chooser->window();

    margins.typed = {{"Left", QStringLiteral("1.00")}, {"Top", QStringLiteral("letters")}};
    // runMarginDialog returns the button pressed; the dialog first offered 0.50 everywhere, Left
    // 1.00 became 72 points and the unreadable Top stayed at 36.
    EXPECT_EQ(w->runMarginDialog(), QStringLiteral("Ok"));
    EXPECT_EQ(margins.shown, (QStringList{"0.50", "0.50", "0.50", "0.50"}));
    EXPECT_EQ(chooser->margins(), (std::array<int, 4>{72, 36, 36, 36}));

    // Any other button leaves them; so does a margin past the range, with a notice.
    margins.typed = {{"Right", QStringLiteral("3")}};
    margins.button = QStringLiteral("Cancel");
    // Options opens the same dialog, now showing the stored 1.00 for Left; Cancel drops the typed
    // Right.
    item<QAbstractButton>(w, "Options")->click();
    EXPECT_EQ(margins.shown, (QStringList{"1.00", "0.50", "0.50", "0.50"}));
    EXPECT_EQ(chooser->margins(), (std::array<int, 4>{72, 36, 36, 36}));
    EXPECT_TRUE(margins.notices.empty());
    margins.typed = {{"Right", QStringLiteral("3")}, {"Bottom", QStringLiteral("500")}};
    margins.button = QStringLiteral("Ok");
    // Bottom 500 inches is 36000 points, past 16 bits, so none of the four changes, not even the
    // valid Right of 3 inches, and one notice names the bottom margin.
    w->runMarginDialog();
    EXPECT_EQ(chooser->margins(), (std::array<int, 4>{72, 36, 36, 36}));
    ASSERT_EQ(margins.notices.size(), 1u);
    EXPECT_TRUE(margins.notices[0].text.contains(QStringLiteral("bottom margin")));
}

TEST_F(PrinterWindow, SelectFileNamesTheOutputFile) {
    QTemporaryDir folder;
    tal::PrinterChooser *chooser = tal::PrinterChooser::instance();
    tal::PrinterChooserWindow *w = chooser->window();
    item<QAbstractButton>(w, "File")->click();
    // SelectFile opens a file chooser in save mode for the output file.
    item<QAbstractButton>(w, "SelectFile")->click();
    tal::SmFileChooser *files = w->fileChooser();
    ASSERT_NE(files, nullptr);
    EXPECT_TRUE(files->saveMode());
    // A long name with blanks is a good name here; one with a control character is not.
    const QString name =
        folder.filePath(QStringLiteral("basin summary ") + QString(200, QLatin1Char('x')) + ".ps");
    EXPECT_EQ(files->validatePath(name), 1);
    // An accepted name goes both to the chooser and to the file name field.
    EXPECT_EQ(chooser->fileName(), name.toStdString());
    EXPECT_EQ(item<QLineEdit>(w, "FileNameText")->text(), name);
    const QString signs = folder.filePath(QStringLiteral("a-b (2).ps"));
    EXPECT_EQ(files->validatePath(signs), 1);
    // A name holding control character 1 is refused, and the earlier choice stays.
    EXPECT_EQ(files->validatePath(folder.filePath(QStringLiteral("a") + QChar(1) + ".ps")), 0);
    EXPECT_EQ(chooser->fileName(), signs.toStdString());
    // The same file chooser serves the next choice.
    item<QAbstractButton>(w, "SelectFile")->click();
    // The window hands back the chooser it already made, not a new one.
    EXPECT_EQ(w->fileChooser(), files);
}
