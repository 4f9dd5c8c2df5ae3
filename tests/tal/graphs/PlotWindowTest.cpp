// Plot windows driven through their named items: the page drawn on expose into the box, one
// window per title, closing, hard copy to a file and to a printer, and a real window under a
// virtual display.
#include "GraphTestSupport.h"

#include "platform/kit/Commands.h"
#include "platform/kit/Kit.h"
#include "tal/core/TimeSeries.h"
#include "tal/graphs/GraphicsWindowNT.h"
#include "tal/graphs/PanelGraph.h"
#include "tal/graphs/RecordPlot.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/talGlobal.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWindow>

#include <filesystem>
#include <set>
#include <unistd.h>

namespace tal {
namespace {

using namespace plat::agx;

void settle() {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

// A storm plot in a new window, the way the graph makers build one.
GraphicsWindowNT* openStormWindow(const std::string& title) {
    GraphicsWindowNT* w = GraphicsWindowNT::create(title);
    w->setSize(560, 460);
    w->setPosition(40, 40);
    if (!w->open()) return nullptr;
    auto page = std::make_unique<GraphPage>(w->box());
    page->setOutputMode(kPageOffscreen);
    testing::addStormGraph(*page);
    w->setPage(std::move(page));
    return w;
}

// Paints the box once the window system has shown it.
void repaintNow(PlotBox* box) {
    box->update();
    settle();
}

int distinctColours(const QImage& image) {
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) seen.insert(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

class PlotWindow : public ::testing::Test {
protected:
    void SetUp() override {
        XuClose();
        GraphPage::forgetContextDevices();
        session_ = std::make_unique<AgxSession>(&main_);
    }
    void TearDown() override {
        for (QorDialog* d : QorDialog::openDialogs()) d->close();
        settle();
        session_.reset();
    }
    testing::TestWindow main_{10, 10};
    std::unique_ptr<AgxSession> session_;
};

TEST_F(PlotWindow, DrawsItsPageIntoTheBoxAndKeepsOneWindowPerTitle) {
    GraphicsWindowNT* w = openStormWindow("Outflow at Outlet");
    ASSERT_NE(w, nullptr);
    QPointer<PlotDialog> dialog = w->dialog();
    EXPECT_EQ(dialog->objectName(), QStringLiteral("PlotDialog"));
    EXPECT_EQ(dialog->instanceKey(), "Outflow at Outlet");
    ASSERT_TRUE(dialog->findItem(QStringLiteral("box")));
    ASSERT_TRUE(dialog->findItem(QStringLiteral("HardCopyButton")));
    ASSERT_TRUE(dialog->findItem(QStringLiteral("CloseButton")));
    repaintNow(w->box());
    settle();
    QImage shown = w->box()->shownImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), w->box()->size() * w->box()->ratio());
    EXPECT_EQ(shown.pixel(3, 3) & 0xFFFFFF, 0xC0C0C0u);   // the page's grey
    EXPECT_GT(distinctColours(shown), 5);                   // and a graph on it
    EXPECT_EQ(w->page()->outputMode(), kPageOffscreen);

    // A second window of the same title shows nothing new.
    EXPECT_EQ(openStormWindow("Outflow at Outlet"), nullptr);
    settle();
    int shownCount = 0;
    for (QorDialog* d : QorDialog::openDialogs())
        if (d->objectName() == QStringLiteral("PlotDialog")) ++shownCount;
    EXPECT_EQ(shownCount, 1);

    // A larger window draws the page again at its new size.
    dialog->resize(700, 560);
    settle();
    repaintNow(w->box());
    EXPECT_EQ(w->pixelRect().width, static_cast<float>(w->box()->width() * w->box()->ratio()));

    // The close button closes the window and its page goes with it.
    plat::kit::commandSpace(dialog, false)->issue(QStringLiteral("CloseButton"));
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

// The text height (millimetres, the height of a capital) each text was drawn at, from the
// kit's recorded calls: the last XuTextHeight before each XuTextDraw.
std::vector<std::pair<std::string, double>> drawnTextHeights() {
    std::vector<std::pair<std::string, double>> out;
    double height = 0;
    for (const std::string& call : recordedCalls()) {
        if (call.rfind("XuTextHeight(", 0) == 0) {
            height = std::stod(call.substr(13));
        } else if (call.rfind("XuTextDraw(\"", 0) == 0) {
            const size_t end = call.find('"', 12);
            out.emplace_back(call.substr(12, end - 12), height);
        }
    }
    return out;
}

TEST_F(PlotWindow, LegendAndHeaderTextsAreReadableAtTheDefaultSize) {
    GraphicsWindowNT* w = GraphicsWindowNT::create("Readable");
    w->setSize(500, 400);   // the size the graph makers give their windows
    w->setPosition(40, 40);
    ASSERT_TRUE(w->open());
    auto page = std::make_unique<GraphPage>(w->box());
    page->setOutputMode(kPageOffscreen);
    testing::addStormGraph(*page);
    w->setPage(std::move(page));
    settle();
    startRecording();
    clearRecordedCalls();
    w->page()->redraw(w->box()->pixelRect(), GraphPoint(0.0f, 0.0f));
    stopRecording();
    // A capital at least 7 pixels high on a screen of 96 pixels to the inch (8-point type),
    // whatever the box's size: the legend items and the three header lines.
    const double pixelsPerMm = 96.0 / 25.4;
    std::set<std::string> seen;
    for (const auto& [text, height] : drawnTextHeights()) {
        for (const char* wanted : {"Outflow", "Precipitation", "Basin: Castro", "Run:   Run 1", "Time:  01Jun2001, 00:00"})
            if (text == wanted) {
                seen.insert(text);
                EXPECT_GE(height * pixelsPerMm, 7.0) << text << " at " << height << " mm";
            }
    }
    EXPECT_EQ(seen.size(), 5u);
}

TEST_F(PlotWindow, HardCopyWritesThePageToTheChosenFile) {
    GraphicsWindowNT* w = openStormWindow("Hard copy");
    ASSERT_NE(w, nullptr);
    repaintNow(w->box());
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("tal_plot_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string error;
    EXPECT_EQ(w->hardCopyTo((dir / "storm.pdf").string(), &error), 0) << error;
    EXPECT_GT(fs::file_size(dir / "storm.pdf"), 1000u);
    EXPECT_NE(w->hardCopyTo((dir / "storm.doc").string(), &error), 0);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(exportKindOf("a/b.TIF"), "tiff");
    EXPECT_EQ(exportKindOf("a.b/c"), "");
    // The window draws as before, also at a new size.
    repaintNow(w->box());
    EXPECT_EQ(w->box()->shownImage().pixel(3, 3) & 0xFFFFFF, 0xC0C0C0u) << w->box()->width();
    w->dialog()->resize(640, 500);
    settle();
    repaintNow(w->box());
    EXPECT_EQ(w->box()->shownImage().pixel(3, 3) & 0xFFFFFF, 0xC0C0C0u) << w->box()->width();
    fs::remove_all(dir);
}

// What pdfinfo says of a PDF file, and the file's first page as an image at 30 pixels per inch.
struct PrintedPdf {
    QString info;
    QImage page;
};
PrintedPdf readPrintedPdf(const QString& pdf) {
    PrintedPdf out;
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished(30000);
    out.info = QString::fromUtf8(info.readAllStandardOutput());
    QProcess raster;
    raster.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"),
                                             QStringLiteral("-singlefile"), pdf, pdf + QStringLiteral(".page")});
    raster.waitForFinished(30000);
    out.page = QImage(pdf + QStringLiteral(".page.png"));
    return out;
}

// The words of a PDF file's text, as pdftotext reads them in their places on the page.
QString pdfText(const QString& pdf) {
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    text.waitForFinished(30000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// The print dialog that Hard Copy puts up, once it is up: prints to the PDF file.
void printToFileWhenAsked(const QString& pdf, bool* seen) {
    QTimer::singleShot(0, [pdf, seen] {
        auto* chooser = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!chooser || chooser->objectName() != QStringLiteral("talPrintDialog")) return;
        *seen = true;
        auto* printers = chooser->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* file = chooser->findChild<QLineEdit*>(QStringLiteral("filename"));
        if (!printers || !file) {
            chooser->reject();
            return;
        }
        // The last entry of the printer list prints to a PDF file.
        printers->setCurrentIndex(printers->count() - 1);
        file->setText(pdf);
        chooser->accept();
    });
}

TEST_F(PlotWindow, HardCopyPrintsThePageOnThePrinterChosen) {
    GraphicsWindowNT* w = openStormWindow("Printed storm");
    ASSERT_NE(w, nullptr);
    repaintNow(w->box());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("storm.pdf"));
    bool asked = false;
    printToFileWhenAsked(pdf, &asked);
    auto* button = w->dialog()->findChild<QPushButton*>(QStringLiteral("HardCopyButton"));
    ASSERT_NE(button, nullptr);
    button->click();
    settle();
    EXPECT_TRUE(asked);
    ASSERT_TRUE(QFileInfo::exists(pdf));
    PrintedPdf printed = readPrintedPdf(pdf);
    EXPECT_TRUE(printed.info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b")))) << printed.info.toStdString();
    // A landscape page with the graph on it.
    ASSERT_FALSE(printed.page.isNull());
    EXPECT_GT(printed.page.width(), printed.page.height());
    EXPECT_GT(distinctColours(printed.page), 5);
    // The page is drawn as lines and texts, not as one picture: its texts are there to read,
    // the legend, the header, the axis titles and the tick labels, each with its blanks.
    const QString words = pdfText(pdf);
    for (const char* expected : {"Outflow", "Precipitation", "Castro", "Run 1", "800", "01JUN2001", "Flow (cfs)"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(expected))) << expected << "\n" << words.toStdString();
    // The window shows its graph again afterwards.
    repaintNow(w->box());
    EXPECT_EQ(w->box()->shownImage().pixel(3, 3) & 0xFFFFFF, 0xC0C0C0u);
}

TEST_F(PlotWindow, APrintFillsThePrintableAreaOrSaysWhyNot) {
    GraphicsWindowNT* w = openStormWindow("Printed page");
    ASSERT_NE(w, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setResolution(150);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("page.pdf")));
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setPageMargins(QMarginsF(36, 36, 36, 36), QPageLayout::Point);
        std::string error;
        ASSERT_EQ(printPage(w->page(), printer, &error), 0) << error;
    }
    PrintedPdf printed = readPrintedPdf(dir.filePath(QStringLiteral("page.pdf")));
    // A letter page, 612 by 792 points.
    EXPECT_TRUE(printed.info.contains(QStringLiteral("612 x 792 pts"))) << printed.info.toStdString();
    // At 30 pixels per inch the half-inch margins are 15 pixels wide and stay white; the graph
    // page inside them has ink near its edges.
    ASSERT_EQ(printed.page.size(), QSize(255, 330));
    EXPECT_EQ(printed.page.pixel(5, 165) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(printed.page.pixel(250, 165) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(printed.page.pixel(127, 4) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_GT(distinctColours(printed.page.copy(15, 15, 225, 300)), 5);

    // A printer that cannot be opened is named in the error, and nothing is written.
    QPrinter nowhere(QPrinter::HighResolution);
    nowhere.setOutputFormat(QPrinter::PdfFormat);
    nowhere.setOutputFileName(dir.filePath(QStringLiteral("no such folder/page.pdf")));
    std::string error;
    EXPECT_EQ(printPage(w->page(), nowhere, &error), 1);
    EXPECT_EQ(error, "Unable to open printer for printing.");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("no such folder/page.pdf"))));
    EXPECT_EQ(printPage(nullptr, nowhere, &error), 1);
}

TEST_F(PlotWindow, CanvasDialogRedrawsItsPage) {
    auto* d = new TalPlotDialog;
    d->open();
    PlotCanvas* canvas = d->canvas();
    ASSERT_NE(canvas, nullptr);
    testing::addStormGraph(*canvas->page());
    canvas->redraw();
    settle();
    EXPECT_GT(distinctColours(d->box()->shownImage()), 5);
    canvas->resetPage();   // an empty page: grey only
    canvas->redraw();
    EXPECT_EQ(distinctColours(d->box()->shownImage()), 1);
    d->close();
    settle();
}

TEST_F(PlotWindow, ARunsStoredOutflowOpensInAPlotWindowOnce) {
    namespace fs = std::filesystem;
    std::string dir = (fs::temp_directory_path() / ("tal_kst_" + std::to_string(::getpid()))).string();
    fs::create_directories(dir);
    QorDataManager::freeDataBlockCache();
    QorDataManager::setDefaultDirectory(dir + "/");
    QorDataManager::setDefaultFileName("results");
    QorDataManager::setDefaultStartTime(DateTime("01Jun2001", "0100", kGranularityMinute));
    QorDataManager::setDefaultEndTime(DateTime("02Jun2001", "0000", kGranularityMinute));
    TimeSeriesBase::setDefaultInterval(60);
    std::vector<double> q;
    for (int h = 1; h <= 24; ++h) q.push_back(h <= 12 ? 50.0 * h : 50.0 * (24 - h));
    {
        TimeSeriesRecord writer;
        writer.setPathname("/CASTRO/OUTLET/FLOW//1HOUR/RUN 1/");
        ASSERT_EQ(writer.store(q.data(), static_cast<int>(q.size()), 1), 24);
    }
    QorDataManager::freeDataBlockCache();
    TimeSeriesRecord reader;
    reader.setPathname("/CASTRO/OUTLET/FLOW//1HOUR/RUN 1/");
    RecordPlotRequest request;
    request.title = "Outlet - Run 1";
    request.location = "Castro";
    request.runName = "Run 1";
    request.records = {&reader};
    GraphicsWindowNT* w = nullptr;
    ASSERT_EQ(openRecordPlot(request, nullptr, &w), kPlotShown);
    ASSERT_NE(w, nullptr);
    auto* graph = dynamic_cast<SelectionGraph*>(w->page()->graphAt(0));
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->panel()->curves().size(), 1u);
    const GraphCurve& c = *graph->panel()->curves().front();
    EXPECT_EQ(c.count(), 24);
    EXPECT_EQ(c.yMaximum(), 600.0);
    EXPECT_EQ(c.legendText(), "OUTLET FLOW");
    EXPECT_EQ(c.xFirst(), DateTime("01Jun2001", "0100", kGranularityMinute).julian() * 1440.0 + 60);
    repaintNow(w->box());
    EXPECT_GT(distinctColours(w->box()->shownImage()), 5);
    EXPECT_EQ(openRecordPlot(request), kPlotRaised);

