// The element summary windows.
#include "tal/results/ObservedHydrographSummary.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/Diversion.h"
#include "tal/basin/Reach.h"
#include "tal/basin/Reservoir.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/KindCodes.h"
#include "tal/core/UnitValue.h"
#include "tal/methods/SMALoss.h"
#include "tal/project/Project.h"
#include "tal/project/RunSummary.h"
#include "tal/results/ResultResources.h"
#include "tal/widgets/ElementWindows.h"
#include "tal/widgets/TalOptionMenu.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QScreen>

namespace tal {

namespace {

using Kind = ObservedHydrographSummary::Kind;

// Expands to the seven resource names in the order the Kind fields expect them: the unit group,
// then the English plain, linear and area sets, then the metric ones. So the "VolLinear" sets fill
// the depth fields and the "VolArea" sets fill the volume fields. String literal joining builds
// each name; for example K = "Reach" gives "talReachUnits" and "talReachVolAreaMetricUnits".
#define TAL_UNITS(K)                                                                               \
    "tal" K "Units", "tal" K "EnglishUnits", "tal" K "VolLinearEnglishUnits",                      \
        "tal" K "VolAreaEnglishUnits", "tal" K "MetricUnits", "tal" K "VolLinearMetricUnits",      \
        "tal" K "VolAreaMetricUnits"

// Only the subbasin kind names a second element kind, so its menu lists gridded subbasins beside
// plain ones; every other kind passes 0.
const Kind kSubbasinKind{"talSubbasinSummary_New", "talSubbasinPrintSummary_New",
                         TAL_UNITS("Subbasin"), "SubbasinName", "SbUnit3", kElementSubbasin,
                         kElementGriddedSubbasin};
const Kind kJunctionKind{"talJunctionSummary", "talJunctionPrintSummary", TAL_UNITS("Junction"),
                         "JunctionName", "JuncUnit2", kElementJunction, 0};
const Kind kReservoirKind{"talReservoirSummary", "talReservoirPrintSummary",
                          TAL_UNITS("Reservoir"), "ReservoirName", "ResUnit2", kElementReservoir, 0};
const Kind kReachKind{"talReachSummary", "talReachPrintSummary", TAL_UNITS("Reach"), "ReachName",
                      "ReachUnit2", kElementReach, 0};
const Kind kDiversionKind{"talDiversionSummary", "talDiversionPrintSummary",
                          TAL_UNITS("Diversion"), "DiversionName", "DivUnit2", kElementDiversion, 0};
const Kind kSourceKind{"talSourceSummary", "talSourcePrintSummary", TAL_UNITS("Source"),
                       "SourceName", "SourceUnit2", kElementSource, 0};
const Kind kSinkKind{"talSinkSummary", "talSinkPrintSummary", TAL_UNITS("Sink"), "SinkName",
                     "SinkUnit2", kElementSink, 0};
#undef TAL_UNITS

// Each name serves twice: as the object name of the window's section widget and as a key in
// values_.texts, where the key's presence with an empty text marks the section as shown.
const char *const kObservedSection = "ObservedHydrographContainer";
const char *const kSmaSection = "SMAContainer";

} // namespace

// kind_ is a reference, so the Kind must outlive the window; the constants above live for the
// whole program.
ObservedHydrographSummary::ObservedHydrographSummary(const Kind &kind, const std::string &element)
    : kind_(kind), element_(element) {}

ObservedHydrographSummary::~ObservedHydrographSummary() = default;

// Returns false before anything is wired when the kind's dialog layout cannot be loaded from
// "TalSummaryDictionary".
bool ObservedHydrographSummary::setUp() {
    if (!loadInit(QStringLiteral("TalSummaryDictionary"), QString::fromStdString(kind_.dialog)))
        return false;
    setDestroyOnClose(true);
    watch_ = watchFor(this);
    unitSystem_ = basinUnitSystem();
    // The plain title is kept so fillValues can append the element name to it each time; using
    // title() there would stack one name after another.
    title_ = title();
    // observedTitle_ is saved the same way, so the gage name is appended to the original group box
    // title rather than to one that already carries a name.
    observedSection_ = qobject_cast<QGroupBox *>(findItem(QString::fromLatin1(kObservedSection)));
    if (observedSection_)
        observedTitle_ = observedSection_->title().toStdString();
    // When the volume-unit group is missing, no toggle is connected and depthSelected_ keeps its
    // default of 1.
    if (QWidget *group = findItem(QStringLiteral("VolUnitsExGroupContainer"))) {
        for (QRadioButton *toggle : group->findChildren<QRadioButton *>()) {
            if (toggle->isChecked())
                selectedToggle_ = toggle;
            // A radio switch emits toggled(false) for the old button and toggled(true) for the new
            // one; acting only on true gives one change per switch.
            connect(toggle, &QAbstractButton::toggled, this, [this, toggle](bool on) {
                if (on)
                    volumeToggleChanged(toggle);
            });
        }
        // Depth is chosen only when the checked toggle is the one named "LinearControlToggle";
        // when no toggle is checked, volume is chosen.
        depthSelected_ = selectedToggle_ &&
                         selectedToggle_->objectName() == QLatin1String("LinearControlToggle");
    }
    elementMenu_ = qobject_cast<TalControlOptionMenu *>(findItem(QStringLiteral("ControlMenu")));
    if (elementMenu_)
        connect(elementMenu_, &QComboBox::activated, this, [this](int index) {
            // elementMenu_ is a QPointer, so it is null once the menu widget has been destroyed.
            if (elementMenu_)
                selectElement(elementMenu_->textAt(index));
        });
    refresh();
    setCategoryFlags(kCategoryBasin);
    return true;
}

// The order matters: unit labels must be in their maps before fillValues merges them into
// values_.texts, and writeValues only pushes what the two earlier steps left there.
void ObservedHydrographSummary::refresh() {
    loadUnitsAndHeader();
    fillValues();
    writeValues();
}

// A later set overwrites labels with the same item name and leaves other keys alone.
void ObservedHydrographSummary::loadUnitSet(const char *set, Texts &into) {
    for (auto &[item, label] : tal::loadUnitSet(kind_.unitGroup, set))
        into[item] = label;
}

void ObservedHydrographSummary::loadUnitsAndHeader() {
    // Unit system 2 is metric; any other value picks the English sets.
    const bool metric = unitSystem_ == 2;
    loadUnitSet(metric ? kind_.metricUnits : kind_.englishUnits, values_.texts);
    loadUnitSet(metric ? kind_.metricDepthUnits : kind_.englishDepthUnits, kindDepthUnits_);
    loadUnitSet(metric ? kind_.metricVolumeUnits : kind_.englishVolumeUnits, kindVolumeUnits_);

    if (watch_)
        watch_->putRunHeader(values_.texts);

    // The observed-hydrograph labels come from their own group, shared by every kind. They are
    // loaded after the kind's labels, so they win where an item name appears in both.
    const std::string group = "talOHUnits";
    auto load = [&](const char *set, Texts &into) {
        for (auto &[item, label] : tal::loadUnitSet(group, set))
            into[item] = label;
    };
    load(metric ? "talOHMetricUnits" : "talOHEnglishUnits", values_.texts);
    load(metric ? "talOHVolLinearMetricUnits" : "talOHVolLinearEnglishUnits", observedDepthUnits_);
    load(metric ? "talOHVolAreaMetricUnits" : "talOHVolAreaEnglishUnits", observedVolumeUnits_);
    // The menu is rebuilt from the current element list on every refresh.
    updateElementMenu();
}

// Without a watch the menu stays empty.
std::vector<std::string> ObservedHydrographSummary::menuElements() const {
    std::vector<std::string> names;
    if (watch_)
        for (const HydrologicElement *e : watch_->elementsOfKinds(kind_.elementKind, kind_.otherKind))
            names.push_back(e->name());
    return names;
}

void ObservedHydrographSummary::updateElementMenu() {
    // Set even without a menu, so the printed values and the name item always carry the current
    // element.
    values_.texts[kind_.nameKey] = element_;
    if (!elementMenu_)
        return;
    const std::vector<std::string> names = menuElements();
    // Blocks the menu's signals while it is cleared and refilled, so the rebuild itself sends no
    // signals.
    const QSignalBlocker quiet(elementMenu_);
    elementMenu_->clear();
    for (const std::string &name : names)
        elementMenu_->addItem(name);
    // Index -1 leaves nothing selected when element_ is not in the list; with duplicate names the
    // last match wins.
    elementMenu_->setCurrentIndex(-1);
    for (int i = 0; i < static_cast<int>(names.size()); ++i)
        if (names[static_cast<std::size_t>(i)] == element_)
            elementMenu_->setCurrentIndex(i);
}

void ObservedHydrographSummary::fillValues() {
    if (watch_)
        watch_->setWatchedElement(element_);
    // A name not found in the model gives a null element. The kind's values are then not filled
    // and the observed section is hidden.
    HydrologicElement *element = watch_ ? watch_->element(element_) : nullptr;
    setTitle(title_ + element_ + (watch_ ? watch_->titleSuffix() : std::string()));
    // observed_ is reset before the query, so values of the previously shown element cannot
    // survive when the new one has no gage.
    observedFlag_ = element ? element->hasObservedGage() : 0;
    observed_ = ObservedFlowSummary();
    if (element && observedFlag_)
        getObservedFlowSummary(*element, observed_);
    // The kind's depth and volume texts are rebuilt from scratch because mergeDisplayedTexts
    // copies every entry they hold.
    kindDepthTexts_.clear();
    kindVolumeTexts_.clear();
    if (element)
        fillElementValues(*element);
    fillObservedValues();
    mergeDisplayedTexts();
}

void ObservedHydrographSummary::fillObservedValues() {
    // Without observed flow, the section is hidden and both keys are removed from values_, the map
    // that print hands to the printer.
    if (!observedFlag_) {
        if (observedSection_)
            hideSection(observedSection_);
        values_.texts.erase(kObservedSection);
        values_.texts.erase("Gage");
        return;
    }
    if (observedSection_)
        showSection(observedSection_);
    // An undefined peak time shows two blanks rather than "Undefined"; because the text is not
    // empty, writeValues still overwrites the old value.
    values_.texts["OHDateTimeText"] =
        observed_.timeOfPeak.isDefined() ? summaryDateTimeText(observed_.timeOfPeak) : "  ";
    values_.texts["OHPeakDischargeText"] = observed_.peak.text();
    values_.texts["OHAvgResidualText"] = observed_.meanAbsoluteResidual.text();
    // Residual and observed totals go into both the depth and the volume maps under the same keys;
    // mergeDisplayedTexts then copies only the set the toggle selects.
    observedVolumeTexts_["OHTotResidualText"] = observed_.residualVolume.text();
    observedVolumeTexts_["OHObsDischargeText"] = observed_.observedVolume.text();
    observedDepthTexts_["OHTotResidualText"] = observed_.residualDepth.text();
    observedDepthTexts_["OHObsDischargeText"] = observed_.observedDepth.text();
    if (observedSection_)
        observedSection_->setTitle(QString::fromStdString(observedTitle_ + observed_.gageName));
    values_.texts[kObservedSection] = "";
    values_.texts["Gage"] = observed_.gageName;
}

// Copies four maps of the selected mode into values_.texts in order: the kind's unit labels, the
// observed unit labels, the kind's texts, then the observed texts. On a shared key the later map
// wins. Both modes use the same keys, so switching mode overwrites every text of the other mode.
void ObservedHydrographSummary::mergeDisplayedTexts() {
    const Texts *sets[4];
    if (depthSelected_) {
        sets[0] = &kindDepthUnits_, sets[1] = &observedDepthUnits_;
        sets[2] = &kindDepthTexts_, sets[3] = &observedDepthTexts_;
    } else {
        sets[0] = &kindVolumeUnits_, sets[1] = &observedVolumeUnits_;
        sets[2] = &kindVolumeTexts_, sets[3] = &observedVolumeTexts_;
    }
    for (const Texts *set : sets)
        for (const auto &[key, text] : *set)
            values_.texts[key] = text;
}

// Empty texts are skipped, so an item whose text is empty keeps what it showed before; that is why
// some callers store a single blank instead.
void ObservedHydrographSummary::writeValues() {
    for (const auto &[key, text] : values_.texts)
        if (!text.empty())
            setItemValue(findItem(QString::fromStdString(key)), QString::fromStdString(text));
}

// Returns an empty string when itemValue gives nothing.
std::string ObservedHydrographSummary::itemText(const std::string &item) const {
    const std::optional<QString> value = itemValue(findItem(QString::fromStdString(item)));
    return value ? value->toStdString() : std::string();
}

// The texts for both modes are already held, so a switch only re-merges and rewrites; no element
// values are fetched again.
void ObservedHydrographSummary::volumeToggleChanged(QAbstractButton *toggle) {
    if (!toggle || toggle == selectedToggle_)
        return;
    selectedToggle_ = toggle;
    depthSelected_ = toggle->objectName() == QLatin1String("LinearControlToggle");
    mergeDisplayedTexts();
    writeValues();
}

void ObservedHydrographSummary::selectElement(const std::string &name) {
    // Ignores an empty name, the current element, a missing watch and any name the model does not
    // know, so the window only switches to an element it can look up.
    if (name.empty() || name == element_ || !watch_ || !watch_->element(name))
        return;
    element_ = name;
    values_.texts[kind_.nameKey] = name;
    fillValues();
    writeValues();
    // The new element may show or hide sections, so the window is sized again.
    adjustSize();
}

void ObservedHydrographSummary::hideSection(QWidget *section) {
    // The window's layout closes up the space of a hidden section.
    section->hide();
    // A hidden window is not resized here; open sizes it when it is shown.
    if (isVisible() && layout()) {
        layout()->activate();
        resize(sizeHint());
    }
}

void ObservedHydrographSummary::showSection(QWidget *section) {
    section->show();
    if (isVisible() && layout()) {
        layout()->activate();
        resize(sizeHint());
    }
}

void ObservedHydrographSummary::open() {
    // adjustSize runs first so rect() has the content's size; the window's center is then placed
    // at the center of the screen's available area. For example, an available area of 1920 by 1040
    // at the origin has center (959, 519), and a 400 by 300 window rect has center (199, 149), so
    // the window moves to (760, 370).
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
    // counted_ makes the open-window count rise once per window, however often open is called, and
    // lets close lower it only after a counted open.
    if (!counted_) {
        counted_ = true;
        countResultWindowOpened();
    }
    QorDialog::open();
    // The hidden sections leave no room behind: the window takes the size its shown items ask.
    if (layout()) {
        // invalidate drops the layout's cached sizes, so activate recomputes them without the
        // hidden sections before sizeHint is read.
        layout()->invalidate();
        layout()->activate();
    }
    resize(sizeHint());
}

void ObservedHydrographSummary::close() {
    if (counted_) {
        counted_ = false;
        countResultWindowClosed();
    }
    QorDialog::close();
}

// Does nothing without a watch.
void ObservedHydrographSummary::graph() {
    if (watch_)
        watch_->openGraph(element_, this);
}

// The printer reads values_ directly, so it prints whatever the last fill and merge left there,
// including the texts of the currently selected depth or volume mode. The status and error are
// kept for printStatus and lastPrintError.
void ObservedHydrographSummary::print() {
    SummaryPrinter job(kind_.printLayout);
    job.setValues(&values_);
    printStatus_ = job.print();
    printError_ = job.error();
}

// An undefined time gives "Undefined" followed by two blanks.
std::string ObservedHydrographSummary::timeText(const DateTime &time) {
    return summaryDateTimeText(time);
}

// Both maps are keyed by the same item so mergeDisplayedTexts can pick either one. Only the depth
// can get the blank: with blankWhenUnset false, an unset depth stays empty and writeValues leaves
// that item showing its previous text. An unset volume is stored empty either way.
void ObservedHydrographSummary::storeDepthAndVolume(const std::string &item,
                                                    const PrecisionNumber &depth,
                                                    const PrecisionNumber &volume,
                                                    bool blankWhenUnset) {
    std::string depthText = depth.text();
    if (depthText.empty() && blankWhenUnset)
        depthText = " ";
    kindDepthTexts_[item] = depthText;
    kindVolumeTexts_[item] = volume.text();
}

void ObservedHydrographSummary::showStage(HydrologicElement &element, bool storeBlank) {
    // Only a flag of exactly 1 counts as rated.
    const bool rated = element.ratingTableFlag() == 1;
    if (QWidget *label = findItem(QStringLiteral("ElevationLabel")))
        label->setEnabled(rated);
    if (QWidget *unit = findItem(QString::fromLatin1(kind_.stageUnitItem)))
        unit->setVisible(rated);
    // Each fillElementValues calls this last, so when the element has no rating table this blank
    // replaces any stage text just stored.
    if (!rated && storeBlank)
        values_.texts["ElevationText"] = " ";
}

// ---- subbasin ----

SubbasinSummary::SubbasinSummary(const std::string &subbasin)
    : ObservedHydrographSummary(kSubbasinKind, subbasin) {
    // setUp runs from the derived constructor, where fillElementValues and menuElements already
    // dispatch to this class; from the base constructor they would not.
    setUp();
}

SubbasinSummary::SubbasinSummary(const std::vector<std::string> &subbasins)
    : ObservedHydrographSummary(kSubbasinKind, subbasins.empty() ? std::string() : subbasins[0]),
      list_(subbasins) {
    // list_ is initialized before the body runs, so menuElements already sees it during setUp's
    // first fill. An empty list starts the window with an empty element name.
    setUp();
}

std::vector<std::string> SubbasinSummary::menuElements() const {
    // A non-empty list replaces the watched elements entirely, so the menu offers only those
    // subbasins.
    return list_.empty() ? ObservedHydrographSummary::menuElements() : list_;
}

void SubbasinSummary::fillElementValues(HydrologicElement &element) {
    // For an element that is not a Subbasin, s keeps its default values, and those are what the
    // window shows.
    auto *subbasin = dynamic_cast<Subbasin *>(&element);
    SubbasinVolumeSummary s;
    if (subbasin)
        subbasin->getVolumeSummary(s);
    values_.texts["DischargeDateTimeText"] = timeText(s.timeOfPeak);
    values_.texts["PeakDischargeText"] = s.peakDischarge.text();
    values_.texts["ElevationText"] = s.stageAtPeak.text();
    values_.texts["PrecipText"] = s.precipitationDepth.text();
    values_.texts["LossText"] = s.lossDepth.text();
    values_.texts["ExcessText"] = s.excessDepth.text();
    // These three pass false, so an unset depth leaves the shown item unchanged instead of
    // blanking it.
    storeDepthAndVolume("DirectRunoffText", s.directRunoffDepth, s.directRunoffVolume, false);
    storeDepthAndVolume("BaseflowText", s.baseflowDepth, s.baseflowVolume, false);
    storeDepthAndVolume("DischargeText", s.dischargeDepth, s.dischargeVolume, false);
    fillSmaBalance(element);
    showStage(element);
}

void SubbasinSummary::fillSmaBalance(HydrologicElement &element) {
    // Entry i names the item for balance index i, so this list must follow the order in which
    // getSmaBalance fills the array and hold one name per index.
    static const char *const items[SMALoss::kBalanceCount] = {
        "SMACanopyOverflowText",   "SMASoilInfiltrationText", "SMAPercolationGW1Text",
        "SMAPercolationGW2Text",   "SMADeepPercolationText",  "SMAGW1OutflowText",
        "SMAGW2OutflowText",       "SMAChgCanopyStorageText", "SMAChgSurfaceStorageText",
        "SMAChgSoilStorageText",   "SMAChgGW1StorageText",    "SMAChgGW2StorageText",
        "SMACanopyETText",         "SMASurfaceETText",        "SMASoilETText"};
    auto *subbasin = dynamic_cast<Subbasin *>(&element);
    auto *sma = subbasin ? dynamic_cast<SMALoss *>(subbasin->lossRate()) : nullptr;
    std::array<PrecisionNumber, SMALoss::kBalanceCount> balance;
    // -1 means no balance, which happens when the loss method is not SMA; in that case the section
    // is hidden before the value is looked at.
    const int answer = sma ? sma->getSmaBalance(balance) : -1;
    QWidget *section = findItem(QString::fromLatin1(kSmaSection));
    if (!sma) {
        if (section)
            hideSection(section);
        values_.texts.erase(kSmaSection);
        return;
    }
    if (section)
        showSection(section);
    values_.texts[kSmaSection] = "";
    values_.texts["SMAUnit0"] = unitSystem_ == 2 ? "(mm)" : "(in)";
    // A failed balance still shows the section and its unit label, but the balance items keep
    // whatever texts they had.
    if (answer < 0)
        return;
    for (int i = 0; i < SMALoss::kBalanceCount; ++i)
        values_.texts[items[i]] = balance[static_cast<std::size_t>(i)].text();
}

// ---- junction, source and sink: the outflow ----

namespace {
// Shared by junction, source and sink windows. The store callback decides where the outflow depth
// and volume go; each caller passes storeDepthAndVolume with its default of a blank for an unset
// depth.
template <class Window>
void fillOutflow(Window &w, HydrologicElement &element, std::map<std::string, std::string> &values,
                 const std::function<void(const PrecisionNumber &, const PrecisionNumber &)> &store) {
    FlowSummary s;
    getOutflowSummary(element, s);
    // Called directly here, it gives the same text as timeText.
    values["DischargeDateTimeText"] = summaryDateTimeText(s.timeOfPeak);
    values["PeakDischargeText"] = s.peak.text();
    values["ElevationText"] = s.peakStage.text();
    store(s.depth, s.volume);
    (void)w;
}
} // namespace

JunctionSummary::JunctionSummary(const std::string &junction)
    : ObservedHydrographSummary(kJunctionKind, junction) {
    setUp();
}
void JunctionSummary::fillElementValues(HydrologicElement &element) {
    fillOutflow(*this, element, values_.texts, [this](auto &d, auto &v) {
        storeDepthAndVolume("DischargeText", d, v);
    });
    showStage(element);
    update();
}

SourceSummary::SourceSummary(const std::string &source)
    : ObservedHydrographSummary(kSourceKind, source) {
    setUp();
}
void SourceSummary::fillElementValues(HydrologicElement &element) {
    fillOutflow(*this, element, values_.texts, [this](auto &d, auto &v) {
        storeDepthAndVolume("DischargeText", d, v);
    });
    showStage(element);
}

SinkSummary::SinkSummary(const std::string &sink) : ObservedHydrographSummary(kSinkKind, sink) {
    setUp();
}
void SinkSummary::fillElementValues(HydrologicElement &element) {
    fillOutflow(*this, element, values_.texts, [this](auto &d, auto &v) {
        storeDepthAndVolume("DischargeText", d, v);
    });
    showStage(element);
}

// ---- reach ----

ReachSummary::ReachSummary(const std::string &reach)
    : ObservedHydrographSummary(kReachKind, reach) {
    setUp();
}
void ReachSummary::fillElementValues(HydrologicElement &element) {
    ReachFlowSummary s;
    if (auto *reach = dynamic_cast<Reach *>(&element))
        reach->getFlowSummary(s);
    values_.texts["InflowDateTimeText"] = timeText(s.timeOfPeakInflow);
    values_.texts["OutflowDateTimeText"] = timeText(s.timeOfPeakOutflow);
    values_.texts["PeakInflowText"] = s.peakInflow.text();
    values_.texts["PeakOutflowText"] = s.peakOutflow.text();
    values_.texts["ElevationText"] = s.stageAtPeakOutflow.text();
    // Unset inflow and outflow depths become a blank, which clears the item.
    storeDepthAndVolume("TotalInflowText", s.inflowDepth, s.inflowVolume);
    storeDepthAndVolume("TotalOutflowText", s.outflowDepth, s.outflowVolume);
    showStage(element);
}

// ---- reservoir ----

ReservoirSummary::ReservoirSummary(const std::string &reservoir)
    : ObservedHydrographSummary(kReservoirKind, reservoir) {
    setUp();
}
// A reservoir stores no "ElevationText", so only showStage's blank for an unrated reservoir ever
// sets it.
void ReservoirSummary::fillElementValues(HydrologicElement &element) {
    ReservoirFlowSummary s;
    if (auto *reservoir = dynamic_cast<Reservoir *>(&element))
        reservoir->getFlowSummary(s);
    values_.texts["InflowDateTimeText"] = timeText(s.timeOfPeakInflow);
    values_.texts["OutflowDateTimeText"] = timeText(s.timeOfPeakOutflow);
    values_.texts["PeakInflowText"] = s.peakInflow.text();
    values_.texts["PeakStageText"] = s.peakStage.text();
    values_.texts["PeakOutflowText"] = s.peakOutflow.text();
    values_.texts["PeakElevText"] = s.peakElevation.text();
    values_.texts["PeakStorageText"] = s.peakStorage.text();
    storeDepthAndVolume("TotalInflowText", s.inflowDepth, s.inflowVolume);
    storeDepthAndVolume("TotalOutflowText", s.outflowDepth, s.outflowVolume);
    showStage(element);
}

// ---- diversion ----

DiversionSummary::DiversionSummary(const std::string &diversion)
    : ObservedHydrographSummary(kDiversionKind, diversion) {
    setUp();
}
void DiversionSummary::fillElementValues(HydrologicElement &element) {
    DiversionFlowSummary s;
    if (auto *diversion = dynamic_cast<Diversion *>(&element))
        diversion->getFlowSummary(s);
    values_.texts["InflowDateTimeText"] = timeText(s.timeOfPeakInflow);
    values_.texts["OutflowDateTimeText"] = timeText(s.timeOfPeakOutflow);
    values_.texts["DiversionDateTimeText"] = timeText(s.timeOfPeakDiverted);
    values_.texts["PeakInflowText"] = s.peakInflow.text();
    values_.texts["PeakOutflowText"] = s.peakOutflow.text();
    values_.texts["ElevationText"] = s.stageAtPeak.text();
    values_.texts["PeakDiversionText"] = s.peakDiverted.text();
    storeDepthAndVolume("TotalInflowText", s.inflowDepth, s.inflowVolume);
    storeDepthAndVolume("TotalOutflowText", s.outflowDepth, s.outflowVolume);
    // Only the diverted depth keeps an unset value empty, leaving its item unchanged; the inflow
    // and outflow depths above are blanked.
    storeDepthAndVolume("TotalDiversionText", s.divertedDepth, s.divertedVolume, false);
    showStage(element);
}

} // namespace tal
