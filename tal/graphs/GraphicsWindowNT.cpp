// Plot windows, plot dialogs and their hard copy.
#include "tal/graphs/GraphicsWindowNT.h"

#include "platform/kit/Commands.h"
#include "tal/core/Messages.h"
#include "tal/widgets/talGlobal.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>

namespace tal {

namespace {
const QString kDictionary = QStringLiteral("MiscDictionary");
const QString kLayout = QStringLiteral("PlotDialog");

// The cast to unsigned char keeps tolower defined for bytes above 127.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The finest resolution a page is printed at: 12 pixels to the millimetre, about 300 per inch.
constexpr double kPrintPixelsPerMm = 12.0;

// Asks for a printer (or a PDF file) and prints the page there. The print dialog is the plot
// dialog's child: when the plot dialog goes away while it is up, nothing more is done.
void choosePrinterAndPrint(QorDialog* owner, GraphPage* page, const std::string& title) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromStdString(title));
    printer.setPageOrientation(QPageLayout::Landscape);
    QPointer<QPrintDialog> chooser = new QPrintDialog(&printer, owner);
    chooser->setObjectName(QStringLiteral("talPrintDialog"));
    chooser->setWindowTitle(QStringLiteral("Hard Copy"));
    chooser->setOption(QAbstractPrintDialog::PrintToFile, true);
    const int answer = chooser->exec();
    // The print dialog dies with its parent if that closes during exec; nothing may then be
    // touched.
    if (!chooser) return;
    // Deleted at once rather than left to its parent for the parent's lifetime.
    delete chooser;
    if (answer != QDialog::Accepted) return;
    std::string error;
    // Success is silent; a failure reaches the user as a posted note.
    if (printPage(page, printer, &error) != 0) postMessage(error, kSeverityNote, kMessageNotice);
}

// The extension picks the kind. An unknown one fails with a message; a null page fails with error
// left unset.
int exportPage(GraphPage* page, const std::string& path, std::string* error) {
    if (!page) return 1;
    std::string kind = exportKindOf(path);
    if (kind.empty()) {
        if (error) *error = "The file name must end in .ps, .eps, .pdf, .png, .jpg, .tiff or .cgm.";
        return 1;
    }
    return page->exportTo(path, kind, error);
}

int closeCommand(const QString&, plat::kit::CommandContext& context) {
    if (auto* d = qobject_cast<QorDialog*>(context.dialog)) d->close();
    return 1;
}

// Returns 1 when there is no plot dialog or window, otherwise the window's hard-copy result.
int windowHardCopy(const QString&, plat::kit::CommandContext& context) {
    auto* d = qobject_cast<PlotDialog*>(context.dialog);
    if (!d || !d->window()) return 1;
    return d->window()->hardCopy();
}

int dialogHardCopy(const QString&, plat::kit::CommandContext& context) {
    auto* d = qobject_cast<TalPlotDialog*>(context.dialog);
    return d ? d->hardCopy() : 1;
}

// Both tables close alike; hard copy goes through the window here and through the dialog in the
// second table.
const plat::kit::CommandEntry kWindowCommands[] = {
    {"CloseButton", closeCommand}, {"HardCopyButton", windowHardCopy}, {nullptr, nullptr}};
const plat::kit::CommandEntry kDialogCommands[] = {
    {"CloseButton", closeCommand}, {"HardCopyButton", dialogHardCopy}, {nullptr, nullptr}};
}  // namespace

