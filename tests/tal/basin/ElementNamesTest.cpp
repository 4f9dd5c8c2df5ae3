// The index of element names: names that differ only in case, through add, removal, renaming
// and look-up, with letters from both ends of the alphabet.
#include "BasinTestSupport.h"

#include "tal/basin/ElementNames.h"
#include "tal/basin/Junction.h"

#include <memory>
#include <string>
#include <vector>

using namespace tal;
using namespace basintest;

namespace {

class ElementNamesTest : public BasinTest {
protected:
    // Adds an element at the end of the basin's list and to the index, as the basin does.
    HydrologicElement *add(const std::string &name) {
        elements_.push_back(std::make_unique<Junction>(name, 0, 0, 0, 0));
        names_.add(elements_.back().get());
        return elements_.back().get();
    }

    std::vector<std::unique_ptr<HydrologicElement>> elements_;
    ElementNames names_{elements_};
};

TEST_F(ElementNamesTest, LookUpIgnoresTheCaseOfEveryAsciiLetter) {
    HydrologicElement *alpha = add("Alpha Run");
    HydrologicElement *zulu = add("Zulu Yard");
    struct Case {
        const char *asked;
        HydrologicElement *found;
    };
    const Case cases[] = {
        {"Alpha Run", alpha}, {"ALPHA RUN", alpha}, {"alpha run", alpha},
        {"Zulu Yard", zulu},  {"ZULU YARD", zulu},  {"zULu yARd", zulu},
        {"Zulu Yar", nullptr}, {"Zulu Yard ", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(names_.find(c.asked), c.found);
    }
    // Only ASCII letters fold: these are two names.
    HydrologicElement *upper = add("\xc3\x84rger");
    EXPECT_EQ(names_.find("\xc3\x84rger"), upper);
    EXPECT_EQ(names_.find("\xc3\xa4rger"), nullptr);
    EXPECT_EQ(ElementNames::key("AZaz@[`{"), "azaz@[`{");
}

TEST_F(ElementNamesTest, NamesDifferingInCaseKeepTheFirstThroughRemovalAndRenaming) {
    HydrologicElement *first = add("Zephyr");
    HydrologicElement *second = add("ZEPHYR");
    HydrologicElement *third = add("zephyr");
    EXPECT_EQ(names_.find("zephyr"), first);
    // Removing the second changes nothing; removing the first hands the name to the next.
    names_.remove(second);
    EXPECT_EQ(names_.find("Zephyr"), first);
    names_.remove(first);
    EXPECT_EQ(names_.find("ZEPHYR"), third);
    // A rename moves the element to its new key and leaves the old one to whoever remains.
    HydrologicElement *yarrow = add("Yarrow");
    ASSERT_EQ(third->setName("Xylem"), 0);
    EXPECT_EQ(names_.find("zephyr"), nullptr);
    EXPECT_EQ(names_.find("XYLEM"), third);
    ASSERT_EQ(yarrow->setName("XYLEM"), 0);
    EXPECT_EQ(names_.find("xylem"), third); // earlier in the basin
    names_.remove(third);
    EXPECT_EQ(names_.find("Xylem"), yarrow);
    // A rename that only changes case keeps the element where it is.
    ASSERT_EQ(yarrow->setName("xylem"), 0);
    EXPECT_EQ(names_.find("XYLEM"), yarrow);
    names_.remove(yarrow);
    EXPECT_EQ(names_.find("xylem"), nullptr);
}

} // namespace
