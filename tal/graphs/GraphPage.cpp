// Graph pages: preparing the window or hard-copy device, the drawing area, redraws and blits.
#include "tal/graphs/GraphPage.h"

#include "platform/draw/Agx.h"
#include "platform/draw/WindowImage.h"
#include "tal/core/Messages.h"
#include "tal/graphs/AgxHelpers.h"
#include "tal/graphs/GraphComponent.h"

#include "tal/core/FileReplace.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace tal {

using namespace plat::agx;

namespace {
// These kit device numbers are shared by every page in the process and stay unset until a device
// is first opened or created.
int gWindowContextDevice = kUnsetContextDevice;
int gHardCopyContextDevice = kUnsetContextDevice;

// Grey with 192 in each colour byte, the same grey the off-screen image is filled with before
// drawing.
constexpr std::uint32_t kBackground = (192u << 16) | (192u << 8) | 192u;
// The kit writes at most 51 characters of a device name.
constexpr int kDeviceNameBuffer = 52;

struct ExportInfo {
    const char* driver;
    const char* extension;
};
// Indexed by export format code, so the order of the entries is the mapping from code to driver
// and extension.
constexpr ExportInfo kExports[] = {
    {"SJPGI8", "jpg"}, {"STIF8", "tiff"}, {"HPOST2", "ps"}, {"HPOST2EPS", "eps"}, {"CGM", "cgm"}};

// Only these two formats get the light grey page rectangle and the raster postprocessor run.
bool rasterExport(int format) { return format == kExportJpg || format == kExportTiff; }

// A pixel rectangle the window device can take: known, finite, and no side beyond the kit's
// largest window. Anything else is treated as a size not known yet.
bool usable(const Viewport& r) {
    // An unset width or height means the window size is not known yet.
    if (r.width == kGraphUnset || r.height == kGraphUnset) return false;
    for (float v : {r.x, r.y, r.width, r.height})
        if (!std::isfinite(v) || std::fabs(v) > kMaxWindowPixels) return false;
    // Zero-sized rectangles pass; negative sizes do not.
    return r.width >= 0 && r.height >= 0;
}
}  // namespace

// Codes outside 0..4 give an empty string rather than null, so callers can join it into text.
const char* exportDriverName(int format) {
    return format >= 0 && format <= 4 ? kExports[format].driver : "";
}
const char* exportExtension(int format) {
    return format >= 0 && format <= 4 ? kExports[format].extension : "";
}

int GraphPage::windowContextDevice() { return gWindowContextDevice; }
int GraphPage::hardCopyContextDevice() { return gHardCopyContextDevice; }
// Only the remembered numbers are reset; no device is deleted in the kit.
void GraphPage::forgetContextDevices() {
    gWindowContextDevice = kUnsetContextDevice;
    gHardCopyContextDevice = kUnsetContextDevice;
}

GraphPage::GraphPage(PageWindow* window) : window_(window) {}

// The hard-copy device number is shared, so destroying any page deletes the one hard-copy device.
GraphPage::~GraphPage() {
    releaseBitmap();
    deleteHardCopyDevice();
    graphs_.clear();
    graphViewports_.clear();
}

void GraphPage::setOutputMode(int mode) { outputMode_ = mode; }

// Each graph starts with the whole unit viewport, which is composed with the page's drawing area
// when drawn. graphs_ and graphViewports_ stay the same length and pair by index.
void GraphPage::addGraph(std::unique_ptr<GraphObject> graph) {
    if (!graph) return;
    graphViewports_.emplace_back(0.0f, 0.0f, 1.0f, 1.0f);
    graphs_.push_back(std::move(graph));
}

// Only graphs that are GraphComponents are initialized; the others are skipped.
void GraphPage::initGraphs() {
    for (auto& g : graphs_)
        if (auto* c = dynamic_cast<GraphComponent*>(g.get())) c->initialize();
}

void GraphPage::setExport(int format, const std::string& driver, const GraphPoint& area) {
    exportFormat_ = format;
    exportDriver_ = driver;
    exportArea_ = area;
}

