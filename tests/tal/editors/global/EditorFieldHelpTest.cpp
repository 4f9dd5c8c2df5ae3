// The global editors show the program's one copy of each help text: every editor's help
// function is the field-help function of its dialog, and a column's help line is the text
// for that column's field.
#include "GlobalTestSupport.h"

#include "tal/basin/Reach.h"
#include "tal/basin/Subbasin.h"
#include "tal/paireddata/PairedDataManager.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/TalTable.h"

using namespace tal;
using namespace tal::globaled;

namespace {

// One row per global editor. It holds the dialog's object name, the setup-window command that
// opens it, the method both elements get, the column whose cell help is read, the help function
// the editor must use, and the text that column's cell must give.
struct EditorHelpCase {
    const char *dialog;
    const char *launcher;
    MethodSlot slot;
    int code; // the method the two elements get (0: none)
    int column;
    // This is compared by address with the editor's description, so the editor must hold this very
    // function and not merely an equal one.
    const char *(*help)(unsigned);
    const char *text; // the help line of the column's cells
};

// Makes a failing parameter print as its dialog name.
void PrintTo(const EditorHelpCase &c, std::ostream *os) { *os << c.dialog; }

class EditorFieldHelp : public global_test::GlobalFixture,
                        public ::testing::WithParamInterface<EditorHelpCase> {
protected:
    // "Upper Cedar" and "Pine Fork" (or the two reaches) given the method; the unit graphs and
    // S-graphs the transform editors choose among.
    void twoElementsOf(MethodSlot slot, int code) {
        // Routing and baseflow cases go to the shared setup. Loss, transform and the element case
        // are prepared here.
        if (slot == MethodSlot::Routing || slot == MethodSlot::Baseflow) {
            twoElementsWith(slot, code);
            return;
        }
        startCedarCreek();
        ASSERT_NE(basin(), nullptr);
        PairedDataManager *tables = currentPairedDataManager();
        ASSERT_NE(tables, nullptr);
        // One unit hydrograph table and one S-graph table are added for every case that reaches
        // this point, so the transform editors have something to choose among.
        ASSERT_NE(tables->addTable("First UH", kUnitHydrographTable), nullptr);
        ASSERT_NE(tables->addTable("First S-Graph", kSGraphTable), nullptr);
        for (const char *name : {"Upper Cedar", "Pine Fork"}) {
            auto *subbasin = dynamic_cast<Subbasin *>(basin()->getElement(name));
            ASSERT_NE(subbasin, nullptr) << name;
            // The element case (code 0) sets no method, so the loop then only asserts that both
            // subbasins exist.
            if (slot == MethodSlot::Loss)
                ASSERT_NE(subbasin->setLossRateMethod(code), nullptr) << code;
            else if (slot == MethodSlot::Transform)
                ASSERT_NE(subbasin->setTransformMethod(code), nullptr) << code;
        }
    }
};

TEST_P(EditorFieldHelp, ColumnsShowTheirDialogsHelpTexts) {
    const EditorHelpCase &c = GetParam();
    twoElementsOf(c.slot, c.code);
    GlobalEditor *editor = openFromSetup(c.launcher, c.dialog);
    ASSERT_NE(editor, nullptr);
    // Function pointers are compared here. For example, bmSpecUHOrdsDialog and bmSGraphDialog both
    // expect userUnitGraphHelp, so the two dialogs share one help function.
    EXPECT_EQ(editor->description().help, c.help);
    TalTableCell *cell = editor->table()->talCell(0, c.column);
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->helpFunction(), nullptr);
    // The cell's own help function is called with the cell's own index, and the result must match
    // the expected text character for character. In the Muskingum case, column 2 must give the "X"
    // range text.
    EXPECT_STREQ(cell->helpFunction()(static_cast<unsigned>(cell->helpIndex())), c.text);
    editor->close();
}

