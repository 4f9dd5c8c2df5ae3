// Tests of ProjectComponent, ProgressSubject and their observers.
#include "tal/core/ComputeStop.h"
#include "tal/core/Messages.h"
#include "tal/core/ProgressSubject.h"
#include "tal/core/ProjectComponent.h"

#include "QorLib42/GEN/Dates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace tal;

namespace {

// Appends each name or description notice, prefixed by its tag, to a log shared by several
// recorders, so the order of notices can be checked.
class Recorder : public ComponentObserver {
public:
    Recorder(ProjectComponent *c, std::vector<std::string> &log, std::string tag)
        : ComponentObserver(c), log_(log), tag_(std::move(tag)) {}
    void nameChanged(const std::string &n) override { log_.push_back(tag_ + " name " + n); }
    void descriptionChanged(const std::string &d) override {
        log_.push_back(tag_ + " description " + d);
    }

private:
    std::vector<std::string> &log_;
    std::string tag_;
};

class ComponentTest : public ::testing::Test {
protected:
    // The clock is pinned to one reading so the times that copies and touch() stamp can be
    // compared with fixed text.
    void SetUp() override {
        qor::gen::ClockReading now;
        now.year = 2026;
        now.month = 3;
        now.day = 14;
        now.hour = 9;
        now.minute = 26;
        now.second = 53;
        qor::gen::setFixedClock(now);
        clearMessages();
    }
    // The clock and the compute-stop flag are restored so later tests see neither.
    void TearDown() override {
        qor::gen::resetClock();
        setComputeStop(0);
        clearMessages();
    }
    RecordingMessageSink sink_;
};

// A new component is compute-dirty but not model-dirty, and its last-modified time is undefined at
// second granularity.
TEST_F(ComponentTest, FlagsAndTimes) {
    ProjectComponent component("Basin 1");
    EXPECT_EQ(component.name(), "Basin 1");
    EXPECT_EQ(component.isModelDirty(), 0);
    EXPECT_EQ(component.isComputeDirty(), 1);
    EXPECT_EQ(component.lastModified().isDefined(), 0);
    EXPECT_EQ(component.lastModified().granularity(), kGranularitySecond);

    component.setDescription("first");
    // Copying marks the copy model-dirty and stamps it from the clock. Its text shows minutes
    // only, while touch() below stamps seconds.
    const ProjectComponent copy(component);
    EXPECT_EQ(copy.description(), "first");
    EXPECT_EQ(copy.isModelDirty(), 1);
    EXPECT_EQ(copy.isComputeDirty(), 1);
    EXPECT_EQ(copy.lastModified().dateTimeText(2), "14 March 2026, 09:26");

    // touch() sets both dirty flags again, even right after compute-dirty was cleared.
    component.setComputeDirty(0);
    component.touch();
    EXPECT_EQ(component.isModelDirty(), 1);
    EXPECT_EQ(component.isComputeDirty(), 1);
    EXPECT_EQ(component.lastModified().dateTimeText(2), "14 March 2026, 09:26:53");

    EXPECT_EQ(component.setLastModifiedDate("5 January 1998"), 0);
    EXPECT_EQ(component.setLastModifiedTime("12:30:15"), 0);
    EXPECT_EQ(component.lastModified().dateTimeText(2), "5 January 1998, 12:30:15");
    // An unreadable time gives -2 and leaves the last-modified time undefined.
    EXPECT_EQ(component.setLastModifiedTime("12:xx"), -2);
    EXPECT_EQ(component.lastModified().isDefined(), 0);
    const DateTime minute("6 January 1998, 10:00", kGranularityMinute);
    // setLastModified returns the stored time, whose text now shows seconds, so the minute time
    // gains ":00".
    EXPECT_EQ(component.setLastModified(minute).dateTimeText(2), "6 January 1998, 10:00:00");
}

TEST_F(ComponentTest, UnitSystemTexts) {
    // The base keeps no unit system, so the texts are seen through an override.
    struct Probe : ProjectComponent {
        Probe() : ProjectComponent("p") {}
        int setUnitSystem(int system) override { return system; }
    } probe;
    const struct {
        const char *text;
        int result;
    } cases[] = {{"English", 1}, {"ENGLISH units", 1}, {"SI", 2},        {"Metric", 2},
                 {"Basin", 2},   {"english si", 1},    {"imperial", -1}, {"", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(probe.setUnitSystemText(c.text), c.result);
    }
    ProjectComponent base("b");
    // The base component's unit system call returns 0.
    EXPECT_EQ(base.setUnitSystemText("English"), 0);
}

TEST_F(ComponentTest, ListenersAreToldInOrderAndDetach) {
    std::vector<std::string> log;
    auto component = std::make_unique<ProjectComponent>("old");
    auto first = std::make_unique<Recorder>(component.get(), log, "first");
    Recorder second(component.get(), log, "second");
    component->setName("old"); // the same name still tells everyone
    component->setDescription("d");
    EXPECT_EQ(log, (std::vector<std::string>{"first name old", "second name old",
                                             "first description d", "second description d"}));

    log.clear();
    // Destroying an observer detaches it, so only the second is told.
    first.reset();
    component->setName("new");
    EXPECT_EQ(log, (std::vector<std::string>{"second name new"}));

    // Removing an observer never added changes nothing; one added twice leaves one entry.
    log.clear();
    // An observer made with no component can still be handed to removeListener.
    Recorder stranger(nullptr, log, "stranger");
    component->removeListener(&stranger);
    component->addListener(&second);
    component->removeListener(&second);
    component->setName("again");
    EXPECT_EQ(log, (std::vector<std::string>{"second name again"}));

    // An observer listed twice leaves no entry behind when it goes, whatever the order the
    // observers go in.
    {
        Recorder early(component.get(), log, "early");
        auto twice = std::make_unique<Recorder>(component.get(), log, "twice");
        Recorder late(component.get(), log, "late");
        // Listing an observer again and then destroying it must leave the others told once each,
        // in the order they joined.
        component->addListener(twice.get());
        twice.reset();
        log.clear();
        component->setName("once more");
        EXPECT_EQ(log, (std::vector<std::string>{"second name once more", "early name once more",
                                                 "late name once more"}));
    }
    log.clear();
    component->setName("last");
    EXPECT_EQ(log, (std::vector<std::string>{"second name last"}));

    // An observer that outlives its component forgets it instead of reaching into freed memory.
    component.reset();
    EXPECT_EQ(second.component(), nullptr);
}

class ProgressRecorder : public ProgressObserver {
public:
    ProgressRecorder(ProgressSubject *s, std::vector<std::string> &log)
        : ProgressObserver(s), log_(log) {}
    void nameChanged(const std::string &n) override {
        // The log shows the old name, so observers hear of a new name before the subject takes it.
        log_.push_back("name " + n + " while " + subject()->name());
    }
    void valueChanged(const int *v) override { log_.push_back("value " + std::to_string(*v)); }
    void update() override { log_.push_back("update"); }
    void stateChanged(int s) override { log_.push_back("state " + std::to_string(s)); }

private:
    std::vector<std::string> &log_;
};

TEST_F(ComponentTest, ProgressSubjectTellsItsObservers) {
    ProgressSubject subject("gage 1");
    EXPECT_EQ(subject.isModified(), 1);
    EXPECT_EQ(subject.isComputeDirty(), 1);
    EXPECT_EQ(subject.value(), 0);

    std::vector<std::string> log;
    ProgressRecorder recorder(&subject, log);
    subject.setModified(0);
    subject.setComputeDirty(0);
    EXPECT_EQ(subject.setName("gage 2"), 1);
    subject.setValue(7);
    subject.notifyAll();
    subject.setState(2);
    EXPECT_EQ(subject.value(), 7);
    // After setState(1), value() reads 1, while setState(2) above left the value at 7.
    subject.setState(1);
    EXPECT_EQ(log, (std::vector<std::string>{"name gage 2 while gage 1", "value 7", "update",
                                             "state 2", "state 1"}));
    EXPECT_EQ(subject.name(), "gage 2");
    EXPECT_EQ(subject.isModified(), 1);
    EXPECT_EQ(subject.isComputeDirty(), 0);
    EXPECT_EQ(subject.value(), 1);

    // A copy keeps the value but starts compute-dirty again.
    const ProgressSubject copy(subject);
    EXPECT_EQ(copy.value(), 1);
    EXPECT_EQ(copy.isComputeDirty(), 1);

    log.clear();
    {
        // The made observer is attached to the subject and detaches when it is destroyed at the
        // end of this block.
        std::unique_ptr<ProgressObserver> made = subject.createObserver();
        EXPECT_EQ(made->subject(), &subject);
    }
    subject.notifyAll();
    EXPECT_EQ(log, (std::vector<std::string>{"update"})); // the made observer detached
}

TEST_F(ComponentTest, TheBaseOperationsLeaveEverythingAsItWas) {
    // A component or subject of no particular kind has nothing to check, compute or write:
    // its operations must not touch its state, tell its observers, post or write anything.
    std::vector<std::string> log;
    ProgressSubject subject("zone");
    ProgressRecorder recorder(&subject, log);
    subject.setValue(4);
    subject.setModified(0);
    subject.setComputeDirty(0);
    log.clear();
    subject.validate();
    subject.compute();
    std::ostringstream written;
    subject.writeParameters(written);
    EXPECT_EQ(written.str(), "");
    EXPECT_EQ(subject.value(), 4);
    EXPECT_EQ(subject.isModified(), 0);
    EXPECT_EQ(subject.isComputeDirty(), 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(messageCount(), 0);

    ProjectComponent component("Basin 1");
    Recorder listener(&component, log, "listener");
    component.setComputeDirty(0);
    const std::string path =
        (std::filesystem::temp_directory_path() / "qor-component-base-write.txt").string();
    // Any leftover file is removed first, so the exists check only reflects this writeFile call.
    std::filesystem::remove(path);
    component.writeFile(path, "text");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(component.isComputeDirty(), 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(messageCount(), 0);
}

// With no stop set, computeStopped gives 0 and posts nothing. Once set, each call gives -1 and
// posts its own note, hence two notes.
TEST_F(ComponentTest, ComputeStopPostsANoteEachTime) {
    EXPECT_EQ(ProgressSubject::computeStopped(), 0);
    EXPECT_EQ(messageCount(), 0);
    setComputeStop(1);
    EXPECT_EQ(ProgressSubject::computeStopped(), -1);
    EXPECT_EQ(ProgressSubject::computeStopped(), -1);
    ASSERT_EQ(messageCount(), 2);
    EXPECT_EQ(messageList()[1], "NOTE:  Compute stopped by user");
    EXPECT_EQ(noteCount(), 2);
}

} // namespace
