// The field help texts: one function per dialog, metric variants at their offsets, and each
// family's own spelling of the default text.
#include "tal/widgets/FieldHelp.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace tal;

namespace {

TEST(FieldHelp, TextsAsTheDialogsShowThem) {
    struct Case {
        const char *(*help)(unsigned);
        unsigned field;
        const char *text;
    } cases[] = {
        {subbasinGlobalHelp, 1, "Subbasin area in square miles."},
        {subbasinGlobalHelp, helpIndex(1, 2), "Subbasin area in square kilometers."},
        {subbasinFieldHelp, helpIndex(301, 2, kSubbasinEditorMetricHelpOffset),
         "Initial Flow in cubic meters per second"},
        {subbasinFieldHelp, 211, "Snyder \"Standard\" Lag, tp"},
        {reachFieldHelp, 165, "Enter the Station (m)"},
        {reachFieldHelp, 21, "Value for Muskingum \"X\" (dimensionless).  Range 0 to .5"},
        {monthlyBaseflowGlobalHelp, 111, "Enter the baseflow for December in cms."},
        {recoveryRateFieldHelp, 0, "Enter the recovery rate for January."},
        {deficitConstantLossHelp, 16, "Enter the Recovery Rate for December."},
        {channelsFieldHelp, 18, "Enter the Minimum Number of Distance Steps of the Main Channel."},
        {crossSectionFieldHelp, 11, "Enter the far right coordinates."},
        {referenceLocationsHelp, 3, "Longitude (d/ms/)"},
        {newProjectHelp, 2, "Enter directory where project files will be stored."},
        {timeParametersFieldHelp, 6, "Select Hours or Minutes."},
        {mainProjectHelp, 1, "Enter the Project's description."},
        {mainProjectHelp, 7, "Click component for description; double click to edit."},
        // Units as the columns' titles give them: Modified Puls storage in 1000 cu m.
        {modifiedPulsHelp, helpIndex(0, 2), "Storage (1000 cu m)"},
        {modifiedPulsHelp, 0, "Storage (ac ft)"},
        {reachFieldHelp, 131, "Storage (1000 cu m)"},
        // One function for both new-record dialogs: the S-graph's texts after the unit
        // hydrograph's.
        {newUHFieldHelp, 0, "Unit Hydrograph ID"},
        {newUHFieldHelp, 3, "S-graph Description"},
        {qor1ImportHelp, 1, "Enter name for new meteorologic model."},
        // Defaults as each family spells them; a metric index without a text of its own.
        {muskingumRoutingHelp, helpIndex(1, 2), "See Users' Documentation"},
        {diversionHelp, 1, "See Users' Documentation."},
        {scsCurveNumberHelp, 9, "See Users' Documentation!"},
        {gageDataEditorFieldHelp, 9, "See User's Documentation"},
        {renameMetHelp, 5, "See User's Documentation"},
        {userUnitGraphHelp, 9, "See User's Documentation."},
        {newBasinHelp, 0, "See User's Documentation"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(c.help(c.field), c.text) << c.field << " " << c.text;
}

TEST(FieldHelp, EveryDialogHasOneFunctionThatAnswersEveryIndex) {
    const auto &all = fieldHelpFunctions();
    EXPECT_EQ(all.size(), 82u);
    std::set<std::string> names;
    const std::set<std::string> defaults{kHelpDefaultModel, kHelpDefaultProject, kHelpDefaultStop,
                                         kHelpDefaultBang, kHelpDefaultProjectStop};
    for (const FieldHelpEntry &entry : all) {
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
        const char *unknown = entry.function(987654);
        ASSERT_NE(unknown, nullptr) << entry.name;
        if (entry.function != mainProjectHelp)
            EXPECT_EQ(defaults.count(unknown), 1u) << entry.name << ": " << unknown;
    }
}

} // namespace
