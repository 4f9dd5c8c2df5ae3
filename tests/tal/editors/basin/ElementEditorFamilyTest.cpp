// Every element editor held to one rule, row by row of a table: a value the model refuses is
// shown with its note and nothing of that apply reaches the model or the basin file; edits
// dropped by a switch to another element are dropped only after the question; edits dropped by
// Cancel leave the model and the file as they were.
#include "BasinEditorsTestSupport.h"

#include "tal/basin/Diversion.h"
#include "tal/basin/Reach.h"
#include "tal/basin/Reservoir.h"
#include "tal/basin/Source.h"
#include "tal/basin/Subbasin.h"
#include "tal/editors/basin/ElementFrame.h"
#include "tal/editors/basin/RatingTableEditor.h"
#include "tal/editors/basin/ReferenceLocations.h"
#include "tal/methods/BoundedRecessionBaseflow.h"
#include "tal/methods/MonthlyConstantBaseflow.h"
#include "tal/methods/SMAGroundwaterBaseflow.h"
#include "tal/methods/SMALoss.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"
#include "tal/routing/LagRouting.h"
#include "tal/routing/ModifiedPulsRouting.h"
#include "tal/routing/MuskingumCunge8PointRouting.h"
#include "tal/routing/MuskingumRouting.h"
#include "tal/widgets/TalOptionMenu.h"

#include <QLineEdit>
#include <QPointer>

#include <algorithm>
#include <cctype>

#include <functional>

using namespace tal;
using basin_test::BasinFixture;

namespace {

class ElementEditorFamily;

struct FamilyRow {
    const char *label;
    std::function<QorDialog *(ElementEditorFamily &)> open;
    // Types a value the model refuses, with other edits the same apply would write.
    std::function<void(QorDialog *)> typeRefused;
    const char *okCommand;
    const char *refusedNote;
    // What the editor's edits would change in the model, as text.
    std::function<std::string(ElementEditorFamily &)> model;
    const char *fileKeeps;   // a line of the basin file that every step leaves
    const char *fileRefused; // the line the refused value would have made
    // An edit the model takes, to be dropped by a switch or by Cancel.
    std::function<void(QorDialog *)> typeEdit;
    // Chooses another element; null for the editors bound to one element.
    std::function<void(QorDialog *)> switchAway;
    const char *switchTitle;
    const char *cancelCommand;
    const char *closeTitle; // the question Cancel asks with edits, "" for none
};

void PrintTo(const FamilyRow &row, std::ostream *os) { *os << row.label; }

void familyTypeCell(TalTable *t, int row, int column, const std::string &text) {
    t->setCell(row, column, text);
    if (TalTableCell *cell = t->talCell(row, column))
        cell->setModified(1);
}

TalTable *familyTable(QorDialog *d, const char *name) {
    return qobject_cast<TalTable *>(d->findItem(QString::fromUtf8(name)));
}

std::string familyValues(PrecisionNumberArray &values) {
    std::string text;
    for (int i = 0; i < values.count(); ++i)
        text += (values.at(i).isDefined() ? values.at(i).text() : std::string("-")) + " ";
    return text;
}

void chooseFrameEntry(QorDialog *d, const std::string &name) {
    auto *frame = qobject_cast<basined::ElementFrameDialog *>(d);
    ASSERT_NE(frame, nullptr);
    const auto &names = frame->elementNames();
    const auto at = std::find(names.begin(), names.end(), name);
    ASSERT_NE(at, names.end()) << name;
    frame->chooseEntry(static_cast<int>(at - names.begin()));
}

void typeFrameName(QorDialog *d, const std::string &name) {
    QLineEdit *line = qobject_cast<basined::ElementFrameDialog *>(d)->nameBox()->lineEdit();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, QString::fromStdString(name));
}

class ElementEditorFamily : public BasinFixture, public ::testing::WithParamInterface<FamilyRow> {
public:
    // What the rows' steps use of the fixture.
    using BasinFixture::basin;
    using BasinFixture::openSetup;
    using BasinFixture::press;
    using BasinFixture::rowOf;
    using BasinFixture::type;
    using ProgramFixture::openDialog;

