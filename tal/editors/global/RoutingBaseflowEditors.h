// The routing and baseflow global editors: Muskingum, Muskingum-Cunge standard, lag,
// kinematic wave, recession, constant monthly and linear-reservoir baseflow. Each is a
// description over the global editor frame; the lag, kinematic-wave, recession, monthly and
// linear-reservoir editors add what their method needs.
#pragma once

#include "tal/editors/global/FollowingEditor.h"

namespace tal::globaled {

// One editor: its description and, for an editor with more than columns, its maker.
struct EditorEntry {
    GlobalEditorDescription description;
    GlobalEditorMaker maker;
};

// Every routing and baseflow editor, in menu order.
const std::vector<EditorEntry> &routingBaseflowEditors();
const EditorEntry *findEditor(const std::string &dialogName);

// Installs their openers under their dialog names (with those of the one-element editors of
// FormEditors.h).
void installRoutingBaseflowEditors();

// The lag editor shows the lag in minutes or in hours; the model keeps minutes.
class LagEditor : public GlobalEditor {
    Q_OBJECT
public:
    LagEditor();
    void showMinutes(bool minutes);
    bool minutesShown() const { return minutes_; }

protected:
    void fillCell(int row, int column, const MethodRef &method) override;
    void writeCell(int row, int column, const std::string &text, MethodRef &method) override;

private:
    static PrecisionNumber converted(const PrecisionNumber &number, bool toMinutes);
    bool minutes_ = true;
};

// The kinematic-wave editor locks the side slope of a channel that is no trapezoid.
class KinematicWaveEditor : public GlobalEditor {
    Q_OBJECT
public:
    KinematicWaveEditor();
    void choiceChanged(int row, int column) override;

protected:
    void fillCell(int row, int column, const MethodRef &method) override;

private:
    void lockSideSlope(int row, bool trapezoid);
};

// The recession editor follows the basin model while it is open: rows come and go with the
// subbasins that use the method, and follow their names. A change of the subbasins or their
// methods fills every row again, in basin order; edits not yet applied are lost.
class RecessionEditor : public FollowingEditor {
    Q_OBJECT
public:
    RecessionEditor();

protected:
    void followRows() override { refill(); }
    void fillCell(int row, int column, const MethodRef &method) override;
    void writeCell(int row, int column, const std::string &text, MethodRef &method) override;
};

class MonthlyBaseflowEditor : public GlobalEditor {
    Q_OBJECT
public:
    MonthlyBaseflowEditor();

protected:
    void fillCell(int row, int column, const MethodRef &method) override;
    void writeCell(int row, int column, const std::string &text, MethodRef &method) override;
};

class LinearReservoirEditor : public GlobalEditor {
    Q_OBJECT
public:
    LinearReservoirEditor();

protected:
    void writeCell(int row, int column, const std::string &text, MethodRef &method) override;
};

} // namespace tal::globaled