void GraphPage::releaseBitmap() { memoryDC_.reset(); }

void GraphPage::createBitmap() {
    memoryDC_ = std::make_unique<WindowImage>(static_cast<int>(pixelRect_.width), static_cast<int>(pixelRect_.height));
    // The off-screen image draws at the window's density.
    if (windowHandle_) memoryDC_->setDevicePixelRatio(windowHandle_->devicePixelRatio());
}

void GraphPage::deleteHardCopyDevice() {
    if (gHardCopyContextDevice == kUnsetContextDevice) return;
    XuContextDeviceDelete(gHardCopyContextDevice);
    gHardCopyContextDevice = kUnsetContextDevice;
}

// An unusable pixel rectangle returns before devicePrepared_ is set, so the next redraw tries
// again.
void GraphPage::openDevice() {
    if (!usable(pixelRect_)) return;
    AgxSession::open();
    if (outputMode_ == kPageWindow || outputMode_ == kPageOffscreen) {
        // On the first open, or once the number was forgotten, the kit's current context device is
        // remembered as the window device. Later opens only select it.
        if (!windowContextTaken_ || gWindowContextDevice == kUnsetContextDevice) {
            windowHandle_ = window_ ? window_->nativeWindow() : nullptr;
            if (gWindowContextDevice == kUnsetContextDevice) XuContextDeviceQuery(&gWindowContextDevice);
            background_ = kBackground;
            windowContextTaken_ = 1;
        } else {
            XuContextDeviceSelect(gWindowContextDevice);
        }
        // Any hard-copy device left from an earlier print is deleted when output goes back to the
        // window.
        deleteHardCopyDevice();
        if (outputMode_ == kPageOffscreen) {
            windowDC_ = windowHandle_;
            createBitmap();
        }
        XuColorByName(33, "White");
    } else if (outputMode_ == kPageHardCopy) {
        std::string driver = hardCopyDevice_;
        for (char& c : driver) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The driver name is lowercased into a kit command: "HPOST2" becomes "device hpost2;exit".
        std::string command = "device " + driver + ";exit";
        if (exportFormat_ == kExportCgm) {
            // CGM output goes to a metafile at plotFile_ instead of a new context device.
            XuCGMGenMetafileCreate(&metafile_, 3, plotFile_.c_str(), plotFile_.c_str());
            XuCGMGenPictureOpen(metafile_, "Hardcopy");
        } else {
            deleteHardCopyDevice();
            XuContextDeviceCreate(&gHardCopyContextDevice);
            XuDeviceSelect(command.c_str());
            char name[kDeviceNameBuffer] = {};
            XuDeviceQuery(name, kDeviceNameBuffer);
            // The name buffer starts zeroed, so a driver that reports nothing gives length 0 and
            // counts as not started.
            if (std::string(name).size() < 2) {
                // The printer driver did not start: back to the window, and no hard copy.
                postMessage("Cannot initialize driver for printing.", kSeverityNote, kMessageNotice);
                if (printConfirmed_) *printConfirmed_ = 0;
                outputMode_ = kPageOffscreen;
                // The mode is now off-screen, so this call takes the window branch and cannot
                // recurse again.
                openDevice();
                return;
            }
            XuColorByName(33, "Black");
            background_ = kBackground;
        }
    }
    devicePrepared_ = 1;
}

void GraphPage::selectWindow() {
    if (outputMode_ == kPageWindow || outputMode_ == kPageOffscreen) {
        XuDrawingAreaOrientation(0);
        XuWindowSize(static_cast<int>(pixelRect_.width), static_cast<int>(pixelRect_.height));
        // Window mode draws straight to the window, off-screen mode to the image. With no target,
        // the kit's selection stays as it was.
        WindowImage* target = outputMode_ == kPageWindow ? windowDC_ : memoryDC_.get();
        if (target) XuWindowSelect(target);
    } else if (outputMode_ == kPageHardCopy) {
        XuContextDeviceSelect(gHardCopyContextDevice);
        XuDrawingAreaOrientation(1);
    }
}

