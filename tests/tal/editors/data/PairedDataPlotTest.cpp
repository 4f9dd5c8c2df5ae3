// The unit-hydrograph plot reached from the manager and from the ordinates editor: one plot
// window of the graphs' own kind per table, with the graphs' labels.
#include "DataTestSupport.h"

#include "tal/editors/data/DataListDialog.h"
#include "tal/editors/data/PairedDataDialogs.h"
#include "tal/graphs/CurvePlots.h"
#include "tal/graphs/GraphAxis.h"
#include "tal/graphs/PanelGraph.h"
#include "tal/graphs/PlotPanel.h"
#include "tal/paireddata/PairedDataManager.h"
#include "tal/widgets/talGlobal.h"

#include <QApplication>

using namespace tal;
using namespace data_test;

namespace {

// SetUp starts project_ before each test, so the Components menu commands and
// currentPairedDataManager have a project to act on.
class PairedDataPlot : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        start(project_);
    }
    // Counts only top-level dialogs that are still open, are named PlotDialog and carry the
    // table's name as instance key, so a closed plot left among the top-level widgets is not
    // counted.
    static int plotsOf(const std::string &name) {
        int count = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QorDialog *>(w); d && d->isOpen() &&
                                                       d->objectName() == QLatin1String("PlotDialog") &&
                                                       d->instanceKey() == name)
                ++count;
        return count;
    }
};

TEST_F(PairedDataPlot, TheManagerAndTheEditorOpenTheOnePlotOfTheGraphs) {
    PairedDataTable *table = currentPairedDataManager()->addTable("Quarter", kUnitHydrographTable);
    table->setTimeInterval(15);
    table->setUnits("cfs  ");
    trigger(QStringLiteral("editUnitHydrographsMenu"));
    auto *list = openOf<PairedDataListDialog>("gageListDialog", "Unit Hydrograph");
    ASSERT_NE(list, nullptr);
    list->selectRow(0);
    press(list, "gageListEditGageData");
    auto *editor = openOf<GraphDataEditorDialog>("graphDataEditorDialog", "Quarter");
    ASSERT_NE(editor, nullptr);
    typeInCell(editor->dataTable(), 0, 1, QStringLiteral("100"));
    typeInCell(editor->dataTable(), 1, 1, QStringLiteral("40"));
    // The two typed flows are stored before the plot is asked for; 0 is the success result of
    // apply.
    ASSERT_EQ(editor->apply(), 0);

    press(list, "gageListViewGraph");
    auto *plot = qobject_cast<PairedDataPlotDialog *>(findOpenDialog("PlotDialog", "Quarter", 0));
    ASSERT_NE(plot, nullptr);
    ASSERT_NE(plot->graph(), nullptr);
    PlotPanel *panel = nullptr;
    // Takes the first non-null panel among indices 0 to 3, so the test does not depend on which
    // slot holds the curve's panel.
    for (int i = 0; i < 4 && !panel; ++i)
        panel = plot->graph()->panel(i);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->bottomAxis()->axisLabelText(), "Time in minutes");
    // The units were set as "cfs  " with trailing blanks, yet the label reads "Flow (cfs)".
    EXPECT_EQ(panel->leftAxis()->axisLabelText(), "Flow (cfs)");
    // A second View Graph press for the same table still leaves exactly one open plot named
    // Quarter.
    press(list, "gageListViewGraph");
    EXPECT_EQ(plotsOf("Quarter"), 1);
}

} // namespace
