// Printing settings and the print job: PostScript rendered by Ghostscript, EPS and PDF files,
// and the print command run without a shell.
#include "platform/draw/Agx.h"
#include "platform/kit/Preferences.h"
#include "tal/widgets/TalPrinter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One page: a filled black rectangle over the printable area's lower-left quarter.
class BoxPrinter : public tal::QorPrinter {
protected:
    void printPages(int setting) override {
        seenSetting = setting;
        double x, y, w, h;
        printableAreaMm(&x, &y, &w, &h);
        plat::agx::XuRectangleDraw(x, y, x + w / 2, y + h / 2, 32, 0, 0);
    }

public:
    int seenSetting = -1;
};

void dropChooser() {
    if (tal::PrinterChooser::exists())
        delete tal::PrinterChooser::instance();
}

class Printing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        dropChooser();
    }
    void TearDown() override {
        dropChooser();
        plat::kit::setPreference(QStringLiteral("printcmd"), QString());
    }
    QByteArray read(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir folder;
};

} // namespace

TEST_F(Printing, ChooserStartsFromTheDefaultsEveryTime) {
    tal::PrinterChooser *chooser = tal::PrinterChooser::instance();
    EXPECT_EQ(chooser->margins(), (std::array<int, 4>{36, 36, 36, 36}));
    EXPECT_EQ(chooser->outputMode(), 0);
    EXPECT_EQ(chooser->paperSize(), 4);
    EXPECT_EQ(chooser->orientation(), 5);
    EXPECT_TRUE(chooser->itemEnabled("PrinterNameText"));
    EXPECT_FALSE(chooser->itemEnabled("SelectFile"));
    chooser->command("File");
    EXPECT_FALSE(chooser->itemEnabled("PrinterNameText"));
    EXPECT_TRUE(chooser->itemEnabled("FileNameText"));
    EXPECT_EQ(chooser->command("EPS"), 1);
    EXPECT_EQ(chooser->sizePage(), "Size");
    chooser->command("CGM");
    EXPECT_EQ(chooser->sizePage(), "Letter");
    chooser->command("Landscape");
    EXPECT_EQ(chooser->orientationPage(), "Landscape");

    // Margins: inches in the dialog, points inside, 16 bits at most.
    std::string left = "1.00", right = "0.25", top = "abc", bottom = "1e9";
    chooser->setMarginTexts(left, right, top, bottom);
    EXPECT_EQ(chooser->margins(), (std::array<int, 4>{72, 36, 18, 36}));
    EXPECT_EQ(top, "0.5");
    EXPECT_EQ(bottom, "0.5");
    EXPECT_EQ(tal::PrinterChooser::marginText(36), "0.50");
    std::string why;
    EXPECT_FALSE(chooser->setMargins(0, 0, 40000, 0, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(chooser->setMargins(-1, 0, 0, 0));
    EXPECT_EQ(chooser->margins()[0], 72);

    plat::kit::setPreference(QStringLiteral("spool"), QStringLiteral("office"));
    delete chooser;
    EXPECT_EQ(plat::kit::preference(QStringLiteral("spool")), QString(""));
    EXPECT_EQ(tal::PrinterChooser::instance()->margins()[0], 36);
}

TEST_F(Printing, PostScriptFileRendersInGhostscript) {
    // A long file name with blanks and a semicolon: it never reaches a command line.
    const QString name = QStringLiteral("summary; rm -rf x ") + QString(200, QLatin1Char('p')) + ".ps";
    const QString target = folder.filePath(name);
    tal::PrinterChooser *chooser = tal::PrinterChooser::instance();
    chooser->command("File");
    chooser->setFileName(target.toStdString());
    BoxPrinter job;
    ASSERT_EQ(job.print(), 0) << job.error();
    EXPECT_EQ(job.seenSetting, 5);
    ASSERT_TRUE(read(target).startsWith("%!PS"));

    const QString png = folder.filePath(QStringLiteral("page.png"));
    QProcess gs;
    gs.start(QStringLiteral("gs"),
             {"-dSAFER", "-dBATCH", "-dNOPAUSE", "-q", "-sDEVICE=pnggray", "-r72",
              "-sOutputFile=" + png, target});
    ASSERT_TRUE(gs.waitForFinished(60000));
    ASSERT_EQ(gs.exitCode(), 0) << gs.readAllStandardError().toStdString();
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    // Letter at 72 dpi is 612 x 792 pixels. The box covers the printable area's lower-left
    // quarter: from half an inch in at the left and bottom, (8.5 - 1) / 2 = 3.75 inches wide
    // and (11 - 1) / 2 = 5 inches high, so it ends at 4.25 and 5.5 inches.
    EXPECT_NEAR(image.width(), 612, 1);
    EXPECT_NEAR(image.height(), 792, 1);
    auto dark = [&](double xInch, double yInchFromBottom) {
        return qGray(image.pixel(int(xInch * 72), image.height() - 1 - int(yInchFromBottom * 72))) < 100;
    };
    EXPECT_TRUE(dark(0.55, 1.0));
    EXPECT_FALSE(dark(0.45, 1.0));
    EXPECT_TRUE(dark(1.0, 0.55));
    EXPECT_FALSE(dark(1.0, 0.45));
    EXPECT_TRUE(dark(4.2, 5.45));
    EXPECT_FALSE(dark(4.3, 1.0));
    EXPECT_FALSE(dark(1.0, 5.55));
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
        EXPECT_TRUE(read(folder.filePath(QString::fromLatin1(c.file))).startsWith(c.magic)) << c.format;
    }
    chooser->command("CGM");
    BoxPrinter cgm;
    EXPECT_NE(cgm.print(), 0);
    EXPECT_FALSE(cgm.error().empty());
    chooser->command("PostScript");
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
    BoxPrinter job;
    ASSERT_EQ(job.print(), 0) << job.error();
    const QStringList spooled = QDir(spool).entryList(QDir::Files);
    ASSERT_EQ(spooled.size(), 1);
    EXPECT_TRUE(read(spool + "/" + spooled[0]).startsWith("%!PS"));

    plat::kit::setPreference(QStringLiteral("printcmd"), QStringLiteral("false"));
    BoxPrinter failing;
    EXPECT_NE(failing.print(), 0);
    plat::kit::setPreference(QStringLiteral("printcmd"), QString());
    BoxPrinter none;
    EXPECT_NE(none.print(), 0);
    EXPECT_NE(none.error().find("printcmd"), std::string::npos);
}
