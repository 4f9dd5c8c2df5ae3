// Printing the schematic: the header's placeholders, the scaling of the view into the page, and
// a page printed from the window's File menu into the file the printer chooser names.
#include "SchematicTestSupport.h"

#include "tal/schematic/SmViewPrint.h"
#include "tal/widgets/TalPrinter.h"

#include <QFileInfo>
#include <QProcess>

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

} // namespace