    // The example with a second element of each switching kind, a source and a diversion, flow
    // ratios on, and subbasins and a reach whose methods have the fields under test; written
    // to the file so that the file holds every value before the editors touch it.
    void startFamily() {
        startCedarCreek();
        BasinManager *b = basin();
        ASSERT_NE(b->addElement("East Junction", 3, 420, 200, 0, 0), nullptr);
        ASSERT_NE(b->addElement("Drain", 5, 620, 200, 0, 0), nullptr);
        ASSERT_NE(b->addElement("Spring", 4, 100, 300, 0, 0), nullptr);
        ASSERT_NE(b->addElement("Well", 4, 120, 300, 0, 0), nullptr);
        ASSERT_NE(b->addElement("Upper Pond", 8, 520, 300, 0, 0), nullptr);
        auto *race = static_cast<Diversion *>(b->addElement("Mill Race", 6, 300, 300, 0, 0));
        ASSERT_NE(race, nullptr);
        ASSERT_NE(b->addElement("Weir", 6, 320, 300, 0, 0), nullptr);
        PrecisionNumberArray in, out;
        const double inflows[] = {0, 100, 250}, diverted[] = {0, 20, 60};
        for (int i = 0; i < 3; ++i) {
            in.at(i) = PrecisionNumber(inflows[i], 0);
            out.at(i) = PrecisionNumber(diverted[i], 0);
        }
        race->setDiversionTable(in, out);
        b->setEnableFlowRatio(1);
        static_cast<Source *>(b->getElement("Spring"))->setFlowRatio("0.8");
        auto *well = static_cast<Source *>(b->getElement("Well"));
        well->setMethod(1);
        well->setConstantValue("5");
        well->setArea("2.5");

        Subbasin *mill = subbasin("Mill Run");
        mill->setLossRateMethod(208);
        mill->setBaseflowMethod(404);
        auto *gw = static_cast<SMAGroundwaterBaseflow *>(mill->baseflow());
        auto *layer = static_cast<SMALinearReservoir *>(gw->layerTransformOrCreate(1, SMALinearReservoir::kKind));
        layer->setStorageCoefficient("12");
        layer->setNumberOfReservoirs("3");
        Subbasin *shore = subbasin("Lake Shore");
        shore->setLossRateMethod(208);
        static_cast<SMALoss *>(shore->lossRate())->setInitialCanopyStorage("40");
        Subbasin *upper = subbasin("Upper Cedar");
        upper->setBaseflowMethod(405);
        auto *bounded = static_cast<BoundedRecessionBaseflow *>(upper->baseflow());
        bounded->setInitialFlow("20");
        bounded->setRecessionFactor("0.85");
        PrecisionNumberArray limits;
        for (int m = 0; m < 12; ++m)
            limits.at(m) = PrecisionNumber(50.0, 0);
        bounded->setMonthlyLimits(limits);
        Subbasin *pine = subbasin("Pine Fork");
        pine->setBaseflowMethod(403);
        PrecisionNumberArray flows;
        for (int m = 0; m < 12; ++m)
            flows.at(m) = PrecisionNumber(3.0 + m, 0);
        static_cast<MonthlyConstantBaseflow *>(pine->baseflow())->setMonthlyFlows(flows);
        auto *lagReach = static_cast<Reach *>(b->addElement("Lag Reach", 2, 250, 200, 0, 0));
        ASSERT_NE(lagReach, nullptr);
        static_cast<LagRouting *>(lagReach->setRoutingMethod(kRouteLag))->setLag("90");
        auto *sectionReach = static_cast<Reach *>(b->addElement("Section Reach", 2, 260, 210, 0, 0));
        ASSERT_NE(sectionReach, nullptr);
        auto *section = static_cast<MuskingumCunge8PointRouting *>(
            sectionReach->setRoutingMethod(kRouteMuskingumCunge8Point));
        PrecisionNumberArray stations, elevations;
        for (int p = 0; p < 8; ++p) {
            stations.at(p) = PrecisionNumber(10.0 * p, 0);
            elevations.at(p) = PrecisionNumber(p < 4 ? 8.0 - 2 * p : 2.0 * p - 6, 0);
        }
        section->setCrossSection(stations, elevations);
        // Every element flows somewhere, so that the saves have nothing to say.
        for (const char *name :
             {"East Junction", "Spring", "Well", "Upper Pond", "Mill Race", "Weir", "Lag Reach", "Section Reach"})
            b->getElement(name)->connectDownstream(b->getElement("Outlet"));
        ASSERT_EQ(currentProject()->saveBasinModel(), 0);
    }
    Subbasin *subbasin(const std::string &name) const { return dynamic_cast<Subbasin *>(basin()->getElement(name)); }
    std::string savedFile() {
        currentProject()->saveBasinModel();
        return basinFile();
    }
    QorDialog *editorOf(const std::string &element, const char *dialog, const char *key = " ") {
        return openEditor(element, dialog, key);
    }
};

