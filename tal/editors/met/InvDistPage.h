// The inverse-distance weighting page of the meteorologic model editor: the model's recording
// and non-recording gages with the location of the project gage each is bound to, the
// subbasins with their number of precipitation nodes, and for one subbasin at a time its
// nodes. Gages are added and deleted in the model at once; types, index precipitation and
// nodes wait for apply. The nodes are kept in working records while the user moves between
// subbasins.
#pragma once

#include "tal/editors/met/MetPages.h"

#include <memory>
#include <string>
#include <vector>

namespace tal {

class PrecipGage;
class PrecipitationNode;

struct SubbasinNodesRecord {
    std::string name;
    std::vector<std::unique_ptr<PrecipitationNode>> nodes;
};

// Degree, minute and second texts joined into the packed dddmmss text a node reads: one-digit
// parts get a leading zero, empty minutes and seconds become "00", an empty degree text gives
// an empty result.
std::string packAngleText(const std::string &degrees, const std::string &minutes,
                          const std::string &seconds);

class MmInvDistPage : public MetPage, public MetSubbasinListener {
public:
    // The sub-pages of the page's notebook.
    enum SubPage { Gages = 0, Subbasins = 1, Nodes = 2 };

    explicit MmInvDistPage(MmMetModelDialog &editor);
    ~MmInvDistPage() override;
    void afterLoad() override;
    // Shows the container: the working records rebuilt from the model, the tables filled.
    void loadFromModel(PrecipManager *met) override;
    bool isModified() const override;
    int applyToModel(PrecipManager *met) override;
    void pageSelected() override;
    // Hides the container: observers and working records go.
    void pageLeft() override;
    void subbasinAdded(MeteorologySubbasin *entry) override;
    void subbasinDeleted(const std::string &name) override;

    void showSubPage(int subPage);
    int subPage() const { return subPage_; }

    // The commands.
    int addGage();
    int insertRow();
    int deleteRow();
    void sortCurrent();
    void subbasinChosen();
    // A gage name handed over by the gage chooser.
    void gageNamed();
    TalTextitem *hiddenItem() const;

    const std::vector<SubbasinNodesRecord> &subbasinNodes() const { return records_; }
    const std::string &currentSubbasin() const { return currentSubbasin_; }
    // Writes the Nodes table into the record of the subbasin shown; accept makes the texts
    // the cells' stored texts.
    void commitNodes(bool accept);
    // The name changes and moves of the listed gages' project gages.
    void gageRenamed(const std::string &oldName, const std::string &newName);
    void gageMoved(const std::string &name);
    void gageRemoved(const std::string &name);

private:
    class GageWatch;
    class ListWatch;
    class ManagerWatch;
    PrecipManager *metModel() const;
    TalTable *gageTable() const;
    TalTable *subbasinTable() const;
    TalTable *nodesTable() const;
    TalControlOptionMenu *nodesMenu() const;
    void rebuildEditMenu(int subPage);
    void setRadios();
    void mergeRecords();
    void fillGageTable();
    void fillGageRow(int row, PrecipGage *gage);
    void fillSubbasinList();
    void fillNodesMenu();
    void fillNodesTable(const std::string &name);
    void blankNodesRow(int row);
    void applyGages(PrecipManager *met);
    void applyNodes(PrecipManager *met);
    void updateAddButton();
    SubbasinNodesRecord *record(const std::string &name);

    std::vector<SubbasinNodesRecord> records_;
    std::vector<std::unique_ptr<GageWatch>> gageWatches_;
    std::unique_ptr<ListWatch> listWatch_;
    std::unique_ptr<ManagerWatch> managerWatch_;
    std::string currentSubbasin_;
    int subPage_ = Gages;
    bool shown_ = false;
    bool listening_ = false;
    bool modified_ = false;
    bool replacing_ = false;
};

} // namespace tal
