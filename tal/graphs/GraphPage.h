// A page: the graphs drawn together on one output, a window drawn directly, the same window
// through an off-screen image, or a hard-copy device.
#pragma once

#include "tal/graphs/AgxSession.h"
#include "tal/graphs/GraphObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::agx {
class WindowImage;
}

namespace tal {

// Output modes of a page.
inline constexpr int kPageWindow = 0;
inline constexpr int kPageOffscreen = 1;
inline constexpr int kPageHardCopy = 2;
inline constexpr int kPageNoOutput = 3;

// Export formats: their drivers and file extensions.
enum ExportFormat : int { kExportJpg = 0, kExportTiff = 1, kExportPostScript = 2, kExportEps = 3, kExportCgm = 4 };
const char* exportDriverName(int format);
const char* exportExtension(int format);

inline constexpr int kUnsetContextDevice = -2147483647 - 1;

class GraphPage : public GraphObject {
public:
    explicit GraphPage(PageWindow* window);
    ~GraphPage() override;
    GraphPage(const GraphPage&) = delete;
    GraphPage& operator=(const GraphPage&) = delete;

    void setOutputMode(int mode);
    int outputMode() const { return outputMode_; }
    // The page owns the graph from here on; its place is the whole page.
    void addGraph(std::unique_ptr<GraphObject> graph);
    void initGraphs();
    void redraw(const Viewport& pixelRect, const GraphPoint& blitOrigin);
    // Copies the off-screen image again when nothing changed; otherwise redraws.
    void refresh(const Viewport& pixelRect, const GraphPoint& blitOrigin);
    int repaint();
    int drawAll();
    void blit();
    void reblit();
    void openDevice();
    void selectWindow();
    void computeDrawingArea();
    std::string deviceCommand() const;

    int render() override { return drawAll(); }
    void flush() override { blit(); }
    int draw(const Viewport& viewport) override;
    bool isA(int code) const override { return code == kGraphPageType; }
    int typeCode() const override { return kGraphPageType; }
    double distance() const override { return -1.0; }

    void setHardCopyDevice(const std::string& device) { hardCopyDevice_ = device; }
    const std::string& hardCopyDevice() const { return hardCopyDevice_; }
    // How a caller chooses an export: format, driver and area (millimetres; unset: the page).
    void setExport(int format, const std::string& driver, const GraphPoint& area = GraphPoint());
    void setPlotFile(const std::string& file) { plotFile_ = file; }
    // Writes the page to a file through the kit: kind "ps", "eps", "pdf", "png", "jpg", "tiff"
    // or "cgm", on an area of the given millimetres (unset: the window's drawing area, or a
    // landscape letter page). The file is written whole or not at all; 0 when done, otherwise
    // error says why. The window is drawn again on its next redraw. pixelsPerMm sets the
    // resolution of a PNG (1 to 48; 0: the kit's own).
    // printableMm, when set, is the part of the area (millimetres from its lower left corner)
    // the graphs go in, as the printable part of a sheet of paper inside its margins.
    int exportTo(const std::string& path, const std::string& kind, std::string* error,
                 const GraphPoint& areaMm = GraphPoint(), double pixelsPerMm = 0.0,
                 const Viewport& printableMm = Viewport());
    // The hard copy in progress: cleared when the printer driver does not start.
    void setPrintConfirmedFlag(int* flag) { printConfirmed_ = flag; }

    const Viewport& pixelRect() const { return pixelRect_; }
    const Viewport& drawingViewport() const { return drawingViewport_; }
    double textScale() const { return textScale_; }
    int devicePrepared() const { return devicePrepared_; }
    std::uint32_t background() const { return background_; }
    std::size_t graphCount() const { return graphs_.size(); }
    GraphObject* graphAt(std::size_t index) const { return index < graphs_.size() ? graphs_[index].get() : nullptr; }
    const plat::agx::WindowImage* offscreenImage() const { return memoryDC_.get(); }

    static int windowContextDevice();
    static int hardCopyContextDevice();
    // The kit was closed: the shared context-device handles mean nothing any more.
    static void forgetContextDevices();

private:
    void releaseBitmap();
    void createBitmap();
    void deleteHardCopyDevice();

    PageWindow* window_;
    Viewport pixelRect_;
    Viewport drawingViewport_;
    Viewport printableMm_;   // the part of an export's area the graphs go in (unset: all of it)
    std::string hardCopyDevice_ = "HPOSTA";
    int outputMode_ = kPageNoOutput;
    std::string exportDriver_;
    int exportFormat_ = kExportPostScript;
    GraphPoint exportArea_;
    std::string plotFile_ = "tal.plot";
    int devicePrepared_ = 0;
    std::vector<std::unique_ptr<GraphObject>> graphs_;
    std::vector<Viewport> graphViewports_;
    plat::agx::WindowImage* windowDC_ = nullptr;                // the window's image while held
    std::unique_ptr<plat::agx::WindowImage> memoryDC_;          // the off-screen image
    plat::agx::WindowImage* windowHandle_ = nullptr;
    double textScale_ = 1.0;
    int metafile_ = 0;
    int windowContextTaken_ = 0;
    GraphPoint blitOrigin_;
    std::uint32_t background_ = 0;
    int* printConfirmed_ = nullptr;
};

// Puts a new graph on the page and lays the page's graphs out again; the page owns it.
template <class Graph, class... Args> Graph *addPageGraph(GraphPage &page, Args... args) {
    auto graph = std::make_unique<Graph>(args..., &page);
    Graph *g = graph.get();
    page.addGraph(std::move(graph));
    page.initGraphs();
    return g;
}

}  // namespace tal
