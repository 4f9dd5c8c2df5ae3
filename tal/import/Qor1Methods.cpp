// Method records of imported stations: loss, transform and baseflow of a subbasin, the routing
// method of a reach and the storage description of a reservoir.
#include "tal/import/Qor1Importer.h"

#include "tal/basin/BasinManager.h"
#include "tal/paireddata/PairedDataManager.h"
#include "tal/paireddata/PairedDataTable.h"
#include "tal/basin/Reach.h"
#include "tal/basin/Reservoir.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/Messages.h"
#include "tal/core/UnitValue.h"
#include "tal/methods/ClarkTransform.h"
#include "tal/methods/GreenAmptLoss.h"
#include "tal/methods/InitialConstantLoss.h"
#include "tal/methods/KinematicWaveTransform.h"
#include "tal/methods/RecessionBaseflow.h"
#include "tal/methods/SCSCurveNumberLoss.h"
#include "tal/methods/SCSTransform.h"
#include "tal/methods/SnyderTransform.h"
#include "tal/methods/SpecifiedUHTransform.h"
#include "tal/project/ControlManager.h"
#include "tal/routing/KinematicWaveRouting.h"
#include "tal/routing/LagRouting.h"
#include "tal/routing/ModifiedPulsRouting.h"
#include "tal/routing/MuskingumCunge8PointRouting.h"
#include "tal/routing/MuskingumCungeStandardRouting.h"
#include "tal/routing/MuskingumRouting.h"

#include <algorithm>
#include <cctype>

