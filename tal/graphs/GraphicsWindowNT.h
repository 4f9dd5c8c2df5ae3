// The plot windows: a free-standing window that shows one graph page (loaded from "PlotDialog"
// of "MiscDictionary" with the drawing item "box" and the buttons "CloseButton" and
// "HardCopyButton"), and the plot dialog class whose drawing area is a canvas with a page of
// its own, which the plot dialogs with options derive from.
#pragma once

#include "tal/graphs/GraphPage.h"
#include "tal/graphs/PlotBox.h"
#include "tal/widgets/QorDialog.h"

#include <QPointer>

class QPrinter;

#include <functional>

#include <memory>
#include <string>

namespace tal {

class GraphicsWindowNT;

// The toolkit dialog of a plot window; it owns its window and the window's page.
class PlotDialog : public QorDialog {
    Q_OBJECT
public:
    explicit PlotDialog(QWidget* leader = nullptr);
    ~PlotDialog() override;

    void open() override;
    GraphicsWindowNT* window() const { return window_.get(); }

private:
    friend class GraphicsWindowNT;
    std::unique_ptr<GraphicsWindowNT> window_;
};

class GraphicsWindowNT {
public:
    // The window belongs to its dialog from here on: closing the dialog deletes both.
    static GraphicsWindowNT* create(const std::string& title, QWidget* leader = nullptr);
    virtual ~GraphicsWindowNT();
    GraphicsWindowNT(const GraphicsWindowNT&) = delete;
    GraphicsWindowNT& operator=(const GraphicsWindowNT&) = delete;

    // False when an open plot window already shows this title: that one is raised instead and
    // this window, never shown, goes away with its dialog.
    bool open();
    void setPosition(int x, int y);
    void setSize(int width, int height);
    void setPage(std::unique_ptr<GraphPage> page);
    void setDialogName(const std::string& name);
    void setCategory(int flags);
    void updateGeometry();
    virtual void redraw();
    virtual int repaint();
    // The "HardCopyButton" command: asks for a printer (or a PDF file) in the print dialog
    // ("talPrintDialog") and prints the page there. 1 without a page.
    int hardCopy();
    // Writes the page to a file of the kind its extension names; 0 when done.
    int hardCopyTo(const std::string& path, std::string* error = nullptr);

    PlotDialog* dialog() const { return dialog_; }
    PlotBox* box() const { return box_; }
    GraphPage* page() const { return page_.get(); }
    const std::string& title() const { return title_; }
    const Viewport& pixelRect() const { return pixelRect_; }

private:
    GraphicsWindowNT(const std::string& title, QWidget* leader);
    QPointer<PlotDialog> dialog_;
    PlotBox* box_ = nullptr;
    std::string title_;
    Viewport pixelRect_;
    GraphPoint blitOrigin_;
    std::unique_ptr<GraphPage> page_;
};

class PlotCanvas;

// The plot dialogs with their own options: the canvas keeps one page at a time.
class TalPlotDialog : public QorDialog {
    Q_OBJECT
public:
    explicit TalPlotDialog(QWidget* leader = nullptr);
    ~TalPlotDialog() override;

    void open() override;
    void close() override;
    virtual int hardCopy();
    PlotCanvas* canvas() const { return canvas_.get(); }
    PlotBox* box() const { return box_; }

protected:
    // A plot dialog of another layout of "MiscDictionary" (with the drawing item "box" and the
    // buttons "CloseButton" and "HardCopyButton"); beforeLoad registers the dialog's own items.
    TalPlotDialog(QWidget* leader, const QString& layout, const std::function<void(TalPlotDialog*)>& beforeLoad);

private:
    std::unique_ptr<PlotCanvas> canvas_;
    PlotBox* box_ = nullptr;
    std::string text_;
};

class PlotCanvas {
public:
    explicit PlotCanvas(TalPlotDialog* dialog);
    virtual ~PlotCanvas();

    // A new empty page (output through the off-screen image) in place of the old one.
    void resetPage();
    void updateGeometry();
    virtual void refresh();
    virtual int repaint();
    void redraw();
    void setPosition(int x, int y);
    void setSize(int width, int height);
    GraphPage* page() const { return page_.get(); }
    int hardCopyTo(const std::string& path, std::string* error = nullptr);

private:
    TalPlotDialog* dialog_;
    PlotBox* box_;
    Viewport pixelRect_;
    GraphPoint blitOrigin_;
    std::unique_ptr<GraphPage> page_;
};

// Prints a page on a printer already chosen (a printer, or a PDF file): the page fills the
// printable area inside the margins. 0 when printed; otherwise error says why ("Unable to open
// printer for printing." when the printer does not open).
int printPage(GraphPage* page, QPrinter& printer, std::string* error = nullptr);

// The export kind of a file name by its extension ("ps", "eps", "pdf", "png", "jpg", "tiff",
// "cgm"), empty when the extension names none.
std::string exportKindOf(const std::string& path);

}  // namespace tal
