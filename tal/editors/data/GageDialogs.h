// The dialogs of one gage or of the gages of one type: the new gage record, the time
// parameters and time window of a gage's series, its data editor and table view, the gage
// locations, the gage file and pathname list, the gage selection list, the observed flow of an
// element, and the graph of a gage's data.
#pragma once

#include "tal/editors/data/DataDialogs.h"
#include "tal/widgets/QorDialog.h"
#include "tal/widgets/TalTextitem.h"

#include <memory>
#include <string>
#include <vector>

class QAbstractButton;

namespace tal {

class TalControlOptionMenu;
class TalComboboxPopdown;
class TalTable;
class TalTextitem;
class htable;

// A dialog of one gage: it follows the gage and closes when the gage is deleted.
class GageDialog : public QorDialog {
    Q_OBJECT
public:
    explicit GageDialog(QWidget *leader = nullptr);
    ~GageDialog() override;
    virtual void setGage(Gage *gage);
    Gage *gage() const { return link_ ? link_->gage() : nullptr; }

protected:
    GageLink *link() const { return link_.get(); }

private:
    std::unique_ptr<GageLink> link_;
    std::unique_ptr<GageManagerLink> managerLink_;
};

class NewGageRecordDialog : public QorDialog {
    Q_OBJECT
public:
    explicit NewGageRecordDialog(QWidget *leader = nullptr);
    void setManager(GageManager *manager) { manager_ = manager; }
    void setGageType(int type) { gageType_ = type; }
    void open() override;
    void close() override;
    // OK: 1 done (the next dialog opened), -1 refused (the dialog stays open).
    int ok();
    // The data source changed.
    void sourceChanged();
    Gage *createGage();

private:
    bool external() const;
    GageManager *manager_ = nullptr;
    int gageType_ = 0;
    TalTextitem *idItem_;
    TalTextitem *descItem_;
    TalTable *location_;
};

class TimeParametersDialog : public GageDialog {
    Q_OBJECT
public:
    // Modes: what OK does after the apply.
    static constexpr int kEdit = 0, kApplyOnly = 1, kGraph = 2, kTable = 3;
    explicit TimeParametersDialog(QWidget *leader = nullptr);
    void setMode(int mode) { mode_ = mode; }
    int mode() const { return mode_; }
    void open() override;
    void close() override;

