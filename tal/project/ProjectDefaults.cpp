/*
 * Keeps a project's default attributes and converts them to and from a keyword block. The
 * constructor sets the built-in values. write prints the block line by line, and the helpers below
 * turn unit systems and flags into text. read walks a keyword list, sets each field whose key it
 * knows and leaves every other line for the caller. A field still at its unspecified value is not
 * written, so reading the block back leaves that field as the reading object already held it.
 */
#include "tal/project/ProjectDefaults.h"

#include "platform/text/Text.h"
#include "tal/core/EndLine.h"
#include "tal/core/KindCodes.h"
#include "tal/core/UnitValue.h"
#include "tal/met/ETMethod.h"
#include "tal/met/PrecipMethod.h"

#include <algorithm>

namespace tal {

namespace {

using plat::text::lower;

// Any value other than the two known systems, kUnitSystemNone included, is written as "Unset", the
// word readUnitSystem turns back into kUnitSystemNone.
const char *unitSystemText(int unitSystem) {
    if (unitSystem == kUnitSystemEnglish)
        return "English";
    if (unitSystem == kUnitSystemMetric)
        return "SI";
    return "Unset";
}

// "SI" wins over "English"; "Unset" clears; anything else leaves the value as it was.
void readUnitSystem(const std::string &value, int &unitSystem) {
    // The text is folded to lower case first, so "ENGLISH" and "english" give the same system; a
    // value such as "metric" passes none of the tests and changes nothing.
    const std::string folded = lower(value);
    if (folded.find("si") != std::string::npos && folded != "unset")
        unitSystem = kUnitSystemMetric;
    else if (folded.find("english") != std::string::npos)
        unitSystem = kUnitSystemEnglish;
    else if (folded == "unset")
        unitSystem = kUnitSystemNone;
}

// Any nonzero flag is written as "Yes".
const char *yesNo(int flag) {
    return flag ? "Yes" : "No";
}

} // namespace

ProjectDefaults::ProjectDefaults() {
    basinUnitSystem = kUnitSystemNone;
    metUnitSystem = kUnitSystemNone;
    lossCode = kLossUnspecified;
    transformCode = kTransformUnspecified;
    routeCode = kRouteUnspecified;
    baseflowCode = kBaseflowUnspecified;
    precipCode = kNoMethod;
    // 1 is the value write leaves out and the value read gives for every text but "monthly
    // evaporation", so a freshly built object writes no Evapotrans line.
    evapotranspirationCode = 1;
    enableFlowRatio = 0;
    enableEvapotranspiration = 0;
    computeLocalFlowAtJunctions = 0;
    warnOnDelete = 1;
    warnOnChangeMethod = 1;
}

void ProjectDefaults::write(std::ostream &out) const {
    // The leading empty line separates the block from whatever the stream already holds.
    endLine(out);
    out << "Default Attributes: ";
    endLine(out);
    // Both unit systems are always written, even when unset, so reading the block back always sets
    // them again.
    out << "     Default Basin Unit System: " << unitSystemText(basinUnitSystem);
    endLine(out);
    out << "     Default Meteorology Unit System: " << unitSystemText(metUnitSystem);
    endLine(out);
    // A method line is written only when its code differs from the unspecified value the
    // constructor sets. For example, a lossCode still at kLossUnspecified gives no "Default Loss
    // Rate" line, and reading the block back leaves the reader's lossCode unchanged.
    if (lossCode != kLossUnspecified) {
        out << "     Default Loss Rate: " << lossKindName(lossCode);
        endLine(out);
    }
    if (transformCode != kTransformUnspecified) {
        out << "     Default Transform: " << transformKindName(transformCode);
        endLine(out);
    }
    if (baseflowCode != kBaseflowUnspecified) {
        out << "     Default Baseflow: " << baseflowKindName(baseflowCode);
        endLine(out);
    }
    if (routeCode != kRouteUnspecified) {
        out << "     Default Route: " << routeKindName(routeCode);
        endLine(out);
    }
    if (precipCode != kNoMethod) {
        out << "     Default Precip: " << precipMethodName(precipCode);
        endLine(out);
    }
    if (evapotranspirationCode != 1) {
        out << "     Default Evapotrans: " << etMethodName(evapotranspirationCode);
        endLine(out);
    }
    // Empty file names are left out, and read then leaves the reader's names as they were.
    if (!mapFileName.empty()) {
        out << "     Default Map File: " << mapFileName;
        endLine(out);
    }
    if (!gridCellFileName.empty()) {
        out << "     Default Grid Cell File: " << gridCellFileName;
        endLine(out);
    }
    // The five flags are always written, each as "Yes" or "No".
    out << "     Enable Flow Ratio: " << yesNo(enableFlowRatio);
    endLine(out);
    out << "     Enable Evapotranspiration: " << yesNo(enableEvapotranspiration);
    endLine(out);
    out << "     Compute Local Flow At Junctions: " << yesNo(computeLocalFlowAtJunctions);
    endLine(out);
    out << "     Warning On Delete Component: " << yesNo(warnOnDelete);
    endLine(out);
    out << "     Warning On Change Method: " << yesNo(warnOnChangeMethod);
    endLine(out);
    out << "End: ";
    endLine(out);
}

void ProjectDefaults::read(KeywordList &lines) {
    // Lines already marked used were taken by another reader and are skipped.
    for (KeywordLine &line : lines) {
        if (line.used)
            continue;
        const std::string &key = line.key;
        const std::string &value = line.value;
        // The line is claimed before its key is tested; the last branch gives it back when no key
        // matches.
        line.used = 1;
        // Headings and the closing line are claimed without changing any field.
        if (key == "defaultmethods" || key == "defaultattributes" || key == "end") {
        } else if (key == "defaultunitsystem" || key == "defaultbasinunitsystem") {
            readUnitSystem(value, basinUnitSystem);
        } else if (key == "defaultmeteorologyunitsystem") {
            readUnitSystem(value, metUnitSystem);
        } else if (key == "defaultlossrate") {
            lossCode = lossKindFromKeyword(value);
        } else if (key == "defaulttransform") {
            transformCode = transformKindFromKeyword(value);
        } else if (key == "defaultroute") {
            routeCode = routeKindFromKeyword(value);
        } else if (key == "defaultbaseflow") {
            baseflowCode = baseflowKindFromKeyword(value);
        } else if (key == "defaultprecip") {
            precipCode = precipMethodFromName(value);
        } else if (key == "defaultevapotrans") {
            // Only "monthly evaporation", in any case, gives 0; every other text, an unknown one
            // included, gives 1.
            evapotranspirationCode = lower(value) == "monthly evaporation" ? 0 : 1;
        } else if (key == "defaultmapfile") {
            mapFileName = value;
        } else if (key == "defaultgridcellfile") {
            gridCellFileName = value;
        } else if (key == "enableflowratio") {
            enableFlowRatio = isYes(value);
        } else if (key == "enableevapotranspiration") {
            enableEvapotranspiration = isYes(value);
        } else if (key == "computelocalflowatjunctions") {
            computeLocalFlowAtJunctions = isYes(value);
        } else if (key == "warningondeletecomponent") {
            warnOnDelete = isYes(value);
        } else if (key == "warningonchangemethod") {
            warnOnChangeMethod = isYes(value);
        } else {
            // Unknown keys stay unused so the caller can report them or hand them to another
            // reader.
            line.used = 0;
        }
    }
}

} // namespace tal