void GraphPage::computeDrawingArea() {
    double W = 0, H = 0;
    XuDrawingAreaQuery(&W, &H);
    XuViewMM();
    double ox = 0, oy = 0;
    if (outputMode_ == kPageWindow) {
        // The pixel rectangle's corner is converted to millimetres and y is measured against the
        // drawing-area height.
        XuViewPixelToWorld(pixelRect_.x, pixelRect_.y, &ox, &oy);
        oy = H - oy;
    }
    if (outputMode_ == kPageHardCopy) {
        if (printableMm_.isSet() && printableMm_.width > 1 && printableMm_.height > 1) {
            const Viewport& p = printableMm_;
            // A printable area keeps a 5% margin inside itself. At (10, 10) with size 200×100,
            // this gives (20, 15, 180, 90).
            drawingViewport_ = Viewport(p.x + 0.05 * p.width, p.y + 0.05 * p.height, 0.9 * p.width, 0.9 * p.height);
        } else {
            // Without a printable area, the whole drawing area gets the margin. W 279.4 gives x
            // 13.97 and width 251.46.
            drawingViewport_ = Viewport(0.05 * W, 0.05 * H, 0.9 * W, 0.9 * H);
        }
        return;
    }
    double w = 0, h = 0;
    // The far corner is converted from the pixel size to find the width and height in millimetres.
    XuViewPixelToWorld(pixelRect_.width - 1, pixelRect_.height, &w, &h);
    drawingViewport_ = Viewport(ox, oy, w, H - h);
}

void GraphPage::redraw(const Viewport& pixelRect, const GraphPoint& blitOrigin) {
    // The image is dropped first so it is rebuilt at the new pixel size.
    releaseBitmap();
    pixelRect_ = pixelRect;
    blitOrigin_ = blitOrigin;
    // Another part of the program closed the kit since: prepare the device again.
    if (devicePrepared_ && !XuSessionOpen()) devicePrepared_ = 0;
    if (!devicePrepared_) {
        openDevice();
    } else if (outputMode_ == kPageHardCopy) {
        openDevice();
    }
    // After a hard-copy preparation the next redraw prepares the window device again, also
    // when the hard copy was the page's first output.
    if (outputMode_ == kPageHardCopy) devicePrepared_ = 0;
    if (!usable(pixelRect_)) return;
    windowDC_ = windowHandle_;
    if (outputMode_ == kPageOffscreen) createBitmap();
    selectWindow();
    computeDrawingArea();
    setUnitView(drawingViewport_);
    // The text scale is the mean side in millimetres; 250×180 gives 215.
    textScale_ = (drawingViewport_.width + drawingViewport_.height) / 2.0;
    // Drawing areas of 1 mm or less on a side are skipped entirely.
    if (drawingViewport_.width > 1.0 && drawingViewport_.height > 1.0) {
        if (outputMode_ == kPageHardCopy) {
            if (rasterExport(exportFormat_)) {
                XuColorByName(15, "Light Grey");
                drawRectangle(drawingViewport_, 15, 0, 0);
            }
        } else if (outputMode_ == kPageWindow || outputMode_ == kPageOffscreen) {
            if (memoryDC_) memoryDC_->fill(192, 192, 192);
        } else {
            // For any other mode nothing is drawn.
            windowDC_ = nullptr;
            return;
        }
        drawAll();
        if (memoryDC_) blit();
    }
    // windowDC_ is only set while a redraw or reblit is running.
    windowDC_ = nullptr;
}

void GraphPage::refresh(const Viewport& pixelRect, const GraphPoint& blitOrigin) {
    // The same rectangle in off-screen mode with an image in hand is only copied again, without
    // drawing.
    if (pixelRect.equals(pixelRect_) && outputMode_ == kPageOffscreen && memoryDC_) {
        reblit();
        return;
    }
    redraw(pixelRect, blitOrigin);
}

int GraphPage::repaint() {
    if (outputMode_ == kPageWindow || outputMode_ == kPageHardCopy) {
        drawAll();
        return 0;
    }
    if (outputMode_ == kPageOffscreen) {
        reblit();
        return 0;
    }
    // 1 means the mode is none of the three known modes.
    return 1;
}

