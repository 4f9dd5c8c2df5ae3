// The user gage weights page of the meteorologic model editor: the model's precipitation gages
// (added at once, edited and removed on apply), the subbasins that weight them with their index
// precipitation, and for one subbasin at a time the weights it gives each gage. The weights are
// kept as typed in working records while the user moves between subbasins and are written into
// the model on apply. Also the small dialog that names a new total-storm gage.
#pragma once

#include "tal/editors/met/MetPages.h"

#include <QPointer>

#include <string>
#include <vector>

class QLineEdit;

namespace tal {

// The weights one subbasin gives one gage, as texts.
struct GageWeightRecord {
    std::string gage;
    int kind = 1;            // 1 recording; any other kind has no temporal weight
    std::string volume;      // the total-storm weight
    std::string temporal;    // "Not applicable" for a gage that is not a recording one
};

struct SubbasinWeightsRecord {
    std::string name;
    std::vector<GageWeightRecord> gages;
};

class MmUserGageWeightsPage : public MetPage, public MetSubbasinListener {
public:
    // The sub-pages of the page's notebook.
    enum SubPage { Gages = 0, Subbasins = 1, Weights = 2 };

    explicit MmUserGageWeightsPage(MmMetModelDialog &editor);
    ~MmUserGageWeightsPage() override;
    void afterLoad() override;
    void loadFromModel(PrecipManager *met) override;
    bool isModified() const override;
    int applyToModel(PrecipManager *met) override;
    void pageSelected() override;
    void pageLeft() override;
    void subbasinAdded(MeteorologySubbasin *entry) override;
    void subbasinDeleted(const std::string &name) override;

    // Shows a sub-page; the Weights sub-page refuses while the page has no gages.
    void showSubPage(int subPage);
    int subPage() const { return subPage_; }

    // The commands.
    int addRecordingGage();
    int addTotalStormGage();
    int insertRow();
    int deleteRow();
    void sortCurrent(int subPage);
    void subbasinChosen();

    // A gage name handed over by the gage chooser or the total-storm dialog.
    void gageNamed();
    // The hidden item through which the dialogs hand a gage name over; its "gageKind"
    // property tells a recording gage (1) from a new total-storm gage (0).
    TalTextitem *hiddenItem() const;

    // The working state.
    const std::vector<SubbasinWeightsRecord> &subbasinWeights() const { return weights_; }
    const std::vector<std::string> &choiceList() const { return choiceList_; }
    const std::string &currentSubbasin() const { return currentSubbasin_; }
    void commitWeights();
    // A gage was chosen in a blank row of the Weights table.
    void gageChosen(int row);

private:
    PrecipManager *metModel() const;
    TalTable *gageTable() const;
    TalTable *subbasinTable() const;
    TalTable *weightsTable() const;
    TalControlOptionMenu *subbasinMenu() const;
    void rebuildEditMenu(int subPage);
    void setRadios();
    void fillGageTable();
    void fillSubbasinTable();
    void fillSubbasinMenu();
    void showSubbasinWeights();
    void fillWeightsTable(const std::string &name);
    void blankWeightsRow(int row, const std::vector<std::string> &choices);
    void giveBlankRowsChoices();
    void applyWeights(PrecipManager *met);
    SubbasinWeightsRecord *record(const std::string &name);
    void lowerGageCount(const std::string &subbasin);

    // (name, type text) of every gage shown on the Gages sub-page.
    std::vector<std::pair<std::string, std::string>> gageList_;
    std::vector<std::string> choiceList_;
    std::vector<SubbasinWeightsRecord> weights_;
    std::string currentSubbasin_;
    int subPage_ = Gages;
    bool listening_ = false;
};

// Names a new total-storm gage for the gage weights page. The target is watched: a page gone
// (the editor closed) receives nothing.
class MmTotalStormGageDialog : public QorDialog {
    Q_OBJECT
public:
    explicit MmTotalStormGageDialog(QWidget *leader = nullptr);
    void setTarget(TalTextitem *target);
    int ok();

private:
    QPointer<TalTextitem> target_;
};

} // namespace tal
