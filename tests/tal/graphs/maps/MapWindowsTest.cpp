// The map set-up dialogs and the maps they open, reached the way a user reaches them (the main
// window's View menu, the schematic's View menu) on a copy of the example project: the models
// and time window they show, their refusals with the system's own texts, the question before
// a model with unsaved edits is replaced, and the values the maps draw.
#include "MapWindowsTestSupport.h"

#include "platform/draw/Agx.h"
#include "tal/graphs/AgxHelpers.h"
#include "tal/graphs/GraphicsWindowNT.h"
#include "tal/project/ControlManager.h"
#include "tal/schematic/SmViewDialog.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace tal;
using namespace plat::agx;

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

// ---- the header texts fit their column ---------------------------------------------------------

// A recorded kit call split into its name and arguments (texts without their quotes).
struct Call {
    std::string name;
    std::vector<std::string> args;
};
Call parseCall(const std::string& call) {
    Call c;
    const size_t open = call.find('(');
    c.name = call.substr(0, open);
    std::string arg;
    bool quoted = false, any = false;
    for (size_t i = open + 1; i + 1 < call.size(); ++i) {
        const char ch = call[i];
        if (ch == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && ch == ',') {
            c.args.push_back(arg);
            arg.clear();
            any = false;
            if (i + 1 < call.size() && call[i + 1] == ' ') ++i;
        } else {
            arg += ch;
            any = true;
        }
    }
    if (any) c.args.push_back(arg);
    return c;
}
std::vector<double> numbers(const std::string& array) {
    std::vector<double> out;
    std::string inner = array;
    if (!inner.empty() && inner.front() == '[') inner = inner.substr(1, inner.size() - 2);
    size_t at = 0;
    while (at < inner.size()) {
        size_t used = 0;
        out.push_back(std::stod(inner.substr(at), &used));
        at += used;
    }
    return out;
}

// Where a text was drawn: its extent across in the world it was drawn in, and its height.
struct DrawnText {
    double left = 0, right = 0, height = 0;
};
struct DrawnPage {
    std::map<std::string, DrawnText> texts;
    double columnLeft = -1;   // the vertical separator of the right-hand column
};

// Plays the view and text settings of the recorded calls again and measures each drawn text
// with the kit's text box in the state it was drawn in.
DrawnPage replay(const std::vector<std::string>& calls) {
    DrawnPage page;
    double height = 0;
    for (const std::string& line : calls) {
        const Call c = parseCall(line);
        auto d = [&](size_t i) { return std::stod(c.args.at(i)); };
        auto n = [&](size_t i) { return std::stoi(c.args.at(i)); };
        if (c.name == "XuViewport") XuViewport(d(0), d(1), d(2), d(3));
        else if (c.name == "XuViewWorldLimits") XuViewWorldLimits(d(0), d(1), d(2), d(3), d(4), d(5));
        else if (c.name == "XuViewWorkbox") XuViewWorkbox(d(0), d(1), d(2));
        else if (c.name == "XuViewWorld") XuViewWorld();
        else if (c.name == "XuViewMM") XuViewMM();
        else if (c.name == "XuTextHeight") XuTextHeight(height = d(0));
        else if (c.name == "XuTextFont") XuTextFont(c.args.at(0).c_str(), n(1));
        else if (c.name == "XuTextJustification") XuTextJustification(n(0), n(1));
        else if (c.name == "XuTextSpacingMode") XuTextSpacingMode(n(0));
        else if (c.name == "XuTextSpacingFac") XuTextSpacingFac(d(0));
        else if (c.name == "XuTextBoldness") XuTextBoldness(n(0));
        else if (c.name == "XuTextAngle") XuTextAngle(d(0));
        else if (c.name == "XuTextDraw") {
            double xs[4], ys[4];
            if (XuTextBoxQuery(c.args.at(0).c_str(), d(1), d(2), xs, ys) != kAgxOk) continue;
            DrawnText t;
            t.left = std::min({xs[0], xs[1], xs[2], xs[3]});
            t.right = std::max({xs[0], xs[1], xs[2], xs[3]});
            t.height = height;
            page.texts[c.args.at(0)] = t;
        } else if (c.name == "XuLineDraw" && c.args.size() >= 2) {
            const std::vector<double> xs = numbers(c.args[0]), ys = numbers(c.args[1]);
            if (xs.size() == 2 && xs[0] == xs[1] && xs[0] > 0.5 && xs[0] < 1.0 && ys.size() == 2 &&
                std::fabs(ys[0]) < 1e-6 && std::fabs(ys[1] - 1.0) < 1e-6)
                page.columnLeft = xs[0];
        }
    }
    return page;
}