const FamilyRow kFamilyRows[] = {
    {"Junction",
     [](ElementEditorFamily &f) { return f.editorOf("Forks Junction", "beJunctionDialog"); },
     [](QorDialog *d) {
         ElementEditorFamily::type(d, "be_JuncDescText", "Typed with the refusal");
         typeFrameName(d, "Outlet");
     },
     "be_JuncOKButton", "Component name is already used:  Outlet",
     [](ElementEditorFamily &f) {
         HydrologicElement *e = f.basin()->getElement("Forks Junction");
         return e ? e->name() + "|" + e->description() : std::string("gone");
     },
     "Junction: Forks Junction", "Typed with the refusal",
     [](QorDialog *d) { ElementEditorFamily::type(d, "be_JuncDescText", "Dropped"); },
     [](QorDialog *d) { chooseFrameEntry(d, "East Junction"); }, "Junction", "be_JuncCancelButton", ""},
    {"Sink",
     [](ElementEditorFamily &f) { return f.editorOf("Outlet", "beSinkDialog"); },
     [](QorDialog *d) {
         ElementEditorFamily::type(d, "be_SinkDescText", "Typed with the refusal");
         typeFrameName(d, "forks junction"); // names compare without case
     },
     "be_SinkOKButton", "Component name is already used:  forks junction",
     [](ElementEditorFamily &f) {
         HydrologicElement *e = f.basin()->getElement("Outlet");
         return e ? e->name() + "|" + e->description() : std::string("gone");
     },
     "Sink: Outlet", "Typed with the refusal",
     [](QorDialog *d) { ElementEditorFamily::type(d, "be_SinkDescText", "Dropped"); },
     [](QorDialog *d) { chooseFrameEntry(d, "Drain"); }, "Sink", "be_SinkCancelButton", ""},
    {"Source",
     [](ElementEditorFamily &f) { return f.editorOf("Spring", "beSourceDialog"); },
     [](QorDialog *d) {
         ElementEditorFamily::type(d, "be_SRDescText", "Typed with the refusal");
         ElementEditorFamily::type(d, "be_FlowRatioTxt", "abc");
     },
     "be_SROKButton", "Invalid value for Flow Ratio",
     [](ElementEditorFamily &f) {
         auto *s = static_cast<Source *>(f.basin()->getElement("Spring"));
         return s->description() + "|" + s->flowRatio().text();
     },
     "     Flow Ratio: 0.8", "Typed with the refusal",
     [](QorDialog *d) { ElementEditorFamily::type(d, "be_SRDescText", "Dropped"); },
     [](QorDialog *d) { chooseFrameEntry(d, "Well"); }, "Source", "be_SRCancelButton", ""},
    {"Source constant discharge",
     [](ElementEditorFamily &f) { return f.editorOf("Well", "beSourceDialog"); },
     [](QorDialog *d) {
         ElementEditorFamily::type(d, "be_SRDescText", "Typed with the refusal");
         ElementEditorFamily::type(d, "be_SRAreaText", "3");
         ElementEditorFamily::type(d, "be_SRConstantDischargeText", "lots");
     },
     "be_SROKButton", "Invalid value for Constant Discharge",
     [](ElementEditorFamily &f) {
         auto *s = static_cast<Source *>(f.basin()->getElement("Well"));
         return s->description() + "|" + s->area().text() + "|" + s->constantValue().text();
     },
     "     Constant Value: 5", "Typed with the refusal",
     [](QorDialog *d) { ElementEditorFamily::type(d, "be_SRConstantDischargeText", "7"); },
     [](QorDialog *d) { chooseFrameEntry(d, "Spring"); }, "Source", "be_SRCancelButton", ""},
    {"Source area",
     [](ElementEditorFamily &f) { return f.editorOf("Well", "beSourceDialog"); },
     [](QorDialog *d) {
         ElementEditorFamily::type(d, "be_SRConstantDischargeText", "6");
         ElementEditorFamily::type(d, "be_SRAreaText", "0"); // below the smallest area
     },
     "be_SROKButton", "Invalid value for Source Area",
     [](ElementEditorFamily &f) {
         auto *s = static_cast<Source *>(f.basin()->getElement("Well"));
         return s->area().text() + "|" + s->constantValue().text();
     },
     "     Constant Value: 5", "Constant Value: 6",
     [](QorDialog *d) { ElementEditorFamily::type(d, "be_SRAreaText", "4"); },
     [](QorDialog *d) { chooseFrameEntry(d, "Spring"); }, "Source", "be_SRCancelButton", ""},
    {"Diversion",
     [](ElementEditorFamily &f) { return f.editorOf("Mill Race", "bmDiversionDialog"); },
     [](QorDialog *d) {
         ElementEditorFamily::type(d, "bm_diversionDescriptionText", "Typed with the refusal");
         familyTypeCell(familyTable(d, "bm_diversionTable"), 2, 0, "50"); // below 100
     },
     "bm_diversionOKButton", "Inflow values not ascending. Check and re-enter in ascending order.",
     [](ElementEditorFamily &f) {
         auto *d = static_cast<Diversion *>(f.basin()->getElement("Mill Race"));
         PrecisionNumberArray in, out;
         d->getDiversionTable(in, out);
         return d->description() + "|" + familyValues(in) + "|" + familyValues(out);
     },
     "Diversion: Mill Race", "Typed with the refusal",
     [](QorDialog *d) { familyTypeCell(familyTable(d, "bm_diversionTable"), 3, 0, "400"); },
     [](QorDialog *d) { chooseFrameEntry(d, "Weir"); }, "Diversion", "bm_diversionCancelButton", ""},
    {"Reservoir",
     [](ElementEditorFamily &f) { return f.editorOf("Cedar Lake", "beReservoirRouteDialog"); },
     [](QorDialog *d) {
         ElementEditorFamily::type(d, "be_resRouteResDescText", "Typed with the refusal");
         TalTable *t = familyTable(d, "be_resRouteInitialOptsTable");
         familyTypeCell(t, 0, 0, "10");
         familyTypeCell(t, 1, 0, "5");
     },
     "be_resRouteOKButton", "Storage values not ascending. Check and re-enter in ascending order.",
     [](ElementEditorFamily &f) {
         auto *r = static_cast<Reservoir *>(f.basin()->getElement("Cedar Lake"));
         PrecisionNumberArray storages;
         r->getStorages(storages);
         return r->description() + "|" + familyValues(storages);
     },
     "Storage-Outflow Table: Cedar Lake Outlet", "Typed with the refusal",
     [](QorDialog *d) { familyTypeCell(familyTable(d, "be_resRouteInitialOptsTable"), 0, 0, "0.5"); },
     [](QorDialog *d) { chooseFrameEntry(d, "Upper Pond"); }, "Reservoir", "be_resRouteCancelButton", ""},
    {"Rating table",
     [](ElementEditorFamily &) -> QorDialog * { return basined::openRatingTableEditor("Forks Junction"); },
     [](QorDialog *d) {
         TalTable *t = familyTable(d, "be_ratingTable_Table");
         const char *stages[] = {"0", "2", "1"};
         for (int r = 0; r < 3; ++r) {
             familyTypeCell(t, r, 0, stages[r]);
             familyTypeCell(t, r, 1, std::to_string(10 * (r + 1)));
         }
     },
     "be_ratingTableOKButton", "Stage values not ascending. Check and re-enter in ascending order.",
     [](ElementEditorFamily &f) {
         PrecisionNumberArray s, q;
         const int n = f.basin()->getElement("Forks Junction")->getRatingTable(s, q);
         return std::to_string(n) + "|" + familyValues(s) + "|" + familyValues(q);
     },
     "Junction: Forks Junction", "Rating",
     [](QorDialog *d) {
         TalTable *t = familyTable(d, "be_ratingTable_Table");
         familyTypeCell(t, 0, 0, "1");
         familyTypeCell(t, 0, 1, "10");
     },
     [](QorDialog *d) { qobject_cast<basined::RatingTableEditor *>(d)->chooseElement("Outlet"); },
     "Rating Table", "be_ratingTableCancelButton", ""},
    {"Subbasin linear reservoir",
     [](ElementEditorFamily &f) { return f.editorOf("Mill Run", "beSubbasinDialog", "Mill Run"); },
     [](QorDialog *d) {
         ElementEditorFamily::type(d, "beSubbasinDescText", "Typed with the refusal");
         ElementEditorFamily::type(d, "beSubBFStorCoef1_Text", "20000"); // above 10000 hours
     },
     "beSubbasinOKButton", "Invalid value for Storage Coefficient",
     [](ElementEditorFamily &f) {
         Subbasin *sb = f.subbasin("Mill Run");
         auto *gw = static_cast<SMAGroundwaterBaseflow *>(sb->baseflow());
         auto *layer = static_cast<SMALinearReservoir *>(gw->layerTransform(1));
         return sb->description() + "|" + layer->storageCoefficient().text() + "|" +
                layer->numberOfReservoirs().text();
     },
     "     Groundwater Storage Coefficient: 12", "Groundwater Storage Coefficient: 20000",
     [](QorDialog *d) { ElementEditorFamily::type(d, "beSubBFNumRes1_Text", "4"); }, nullptr, "",
     "beSubbasinCancelButton", ""},
    {"Subbasin initial storage",
     [](ElementEditorFamily &f) { return f.editorOf("Lake Shore", "beSubbasinDialog", "Lake Shore"); },
     [](QorDialog *d) {
         ElementEditorFamily::type(d, "beSubbasinDescText", "Typed with the refusal");
         familyTypeCell(familyTable(d, "lrSmaInitialStorageTable"), 2, 0, "60");
         familyTypeCell(familyTable(d, "lrSmaInitialStorageTable"), 0, 0, "150"); // above 100 %
     },
     "beSubbasinOKButton", "Invalid value for Initial Storage",
     [](ElementEditorFamily &f) {
         Subbasin *sb = f.subbasin("Lake Shore");
         auto *sma = static_cast<SMALoss *>(sb->lossRate());
         return sb->description() + "|" + sma->initialCanopyStorage().text() + "|" + sma->initialSoilStorage().text();
     },
     "     Initial Canopy Storage Percent: 40", "Initial Canopy Storage Percent: 150",
     [](QorDialog *d) { familyTypeCell(familyTable(d, "lrSmaInitialStorageTable"), 2, 0, "70"); }, nullptr, "",
     "beSubbasinCancelButton", ""},
    {"Subbasin bounded recession",
     [](ElementEditorFamily &f) { return f.editorOf("Upper Cedar", "beSubbasinDialog", "Upper Cedar"); },
     [](QorDialog *d) {
         ElementEditorFamily::type(d, "beSubbasinBRRecessionText", "0.7");
         familyTypeCell(familyTable(d, "beSubbasinBRRecessionTable"), 3, 1, "-5"); // below 0
     },
     "beSubbasinOKButton", "Invalid value for Maximum Baseflow",
     [](ElementEditorFamily &f) {
         auto *bounded = static_cast<BoundedRecessionBaseflow *>(f.subbasin("Upper Cedar")->baseflow());
         PrecisionNumberArray limits;
         bounded->getMonthlyLimits(limits);
         return bounded->recessionFactor().text() + "|" + bounded->initialFlow().text() + "|" + familyValues(limits);
     },
     "     Recession Factor: 0.85", "Monthly limit: -5",
     [](QorDialog *d) { ElementEditorFamily::type(d, "beSubbasinBRInitialBaseflowText", "25"); }, nullptr, "",
     "beSubbasinCancelButton", ""},
    {"Subbasin constant monthly",
     [](ElementEditorFamily &f) { return f.editorOf("Pine Fork", "beSubbasinDialog", "Pine Fork"); },
     [](QorDialog *d) {
         familyTypeCell(familyTable(d, "beConstMonthlyTable1"), 0, 0, "4.5");
         familyTypeCell(familyTable(d, "beConstMonthlyTable2"), 2, 0, "none"); // September
     },
     "beSubbasinOKButton", "Invalid value for Constant Baseflow",
     [](ElementEditorFamily &f) {
         PrecisionNumberArray flows;
         static_cast<MonthlyConstantBaseflow *>(f.subbasin("Pine Fork")->baseflow())->getMonthlyFlows(flows);
         return familyValues(flows);
     },
     "     Monthly rate: 11", "Monthly rate: 4.5",
     [](QorDialog *d) { familyTypeCell(familyTable(d, "beConstMonthlyTable2"), 2, 0, "12"); }, nullptr, "",
     "beSubbasinCancelButton", ""},
    {"Reach Muskingum",
     [](ElementEditorFamily &f) { return f.editorOf("Cedar Reach", "beRoutingReachDialog", "Cedar Reach"); },
     [](QorDialog *d) {
         ElementEditorFamily::type(d, "be_RRDescText", "Typed with the refusal");
         ElementEditorFamily::type(d, "beRRMuskXText", "0.3");
         ElementEditorFamily::type(d, "beRRMuskKText", "two");
     },
     "be_RROKButton", "Invalid value for Muskingum K",
     [](ElementEditorFamily &f) {
         Reach *r = static_cast<Reach *>(f.basin()->getElement("Cedar Reach"));
         auto *m = static_cast<MuskingumRouting *>(r->routingMethod());
         return r->description() + "|" + m->k().text() + "|" + m->x().text();
     },
     "     Muskingum K: 2", "Typed with the refusal",
     [](QorDialog *d) { ElementEditorFamily::type(d, "beRRMuskKText", "3"); }, nullptr, "", "be_RRCancelButton", ""},
    {"Reach lag in hours",
     [](ElementEditorFamily &f) { return f.editorOf("Lag Reach", "beRoutingReachDialog", "Lag Reach"); },
     [](QorDialog *d) {
         auto *units = qobject_cast<TalControlOptionMenu *>(d->findItem(QStringLiteral("bmLagIntervalOptionMenu")));
         units->selectName("bmLagHoursInterval");
         emit units->activated(units->currentIndex());
         // 600 hours are 36000 minutes, above the 30000 a lag may have.
         ElementEditorFamily::type(d, "beRRLagText", "600");
     },
     "be_RROKButton", "Invalid value for Lag",
     [](ElementEditorFamily &f) {
         Reach *r = static_cast<Reach *>(f.basin()->getElement("Lag Reach"));
         return static_cast<LagRouting *>(r->routingMethod())->lag().text();
     },
     "Reach: Lag Reach", "36000",
     [](QorDialog *d) { ElementEditorFamily::type(d, "beRRLagText", "45"); }, nullptr, "", "be_RRCancelButton", ""},
    {"Reach cross section",
     [](ElementEditorFamily &f) { return f.editorOf("Section Reach", "beRoutingReachDialog", "Section Reach"); },
     [](QorDialog *d) {
         ElementEditorFamily::type(d, "be_RRDescText", "Typed with the refusal");
         TalTable *t = familyTable(d, "beRRMuskCunge8XSectTable");
         familyTypeCell(t, 1, 1, "3.5");
         familyTypeCell(t, 2, 0, "2O");   // a letter O for a zero
     },
     "be_RROKButton", "Invalid value for Station",
     [](ElementEditorFamily &f) {
         Reach *r = static_cast<Reach *>(f.basin()->getElement("Section Reach"));
         PrecisionNumberArray stations, elevations;
         static_cast<MuskingumCunge8PointRouting *>(r->routingMethod())->getCrossSection(stations, elevations);
         return r->description() + "|" + familyValues(stations) + "|" + familyValues(elevations);
     },
     "Reach: Section Reach", "Typed with the refusal",
     [](QorDialog *d) { familyTypeCell(familyTable(d, "beRRMuskCunge8XSectTable"), 2, 0, "25"); }, nullptr, "",
     "be_RRCancelButton", ""},
    {"Reference locations",
     [](ElementEditorFamily &f) -> QorDialog * {
         basined::BasinSetupDialog *setup = f.openSetup();
         ElementEditorFamily::press(setup, "bm_mmDEdFlows");
         return f.openDialog("bmRefLocationsDialog");
     },
     [](QorDialog *d) {
         TalTable *t = familyTable(d, "bmEditTable");
         familyTypeCell(t, ElementEditorFamily::rowOf(t, "Cedar Reach"), 2, "394530");
         familyTypeCell(t, ElementEditorFamily::rowOf(t, "Outlet"), 4, "-5");
     },
     "bm_editOKButton", "Invalid value for Reference Discharge",
     [](ElementEditorFamily &f) {
         HydrologicElement *reach = f.basin()->getElement("Cedar Reach");
         HydrologicElement *outlet = f.basin()->getElement("Outlet");
         return std::to_string(reach->latitude().packed()) + "|" + outlet->referenceFlow().text();
     },
     "Sink: Outlet", "Latitude:  394530",
     [](QorDialog *d) {
         TalTable *t = familyTable(d, "bmEditTable");
         familyTypeCell(t, ElementEditorFamily::rowOf(t, "Outlet"), 4, "75");
     },
     nullptr, "", "bm_editCancelButton", "Reference Locations / Flows"},
};