int GraphPage::draw(const Viewport& viewport) {
    for (size_t i = 0; i < graphs_.size(); ++i) graphs_[i]->draw(viewport.compose(graphViewports_[i]));
    return 0;
}

int GraphPage::drawAll() {
    for (size_t i = 0; i < graphs_.size(); ++i) graphs_[i]->draw(drawingViewport_.compose(graphViewports_[i]));
    // After the graphs are drawn, hard-copy output is finished: the raster postprocessor runs, or
    // the CGM picture and metafile are closed.
    if (outputMode_ == kPageHardCopy) {
        if (rasterExport(exportFormat_)) {
            XuRasterPostprocessorRun("");
        } else if (exportFormat_ == kExportCgm) {
            XuCGMGenPictureClose(metafile_);
            XuCGMGenMetafileClose(metafile_);
        }
    }
    return 0;
}

void GraphPage::blit() {
    if (!windowDC_ || !memoryDC_) return;
    // Copies the image's whole pixel rectangle into the window at blitOrigin_.
    windowDC_->blit(*memoryDC_, static_cast<int>(blitOrigin_.x), static_cast<int>(blitOrigin_.y),
                    static_cast<int>(pixelRect_.width), static_cast<int>(pixelRect_.height));
}

void GraphPage::reblit() {
    if (outputMode_ != kPageOffscreen) return;
    windowDC_ = windowHandle_;
    blit();
    windowDC_ = nullptr;
}

std::string GraphPage::deviceCommand() const {
    if (rasterExport(exportFormat_) || exportFormat_ == kExportEps || exportFormat_ == kExportCgm) {
        // The export area wins over the drawing area. For 250×180 the result is the driver
        // followed by " ;area 250.000000 , 180.000000 ;exit".
        double w = exportArea_.isSet() ? exportArea_.x : drawingViewport_.width;
        double h = exportArea_.isSet() ? exportArea_.y : drawingViewport_.height;
        char area[96];
        std::snprintf(area, sizeof area, " ;area %f , %f ;exit", w, h);
        return exportDriver_ + area;
    }
    return exportDriver_ + ";exit";
}

namespace {
// Kinds must match exactly in lowercase; anything else gives null, which exportTo reports as an
// unknown format.
const char* exportDriverFor(const std::string& kind) {
    if (kind == "ps") return "hpost2";
    if (kind == "eps") return "hpost2eps";
    if (kind == "pdf") return "pdf";
    if (kind == "png") return "png";
    if (kind == "jpg") return "sjpgi8";
    if (kind == "tiff") return "stif8";
    if (kind == "cgm") return "cgm";
    return nullptr;
}

// A private folder for the kit's output: the kit's device command never sees the user's path.
struct PrivateFolder {
    std::string path;
    PrivateFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/talplotXXXXXX";
        // mkdtemp replaces the X's in place; on failure the path stays empty and the destructor
        // does nothing.
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~PrivateFolder() {
        if (path.empty()) return;
        // Only the one output file and the folder itself are removed.
        std::remove((path + "/page.out").c_str());
        rmdir(path.c_str());
    }
};
}  // namespace

