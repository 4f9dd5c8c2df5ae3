// The transform global editors and the subbasin area editor: Clark, Snyder, SCS, user-specified
// unit graph and S-graph, ModClark (descriptions over the global editor frame with the few
// behaviours of their own), the subbasin areas and flow ratios, and the kinematic-wave
// transform's planes and channels (a window of its own, TransformKinWaveEditor.h).
#pragma once

#include "tal/editors/global/RoutingBaseflowEditors.h"

namespace tal {

class Subbasin;

namespace globaled {

// Every transform editor over the frame (and the subbasin area editor), in menu order.
const std::vector<EditorEntry> &transformEditors();

// Installs their openers under their dialog names, with the kinematic-wave transform editor's.
void installTransformEditors();

// Clark and Snyder: the layout's time-area button has no action and stays disabled.
class UnitGraphEditor : public GlobalEditor {
    Q_OBJECT
public:
    explicit UnitGraphEditor(const char *dialogName);
};

// The user-specified unit graph and S-graph: a choice among the project's tables. A row shows
// the project's only table when its transform names none, without naming it in the model until
// the user chooses; only the cells the user changed are written.
class PairedTableEditor : public GlobalEditor {
    Q_OBJECT
public:
    explicit PairedTableEditor(const char *dialogName);

protected:
    void fillCell(int row, int column, const MethodRef &method) override;
    std::string refusal(int row, int column, const std::string &text) const override;
    void writeCell(int row, int column, const std::string &text, MethodRef &method) override;
};

// The SCS lag shown in minutes or in hours; the model keeps minutes. Only a lag the user typed
// is written: a lag shown in hours is a view of the model's minutes and going to hours and back
// never changes it.
class ScsUnitGraphEditor : public GlobalEditor {
    Q_OBJECT
public:
    ScsUnitGraphEditor();
    void showMinutes(bool minutes);
    bool minutesShown() const { return minutes_; }
    // The hours shown for a lag in minutes: as few decimals as show it exactly (up to four),
    // else three.
    static PrecisionNumber hoursOf(const PrecisionNumber &minutes);

protected:
    void fillCell(int row, int column, const MethodRef &method) override;
    void writeCell(int row, int column, const std::string &text, MethodRef &method) override;

private:
    bool minutes_ = true;
};

// The subbasin areas and, when the basin model has flow ratios switched on, their flow ratios.
class SubbasinAreaEditor : public FollowingEditor {
    Q_OBJECT
public:
    SubbasinAreaEditor();
    bool flowRatioShown() const { return flowRatios_; }
    void subbasinValueChanged(const std::string &name) override;
    void flowRatioSwitched(int flag) override;

protected:
    void columnsReady() override;
    void writeCell(int row, int column, const std::string &text, MethodRef &method) override;

private:
    void showFlowRatioColumn(bool shown);
    bool flowRatios_ = false;
};

// ModClark: follows the basin model, closes when its basin model is closed, replaced or deleted,
// and puts the rows back into basin order on request.
class ModClarkEditor : public FollowingEditor {
    Q_OBJECT
public:
    ModClarkEditor();
    ~ModClarkEditor() override;
    void open() override;
    void sortReset();
    void basinRenamed(const std::string &name) override;
    const std::string &basinModelName() const { return basinName_; }
    // The basin model was closed, replaced or deleted: the editor closes once the notice ends.
    void closeLater();

protected:
    void closing() override;

private:
    struct ProjectWatch;
    std::unique_ptr<ProjectWatch> project_;
    std::string basinName_;
};

} // namespace globaled
} // namespace tal