TEST_P(ElementEditorFamily, ARefusalWritesNothingAndEditsAreDroppedOnlyAsTheUserSays) {
    const FamilyRow &row = GetParam();
    startFamily();
    const std::string before = row.model(*this);
    const std::string fileBefore = basinFile();
    ASSERT_NE(fileBefore.find(row.fileKeeps), std::string::npos) << row.fileKeeps;

    // A refused value: its note, the editor open, nothing of the apply in the model or file.
    QPointer<QorDialog> editor = row.open(*this);
    ASSERT_NE(editor, nullptr);
    takeNotices();
    row.typeRefused(editor);
    press(editor, row.okCommand);
    EXPECT_EQ(takeNotices(), std::vector<std::string>{row.refusedNote});
    ASSERT_TRUE(editor && editor->isOpen());
    EXPECT_EQ(row.model(*this), before);
    std::string file = savedFile();
    EXPECT_NE(file.find(row.fileKeeps), std::string::npos);
    EXPECT_EQ(file.find(row.fileRefused), std::string::npos);

    // Cancel with the edits: they are dropped, after the question where the editor asks one.
    answerer.asked.clear();
    answerer.answers = {QStringLiteral("Cancel")};
    press(editor, row.cancelCommand);
    QCoreApplication::processEvents();
    EXPECT_TRUE(!editor || !editor->isOpen());
    ASSERT_EQ(answerer.asked.size(), std::string(row.closeTitle).empty() ? 0u : 1u);
    if (!answerer.asked.empty()) {
        EXPECT_EQ(answerer.asked[0].title.toStdString(), row.closeTitle);
    }
    EXPECT_EQ(row.model(*this), before);

    // An edit the model would take, then a switch to another element declined at the question
    // (or, for the editors bound to one element, Cancel): asked, dropped, nothing written.
    editor = row.open(*this);
    ASSERT_NE(editor, nullptr);
    row.typeEdit(editor);
    answerer.asked.clear();
    answerer.answers = {QStringLiteral("Cancel")};
    if (row.switchAway) {
        row.switchAway(editor);
        ASSERT_EQ(answerer.asked.size(), 1u);
        EXPECT_EQ(answerer.asked[0].title.toStdString(), row.switchTitle);
    } else {
        press(editor, row.cancelCommand);
    }
    EXPECT_EQ(row.model(*this), before);
    file = savedFile();
    EXPECT_NE(file.find(row.fileKeeps), std::string::npos);
    EXPECT_EQ(takeNotices(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Editors, ElementEditorFamily, ::testing::ValuesIn(kFamilyRows),
                         [](const ::testing::TestParamInfo<FamilyRow> &info) {
                             std::string name;
                             for (const char *c = info.param.label; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

} // namespace

namespace {

// The element an editor shows.
std::string shownElementOf(QorDialog *d) {
    if (auto *frame = qobject_cast<basined::ElementFrameDialog *>(d))
        return frame->currentName();
    if (auto *rating = qobject_cast<basined::RatingTableEditor *>(d))
        return rating->currentName();
    return {};
}

using EditorSwitch = ElementEditorFamily;

// "Ok" to the question of a switch applies first: a refused value keeps the editor on its
// element with what was typed, and only an accepted apply moves it on.
TEST_F(EditorSwitch, ARefusedApplyKeepsTheEditorOnItsElementWithItsEdits) {
    startFamily();
    for (const FamilyRow &row : kFamilyRows) {
        if (!row.switchAway)
            continue;
        const std::string before = row.model(*this);
        QPointer<QorDialog> editor = row.open(*this);
        ASSERT_NE(editor, nullptr) << row.label;
        const std::string element = shownElementOf(editor);
        row.typeRefused(editor);
        takeNotices();
        answerer.asked.clear();
        answerer.answers = {QStringLiteral("Ok")};
        row.switchAway(editor);
        EXPECT_EQ(answerer.asked.size(), 1u) << row.label;
        EXPECT_EQ(takeNotices(), std::vector<std::string>{row.refusedNote}) << row.label;
        EXPECT_EQ(shownElementOf(editor), element) << row.label;
        EXPECT_TRUE(editor->isModified()) << row.label;
        EXPECT_EQ(row.model(*this), before) << row.label;
        answerer.answers = {QStringLiteral("Cancel")};
        press(editor, row.cancelCommand);
        QCoreApplication::processEvents();
    }
    // An accepted table is written before the editor moves on.
    QorDialog *diversions = editorOf("Mill Race", "bmDiversionDialog");
    ASSERT_NE(diversions, nullptr);
    familyTypeCell(familyTable(diversions, "bm_diversionTable"), 3, 0, "400");
    answerer.answers = {QStringLiteral("Ok")};
    chooseFrameEntry(diversions, "Weir");
    EXPECT_EQ(shownElementOf(diversions), "Weir");
    PrecisionNumberArray in, out;
    ASSERT_EQ(static_cast<Diversion *>(basin()->getElement("Mill Race"))->getDiversionTable(in, out), 4);
    EXPECT_EQ(in.at(3).text(), "400");
}

} // namespace

namespace {

using CurveTableTexts = ElementEditorFamily;

// A cell of a curve table whose text is no number would be stored as no value: the apply is
// refused with the column's note, the cell selected, and nothing written.
TEST_F(CurveTableTexts, ATextThatIsNoNumberRefusesTheApply) {
    startFamily();
    static_cast<Reach *>(basin()->getElement("Lag Reach"))->setRoutingMethod(kRouteModifiedPuls);
    struct Case {
        const char *label;
        std::function<QorDialog *(ElementEditorFamily &)> open;
        const char *table;
        int column;
        const char *okCommand;
        const char *note;
        std::function<std::string(ElementEditorFamily &)> model;
    };
    auto rowModel = [](const char *label) {
        for (const FamilyRow &row : kFamilyRows)
            if (std::string(row.label) == label)
                return row.model;
        return std::function<std::string(ElementEditorFamily &)>();
    };
    const Case cases[] = {
        {"diversion", [](ElementEditorFamily &f) { return f.editorOf("Mill Race", "bmDiversionDialog"); },
         "bm_diversionTable", 1, "bm_diversionOKButton", "Invalid value for Diverted flow", rowModel("Diversion")},
        {"reservoir", [](ElementEditorFamily &f) { return f.editorOf("Cedar Lake", "beReservoirRouteDialog"); },
         "be_resRouteInitialOptsTable", 0, "be_resRouteOKButton", "Invalid value for Storage", rowModel("Reservoir")},
        {"rating table",
         [](ElementEditorFamily &) -> QorDialog * { return basined::openRatingTableEditor("Forks Junction"); },
         "be_ratingTable_Table", 1, "be_ratingTableOKButton", "Invalid value for Discharge", rowModel("Rating table")},
        {"storage-outflow",
         [](ElementEditorFamily &f) { return f.editorOf("Lag Reach", "beRoutingReachDialog", "Lag Reach"); },
         "beRRModPulsTable", 0, "be_RROKButton", "Invalid value for Storage",
         [](ElementEditorFamily &f) {
             auto *puls = static_cast<ModifiedPulsRouting *>(
                 static_cast<Reach *>(f.basin()->getElement("Lag Reach"))->routingMethod());
             PrecisionNumberArray s, o;
             puls->getStorageOutflowTable(s, o);
             return familyValues(s) + "|" + familyValues(o);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(c.model);
        const std::string before = c.model(*this);
        QPointer<QorDialog> editor = c.open(*this);
        ASSERT_NE(editor, nullptr);
        TalTable *t = familyTable(editor, c.table);
        ASSERT_NE(t, nullptr);
        // A first row that would pass the ascending check as 0.
        familyTypeCell(t, 0, 1 - c.column, "0");
        familyTypeCell(t, 0, c.column, "1O");
        takeNotices();
        press(editor, c.okCommand);
        EXPECT_EQ(takeNotices(), std::vector<std::string>{c.note});
        ASSERT_TRUE(editor && editor->isOpen());
        int row = -1, column = -1;
        ASSERT_TRUE(t->firstSelectedCell(&row, &column));
        EXPECT_EQ(row, 0);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(c.model(*this), before);
        editor->close();
        QCoreApplication::processEvents();
    }
}

} // namespace
