// The dialogs the meteorologic model editor opens: the model's attributes (unit system and
// evapotranspiration switch), its subbasin list, its ET zone list and the ET zone copy. They
// follow the model through its observer and close with the editor.
#pragma once

#include "tal/editors/met/MmMetModelDialog.h"

#include <memory>
#include <string>
#include <vector>

namespace tal {

class PrecipManager;
class TalTable;

// Holds the model through an observer: null once the model is gone.
class MetModelHolder {
public:
    virtual ~MetModelHolder();
    PrecipManager *heldModel() const;
    void holdModel(PrecipManager *met, QorDialog *dialog);
    void releaseModel();

protected:
    // The model's zone and name notifications; empty by default.
    virtual void modelNameChanged(const std::string &) {}
    virtual void modelZoneAdded(const std::string &) {}
    virtual void modelZoneDeleted(const std::string &) {}

private:
    class Link;
    std::unique_ptr<Link> link_;
};

class MeteorologicAttributesDialog : public QorDialog, public MetModelHolder {
    Q_OBJECT
public:
    explicit MeteorologicAttributesDialog(QWidget *leader = nullptr);
    void setMetModel(PrecipManager *met) { holdModel(met, this); }
    void open() override;
    void close() override;
    bool isModified() const override;
    int applyChanges() override;
    int showDescription();
};

class MmSubbasinListDialog : public QorDialog {
    Q_OBJECT
public:
    explicit MmSubbasinListDialog(QWidget *leader = nullptr);
    ~MmSubbasinListDialog() override;
    // The editor's listeners, told of every entry added or deleted.
    void setListeners(MetSubbasinListeners *listeners) { listeners_ = listeners; }
    void open() override;
    void close() override;
    bool isModified() const override { return modified_; }
    int applyChanges() override;

    void fill();
    int addSubbasins();
    int deleteSelected();
    void sort(int direction);
    const std::vector<std::string> &workingNames() const { return working_; }

private:
    PrecipManager *metModel() const;
    TalTable *table() const;
    std::string metName_;
    std::vector<std::string> working_;
    std::vector<std::string> base_;
    MetSubbasinListeners *listeners_ = nullptr;
    bool modified_ = false;
    bool closing_ = false;
};

class MmETZoneListDialog : public QorDialog, public MetModelHolder {
    Q_OBJECT
public:
    explicit MmETZoneListDialog(QWidget *leader = nullptr);
    ~MmETZoneListDialog() override;
    void setMetModel(PrecipManager *met) { holdModel(met, this); }
    void open() override;
    void close() override;
    bool isModified() const override;
    int applyChanges() override;

    void fill();
    int addZone();
    int deleteZone();
    int cancel();
    int openCopy();
    std::vector<std::string> rows() const;

protected:
    void modelNameChanged(const std::string &name) override;
    void modelZoneAdded(const std::string &name) override;
    void modelZoneDeleted(const std::string &name) override;

private:
    void appendRow(const std::string &name);
    TalTable *table() const;
    bool rowsChanged_ = false;
    bool applying_ = false;
};

class MmETZoneCopyDialog : public QorDialog, public MetModelHolder {
    Q_OBJECT
public:
    explicit MmETZoneCopyDialog(QWidget *leader = nullptr);
    ~MmETZoneCopyDialog() override;
    void setMetModel(PrecipManager *met) { holdModel(met, this); }
    void open() override;
    void close() override;
    int copyZone();

protected:
    void modelZoneAdded(const std::string &name) override;
    void modelZoneDeleted(const std::string &name) override;

private:
    int selectedIndex_ = 0;
};

} // namespace tal
