// Tests of the keyword-block reader and of the keys KeywordBlock applies to what it reads.
#include "tal/core/KeywordBlock.h"
#include "tal/core/ElementInterface.h"
#include "tal/core/Messages.h"
#include "tal/core/ProjectComponent.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

using namespace tal;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Drops the used flag so a block compares as plain key and value pairs.
Pairs pairsOf(const KeywordList &block) {
    Pairs out;
    for (const KeywordLine &line : block)
        out.emplace_back(line.key, line.value);
    return out;
}

TEST(ReadKeywordBlock, Grammar) {
    struct Case {
        const char *name;
        const char *text;
        Pairs pairs;
    };
    // Keys are lower-cased with blanks removed but tabs kept, values lose their outer blanks, and
    // everything after the first colon is kept whole. Lines starting with "*" after blanks, or
    // with "#", are skipped, while a "*" inside a key stays. A line whose colon comes first or is
    // missing is dropped. "End" without a colon does not end the block, and the end line is stored
    // with an empty value even when text follows its colon.
    const Case cases[] = {
        {"indented keys",
         "Basin: B1\n     Description: test\nEnd:\n",
         {{"basin", "B1"}, {"description", "test"}, {"end", ""}}},
        {"end needs its colon", "End\nKey: v\nend: x\n", {{"key", "v"}, {"end", ""}}},
        {"comments", "   * comment\n# another\nx * y: 1\n", {{"x*y", "1"}}},
        {"colon first or missing", ":skipped\nno colon here\nKey:\n", {{"key", ""}}},
        {"later colons stay", "Start Time: 10:30\n", {{"starttime", "10:30"}}},
        {"case and blanks fold",
         "Last Modified Date :  5 January 1998  \n",
         {{"lastmodifieddate", "5 January 1998"}}},
        {"tabs stay in keys", "Canvas\tX: 1\n", {{"canvas\tx", "1"}}},
        {"last line without newline", "Basin: B1\nEnd:", {{"basin", "B1"}, {"end", ""}}},
        {"carriage returns", "Basin: B1\r\nEnd:\r\n", {{"basin", "B1"}, {"end", ""}}},
        {"only blank lines", "\n\n   \n\t\n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        // The block starts with a stale used line. This shows that readKeywordBlock replaces the
        // contents, returns the number of lines read and leaves every line unused.
        KeywordList block{{"stale", "line", 1}};
        EXPECT_EQ(readKeywordBlock(in, block), static_cast<int>(c.pairs.size()));
        EXPECT_EQ(pairsOf(block), c.pairs);
        for (const KeywordLine &line : block)
            EXPECT_EQ(line.used, 0);
    }
}

// removeBlanks returns how many blanks it removed: 1 + 1 + 2 + 1 = 5.
TEST(ReadKeywordBlock, RemoveBlanks) {
    std::string text = " a b  c ";
    EXPECT_EQ(removeBlanks(text), 5);
    EXPECT_EQ(text, "abc");
}

// A component that records the unit system it is given.
class TestComponent : public ProjectComponent {
public:
    TestComponent() : ProjectComponent("component") {}
    // Records the code and returns it unchanged.
    int setUnitSystem(int unitSystem) override {
        unitSystem_ = unitSystem;
        return unitSystem;
    }
    int unitSystem_ = 0;
};

// An element and location that record what the reader sets.
class TestElement : public ElementKeywordTarget, public ElementLocation {
public:
    void setDescription(const std::string &d) override { calls.push_back("description=" + d); }
    void setLatitude(const std::string &t) override { calls.push_back("latitude=" + t); }
    void setLongitude(const std::string &t) override { calls.push_back("longitude=" + t); }
    ElementLocation &location() override { return *this; }
    int setCanvasXText(const std::string &t) override { return record("canvasx=" + t, t); }
    int setCanvasYText(const std::string &t) override { return record("canvasy=" + t, t); }
    int setFromCanvasXText(const std::string &t) override { return record("fromx=" + t, t); }
    int setFromCanvasYText(const std::string &t) override { return record("fromy=" + t, t); }
    void setLabelXText(const std::string &t) override { calls.push_back("labelx=" + t); }
    void setLabelYText(const std::string &t) override { calls.push_back("labely=" + t); }
    std::vector<std::string> calls;

private:
    // Logs the call and refuses the text "bad" with -1, so tests can see that a refused key is
    // still taken.
    int record(const std::string &call, const std::string &text) {
        calls.push_back(call);
        return text == "bad" ? -1 : 0;
    }
};

class KeywordBlockTest : public ::testing::Test {
protected:
    // Messages are kept globally, so they are cleared both before and after each test.
    void SetUp() override { clearMessages(); }
    void TearDown() override { clearMessages(); }
    RecordingMessageSink sink_;
};

TEST_F(KeywordBlockTest, ReadsTheFixtureFileBlockByBlock) {
    std::ifstream in(CORE_TEST_DATA_DIR "/model-blocks.basin");
    ASSERT_TRUE(in.is_open());
    KeywordBlock reader;

    ASSERT_EQ(reader.readBlock(in), 8);
    reader.lines()[0].used = 1; // the file reader takes the header itself
    TestComponent component;
    reader.applyHeaderKeys(component);
    EXPECT_EQ(component.description(), "Test basin: two blocks");
    EXPECT_EQ(component.lastModified().dateTimeText(2), "5 January 1998, 12:30:00");
    EXPECT_EQ(component.unitSystem_, 1);
    // Only lines that no apply call took are reported, one warning each, naming the block and
    // giving the key and value.
    reader.warnUnusedKeys();
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(messageList()[0], "WARNING:  Unrecognized parameter for Upper Creek;  colour: red");
    EXPECT_EQ(warningCount(), 1);
    EXPECT_EQ(reader.unrecognizedCount, 1);
    reader.warnUnusedKeys(); // lines stay unmarked, so they are reported again
    EXPECT_EQ(reader.unrecognizedCount, 2);

    clearMessages();
    ASSERT_EQ(reader.readBlock(in), 7);
    EXPECT_EQ(reader.lines()[0].value, "S1");
    reader.lines()[0].used = 1;
    TestElement element;
    reader.applyLocationKeys(element);
    // Only canvas X and label X are location keys in this block. "canvas\ty" keeps its tab, so it
    // is not "canvasy" and is warned about along with the other two leftovers below.
    EXPECT_EQ(element.calls, (std::vector<std::string>{"canvasx=1250.5", "labelx=12"}));
    reader.warnUnusedKeys();
    ASSERT_EQ(messageCount(), 3);
    EXPECT_EQ(messageList()[0], "WARNING:  Unrecognized parameter for S1;  canvas\ty: 300");
    EXPECT_EQ(messageList()[1], "WARNING:  Unrecognized parameter for S1;  starttime: 10:30");
    EXPECT_EQ(messageList()[2], "WARNING:  Unrecognized parameter for S1;  emptyvalue: ");

    // The last block ends the file without a newline after its "End:".
    ASSERT_EQ(reader.readBlock(in), 4);
    EXPECT_EQ(
        pairsOf(reader.lines()),
        (Pairs{{"reach", "R1"}, {"description", "last block"}, {"downstream", "S1"}, {"end", ""}}));
    // Once the stream is exhausted, readBlock returns 0 and leaves the line list empty.
    EXPECT_EQ(reader.readBlock(in), 0);
    EXPECT_TRUE(reader.lines().empty());
}

// Every location key reaches the element and is marked used whatever the setter returns, so no
// warning follows.
TEST_F(KeywordBlockTest, LocationKeysAreTakenEvenWhenRefused) {
    std::istringstream in("Reach: R1\nDescription: d\nLatitude: 38 15 30\nLongitude: -121\n"
                          "Canvas X: bad\nCanvas Y: 2\nFrom Canvas X: 3\nFrom Canvas Y: bad\n"
                          "Label X: 5\nLabel Y: six\nEnd:\n");
    KeywordBlock reader;
    ASSERT_EQ(reader.readBlock(in), 11);
    reader.lines()[0].used = 1;
    TestElement element;
    reader.applyLocationKeys(element);
    EXPECT_EQ(element.calls,
              (std::vector<std::string>{"description=d", "latitude=38 15 30", "longitude=-121",
                                        "canvasx=bad", "canvasy=2", "fromx=3", "fromy=bad",
                                        "labelx=5", "labely=six"}));
    reader.warnUnusedKeys();
    EXPECT_EQ(messageCount(), 0);

    // Lines already taken are not applied again.
    element.calls.clear();
    reader.applyLocationKeys(element);
    EXPECT_TRUE(element.calls.empty());
}

// "Metric" maps to unit system 2. The version and default KST filename lines are taken by
// applyHeaderKeys, so they raise no warning either.
TEST_F(KeywordBlockTest, UnitSystemTextsAndIgnoredHeaderKeys) {
    std::istringstream in("Control: C1\nVersion: 3\nDefault KST Filename: x.kst\n"
                          "Unit System: Metric\nEnd:\n");
    KeywordBlock reader;
    ASSERT_EQ(reader.readBlock(in), 5);
    reader.lines()[0].used = 1;
    TestComponent component;
    reader.applyHeaderKeys(component);
    EXPECT_EQ(component.unitSystem_, 2);
    reader.warnUnusedKeys();
    EXPECT_EQ(messageCount(), 0);
}

} // namespace
