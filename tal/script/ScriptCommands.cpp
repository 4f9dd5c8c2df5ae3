// The project, model, run, compute and subbasin commands of batch scripts.
#include "tal/script/ScriptCommands.h"
#include "tal/script/ScriptCommandSupport.h"

#include "platform/text/Text.h"
#include "tal/basin/BasinManager.h"
#include "tal/basin/Blending.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/PrecisionNumber.h"
#include "tal/met/PrecipManager.h"
#include "tal/methods/DeficitConstantLoss.h"
#include "tal/methods/GreenAmptLoss.h"
#include "tal/methods/InitialConstantLoss.h"
#include "tal/methods/RecessionBaseflow.h"
#include "tal/methods/SCSCurveNumberLoss.h"
#include "tal/project/ProjectManager.h"
#include "tal/script/ScriptRunner.h"

#include <initializer_list>

namespace tal {

namespace {

using namespace script_support;

// A value text that a method setter can take: a number. The setters would turn any other text
// into an unset parameter, so such a text is refused before it reaches them.
bool isNumber(const std::string &text) {
    // Success is read only from setText answering 0; any other answer, whatever its value, makes
    // the text count as not a number.
    PrecisionNumber probe;
    return probe.setText(text) == 0;
}

// Posts the shared message naming the value, the parameter or variable, and the subbasin, and
// answers what fail answers, which the commands hand straight back as their result.
int failNotANumber(const std::string &value, const std::string &name, const std::string &subbasin) {
    return fail(
        formatMessage("%s is not a number: cannot set %s of Subbasin %s", {value, name, subbasin}));
}

// The texts of one family of subbasin commands.
struct SubbasinTexts {
    // Each field is the message for one missing piece, checked in this order: project, then basin
    // model, then the named subbasin; noSubbasin is a format with one %s for the name.
    const char *noProject;
    const char *noBasin;
    const char *noSubbasin;
};

// The two families differ only in how the missing-subbasin message is spelt: SetBaseflowValue and
// SetLossRateValue use kValueTexts, SetSubbasinValue uses kVariableTexts.
constexpr SubbasinTexts kValueTexts{"No Project Specified!!", "No Basin Manager Specified!!",
                                    "No Subbasin: %s"};
constexpr SubbasinTexts kVariableTexts{"No Project Specified!!", "No Basin Manager Specified!!",
                                       "No Sub-Basin: %s"};

// The current basin model, or null after the command's message.
BasinManager *basinOrFail(const char *noProject, const char *noBasin) {
    Project *p = project();
    if (!p) {
        fail(noProject);
        return nullptr;
    }
    // With no open basin model the null from currentBasinModel is returned after noBasin is
    // posted, so callers test one pointer for both failures.
    BasinManager *basin = p->currentBasinModel();
    if (!basin)
        fail(noBasin);
    return basin;
}

// The named subbasin (kind 1) of the current basin model, or null after the command's message.
Subbasin *subbasinOrFail(const std::string &name, const SubbasinTexts &texts) {
    BasinManager *basin = basinOrFail(texts.noProject, texts.noBasin);
    if (!basin)
        return nullptr;
    // The name is looked up first and the kind checked after, so an element of another kind with
    // this name gets the same message as a name that is absent.
    HydrologicElement *element = basin->getElement(name);
    if (!element || element->kind() != kElementSubbasin) {
        fail1(texts.noSubbasin, name);
        return nullptr;
    }
    // The static_cast rests on the kind check above: an element whose kind is kElementSubbasin is
    // taken to be a Subbasin.
    return static_cast<Subbasin *>(element);
}

// ---- parameter tables ----

using LossSetter = int (*)(LossRateMethod &, const std::string &);
using BaseflowSetter = int (*)(RecessionBaseflow &, const std::string &);

// Fits a member setter of one loss class to the common LossSetter signature, so rows of different
// classes share one table; the downcast relies on the row's kind matching the method's type, which
// findLossRow checks before a row is returned.
template <typename Method, int (Method::*Set)(const std::string &)>
int setLoss(LossRateMethod &method, const std::string &text) {
    return (static_cast<Method &>(method).*Set)(text);
}

// Percent impervious area is set through the LossRateMethod base, so this setter needs no cast and
// can serve the kAnyLoss row.
int setImpervious(LossRateMethod &method, const std::string &text) {
    return method.setPercentImperviousArea(text);
}

// The same fitting for baseflow rows; the caller casts the subbasin's BaseflowMethod to
// RecessionBaseflow before the setter runs.
template <int (RecessionBaseflow::*Set)(const std::string &)>
int setRecession(RecessionBaseflow &method, const std::string &text) {
    return (method.*Set)(text);
}

// A row kind that findLossRow accepts for any loss method type.
constexpr int kAnyLoss = -1;

// One row: a parameter name (or variable code) for one method kind and its setter.
struct LossRow {
    // A null name keeps the row out of lookups by name, so only its code reaches it.
    const char *name;
    int code; // the SetSubbasinValue variable code
    int kind; // loss kind, or kAnyLoss
    LossSetter set;
};

// Rows are searched in order and the first whose name or code and kind both fit wins; one name may
// have a row per kind. Example: SetLossRateValue with "Initial Loss" becomes "InitialLoss",
// matches the first two rows by name, and the loss method's type picks 205 or 203.
const LossRow kLossRows[] = {
    {"InitialLoss", 2, 205, setLoss<GreenAmptLoss, &GreenAmptLoss::setInitialLoss>},
    {"InitialLoss", 2, 203, setLoss<InitialConstantLoss, &InitialConstantLoss::setInitialLoss>},
    {"MoistureDeficit", 6, 205, setLoss<GreenAmptLoss, &GreenAmptLoss::setMoistureDeficit>},
    {"WettingFrontSuction", 7, 205, setLoss<GreenAmptLoss, &GreenAmptLoss::setWettingFrontSuction>},
    {"HydraulicConductivity", 8, 205,
     setLoss<GreenAmptLoss, &GreenAmptLoss::setHydraulicConductivity>},
    {"ConstantLossRate", 3, 203,
     setLoss<InitialConstantLoss, &InitialConstantLoss::setConstantLossRate>},
    {"ConstantLossRate", 3, 206,
     setLoss<DeficitConstantLoss, &DeficitConstantLoss::setConstantLossRate>},
    {"SCSCurveNumber", 9, 204, setLoss<SCSCurveNumberLoss, &SCSCurveNumberLoss::setCurveNumber>},
    {"SCSInitialAbstraction", 10, 204,
     setLoss<SCSCurveNumberLoss, &SCSCurveNumberLoss::setInitialAbstraction>},
    {"InitialDeficit", 13, 206,
     setLoss<DeficitConstantLoss, &DeficitConstantLoss::setInitialDeficit>},
    // Reached by variable code only: SetLossRateValue has no name for them.
    {nullptr, 14, 206, setLoss<DeficitConstantLoss, &DeficitConstantLoss::setMaximumDeficit>},
    {nullptr, 4, kAnyLoss, setImpervious},
};

struct BaseflowRow {
    const char *name;
    // The SetSubbasinValue variable code; 0 means the row has none and is found only by name.
    int code;
    // The baseflow method types the row applies to; it matches when the method's type() is any of
    // them.
    std::initializer_list<int> kinds;
    BaseflowSetter set;
};

// Only RecessionFactor has a variable code; ThresholdFlow and FlowToPeakRatio list 402 alone, so
// asking for them on a 405 method finds no row.
const BaseflowRow kBaseflowRows[] = {
    {"RecessionFactor", 24, {402, 405}, setRecession<&RecessionBaseflow::setRecessionFactor>},
    {"InitialBaseflow", 0, {402, 405}, setRecession<&RecessionBaseflow::setInitialFlow>},
    {"Flow/AreaRatio", 0, {402, 405}, setRecession<&RecessionBaseflow::setFlowAreaRatio>},
    {"ThresholdFlow", 0, {402}, setRecession<&RecessionBaseflow::setThresholdFlow>},
    {"FlowToPeakRatio", 0, {402}, setRecession<&RecessionBaseflow::setFlowToPeakRatio>},
};

// A linear scan; an empty list never matches.
bool hasKind(std::initializer_list<int> kinds, int kind) {
    for (int k : kinds)
        if (k == kind)
            return true;
    return false;
}

// The loss row that applies to the subbasin's loss method: by name (blanks removed, case
// ignored) when name is given, else by variable code.
const LossRow *findLossRow(const Subbasin &subbasin, const std::string *name, int code) {
    // A subbasin with no loss method yields no row, so the commands report the parameter as not
    // valid instead of reaching a null method.
    LossRateMethod *loss = subbasin.lossRate();
    if (!loss)
        return nullptr;
    for (const LossRow &row : kLossRows) {
        // With a name, nameless rows are skipped and codes ignored; without one, only the code
        // counts. Case is ignored here; blanks are removed by the caller.
        const bool named =
            name ? row.name && plat::text::equalsNoCase(row.name, *name) : row.code == code;
        // The kind is tested after the name, so a name that exists only for another loss type
        // falls through to later rows and, failing all, to null.
        if (named && (row.kind == kAnyLoss || row.kind == loss->type()))
            return &row;
    }
    return nullptr;
}

const BaseflowRow *findBaseflowRow(const Subbasin &subbasin, const std::string *name, int code) {
    BaseflowMethod *baseflow = subbasin.baseflow();
    if (!baseflow)
        return nullptr;
    for (const BaseflowRow &row : kBaseflowRows) {
        // The row.code != 0 test keeps a code lookup from matching rows that have no code; without
        // it a code of 0 would match InitialBaseflow.
        const bool named =
            name ? plat::text::equalsNoCase(row.name, *name) : row.code != 0 && row.code == code;
        if (named && hasKind(row.kinds, baseflow->type()))
            return &row;
    }
    return nullptr;
}

// Runs a setter on a value text already known to be a number: 0, or -1 when it still refused.
template <typename Row, typename Method>
int applySetter(const Row &row, Method &method, const std::string &value, const std::string &name,
                const std::string &subbasin) {
    // The value already passed isNumber, yet a negative answer from the setter still posts the
    // not-a-number message and gives -1; any other answer counts as success.
    if (row.set(method, value) < 0)
        return failNotANumber(value, name, subbasin);
    return 0;
}

} // namespace

// ---- project and models ----

int scriptOpenProject(const std::string &name, const std::string &directory) {
    ProjectManager *manager = scriptProjectManager();
    Project *opened = nullptr;
    // An empty directory opens an existing project by name; a given directory creates a new
    // project there. A missing manager falls to the same could-not-be-opened message.
    if (manager)
        opened = directory.empty() ? manager->openProject(name)
                                   : manager->createProject(name, directory, "");
    if (!opened)
        return fail1("Project %s could not be opened", name);
    return 0;
}

int scriptOpenBasinModel(const std::string &name) {
    Project *p = project();
    // No project and a refused open share one message; the open's boolean answer is the only test
    // of success.
    if (!p || !p->openBasinModel(name))
        return fail1("Basin Model %s could not be opened", name);
    return 0;
}

int scriptOpenControlModel(const std::string &name) {
    Project *p = project();
    if (!p || !p->openControlSpecs(name))
        return fail1("Control Specification %s could not be opened", name);
    return 0;
}

int scriptOpenMetModel(const std::string &name) {
    Project *p = project();
    if (!p || !p->openMetModel(name))
        return fail1("Meteorologic Model %s could not be opened", name);
    return 0;
}

int scriptDeleteBasinModel(const std::string &name) {
    clearList();
    Project *p = project();
    if (!p)
        return fail("No Project Specified");
    // A name that is not on the list is an error: the script asked for something that is not
    // there, and going on would hide a misspelt name.
    if (p->isNewBasinModelName(name) != 0)
        return fail1("Basin model not on project list: %s", name);
    // Only a negative answer from deleteBasinModel fails the command.
    return p->deleteBasinModel(name) < 0 ? kFailed : 0;
}

int scriptSaveBasinModelAs(const std::string &name) {
    clearList();
    Project *p = project();
    if (!p)
        return fail("No Project Specified");
    // Without these the copy would fail without a word, or be saved under a made-up name.
    if (!p->currentBasinModel())
        return fail1("Cannot save basin model as %s: no basin model is open", name);
    if (plat::text::trim(name).empty())
        return fail("Cannot save basin model: the new name is empty");
    // The copy is made first; a false answer ends the command with -1 and no message from here,
    // and saving is tried only after a copy succeeded.
    if (!p->copyBasinModel(name, 1))
        return kFailed;
    return p->saveBasinModel() < 0 ? kFailed : 0;
}

// ---- runs and the compute ----

int scriptCanCreateRun() {
    Project *p = project();
    // All four must be present; the single message names the three models whichever is missing.
    if (!p || !p->currentBasinModel() || !p->currentMetModel() || !p->currentControlSpecs())
        return fail("Need to open Basin, Control, and Met models to create a run");
    return 0;
}

int scriptCreateRun(const std::string &name, const std::optional<std::string> &description) {
    // Checked again because this function can be called without the module's early check; after
    // it, p and each current model are non-null for the reads below.
    if (scriptCanCreateRun() != 0)
        return kFailed;
    Project *p = project();
    Run run(name);
    if (description)
        run.setDescription(*description);
    // The run takes its model names from the models open at this moment, not from arguments, so
    // what the script opened before CreateRun decides the run.
    run.setBasinName(p->currentBasinModel()->name());
    run.setMetName(p->currentMetModel()->name());
    run.setControlName(p->currentControlSpecs()->name());
    // The run manager has said why it refused the run; a later Compute of it would only fail
    // further away from the cause.
    return p->addRun(run) < 0 ? kFailed : 0;
}

int scriptCompute(const std::string &runName) {
    clearList();
    Project *p = project();
    if (!p)
        return fail("No Project Specified");
    // A negative answer from selectRun stops before the compute; computeRun is called with 1 and
    // any non-zero answer is a failure.
    if (p->selectRun(runName) < 0)
        return kFailed;
    return p->computeRun(1) != 0 ? kFailed : 0;
}

// ---- the basin model ----

int scriptSetBasinUnitSystem(const std::string &text) {
    BasinManager *basin = basinOrFail("No Project Specified", "No Basin Manager Specified");
    if (!basin)
        return kFailed;
    // The whole text names the system: "English", "SI" or "Metric" in any case.
    const std::string word = plat::text::lower(plat::text::trim(text));
    int system = 0;
    if (word == "english")
        system = 1;
    else if (word == "si" || word == "metric")
        system = 2;
    else
        return fail1("Unit system %s is not 'English', 'SI' or 'Metric'", text);
    // Reached only with system 1 or 2.
    basin->setUnitSystem(system);
    return 0;
}

int scriptSetBaseflowMethod(const std::string &subbasinName, const std::string &method) {
    BasinManager *basin = basinOrFail("No Project Specified", "No Basin Manager Specified");
    if (!basin)
        return kFailed;
    HydrologicElement *element = basin->getElement(subbasinName);
    // Unlike subbasinOrFail, this message also names the basin model.
    if (!element || element->kind() != kElementSubbasin)
        return fail2("%s is not a subbasin in basin %s", subbasinName, basin->name());
    // The keyword is lowered before lookup, so different cases of one keyword pick the same kind.
    const int kind = baseflowKindFromKeyword(plat::text::lower(method));
    // An unknown keyword would take the subbasin's baseflow method away.
    if (kind == kBaseflowUnspecified)
        return fail1("%s is not a baseflow method", method);
    // The subbasin may still refuse a known kind; both refusals give the same message.
    if (!static_cast<Subbasin *>(element)->setBaseflowMethod(kind))
        return fail1("%s is not a baseflow method", method);
    return 0;
}

int scriptSetBlendMethod(const std::string &elementName, const std::string &method,
                         const std::optional<std::string> &taperDuration) {
    BasinManager *basin = basinOrFail("No Project Specified", "No Basin Manager Specified");
    if (!basin)
        return kFailed;
    HydrologicElement *element = basin->getElement(elementName);
    // Any element kind is accepted here, not only subbasins.
    if (!element)
        return fail1("Specified element %s is not in this Basin Manager", elementName);
    element->setBlendMethod(plat::text::lower(method));
    // The method is read back after it is set, so the taper is considered only when the element
    // really took linear taper; a taper text without linear taper, or linear taper without a text,
    // leaves the duration untouched with no message.
    if (element->blendMethod() == Blending::kLinearTaper && taperDuration) {
        if (!isNumber(*taperDuration))
            return fail(formatMessage("%s is not a number: cannot set the taper duration of %s",
                                      {*taperDuration, elementName}));
        element->setBlendTaperDuration(*taperDuration);
    }
    return 0;
}

int scriptSetBaseflowValue(const std::string &subbasinName, const std::string &parameter,
                           const std::string &value) {
    Subbasin *subbasin = subbasinOrFail(subbasinName, kValueTexts);
    if (!subbasin)
        return kFailed;
    // removeBlanks lets "Recession Factor" match RecessionFactor; messages keep the text as the
    // script gave it.
    const std::string name = plat::text::removeBlanks(parameter);
    const BaseflowRow *row = findBaseflowRow(*subbasin, &name, 0);
    // The parameter must exist for the subbasin's method before the value is tested, so a bad name
    // is reported even when the value is bad too.
    if (!row)
        return fail2("%s is not a valid baseflow parameter for Subbasin %s", parameter,
                     subbasinName);
    if (!isNumber(value))
        return failNotANumber(value, parameter, subbasinName);
    // The cast relies on findBaseflowRow having matched the method's type to one of the row's
    // kinds.
    return applySetter(*row, static_cast<RecessionBaseflow &>(*subbasin->baseflow()), value,
                       parameter, subbasinName);
}

int scriptSetLossRateValue(const std::string &subbasinName, const std::string &parameter,
                           const std::string &value) {
    Subbasin *subbasin = subbasinOrFail(subbasinName, kValueTexts);
    if (!subbasin)
        return kFailed;
    const std::string name = plat::text::removeBlanks(parameter);
    // Rows with no name, the maximum deficit and the percent impervious area, cannot be reached
    // from this command.
    const LossRow *row = findLossRow(*subbasin, &name, 0);
    if (!row)
        return fail2("%s is not a valid loss rate parameter for Subbasin %s", parameter,
                     subbasinName);
    if (!isNumber(value))
        return failNotANumber(value, parameter, subbasinName);
    return applySetter(*row, *subbasin->lossRate(), value, parameter, subbasinName);
}

int scriptSubbasinVariableCode(const std::string &name) {
    struct Variable {
        const char *name;
        int code;
        bool ignoreCase;
    };
    // Entries are compared in order, with exact case except the two marked ignoreCase; two names
    // give 85, and codes 80, 81 and 85 have no row in either parameter table, so SetSubbasinValue
    // reports them as not valid.
    static const Variable kVariables[] = {
        {"LOSS_INITIAL", 2, false},
        {"GA_MOISTURE_DEFICIT", 6, false},
        {"GA_WETTING_FRONT_SUCTION", 7, false},
        {"GA_HYDRAULIC_CONDUCTIVITY", 8, false},
        {"SCS_CURVE_NUMBER", 9, false},
        {"SCS_INITIAL_ABSTRACTION", 10, false},
        {"DC_INITIAL_DEFICIT", 13, false},
        {"DC_MAX_DEFICIT", 14, false},
        {"PERCENT_IMPERVIOUS_AREA", 4, false},
        {"Constant Loss Rate", 3, true},
        {"Initial Moisture Content", 85, true},
        {"RECESSION_CONSTANT", 24, false},
        {"BASEFLOW_STATE", 80, false},
        {"BASEFLOW_STATE_RATE", 81, false},
        {"INITIAL_MOISTURE_STATE", 85, false},
    };
    for (const Variable &v : kVariables)
        if (v.ignoreCase ? plat::text::equalsNoCase(v.name, name) : name == v.name)
            return v.code;
    // 0 means unknown, and SetSubbasinValue then searches neither table.
    return 0;
}

int scriptSetSubbasinValue(const std::string &subbasinName, const std::string &variable,
                           const std::string &value) {
    Subbasin *subbasin = subbasinOrFail(subbasinName, kVariableTexts);
    if (!subbasin)
        return kFailed;
    // Example: "RECESSION_CONSTANT" gives 24; no loss row has 24, so the baseflow table is
    // searched and RecessionFactor is found when the baseflow type is 402 or 405.
    const int code = scriptSubbasinVariableCode(variable);
    // Loss rows are tried first and baseflow rows only when no loss row fits.
    const LossRow *loss = code != 0 ? findLossRow(*subbasin, nullptr, code) : nullptr;
    const BaseflowRow *baseflow =
        code != 0 && !loss ? findBaseflowRow(*subbasin, nullptr, code) : nullptr;
    if (!loss && !baseflow)
        return fail2("%s is not a valid variable for Subbasin %s", variable, subbasinName);
    // As in the other setters, the variable is resolved before the value is tested.
    if (!isNumber(value))
        return failNotANumber(value, variable, subbasinName);
    if (loss)
        return applySetter(*loss, *subbasin->lossRate(), value, variable, subbasinName);
    return applySetter(*baseflow, static_cast<RecessionBaseflow &>(*subbasin->baseflow()), value,
                       variable, subbasinName);
}

} // namespace tal
