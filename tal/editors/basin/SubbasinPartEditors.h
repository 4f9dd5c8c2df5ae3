// Small editors beside the subbasin editor for parts of a subbasin's method: the twelve monthly
// recovery rates of the deficit and constant loss, and the two overland flow planes of the
// kinematic-wave transform (ChannelEditors.h holds its channels and cross section). Each edits
// the subbasin's own method when it is of the kind, else the pending method of the open subbasin
// editor, which Apply there installs. Each is bound to its subbasin by name, looks its method up
// afresh on every use and observes the subbasin: a rename renames the editor, the method
// replaced or dropped under it (another kind applied, the subbasin deleted or replaced) refills
// or closes it, and nothing is written through a stale method. Every value is checked before
// anything is written.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <functional>
#include <memory>
#include <string>

namespace tal {

class DeficitConstantLoss;
class KinematicWaveTransform;
class Subbasin;
class TalTable;

namespace basined {

class SubbasinEditor;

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
    // 0 when every value of the editor may be written, else the refusal (its message posted);
    // nothing is written.
    int check();
    void ok();

    // The subbasin told the editor something.
    void subbasinRenamed(const std::string &newName);
    void methodChanged();

protected:
    SubbasinPartEditor(const char *resource, const char *nameItem, QWidget *leader);
    // Whether there is a method of the kind the editor edits, the subbasin's own or pending.
    virtual bool hasPart(Subbasin &subbasin) const = 0;
    virtual void fillPart(Subbasin &subbasin) = 0;
    // 0 when every value may be written, else the refusal (its message posted).
    virtual int checkPart(Subbasin &) { return 0; }
    virtual void writePart(Subbasin &subbasin) = 0;

    // The open subbasin editor of the subbasin, or null.
    SubbasinEditor *ownerEditor() const;
    // Binds the dialog's OK, Apply and Cancel buttons.
    void bindButtons(const char *ok, const char *apply, const char *cancel);
    // The method edited: the subbasin's own when of the kind, else the subbasin editor's
    // pending one; null when there is neither.
    KinematicWaveTransform *kinematicWaveOf(Subbasin &subbasin) const;
    DeficitConstantLoss *deficitLossOf(Subbasin &subbasin) const;
    const std::string &subbasinName() const { return name_; }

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
    int checkPart(Subbasin &subbasin) override;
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
    int checkPart(Subbasin &subbasin) override;
    void writePart(Subbasin &subbasin) override;

private:
    TalTable *table_ = nullptr;
};

// Open the editor of the subbasin of the current basin model (an open one is raised); null when
// neither the subbasin's own method nor a pending one of the owner is of the kind.
SubbasinPartEditor *openPartEditor(const char *dialog, const std::string &subbasin, QWidget *owner,
                                   const std::function<SubbasinPartEditor *()> &make);
SubbasinPartEditor *openRecoveryRates(const std::string &subbasin, QWidget *owner = nullptr);
SubbasinPartEditor *openFlowPlanes(const std::string &subbasin, QWidget *owner = nullptr);

} // namespace basined
} // namespace tal
