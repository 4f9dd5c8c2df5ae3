// The kinematic-wave transform editor: the two overland planes and the three channels of every
// subbasin that uses the kinematic-wave transform, in two tables on two pages, one plane or
// channel shown at a time. Like the other global editors it keeps names only: every row is
// written to the subbasin of its name, looked up when Apply writes.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <memory>
#include <string>
#include <vector>

namespace tal {

class BasinManager;
class KinematicWaveTransform;
class TalTable;

namespace globaled {

class KinWaveTransformEditor : public QorDialog {
    Q_OBJECT
public:
    KinWaveTransformEditor();
    ~KinWaveTransformEditor() override;

    TalTable *planes() const { return planes_; }
    TalTable *channels() const { return channels_; }
    // The basin model opened on; null once it is no longer the current one.
    BasinManager *basin() const;

    void open() override;
    // Drops unapplied edits without a question (the dirty checks have asked already).
    void close() override;
    // The user's close (Cancel, the window's close): asks first when something is edited.
    void closeAsking();
    bool isModified() const override;
    int applyChanges() override { return writeBack(); }
    // 0 written (or nothing to write), -1 refused: nothing written, a note says why.
    int writeBack();
    // Both tables by subbasin name: 1 ascending, 2 descending.
    void sortRows(int direction);
    void showPlaneColumns();
    void showChannelColumns();
    void updateEditButton();
    void editEightPointSection();

    // Column numbers of the channels table, by channel 1 to 3 (b of the layout: 0, 8, 18).
    static int channelBase(int channel) { return channel == 1 ? 0 : channel == 2 ? 8 : 18; }
    static constexpr int kShapeColumn = 4;  // added to the base
    static constexpr int kMethodColumn = 17;
    static constexpr int kRouteColumn = 18;
    static constexpr int kMainShape = 22;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setupTables();
    void fillRows();
    void fitColumn(TalTable *table, int column, const QString &text, int margin);
    KinematicWaveTransform *transformOfRow(int row, TalTable *table) const;
    std::string refusal() const;
    bool tableModified(TalTable *table) const;
    void acceptTable(TalTable *table);

    TalTable *planes_ = nullptr;
    TalTable *channels_ = nullptr;
    std::string basinName_;
    int unitSystem_ = 1;
    bool counted_ = false;
};

// Installs its opener under its dialog name.
void installKinWaveTransformEditor();

} // namespace globaled
} // namespace tal
