// The base of the schematic view windows: the domain view, the tool palette with its help
// line, and the commands shared by every schematic window (icon styles, view toggles, close).
#pragma once

#include "tal/widgets/GxCanvas.h"

#include <QPointer>

#include <memory>

class QLineEdit;

namespace tal {

class SmToolPalette;
class SmView;

class TalViewDialog : public GxDialog {
    Q_OBJECT
public:
    explicit TalViewDialog(QWidget *leader = nullptr);
    ~TalViewDialog() override;

    SmView *domainView() const { return view_; }
    SmToolPalette *toolPalette() const { return toolPalette_; }
    // The tool-help line shows the text; an empty text changes nothing.
    void showToolHelp(const QString &text);
    // The tool palette learns its window and activates its first tool.
    void refresh() override;

    // The commands of the view's display, shared with the derived windows. Style: 0 small
    // icons, 1 normal icons, 2 images, 3 names only.
    virtual void selectIconStyle(int style);
    void toggleFlowDirection();
    void toggleElementNames();
    void toggleBoundaryMaps();
    void toggleRiverMaps();
    // Marks the style and toggle entries as the view shows them.
    virtual void showViewState();
    virtual void closeView();

protected:
    // Registers the view, the tool palette and the help line before the layout loads.
    void registerViewItems(SmView *view);
    bool loadView(const QString &dictionary, const QString &name);

private:
    SmView *view_ = nullptr;
    SmToolPalette *toolPalette_ = nullptr;
};

} // namespace tal
