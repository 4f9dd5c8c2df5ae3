// The kinematic-wave channels and cross-section editors and the part editors working on the
// subbasin editor's pending method: reached from the subbasin editor's pages, what they write
// into the transform and the basin file, the values they refuse before writing anything, and
// their following the subbasin (renamed, method replaced, deleted, pending method dropped).
#include "BasinEditorsTestSupport.h"

#include "tal/basin/Subbasin.h"
#include "tal/editors/basin/ChannelEditors.h"
#include "tal/editors/basin/SubbasinEditor.h"
#include "tal/editors/basin/SubbasinPartEditors.h"
#include "tal/methods/DeficitConstantLoss.h"
#include "tal/methods/KinematicWaveTransform.h"
#include "tal/widgets/TalOptionMenu.h"

#include <QAbstractButton>
#include <QApplication>

#include <functional>

using namespace tal;
using basin_test::BasinFixture;

namespace {

// Exposes the protected answerer and basin() publicly so the lambdas in the case tables can reach
// them through the fixture reference.
class ChannelEditing : public BasinFixture {
public:
    windows_test::Answerer &answers() { return answerer; }
    BasinManager *model() const { return basin(); }
    // A fresh copy of the example project and a fresh program on it.
    void restart() {
        // TearDown then SetUp gives a fresh copy of the project and a fresh program. The loops
        // call this for each case, so no case sees what an earlier one wrote.
        TearDown();
        SetUp();
        startCedarCreek();
    }
    // Null when the element is missing or is not a Subbasin.
    Subbasin *pineFork() const { return dynamic_cast<Subbasin *>(basin()->getElement("Pine Fork")); }
    KinematicWaveTransform *kinematicWave() const {
        Subbasin *s = pineFork();
        // Null also when the subbasin's transform is of another kind, which the stale-transform
        // cases rely on.
        return s ? dynamic_cast<KinematicWaveTransform *>(s->transform()) : nullptr;
    }
    basined::SubbasinEditor *openPineFork() {
        return qobject_cast<basined::SubbasinEditor *>(openEditor("Pine Fork", "beSubbasinDialog", "Pine Fork"));
    }
    // Pine Fork with a kinematic-wave transform of its own, routed by Muskingum-Cunge or not.
    void kinematicWavePineFork(int muskingumCunge) {
        // A null return means no transform was installed, and the next line would then have
        // nothing to configure.
        ASSERT_NE(pineFork()->setTransformMethod(KinematicWaveTransform::kCode), nullptr);
        kinematicWave()->setRouteWithMuskingumCunge(muskingumCunge);
    }
    basined::ChannelsEditor *openChannels(basined::SubbasinEditor *editor) {
        // The channels window opens from the subbasin editor's button and is keyed by the
        // subbasin's name, not by the editor.
        press(editor, "beSubTransKWEditChannelsButton");
        return qobject_cast<basined::ChannelsEditor *>(openDialog("beChannelsDialog", "Pine Fork"));
    }
    basined::CrossSectionEditor *openCrossSection(basined::ChannelsEditor *channels) {
        // setChecked alone does not reach the dialog, so the toggle's command is issued after it.
        // The edit button is disabled until the toggle is on, so the order cannot change.
        toggle(channels)->setChecked(true);
        press(channels, "beChannels8PtCrossToggle");
        press(channels, "beChannelsEdit8PtButton");
        return qobject_cast<basined::CrossSectionEditor *>(openDialog("be8PtCrossSectionDialog", "Pine Fork"));
    }
    static QAbstractButton *toggle(QorDialog *channels) {
        return qobject_cast<QAbstractButton *>(channels->findItem(QStringLiteral("beChannels8PtCrossToggle")));
    }
    static void typeCell(TalTable *t, int row, int column, const std::string &text) {
        // Marking the cell modified makes the editor treat the text as typed. setCell alone does
        // not, and chooseShape below leaves the flag unset.
        t->setCell(row, column, text);
        if (TalTableCell *cell = t->talCell(row, column))
            cell->setModified(1);
    }
    static void chooseShape(TalTable *t, int column, const char *shape) {
        t->setCellText(basined::ChannelsEditor::kShapeRow, column, QString::fromUtf8(shape));
    }
    static void choose(QorDialog *editor, const char *menu, const char *entry) {
        auto *m = qobject_cast<TalControlOptionMenu *>(editor->findItem(QString::fromUtf8(menu)));
        ASSERT_NE(m, nullptr);
        ASSERT_GE(m->selectName(entry), 0) << entry;
        emit m->activated(m->currentIndex());
    }
    // Counts visible top-level windows with that object name, to show a second request raised the
    // open window instead of making another.
    static int windowsNamed(const char *name) {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += w->objectName() == QLatin1String(name) && w->isVisible() ? 1 : 0;
        return n;
    }
};

TEST_F(ChannelEditing, ChannelsAndPlanesFilledBeforeTheTransformIsChosenReachTheBasinFileOnApply) {
    startCedarCreek();
    // With saving to disk on, the Apply writes the basin file that basinFile reads.
    TalApplication::instance()->setSaveToDisk(1);
    basined::SubbasinEditor *editor = openPineFork();
    ASSERT_NE(editor, nullptr);
    choose(editor, "beSubTransOptionMenu", "beSubbasinTransformKinWaveMenuItem");
    basined::ChannelsEditor *channels = openChannels(editor);
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(shown(channels, "beChannelNameText"), "Pine Fork");
    TalTable *t = channels->table();
    // Arrays are indexed by table row, and nullptr rows are left untouched. Column 1 is the first
    // collector and column 3 the main channel. Column 2 is never typed, so collector 2 stays
    // undefined and is absent from the file.
    const char *collector[] = {"1200", "0.02", "0.05", nullptr, "3", "1.5", "0.4"};
    const char *main[] = {"6000", "0.004", "0.035", nullptr, "20", "2", nullptr};
    for (int r = 0; r < 7; ++r) {
        if (collector[r])
            typeCell(t, r, 1, collector[r]);
        if (main[r])
            typeCell(t, r, 3, main[r]);
    }
    chooseShape(t, 1, "TRAPEZOID");
    chooseShape(t, 3, "TRAPEZOID");
    EXPECT_TRUE(channels->isModified());
    press(channels, "beChannelsOKButton");
    EXPECT_EQ(openDialog("beChannelsDialog", "Pine Fork"), nullptr);

    press(editor, "beSubTransKWEditPlanesButton");
    auto *planes = qobject_cast<basined::FlowPlanesEditor *>(openDialog("beKWFPDialog", "Pine Fork"));
    ASSERT_NE(planes, nullptr);
    // Rows 0 to 3 of the single plane column become Length 300, Slope 0.05, Mannings N 0.2 and
    // Percent of Area 100 in the file.
    const char *plane[] = {"300", "0.05", "0.2", "100"};
    for (int r = 0; r < 4; ++r)
        typeCell(planes->table(), r, 1, plane[r]);
    press(planes, "beKWFPOKButton");
    // Routed by Muskingum-Cunge, the main channel's cross section can be filled too.
    auto *mc = qobject_cast<QAbstractButton *>(editor->findItem(QStringLiteral("beSubTransChannelMCButton")));
    ASSERT_NE(mc, nullptr);
    // Muskingum-Cunge routing is what enables the eight-point toggle; under kinematic-wave routing
    // it is disabled, as the next test shows.
    mc->setChecked(true);
    channels = openChannels(editor);
    ASSERT_NE(channels, nullptr);
    basined::CrossSectionEditor *section = openCrossSection(channels);
    ASSERT_NE(section, nullptr);
    type(section, "be8PtLeftOverbankText", "0.06");
    typeCell(section->table(), 0, 1, "15");
    press(section, "be8PtCrossSectionOKButton");
    // Cancelling the channels window does not undo what the cross-section editor's OK kept: 0.06
    // and 15 reach the transform below.
    press(channels, "beChannelsCancelButton");
    // Nothing reaches the subbasin before its editor's Apply.
    EXPECT_EQ(pineFork()->getTransformType(), 304);

    // Queued before OK so the question OK asks is answered Ok.
    answerer.answers = {QStringLiteral("Ok")};
    press(editor, "beSubbasinOKButton");
    EXPECT_EQ(openDialog("beSubbasinDialog", "Pine Fork"), nullptr);
    KinematicWaveTransform *kw = kinematicWave();
    ASSERT_NE(kw, nullptr);
    EXPECT_EQ(kw->channelDefined(1), 1);
    EXPECT_EQ(kw->channelDefined(2), 0);
    EXPECT_EQ(kw->channelDefined(3), 1);
    EXPECT_EQ(kw->planeDefined(1), 1);
    EXPECT_EQ(kw->leftOverbankN().text(), "0.06");
    PrecisionNumberArray xs, ys;
    kw->getCrossSection(xs, ys);
    EXPECT_EQ(xs.at(0).text(), "15");
    const std::string file = basinFile();
    // The increment counts were never typed: a plane is written with 5 and each channel with 2
    // unless changed.
    EXPECT_NE(file.find("     Plane: 1\n     Length: 300\n     Slope: 0.05\n     Mannings N: 0.2\n"
                        "     Percent of Area: 100\n     Number of Increments: 5\n"),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("     Channel: 1\n     Length: 1200\n     Slope: 0.02\n     Mannings N: 0.05\n"
                        "     Shape: Trapezoid\n     Width: 3\n     Side Slope: 1.5\n     Contributing Area: 0.4\n"
                        "     Number of Increments: 2\n"),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("     Channel: Main\n     Length: 6000\n     Slope: 0.004\n     Mannings N: 0.035\n"
                        "     Shape: Trapezoid\n     Width: 20\n     Side Slope: 2\n     Number of Increments: 2\n"),
              std::string::npos)
        << file;
    EXPECT_EQ(file.find("     Channel: 2\n"), std::string::npos);
}

// Cases map the typed shape, distance steps and width to the expected defined flag, shape code and
// increment count. For example, TRAPEZOID with 2 or no steps and no width stays undefined with
// code 0 and 2 increments. DEEP gives code 1, and "3" steps give 3 increments with the channel
// defined.
TEST_F(ChannelEditing, AChannelIsDefinedByAValueAShapeOtherThanTrapezoidOrOtherThanTwoSteps) {
    startCedarCreek();
    kinematicWavePineFork(0);
    basined::SubbasinEditor *editor = openPineFork();
    ASSERT_NE(editor, nullptr);
    basined::ChannelsEditor *channels = openChannels(editor);
    ASSERT_NE(channels, nullptr);
    // Routed by kinematic wave: the main channel cannot be an eight-point channel.
    EXPECT_FALSE(toggle(channels)->isEnabled());
    TalTable *t = channels->table();
    struct Case {
        const char *shape, *steps, *width;
        int defined, shapeCode, increments;
    };
    const Case cases[] = {
        {"TRAPEZOID", "", "", 0, 0, 2}, {"", "", "", 0, 0, 2},   {"DEEP", "", "", 1, 1, 2},
        {"CIRCULAR", "", "", 1, 2, 2},  {"", "2", "", 0, 0, 2},  {"", "3", "", 1, 0, 3},
        {"", "", "12", 1, 0, 2},
    };
    for (const Case &c : cases) {
        // Clears every row of collector 2 except the shape row, so the previous case's values do
        // not count toward this one.
        for (int r = 0; r < 8; ++r)
            if (r != basined::ChannelsEditor::kShapeRow)
                typeCell(t, r, 2, "");
        chooseShape(t, 2, c.shape);
        typeCell(t, basined::ChannelsEditor::kStepsRow, 2, c.steps);
        typeCell(t, 4, 2, c.width);
        press(channels, "beChannelsApplyButton");
        KinematicWaveChannel channel;
        kinematicWave()->getChannel(2, channel);
        EXPECT_EQ(kinematicWave()->channelDefined(2), c.defined) << c.shape << "/" << c.steps << "/" << c.width;
        EXPECT_EQ(channel.shape, c.shapeCode) << c.shape;
        EXPECT_EQ(channel.increments, c.increments) << c.steps;
        // A non-empty width string must come back as a defined width, and an empty one as unset.
        EXPECT_EQ(channel.width.isDefined(), *c.width != 0);
    }
}

TEST_F(ChannelEditing, AnEightPointMainChannelAndItsCrossSection) {
    startCedarCreek();
    TalApplication::instance()->setSaveToDisk(1);
    kinematicWavePineFork(1);
    basined::SubbasinEditor *editor = openPineFork();
    ASSERT_NE(editor, nullptr);
    basined::ChannelsEditor *channels = openChannels(editor);
    ASSERT_NE(channels, nullptr);
    QWidget *edit = channels->findItem(QStringLiteral("beChannelsEdit8PtButton"));
    ASSERT_TRUE(toggle(channels)->isEnabled());
    // The edit button follows the toggle and is disabled while the main channel is not
    // eight-point.
    EXPECT_FALSE(edit->isEnabled());
    TalTable *t = channels->table();
    const int shape = basined::ChannelsEditor::kShapeRow, main = basined::ChannelsEditor::kMainChannel;
    chooseShape(t, 1, "DEEP");
    toggle(channels)->setChecked(true);
    press(channels, "beChannels8PtCrossToggle");
    EXPECT_TRUE(edit->isEnabled());
    // Rows 4 and 5 hold the width and side slope, which an eight-point section replaces, so they
    // lock with the shape.
    EXPECT_EQ(t->cellText(shape, main, 0), "8 POINT");
    for (int r : {shape, 4, 5})
        EXPECT_EQ(t->effectiveCellReadOnly(r, main), 1) << r;
    // Off again: the main channel takes the first collector's shape.
    toggle(channels)->setChecked(false);
    press(channels, "beChannels8PtCrossToggle");
    EXPECT_FALSE(edit->isEnabled());
    // DEEP was chosen for column 1 above, so turning the toggle off copies it into the main
    // channel and unlocks its width.
    EXPECT_EQ(t->cellText(shape, main, 0), "DEEP");
    EXPECT_EQ(t->effectiveCellReadOnly(4, main), 0);

    basined::CrossSectionEditor *section = openCrossSection(channels);
    ASSERT_NE(section, nullptr);
    // Asked again, the open one is raised: no second copy.
    press(channels, "beChannelsEdit8PtButton");
    EXPECT_EQ(windowsNamed("be8PtCrossSectionDialog"), 1);
    EXPECT_EQ(shown(section, "be8PtBasinText"), "Pine Fork");
    type(section, "be8PtLeftOverbankText", "0.06");
    type(section, "be8PtMainChannelText", "0.035");
    type(section, "be8PtRightOverbankText", "0.07");
    const char *stations[] = {"0", "50", "100", "110", "130", "140", "190", "240"};
    // The fifth elevation is left empty to show a cleared value is stored as unset rather than
    // zero.
    const char *elevations[] = {"20", "12", "10", "2", "", "10", "12", "20"};
    for (int r = 0; r < 8; ++r) {
        typeCell(section->table(), r, 1, stations[r]);
        typeCell(section->table(), r, 2, elevations[r]);
    }
    EXPECT_TRUE(section->isModified());
    press(section, "be8PtCrossSectionOKButton");
    EXPECT_EQ(openDialog("be8PtCrossSectionDialog", "Pine Fork"), nullptr);
    press(channels, "beChannelsOKButton");

    KinematicWaveTransform *kw = kinematicWave();
    KinematicWaveChannel mainChannel;
    kw->getChannel(3, mainChannel);
    // Shape 3 is the eight-point shape, written below as "Shape: Eight Point".
    EXPECT_EQ(mainChannel.shape, 3);
    EXPECT_EQ(kw->channelDefined(3), 1);
    EXPECT_EQ(kw->routeWithMuskingumCunge(), 1);
    EXPECT_EQ(kw->leftOverbankN().text(), "0.06");
    EXPECT_EQ(kw->mainChannelN().text(), "0.035");
    EXPECT_EQ(kw->rightOverbankN().text(), "0.07");
    PrecisionNumberArray xs, ys;
    // getCrossSection returns the number of points, all eight here.
    ASSERT_EQ(kw->getCrossSection(xs, ys), 8);
    EXPECT_EQ(xs.at(7).text(), "240");
    EXPECT_EQ(ys.at(3).text(), "2");
    EXPECT_FALSE(ys.at(4).isDefined()); // the cleared elevation is written unset

    press(editor, "beSubbasinOKButton");
    const std::string file = basinFile();
    EXPECT_NE(file.find("     Shape: Eight Point\n"), std::string::npos) << file;
    EXPECT_NE(file.find("     Left Overbank Mannings n: 0.06\n     Main Channel Mannings n: 0.035\n"
                        "     Right Overbank Mannings n: 0.07\n     Station: 0\n     Elevation: 20\n"),
              std::string::npos)
        << file;
    // Station 130 is directly followed by station 140 because the fifth point has no elevation
    // line.
    EXPECT_NE(file.find("     Station: 130\n     Station: 140\n"), std::string::npos) << file;
}

TEST_F(ChannelEditing, ARefusedValueStopsTheApplyBeforeAnythingIsWritten) {
    struct Case {
        const char *what;
        // Types one acceptable and one refused value into the editor it opens; answers it.
        std::function<QorDialog *(ChannelEditing &, basined::ChannelsEditor *)> type;
        const char *apply;
        std::string message;
    };
    // Each lambda types one acceptable value and one refused value, then returns the dialog whose
    // Apply the case presses. The accepted value must not be written either.
    const Case cases[] = {
        {"n above its limit",
         [](ChannelEditing &, basined::ChannelsEditor *c) {
             // Row 0 column 1 is the first collector's length, which is accepted; row 2 column 3
             // is the main channel's n, where 5 is refused.
             typeCell(c->table(), 0, 1, "999");
             typeCell(c->table(), 2, 3, "5");
             return static_cast<QorDialog *>(c);
         },
         "beChannelsApplyButton", "Invalid value for Main Channel Manning's n"},
        {"a length that is no number",
         [](ChannelEditing &, basined::ChannelsEditor *c) {
             typeCell(c->table(), 0, 3, "999");
             typeCell(c->table(), 0, 2, "long");
             return static_cast<QorDialog *>(c);
         },
         "beChannelsApplyButton", "Invalid value for Collector Channel 2 Length"},
        {"no distance steps",
         [](ChannelEditing &, basined::ChannelsEditor *c) {
             typeCell(c->table(), 0, 1, "999");
             typeCell(c->table(), basined::ChannelsEditor::kStepsRow, 2, "0");
             return static_cast<QorDialog *>(c);
         },
         "beChannelsApplyButton", "Invalid value for Collector Channel 2 Distance Steps"},
        {"an overbank n that is no number",
         [](ChannelEditing &f, basined::ChannelsEditor *c) {
             // These cases open the cross-section editor first, so the refusal comes from its
             // Apply rather than the channels window.
             basined::CrossSectionEditor *s = f.openCrossSection(c);
             typeCell(s->table(), 0, 1, "999");
             type(s, "be8PtRightOverbankText", "rough");
             return static_cast<QorDialog *>(s);
         },
         "be8PtCrossSectionApplyButton", "Invalid value for Right Overbank Manning's n"},
        {"a station that is no number",
         [](ChannelEditing &f, basined::ChannelsEditor *c) {
             basined::CrossSectionEditor *s = f.openCrossSection(c);
             type(s, "be8PtMainChannelText", "0.04");
             typeCell(s->table(), 2, 1, "x");
             return static_cast<QorDialog *>(s);
         },
         "be8PtCrossSectionApplyButton", "Invalid value for Station 3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh project, so a value an earlier case wrote cannot be
        // mistaken for one this case wrote.
        restart();
        TalApplication::instance()->setSaveToDisk(1);
        kinematicWavePineFork(1);
        basined::SubbasinEditor *editor = openPineFork();
        ASSERT_NE(editor, nullptr);
        basined::ChannelsEditor *channels = openChannels(editor);
        ASSERT_NE(channels, nullptr);
        takeNotices();
        // Snapshot of all three channels, to show the accepted value typed with the refused one
        // did not reach them.
        KinematicWaveChannel before[3];
        for (int ch = 1; ch <= 3; ++ch)
            kinematicWave()->getChannel(ch, before[ch - 1]);
        QorDialog *typed = c.type(*this, channels);
        ASSERT_NE(typed, nullptr);
        // The dialog's object name is kept so it can be looked up again after the presses.
        const std::string name = typed->objectName().toStdString();
        press(typed, c.apply);
        EXPECT_EQ(takeNotices(), std::vector<std::string>{c.message});
        EXPECT_NE(openDialog(name.c_str(), "Pine Fork"), nullptr); // still open
        // The subbasin editor's OK checks the open part editors first: the same refusal stops
        // it before its own description is written, and it stays open with the part editor.
        const std::string description = pineFork()->description();
        // Compared after the refused OK to show the basin file was not rewritten.
        const std::string file = basinFile();
        type(editor, "beSubbasinDescText", "Typed with a refused part");
        press(editor, "beSubbasinOKButton");
        EXPECT_EQ(takeNotices(), std::vector<std::string>{c.message});
        EXPECT_NE(openDialog("beSubbasinDialog", "Pine Fork"), nullptr);
        EXPECT_NE(openDialog(name.c_str(), "Pine Fork"), nullptr);
        EXPECT_EQ(pineFork()->description(), description);
        EXPECT_EQ(basinFile(), file);
        KinematicWaveTransform *kw = kinematicWave();
        for (int ch = 1; ch <= 3; ++ch) {
            KinematicWaveChannel after;
            kw->getChannel(ch, after);
            EXPECT_EQ(after.length.text(), before[ch - 1].length.text()) << ch;
            // Every channel stays undefined: the acceptable value typed beside the refused one was
            // not written.
            EXPECT_EQ(kw->channelDefined(ch), 0) << ch;
        }
        PrecisionNumberArray xs, ys;
        kw->getCrossSection(xs, ys);
        EXPECT_FALSE(xs.at(0).isDefined());
        EXPECT_FALSE(kw->mainChannelN().isDefined());
    }
}

TEST_F(ChannelEditing, TheEditorsFollowTheSubbasinAndNeverWriteThroughAStaleTransform) {
    struct Case {
        const char *what;
        bool pending; // the subbasin's own transform is another kind
        std::function<void(ChannelEditing &, basined::SubbasinEditor *)> happen;
        bool stayOpen;
    };
    // Only the last case, where the pending transform becomes the subbasin's own, keeps the part
    // editors open.
    const Case cases[] = {
        {"the transform replaced", false,
         [](ChannelEditing &f, basined::SubbasinEditor *) { f.pineFork()->setTransformMethod(303); }, false},
        {"the subbasin deleted", false,
         [](ChannelEditing &f, basined::SubbasinEditor *) { f.model()->deleteElement(f.pineFork()); }, false},
        {"the subbasin editor closed over a pending transform", true,
         [](ChannelEditing &, basined::SubbasinEditor *e) { press(e, "beSubbasinCancelButton"); }, false},
        {"the pending transform dropped by another kind applied", true,
         [](ChannelEditing &, basined::SubbasinEditor *e) {
             choose(e, "beSubTransOptionMenu", "beSubbasinTransformSCSMenuItem");
             press(e, "beSubbasinApplyButton");
         },
         false},
        {"the pending transform made the subbasin's own", true,
         [](ChannelEditing &f, basined::SubbasinEditor *e) {
             f.answers().answers = {QStringLiteral("Ok")};
             press(e, "beSubbasinApplyButton");
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        // Non-pending cases give the subbasin its own kinematic-wave transform before the editor
        // opens. Pending cases choose it only in the editor, so the part editors work on the
        // editor's unapplied method.
        if (!c.pending)
            kinematicWavePineFork(1);
        basined::SubbasinEditor *editor = openPineFork();
        ASSERT_NE(editor, nullptr);
        if (c.pending) {
            choose(editor, "beSubTransOptionMenu", "beSubbasinTransformKinWaveMenuItem");
            QAbstractButton *mc =
                qobject_cast<QAbstractButton *>(editor->findItem(QStringLiteral("beSubTransChannelMCButton")));
            ASSERT_NE(mc, nullptr);
            // Muskingum-Cunge routing is needed for openCrossSection's toggle to be enabled.
            mc->setChecked(true);
        }
        basined::ChannelsEditor *channels = openChannels(editor);
        ASSERT_NE(channels, nullptr);
        ASSERT_NE(openCrossSection(channels), nullptr);
        // An unapplied value left in the channels table, which must never be written into a
        // transform the subbasin no longer has.
        typeCell(channels->table(), 0, 1, "777");
        c.happen(*this, editor);
        // Pending events are processed, twice, before the windows are checked, so work posted
        // while the change was handled has run.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        for (const char *name : {"beChannelsDialog", "be8PtCrossSectionDialog"})
            EXPECT_EQ(openDialog(name, "Pine Fork") != nullptr, c.stayOpen) << name;
        if (c.stayOpen) {
            // Refilled from the subbasin's own transform, which the Apply made.
            ASSERT_NE(kinematicWave(), nullptr);
            auto *open = qobject_cast<basined::ChannelsEditor *>(openDialog("beChannelsDialog", "Pine Fork"));
            // 888 landing in channel 1 shows the open editor now writes into the subbasin's own
            // transform.
            typeCell(open->table(), 0, 1, "888");
            press(open, "beChannelsApplyButton");
            KinematicWaveChannel first;
            kinematicWave()->getChannel(1, first);
            EXPECT_EQ(first.length.text(), "888");
        }
    }
}

TEST_F(ChannelEditing, ARenamedSubbasinRenamesItsPartEditors) {
    startCedarCreek();
    kinematicWavePineFork(1);
    basined::SubbasinEditor *editor = openPineFork();
    ASSERT_NE(editor, nullptr);
    basined::ChannelsEditor *channels = openChannels(editor);
    ASSERT_NE(channels, nullptr);
    ASSERT_NE(openCrossSection(channels), nullptr);
    // A return of 0 is taken as a successful rename; the part editors must then be found under the
    // new name.
    ASSERT_EQ(basin()->renameElement(pineFork(), "Pine Creek"), 0);
    for (const char *name : {"beChannelsDialog", "be8PtCrossSectionDialog"})
        EXPECT_NE(openDialog(name, "Pine Creek"), nullptr) << name;
    // The channels window's name field shows the new name too, not only its lookup key.
    EXPECT_EQ(shown(channels, "beChannelNameText"), "Pine Creek");
}

TEST_F(ChannelEditing, RecoveryRatesFilledBeforeTheLossIsChosenReachTheSubbasinOnApply) {
    startCedarCreek();
    basined::SubbasinEditor *editor = openPineFork();
    ASSERT_NE(editor, nullptr);
    choose(editor, "beSubbasinLROptionMenu", "beSubLRDefConstMenuItem");
    // The recovery-rate button enables as soon as the loss is chosen in the editor, before any
    // Apply.
    EXPECT_TRUE(editor->findItem(QStringLiteral("beSubDCRecoveryEditButton"))->isEnabled());
    press(editor, "beSubDCRecoveryEditButton");
    auto *rates = qobject_cast<basined::RecoveryRatesEditor *>(openDialog("beDeficitRecoveryDialog", "Pine Fork"));
    ASSERT_NE(rates, nullptr);
    // Each month has its own table; month 0 is typed at row 0 and month 7 at the row monthRow
    // gives for it.
    typeCell(rates->monthTable(0), 0, 0, "0.12");
    typeCell(rates->monthTable(7), basined::RecoveryRatesEditor::monthRow(7), 0, "0.3");
    press(rates, "beDeficitRecoveryOKButton");
    // 204 is the loss code the subbasin had before; the rates editor's OK kept its values in the
    // editor only.
    EXPECT_EQ(pineFork()->getLossRateType(), 204);
    type(editor, "beSubDCInitDeficitText", "0.5");
    type(editor, "beSubDCMaxDeficitText", "2");
    type(editor, "beSubDCConstLossRateText", "0.1");
    // Queued so the question the Apply asks is answered Ok.
    answerer.answers = {QStringLiteral("Ok")};
    press(editor, "beSubbasinApplyButton");
    auto *loss = dynamic_cast<DeficitConstantLoss *>(pineFork()->lossRate());
    ASSERT_NE(loss, nullptr);
    PrecisionNumberArray stored;
    loss->getRecoveryRates(stored);
    EXPECT_EQ(stored.at(0).text(), "0.12");
    EXPECT_EQ(stored.at(7).text(), "0.3");
    // Month 1 was never typed, so it stays unset rather than zero.
    EXPECT_FALSE(stored.at(1).isDefined());
}

} // namespace
