// The subbasin editor: one subbasin's name, description, area and flow ratio, and its loss,
// transform and baseflow methods, each on a notebook page whose fields are laid out from the
// methods' parameter tables. Choosing a method changes only what the page shows; OK and Apply
// write the element, replace the methods whose kind changed (asking first when the old
// method's page holds data), turn the subbasin into a gridded one and back when the ModClark
// transform is chosen or left, and write the pages.
//
// The editor is bound to its subbasin by name. It observes the subbasin: a rename elsewhere
// renames the editor, a method changed elsewhere refills its page, and a subbasin deleted or
// replaced under it is looked up again by name (the editor refills for the replacement) or
// closes the editor. Every value is checked before anything is written, so a refused value
// leaves the model as it was.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <memory>
#include <string>

class QTabWidget;
class QWidget;

namespace tal {

class BaseflowMethod;
class LossRateMethod;
class Subbasin;
class TalControlOptionMenu;
class TalTable;
class TalTextitem;
class TransformMethod;
class DeficitConstantLoss;
class KinematicWaveTransform;

namespace basined {

class SubbasinEditor : public QorDialog {
    Q_OBJECT
public:
    // Loads "beSubbasinDialog" from "BasinDictionary".
    explicit SubbasinEditor(QWidget *leader = nullptr);
    ~SubbasinEditor() override;

    // The subbasin (plain or gridded) of the current basin model that the editor edits.
    void setSubbasin(const std::string &name);
    // The edited subbasin, looked up by name; null when it is no longer in the basin model.
    Subbasin *subbasin() const;

    void open() override;
    void close() override;
    bool isModified() const override;
    int applyChanges() override { return apply(); }

    // 0 when everything was written, else non-zero (the dialog stays open).
    int apply();
    void ok();

    // The working choice of each family, as method codes.
    int lossKind() const { return lossKind_; }
    int transformKind() const { return transformKind_; }
    int baseflowKind() const { return baseflowKind_; }
    // The option-menu commands, by the chosen entry's name.
    void chooseLossMethod(const std::string &entry);
    void chooseTransformMethod(const std::string &entry);
    void chooseBaseflowMethod(const std::string &entry);
    void setScsLagInHours(bool hours);
    void soilMoistureUnitChosen();

    // The subbasin told the editor something.
    void subbasinRenamed(const std::string &newName);
    void areaChanged();
    void lossChanged();
    void transformChanged();
    void baseflowChanged();
    void subbasinGone();
    // Binds again to the subbasin of the editor's name, or closes when there is none.
    void rebind();
    void unitListChanged();
    // A part editor writes into the subbasin's method: the editor does not hear of it then.
    void detachWatch();
    void attachWatch();

    // The methods the part editors fill while the subbasin's own method is of another kind:
    // Apply copies what they hold into the subbasin once it has that kind, then drops them.
    // With make, one is made when missing and the subbasin's own method is of another kind.
    KinematicWaveTransform *pendingKinematicWave(bool make = false);
    DeficitConstantLoss *pendingDeficitLoss(bool make = false);

private:
    class Watch;
    class UnitWatch;
    class UnitListWatch;
    class PendingOwner;

    // Drops a pending method and tells the part editors, which refill from the subbasin's own
    // method or close.
    void dropPendingKinematicWave();
    void dropPendingDeficitLoss();
    void tellPartEditors();

    void showSubbasin();
    void showLossMethod(int kind);
    void showSecondLossMethod();
    void showTransformMethod(int kind);
    void showBaseflowMethod(int kind);
    bool lossPageHasData(int kind) const;
    bool transformPageHasData(int kind) const;
    bool baseflowPageHasData(int kind) const;
    // Checks every value that apply would write; 0, or the refusing result (its message
    // posted).
    int checkValues(Subbasin &subbasin) const;
    int applyTransformPage(Subbasin &subbasin);
    int applyLossPages(Subbasin &subbasin);
    int applyBaseflowPage(Subbasin &subbasin);
    // The method change question; true to go ahead.
    bool confirmChange(const char *first, const std::string &from, const std::string &to,
                       const char *last);
    void setLabelsForUnits();
    void fillSmaTable(TalTable *table, TalControlOptionMenu *menu, LossRateMethod *loss);
    void showUnitCapacities();
    void watch(Subbasin *subbasin);
    QWidget *item(const char *name) const;
    TalTextitem *text(const char *name) const;
    TalControlOptionMenu *optionMenu(const char *name) const;
    TalTable *tableItem(const char *name) const;
    void showOnly(const char *const *containers, const char *shown);
    int defaultKind(int family) const;

    std::string name_;
    std::string basinName_;
    int lossKind_ = 200;
    int transformKind_ = 300;
    int baseflowKind_ = 400;
    bool scsLagInMinutes_ = true;
    bool applying_ = false;
    bool filling_ = false;
    QTabWidget *notebook_ = nullptr;
    QWidget *secondLossPage_ = nullptr;
    std::unique_ptr<Watch> watch_;
    std::unique_ptr<UnitWatch> unitWatch_;
    std::unique_ptr<UnitListWatch> unitListWatch_;
    // The pending methods' owner outlives them.
    std::unique_ptr<PendingOwner> pendingOwner_;
    std::unique_ptr<KinematicWaveTransform> pendingKinematicWave_;
    std::unique_ptr<DeficitConstantLoss> pendingDeficitLoss_;
};

} // namespace basined
} // namespace tal
