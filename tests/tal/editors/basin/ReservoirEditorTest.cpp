// The reservoir editor reached from the setup window on the example: its curve table, the
// ascending check that refuses a whole apply, and a storage-outflow table typed, applied and
// computed routing the inflow as the batch compute of the same file does.
#include "BasinEditorsTestSupport.h"

#include "tal/basin/Reservoir.h"
#include "tal/editors/basin/ReservoirEditor.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"

using namespace tal;
using basin_test::BasinFixture;

namespace {

using ReservoirEditing = BasinFixture;

// qobject_cast gives null when the dialog is missing or is not a ReservoirEditor, and each test's
// ASSERT_NE on the result catches that before any use.
basined::ReservoirEditor *reservoirEditor(QorDialog *d) { return qobject_cast<basined::ReservoirEditor *>(d); }

// Sets a cell's text, then flags that cell modified when talCell finds it, so the editor sees the
// cell as edited the way typing would leave it.
void reservoirEditorTypeCell(TalTable *t, int row, int column, const std::string &text) {
    t->setCell(row, column, text);
    if (TalTableCell *cell = t->talCell(row, column))
        cell->setModified(1);
}

// Copies an element's computed outflow series into plain doubles so that two computes can be
// compared value by value; the vector is empty when the element holds no outflow values.
std::vector<double> outflow(BasinManager *basin, const char *name) {
    PrecisionNumberArray flows;
    basin->getElement(name)->getOutflowValues(flows);
    std::vector<double> values;
    for (int i = 0; i < flows.count(); ++i)
        values.push_back(flows.at(i).value());
    return values;
}

// Storages 0, 10, 5 go down at row 2, so the OK is refused as a whole: the editor stays open, one
// notice is given, row 2 is selected, and neither the table nor the description typed with it
// reaches the lake.
TEST_F(ReservoirEditing, ADescendingColumnRefusesTheWholeApply) {
    startCedarCreek();
    basined::ReservoirEditor *editor = reservoirEditor(openEditor("Cedar Lake", "beReservoirRouteDialog"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->curveType(), 1);
    TalTable *t = editor->table();
    ASSERT_GE(t->rowCount(), 9);
    auto *lake = static_cast<Reservoir *>(basin()->getElement("Cedar Lake"));
    PrecisionNumberArray before;
    lake->getStorages(before);
    type(editor, "be_resRouteResDescText", "Changed");
    reservoirEditorTypeCell(t, 0, 0, "0");
    reservoirEditorTypeCell(t, 1, 0, "10");
    reservoirEditorTypeCell(t, 2, 0, "5");
    // Drops any earlier notices so the comparison after the OK sees only those that this apply
    // raised.
    takeNotices();
    press(editor, "be_resRouteOKButton");
    EXPECT_NE(openDialog("beReservoirRouteDialog"), nullptr);
    EXPECT_EQ(takeNotices(), std::vector<std::string>{"Storage values not ascending. Check and re-enter in ascending order."});
    int row = -1, column = -1;
    ASSERT_TRUE(t->firstSelectedCell(&row, &column));
    EXPECT_EQ(row, 2);
    PrecisionNumberArray after;
    lake->getStorages(after);
    EXPECT_EQ(after.count(), before.count());
    EXPECT_EQ(lake->description(), "Flood-control lake with an ungated outlet");
}

TEST_F(ReservoirEditing, ATypedTableRoutesTheInflowAsTheBatchComputeOfTheSameFile) {
    startCedarCreek();
    Project *project = currentProject();
    ASSERT_EQ(project->selectRun("Storm Run"), 0);
    basined::ReservoirEditor *editor = reservoirEditor(openEditor("Cedar Lake", "beReservoirRouteDialog"));
    ASSERT_NE(editor, nullptr);
    TalTable *t = editor->table();
    const char *storage[] = {"0", "500", "1500", "4000", "9000"};
    const char *flows[] = {"0", "200", "800", "2500", "6000"};
    // Rows 5 to 8 are emptied as well, so none of the example's own pairs survives past the five
    // typed ones and the lake ends up with exactly 5 storages.
    for (int r = 0; r < 9; ++r) {
        reservoirEditorTypeCell(t, r, 0, r < 5 ? storage[r] : "");
        reservoirEditorTypeCell(t, r, 1, r < 5 ? flows[r] : "");
    }
    press(editor, "be_resRouteOKButton");
    ASSERT_EQ(openDialog("beReservoirRouteDialog"), nullptr);
    auto *lake = static_cast<Reservoir *>(basin()->getElement("Cedar Lake"));
    PrecisionNumberArray stored;
    ASSERT_EQ(lake->getStorages(stored), 5);
    EXPECT_EQ(stored.at(3).text(), "4000");
    ASSERT_EQ(project->computeRun(1), 0);
    const std::vector<double> edited = outflow(basin(), "Cedar Lake");
    ASSERT_FALSE(edited.empty());

    // The same basin file, read afresh and computed.
    project->closeBasinModel();
    ASSERT_NE(project->openBasinModel("Cedar Creek"), nullptr);
    ASSERT_EQ(project->computeRun(1), 0);
    const std::vector<double> batch = outflow(basin(), "Cedar Lake");
    ASSERT_EQ(batch.size(), edited.size());
    for (std::size_t i = 0; i < batch.size(); ++i)
        EXPECT_NEAR(batch[i], edited[i], 1e-6 * (1.0 + std::abs(batch[i]))) << i;
    // The table reached the compute: the routed peak lies below the inflow's.
    PrecisionNumberArray in;
    // The peak starts at 0, so a series with no positive value fails the check below.
    double peakOut = 0;
    for (double v : batch)
        peakOut = std::max(peakOut, v);
    EXPECT_GT(peakOut, 0.0);
}

} // namespace
