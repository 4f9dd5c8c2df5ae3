// The meteorologic model file: header, gages, method block, subbasins and zones.
#include "tal/met/MetFile.h"

#include "platform/text/Text.h"
#include "tal/core/EndLine.h"
#include "tal/core/FilePaths.h"
#include "tal/core/FileReplace.h"
#include "tal/core/KeywordBlock.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/UnitValue.h"
#include "tal/met/FrequencyStorm.h"
#include "tal/met/GriddedPrecip.h"
#include "tal/met/InverseDistance.h"
#include "tal/met/PrecipManager.h"
#include "tal/met/SCSStorm.h"
#include "tal/met/SpecifiedAverage.h"
#include "tal/met/StandardProjectStorm.h"
#include "tal/met/WeightedGages.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace tal {

namespace {

using plat::text::lower;

// ---- writing ----

void writeHeader(PrecipManager &model, std::ostream &out) {
    // The header is a run of keyed lines, each indented by five spaces and ended with endLine,
    // followed by whatever the gage list writes.
    out << "Precip: " << model.name();
    endLine(out);
    // An empty description writes no line at all, and an undefined last-modified stamp below does
    // the same, so a reader must treat both keys as optional.
    if (!model.description().empty()) {
        out << "     Description: " << model.description();
        endLine(out);
    }
    if (model.lastModified().isDefined()) {
        out << "     Last Modified Date: " << model.lastModified().dateText(kDateStyleDayMonthYear);
        endLine(out);
        out << "     Last Modified Time: " << model.lastModified().timeText();
        endLine(out);
    }
    out << "     Version: " << modelFileVersion();
    endLine(out);
    // Named alone, as the basin file names it: the storage file lies beside the model file.
    std::string storageDirectory, storageName;
    // Only the name part of the default storage file path is written; the directory part is split
    // off and dropped.
    splitPath(QorDataManager::defaultFileName(), storageDirectory, storageName);
    out << "     Default KST File Name: " << storageName;
    endLine(out);
    // Any unit system other than metric is written as English.
    out << "     Unit System: " << (metUnitSystem() == kUnitSystemMetric ? "Metric" : "English");
    endLine(out);
    // Only the flag value 1 writes Yes; any other value writes No.
    out << "     Enable Evapotranspiration: " << (model.enableEvapotranspiration() == 1 ? "Yes" : "No");
    endLine(out);
    out << "     Precipitation Method: " << precipMethodName(model.precipMethodCode());
    endLine(out);
    // With no ET method the line is left out. The reader turns the text "Monthly Evaporation" into
    // kMonthlyEvaporation and any other text into 1.
    if (model.etMethod()) {
        out << "     Evapotranspiration Method: " << etMethodName(model.etMethod()->methodKind());
        endLine(out);
    }
    model.gageList().write(out);
}

void writeSubbasins(PrecipManager &model, std::ostream &out) {
    // Each entry becomes a block opened by a blank line and "Subbasin: name" and closed by "End:".
    // Precipitation parameters are written only when the entry has a precipitation subbasin.
    for (const auto &entry : model.entries()) {
        endLine(out);
        out << "Subbasin: " << entry->name();
        endLine(out);
        if (PrecipSubbasin *precip = entry->precipSubbasin())
            precip->writeParameters(out);
        if (!entry->zoneName().empty()) {
            out << "     ET Zone Name: " << entry->zoneName();
            endLine(out);
        }
        out << "End:";
        endLine(out);
    }
}

// ---- reading: the keys of each method ----

void readMethodKeys(PrecipMethod &method, KeywordList &lines) {
    // Depth lines are gathered in file order and set as one table after the loop, because each
    // "depth" line adds one row.
    std::vector<std::string> depths;
    for (KeywordLine &line : lines) {
        if (line.used)
            continue;
        const std::string &key = line.key, &value = line.value;
        // An "end" line is taken for every method. For a method of none of the types below,
        // nothing else is taken, so its keys stay unused for the caller's warnUnusedKeys.
        bool taken = key == "end";
        // Each branch first marks the line taken, then unmarks it in its last else for a key it
        // does not know. "singlehypotheticalstormsize" is accepted and ignored.
        if (auto *f = dynamic_cast<FrequencyStormMethod *>(&method)) {
            taken = true;
            if (key == "exceedencefrequency")
                f->setExceedenceFrequency(value);
            else if (key == "converttoannualseries") {
                // Only the exact texts "Yes" and "No" change the setting; any other value is still
                // taken but leaves the setting as it was.
                if (value == "Yes")
                    f->setConvertToAnnualSeries(1);
                else if (value == "No")
                    f->setConvertToAnnualSeries(0);
            } else if (key == "stormsize")
                f->setStormSize(value);
            else if (key == "totalduration")
                f->setTotalDuration(std::atoi(value.c_str()));
            else if (key == "timeinterval")
                f->setTimeInterval(std::atoi(value.c_str()));
            else if (key == "percentofdurationbeforepeakrainfall")
                f->setPercentBeforePeak(std::atoi(value.c_str()));
            else if (key == "depth")
                depths.push_back(value);
            else if (key != "singlehypotheticalstormsize" && key != "end")
                taken = false;
        } else if (auto *s = dynamic_cast<StandardProjectStormMethod *>(&method)) {
            taken = true;
            if (key == "indexprecipitation")
                s->setIndexPrecipitation(value);
            else if (key == "stormsize")
                s->setStormSize(value);
            else if (key == "usenwqdistribution")
                s->setUseNWQDistribution(value == "Yes" ? 1 : 0);
            else if (key != "end")
                taken = false;
        } else if (auto *w = dynamic_cast<WeightedGagesMethod *>(&method)) {
            taken = true;
            if (key == "useqor1weightingscheme")
                w->setUseQor1Weighting(plat::text::containsNoCase(value, "yes") ? 1 : 0);
            else if (key == "setmissingdatatozero")
                w->setMissingDataToZero(plat::text::containsNoCase(value, "yes") ? 1 : 0);
            else if (key != "end")
                taken = false;
        } else if (auto *d = dynamic_cast<InverseDistanceMethod *>(&method)) {
            taken = true;
            if (key == "setmissingdatatozero")
                d->setMissingDataToZero(plat::text::containsNoCase(value, "yes") ? 1 : 0);
            else if (key != "end")
                taken = false;
        } else if (auto *g = dynamic_cast<GriddedPrecipMethod *>(&method)) {
            taken = true;
            if (key == "griddedprecipfilename")
                g->setGriddedPrecipFile(value);
            else if (key == "griddedprecippath")
                g->setGriddedPrecipPath(value);
            else if (key == "missingrecordaction")
                g->setMissingRecordAction(lower(value) == "set data to zero" ? 1 : 0);
            else if (key == "timeshift")
                g->setTimeShift(value);
            else if (key != "end")
                taken = false;
        } else if (auto *c = dynamic_cast<SCSStormMethod *>(&method)) {
            taken = true;
            if (key == "stormdepth")
                c->setStormDepth(value);
            else if (key == "stormtype")
                c->setStormType(value);
            else if (key != "end")
                taken = false;
        }
        if (taken)
            line.used = 1;
    }
    // Depth i of the file goes to table entry i; three depth lines fill entries 0, 1 and 2. The
    // table is set only when at least one depth was read.
    if (auto *f = dynamic_cast<FrequencyStormMethod *>(&method); f && !depths.empty()) {
        PrecisionNumberArray table;
        for (std::size_t i = 0; i < depths.size(); ++i)
            table.at(static_cast<int>(i)) = PrecisionNumber(depths[i]);
        f->setDepths(table);
    }
}

void readSubbasinKeys(PrecipSubbasin *precip, MeteorologySubbasin &entry, KeywordList &lines) {
    // weight and node hold the most recent gage or node. The keys that follow apply to it, and
    // such keys before the first gage or node line are not taken.
    GageWeight *weight = nullptr;
    PrecipitationNode *node = nullptr;
    for (KeywordLine &line : lines) {
        if (line.used)
            continue;
        const std::string &key = line.key, &value = line.value;
        bool taken = true;
        // "etzonename" and "end" are taken whatever the subbasin type, even when precip is null.
        if (key == "etzonename" || key == "end") {
            if (key == "etzonename")
                entry.setZoneName(value);
        } else if (auto *s = dynamic_cast<StandardProjectStormSubbasin *>(precip)) {
            // The comma expression calls setTransposition only for the "transposition" key and
            // then yields true. Every other key leaves the line untaken.
            taken = key == "transposition" && (s->setTransposition(value), true);
        } else if (auto *a = dynamic_cast<SpecifiedAverageSubbasin *>(precip)) {
            if (key == "gage")
                a->setGage(value);
            else if (key == "totalstormprecipitation")
                a->setTotalStorm(value);
            else
                taken = false;
        } else if (auto *w = dynamic_cast<WeightedGagesSubbasin *>(precip)) {
            if (key == "subbasinindex")
                w->setIndexPrecipitation(value);
            else if (key == "gage")
                weight = w->addGage(value);
            else if (key == "volumeweight" && weight)
                weight->setVolumeWeight(value, 0);
            else if (key == "temporaldistributionweight" && weight)
                weight->setTemporalWeight(value, 0);
            else
                taken = false;
        } else if (auto *d = dynamic_cast<InverseDistanceSubbasin *>(precip)) {
            // The node returned for the name becomes the current one. If it is null, the node keys
            // that follow stay untaken. Each node key has a short and a long spelling.
            if (key == "node")
                node = d->precipitationNode(value);
            else if ((key == "weight" || key == "nodeweight") && node)
                node->setWeight(value);
            else if ((key == "index" || key == "nodeindexprecip") && node)
                node->setIndexPrecipitation(value);
            else if ((key == "latitude" || key == "nodelatitude") && node)
                node->setLatitude(value);
            else if ((key == "longitude" || key == "nodelongitude") && node)
                node->setLongitude(value);
            else
                taken = false;
        } else {
            taken = false;
        }
        if (taken)
            line.used = 1;
    }
}

// "Non Recording" becomes a total-storm gage under the weighted-gages method. Unknown text gives
// kind 0, which is passed to addGage as it is.
int gageKindOf(const std::string &text, bool weighted) {
    if (text == "Recording")
        return kRecordingGage;
    if (text == "Total Storm")
        return kTotalStormGage;
    if (text == "Non Recording")
        return weighted ? kTotalStormGage : kNonRecordingGage;
    return 0;
}

} // namespace