namespace tal {

namespace {
// Method codes of the records' methods.
namespace code {
constexpr int kLossNone = 201, kLossInitialConstant = 203, kLossScs = 204, kLossGreenAmpt = 205;
constexpr int kTransformSnyder = 302, kTransformClark = 303, kTransformScs = 304;
constexpr int kTransformUserUH = 305, kTransformModClark = 306, kTransformKinematic = 307;
constexpr int kBaseflowNone = 401, kBaseflowRecession = 402;
constexpr int kRouteNone = 501, kRouteMuskingum = 503, kRouteLag = 504, kRouteMcStandard = 505;
constexpr int kRouteMc8Point = 506, kRouteModPuls = 507, kRouteKinematic = 508;
} // namespace code
// The 8-point cross section holds this many stations and elevations.
constexpr int kCrossSectionPoints = 8;

// Turns an empty field into the text "0.0", so a blank field sets zero instead of an empty value.
// Any other text, numeric or not, passes through unchanged.
std::string orZero(const std::string &text) { return text.empty() ? "0.0" : text; }

// Returns an upper-case copy. Each char is passed through unsigned char so that std::toupper gets
// a valid argument for bytes above 127.
std::string upper(std::string text) {
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// ---- subbasins ----

// What a subbasin's block gathers before its methods are completed.
struct Qor1Importer::SubbasinBlock {
    // The element of the current block. subbasinRecords returns before any handler runs when this
    // is null, so the handlers dereference it without a check.
    Subbasin *subbasin = nullptr;
    // Set by a UI, UC, UM, US or UD record, or by wave() for UK, RK and RD. It stays null while
    // none of these has run, and RC tests it for that reason.
    TransformMethod *transform = nullptr; // made in this block
    // Unit hydrograph ordinates gathered from UI records, and the 8-point cross section gathered
    // from RX (stations) and RY (elevations).
    PrecisionNumberArray ordinates, stations, elevations;
    // Whether a loss record (LU, LG, LS) or a BF record appeared. completeSubbasin uses these to
    // decide whether to carry over the previous subbasin's methods.
    bool lossMet = false, baseflowMet = false;

    // Makes the kinematic-wave transform the first time a UK, RK or RD record needs one. If an
    // earlier record set a different transform, the cast gives null and the caller drops the
    // record after marking it used.
    KinematicWaveTransform *wave() {
        if (!transform)
            transform = subbasin->setTransformMethod(code::kTransformKinematic);
        return dynamic_cast<KinematicWaveTransform *>(transform);
    }
};

// Sends each record of the block to its handler by identifier; records with other identifiers are
// passed over. The order of records matters: for example, a later transform record replaces an
// earlier one.
void Qor1Importer::subbasinRecords() {
    SubbasinBlock block;
    block.subbasin = dynamic_cast<Subbasin *>(basin_->getElement(currentElement_));
    // A block whose element is not a subbasin is skipped whole, and completeSubbasin does not run
    // for it.
    if (!block.subbasin)
        return;
    for (Qor1Record &r : block_) {
        const std::string id = r.id();
        if (id == "BA")
            flowRatioRecord(r, *block.subbasin);
        else if (id == "BF")
            baseflowRecord(r, block);
        else if (id == "LU" || id == "LG" || id == "LS")
            lossRecord(r, block);
        else if (id == "UI" || id == "UC" || id == "UM" || id == "US" || id == "UD")
            transformRecord(r, block);
        else if (id == "UK" || id == "RK" || id == "RD" || id == "RC")
            kinematicWaveRecord(r, block);
        else if (id == "RX" || id == "RY")
            crossSectionRecord(r, id == "RX" ? block.stations : block.elevations);
    }
    // Runs once, after every record, so carry-over, the unit hydrograph table and the cross
    // section see the whole block.
    completeSubbasin(block);
}

void Qor1Importer::flowRatioRecord(Qor1Record &r, Subbasin &subbasin) {
    split(r);
    // The ratio is read from field 3. A nonzero return from setFlowRatioValue is taken as a
    // rejected value and reported as a warning.
    if (fieldCount_ >= 3 && subbasin.setFlowRatioValue(fieldNumber(3)) != 0)
        postMessage1("Invalid parameter value: RATIO on BA record for subbasin %s",
                     subbasin.name(), kSeverityWarning, kMessageList);
}

// An empty BF selects no baseflow; otherwise recession is used. A negative value in field 1 or 2
// is read as a ratio: field 1 = -0.5 gives a flow-area ratio of 0.5, and field 2 = -0.3 gives a
// flow-to-peak ratio of 0.3.
void Qor1Importer::baseflowRecord(Qor1Record &r, SubbasinBlock &block) {
    r.used = 1;
    // Set before the field count is checked, so even an empty BF blocks carry-over of the previous
    // subbasin's baseflow.
    block.baseflowMet = true;
    if (split(r) == 0) {
        block.subbasin->setBaseflowMethod(code::kBaseflowNone);
        return;
    }
    auto *recession = dynamic_cast<RecessionBaseflow *>(
        block.subbasin->setBaseflowMethod(code::kBaseflowRecession));
    if (!recession)
        return;
    // An empty field 1 reads as 0.0, which falls to the else branch as an initial flow of zero.
    const PrecisionNumber f1(orZero(field(1)));
    if (f1.isDefined() && f1.value() < 0.0)
        recession->setFlowAreaRatioValue(0.0 - f1);
    else
        recession->setInitialFlow(orZero(field(1)));
    if (!field(2).empty()) {
        const PrecisionNumber f2(field(2));
        // The sign is taken from the text's first character, and the value must still parse;
        // otherwise the text is stored as a threshold flow.
        if (field(2)[0] == '-' && f2.isDefined())
            recession->setFlowToPeakRatioValue(0.0 - f2);
        else
            recession->setThresholdFlow(field(2));
    }
    if (!field(3).empty()) {
        // The ratio text is converted by recessionFactorFromRatio; an undefined result leaves the
        // recession factor unset.
        const PrecisionNumber factor = recessionFactorFromRatio(field(3));
        if (factor.isDefined())
            recession->setRecessionFactorValue(factor);
    }
}

void Qor1Importer::lossRecord(Qor1Record &r, SubbasinBlock &block) {
    const std::string id = r.id();
    split(r);
    r.used = 1;
    // Any loss record, even with no fields, stops completeSubbasin from copying or clearing the
    // loss.
    block.lossMet = true;
    Subbasin &s = *block.subbasin;
    if (id == "LU") {
        // Empty loss values of the first loss read as 0; the second takes them as they are.
        auto initialConstant = [&](LossRateMethod *method, int first, bool zeros) {
            if (auto *loss = dynamic_cast<InitialConstantLoss *>(method)) {
                loss->setInitialLoss(zeros ? orZero(field(first)) : field(first));
                loss->setConstantLossRate(zeros ? orZero(field(first + 1)) : field(first + 1));
                loss->setPercentImperviousArea(field(first + 2));
            }
        };
        // The first set reads fields 1 to 3. A record with four or more fields also makes a second
        // loss from fields 4 to 6.
        initialConstant(s.setLossRateMethod(code::kLossInitialConstant), 1, true);
        if (fieldCount_ >= 4)
            initialConstant(s.setSecondLossRateMethod(code::kLossInitialConstant), 4, false);
    } else if (id == "LG") {
        // Reads five Green-Ampt fields, starting at first. A record with six or more fields gives
        // a second loss from fields 6 to 10.
        auto greenAmpt = [&](LossRateMethod *method, int first) {
            if (auto *loss = dynamic_cast<GreenAmptLoss *>(method)) {
                loss->setInitialLoss(field(first));
                loss->setMoistureDeficit(field(first + 1));
                loss->setWettingFrontSuction(field(first + 2));
                loss->setHydraulicConductivity(field(first + 3));
                loss->setPercentImperviousArea(field(first + 4));
            }
        };
        greenAmpt(s.setLossRateMethod(code::kLossGreenAmpt), 1);
        if (fieldCount_ >= 6)
            greenAmpt(s.setSecondLossRateMethod(code::kLossGreenAmpt), 6);
    } else {
        // An initial abstraction written as a bare "0" is left to the method.
        auto scs = [&](LossRateMethod *method, int first) {
            if (auto *loss = dynamic_cast<SCSCurveNumberLoss *>(method)) {
                if (field(first) != "0")
                    loss->setInitialAbstraction(field(first));
                loss->setCurveNumber(field(first + 1));
                // An empty percent impervious reads as 0.0. The curve number is passed exactly as
                // written.
                loss->setPercentImperviousArea(orZero(field(first + 2)));
            }
        };
        // The first loss reads fields 1 to 3, and a second loss reads fields 4 to 6 when at least
        // four fields exist.
        scs(s.setLossRateMethod(code::kLossScs), 1);
        if (fieldCount_ >= 4)
            scs(s.setSecondLossRateMethod(code::kLossScs), 4);
    }
}

void Qor1Importer::transformRecord(Qor1Record &r, SubbasinBlock &block) {
    const std::string id = r.id();
    split(r);
    r.used = 1;
    Subbasin &s = *block.subbasin;
    if (id == "UI") {
        // The first UI record of the block makes the user unit hydrograph transform and starts the
        // ordinates with 0.0. Later UI records only append. For example, UI 10 20 followed by UI
        // 15 gives ordinates 0, 10, 20, 15.
        if (block.ordinates.count() == 0) {
            block.transform = s.setTransformMethod(code::kTransformUserUH);
            appendNumber(block.ordinates, PrecisionNumber(0.0, 1));
        }
        for (int k = 1; k <= fieldCount_; ++k)
            appendNumber(block.ordinates, fieldNumber(k));
    } else if (id == "UC" || id == "UM") {
        // UC and UM set Clark parameters only when the object made is a ClarkTransform. Time of
        // concentration comes from field 1 and the storage coefficient from field 2.
        block.transform =
            s.setTransformMethod(id == "UC" ? code::kTransformClark : code::kTransformModClark);
        if (auto *clark = dynamic_cast<ClarkTransform *>(block.transform)) {
            clark->setTimeOfConcentration(field(1));
            clark->setStorageCoefficient(field(2));
        }
    } else if (id == "US") {
        block.transform = s.setTransformMethod(code::kTransformSnyder);
        if (auto *snyder = dynamic_cast<SnyderTransform *>(block.transform)) {
            snyder->setTp(field(1));
            snyder->setCp(field(2));
        }
    } else {
        // The lag is written in hours and kept in minutes.
        block.transform = s.setTransformMethod(code::kTransformScs);
        if (auto *scs = dynamic_cast<SCSTransform *>(block.transform)) {
            scs->setLag(fieldNumber(1) * 60.0);
            scs->setShowLagInHours(1);
        }
    }
}

void Qor1Importer::kinematicWaveRecord(Qor1Record &r, SubbasinBlock &block) {
    const std::string id = r.id();
    // RC only adds Manning values to a kinematic transform already made in this block. Otherwise
    // the record is neither split nor marked used.
    if (id == "RC") {
        auto *kw = dynamic_cast<KinematicWaveTransform *>(block.transform);
        if (!kw)
            return; // left for the report
        split(r);
        r.used = 1;
        kw->setLeftOverbankManningsN(field(1));
        kw->setMainChannelManningsN(field(2));
        kw->setRightOverbankManningsN(field(3));
        return;
    }
    split(r);
    r.used = 1;
    KinematicWaveTransform *kw = block.wave();
    if (!kw)
        return;
    if (id == "UK") {
        // The first UK fills plane 1 and any later UK fills plane 2, so a third UK overwrites
        // plane 2.
        const int index = kw->planeDefined(1) ? 2 : 1;
        KinematicWavePlane plane;
        // The plane's current values are read first, so a field left empty here, such as percent
        // of area, keeps its earlier value.
        kw->getPlane(index, plane);
        plane.length = fieldNumber(1);
        plane.slope = fieldNumber(2);
        plane.roughness = fieldNumber(3);
        if (!field(4).empty())
            plane.percentOfArea = fieldNumber(4);
        plane.increments = fieldInt(5);
        kw->setPlane(index, plane, 1);
        return;
    }
    // The first free slot of channels 1 and 2 is taken, else slot 3. The record that ends a run of
    // RK/RD records always goes to slot 3. For example, RK RK RK fill 1, 2, 3, while a lone RK
    // fills 3.
    int index = !kw->channelDefined(1) ? 1 : (!kw->channelDefined(2) ? 2 : 3);
    const std::string next = r.lookAhead();
    if (next != "RK" && next != "RD")
        index = 3; // the last of a run is the main channel
    KinematicWaveChannel channel;
    kw->getChannel(index, channel);
    channel.length = fieldNumber(1);
    channel.slope = fieldNumber(2);
    channel.manningsN = fieldNumber(3);
    if (!field(4).empty())
        channel.contributingArea = fieldNumber(4);
    const std::string shape = upper(field(5));
    // Case-insensitive substring test: text containing DEEP gives 1, CIRC gives 2, and anything
    // else, including empty, gives 0.
    channel.shape = shape.find("DEEP") != std::string::npos   ? 1
                    : shape.find("CIRC") != std::string::npos ? 2
                                                              : 0;
    channel.width = PrecisionNumber(orZero(field(6)));
    // An empty width reads as 0. With a zero or undefined width, an empty side slope becomes 1.0;
    // with a width of 20, it becomes 0.0.
    const bool noWidth = !channel.width.isDefined() || channel.width.value() == 0.0;
    channel.sideSlope = PrecisionNumber(field(7).empty() ? (noWidth ? "1.0" : "0.0") : field(7));
    // Any Y in field 8, in either case, sets upstream routing. Nothing here clears it again.
    if (upper(field(8)).find('Y') != std::string::npos)
        kw->setRouteUpstream(1);
    channel.increments = fieldInt(9);
    kw->setChannel(index, channel, 1);
    // Only RD switches the transform's channel routing to Muskingum-Cunge; RK leaves it as it is.
    if (id == "RD")
        kw->setRouteWithMuskingumCunge(1);
}

// RX and RY records: field i of each record is point i of the 8-point section; a record with
// more fields than the section has points keeps the first points and is reported.
void Qor1Importer::crossSectionRecord(Qor1Record &r, PrecisionNumberArray &values) {
    split(r);
    r.used = 1;
    // For example, with 10 fields, points 1 to 8 are set and warnTooMany reports the record with 8
    // kept.
    const int kept = std::min(fieldCount_, kCrossSectionPoints);
    for (int i = 0; i < kept; ++i)
        values.at(i) = fieldNumber(i + 1);
    if (fieldCount_ > kCrossSectionPoints)
        warnTooMany(r, kCrossSectionPoints);
}

void Qor1Importer::unitHydrographTable(SubbasinBlock &block) {
    PairedDataManager *tables = currentPairedDataManager();
    if (!tables)
        return;
    const std::string &name = block.subbasin->name();
    PairedDataTable *table = nullptr;
    // A table named after the subbasin is added only when no such table exists. If one exists, or
    // adding fails, a table with a generated unique name is made instead, so the existing table is
    // left untouched.
    if (!tables->getTable(name, kUnitHydrographTable))
        table = tables->addTable(name, kUnitHydrographTable);
    if (!table)
        table = tables->addTable(tables->makeUniqueName(kUnitHydrographTable),
                                 kUnitHydrographTable);
    if (!table)
        return;
    // Ordinate units follow the basin's unit system: cms for metric, cfs otherwise.
    table->setUnits(basinUnitSystem() == kUnitSystemMetric ? "cms" : "cfs");
    table->setUseExternalKstFile(0);
    // The ordinates, including the leading 0.0, are spaced by the control's time interval.
    table->writeOrdinates(control_->timeInterval(), block.ordinates);
    // The static_cast relies on completeSubbasin calling this only while the transform type is the
    // user unit hydrograph.
    static_cast<SpecifiedUHTransform *>(block.transform)->setUnitHydrographName(table->name());
}

void Qor1Importer::completeSubbasin(SubbasinBlock &block) {
    Subbasin *subbasin = block.subbasin;
    // Loss and baseflow of the subbasin before carry over to one without such records.
    Subbasin *previous = dynamic_cast<Subbasin *>(basin_->getElement(previousSubbasin_));
    if (previous == subbasin)
        previous = nullptr;
    // Read after all records, so it reflects the last transform record of the block.
    const bool kinematic = subbasin->getTransformType() == code::kTransformKinematic;
    if (!block.lossMet) {
        // Without a previous loss, the loss becomes none (both slots for kinematic). Otherwise the
        // previous loss is copied into slot 1, and into slot 2 as well for kinematic when the
        // previous subbasin has one.
        if (!previous || !previous->lossRate()) {
            subbasin->setLossRateMethod(code::kLossNone);
            if (kinematic)
                subbasin->setSecondLossRateMethod(code::kLossNone);
        } else {
            subbasin->copyLossRateElement(*previous->lossRate(), 1);
            if (kinematic && previous->secondLossRate())
                subbasin->copyLossRateElement(*previous->secondLossRate(), 2);
        }
    }
    if (!block.baseflowMet) {
        if (previous && previous->baseflow())
            subbasin->copyBaseflowElement(*previous->baseflow());
        else
            subbasin->setBaseflowMethod(code::kBaseflowNone);
    }
    // The table is written only if UI gave ordinates and no later transform record replaced the
    // user unit hydrograph.
    if (block.ordinates.count() > 0 && block.transform &&
        subbasin->getTransformType() == code::kTransformUserUH)
        unitHydrographTable(block);
    if (kinematic) {
        // Cast without a check because the transform type was tested to be kinematic above.
        auto *kw = static_cast<KinematicWaveTransform *>(subbasin->transform());
        // The cross section is set only when RX gave stations; the elevations are passed as
        // gathered, even if empty.
        if (block.stations.count() > 0)
            kw->setCrossSection(block.stations, block.elevations);
        // A kinematic subbasin with one loss gets a second loss of the same type code; its
        // parameters are not copied.
        if (!subbasin->secondLossRate() && subbasin->lossRate())
            subbasin->setSecondLossRateMethod(subbasin->getLossRateType());
    }
    // Kept so that the next subbasin block can carry over this subbasin's loss and baseflow.
    previousSubbasin_ = subbasin->name();
}

// ---- reaches ----

void Qor1Importer::routingRecords() {
    auto *reach = dynamic_cast<Reach *>(basin_->getElement(currentElement_));
    if (!reach)
        return;
    // The routing method most recently set in the block. Each record that sets a method replaces
    // the reach's method, so the last such record wins.
    RoutingMethod *method = nullptr;
    // RC is accepted only after an RD in the same block.
    bool rdMet = false;
    PrecisionNumberArray stations, elevations, storages, outflows;
    for (Qor1Record &r : block_) {
        const std::string id = r.id();
        if (id == "RN") {
            r.used = 1;
            method = reach->setRoutingMethod(code::kRouteNone);
        } else if (id == "RD") {
            rdMet = true;
            split(r);
            r.used = 1;
            // An RD with a Manning n in field 3 gives standard Muskingum-Cunge from fields 1 to 3
            // and 5 to 7. Without one it gives the 8-point form, whose values come from RC.
            if (fieldCount_ >= 1 && !field(3).empty()) {
                method = reach->setRoutingMethod(code::kRouteMcStandard);
                if (auto *mc = dynamic_cast<MuskingumCungeStandardRouting *>(method)) {
                    mc->setLength(field(1));
                    mc->setEnergySlope(field(2));
                    mc->setManningN(field(3));
                    mc->setShape(field(5));
                    mc->setWidth(field(6));
                    mc->setSideSlope(field(7));
                }
            } else {
                method = reach->setRoutingMethod(code::kRouteMc8Point);
            }
        } else if (id == "RC") {
            r.used = 1;
            if (!rdMet) {
                postMessage("Unsupported record identifier: RC", kSeverityWarning, kMessageList);
                continue;
            }
            split(r);
            // An 8-point method already set is kept. Otherwise, for example after a standard RD,
            // it is replaced with an 8-point method.
            if (!dynamic_cast<MuskingumCunge8PointRouting *>(method))
                method = reach->setRoutingMethod(code::kRouteMc8Point);
            if (auto *mc = dynamic_cast<MuskingumCunge8PointRouting *>(method)) {
                mc->setLeftOverbankN(field(1));
                mc->setMainChannelN(field(2));
                mc->setRightOverbankN(field(3));
                mc->setLength(field(4));
                mc->setEnergySlope(field(5));
            }
            if (!field(6).empty())
                postMessage("Unsupported record variable: ELMAX on RC", kSeverityWarning,
                            kMessageList);
        } else if (id == "RX" || id == "RY") {
            // Stations and elevations go into local arrays, which are applied after the loop only
            // if the method is 8-point.
            crossSectionRecord(r, id == "RX" ? stations : elevations);
        } else if (id == "RM") {
            split(r);
            r.used = 1;
            method = reach->setRoutingMethod(code::kRouteMuskingum);
            if (auto *m = dynamic_cast<MuskingumRouting *>(method)) {
                // A step count written as -1 is stored as empty text.
                m->setSteps(field(1) == "-1" ? std::string() : field(1));
                m->setK(field(2));
                m->setX(field(3));
            }
        } else if (id == "RK") {
            split(r);
            r.used = 1;
            method = reach->setRoutingMethod(code::kRouteKinematic);
            if (auto *k = dynamic_cast<KinematicWaveRouting *>(method)) {
                k->setLength(field(1));
                k->setEnergySlope(field(2));
                k->setManningN(field(3));
                k->setWidth(field(6));
                k->setSideSlope(field(7));
                // Increments default to 5 when field 10 is empty.
                if (field(10).empty())
                    k->setIncrements(5);
                else
                    k->setIncrements(field(10));
                // Exact, case-sensitive match: DEEP and CIRC are kept, and anything else,
                // including empty, becomes TRAP.
                k->setShape(field(5) == "DEEP" ? "DEEP" : field(5) == "CIRC" ? "CIRC" : "TRAP");
            }
        } else if (id == "RS") {
            split(r);
            r.used = 1;
            method = reach->setRoutingMethod(code::kRouteModPuls);
            if (auto *puls = dynamic_cast<ModifiedPulsRouting *>(method))
                puls->setSubreaches(field(1));
        } else if (id == "RT") {
            split(r);
            r.used = 1;
            // A nonzero field 1 is reported and skipped without setting a method, so any earlier
            // method stays.
            if (fieldInt(1) != 0) {
                postMessage("Unsupported method: straddle stagger routing", kSeverityWarning,
                            kMessageList);
                continue;
            }
            method = reach->setRoutingMethod(code::kRouteLag);
            // The lag is the step count times the control interval, with fewer than 1 step raised
            // to 1. For example, 3 steps at an interval of 15 give 45, and 0 steps give 15.
            const int steps = std::max(1, fieldInt(3));
            if (auto *lag = dynamic_cast<LagRouting *>(method))
                lag->setLag(PrecisionNumber(steps * control_->timeInterval()));
        } else if (id == "SV" || id == "SQ") {
            split(r);
            r.used = 1;
            // SV and SQ values append across records, in record order.
            for (int k = 1; k <= fieldCount_; ++k)
                appendNumber(id == "SV" ? storages : outflows, fieldNumber(k));
        }
    }
    // The storage-outflow table is applied only when the final method is Modified Puls, with
    // outflows as gathered.
    if (storages.count() > 0 && method && reach->getRoutingType() == code::kRouteModPuls)
        static_cast<ModifiedPulsRouting *>(reach->routingMethod())
            ->setStorageOutflowTable(storages, outflows);
    // The cross section is applied to every final 8-point method, even when no RX or RY record
    // filled the arrays.
    if (method && reach->getRoutingType() == code::kRouteMc8Point)
        static_cast<MuskingumCunge8PointRouting *>(reach->routingMethod())
            ->setCrossSection(stations, elevations);
}

// ---- reservoirs ----

void Qor1Importer::reservoirRecords() {
    auto *reservoir = dynamic_cast<Reservoir *>(basin_->getElement(currentElement_));
    if (!reservoir)
        return;
    PrecisionNumberArray storages, outflows, areas, elevations;
    for (Qor1Record &r : block_) {
        const std::string id = r.id();
        if (id == "RS") {
            split(r);
            r.used = 1;
            const PrecisionNumber initial = fieldNumber(3);
            // An initial value of -1 means initial outflow equals inflow, and no other initial
            // condition is set for that record.
            if (initial.isDefined() && initial.value() == -1.0) {
                reservoir->setInitialOutflowEqualsInflow(1);
                continue;
            }
            // Exact match: FLOW gives kind 3, ELEV gives 2, and any other text gives 1.
            const int kind = field(2) == "FLOW" ? 3 : field(2) == "ELEV" ? 2 : 1;
            reservoir->setInitialCondition(kind, field(3));
        } else if (id == "SV" || id == "SQ" || id == "SA" || id == "SE") {
            split(r);
            r.used = 1;
            PrecisionNumberArray &values = id == "SV"   ? storages
                                           : id == "SQ" ? outflows
                                           : id == "SA" ? areas
                                                        : elevations;
            for (int k = 1; k <= fieldCount_; ++k)
                appendNumber(values, fieldNumber(k));
        }
        // The reach routing records (RN, RD, RC, RM, RK, RT) route a reach; in a reservoir's
        // block they are left for the report of unused records.
    }
    // Outflows are set whenever present, whichever curve is chosen below.
    if (outflows.count() > 0)
        reservoir->setOutflows(outflows);
    // Storage takes precedence over area: storage with elevation gives curve type 2, storage alone
    // gives 1, and area gives 3. With neither, no curve type is set and elevations are not stored.
    if (storages.count() > 0) {
        reservoir->setStorages(storages);
        if (elevations.count() > 0) {
            reservoir->setElevations(elevations);
            reservoir->setRoutingCurveType(2);
        } else {
            reservoir->setRoutingCurveType(1);
        }
    } else if (areas.count() > 0) {
        reservoir->setAreas(areas);
        if (elevations.count() > 0)
            reservoir->setElevations(elevations);
        reservoir->setRoutingCurveType(3);
    }
}

} // namespace tal
