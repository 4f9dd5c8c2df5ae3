// Writing a basin model to its basin file.
#include "tal/basin/BasinFile.h"

#include "tal/basin/BasinManager.h"
#include "tal/core/FilePaths.h"
#include "tal/core/FileReplace.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/UnitValue.h"

#include <sstream>

namespace tal {

namespace {

// Written on the header's Version line.
const char *const kBasinFileVersion = "1.0";

const char *yesNo(int flag) {
    return flag ? "Yes" : "No";
}

// Any value other than English is written as SI. The reader maps "SI" back to the metric system.
const char *unitSystemText(int unitSystem) {
    return unitSystem == kUnitSystemEnglish ? "English" : "SI";
}

// The meteorologic methods' display names, for the default-attributes lines only.
std::string precipDefaultName(int code) {
    static const char *const kNames[] = {"Frequency Based Hypothetical", "Standard Project Storm",
                                         "User Hyetograph",              "User Gage Weighting",
                                         "Inverse Distance Squared",     "Specified Average",
                                         "Gridded Precipitation",        "SCS Storm"};
    // Codes 500 to 507 index the table from zero; for example, 503 gives "User Gage Weighting".
    // Any other code writes "Unknown".
    if (code < 500 || code > 507)
        return "Unknown";
    return kNames[code - 500];
}

void writeHeader(BasinManager &basin, std::ostream &out) {
    out << "Basin: " << basin.name() << '\n';
    if (!basin.description().empty())
        out << "     Description: " << basin.description() << '\n';
    // The two date lines are written only when a last-modified time has been set.
    if (basin.lastModified().isDefined()) {
        out << "     Last Modified Date: " << basin.lastModified().dateText(kDateStyleDayMonthYear)
            << '\n';
        out << "     Last Modified Time: " << basin.lastModified().timeText() << '\n';
    }
    out << "     Version: " << kBasinFileVersion << '\n';
    // The storage file lies in the project directory, as the model file does: named alone, a
    // project folder can be copied or moved.
    std::string storageDirectory, storageName;
    splitPath(QorDataManager::defaultFileName(), storageDirectory, storageName);
    // Only the name part of the storage file is written.
    out << "     Default KST File Name: " << storageName << '\n';
    out << "     Unit System: " << unitSystemText(basin.unitSystem()) << '\n';
    if (!basin.mapFileName().empty())
        out << "     Map File: " << basin.mapFileName() << '\n';
    if (!basin.gridCellFileName().empty())
        out << "     Grid Cell File: " << basin.gridCellFileName() << '\n';
    out << "End:\n";
}

void writeDefaultAttributes(BasinManager &basin, std::ostream &out) {
    const DefaultAttributes &d = basin.defaults();
    out << "\nDefault Attributes: \n";
    out << "     Default Basin Unit System: " << unitSystemText(basin.unitSystem()) << '\n';
    out << "     Default Meteorology Unit System: " << unitSystemText(d.metUnitSystem) << '\n';
    // An unspecified method code writes no line. On reading, the basin's current default then
    // stands for it.
    if (d.lossCode != kLossUnspecified)
        out << "     Default Loss Rate: " << lossKindName(d.lossCode) << '\n';
    if (d.transformCode != kTransformUnspecified)
        out << "     Default Transform: " << transformKindName(d.transformCode) << '\n';
    if (d.baseflowCode != kBaseflowUnspecified)
        out << "     Default Baseflow: " << baseflowKindName(d.baseflowCode) << '\n';
    if (d.routeCode != kRouteUnspecified)
        out << "     Default Route: " << routeKindName(d.routeCode) << '\n';
    // Code 508 writes no line; any other code writes the name from precipDefaultName.
    if (d.precipCode != 508)
        out << "     Default Precip: " << precipDefaultName(d.precipCode) << '\n';
    // Code 1 writes no line, code 0 writes "Monthly Evaporation", and any other code writes
    // "Unknown".
    if (d.evapotranspirationCode != 1)
        out << "     Default Evapotrans: "
            << (d.evapotranspirationCode == 0 ? "Monthly Evaporation" : "Unknown") << '\n';
    if (!d.mapFileName.empty())
        out << "     Default Map File: " << d.mapFileName << '\n';
    if (!d.gridCellFileName.empty())
        out << "     Default Grid Cell File: " << d.gridCellFileName << '\n';
    // The two switches are taken from the basin's live switches, not from d.
    out << "     Enable Flow Ratio: " << yesNo(basin.flowRatioSwitch()) << '\n';
    out << "     Enable Evapotranspiration: " << yesNo(d.enableEvapotranspiration) << '\n';
    out << "     Compute Local Flow At Junctions: " << yesNo(basin.localFlowSwitch()) << '\n';
    out << "     Warning On Delete Component: " << yesNo(d.warnOnDelete) << '\n';
    out << "     Warning On Change Method: " << yesNo(d.warnOnChangeMethod) << '\n';
    out << "End: \n";
}

} // namespace

// Elements are written in basin order, each followed by its own "End:". The default attributes
// come last, so the reader applies them after every element block.
std::string basinFileText(BasinManager &basin) {
    std::ostringstream out;
    writeHeader(basin, out);
    for (HydrologicElement *element : basin.getElements()) {
        out << '\n';
        element->write(out);
        out << "End:\n";
    }
    writeDefaultAttributes(basin, out);
    return out.str();
}

// Unconnected elements are reported first. The modified stamp changes only for a dirty model, so
// an unchanged model keeps its old stamp.
int BasinManager::writeBasinFile(const std::string &path) {
    reportUnconnected();
    if (isModelDirty()) {
        DateTime now;
        now.setCurrent();
        setLastModified(now);
    }
    if (fileState(path) == FileState::Unreadable) {
        postMessage1("Unable to begin writing basin model file: %s", path, kSeverityError,
                     kMessageNotice);
        return -1;
    }
    const std::string text = basinFileText(*this);
    std::string error;
    // On failure the file faults and dirty flags stay as they were, so the model still reads as
    // unsaved.
    if (!replaceFile(path, text, &error)) {
        postMessage1("Unable to begin writing basin model file: %s", path, kSeverityError,
                     kMessageNotice);
        return -1;
    }
    // The file now holds the network as it stands.
    fileFaults_.clear();
    setModelDirty(0);
    return 0;
}

} // namespace tal