// Each map of the example at the size it opens at: the title and every header line lie inside
// the right-hand column (between its separator and the graph's right edge) at a readable size.
TEST_F(MapWindows, HeaderTextsFitTheirColumnAtTheDefaultSize) {
    const double readable = readableTextHeight();
    auto expectFitting = [&](const char* name, const char* longLine) {
        SCOPED_TRACE(name);
        auto open = plots(name);
        ASSERT_EQ(open.size(), 1u);
        SpatialGraph* g = spatialGraphOf(open[0]);
        ASSERT_NE(g, nullptr);
        startRecording();
        clearRecordedCalls();
        auto* plot = qobject_cast<PlotDialog*>(open[0]);
        ASSERT_NE(plot, nullptr);
        GraphicsWindowNT* w = plot->window();
        w->page()->redraw(w->box()->pixelRect(), GraphPoint(0.0f, 0.0f));
        stopRecording();
        const DrawnPage page = replay(recordedCalls());
        clearRecordedCalls();
        ASSERT_GT(page.columnLeft, 0.5);
        ASSERT_GE(g->texts().size(), 4u);
        bool seen = false;
        for (const auto& t : g->texts()) {
            seen = seen || t->text == longLine;
            auto at = page.texts.find(t->text);
            ASSERT_NE(at, page.texts.end()) << t->text;
            const DrawnText& d = at->second;
            EXPECT_GE(d.left, page.columnLeft) << t->text;
            EXPECT_LE(d.right, 1.0) << t->text;
            EXPECT_GE(d.height, readable - 1e-4) << t->text;
        }
        EXPECT_TRUE(seen) << longLine;
    };

    start(project_);
    addGages();
    trigger(QStringLiteral("viewBasinPropsMenu"));
    QorDialog* props = openDialog("viewBasinPropsDialog");
    ASSERT_NE(props, nullptr);
    choose(props, "viewBasinPropertyOptionMenu", QStringLiteral("Constant Loss Rate"));
    press(props, "viewBasinPropsOKButton");
    settle();
    // The line of the example that was cut off at its last letter.
    expectFitting(kBasinPropPlotName, "Precip: 100-Year Storm");

    doubleClick(kModelListBasin, QStringLiteral("Cedar Creek"));
    settle();
    SmViewDialog* schematic = nullptr;
    for (QorDialog* d : QorDialog::openDialogs())
        if (auto* s = qobject_cast<SmViewDialog*>(d)) schematic = s;
    ASSERT_NE(schematic, nullptr);
    press(schematic, "ViewGagedPrecip");
    QorDialog* gaged = openDialog("viewGagedPrecipDialog");
    ASSERT_NE(gaged, nullptr);
    press(gaged, "viewGagedPrecipOKButton");
    settle();
    expectFitting(kGagedPrecipPlotName, "Precip: 100-Year Storm");
    press(schematic, "ViewGriddedPrecip");
    QorDialog* grid = openDialog("viewGridPrecipDialog");
    ASSERT_NE(grid, nullptr);
    press(grid, "viewGridPrecipOKButton");
    settle();
    expectFitting(kGridPrecipPlotName, "100-Year Storm");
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
