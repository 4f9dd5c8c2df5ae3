// The precipitation pages of the meteorologic model editor: each page reads its method from
// the model (loadFromModel), tells whether it holds edits (isModified), writes them back
// (applyToModel) and rebuilds the editor's Edit menu when it becomes current (pageSelected).
#pragma once

#include "tal/editors/met/MmMetModelDialog.h"

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QSpinBox;
class QAbstractButton;

namespace tal {

class GageManager;
class PrecipManager;
class TalTable;

// The field shows text not yet applied: marked modified, or typed and not yet compared.
bool fieldChanged(const TalTextitem *field);
// Shows the text as the applied one.
void showField(TalTextitem *field, const std::string &text);

class MetPage {
public:
    MetPage(MmMetModelDialog &editor, const char *pageName) : editor_(editor), pageName_(pageName) {}
    virtual ~MetPage() = default;
    const char *pageName() const { return pageName_; }

    // Sets up what the layout loaded (tables, menus).
    virtual void afterLoad() {}
    virtual void loadFromModel(PrecipManager *met) = 0;
    virtual bool isModified() const = 0;
    virtual int applyToModel(PrecipManager *met) = 0;
    // The page became current: the Edit menu gets its entries.
    virtual void pageSelected();
    // Another page became current.
    virtual void pageLeft() {}

protected:
    TalTextitem *text(const char *name) const;
    TalTable *table(const char *name) const;
    TalControlOptionMenu *menu(const char *name) const;
    QWidget *item(const char *name) const;

    MmMetModelDialog &editor_;
    const char *pageName_;
};

// SCS storm: the storm type and the 24-hour depth.
class MmSCSStormPage : public MetPage {
public:
    explicit MmSCSStormPage(MmMetModelDialog &editor);
    void afterLoad() override;
    void loadFromModel(PrecipManager *met) override;
    bool isModified() const override;
    int applyToModel(PrecipManager *met) override;
    void pageSelected() override;
};

// Frequency storm: probability, series, area, intensity, duration, peak and the depths.
class MmFreqStormPage : public MetPage {
public:
    explicit MmFreqStormPage(MmMetModelDialog &editor);
    void afterLoad() override;
    void loadFromModel(PrecipManager *met) override;
    bool isModified() const override;
    int applyToModel(PrecipManager *met) override;

    // What the menus' choices do.
    void probabilityChosen(int index);
    void durationChosen(int index);
    void intensityChosen(int index);

private:
    void lockRows();
    bool anyMenuModified() const;
    int intensityLimit_ = 5;
    int durationFloor_ = 0;
};

// Standard project storm: index precipitation, area, distribution and transposition factors.
class MmSPSPage : public MetPage, public MetSubbasinListener {
public:
    explicit MmSPSPage(MmMetModelDialog &editor);
    ~MmSPSPage() override;
    void afterLoad() override;
    void loadFromModel(PrecipManager *met) override;
    bool isModified() const override;
    int applyToModel(PrecipManager *met) override;
    void pageSelected() override;
    void pageLeft() override;
    void subbasinAdded(MeteorologySubbasin *entry) override;
    void subbasinDeleted(const std::string &name) override;
    void sortBySubbasin();

private:
    bool listening_ = false;
};

// Gridded precipitation: file, pathname parts, missing records and time shift.
class MmGridPrecipPage : public MetPage {
public:
    explicit MmGridPrecipPage(MmMetModelDialog &editor);
    void afterLoad() override;
    void loadFromModel(PrecipManager *met) override;
    bool isModified() const override { return false; }
    int applyToModel(PrecipManager *met) override;
    // Whether the spinner counts hours (a shift of an hour or more) or minutes.
    bool showsHours() const { return hours_; }

private:
    bool hours_ = false;
};

// User hyetographs: the precipitation gage of each subbasin.
class MmHyetographPage : public MetPage, public MetSubbasinListener {
public:
    explicit MmHyetographPage(MmMetModelDialog &editor);
    ~MmHyetographPage() override;
    void afterLoad() override;
    void loadFromModel(PrecipManager *met) override;
    bool isModified() const override;
    int applyToModel(PrecipManager *met) override;
    void pageSelected() override;
    void pageLeft() override;
    void subbasinAdded(MeteorologySubbasin *entry) override;
    void subbasinDeleted(const std::string &name) override;
    void sortBySubbasin();
    // The gage choices: an empty entry, then the project's precipitation gages in order.
    std::vector<std::string> gageChoices() const;
    // The gage list changed: choices rebuilt; cells of a deleted gage emptied.
    void gagesChanged(const std::string &deletedGage);

private:
    class GageLink;
    std::unique_ptr<GageLink> gageObserver_;
    bool listening_ = false;
};

} // namespace tal