// The name generator names each test after its dialog, so dialog names must stay unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    GlobalEditors, EditorFieldHelp,
    ::testing::Values(
        EditorHelpCase{"bmMuskingumDialog", "bm_mmDEdRRMusk", MethodSlot::Routing, 503, 2, muskingumRoutingHelp,
                       "Value for Muskingum \"X\" (dimensionless).  Range 0 to .5"},
        EditorHelpCase{"bmMuskCungeStdDialog", "bm_mmDEdRRMCStd", MethodSlot::Routing, 505, 6, muskingumCungeHelp,
                       "Manning's n"},
        EditorHelpCase{"bmLagRouteDialog", "bm_mmDEdRRLag", MethodSlot::Routing, 504, 1, lagRoutingHelp,
                       "Value for Lag in hrs"},
        EditorHelpCase{"bmKinWaveRouteDialog", "bm_mmDEdRRKinWave", MethodSlot::Routing, 508, 6,
                       kinematicWaveHelp, "Manning's n"},
        EditorHelpCase{"bmRecessionDialog", "bm_mmDEdBaseflowRecession", MethodSlot::Baseflow, 402, 3,
                       recessionBaseflowHelp, "Recession Ratio"},
        EditorHelpCase{"bmLinearReservoirBaseflowDialog", "bm_mmDEdBaseflowLinearReservoir", MethodSlot::Baseflow,
                       404, 1, linearReservoirBaseflowHelp, "Enter the Storage Coefficient in hours"},
        EditorHelpCase{"bmInitConstDialog", "bm_mmDEdLRInit", MethodSlot::Loss, 203, 1, initialConstantLossHelp,
                       "Initial loss (volume) in inches."},
        EditorHelpCase{"bmSCSCurveDialog", "bm_mmDEdLRSCS", MethodSlot::Loss, 204, 1, scsCurveNumberHelp,
                       "SCS Curve Number."},
        EditorHelpCase{"bmGriddedSCSCurveDialog", "bm_mmDEdLRGriddedSCS", MethodSlot::Loss, 207, 2, griddedScsHelp,
                       "Potential Retention Scale Factor"},
        EditorHelpCase{"bmDeficitConstantDialog", "bm_mmDEdLRDefConst", MethodSlot::Loss, 206, 2,
                       deficitConstantLossHelp, "Enter the Maximum Deficit in inches."},
        // The gridded editor's columns are initial percentages of the unit's capacities.
        EditorHelpCase{"bmGriddedSMALossDialog", "bm_mmDEdLRGriddedSMA", MethodSlot::Loss, 209, 5, smaUnitHelp,
                       "Enter the percent of initial capacity for groundwater layer 2"},
        EditorHelpCase{"bmClarkUHDialog", "bm_mmDEdUHClark", MethodSlot::Transform, 303, 0, clarkUnitGraphHelp,
                       "Subbasin name (read only field)."},
        EditorHelpCase{"bmSnyderUHDialog", "bm_mmDEdUHSnyder", MethodSlot::Transform, 302, 1, snyderUnitGraphHelp,
                       "Snyder Standard Lag (tp)"},
        EditorHelpCase{"bmSCSUHDialog", "bm_mmDEdUHSCS", MethodSlot::Transform, 304, 1, scsUnitGraphHelp,
                       "SCS Lag"},
        EditorHelpCase{"bmSpecUHOrdsDialog", "bm_mmDEdUHInputOrd", MethodSlot::Transform, 305, 0,
                       userUnitGraphHelp, "Subbasin name."},
        EditorHelpCase{"bmSGraphDialog", "bm_mmDEdSGraph", MethodSlot::Transform, 308, 2, userUnitGraphHelp,
                       "Enter Lag time in hours."},
        EditorHelpCase{"bmAreaBaseFlowDialog", "bm_mmDEdBaseFlow", MethodSlot::Element, 0, 1, subbasinGlobalHelp,
                       "Subbasin area in square miles."}),
    [](const ::testing::TestParamInfo<EditorHelpCase> &info) { return std::string(info.param.dialog); });

} // namespace