int printPage(GraphPage* page, QPrinter& printer, std::string* error) {
    auto failWith = [&](const std::string& why) {
        if (error) *error = why;
        return 1;
    };
    if (!page) return failWith("There is no graph to print.");
    const QString chosenFile = printer.outputFileName();
    // Printing to a PDF file takes the vector path below; any other printer gets a raster image.
    if (printer.outputFormat() == QPrinter::PdfFormat && !chosenFile.isEmpty()) {
        // Printed to a file: the page goes there as the kit's own vector output (lines stay
        // lines, texts stay texts that a reader can find and copy), on the paper chosen with
        // the graphs inside its margins. A file named .ps or .eps is written as PostScript.
        const std::string kind = exportKindOf(chosenFile.toStdString());
        // A name ending .ps or .eps keeps that kind; every other name, even .png, is written as
        // PDF.
        const std::string written = kind == "ps" || kind == "eps" ? kind : "pdf";
        const QFileInfo folder(QFileInfo(chosenFile).absolutePath());
        // The folder is checked before anything is written, so a bad path fails early with the
        // printer message.
        if (!folder.isDir() || !folder.isWritable()) return failWith("Unable to open printer for printing.");
        const QPageLayout layout = printer.pageLayout();
        const QRectF paper = layout.fullRectPoints();
        const QRectF paint = layout.paintRectPoints();
        constexpr double kMmPerPoint = 25.4 / 72.0;
        // Page rects are in points; a side of 3 points or less counts as no printable area.
        if (!(paint.width() > 3.0 && paint.height() > 3.0)) return failWith("The printer's page has no printable area.");
        // The printable area from the paper's lower left corner, as the kit measures.
        const Viewport printable(paint.x() * kMmPerPoint, (paper.height() - paint.y() - paint.height()) * kMmPerPoint,
                                 paint.width() * kMmPerPoint, paint.height() * kMmPerPoint);
        return page->exportTo(chosenFile.toStdString(), written, error,
                              GraphPoint(static_cast<float>(paper.width() * kMmPerPoint),
                                         static_cast<float>(paper.height() * kMmPerPoint)),
                              0.0, printable);
    }
    // A printer takes the page as an image at up to 300 pixels to the inch.
    // The printable area inside the printer's margins, drawn by the kit at the printer's
    // resolution (within bounds) and laid on the page whole.
    const QRectF paintMm = printer.pageLayout().paintRect(QPageLayout::Millimeter);
    if (!(paintMm.width() > 1.0 && paintMm.height() > 1.0)) return failWith("The printer's page has no printable area.");
    // Printer dots per inch turned into pixels per millimetre, held between 1 and 12. At 600 dpi
    // 23.6 becomes 12; at 96 dpi it stays 3.78.
    const double pixelsPerMm = std::clamp(printer.resolution() / 25.4, 1.0, kPrintPixelsPerMm);
    // The folder and its image are removed when this goes out of scope.
    QTemporaryDir folder;
    if (!folder.isValid()) return failWith("Cannot make a folder for the printed page.");
    const std::string file = folder.filePath(QStringLiteral("page.png")).toStdString();
    std::string why;
    // The image is drawn at the printable area's size in millimetres, so it fits the page without
    // cropping.
    if (page->exportTo(file, "png", &why, GraphPoint(static_cast<float>(paintMm.width()), static_cast<float>(paintMm.height())),
                       pixelsPerMm) != 0)
        return failWith(why);
    const QImage image(QString::fromStdString(file));
    if (image.isNull()) return failWith("The printed page could not be read back.");
    QPainter painter;
    if (!painter.begin(&printer)) return failWith("Unable to open printer for printing.");
    const QRect target = printer.pageLayout().paintRectPixels(printer.resolution());
    // The image is scaled into a rectangle of the printable area's size in printer pixels.
    painter.drawImage(QRect(0, 0, target.width(), target.height()), image);
    if (!painter.end()) return failWith("Unable to open printer for printing.");
    return 0;
}

// The extension counts only if its dot follows the last slash: "run.v2/plot" has none. It is
// lowercased, and "PLOT.JPEG" gives "jpg".
std::string exportKindOf(const std::string& path) {
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string e = lower(path.substr(dot + 1));
    if (e == "ps" || e == "eps" || e == "pdf" || e == "png" || e == "cgm") return e;
    if (e == "jpg" || e == "jpeg") return "jpg";
    if (e == "tif" || e == "tiff") return "tiff";
    return "";
}