std::string modelFileVersion() { return "1.0"; }

// The whole file is built in memory. The file on disk is touched only by replaceFile, after both
// stream checks pass.
int writeMetFile(PrecipManager &model, const std::string &path) {
    PrecipMethod *method = model.precipMethod();
    if (!method)
        return -1;
    // A dirty model is touched before the header is written, so whatever touch changes is part of
    // the written text.
    if (model.isModelDirty())
        model.touch();
    std::ostringstream out;
    writeHeader(model, out);
    method->print(out);
    if (!out) {
        postMessage1("Error while writing to meteorologic model file: %s", path, kSeverityError,
                     kMessageNotice);
        return -1;
    }
    writeSubbasins(model, out);
    if (ETMethod *et = model.etMethod())
        et->print(out);
    if (!out) {
        postMessage1("Error during write to file: %s", path, kSeverityError, kMessageNotice);
        return -1;
    }
    if (!replaceFile(path, out.str())) {
        postMessage1("Unable to begin writing meteorologic model file: %s", path, kSeverityError,
                     kMessageNotice);
        return -1;
    }
    // The dirty flag is cleared only after the file has been replaced.
    model.setModelDirty(0);
    return 0;
}

int MetFileReader::read(const std::string &path, PrecipManager &model) {
    // The permission check applies only to an existing file. A missing one goes on to the open
    // below, which fails with "Cannot open".
    if (fileState(path) != FileState::Missing && ::access(path.c_str(), R_OK | W_OK) != 0) {
        postMessage1("Meteorologic model file, %s, does not have read and write permission", path,
                     kSeverityError, kMessageNotice);
        return -1;
    }
    std::ifstream in(path);
    if (!in) {
        postMessage1("Cannot open parameter file: %s", path, kSeverityError, kMessageList);
        return -1;
    }
    KeywordBlock block;
    // The first block must exist and begin with the "precip" key.
    if (block.readBlock(in) <= 0 || block.lines().front().key != "precip") {
        postMessage1("Invalid precipitation file: %s", path, kSeverityError, kMessageNotice);
        return -1;
    }
    // Marking the first line used keeps warnUnusedKeys from reporting it.
    block.lines().front().used = 1;
    block.applyHeaderKeys(model);
    bool zonesAllowed = false;
    for (KeywordLine &line : block.lines()) {
        if (line.used)
            continue;
        const std::string &key = line.key;
        if (key == "method" || key == "precipitationmethod") {
            model.setPrecipMethod(precipMethodFromName(line.value) == kNoMethod
                                      ? kNoMethod
                                      : precipMethodFromName(line.value));
        } else if (key == "evapotranspirationmethod") {
            // The last ET method line decides whether evapotranspiration-zone blocks are read
            // later in the file.
            zonesAllowed = line.value == "Monthly Evaporation";
            model.setETMethod(zonesAllowed ? kMonthlyEvaporation : 1);
        } else if (key == "enableevapotranspiration") {
            model.setEnableEvapotranspiration(plat::text::containsNoCase(line.value, "yes") ? 1
                                                                                            : 0);
        } else if (key != "kstfile" && key != "kstpath") {
            continue;
        }
        line.used = 1;
    }
    block.warnUnusedKeys();

    while (block.readBlock(in) > 0) {
        KeywordList &lines = block.lines();
        KeywordLine &first = lines.front();
        const std::string name = first.value;
        first.used = 1;
        // Method parameters are read only when the header set a method; otherwise all of their
        // keys are reported as unused.
        if (first.key == "methodparameters") {
            if (PrecipMethod *method = model.precipMethod())
                readMethodKeys(*method, lines);
        } else if (first.key == "gage") {
            // The first unused "type" line is found before anything else, since the gage must be
            // created with its kind. The kind depends on the method code, so the method line in
            // the header must come before the gage blocks.
            int kind = 0;
            for (KeywordLine &line : lines)
                if (!line.used && line.key == "type") {
                    kind = gageKindOf(line.value,
                                      model.precipMethodCode() == kWeightedGagesMethod);
                    line.used = 1;
                    break;
                }
            PrecipGage *gage = model.addGage(name, kind);
            // A failed creation skips the rest of the block, including the warnUnusedKeys call at
            // its end.
            if (!gage)
                continue;
            block.applyLocationKeys(*gage);
            for (KeywordLine &line : lines) {
                if (line.used)
                    continue;
                if (line.key == "gageindex")
                    gage->setIndexPrecipitation(line.value);
                else if (line.key == "totalprecipitation")
                    gage->setTotalPrecipitation(line.value);
                else
                    continue;
                line.used = 1;
            }
        } else if (first.key == "subbasin") {
            // A second entry of a name is not an error of the model the user sees: the first
            // one is used, and the warning says so.
            if (model.findMeteorologySubbasin(name)) {
                // The continue skips warnUnusedKeys, so the duplicate block's keys are never
                // reported.
                postMessage1("Cannot create meteorology subbasin;  Name, %s, is already used; "
                             "the first entry is used",
                             name, kSeverityWarning, kMessageNotice);
                continue;
            }
            MeteorologySubbasin *entry = model.createMeteorologySubbasin(name);
            if (!entry)
                continue;
            // The precipitation subbasin may be null; readSubbasinKeys then takes only
            // "etzonename" and "end".
            readSubbasinKeys(entry->precipSubbasin(), *entry, lines);
        } else if (first.key == "evapotranspirationzone") {
            if (!zonesAllowed || !model.etMethod()) {
                // Unmarking the header line lets warnUnusedKeys report the whole zone block when
                // zones are not allowed.
                first.used = 0;
            } else if (ETZone *zone = model.createETZone(name)) {
                zone->readKeys(lines);
            }
        } else {
            postMessage2("Unrecognized Line:  %s:  %s", first.key, first.value, kSeverityWarning,
                         kMessageList);
            // An unrecognised block stops the read with -1; the blocks already read stay in the
            // model.
            return -1;
        }
        block.warnUnusedKeys();
    }
    // The block keeps its unrecognised count across every block read, so this total covers the
    // whole file.
    return block.unrecognizedCount;
}

} // namespace tal
