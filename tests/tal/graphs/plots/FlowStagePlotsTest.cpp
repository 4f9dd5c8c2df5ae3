// The flow and stage plot dialogs on the computed example: the views each kind draws, the
// toggles shown only with a rating table, "Result not available." closing a dialog, one dialog
// per element, and a dialog closing when its basin model closes or its element goes.
#include "PlotsTestSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/HydrologicElement.h"
#include "tal/graphs/FlowStagePlots.h"
#include "tal/graphs/PanelGraph.h"
#include "tal/graphs/PlotPanels.h"

#include <QGroupBox>

#include <algorithm>
#include <QRadioButton>

namespace tal {
namespace {

using plots_test::settle;

class FlowStagePlots : public plots_test::ExamplePlots {
protected:
    HydrologicElement *element(const std::string &name) {
        return project_->currentBasinModel()->getElement(name);
    }
    FlowElevSelectionPlotDialog *openOn(const std::string &name) {
        return viewFlowStagePlot(*element(name), plotSourceOf(*project_->currentBasinModel(), "Storm Run"));
    }
    static std::vector<std::string> legends(const PlotPanel *panel) {
        std::vector<std::string> out;
        if (panel)
            for (const auto &c : panel->curves())
                out.push_back(c->legendText());
        std::sort(out.begin(), out.end());
        return out;
    }
    template <class G> static G *graphOf(FlowElevSelectionPlotDialog *d) {
        return d && d->canvas() ? dynamic_cast<G *>(d->canvas()->page()->graphAt(0)) : nullptr;
    }
    // Gives the element a rating table (stage 0 at no flow, 10 at 20000): its compute then
    // gives it a stage.
    void rate(const std::string &name) {
        PrecisionNumberArray stages, flows;
        stages.at(0).set(0.0, 1);
        stages.at(1).set(10.0, 1);
        flows.at(0).set(0.0, 1);
        flows.at(1).set(20000.0, 1);
        element(name)->setRatingTable(stages, flows);
    }
};

TEST_F(FlowStagePlots, EachKindDrawsItsFlowViewAndShowsTogglesOnlyWithARatingTable) {
    openAndCompute();
    struct Case {
        const char *element;
        const char *dialogClass;
        std::vector<std::string> lower; // legends of the flow curves
    };
    const Case cases[] = {
        {"Forks Junction", "tal::FlowPlotDialog", {"Cedar Reach", "Forks Junction", "Mill Run", "Pine Fork"}},
        {"Upper Cedar", "tal::SubbasinPlotDialog", {"Baseflow", "Upper Cedar"}},
        {"Cedar Lake", "tal::ResPlotDialog", {"Inflow", "Outflow"}},
        {"Outlet", "tal::FlowPlotDialog", {"Cedar Lake", "Outlet"}},
    };
    for (const Case &c : cases) {
        FlowElevSelectionPlotDialog *d = openOn(c.element);
        ASSERT_NE(d, nullptr) << c.element;
        EXPECT_STREQ(d->metaObject()->className(), c.dialogClass);
        EXPECT_EQ(d->objectName(), QStringLiteral("SelectionPlotDialog"));
        EXPECT_EQ(d->instanceKey(), c.element);
        EXPECT_EQ(d->title(), c.element);
        auto *group = d->findChild<QGroupBox *>(QStringLiteral("PlotSelectionGroup"));
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->isHidden()) << c.element;
        const PlotPanel *flows = nullptr;
        if (auto *s = graphOf<SelectionGraph>(d))
            flows = s->panel();
        else if (auto *p = graphOf<PanelGraph>(d))
            flows = p->panel(p->componentCount() - 1);
        EXPECT_EQ(legends(flows), c.lower) << c.element;
    }
    // Asked again, the open dialog is raised.
    FlowElevSelectionPlotDialog *again = openOn("Outlet");
    EXPECT_EQ(open("SelectionPlotDialog").size(), 4u);
    EXPECT_EQ(again->instanceKey(), "Outlet");
}

TEST_F(FlowStagePlots, TheStageToggleDrawsTheStageThroughTheRatingTable) {
    openOnly();
    rate("Forks Junction");
    ASSERT_EQ(project_->computeRun(1), 0);
    FlowElevSelectionPlotDialog *d = openOn("Forks Junction");
    ASSERT_NE(d, nullptr);
    auto *group = d->findChild<QGroupBox *>(QStringLiteral("PlotSelectionGroup"));
    auto *flow = d->findChild<QRadioButton *>(QStringLiteral("Selection1"));
    auto *stage = d->findChild<QRadioButton *>(QStringLiteral("Selection2"));
    ASSERT_TRUE(group && flow && stage);
    EXPECT_FALSE(group->isHidden());
    EXPECT_EQ(flow->text(), QStringLiteral("Flow"));
    EXPECT_EQ(stage->text(), QStringLiteral("Stage"));
    EXPECT_TRUE(flow->isChecked());
    stage->click();
    auto *g = graphOf<SelectionGraph>(d);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->panel()->curves().size(), 1u);
    const GraphCurve *curve = g->panel()->curves().front().get();
    EXPECT_EQ(curve->legendText(), "Forks Junction");
    EXPECT_EQ(curve->lineColour(), 24);
    // Stage is linear in flow here: 10 feet at 20000 cfs, so the largest stage is peak / 2000.
    double peak = 0;
    for (const auto &c : (flow->click(), graphOf<SelectionGraph>(d))->panel()->curves())
        if (c->legendText() == "Forks Junction")
            peak = c->yMaximum();
    stage->click();
    EXPECT_NEAR(graphOf<SelectionGraph>(d)->panel()->curves().front()->yMaximum(), peak / 2000.0, 0.01);
    EXPECT_EQ(dynamic_cast<StandardPanel *>(graphOf<SelectionGraph>(d)->panel())->label, "Stage ");
}

TEST_F(FlowStagePlots, ResultNotAvailableClosesTheDialog) {
    // The run not computed: its elements have nothing stored.
    openOnly();
    EXPECT_EQ(openOn("Cedar Reach"), nullptr);
    EXPECT_TRUE(noticed("Result not available."));
    settle();
    EXPECT_TRUE(open("SelectionPlotDialog").empty());

    // A reservoir's stage view is empty: choosing it leaves the flow view in place.
    rate("Cedar Lake");
    ASSERT_EQ(project_->computeRun(1), 0);
    sink_ = std::make_unique<RecordingMessageSink>();
    FlowElevSelectionPlotDialog *lake = openOn("Cedar Lake");
    ASSERT_NE(lake, nullptr);
    lake->findChild<QRadioButton *>(QStringLiteral("Selection2"))->click();
    EXPECT_TRUE(lake->isOpen());
    EXPECT_FALSE(noticed("Result not available."));
}

TEST_F(FlowStagePlots, ClosingTheBasinModelOrDeletingTheElementClosesTheDialog) {
    openAndCompute();
    QPointer<FlowElevSelectionPlotDialog> junction = openOn("Forks Junction");
    QPointer<FlowElevSelectionPlotDialog> lake = openOn("Cedar Lake");
    ASSERT_TRUE(junction && lake);
    project_->currentBasinModel()->deleteElement(element("Forks Junction"));
    settle();
    EXPECT_TRUE(junction.isNull());
    ASSERT_FALSE(lake.isNull());
    project_->closeBasinModel();
    settle();
    EXPECT_TRUE(lake.isNull());
}

} // namespace
} // namespace tal
