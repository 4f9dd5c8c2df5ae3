// Element base, locations and observers: names, angles, flags, notices and their order.
#include "BasinTestSupport.h"

#include "tal/basin/Junction.h"
#include "tal/basin/Source.h"
#include "tal/core/KeywordBlock.h"

#include <sstream>

using namespace tal;
using namespace basintest;

namespace {

// Keeps every notice as one line of text.
class Recorder : public GenElementObserver {
public:
    // Tests the element base through Junction and Source: names, latitude and longitude text,
    // schematic locations, dirty and computed flags, copies, basin-file lines and observers.
    // Recorder turns each observer callback it receives into one log line, so tests can compare
    // notices and their order. Observers attach to an element when constructed and are told when
    // it is destroyed. Element::stopRequested is static, so a test that sets it must reset it.
    explicit Recorder(Element *e) : GenElementObserver(e) {}
    void nameChanged(const std::string &n) override {
        // The element's name is logged at notice time, so the log shows whether observers hear
        // before or after the rename.
        log.push_back("name " + n + " while " + element()->name());
    }
    void descriptionChanged(const std::string &d) override { log.push_back("description " + d); }
    void locationChanged(const SchematicLocation &) override { log.push_back("location"); }
    void latLongChanged(const DmsAngle &, const DmsAngle &) override { log.push_back("latlong"); }
    void computedChanged(int flag) override { log.push_back("computed " + std::to_string(flag)); }
    void computeFinished(int ok) override { log.push_back("finished " + std::to_string(ok)); }
    void elementDestroyed() override { log.push_back("destroyed"); }
    std::vector<std::string> log;
};

class ElementTest : public BasinTest {};

TEST_F(ElementTest, RenameTellsObserversBeforeTheNameChangesAndMarksDirty) {
    Junction j("Junction-1", 0, 0, 0, 0);
    // Both flags are cleared first so the test can see which calls set them again.
    j.setModelDirty(0);
    j.setComputeDirty(0);
    Recorder first(&j), second(&j);
    // Setting the name it already has sends no notice and leaves the element clean.
    EXPECT_EQ(j.setName("Junction-1"), 0);
    EXPECT_TRUE(first.log.empty());
    EXPECT_EQ(j.isModelDirty(), 0);

    EXPECT_EQ(j.setName("Outlet"), 0);
    ASSERT_EQ(first.log.size(), 1u);
    // Every observer is told the new name while the element still has the old one.
    EXPECT_EQ(first.log[0], "name Outlet while Junction-1");
    EXPECT_EQ(second.log, first.log);
    EXPECT_EQ(j.name(), "Outlet");
    EXPECT_EQ(j.isModelDirty(), 1);
    EXPECT_EQ(j.isComputeDirty(), 1);
    EXPECT_TRUE(sink_->notices().empty());
}

TEST_F(ElementTest, NameLengthsAndSeparators) {
    struct Case {
        std::string name;
        int result;
        bool warned;
    };
    // Up to 20 characters is accepted quietly; 21 to 62 is accepted with a warning; 63 is refused.
    // A slash and an empty name are refused too, and a refused name leaves "J" in place.
    const Case cases[] = {
        {std::string(20, 'a'), 0, false},
        {std::string(21, 'b'), 0, true},
        {std::string(62, 'c'), 0, true},
        {std::string(63, 'd'), -1, false},
        {"Upper/Lower", -1, false},
        {"", -1, false},
    };
    for (const Case &c : cases) {
        Junction j("J", 0, 0, 0, 0);
        RecordingMessageSink sink;
        EXPECT_EQ(j.setName(c.name), c.result) << c.name;
        EXPECT_EQ(j.name(), c.result == 0 ? c.name : "J");
        bool warned = false, refused = false;
        for (const auto &n : sink.notices()) {
            // The warning is matched on its exact text; a refusal is any notice of error severity.
            warned |= n.text == "Element name, " + c.name + ", exceeds 20 characters.";
            refused |= n.severity == kSeverityError;
        }
        EXPECT_EQ(warned, c.warned) << c.name;
        EXPECT_EQ(refused, c.result != 0) << c.name;
    }
}

TEST_F(ElementTest, LatitudeTextsAsAtoiWithoutItsOverflow) {
    Junction j("J", 0, 0, 0, 0);
    Recorder r(&j);
    // A negative latitude text is refused, sends no notice and leaves the latitude undefined.
    EXPECT_EQ(j.setLatitudeText("-1"), -1);
    EXPECT_FALSE(j.latitude().isDefined());
    EXPECT_TRUE(r.log.empty());

    // Non-numeric text reads as zero, as atoi would read it.
    EXPECT_EQ(j.setLatitudeText("abc"), 0);
    EXPECT_EQ(j.latitude().degreesPart(), 0);
    EXPECT_EQ(j.latitude().minutesPart(), 0);
    EXPECT_EQ(j.latitude().secondsPart(), 0);

    // Leading blanks are skipped and trailing letters ignored; the packed value reads as degrees,
    // minutes and seconds, 38 45 12.
    EXPECT_EQ(j.setLatitudeText("  384512xyz"), 0);
    EXPECT_EQ(j.latitude().packed(), 384512);
    EXPECT_EQ(j.latitude().degreesPart(), 38);
    EXPECT_EQ(j.latitude().minutesPart(), 45);
    EXPECT_EQ(j.latitude().secondsPart(), 12);

    // Beyond an int: refused, where atoi would have no defined answer.
    EXPECT_EQ(j.setLongitudeText("99999999999999999999"), -1);
    EXPECT_FALSE(j.longitude().isDefined());
    // The int minimum is still accepted for a longitude.
    EXPECT_EQ(j.setLongitudeText("-2147483648"), 0);

    r.log.clear();
    // A negative minutes part is refused, with no notice, and the earlier value is kept.
    EXPECT_EQ(j.setLatitude(10, -5, 0), -1);
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(j.latitude().packed(), 384512);
}

TEST_F(ElementTest, CopiesAreDirtyWithoutObserversAndKeepTheComputedFlag) {
    Junction j("J", 1, 2, 3, 4);
    j.setDescription("joins");
    j.setComputed(1);
    j.setModelDirty(0);
    j.setComputeDirty(0);
    Recorder r(&j);
    Junction copy(j);
    // A copy keeps the computed flag but is marked dirty both ways, and it starts with no
    // observers.
    EXPECT_EQ(copy.isComputed(), 1);
    EXPECT_EQ(copy.isComputeDirty(), 1);
    EXPECT_EQ(copy.isModelDirty(), 1);
    EXPECT_EQ(copy.observerCount(), 0);
    EXPECT_EQ(copy.description(), "joins");
    EXPECT_EQ(copy.location().fromCanvasY(), 4);
    // The copy's location tells the copy, not the original.
    copy.location().setCanvasXY(9, 9);
    EXPECT_TRUE(r.log.empty());
}

TEST_F(ElementTest, DestroyedElementTellsItsObservers) {
    auto j = std::make_unique<Junction>("J", 0, 0, 0, 0);
    Recorder r(j.get());
    auto plain = j->createObserver();
    // Destroying the element detaches every observer: the element pointer becomes null, the kind
    // becomes 0, and Recorder's last line is "destroyed".
    j.reset();
    EXPECT_EQ(r.element(), nullptr);
    EXPECT_EQ(r.elementKind(), 0);
    ASSERT_FALSE(r.log.empty());
    EXPECT_EQ(r.log.back(), "destroyed");
    EXPECT_EQ(plain->element(), nullptr);
    // The observers' own destruction must not touch the element any more (checked by ASan).
}

TEST_F(ElementTest, ObserverDeletedDuringANoticeIsNotCalledAgain) {
    Junction j("J", 0, 0, 0, 0);
    std::unique_ptr<Recorder> later;
    struct Killer : ElementObserver {
        Killer(Element *e, std::unique_ptr<Recorder> &v) : ElementObserver(e), victim(v) {}
        void computedChanged(int) override { victim.reset(); }
        std::unique_ptr<Recorder> &victim;
    } killer(&j, later);
    later = std::make_unique<Recorder>(&j);
    // The recorder is deleted from inside killer's notice. The element must not call it afterwards
    // and must drop it, leaving one observer.
    j.setComputed(1);
    EXPECT_EQ(later, nullptr);
    EXPECT_EQ(j.observerCount(), 1);
}

TEST_F(ElementTest, StopRequestNotesEachTime) {
    EXPECT_EQ(Element::stopRequested(), 0);
    Element::setStopRequested(1);
    // Each query after a stop request returns -1 and lists the message again, so two queries give
    // two listings.
    EXPECT_EQ(Element::stopRequested(), -1);
    EXPECT_EQ(Element::stopRequested(), -1);
    EXPECT_EQ(listedCount("Compute stopped by user"), 2);
    // The flag is static and would otherwise stop later tests.
    Element::setStopRequested(0);
}

TEST_F(ElementTest, ComputeFinishedSetsFlagsOnlyWhenOk) {
    Junction j("J", 0, 0, 0, 0);
    Recorder r(&j);
    // A failed finish only sends "finished 0"; the flags stay as they were.
    j.computeFinished(0);
    EXPECT_EQ(j.isComputeDirty(), 1);
    EXPECT_EQ(j.isComputed(), 0);
    j.computeFinished(1);
    EXPECT_EQ(j.isComputeDirty(), 0);
    EXPECT_EQ(j.isComputed(), 1);
    // A successful finish sends the computed change before the finish notice.
    const std::vector<std::string> expected = {"finished 0", "computed 1", "finished 1"};
    EXPECT_EQ(r.log, expected);
}

TEST_F(ElementTest, LocationLinesAndNotices) {
    Junction j("J", 12.34567, 2, 0, -0.0);
    Recorder r(&j);
    std::ostringstream two;
    j.location().write(two);
    // The canvas coordinates are written at three decimals; no label lines appear while the label
    // is unset.
    EXPECT_EQ(two.str(), "     Canvas X: 12.346\n     Canvas Y: 2.000\n");

    // Setting the same position or giving unparseable text changes nothing and sends no notice.
    j.location().setCanvasXY(12.34567, 2);
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(j.location().setCanvasXText("left"), -1);
    EXPECT_EQ(j.location().canvasX(), 12.34567);
    EXPECT_TRUE(r.log.empty());

    j.location().setLabelPosition(5, 6);
    // A number beyond an int changes nothing (atoi would have no defined answer).
    j.location().setLabelXText("99999999999");
    EXPECT_EQ(j.location().labelX(), 5);
    j.location().setLabelXText("west");
    EXPECT_EQ(j.location().labelX(), 0);
    j.location().setLabelYText(" -0");
    std::ostringstream withLabel;
    j.location().write(withLabel);
    EXPECT_NE(withLabel.str().find("     Label X: 0\n     Label Y: 0\n"), std::string::npos);
    EXPECT_EQ(r.log.size(), 3u);
}

TEST_F(ElementTest, BasinFileLinesOfTheBase) {
    Junction j("Junction-1", 1, 2, 0, 0);
    j.setDescription("at the bridge");
    j.setLatitudeText("384512");
    std::ostringstream out;
    // Only the base lines are written: the unset longitude and label are absent, and the latitude
    // line has two blanks after the colon.
    j.Element::write(out);
    EXPECT_EQ(out.str(), "Junction: Junction-1\n"
                         "     Description: at the bridge\n"
                         "     Latitude:  384512\n"
                         "     Canvas X: 1.000\n"
                         "     Canvas Y: 2.000\n");
}

TEST_F(ElementTest, SourceObserversHearOnlySourceNotices) {
    Source s("Source-1", 0, 0, 0, 0);
    struct Listener : SourceObserver {
        using SourceObserver::SourceObserver;
        void methodChanged(const PrecisionNumber &m) override { methods.push_back(m.value()); }
        std::vector<double> methods;
    };
    Listener listener(&s);
    auto plain = s.createObserver();
    // createObserver on a Source gives an observer of the source kind.
    EXPECT_EQ(plain->observerKind(), kObserverSource);
    Recorder generic(&s);
    EXPECT_EQ(s.setConstantValue("12.5"), 0);
    ASSERT_EQ(listener.methods.size(), 1u);
    // Setting a constant value reports method number 1.0 to source observers.
    EXPECT_EQ(listener.methods[0], 1.0);
}

TEST_F(ElementTest, ParameterSettersMarkTheElement) {
    Junction j("J", 0, 0, 0, 0);
    j.setArea("12.5");
    j.computeFinished(1);
    j.setModelDirty(0);
    // Setting the same area again leaves the element clean.
    EXPECT_EQ(j.setArea("12.5"), 0);
    EXPECT_EQ(j.isModelDirty(), 0);
    // Unparseable text is refused but still marks both flags dirty and clears computed.
    EXPECT_EQ(j.setArea("wide"), -1);
    EXPECT_EQ(j.isModelDirty(), 1);
    EXPECT_EQ(j.isComputeDirty(), 1);
    EXPECT_EQ(j.isComputed(), 0);

    j.computeFinished(1);
    EXPECT_EQ(j.setReferenceFlow("30"), 0);
    // A valid reference flow is accepted without making the computed results stale.
    EXPECT_EQ(j.isComputeDirty(), 0); // still up to date
}

TEST_F(ElementTest, ObservedGageMustExistAndIsForgottenWhenRemoved) {
    addGage("Gage-1", std::vector<double>(6, 1.0));
    Junction j("J", 0, 0, 0, 0);
    struct Flag : GenElementObserver {
        using GenElementObserver::GenElementObserver;
        void observedGageChanged(int f) override { flags.push_back(f); }
        std::vector<int> flags;
    } flag(&j);
    j.computeFinished(1);
    j.setModelDirty(0);
    // An unknown gage is refused, sends no notice and still marks the element dirty.
    EXPECT_EQ(j.setObservedGage("Nowhere"), -1);
    EXPECT_EQ(j.hasObservedGage(), 0);
    EXPECT_EQ(j.isModelDirty(), 1);
    EXPECT_EQ(j.isComputeDirty(), 1);
    EXPECT_EQ(j.setObservedGage("Gage-1"), 0);
    EXPECT_EQ(j.hasObservedGage(), 1);
    j.dropObservedGage("Gage-1");
    EXPECT_EQ(j.hasObservedGage(), 0);
    // Only the successful set (1) and the drop (0) are heard.
    EXPECT_EQ(flag.flags, (std::vector<int>{1, 0}));
}

TEST_F(ElementTest, OutflowOfANeverComputedElementIsNotThere) {
    Junction j("J", 0, 0, 0, 0);
    j.setRunWindow(start_, end_, "RUN");
    int reload = 1;
    const double *values = nullptr;
    // An outflow that was never computed fails, resets reload to 0 and leaves the value array
    // empty.
    EXPECT_LT(j.getOutflow(reload, values), 0);
    EXPECT_EQ(reload, 0);
    PrecisionNumberArray numbers;
    EXPECT_LT(j.getOutflowValues(numbers), 0);
    EXPECT_EQ(numbers.count(), 0);
}

TEST_F(ElementTest, WrittenLinesReadBackThroughTheKeywordReader) {
    Junction original("Junction-1", 12.5, -3, 0, 0);
    original.setDescription("at the bridge");
    original.setLatitude(38, 45, 12);
    original.setLongitude(-77, 1, 2);
    original.location().setLabelPosition(4, 9);
    std::stringstream file;
    original.write(file);
    // "End:" closes the block so readBlock can finish it.
    file << "End:\n";

    KeywordBlock block;
    ASSERT_GT(block.readBlock(file), 0);
    Junction copy("Junction-1", 0, 0, 0, 0);
    // applyLocationKeys restores the description, both angles, the canvas position and the label.
    block.applyLocationKeys(copy);
    EXPECT_EQ(copy.description(), "at the bridge");
    EXPECT_EQ(copy.latitude().packed(), original.latitude().packed());
    EXPECT_EQ(copy.longitude().packed(), original.longitude().packed());
    EXPECT_EQ(copy.location().canvasX(), 12.5);
    EXPECT_EQ(copy.location().canvasY(), -3);
    EXPECT_EQ(copy.location().labelY(), 9);
    EXPECT_EQ(copy.location().isLabelSet(), 1);
}

} // namespace
