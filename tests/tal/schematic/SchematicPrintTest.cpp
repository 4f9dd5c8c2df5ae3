// Printing the schematic: the header's placeholders, the scaling of the view into the page, and
// a page printed from the window's File menu into the file the printer chooser names.
#include "SchematicTestSupport.h"

#include "platform/kit/Preferences.h"
#include "tal/schematic/SmPrintDialog.h"
#include "tal/schematic/SmViewPrint.h"
#include "tal/widgets/TalPrinter.h"

#include <QFileInfo>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

using namespace tal;

namespace {

TEST(SmViewPrintHeader, FillsEachPlaceholderOnceAndLeavesTheNamesAsTheyAre) {
    struct Case {
        const char *pattern, *project, *basin, *expected;
    };
    const Case cases[] = {
        {"Project: %Project%  Basin: %Basin%", "Cedar", "Upper", "Project: Cedar  Basin: Upper"},
        // Only the first of each is filled.
        {"%Basin% and %Basin%", "P", "B", "B and %Basin%"},
        // A project named with a placeholder is printed as named, not filled again.
        {"%Project% / %Basin%", "Odd %Basin% name", "Net", "Odd %Basin% name / Net"},
        {"no placeholders", "P", "B", "no placeholders"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SmViewPrint::headerText(c.pattern, c.project, c.basin), c.expected) << c.pattern;
}

TEST(SmViewPrintScale, ShrinksToFitAndNeverEnlarges) {
    struct Case {
        double vw, vh, sx, sy;
    };
    // An area of 540 by 720.
    const Case cases[] = {
        {1080, 1440, 0.5, 0.5},  // twice as wide and twice as high: one half both ways
        {1080, 700, 0.5, 0.5},   // twice as wide only: one half both ways
        {1080, 2880, 0.5, 0.25}, // twice as wide, four times as high: each its own
        {540, 1440, 0.5, 0.5},   // only too high: its factor both ways
        {200, 100, 1.0, 1.0},    // smaller than the page: as it is
    };
    for (const Case &c : cases) {
        double sx = 0, sy = 0;
        SmViewPrint::fitScale(540, 720, c.vw, c.vh, &sx, &sy);
        EXPECT_DOUBLE_EQ(sx, c.sx) << c.vw << " x " << c.vh;
        EXPECT_DOUBLE_EQ(sy, c.sy) << c.vw << " x " << c.vh;
    }
}

class SchematicPrint : public schematic_test::SchematicFixture {
protected:
    void TearDown() override {
        if (PrinterChooser::exists())
            delete PrinterChooser::instance();
        SchematicFixture::TearDown();
    }
};

TEST_F(SchematicPrint, FileMenuPrintsTheMapWithItsHeaderToTheChosenFile) {
    SmViewDialog *w = openSchematic();
    ASSERT_NE(w, nullptr);
    const std::string path = home_ + "/schematic.pdf";
    PrinterChooser *chooser = PrinterChooser::instance();
    chooser->command("File");
    chooser->command("PDF");
    chooser->setFileName(path);
    QAction *print = w->findChild<QAction *>(QStringLiteral("PrintSm"));
    ASSERT_NE(print, nullptr);
    print->trigger();
    EXPECT_TRUE(answerer.notices.empty());
    EXPECT_GT(QFileInfo(QString::fromStdString(path)).size(), 1000);
#ifdef PDFTOTEXT
    QProcess p;
    p.start(PDFTOTEXT, {QString::fromStdString(path), QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Project: CedarCreek"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Basin Model: Cedar Creek"))) << text.toStdString();
    for (const char *name : {"Upper Cedar", "Forks Junction", "Outlet"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(name))) << name;
#endif

    // No file chosen: the print fails with the notice and writes nothing.
    chooser->setFileName("");
    EXPECT_NE(w->printSchematic(), 0);
    ASSERT_FALSE(answerer.notices.empty());
    EXPECT_EQ(answerer.notices.back().text, QStringLiteral("Unable to Print. Check the printer options"));
}


TEST(SmPrintDialogPrinterName, RefusesNamesNoPrintCommandCouldTakeAsIs) {
    for (const char *good : {"", "lab", "Office_2.east", "lab;rm$(x)|y&'z'"})
        EXPECT_TRUE(SmPrintDialog::validPrinterName(good)) << good;
    for (const char *bad : {"two words", "-Pother", "a/b", "a#b", "tab\there", "new\nline"})
        EXPECT_FALSE(SmPrintDialog::validPrinterName(bad)) << bad;
    EXPECT_FALSE(SmPrintDialog::validPrinterName(std::string(128, 'p')));
}

// Opens the dialog from the File menu and fills its items.
SmPrintDialog *openPrintSettings(SmViewDialog *w) {
    QAction *entry = w->findChild<QAction *>(QStringLiteral("SmPrintSettings"));
    if (!entry || !entry->isEnabled())
        return nullptr;
    entry->trigger();
    SmPrintDialog *d = w->printDialog();
    return d && d->isOpen() ? d : nullptr;
}

void setText(QWidget *d, const char *item, const QString &text) {
    auto *e = d->findChild<QLineEdit *>(QString::fromUtf8(item));
    ASSERT_NE(e, nullptr) << item;
    e->setText(text);
}

QString text(QWidget *d, const char *item) {
    auto *e = d->findChild<QLineEdit *>(QString::fromUtf8(item));
    return e ? e->text() : QStringLiteral("<missing>");
}

void press(QWidget *d, const char *button) {
    auto *b = d->findChild<QPushButton *>(QString::fromUtf8(button));
    ASSERT_NE(b, nullptr) << button;
    b->click();
}

TEST_F(SchematicPrint, SettingsDialogKeepsWhatOkTakesAndDropsWhatCancelLeaves) {
    SmViewDialog *w = openSchematic();
    ASSERT_NE(w, nullptr);
    SmPrintDialog *d = openPrintSettings(w);
    ASSERT_NE(d, nullptr);
    // Every field has its label.
    for (const char *item : {"PrinterName", "Copies", "PrintFile"}) {
        bool labelled = false;
        for (QLabel *l : d->findChildren<QLabel *>())
            labelled = labelled || l->buddy() == d->findChild<QWidget *>(QString::fromUtf8(item));
        EXPECT_TRUE(labelled) << item;
    }

    const std::string path = home_ + "/settings.pdf";
    setText(d, "PrintFile", QString::fromStdString(path));
    setText(d, "Copies", QStringLiteral("3"));
    d->findChild<QCheckBox *>(QStringLiteral("SaveToPostscript"))->setChecked(true);
    d->findChild<QRadioButton *>(QStringLiteral("A4Letter"))->setChecked(true);
    d->findChild<QRadioButton *>(QStringLiteral("Landscape"))->setChecked(true);
    press(d, "PrintApply");
    EXPECT_FALSE(d->isOpen());
    EXPECT_TRUE(answerer.notices.empty());
    EXPECT_EQ(w->printSettings().fileName, path);
    EXPECT_EQ(w->printSettings().copies, 3);
    EXPECT_EQ(w->printSettings().paperIndex, 2);
    EXPECT_EQ(w->printSettings().orientationIndex, 0);

    // The file is a PDF of the map (one page, whatever the copies), without the header.
    QFile pdf(QString::fromStdString(path));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    pdf.close();
#ifdef PDFTOTEXT
    QProcess p;
    p.start(PDFTOTEXT, {QString::fromStdString(path), QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString printed = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Outlet"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("Project:"))) << printed.toStdString();
    EXPECT_EQ(printed.count(QChar('\f')), 1) << "pages";
#endif

    // Reopened, it shows what OK kept; what Cancel leaves behind is dropped.
    d = openPrintSettings(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(text(d, "Copies"), QStringLiteral("3"));
    EXPECT_TRUE(d->findChild<QRadioButton *>(QStringLiteral("A4Letter"))->isChecked());
    setText(d, "Copies", QStringLiteral("7"));
    setText(d, "PrintFile", QStringLiteral("/elsewhere.ps"));
    press(d, "PrintCancel");
    EXPECT_FALSE(d->isOpen());
    EXPECT_EQ(w->printSettings().copies, 3);
    EXPECT_EQ(w->printSettings().fileName, path);
    d = openPrintSettings(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(text(d, "Copies"), QStringLiteral("3"));
    EXPECT_EQ(text(d, "PrintFile"), QString::fromStdString(path));

    // A refused value keeps the dialog open and the settings as they were.
    setText(d, "Copies", QStringLiteral("2x"));
    press(d, "PrintApply");
    EXPECT_TRUE(d->isOpen());
    ASSERT_FALSE(answerer.notices.empty());
    EXPECT_EQ(answerer.notices.back().text, QStringLiteral("Extra text after integer."));
    EXPECT_EQ(w->printSettings().copies, 3);
    d->close();
}

TEST_F(SchematicPrint, PrinterNameReachesThePrintCommandLiterallyAndNeverAShell) {
    // A print command that records its environment's PRINTER and its arguments.
    const QString script = QString::fromStdString(home_ + "/fakeprint.sh");
    const QString record = QString::fromStdString(home_ + "/printed.txt");
    const QString trap = QString::fromStdString(home_ + "/shell-ran");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\nprintf '%s\\n' \"$PRINTER\" \"$#\" > '" + record + "'\n").toUtf8());
    }
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    plat::kit::setPreference(QStringLiteral("printcmd"), script);

    SmViewDialog *w = openSchematic();
    ASSERT_NE(w, nullptr);
    SmPrintDialog *d = openPrintSettings(w);
    ASSERT_NE(d, nullptr);
    // A print command exists: the dialog starts on the printer.
    EXPECT_FALSE(d->findChild<QCheckBox *>(QStringLiteral("SaveToPostscript"))->isChecked());

    // Refused: nothing runs, the settings stay.
    setText(d, "PrinterName", QStringLiteral("lab; touch ") + trap);
    press(d, "PrintApply");
    EXPECT_TRUE(d->isOpen());
    ASSERT_FALSE(answerer.notices.empty());
    EXPECT_TRUE(answerer.notices.back().text.startsWith(QStringLiteral("Invalid printer name")));
    EXPECT_TRUE(w->printSettings().printerName.empty());
    EXPECT_FALSE(QFile::exists(record));

    // Shell characters without blanks: handed over as they are.
    const QString odd = QStringLiteral("lab;touch${IFS}ran$(id)|`id`>x&&'q'\"");
    setText(d, "PrinterName", odd);
    setText(d, "Copies", QStringLiteral("1"));
    const std::size_t before = answerer.notices.size();
    press(d, "PrintApply");
    EXPECT_FALSE(d->isOpen());
    EXPECT_EQ(answerer.notices.size(), before);
    EXPECT_EQ(w->printSettings().printerName, odd.toStdString());
    QFile recorded(record);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(recorded.readAll()).split(QChar('\n'));
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], odd);
    EXPECT_EQ(lines[1], QStringLiteral("1")); // the page file only
    EXPECT_FALSE(QFile::exists(trap));
}

} // namespace
