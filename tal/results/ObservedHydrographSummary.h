// The base of the element summary windows: run header, unit labels from "TalUnitsDictionary",
// the volume or depth switch, the element menu, the observed-hydrograph section (shown only
// for an element with observed flow) and printing through "TalPrintDictionary". The window
// finds its element by name in the watched basin model each time it fills itself, and fills
// itself again after every recompute of the run.
#pragma once

#include "tal/basin/ElementResults.h"
#include "tal/results/ResultsWatch.h"
#include "tal/results/SummaryPrinter.h"
#include "tal/widgets/QorDialog.h"
#include "tal/widgets/TalOptionMenu.h"

#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QGroupBox;

namespace tal {

class HydrologicElement;
class TalControlOptionMenu;

class ObservedHydrographSummary : public QorDialog {
    Q_OBJECT
public:
    // What distinguishes a kind: its resources, the key of its name, its stage unit label and
    // the kinds its menu lists.
    struct Kind {
        const char *dialog;
        const char *printLayout;
        const char *unitGroup;
        const char *englishUnits;
        const char *englishDepthUnits;
        const char *englishVolumeUnits;
        const char *metricUnits;
        const char *metricDepthUnits;
        const char *metricVolumeUnits;
        const char *nameKey;
        const char *stageUnitItem;
        int elementKind;
        int otherKind; // listed with it in the menu; 0 for none
    };
    using Texts = std::map<std::string, std::string>;

    ~ObservedHydrographSummary() override;

    void open() override;
    void close() override;
    void print() override;
    bool printsPages() const override { return true; }
    std::string lastPrintError() const override { return printError_; }
    // The element's results graph (the window's Graph button).
    void graph() override;
    void refresh() override;
    bool isModified() const override { return false; }
    int applyChanges() override { return 0; }

    const std::string &elementName() const { return element_; }
    const Texts &values() const { return values_.texts; }
    // The text shown in the item of that name (empty when there is none).
    std::string itemText(const std::string &item) const;
    int depthSelected() const { return depthSelected_; }
    int observedFlag() const { return observedFlag_; }
    int unitSystem() const { return unitSystem_; }
    const ObservedFlowSummary &observedComparison() const { return observed_; }
    int printStatus() const { return printStatus_; }
    const std::string &printError() const { return printError_; }
    void chooseElement(const std::string &name) { selectElement(name); }

protected:
    ObservedHydrographSummary(const Kind &kind, const std::string &element);
    // Loads the kind's window and fills it; false without the layout.
    bool setUp();

    // The kind's values into values_ and the depth and volume texts.
    virtual void fillElementValues(HydrologicElement &element) = 0;
    virtual std::vector<std::string> menuElements() const;
    virtual void selectElement(const std::string &name);

    // Time of a peak as the windows show it.
    static std::string timeText(const DateTime &time);
    // Stores the depth and volume texts of an item; an unset depth becomes a blank when
    // blankWhenUnset, so that the item is cleared instead of left as it was.
    void storeDepthAndVolume(const std::string &item, const PrecisionNumber &depth,
                             const PrecisionNumber &volume, bool blankWhenUnset = true);
    // The stage label and unit as the element's rating table allows.
    void showStage(HydrologicElement &element, bool storeBlank = true);
    void hideSection(QWidget *section);
    void showSection(QWidget *section);
    void writeValues();

    const Kind &kind_;
    std::string element_;
    std::unique_ptr<ResultsWatch> watch_;
    SummaryValues values_;
    Texts kindVolumeUnits_, kindDepthUnits_, observedVolumeUnits_, observedDepthUnits_;
    Texts kindVolumeTexts_, kindDepthTexts_, observedVolumeTexts_, observedDepthTexts_;
    int unitSystem_ = 1;
    int observedFlag_ = 0;
    int depthSelected_ = 1;
    std::string title_;
    std::string observedTitle_;
    ObservedFlowSummary observed_;

private:
    void loadUnitsAndHeader();
    void fillValues();
    void fillObservedValues();
    void mergeDisplayedTexts();
    void updateElementMenu();
    void volumeToggleChanged(QAbstractButton *toggle);
    void loadUnitSet(const char *set, Texts &into);

    QPointer<QGroupBox> observedSection_;
    QPointer<QAbstractButton> selectedToggle_;
    QPointer<TalControlOptionMenu> elementMenu_;
    int printStatus_ = 0;
    std::string printError_;
    bool counted_ = false;
};

// The subbasin window; made for one subbasin, or for a list of subbasins that its menu then
// offers alone.
class SubbasinSummary : public ObservedHydrographSummary {
    Q_OBJECT
public:
    explicit SubbasinSummary(const std::string &subbasin);
    explicit SubbasinSummary(const std::vector<std::string> &subbasins);

protected:
    void fillElementValues(HydrologicElement &element) override;
    std::vector<std::string> menuElements() const override;

private:
    void fillSmaBalance(HydrologicElement &element);
    std::vector<std::string> list_;
};

class JunctionSummary : public ObservedHydrographSummary {
    Q_OBJECT
public:
    explicit JunctionSummary(const std::string &junction);

protected:
    void fillElementValues(HydrologicElement &element) override;
};

class SourceSummary : public ObservedHydrographSummary {
    Q_OBJECT
public:
    explicit SourceSummary(const std::string &source);

protected:
    void fillElementValues(HydrologicElement &element) override;
};

class SinkSummary : public ObservedHydrographSummary {
    Q_OBJECT
public:
    explicit SinkSummary(const std::string &sink);

protected:
    void fillElementValues(HydrologicElement &element) override;
};

class ReachSummary : public ObservedHydrographSummary {
    Q_OBJECT
public:
    explicit ReachSummary(const std::string &reach);

protected:
    void fillElementValues(HydrologicElement &element) override;
};

class ReservoirSummary : public ObservedHydrographSummary {
    Q_OBJECT
public:
    explicit ReservoirSummary(const std::string &reservoir);

protected:
    void fillElementValues(HydrologicElement &element) override;
};

class DiversionSummary : public ObservedHydrographSummary {
    Q_OBJECT
public:
    explicit DiversionSummary(const std::string &diversion);

protected:
    void fillElementValues(HydrologicElement &element) override;
};

} // namespace tal