    // Selects the entry of that many minutes; an interval the list does not hold gets an entry
    // of its own, so that it is shown and kept as it is.
    void selectInterval(int minutes);
    // Minutes of the selected entry: 1 without one, 0 for a label the list does not know.
    int selectedInterval() const;
    // 1 applied, 0 window refused, -1 to -5 a field refused or the change declined.
    int applyTimeParameters();
    void ok();
    void cancel();
    void setFromControlSpecs();

private:
    void selectDefaultInterval(class ControlManager *control);
    TalControlOptionMenu *intervalMenu() const;
    int mode_ = kApplyOnly;
    int intervalAtOpen_ = kUndefinedGageInterval;
    TalTextitem *fields_[4];
};

class TimeWindowDialog : public GageDialog {
    Q_OBJECT
public:
    static constexpr int kEdit = 0, kGraph = 1, kTable = 2;
    explicit TimeWindowDialog(QWidget *leader = nullptr);
    void setMode(int mode) { mode_ = mode; }
    int mode() const { return mode_; }
    void open() override;
    void close() override;
    void selectWindow();
    void newWindow();
    htable *table() const { return table_; }

private:
    int mode_ = kEdit;
    htable *table_;
};

class GageDataEditorDialog : public GageDialog {
    Q_OBJECT
public:
    explicit GageDataEditorDialog(QWidget *leader = nullptr);
    void open() override;
    void raiseAndRefill();
    bool isModified() const override;
    int applyChanges() override { return applyData() == 1 ? 0 : 1; }
    // 1 taken over completely, 0 an entry was invalid.
    int applyData();
    void ok();
    void plot();
    void resetTime();
    void fillTable();
    TalTable *table() const { return table_; }

protected:
    // The frame's close asks before it drops edits.
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    TalTable *table_;
    TalTextitem *idItem_;
    TalTextitem *descItem_;
    bool filled_ = false;
};

class GageTimeSeriesViewDialog : public GageDialog {
    Q_OBJECT
public:
    explicit GageTimeSeriesViewDialog(QWidget *leader = nullptr);
    void open() override;
    TalTable *table() const { return table_; }
    void print();

private:
    TalTable *table_;
};

class GageLocationDialog : public QorDialog {
    Q_OBJECT
public:
    explicit GageLocationDialog(QWidget *leader = nullptr);
    ~GageLocationDialog() override;
    void setManager(GageManager *manager) { pending_ = manager; }
    void setGageType(int type) { gageType_ = type; }
    void open() override;
    void close() override;
    bool isModified() const override;
    int applyChanges() override { return applyLocations(); }
    // 0 applied, -1 an entry refused.
    int applyLocations();
    TalTable *table() const { return table_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The frame's close asks before it drops edits.
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void writeLocation(int row, Gage *gage);
    void setWidths();
    GageManager *pending_ = nullptr;
    int gageType_ = kFlowGage;
    TalTable *table_;
    std::unique_ptr<GageManagerLink> managerLink_;
    std::vector<std::unique_ptr<GageLink>> rowLinks_;
};

class GageFilePathnameDialog : public QorDialog {
    Q_OBJECT
public:
    explicit GageFilePathnameDialog(QWidget *leader = nullptr);
    ~GageFilePathnameDialog() override;
    void setManager(GageManager *manager) { pending_ = manager; }
    void setGageType(int type) { gageType_ = type; }
    void open() override;
    void close() override;
    bool isModified() const override { return false; }
    void showColumns();
    htable *table() const { return table_; }
    // Parts A, B, C, E and F of a pathname text.
    static std::vector<std::string> pathnameParts(const std::string &pathname);

private:
    GageManager *pending_ = nullptr;
    int gageType_ = kFlowGage;
    htable *table_;
    std::unique_ptr<GageManagerLink> managerLink_;
};

class GageSelectionListDialog : public QorDialog {
    Q_OBJECT
public:
    explicit GageSelectionListDialog(QWidget *leader = nullptr);
    // The gages offered, by name (looked up in the current project when used).
    void setGages(const std::vector<Gage *> &gages);
    // The text item that receives a chosen name.
    void setTarget(TalTextitem *target) { target_ = target; }
    void open() override;
    void close() override;
    void add();
    void rowSelected(int row);
    htable *table() const { return table_; }
    static std::string dataTypeText(Gage &gage);

private:
    Gage *gageNamed(const std::string &name) const;
    std::vector<std::pair<std::string, int>> gages_;
    QPointer<TalTextitem> target_;
    htable *table_;
    TalTextitem *description_;
};

class ObsFlowDialog : public QorDialog {
    Q_OBJECT
public:
    explicit ObsFlowDialog(QWidget *leader = nullptr);
    // The element whose observed gage is chosen (by name; the first element without one).
    void setElement(const std::string &name) { element_ = name; }
    const std::string &element() const { return element_; }
    void open() override;
    void close() override;
    bool isModified() const override;
    int applyChanges() override;
    void elementChosen();
    void applyGage();

private:
    void selectElementGage();
    std::string element_;
};

// Draws the gage's series over its current window in a plot window titled with its name.
void plotGageData(Gage *gage);

// Opens the time window dialog of the gage in a mode (0 edit, 1 graph, 2 table) unless one is
// open for it.
void openTimeWindowDialog(Gage *gage, int mode);
// Opens the time parameters dialog of the gage unless one is open; preselects an interval when
// it is not 0.
TimeParametersDialog *openTimeParametersDialog(Gage *gage, int mode, int interval = 0);
// Opens (a new one in place of an open one) the table view of the gage.
void openGageTableView(Gage *gage);
// Reads the gage's window and checks its data type for a graph (mode 2) or a table (3); false
// after a notice.
bool checkGageSeries(Gage *gage, bool needValues);

} // namespace tal