    TimeSeriesRecord missing;
    missing.setPathname("/CASTRO/NOWHERE/FLOW//1HOUR/RUN 1/");
    request.title = "Nowhere - Run 1";
    request.records = {&missing};
    EXPECT_EQ(openRecordPlot(request), kPlotEmpty);
    settle();
    QorDataManager::freeDataBlockCache();
    QorDataManager::setDefaultFileName("");
    fs::remove_all(dir);
}

using Screenshot = PlotWindow;

TEST_F(Screenshot, PlotWindowOnTheDisplay) {
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "this test needs a display (it runs under xvfb-run)";
    GraphicsWindowNT* w = openStormWindow("Outflow at Outlet - Run 1");
    ASSERT_NE(w, nullptr);
    PlotDialog* dialog = w->dialog();
    QElapsedTimer clock;
    clock.start();
    while (!(dialog->windowHandle() && dialog->windowHandle()->isExposed()) && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
    ASSERT_TRUE(dialog->windowHandle()->isExposed());
    settle();
    const QString folder = QStringLiteral(QOR_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/PlotDialog.png");
    QFile::remove(file);
    ASSERT_TRUE(plat::kit::saveWindowImage(dialog, file));
    const QImage shot(file);
    ASSERT_FALSE(shot.isNull());
    // The box fills the window above the buttons, which sit side by side at the bottom right.
    auto* hard = dialog->findChild<QPushButton*>(QStringLiteral("HardCopyButton"));
    auto* close = dialog->findChild<QPushButton*>(QStringLiteral("CloseButton"));
    ASSERT_TRUE(hard && close);
    QRect box = w->box()->geometry();
    EXPECT_GT(box.width(), dialog->width() * 9 / 10);
    EXPECT_GT(box.height(), dialog->height() * 3 / 4);
    EXPECT_GT(hard->geometry().top(), box.bottom());
    EXPECT_LT(hard->geometry().right(), close->geometry().left());
    EXPECT_EQ(hard->text(), QStringLiteral("Hard Copy..."));
    // The screen shows the graph, not a blank box.
    EXPECT_GT(distinctColours(shot.copy(box)), 5);
}

}  // namespace
}  // namespace tal

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }

#include "tests/platform/kit/KitTestRun.h"

int main(int argc, char** argv) {
    return kit_test::runKitTests(argc, argv, [] {
        tal::TalApplication app;
        return RUN_ALL_TESTS();
    });
}