// ---- Plot window ---------------------------------------------------------------------------

PlotDialog::PlotDialog(QWidget* leader) : QorDialog(leader) {}
PlotDialog::~PlotDialog() = default;

void PlotDialog::open() {
    QorDialog::open();
    if (plat::kit::CommandSpace* space = plat::kit::commandSpace(this, true)) {
        space->addDictionary(makeCommandDict(kWindowCommands));
        space->bindItems();
    }
}

GraphicsWindowNT* GraphicsWindowNT::create(const std::string& title, QWidget* leader) {
    auto* w = new GraphicsWindowNT(title, leader);
    // The dialog owns the window from here, so deleting the dialog deletes the window.
    w->dialog_->window_.reset(w);
    return w;
}

GraphicsWindowNT::GraphicsWindowNT(const std::string& title, QWidget* leader) : title_(title) {
    dialog_ = new PlotDialog(leader);
    box_ = newNamedItem<PlotBox>(dialog_, QStringLiteral("box"));
    dialog_->loadInit(kDictionary, kLayout);
    dialog_->setInstanceKey(title);
    dialog_->setCategoryFlags(kCategoryBasin);
    dialog_->setDestroyOnClose(true);
    // Each expose of the box refreshes the page.
    box_->setExposeHandler([this] { redraw(); });
}

// Clears the handler so a box outliving the window never calls into it.
GraphicsWindowNT::~GraphicsWindowNT() {
    if (box_) box_->setExposeHandler({});
}

bool GraphicsWindowNT::open() {
    // Windows of one kind (dialog name) are single by title: a residual plot and a results graph
    // of the same element are different windows.
    if (QorDialog* other = findOpenDialog(dialog_->objectName().toStdString(), title_, 0);
        other && other != dialog_) {
        other->raise();
        other->activateWindow();
        dialog_->deleteLater();
        return false;
    }
    // Centred on the primary screen's free area before being shown.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        QRect frame = dialog_->frameGeometry();
        dialog_->move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
    dialog_->open();
    dialog_->setTitle(title_);
    updateGeometry();
    return true;
}

void GraphicsWindowNT::setPosition(int x, int y) { dialog_->move(x, y); }
void GraphicsWindowNT::setSize(int width, int height) { dialog_->resize(width, height); }
// The window owns the page; the update asks the box for a repaint that will draw it.
void GraphicsWindowNT::setPage(std::unique_ptr<GraphPage> page) {
    page_ = std::move(page);
    if (box_) box_->update();
}
void GraphicsWindowNT::setDialogName(const std::string& name) { dialog_->setObjectName(QString::fromStdString(name)); }
void GraphicsWindowNT::setCategory(int flags) { dialog_->setCategoryFlags(flags); }

// The blit origin is always the box's corner, (0, 0).
void GraphicsWindowNT::updateGeometry() {
    pixelRect_ = box_->pixelRect();
    blitOrigin_ = GraphPoint(0.0f, 0.0f);
}

void GraphicsWindowNT::redraw() {
    updateGeometry();
    if (page_) page_->refresh(pixelRect_, blitOrigin_);
}

// Without a page it returns 1.
int GraphicsWindowNT::repaint() {
    updateGeometry();
    return page_ ? page_->repaint() : 1;
}

int GraphicsWindowNT::hardCopyTo(const std::string& path, std::string* error) {
    int r = exportPage(page_.get(), path, error);
    // The export leaves the window to be drawn again, so a repaint is queued.
    if (box_) box_->update();
    return r;
}

int GraphicsWindowNT::hardCopy() {
    if (!page_) return 1;
    // Taken before printing: the dialog owns this window, so if it is gone no member may be read.
    QPointer<PlotDialog> dialog = dialog_;
    choosePrinterAndPrint(dialog_, page_.get(), title_);
    // The window went with its dialog while the printer was being chosen.
    if (!dialog) return 0;
    redraw();
    if (box_) box_->update();
    return 0;
}

