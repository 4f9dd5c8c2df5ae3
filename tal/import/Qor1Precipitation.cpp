// Precipitation of an imported file: the method of the meteorologic model, the gages of the job
// block and what each method takes from a subbasin's block.
#include "tal/import/Qor1Importer.h"

#include "platform/text/Text.h"
#include "tal/basin/BasinManager.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/Messages.h"
#include "tal/core/UnitValue.h"
#include "tal/met/FrequencyStorm.h"
#include "tal/met/GageManager.h"
#include "tal/met/GriddedPrecip.h"
#include "tal/met/PrecipManager.h"
#include "tal/met/SpecifiedAverage.h"
#include "tal/met/StandardProjectStorm.h"
#include "tal/met/WeightedGages.h"
#include "tal/project/ControlManager.h"

#include <algorithm>
#include <cctype>

namespace tal {

namespace {

// Durations of the depth-duration table by index 1 to 12, in minutes.
constexpr int kDurations[12] = {5, 15, 60, 120, 180, 360, 720, 1440, 2880, 5760, 10080, 14400};
// A later PH record's first field is this duration index.
constexpr int kSecondPhFirstIndex = 9;

} // namespace

// ---- the method ----

void Qor1Importer::choosePrecipMethod() {
    HydrologicElement *current = basin_->getElement(currentElement_);
    // 508 serves as the "nothing chosen" value. It is tested below so that a block naming no
    // method leaves the meteorologic model unchanged.
    int chosen = 508;
    bool valuesSeen = false;
    // The gridded method applies only when both the station kind and the current element are
    // gridded subbasins.
    if (stationKind_ == kElementGriddedSubbasin && current &&
        current->kind() == kElementGriddedSubbasin) {
        chosen = kGriddedPrecipMethod;
    } else {
        // The first record that names a method decides, and the loop then stops. PI, PC and
        // =PI/=PC ZR records only note that values exist. For example, PI then PB gives specified
        // average from PB.
        for (Qor1Record &r : block_) {
            const std::string id = r.id();
            if (id == "PR" || id == "PT" || id == "PG")
                chosen = kWeightedGagesMethod;
            else if (id == "PB")
                chosen = kSpecifiedAverageMethod;
            else if (id == "PH")
                chosen = kFrequencyStormMethod;
            else if (id == "PS")
                chosen = kStandardProjectStormMethod;
            else if (id == "PM") {
                postMessage("Unsupported method: probable maximum precipitation",
                            kSeverityWarning, kMessageList);
                r.used = 1;
                chosen = kSpecifiedAverageMethod;
            } else if (id == "PI" || id == "PC") {
                valuesSeen = true;
            } else if (id == "ZR") {
                r.used = 1;
                // Every ZR is marked used here, whatever its kind.
                valuesSeen = valuesSeen || r.zrKind() == "=PI" || r.zrKind() == "=PC";
            }
            if (chosen != 508)
                break;
        }
        if (chosen == 508 && valuesSeen)
            chosen = kSpecifiedAverageMethod;
    }
    if (chosen == 508)
        return;
    // Stored on the importer too, so later subbasin blocks skip the choice while this value is not
    // 508.
    precipMethod_ = chosen;
    met_->setPrecipMethod(chosen);
    if (auto *weighted = dynamic_cast<WeightedGagesMethod *>(met_->precipMethod()))
        weighted->setUseQor1Weighting(1);
}

// ---- gages of the job block ----

void Qor1Importer::jobGageRecords() {
    // The met model is given the project's gage manager only when it has none.
    if (gages_ && !met_->gageManager())
        met_->setGageManager(gages_);
    PrecipGage *gage = nullptr;
    for (Qor1Record &r : block_) {
        const std::string id = r.id();
        const std::string next = r.lookAhead();
        // A record followed by the first PI or PC of a run clears the collected values and type.
        // Because a PI followed by a PC also clears them, a switch of kind starts a new run.
        if ((next == "PI" && id != "PI") || (next == "PC" && id != "PC")) {
            precipValues_.setSize(0);
            precipType_ = 0;
        }
        if (id == "PG") {
            split(r);
            // A gage is recording when PI, PC or ZR follows it, or when its total is missing or
            // zero. For example, PG A 2.5 followed by another PG gives a total-storm gage with
            // total 2.5.
            int kind = next == "PI" || next == "PC" || next == "ZR" ? kRecordingGage
                                                                     : kTotalStormGage;
            const PrecisionNumber total = fieldCount_ >= 2 ? fieldNumber(2) : PrecisionNumber();
            const double totalValue = total.isDefined() ? total.value() : 0.0;
            if (totalValue == 0.0)
                kind = kRecordingGage;
            // A recording gage of the model stands on a gage of the project.
            if (kind == kRecordingGage && gages_ &&
                !gages_->findGage(field(1), kPrecipitationGage))
                gages_->addGage(field(1), kPrecipitationGage);
            // If adding fails, gage stays null, and the PI, PC and ZR records after it are not
            // attached to any gage.
            gage = met_->addGage(field(1), kind);
            if (!gage)
                continue;
            if (totalValue > 0.0)
                gage->setTotalPrecipitation(field(2));
            // Index precipitation is set only when field 3 is positive.
            if (fieldCount_ >= 3 && fieldNumber(3).value() > 0.0)
                gage->setIndexPrecipitation(field(3));
        } else if (id == "IN") {
            handleIN(r);
        } else if (id == "PI" || id == "PC") {
            takePrecipValues(r, id);
            // When the next record is not PI or PC, the run is complete and stored for the last
            // PG's gage.
            if (next != "PI" && next != "PC" && gage)
                storeGageRun(gage);
        } else if (id == "ZR") {
            const std::string kind = r.zrKind();
            // ZR records of other kinds, or with no gage before them, are skipped and not marked
            // used.
            if ((kind != "=PI" && kind != "=PC") || !gage)
                continue;
            r.used = 1;
            const std::string name = gage->name();
            // A total-storm gage is replaced by a recording gage of the same name, because a time
            // series now feeds it.
            if (gage->gageKind() != kRecordingGage) {
                met_->deleteGage(name);
                if (gages_ && !gages_->findGage(name, kPrecipitationGage))
                    gages_->addGage(name, kPrecipitationGage);
                gage = met_->addGage(name, kRecordingGage);
            }
            if (!gages_)
                continue;
            Gage *project = gages_->findGage(name, kPrecipitationGage);
            if (!project)
                project = gages_->addGage(name, kPrecipitationGage);
            if (!project) {
                postMessage1("Precipitation time-series not set for Gage %s", name,
                             kSeverityWarning, kMessageList);
                continue;
            }
            // The project gage reads its series from the path in the record text from position 16,
            // and is marked as not local to the project.
            project->setPathname(r.from(16));
            project->setLocalToProject(0);
            project->setPrecipitationType(kind == "=PI" ? kPrecipIncremental : kPrecipCumulative);
            if (gage)
                gage->setGage(project);
        }
    }
}

// Stores values only on a project gage that already exists, and returns null otherwise. The series
// starts one interval after dataStart_. For example, 3 values at an interval of 1 hour from start
// T cover T+1h to T+3h.
Gage *Qor1Importer::storePrecipitationSeries(const std::string &name,
                                             PrecisionNumberArray &values) {
    if (!gages_)
        return nullptr;
    Gage *project = gages_->findGage(name, kPrecipitationGage);
    if (!project)
        return nullptr;
    DateTime first = dataStart_;
    first += dataInterval_;
    DateTime last = first;
    last += static_cast<std::int64_t>(values.count() - 1) * dataInterval_;
    project->record().setUnitSystem(metUnitSystem());
    project->setDefaultUnits();
    project->setLocalToProject(1);
    // The run's type, incremental or cumulative, is set by takePrecipValues.
    project->setPrecipitationType(precipType_);
    project->storeData(first, last, dataInterval_, values);
    return project;
}

// The gage is taken by reference so that the caller's pointer follows the recording gage that
// replaces a total-storm gage.
void Qor1Importer::storeGageRun(PrecipGage *&gage) {
    const std::string name = gage->name();
    if (gage->gageKind() != kRecordingGage) {
        met_->deleteGage(name);
        if (gages_ && !gages_->findGage(name, kPrecipitationGage))
            gages_->addGage(name, kPrecipitationGage);
        gage = met_->addGage(name, kRecordingGage);
    }
    Gage *project = storePrecipitationSeries(name, precipValues_);
    if (!project) {
        if (gages_)
            postMessage1("Precipitation time-series not set for Gage %s", name, kSeverityWarning,
                         kMessageList);
        return;
    }
    if (gage)
        gage->setGage(project);
}

// ---- a subbasin's precipitation ----

void Qor1Importer::subbasinPrecipitation() {
    // The method is chosen from the first subbasin block that names one. Until then every block
    // returns here.
    if (precipMethod_ == 508)
        choosePrecipMethod();
    if (precipMethod_ == 508)
        return;
    // The gridded method takes only the path of a =PI ZR, with the last one winning, and makes no
    // precipitation subbasin.
    if (precipMethod_ == kGriddedPrecipMethod) {
        for (Qor1Record &r : block_)
            if (r.id() == "ZR" && r.zrKind() == "=PI")
                if (auto *gridded = dynamic_cast<GriddedPrecipMethod *>(met_->precipMethod())) {
                    r.used = 1;
                    gridded->setGriddedPrecipPath(r.from(16));
                }
        return;
    }
    if (precipMethod_ != kFrequencyStormMethod && precipMethod_ != kStandardProjectStormMethod &&
        precipMethod_ != kWeightedGagesMethod && precipMethod_ != kSpecifiedAverageMethod)
        return;
    // Only the four methods above get a precipitation subbasin entry for the current element.
    PrecipSubbasin *precip = met_->createPrecipSubbasin(currentElement_);
    if (!precip) {
        postMessage1("Cannot create precipitation subbasin: %s", stationName_, kSeverityError,
                     kMessageList);
        return;
    }
    switch (precipMethod_) {
    case kFrequencyStormMethod:
        frequencyStorm(precip);
        break;
    case kStandardProjectStormMethod:
        standardProjectStorm(precip);
        break;
    case kWeightedGagesMethod:
        weightedGages(precip);
        break;
    // Only the specified average method reaches this branch.
    default:
        specifiedAverage(precip);
        break;
    }
}

void Qor1Importer::frequencyStorm(PrecipSubbasin *) {
    auto *storm = dynamic_cast<FrequencyStormMethod *>(met_->precipMethod());
    if (!storm)
        return;
    HydrologicElement *subbasin = basin_->getElement(currentElement_);
    // Depth of duration index i at place i - 1; unset where no field gave one.
    PrecisionNumberArray depths;
    // The duration indices of the first and last nonempty depth fields, which set the storm
    // interval and total duration.
    int shortest = 0, longest = 0, phCount = 0;
    for (Qor1Record &r : block_) {
        if (r.id() != "PH")
            continue;
        split(r);
        r.used = 1;
        int index = kSecondPhFirstIndex;
        int firstField = 1;
        // The first PH reads the frequency from field 1, the size from field 2 and depths from
        // field 3 at index 1. Each later PH starts at field 1 with index 9.
        if (phCount++ == 0) {
            int frequency = fieldInt(1);
            // A frequency of 0 is reported and replaced by 1.
            if (frequency == 0) {
                postMessage1("Storm frequency undefined for %s; Frequency set to 1%%",
                             currentElement_, kSeverityWarning, kMessageList);
                frequency = 1;
            }
            storm->setExceedenceFrequency(static_cast<double>(frequency));
            // Only frequencies of 10, 20 or 50 turn on conversion to an annual series.
            storm->setConvertToAnnualSeries(frequency == 10 || frequency == 20 || frequency == 50);
            const PrecisionNumber size = fieldNumber(2);
            // A zero or undefined size falls back to the subbasin's area text.
            if (size.isDefined() && size.value() != 0.0)
                storm->setStormSize(field(2));
            else if (subbasin)
                storm->setStormSize(subbasin->area().text());
            index = 1;
            firstField = 3;
        }
        for (int k = firstField; k <= fieldCount_; ++k, ++index) {
            // Fields beyond the last standard duration are reported with the count kept, and the
            // record stops there.
            if (index > kStandardDurationCount) {
                warnTooMany(r, k - firstField);
                break;
            }
            // An empty field stores a depth of 0.0 but moves neither bound. For example, a first
            // PH of 1, 0, empty, 0.5, 1.2, 2.0 gives shortest 2 and longest 4, so the interval is
            // 15 and the duration 120.
            depths.at(index - 1) = field(k).empty() ? PrecisionNumber(0.0, 1) : fieldNumber(k);
            if (!field(k).empty()) {
                if (shortest == 0)
                    shortest = index;
                longest = index;
            }
        }
    }
    if (shortest >= 1 && shortest <= kStandardDurationCount)
        storm->setTimeInterval(kDurations[shortest - 1]);
    if (longest >= 1 && longest <= kStandardDurationCount)
        storm->setTotalDuration(kDurations[longest - 1]);
    if (depths.count() > 0)
        storm->setDepths(depths);
}

void Qor1Importer::standardProjectStorm(PrecipSubbasin *precip) {
    auto *storm = dynamic_cast<StandardProjectStormMethod *>(met_->precipMethod());
    auto *sub = dynamic_cast<StandardProjectStormSubbasin *>(precip);
    if (!storm || !sub)
        return;
    HydrologicElement *subbasin = basin_->getElement(currentElement_);
    // Each PS record overwrites the storm and transposition values of any earlier one.
    bool psSeen = false;
    for (Qor1Record &r : block_) {
        if (r.id() != "PS")
            continue;
        psSeen = true;
        split(r);
        r.used = 1;
        storm->setIndexPrecipitation(field(1));
        sub->setTransposition(field(2));
        // A storm size in field 3 is used only when positive; otherwise the subbasin area is used.
        if (fieldCount_ >= 3 && fieldNumber(3).value() > 0.0)
            storm->setStormSize(field(3));
        else if (subbasin)
            storm->setStormSize(subbasin->area().text());
        // Any "yes", in any case, in field 4 turns the distribution on. Nothing here turns it off.
        if (fieldCount_ >= 4 && plat::text::containsNoCase(field(4), "yes"))
            storm->setUseNWQDistribution(1);
    }
    // Without a PS record, the transposition is copied from the previous precipitation subbasin,
    // if that one is a standard project storm subbasin.
    if (!psSeen)
        if (MeteorologySubbasin *entry = met_->findMeteorologySubbasin(previousPrecipSubbasin_))
            if (auto *previous =
                    dynamic_cast<StandardProjectStormSubbasin *>(entry->precipSubbasin()))
                sub->setTransposition(previous->transposition().text());
    previousPrecipSubbasin_ = currentElement_;
}

void Qor1Importer::weightedGages(PrecipSubbasin *precip) {
    auto *sub = dynamic_cast<WeightedGagesSubbasin *>(precip);
    if (!sub)
        return;
    // Holds one entry per field of the last PR or PT, null for an empty field or a failed add, so
    // that PW field k lines up with gage k.
    std::vector<GageWeight *> lastGages;
    bool lastWasTotal = false, prSeen = false;
    for (Qor1Record &r : block_) {
        const std::string id = r.id();
        if (id == "PR" || id == "PT") {
            split(r);
            prSeen = prSeen || id == "PR";
            // PT records give volume weights and PR records give temporal weights.
            lastWasTotal = id == "PT";
            lastGages.clear();
            const bool weightsFollow = r.lookAhead() == "PW";
            // An equal share is used when no PW follows. For example, 4 gages get 0.25 each and 3
            // gages get 0.3333.
            const std::string share = PrecisionNumber(1.0 / std::max(1, fieldCount_), 4).text();
            for (int k = 1; k <= fieldCount_; ++k) {
                GageWeight *weight = field(k).empty() ? nullptr : sub->addGage(field(k));
                lastGages.push_back(weight);
                if (!weight || weightsFollow)
                    continue;
                if (lastWasTotal)
                    weight->setVolumeWeight(share, 1);
                else
                    weight->setTemporalWeight(share, 1);
            }
        } else if (id == "PW") {
            split(r);
            r.used = 1;
            // PW weights apply to the last PR or PT only; fields beyond its gage count are
            // reported.
            for (int k = 1; k <= fieldCount_ && k <= static_cast<int>(lastGages.size()); ++k) {
                GageWeight *weight = lastGages[static_cast<std::size_t>(k - 1)];
                if (!weight)
                    continue;
                if (lastWasTotal)
                    weight->setVolumeWeight(field(k), 1);
                else
                    weight->setTemporalWeight(field(k), 1);
            }
            if (fieldCount_ > static_cast<int>(lastGages.size()))
                warnTooMany(r, static_cast<int>(lastGages.size()));
        } else if (id == "BA") {
            // The subbasin's index precipitation, for gages that report totals only.
            split(r);
            if (fieldCount_ >= 2 && fieldNumber(2).value() > 0.0)
                sub->setIndexPrecipitation(field(2));
        }
    }
    // Without a PR record, gages with a positive temporal weight are copied from the previous
    // weighted-gages subbasin.
    if (!prSeen)
        if (MeteorologySubbasin *entry = met_->findMeteorologySubbasin(previousPrecipSubbasin_))
            if (auto *previous = dynamic_cast<WeightedGagesSubbasin *>(entry->precipSubbasin()))
                for (const auto &weight : previous->weights()) {
                    if (!weight->gage() || !(weight->temporalWeight().value() > 0.0))
                        continue;
                    if (GageWeight *copy = sub->addGage(weight->gage()->name())) {
                        copy->setTemporalWeight(weight->temporalWeight().text(), 1);
                        copy->setVolumeWeight(weight->volumeWeight().text(), 1);
                    }
                }
    // If no gage has a volume weight, every gage gets 1.0. Otherwise gages without one get 0.0.
    bool anyVolume = false;
    for (const auto &weight : sub->weights())
        anyVolume = anyVolume || weight->volumeWeight().isDefined();
    for (const auto &weight : sub->weights())
        if (!anyVolume)
            weight->setVolumeWeight("1.0", 1);
        else if (!weight->volumeWeight().isDefined())
            weight->setVolumeWeight("0.0", 1);
    previousPrecipSubbasin_ = currentElement_;
}

// The values scaled so that their total (their sum, or their largest value for a cumulative
// run) is the last basin total; unchanged without a positive total.
void Qor1Importer::scaleToBasinTotal(PrecisionNumberArray &values) const {
    // For example, incremental values 0.2, 0.3, 0.5 sum to 1.0; with a basin total of 2.0 the
    // factor is 2, giving 0.4, 0.6, 1.0. Cumulative values 0.2, 0.5, 1.0 use their largest value,
    // 1.0, and scale the same way.
    double valuesTotal = 0.0;
    for (int i = 0; i < values.count(); ++i) {
        const PrecisionNumber &v = values.at(i);
        if (v.isDefined())
            valuesTotal = precipType_ == kPrecipIncremental ? valuesTotal + v.value()
                                                            : std::max(valuesTotal, v.value());
    }
    const double basinTotal = lastBasinTotal_.value();
    if (!(basinTotal > 0.0) || !(valuesTotal > 0.0))
        return;
    const double factor = basinTotal / valuesTotal;
    for (int i = 0; i < values.count(); ++i)
        if (values.at(i).isDefined())
            values.at(i) = PrecisionNumber(values.at(i).value() * factor, 4);
}

void Qor1Importer::specifiedAverage(PrecipSubbasin *precip) {
    auto *sub = dynamic_cast<SpecifiedAverageSubbasin *>(precip);
    if (!sub)
        return;
    // runBegan makes only the first run start in the block clear the collected values.
    bool runBegan = false, pbSeen = false;
    for (Qor1Record &r : block_) {
        const std::string id = r.id();
        const std::string next = r.lookAhead();
        if (!runBegan && (next == "PI" || next == "PC") && id != "PI" && id != "PC") {
            runBegan = true;
            precipValues_.setSize(0);
            precipType_ = 0;
        }
        if (id == "PB") {
            r.used = 1;
            pbSeen = true;
            if (split(r) > 0) {
                const PrecisionNumber total = fieldNumber(1);
                lastBasinTotal_ = total;
                // A non-positive or undefined total stores "0.0", but lastBasinTotal_ still takes
                // the value read.
                sub->setTotalStorm(total.isDefined() && total.value() > 0.0 ? field(1) : "0.0");
            }
        } else if (id == "IN") {
            handleIN(r);
        } else if (id == "PI" || id == "PC") {
            takePrecipValues(r, id);
        } else if (id == "ZR") {
            r.used = 1;
            const std::string kind = r.zrKind();
            if ((kind != "=PI" && kind != "=PC") || !gages_)
                continue;
            // A =PI or =PC ZR makes a project gage named after the subbasin that reads its series
            // from the record's path.
            Gage *gage = gages_->addGage(currentElement_, kPrecipitationGage);
            if (!gage) {
                postMessage1("Precipitation gage not set for Subbasin %s", currentElement_,
                             kSeverityWarning, kMessageList);
                continue;
            }
            gage->setPathname(r.from(16));
            gage->setLocalToProject(0);
            sub->setGageManager(gages_);
            sub->setGage(gage);
        }
    }
    SpecifiedAverageSubbasin *previous = nullptr;
    if (MeteorologySubbasin *entry = met_->findMeteorologySubbasin(previousPrecipSubbasin_))
        previous = dynamic_cast<SpecifiedAverageSubbasin *>(entry->precipSubbasin());
    // The previous entry is ignored when it is this same subbasin.
    if (previous == sub)
        previous = nullptr;
    // With no values collected, the subbasin inherits the previous specified-average subbasin's
    // gage and total where it lacks its own.
    if (precipType_ == 0) {
        if (previous) {
            if (!sub->gage() && previous->gage() && gages_) {
                sub->setGageManager(gages_);
                sub->setGage(previous->gage());
            }
            if (!sub->totalStorm().isDefined() && previous->totalStorm().isDefined())
                sub->setTotalStorm(previous->totalStorm().text());
        }
        previousPrecipSubbasin_ = currentElement_;
        return;
    }
    PrecisionNumberArray hyetograph = precipValues_;
    // Values are scaled when this block has a PB, or when an earlier total exists and this block
    // began no run. In that case the collected values came from an earlier block.
    const bool useTotal = pbSeen || (lastBasinTotal_.isDefined() && !runBegan);
    if (useTotal && lastBasinTotal_.isDefined()) {
        scaleToBasinTotal(hyetograph);
        if (pbSeen)
            sub->setTotalStorm(""); // the hyetograph carries it
    }
    Gage *gage = nullptr;
    // A gage of that name the project has already keeps its data: the hyetograph is then not
    // stored.
    if (gages_) {
        if (!gages_->addGage(currentElement_, kPrecipitationGage))
            postMessage1("Precipitation gage not set for Subbasin %s", currentElement_,
                         kSeverityWarning, kMessageList);
        else
            gage = storePrecipitationSeries(currentElement_, hyetograph);
    }
    if (gage) {
        sub->setGageManager(gages_);
        sub->setGage(gage);
    }
    previousPrecipSubbasin_ = currentElement_;
}

} // namespace tal
