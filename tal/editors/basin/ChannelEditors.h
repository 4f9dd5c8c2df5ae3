// The kinematic-wave transform's channels beside the subbasin editor: the two collector
// channels and the main channel ("beChannelsDialog"), and the main channel's eight-point cross
// section with its three Manning's n ("be8PtCrossSectionDialog"), opened from the channels
// editor while the main channel is an eight-point channel. Both are subbasin part editors: they
// edit the subbasin's own transform or the subbasin editor's pending one, look it up afresh on
// every use, follow the subbasin and check every value before anything is written.
#pragma once

#include "tal/editors/basin/SubbasinPartEditors.h"

class QAbstractButton;
class QResizeEvent;

namespace tal {

class TalTextitem;

namespace basined {

class ChannelsEditor : public SubbasinPartEditor {
    Q_OBJECT
public:
    explicit ChannelsEditor(QWidget *leader = nullptr);
    // 1 while the subbasin editor routes the channels by Muskingum-Cunge: only then may the
    // main channel be an eight-point channel.
    void setMuskingumCungeMode(int flag);
    bool isModified() const override;
    // What the subbasin editor's Apply runs: the table only, not the eight-point switch.
    int applyTable();
    // The main channel described by an eight-point cross section, or by a shape.
    void setEightPoint(bool on);
    void editCrossSection();
    TalTable *table() const { return table_; }

    static constexpr int kShapeRow = 3;
    static constexpr int kAreaRow = 6;
    static constexpr int kStepsRow = 7;
    static constexpr int kMainChannel = 3; // column

protected:
    bool hasPart(Subbasin &subbasin) const override;
    void fillPart(Subbasin &subbasin) override;
    int checkPart(Subbasin &subbasin) override;
    void writePart(Subbasin &subbasin) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOutTable();
    void shapeCell(int column, const std::string &text);
    void shade(int row, int column, bool on);

    TalTable *table_ = nullptr;
    QAbstractButton *toggle_ = nullptr;
    QWidget *editButton_ = nullptr;
    int muskingumCunge_ = 0;
    bool tableOnly_ = false;
};

class CrossSectionEditor : public SubbasinPartEditor {
    Q_OBJECT
public:
    explicit CrossSectionEditor(QWidget *leader = nullptr);
    bool isModified() const override;
    TalTable *table() const { return table_; }

protected:
    bool hasPart(Subbasin &subbasin) const override;
    void fillPart(Subbasin &subbasin) override;
    int checkPart(Subbasin &subbasin) override;
    void writePart(Subbasin &subbasin) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOutTable();

    TalTable *table_ = nullptr;
    TalTextitem *n_[3] = {nullptr, nullptr, nullptr};
};

// Open the editor of the subbasin of the current basin model (an open one is raised); null when
// there is no kinematic-wave transform to edit, the subbasin's own or the owner's pending one.
SubbasinPartEditor *openChannels(const std::string &subbasin, bool muskingumCunge, QWidget *owner = nullptr);
SubbasinPartEditor *openCrossSection(const std::string &subbasin, QWidget *owner = nullptr);

} // namespace basined
} // namespace tal