// ---- Plot dialogs with a canvas ------------------------------------------------------------

TalPlotDialog::TalPlotDialog(QWidget* leader) : TalPlotDialog(leader, kLayout, {}) {
    setObjectName(QStringLiteral("TalPlotDialog"));
}

TalPlotDialog::TalPlotDialog(QWidget* leader, const QString& layout,
                             const std::function<void(TalPlotDialog*)>& beforeLoad)
    : QorDialog(leader) {
    box_ = newNamedItem<PlotBox>(this, QStringLiteral("box"));
    // Runs after the box exists and before the layout is loaded.
    if (beforeLoad) beforeLoad(this);
    loadInit(kDictionary, layout);
    setObjectName(layout);
    setDestroyOnClose(true);
    // The canvas sizes the dialog to 500×400 at (300, 300) and makes an off-screen page.
    canvas_ = std::make_unique<PlotCanvas>(this);
    box_->setExposeHandler([this] {
        if (canvas_) canvas_->refresh();
    });
}

TalPlotDialog::~TalPlotDialog() {
    if (box_) box_->setExposeHandler({});
}

void TalPlotDialog::open() {
    QorDialog::open();
    if (plat::kit::CommandSpace* space = plat::kit::commandSpace(this, true)) {
        space->addDictionary(makeCommandDict(kDialogCommands));
        space->bindItems();
    }
    if (canvas_) canvas_->updateGeometry();
}

void TalPlotDialog::close() {
    // The handler and canvas go before the base close, so an expose during closing never reaches a
    // freed canvas.
    if (box_) box_->setExposeHandler({});
    canvas_.reset();
    QorDialog::close();
}

// Returns 1 only with no canvas or page. A printing failure still returns 0, reported by the
// posted note.
int TalPlotDialog::hardCopy() {
    if (!canvas_ || !canvas_->page()) return 1;
    QPointer<TalPlotDialog> self = this;
    choosePrinterAndPrint(this, canvas_->page(), windowTitle().toStdString());
    if (!self || !canvas_) return 0;
    canvas_->refresh();
    if (box_) box_->update();
    return 0;
}

PlotCanvas::PlotCanvas(TalPlotDialog* dialog) : dialog_(dialog), box_(dialog->box()) {
    dialog_->resize(500, 400);
    dialog_->move(300, 300);
    resetPage();
}

PlotCanvas::~PlotCanvas() = default;

// Replaces the page with an empty off-screen one on the same box; the old page and its graphs are
// destroyed.
void PlotCanvas::resetPage() {
    page_ = std::make_unique<GraphPage>(box_);
    page_->setOutputMode(kPageOffscreen);
}

void PlotCanvas::updateGeometry() {
    pixelRect_ = box_->pixelRect();
    blitOrigin_ = GraphPoint(0.0f, 0.0f);
}

void PlotCanvas::refresh() {
    updateGeometry();
    if (page_) page_->refresh(pixelRect_, blitOrigin_);
}

int PlotCanvas::repaint() {
    updateGeometry();
    return page_ ? page_->repaint() : 1;
}

// Always draws the whole page again, where refresh may only copy the image, then queues a repaint
// of the box.
void PlotCanvas::redraw() {
    updateGeometry();
    if (page_) page_->redraw(pixelRect_, blitOrigin_);
    box_->update();
}

void PlotCanvas::setPosition(int x, int y) { dialog_->move(x, y); }
void PlotCanvas::setSize(int width, int height) { dialog_->resize(width, height); }

int PlotCanvas::hardCopyTo(const std::string& path, std::string* error) {
    int r = exportPage(page_.get(), path, error);
    box_->update();
    return r;
}

}  // namespace tal