int GraphPage::exportTo(const std::string& target, const std::string& kind, std::string* error,
                        const GraphPoint& areaMm, double pixelsPerMm, const Viewport& printableMm) {
    auto failWith = [&](const std::string& why) {
        if (error) *error = why;
        return 1;
    };
    const char* driver = exportDriverFor(kind);
    if (!driver) return failWith("Unknown export format: " + kind);
    if (target.empty()) return failWith("No output file was given.");
    PrivateFolder folder;
    // A ';' in the folder path is refused because the kit command separates its clauses with ';'.
    if (folder.path.empty() || folder.path.find(';') != std::string::npos)
        return failWith("Cannot make a folder for the graphics kit's output.");
    std::string file = folder.path + "/page.out";
    double w = areaMm.isSet() ? areaMm.x : 0.0, h = areaMm.isSet() ? areaMm.y : 0.0;
    // A given area counts only when both sides exceed 1 mm. Otherwise the window drawing area
    // divided by 0.9 undoes the margin (225×162 gives 250×180). Failing that, 279.4×215.9 is used.
    if (!(w > 1.0 && h > 1.0)) {
        if (drawingViewport_.isSet() && drawingViewport_.width > 1 && drawingViewport_.height > 1 &&
            outputMode_ != kPageHardCopy) {
            w = drawingViewport_.width / 0.9;
            h = drawingViewport_.height / 0.9;
        } else {
            w = 279.4, h = 215.9;
        }
    }
    // Oversized areas are refused before the kit session is opened.
    if (w > 2000 || h > 2000) return failWith("The export area is too large.");
    AgxSession::open();
    char area[128];
    // A resolution clause is added only for png and only when a pixel density was given.
    if (kind == "png" && pixelsPerMm > 0)
        std::snprintf(area, sizeof area, ";area %.2f , %.2f;resolution %.3f", w, h, pixelsPerMm);
    else
        std::snprintf(area, sizeof area, ";area %.2f , %.2f", w, h);
    std::string command = std::string("device ") + driver + ";file " + file + area + ";exit";
    int previousMode = outputMode_;
    deleteHardCopyDevice();
    if (XuContextDeviceCreate(&gHardCopyContextDevice) != kAgxOk) {
        // A failed create leaves no valid number, so it is reset to unset.
        gHardCopyContextDevice = kUnsetContextDevice;
        return failWith("The graphics kit has no room for another device.");
    }
    if (XuDeviceSelect(command.c_str()) != kAgxOk) {
        deleteHardCopyDevice();
        // Nothing has been changed on the page yet, so only the window device needs preparing
        // again.
        devicePrepared_ = 0;
        return failWith("The graphics kit refused the export device: " + lastError());
    }
    // Drawn as a hard copy: a margin of 5 per cent on every side.
    outputMode_ = kPageHardCopy;
    int previousFormat = exportFormat_;
    // Every kind except jpg and tiff is drawn as PostScript here, so only those two run the raster
    // postprocessor.
    exportFormat_ = kind == "jpg" ? kExportJpg : kind == "tiff" ? kExportTiff : kExportPostScript;
    XuDrawingAreaOrientation(1);
    // The printable area is set only for this computation and cleared, so later redraws use the
    // whole device area.
    printableMm_ = printableMm;
    computeDrawingArea();
    printableMm_ = Viewport();
    setUnitView(drawingViewport_);
    textScale_ = (drawingViewport_.width + drawingViewport_.height) / 2.0;
    if (kind == "png" || kind == "jpg" || kind == "tiff") {
        XuColorByName(33, "White");
        // Raster kinds get a white rectangle over the whole export area before the graphs are
        // drawn.
        XuRectangleDraw(0, 0, w, h, 33, 0, 0);
    } else {
        XuColorByName(33, "White");
    }
    for (size_t i = 0; i < graphs_.size(); ++i) graphs_[i]->draw(drawingViewport_.compose(graphViewports_[i]));
    if (exportFormat_ == kExportJpg || exportFormat_ == kExportTiff) XuRasterPostprocessorRun("");
    // Deleting the device ends the output, and its result decides whether the export succeeded.
    int done = XuContextDeviceDelete(gHardCopyContextDevice);
    gHardCopyContextDevice = kUnsetContextDevice;
    // The kit's error is read before the page's mode and format are restored.
    std::string kitError = done != kAgxOk ? lastError() : std::string();
    exportFormat_ = previousFormat;
    outputMode_ = previousMode;
    // The next window redraw prepares the window device again.
    devicePrepared_ = 0;
    if (done != kAgxOk) return failWith("The graphics kit could not write the page: " + kitError);
    // The whole output file is read as bytes and written to the target. The private folder is
    // removed when the function returns.
    std::ifstream in(file, std::ios::binary);
    if (!in) return failWith("The graphics kit wrote no page.");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string why;
    if (!replaceFile(target, bytes.str(), &why)) return failWith(why);
    return 0;
}

}  // namespace tal
