// Station blocks of a card-image input: the element of each station, the records every station
// may carry, diversions and sources, and the network replayed from the hydrograph stack.
#include "tal/import/Qor1Importer.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/BasinMap.h"
#include "tal/basin/Diversion.h"
#include "tal/basin/Source.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/Messages.h"
#include "tal/core/SeriesNames.h"
#include "tal/core/SeriesResampling.h"
#include "tal/core/UnitValue.h"
#include "tal/met/GageManager.h"
#include "tal/methods/KinematicWaveTransform.h"
#include "tal/project/ControlManager.h"

#include <algorithm>
#include <limits>

namespace tal {

namespace {

// Takes the first eight characters of record.from(10) and trims trailing blanks, so an all-blank
// name comes back empty.
std::string stationNameOf(const Qor1Record &record) {
    std::string name = record.from(10).substr(0, 8);
    const auto last = name.find_last_not_of(' ');
    name.erase(last == std::string::npos ? 0 : last + 1);
    return name;
}

// The first line becomes the description. Each later line is joined with one space, but only while
// the combined length stays under 1023. A line that would pass that limit is dropped without a
// message.
void appendDescription(Element &element, const std::string &line) {
    const std::string &now = element.description();
    if (now.empty())
        element.setDescription(line);
    else if (now.size() + line.size() < 1023)
        element.setDescription(now + " " + line);
}

// Exact match against twelve two-letter identifiers. commonStationRecords marks a match used and
// posts a warning instead of reading it.
bool isUnsupportedStationRecord(const std::string &id) {
    static const char *ids[] = {"KP", "LE", "LH", "SL", "SS", "HB", "HS",
                                "QS", "RL", "ST", "SG", "UA"};
    return std::any_of(std::begin(ids), std::end(ids), [&](const char *x) { return id == x; });
}

} // namespace

// Linear search that returns the first entry whose key matches, as a pointer into retrievable_, or
// null when the key is absent.
const Qor1Importer::Retrievable *Qor1Importer::findRetrievable(const std::string &key) const {
    for (const Retrievable &r : retrievable_)
        if (r.key == key)
            return &r;
    return nullptr;
}

// ---- kind and element ----

int Qor1Importer::stationKind() {
    // The block is scanned in order. U-family and R-family records set the kind only while it is
    // still 0, but BS/UM, RS, SE/SL/SS, DT, QI/BI and HC overwrite whatever came before. The
    // result is -1 when no record decided a kind; otherwise it is makeElement's result.
    stationName_.clear();
    stationKind_ = 0;
    // Marker 1 means observed flows follow (QO, or ZR with =QO) and is the only value
    // observedHydrograph acts on. Marker 2 records a DR read while no kind had been set yet.
    flowMarker_ = 0;
    for (Qor1Record &r : block_) {
        const std::string id = r.id();
        if (id == "KK") {
            r.used = 1;
            stationName_ = stationNameOf(r);
        } else if (r.family() == 'U' && id != "UM") {
            if (stationKind_ == 0)
                stationKind_ = kElementSubbasin;
        } else if (id == "BS" || id == "UM") {
            stationKind_ = kElementGriddedSubbasin;
        } else if (r.family() == 'R' && id != "RS") {
            if (stationKind_ == 0)
                stationKind_ = kElementReach;
        } else if (id == "RS") {
            split(r);
            // A third field starting with '-' makes an RS station a reach; for example "-1" gives
            // a reach, while "1" or a missing field gives a reservoir.
            stationKind_ = fieldCount_ >= 3 && !field(3).empty() && field(3)[0] == '-'
                               ? kElementReach
                               : kElementReservoir;
        } else if (id == "SE" || id == "SL" || id == "SS") {
            stationKind_ = kElementReservoir;
        } else if (id == "DT") {
            stationKind_ = kElementDiversion;
            split(r);
            if (!field(1).empty())
                stationName_ = field(1);
        } else if (id == "QI" || id == "BI") {
            stationKind_ = kElementSource;
        } else if (id == "QO") {
            flowMarker_ = 1;
        } else if (id == "HC") {
            stationKind_ = kElementJunction;
        } else if (id == "DR") {
            // The retrieved name starts at position 12 when the record is longer than 11
            // characters. A name registered earlier by KO or DT is pushed onto the stack with
            // diverted set to 1. An unknown name falls back to a source with a warning.
            r.used = 1;
            if (r.text.size() > 11)
                stationName_ = r.from(12);
            if (const Retrievable *found = findRetrievable(stationName_)) {
                stack_.push_back({found->element, 1});
                if (stationKind_ == 0)
                    flowMarker_ = 2;
            } else {
                postMessage("Stack unavailable for read: tape 21", kSeverityWarning,
                            kMessageList);
                stationKind_ = kElementSource;
            }
        } else if (id == "ZR") {
            r.used = 1;
            // Only the =QI and =QO forms decide anything here; any other ZR kind is marked used
            // and ignored.
            const std::string kind = r.zrKind();
            if (kind == "=QI")
                stationKind_ = kElementSource;
            else if (kind == "=QO")
                flowMarker_ = 1;
        }
    }
    if (stationKind_ == kElementReach) {
        // currentElement_ still names the element made for the previous station, because
        // makeElement has not yet run for this one.
        HydrologicElement *current = basin_->getElement(currentElement_);
        if (current && current->kind() == kElementReach) {
            // Two routing stations in a row meet at a junction of their own, with a real name.
            const std::string saved = stationName_;
            // Kind and name are switched so makeElement builds a junction under a default name.
            // With combineCount_ at 1, placeAndLink pops only the previous reach into it. Both
            // values are then restored so the reach itself is made below.
            stationKind_ = kElementJunction;
            stationName_ = basin_->defaultElementName(kElementJunction);
            combineCount_ = 1;
            if (makeElement() == 0)
                placeAndLink();
            stationKind_ = kElementReach;
            stationName_ = saved;
        }
    }
    if (stationKind_ == 0)
        return -1;
    return makeElement();
}

int Qor1Importer::makeElement() {
    HydrologicElement *element = nullptr;
    // A taken name makes addNewElement choose a fresh one, and stationName_ is updated to it so
    // later linking and retrieval use the real name. An empty name goes straight to addElement.
    if (!stationName_.empty() && basin_->getElement(stationName_)) {
        element = basin_->addNewElement(stationKind_, 0, 0, 0, 0);
        if (element) {
            postMessage2("Element name already in use: %s\n  Changed name to %s", stationName_,
                         element->name(), kSeverityWarning, kMessageList);
            stationName_ = element->name();
        }
    } else {
        element = basin_->addElement(stationName_, stationKind_, 0, 0, 0, 0);
    }
    if (!element) {
        postMessage1("Unable to create element: %s", stationName_, kSeverityError, kMessageList);
        // On success currentElement_ holds the element's actual name, which every later pass over
        // this block looks up.
        return -3;
    }
    currentElement_ = element->name();
    return 0;
}

// ---- records of every station ----

void Qor1Importer::commonStationRecords() {
    HydrologicElement *element = basin_->getElement(currentElement_);
    // HQ and HE may each span several records. The first record of a kind clears its array and
    // later ones append, so values from an earlier station never leak in.
    flowsSeen_ = stagesSeen_ = 0;
    for (Qor1Record &r : block_) {
        const std::string id = r.id();
        if (id == "KM") {
            r.used = 1;
            if (r.text.size() > 11)
                appendDescription(*element, r.from(12));
        } else if (id == "KO") {
            r.used = 1;
            // Registers the station under its own name so a later DR or BI record can find it on
            // the stack.
            retrievable_.push_back({stationName_, stationName_});
        } else if (id == "BA") {
            split(r);
            element->setArea(field(1));
            // A positive third field turns flow ratios on for the basin, but only while the switch
            // is still 0.
            if (fieldCount_ >= 3 && fieldNumber(3).value() > 0.0 && basin_->flowRatioSwitch() == 0)
                basin_->setEnableFlowRatio(1);
        } else if (id == "HC") {
            split(r);
            r.used = 1;
            // An HC record with no fields combines two hydrographs.
            combineCount_ = fieldCount_ >= 1 ? fieldInt(1) : 2;
        } else if (id == "HQ" || id == "HE") {
            PrecisionNumberArray &values = id == "HQ" ? ratingFlows_ : ratingStages_;
            int &seen = id == "HQ" ? flowsSeen_ : stagesSeen_;
            if (!seen)
                values.setSize(0);
            seen = 1;
            r.used = 1;
            split(r);
            for (int k = 1; k <= fieldCount_; ++k)
                appendNumber(values, fieldNumber(k));
        } else if (isUnsupportedStationRecord(id) || r.family() == 'W') {
            r.used = 1;
            postMessage1("Unsupported record identifier: %s", id, kSeverityWarning, kMessageList);
        } else if (id == "ZW" || id == "IO" || r.family() == '*' || id == "ZZ") {
            r.used = 1;
        }
    }
    // The rating table is set only when both flows and stages appeared in this block.
    if (flowsSeen_ && stagesSeen_)
        element->setRatingTable(ratingStages_, ratingFlows_);
}

void Qor1Importer::diversionRecords() {
    // Only a Diversion element takes these records; for any other kind the block is left as is.
    auto *diversion = dynamic_cast<Diversion *>(basin_->getElement(currentElement_));
    if (!diversion)
        return;
    PrecisionNumberArray inflows, diverted;
    for (Qor1Record &r : block_) {
        const std::string id = r.id();
        if (id == "DT") {
            split(r);
            r.used = 1;
            // Registering the name lets a later DR record retrieve the diverted flow for another
            // station.
            retrievable_.push_back({stationName_, stationName_});
            if (!field(2).empty())
                diversion->setMaximumVolume(field(2));
            if (!field(3).empty())
                diversion->setMaximumFlow(field(3));
        } else if (id == "DI" || id == "DQ") {
            split(r);
            r.used = 1;
            // DI values fill inflows and DQ values fill diverted, each accumulating across records
            // in block order.
            for (int k = 1; k <= fieldCount_; ++k)
                appendNumber(id == "DI" ? inflows : diverted, fieldNumber(k));
        }
    }
    if (inflows.count() == 0 && diverted.count() == 0)
        return;
    // Pairs are matched by position, so unequal counts leave the diversion table unset.
    if (inflows.count() != diverted.count()) {
        postMessage("Record mismatch: DI and DQ", kSeverityError, kMessageList);
        return;
    }
    diversion->setDiversionTable(inflows, diverted);
}

Gage *Qor1Importer::addFlowGage(const std::string &name) {
    // Without a gage manager no gage can be made, and callers treat the null like a failed add.
    if (!gages_)
        return nullptr;
    return gages_->addGage(name, kFlowGage);
}

void Qor1Importer::sourceRecords() {
    auto *source = dynamic_cast<Source *>(basin_->getElement(currentElement_));
    if (!source)
        return;
    PrecisionNumberArray inflows;
    for (Qor1Record &r : block_) {
        const std::string id = r.id();
        // QI ordinates accumulate across records into a single inflow series.
        if (id == "QI") {
            split(r);
            r.used = 1;
            for (int k = 1; k <= fieldCount_; ++k)
                appendNumber(inflows, fieldNumber(k));
        } else if (id == "ZR") {
            const std::string kind = r.zrKind();
            if ((kind != "=QI" && kind != "=QO") || !gages_)
                continue;
            Gage *gage = addFlowGage(source->name());
            if (!gage) {
                postMessage1("Flow gage not set for Source %s", source->name(), kSeverityWarning,
                             kMessageList);
                continue;
            }
            // A ZR gage points at external data through the path from position 16 and is not kept
            // local to the project.
            gage->setPathname(r.from(16));
            gage->setLocalToProject(0);
            source->setFlowGage(gage->name());
        } else if (id == "IN") {
            // The interval and start of the inflows that follow in this block.
            handleIN(r);
        } else if (id == "BI") {
            r.used = 1;
            // BI pushes the retrieved station without the diverted mark, so placeAndLink links it
            // with linkElements.
            if (const Retrievable *found = findRetrievable(stationName_))
                stack_.push_back({found->element, 0});
            else
                postMessage1("Stack unavailable for read: tape 21: %s", stationName_,
                             kSeverityWarning, kMessageList);
        }
    }
    if (inflows.count() == 0)
        return;
    const int ordinates = control_->numberOfIntervals();
    // Inflows are resampled onto the control window when their timing differs or when they are
    // shorter than the run. For example, 10 ordinates against 24 control intervals are stretched
    // to 24 instantaneous values.
    if (dataDiffer_ || ordinates > inflows.count())
        changeSeriesInterval(inflows, dataStart_, dataInterval_, control_->start(),
                             control_->timeInterval(), ordinates, kSeriesInstVal);
    if (!gages_)
        return;
    Gage *gage = addFlowGage(source->name());
    if (!gage) {
        postMessage1("Flow gage not set for Source %s", source->name(), kSeverityWarning,
                     kMessageList);
        return;
    }
    gage->record().setUnitSystem(basinUnitSystem());
    gage->setDefaultUnits();
    gage->setLocalToProject(1);
    // The stored series covers the control window at the control interval, which is why the
    // inflows were resampled just above.
    gage->storeData(control_->start(), control_->end(), control_->timeInterval(), inflows);
    source->setFlowGage(gage->name());
}

// ---- the network ----

void Qor1Importer::linkTop(const StackEntry &entry, bool &diversionLinked) {
    // Diverted entries are linked as diversions, and the flag tells placeAndLink to shift the
    // element 15 units right.
    if (entry.diverted) {
        basin_->linkDiversion(entry.element, stationName_);
        diversionLinked = true;
    } else {
        basin_->linkElements(entry.element, stationName_);
    }
}

// Replays the network as a stack. Subbasins and sources push themselves. Junctions pop
// combineCount_ entries, link each one here, then push themselves. Every other kind links the top
// entry and replaces it with itself. Canvas y grows downward until finalLayout flips it.
void Qor1Importer::placeAndLink() {
    HydrologicElement *element = basin_->getElement(stationName_);
    if (!element)
        return;
    int layoutClass = element->kind();
    if (layoutClass == kElementGriddedSubbasin || layoutClass == kElementSource)
        layoutClass = kElementSubbasin;
    if (auto *subbasin = dynamic_cast<Subbasin *>(element)) {
        auto *wave = dynamic_cast<KinematicWaveTransform *>(subbasin->transform());
        // A kinematic-wave subbasin that routes upstream flow consumes the top entry like a reach
        // instead of starting a new branch.
        if (wave && wave->routeUpstream())
            layoutClass = kElementReach;
    }
    bool diversionLinked = false;
    if (layoutClass == kElementSubbasin) {
        layoutX_ += 40.0;
        layoutY_ = std::max(10.0, layoutY_ - 60.0);
        stack_.push_back({stationName_, 0});
    } else if (layoutClass == kElementJunction) {
        // The junction moves left 25 per extra hydrograph and drops 70 below the lowest point so
        // far. For example, three hydrographs at x 100 give 100 + 25*(1-3) = 50.
        layoutX_ = std::max(10.0, layoutX_ + 25.0 * (1 - combineCount_));
        layoutY_ = layoutYMax_ + 70.0;
        for (int i = 0; i < combineCount_; ++i) {
            if (stack_.empty()) {
                // When the stack runs short, the junction is still pushed below, linked to
                // whatever entries were available.
                postMessage1("Unable to combine all hydrographs for %s", stationName_,
                             kSeverityError, kMessageList);
                break;
            }
            const StackEntry top = stack_.back();
            stack_.pop_back();
            linkTop(top, diversionLinked);
        }
        stack_.push_back({stationName_, 0});
    } else {
        layoutY_ += 60.0;
        if (!stack_.empty()) {
            linkTop(stack_.back(), diversionLinked);
            // The consumed entry becomes this station, so the next station links to it.
            stack_.back() = {stationName_, 0};
        }
    }
    element->location().setCanvasXY(layoutX_, layoutY_);
    // layoutYMax_ tracks the deepest placement so junctions land below everything placed before
    // them.
    layoutYMax_ = std::max(layoutYMax_, layoutY_);
    if (diversionLinked) {
        layoutX_ += 15.0;
        element->location().setCanvasXY(layoutX_, layoutY_);
    }
}

void Qor1Importer::observedHydrograph() {
    HydrologicElement *element = basin_->getElement(currentElement_);
    for (Qor1Record &r : block_) {
        const std::string id = r.id();
        // These records are consumed even when no observed flow is imported.
        if (id == "KK" || id == "KM" || id == "KO" || id == "ZW" || id == "IO" ||
            r.family() == '*' || id == "ZZ")
            r.used = 1;
    }
    // Only marker 1 imports observed flows; marker 2 from DR and an absent element both stop here.
    if (flowMarker_ != 1 || !element)
        return;
    PrecisionNumberArray observed;
    for (Qor1Record &r : block_) {
        const std::string id = r.id();
        if (id == "QO") {
            split(r);
            r.used = 1;
            for (int k = 1; k <= fieldCount_; ++k)
                appendNumber(observed, fieldNumber(k));
        } else if (id == "ZR") {
            const std::string kind = r.zrKind();
            if ((kind != "=QI" && kind != "=QO") || !gages_)
                continue;
            Gage *gage = addFlowGage(element->name());
            if (!gage) {
                postMessage1("Observed hydrograph gage not set for element %s", element->name(),
                             kSeverityWarning, kMessageList);
                continue;
            }
            gage->setPathname(r.from(16));
            gage->setLocalToProject(0);
            element->setObservedGage(gage->name());
        } else if (id == "IN") {
            handleIN(r);
        }
    }
    if (observed.count() == 0 || !gages_)
        return;
    Gage *gage = addFlowGage(element->name());
    if (!gage) {
        postMessage1("Observed hydrograph gage not set for element %s", element->name(),
                     kSeverityWarning, kMessageList);
        return;
    }
    gage->record().setUnitSystem(basinUnitSystem());
    gage->setDefaultUnits();
    gage->setLocalToProject(1);
    DateTime end = dataStart_;
    // Observed data keeps its own timing rather than being resampled. For example, 24 ordinates
    // end 23 intervals after dataStart_.
    end += static_cast<std::int64_t>(observed.count() - 1) * dataInterval_;
    gage->storeData(dataStart_, end, dataInterval_, observed);
    element->setObservedGage(gage->name());
}

void Qor1Importer::finalLayout() {
    const std::vector<HydrologicElement *> elements = basin_->getElements();
    if (elements.empty())
        return;
    // Non-reach y values are mirrored about layoutYMax_ + 30, reversing the downward growth used
    // while stacking.
    layoutYMax_ += 30.0;
    for (HydrologicElement *e : elements)
        if (e->kind() != kElementReach)
            e->location().setCanvasY(layoutYMax_ - e->location().canvasY());
    BasinMap map;
    const std::array<double, 4> box = basinExtents(*basin_, map, projectDirectory_);
    // Elements fill the middle 90% of the basin extents, with a 5% margin on each side. For
    // example, x extents 0 to 1000 give x0 = 50 and width = 900.
    const double x0 = box[0] + 0.05 * (box[2] - box[0]);
    const double y0 = box[1] + 0.05 * (box[3] - box[1]);
    const double width = 0.9 * (box[2] - box[0]);
    const double height = 0.9 * (box[3] - box[1]);
    // maxX starts at the most negative double so the first element replaces both bounds.
    double minX = std::numeric_limits<double>::max(), maxX = -minX;
    double minY = minX, maxY = -minX;
    for (HydrologicElement *e : elements) {
        minX = std::min(minX, e->location().canvasX());
        maxX = std::max(maxX, e->location().canvasX());
        minY = std::min(minY, e->location().canvasY());
        maxY = std::max(maxY, e->location().canvasY());
    }
    for (HydrologicElement *e : elements) {
        if (e->kind() == kElementReach)
            continue;
        // When every element shares one coordinate, the division would be by zero, so they are
        // centred instead.
        const double x = maxX > minX
                             ? x0 + width * (e->location().canvasX() - minX) / (maxX - minX)
                             : x0 + width / 2;
        const double y = maxY > minY
                             ? y0 + height * (e->location().canvasY() - minY) / (maxY - minY)
                             : y0 + height / 2;
        e->location().setCanvasXY(x, y);
    }
    for (HydrologicElement *e : elements) {
        if (e->kind() != kElementReach)
            continue;
        // A reach takes its downstream element's position and then setFromCanvasXY with its first
        // upstream element. A diversion branch is replaced by the diversion that owns it.
        if (HydrologicElement *down = e->downstreamElement())
            e->location().setCanvasXY(down->location().canvasX(), down->location().canvasY());
        const std::vector<HydrologicElement *> ups = e->upstreamElements(1);
        if (!ups.empty()) {
            HydrologicElement *up = ups.front();
            if (up->kind() == kElementDiversionBranch)
                if (auto *branch = dynamic_cast<DiversionBranch *>(up))
                    up = branch->owner();
            e->location().setFromCanvasXY(up->location().canvasX(), up->location().canvasY());
        }
    }
}

} // namespace tal
