// The map set-up dialogs and the maps they open, reached the way a user reaches them (the main
// window's View menu, the schematic's View menu) on a copy of the example project: the models
// and time window they show, their refusals with the system's own texts, the question before
// a model with unsaved edits is replaced, and the values the maps draw.
#include "MapWindowsTestSupport.h"

#include "tal/project/ControlManager.h"
#include "tal/schematic/SmViewDialog.h"

#include <algorithm>
#include <cmath>

using namespace tal;

namespace {

using MapWindows = maps_test::MapFixture;

// The values of the first layer of the map a plot window shows, in item order (unset for a
// missing value), and the count of items that can be gridded.
struct Drawn {
    std::vector<float> values;
    std::vector<std::string> names;
    int points = 0;
    ContourMap* map = nullptr;
};
Drawn drawnOf(QorDialog* plot) {
    Drawn d;
    SpatialGraph* g = spatialGraphOf(plot);
    if (!g) return d;
    d.map = dynamic_cast<ContourMap*>(g->mapAt(0));
    ValueLabelLayer* layer = d.map ? d.map->layer(0) : nullptr;
    if (!layer || !layer->source()) return d;
    for (const auto& item : layer->source()->items()) {
        d.values.push_back(item->value);
        d.names.push_back(item->name);
    }
    d.points = layer->pointCount();
    return d;
}

TEST_F(MapWindows, SubbasinPropertyMapFromTheMainWindow) {
    start(project_);
    trigger(QStringLiteral("viewBasinPropsMenu"));
    QorDialog* dialog = openDialog("viewBasinPropsDialog");
    ASSERT_NE(dialog, nullptr);
    // The project's models, the first control model opened, and their window.
    EXPECT_EQ(menu(dialog, "viewBasinPropsBasinOptionMenu")->selectedText(), "Cedar Creek");
    EXPECT_EQ(menu(dialog, "viewBasinPropsPrecipOptionMenu")->selectedText(), "100-Year Storm");
    EXPECT_EQ(menu(dialog, "viewBasinPropsControlOptionMenu")->selectedText(), "Storm Day");
    ASSERT_NE(project()->currentControlSpecs(), nullptr);
    EXPECT_EQ(text(dialog, "viewBasinPropsStartDateText"), QStringLiteral("1 June 2026"));
    EXPECT_EQ(text(dialog, "viewBasinPropsStartTimeText"), QStringLiteral("00:00"));
    EXPECT_EQ(text(dialog, "viewBasinPropsEndDateText"), QStringLiteral("3 June 2026"));

    // The last entry: the constant loss rate of every initial-and-constant subbasin (Upper
    // Cedar's 0.12 in/hr in the example), titled with the property and its unit, coloured on
    // the range of the values shown.
    choose(dialog, "viewBasinPropertyOptionMenu", QStringLiteral("Constant Loss Rate"));
    press(dialog, "viewBasinPropsOKButton");
    settle();
    EXPECT_EQ(openDialog("viewBasinPropsDialog"), nullptr);
    const auto open = plots(kBasinPropPlotName);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->windowTitle(), QStringLiteral("Spatial Graph"));
    Drawn d = drawnOf(open[0]);
    ASSERT_EQ(d.names, (std::vector<std::string>{"Upper Cedar"}));
    EXPECT_FLOAT_EQ(d.values[0], 0.12f);
    ASSERT_NE(d.map, nullptr);
    EXPECT_EQ(d.map->mode(), kMapLabels);
    SpatialGraph* g = spatialGraphOf(open[0]);
    ASSERT_NE(g, nullptr);
    ASSERT_FALSE(g->texts().empty());
    EXPECT_EQ(g->texts()[0]->text, "Constant Loss Rate (in/hr)");
    // Each model is named once.
    std::vector<std::string> lines;
    for (const auto& t : g->texts()) lines.push_back(t->text);
    for (const char* name : {"Cedar Creek", "100-Year Storm", "Storm Day"}) {
        int naming = 0;
        for (const auto& line : lines) naming += line.find(name) != std::string::npos ? 1 : 0;
        EXPECT_EQ(naming, 1) << name;
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Basin: Cedar Creek"), 1);
    EXPECT_EQ(g->legend().scale(), 2);
    open[0]->repaint();
    settle();
    EXPECT_DOUBLE_EQ(g->rangeMinimum(), 0.0);
    EXPECT_NEAR(g->rangeMaximum(), 0.12, 1e-6);
    // The legend has classes to show (a range of 0 to 0.12 is wide enough for them).
    EXPECT_TRUE(g->legend().valid());
}

// The other properties are titled with their own names and units.
TEST(BasinPropertyTitles, NameThePropertyAndItsUnit) {
    const struct {
        int property;
        bool metric;
        const char* title;
    } cases[] = {{kPropertyConstantRate, false, "Constant Loss Rate (in/hr)"},
                 {kPropertyConstantRate, true, "Constant Loss Rate (mm/hr)"},
                 {kPropertyInitialLoss, false, "Initial Loss (in)"},
                 {kPropertyLosses, true, "Precipitation Losses (mm)"},
                 {kPropertyExcess, false, "Excess Precipitation (in)"},
                 {kPropertyPrecip, true, "Precipitation (mm)"}};
    for (const auto& c : cases) EXPECT_EQ(basinPropertyTitle(c.property, c.metric), c.title);
}

TEST_F(MapWindows, GagedPrecipitationMapFromTheSchematic) {
    start(project_);
    addGages();
    doubleClick(kModelListBasin, QStringLiteral("Cedar Creek"));
    settle();
    auto* schematic = qobject_cast<SmViewDialog*>(openDialog("smViewDialog", "Cedar Creek"));
    if (!schematic)
        for (QorDialog* d : QorDialog::openDialogs())
            if (auto* s = qobject_cast<SmViewDialog*>(d)) schematic = s;
    ASSERT_NE(schematic, nullptr);
    press(schematic, "ViewGagedPrecip");
    QorDialog* dialog = openDialog("viewGagedPrecipDialog");
    ASSERT_NE(dialog, nullptr);
    // A second request raises the one open.
    press(schematic, "ViewGagedPrecip");
    int setups = 0;
    for (QorDialog* d : QorDialog::openDialogs()) setups += d->objectName() == QLatin1String("viewGagedPrecipDialog");
    EXPECT_EQ(setups, 1);

    choose(dialog, "viewGagedPrecipModeOptionMenu", QStringLiteral("Isolines"));
    choose(dialog, "viewGagedPrecipRegionOptionMenu", QStringLiteral("Gage Hull"));
    press(dialog, "viewGagedPrecipOKButton");
    settle();
    auto open = plots(kGagedPrecipPlotName);
    ASSERT_EQ(open.size(), 1u);
    Drawn d = drawnOf(open[0]);
    ASSERT_EQ(d.names, (std::vector<std::string>{"North", "South", "Nowhere"}));
    EXPECT_FLOAT_EQ(d.values[0], 2.5f);
    EXPECT_FLOAT_EQ(d.values[1], 4.0f);
    // The gage without a place stays in the set but is no point of the gridding, and as two
    // gages can be plotted no note is posted.
    EXPECT_EQ(d.points, 2);
    EXPECT_FALSE(noticed(QStringLiteral("No gages which can be plotted.")));
    ASSERT_NE(d.map, nullptr);
    EXPECT_EQ(d.map->contourStyle, kContourIsolines);
    EXPECT_EQ(d.map->griddingMethod, 0);

    // A second map replaces the first.
    press(schematic, "ViewGagedPrecip");
    dialog = openDialog("viewGagedPrecipDialog");
    ASSERT_NE(dialog, nullptr);
    press(dialog, "viewGagedPrecipOKButton");
    settle();
    EXPECT_EQ(plots(kGagedPrecipPlotName).size(), 1u);

    // The gridded map opens beside it from the same menu.
    press(schematic, "ViewGriddedPrecip");
    QorDialog* grid = openDialog("viewGridPrecipDialog");
    ASSERT_NE(grid, nullptr);
    press(grid, "viewGridPrecipOKButton");
    settle();
    EXPECT_EQ(plots(kGridPrecipPlotName).size(), 1u);
    EXPECT_EQ(plots(kGagedPrecipPlotName).size(), 1u);
}

TEST_F(MapWindows, AMapWithNoGageToPlotSaysSo) {
    start(project_);   // the example's meteorologic model has no gages
    auto* dialog = new ViewGagedPrecipDialog;
    dialog->open();
    press(dialog, "viewGagedPrecipOKButton");
    settle();
    EXPECT_TRUE(noticed(QStringLiteral("No gages which can be plotted.")));
    EXPECT_EQ(plots(kGagedPrecipPlotName).size(), 1u);
}

TEST_F(MapWindows, TheTimeWindowIsCheckedAgainstTheControlSpecifications) {
    start(project_);
    struct Case {
        const char* startDate;
        const char* startTime;
        const char* endDate;
        const char* endTime;
        const char* notice;   // null: accepted
    } cases[] = {
        {"32 Smarch 2026", "00:00", "3 June 2026", "00:00", "Invalid start date in Time Window."},
        {"1 June 2026", "noonish", "3 June 2026", "00:00", "Invalid start time in Time Window."},
        {"31 May 2026", "23:45", "3 June 2026", "00:00",
         "Start Date and/or Time is before the start\nof the Control Specifications' Time Window."},
        {"1 June 2026", "00:00", "Someday", "00:00", "Invalid end date in Time Window."},
        {"1 June 2026", "00:00", "3 June 2026", "late", "Invalid end time in Time Window."},
        {"1 June 2026", "00:00", "3 June 2026", "00:15",
         "Start Date and/or Time is after the end\nof the Control Specifications' Time Window."},
        {"1 June 2026", "00:00", "3 June 2026", "00:00", nullptr},   // exactly the window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.notice ? c.notice : "accepted"));
        answerer.notices.clear();
        auto* dialog = new ViewGridPrecipDialog;
        dialog->open();
        type(dialog, "viewGridPrecipStartDateText", QString::fromUtf8(c.startDate));
        type(dialog, "viewGridPrecipStartTimeText", QString::fromUtf8(c.startTime));
        type(dialog, "viewGridPrecipEndDateText", QString::fromUtf8(c.endDate));
        type(dialog, "viewGridPrecipEndTimeText", QString::fromUtf8(c.endTime));
        press(dialog, "viewGridPrecipOKButton");
        settle();
        if (c.notice) {
            EXPECT_TRUE(noticed(QString::fromUtf8(c.notice)));
            EXPECT_EQ(answerer.notices.size(), 1u);
            EXPECT_NE(openDialog("viewGridPrecipDialog"), nullptr);   // stays open
            EXPECT_TRUE(plots(kGridPrecipPlotName).empty());
            dialog->close();
            settle();
        } else {
            EXPECT_TRUE(answerer.notices.empty());
            EXPECT_EQ(openDialog("viewGridPrecipDialog"), nullptr);
            EXPECT_EQ(plots(kGridPrecipPlotName).size(), 1u);
        }
    }
}

TEST_F(MapWindows, ChoosingControlSpecificationsShowsTheirWindow) {
    start(project_);
    ControlManager* week = project()->newControlSpecs("Week", "Seven days", 0);
    ASSERT_NE(week, nullptr);
    ASSERT_EQ(week->setStartDate("10 June 2026"), 0);
    ASSERT_EQ(week->setEndDate("17 June 2026"), 0);
    ASSERT_EQ(project()->saveControlSpecs(), 0);
    ASSERT_NE(project()->openControlSpecs("Storm Day"), nullptr);
    auto* dialog = new ViewGagedPrecipDialog;
    dialog->open();
    EXPECT_EQ(text(dialog, "viewGagedPrecipStartDateText"), QStringLiteral("1 June 2026"));
    choose(dialog, "viewGagedPrecipControlOptionMenu", QStringLiteral("Week"));
    EXPECT_EQ(text(dialog, "viewGagedPrecipStartDateText"), QStringLiteral("10 June 2026"));
    EXPECT_EQ(text(dialog, "viewGagedPrecipEndDateText"), QStringLiteral("17 June 2026"));
    ASSERT_NE(project()->currentControlSpecs(), nullptr);
    EXPECT_EQ(project()->currentControlSpecs()->name(), "Week");
    dialog->close();
}

// Every set-up dialog asks before it replaces a basin model whose edits are not saved; Cancel
// keeps the dialog open and the model current.
TEST_F(MapWindows, AModelWithUnsavedEditsIsNeverReplacedWithoutAsking) {
    start(project_);
    ASSERT_NE(project()->openBasinModel("Cedar Creek"), nullptr);
    ASSERT_NE(project()->copyBasinModel("Cedar Copy", 0), nullptr);
    ASSERT_NE(project()->openBasinModel("Cedar Creek"), nullptr);
    struct Case {
        const char* layout;
        const char* basinMenu;
        const char* ok;
        std::function<QorDialog*()> make;
    } cases[] = {
        {"viewGagedPrecipDialog", "viewGagedPrecipBasinOptionMenu", "viewGagedPrecipOKButton",
         [] { return new ViewGagedPrecipDialog; }},
        {"viewGridPrecipDialog", "viewGridPrecipBasinOptionMenu", "viewGridPrecipOKButton",
         [] { return new ViewGridPrecipDialog; }},
        {"viewBasinPropsDialog", "viewBasinPropsBasinOptionMenu", "viewBasinPropsOKButton",
         [] { return new ViewBasinPropsDialog; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        auto* editor = new windows_test::EditsDialog(kCategoryBasin, "bmSetupDialog");
        editor->open();
        answerer.asked.clear();
        answerer.answers = {QStringLiteral("Cancel")};
        QorDialog* dialog = c.make();
        dialog->open();
        choose(dialog, c.basinMenu, QStringLiteral("Cedar Copy"));
        press(dialog, c.ok);
        settle();
        ASSERT_EQ(answerer.asked.size(), 1u);
        EXPECT_EQ(answerer.asked[0].name, QStringLiteral("dirtyBasinConfirm"));
        EXPECT_EQ(project()->currentBasinModel()->name(), "Cedar Creek");
        EXPECT_NE(openDialog(c.layout), nullptr);
        EXPECT_TRUE(editor->isOpen());
        // The same basin model asks nothing.
        answerer.asked.clear();
        choose(dialog, c.basinMenu, QStringLiteral("Cedar Creek"));
        dialog->close();
        editor->close();
        settle();
    }
}

} // namespace
