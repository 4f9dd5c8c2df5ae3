// The plot dialogs of an element's results that switch between its flows and its stage (the
// stage its rating table gives): one base and one class per group of element kinds. A dialog
// holds its element by name and looks it up through its watch each time it draws; closing or
// replacing the basin model closes it.
#pragma once

#include "tal/graphs/ElementPlots.h"
#include "tal/graphs/GraphicsWindowNT.h"

#include <memory>
#include <string>

class QRadioButton;
class QGroupBox;

namespace tal {

class PlotWatch;
class TitledGraph;

class FlowElevSelectionPlotDialog : public TalPlotDialog {
    Q_OBJECT
public:
    explicit FlowElevSelectionPlotDialog(QWidget* leader = nullptr);
    ~FlowElevSelectionPlotDialog() override;

    // The element to plot; its name becomes the dialog's key and title.
    void setElement(const std::string& name, const PlotSource& source);
    // The element while its basin model is still open; else null.
    HydrologicElement* element() const;
    const std::string& elementName() const { return elementName_; }
    void open() override;
    void close() override;

    // The views; each posts "Result not available." and closes the dialog when it has too little
    // to show.
    virtual void plotFlow() {}
    virtual void plotStage() {}
    // The view the group chose: "Selection2" the stage, anything else the flow.
    void selectionChanged();

protected:
    // A fresh page for the view; null without a canvas or an element.
    GraphPage* newPage();
    // The header lines, the title, and the canvas drawn; or, with fewer needed curves than
    // one, the notice and the dialog closed. 0 when drawn.
    int finishView(TitledGraph* graph, int needed);
    // The element's stage record when it has one of more than one value.
    TimeSeriesRecord* stageRecord(HydrologicElement& element);
    PlotSource source_;

private:
    std::string elementName_;
    std::unique_ptr<PlotWatch> watch_;
    QGroupBox* group_ = nullptr;
    QRadioButton* flow_ = nullptr;
    QRadioButton* stage_ = nullptr;
};

class FlowPlotDialog : public FlowElevSelectionPlotDialog {
    Q_OBJECT
public:
    using FlowElevSelectionPlotDialog::FlowElevSelectionPlotDialog;
    void plotFlow() override;
    void plotStage() override;
};

class SubbasinPlotDialog : public FlowElevSelectionPlotDialog {
    Q_OBJECT
public:
    using FlowElevSelectionPlotDialog::FlowElevSelectionPlotDialog;
    void plotFlow() override;
    void plotStage() override;

private:
    PanelGraph* precipitationOverLower(HydrologicElement& element, int& lower);
};

class DiversionPlotDialog : public FlowElevSelectionPlotDialog {
    Q_OBJECT
public:
    using FlowElevSelectionPlotDialog::FlowElevSelectionPlotDialog;
    void plotFlow() override;
    void plotStage() override;

private:
    PanelGraph* divertedOverLower(HydrologicElement& element, int& lower, int& diverted);
};

class ResPlotDialog : public FlowElevSelectionPlotDialog {
    Q_OBJECT
public:
    using FlowElevSelectionPlotDialog::FlowElevSelectionPlotDialog;
    void plotFlow() override;
};

// The dialog of the element's kind, opened on it; an open one of the element is raised
// instead. Null for a kind without one.
FlowElevSelectionPlotDialog* viewFlowStagePlot(HydrologicElement& element, const PlotSource& source,
                                               QWidget* leader = nullptr);
// The same by names, as the program's menus and windows ask for it (the run made current when
// it is not).
FlowElevSelectionPlotDialog* openFlowStagePlot(const std::string& basin, const std::string& element,
                                               const std::string& run, QWidget* leader = nullptr);

}  // namespace tal
