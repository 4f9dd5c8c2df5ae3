// Small editors beside the subbasin editor for parts of a subbasin's own method: the twelve
// monthly recovery rates of the deficit and constant loss, and the two overland flow planes of
// the kinematic-wave transform. Each is bound to its subbasin by name and observes it: a
// rename renames the editor, the method replaced under it (another kind chosen, the subbasin
// deleted or replaced) closes it or refills it, and nothing is written through a stale method.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <memory>
#include <string>

namespace tal {

class Subbasin;
class TalTable;

namespace basined {

class SubbasinPartEditor : public QorDialog {
    Q_OBJECT
public:
    ~SubbasinPartEditor() override;
    void setSubbasin(const std::string &name);
    Subbasin *subbasin() const;

    void open() override;
    void close() override;
    int applyChanges() override { return apply(); }
    int apply();
    void ok();

    // The subbasin told the editor something.
    void subbasinRenamed(const std::string &newName);
    void methodChanged();

protected:
    SubbasinPartEditor(const char *resource, const char *nameItem, QWidget *leader);
    // Whether the subbasin's own method is the kind the editor edits.
    virtual bool hasPart(Subbasin &subbasin) const = 0;
    virtual void fillPart(Subbasin &subbasin) = 0;
    virtual void writePart(Subbasin &subbasin) = 0;

private:
    class Watch;
    void fill();
    void watch(Subbasin *subbasin);

    const char *nameItem_;
    std::string name_;
    std::string basinName_;
    bool applying_ = false;
    bool refillPending_ = false;
    std::unique_ptr<Watch> watch_;
};

// "beDeficitRecoveryDialog": the twelve monthly recovery rates.
class RecoveryRatesEditor : public SubbasinPartEditor {
    Q_OBJECT
public:
    explicit RecoveryRatesEditor(QWidget *leader = nullptr);
    bool isModified() const override;
    // Month 0 January .. 11 December.
    TalTable *monthTable(int month) const { return month < 6 ? first_ : second_; }
    static int monthRow(int month) { return month % 6; }

protected:
    bool hasPart(Subbasin &subbasin) const override;
    void fillPart(Subbasin &subbasin) override;
    void writePart(Subbasin &subbasin) override;

private:
    TalTable *first_ = nullptr;
    TalTable *second_ = nullptr;
};

// "beKWFPDialog": the two overland flow planes.
class FlowPlanesEditor : public SubbasinPartEditor {
    Q_OBJECT
public:
    explicit FlowPlanesEditor(QWidget *leader = nullptr);
    bool isModified() const override;
    TalTable *table() const { return table_; }

protected:
    bool hasPart(Subbasin &subbasin) const override;
    void fillPart(Subbasin &subbasin) override;
    void writePart(Subbasin &subbasin) override;

private:
    TalTable *table_ = nullptr;
};

// Open the editor of the subbasin of the current basin model (an open one is raised); null when
// the subbasin's own method is of another kind.
SubbasinPartEditor *openRecoveryRates(const std::string &subbasin, QWidget *owner = nullptr);
SubbasinPartEditor *openFlowPlanes(const std::string &subbasin, QWidget *owner = nullptr);

} // namespace basined
} // namespace tal
