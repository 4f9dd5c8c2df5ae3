// The catalogue query: pathnames of a record's file that match typed parts.
#include "StorageTestSupport.h"

#include "tal/core/PairedDataRecord.h"

#include <algorithm>

using namespace tal;

namespace {

// Four paired-data records go into the test file, differing in part A, B or C, so each query below
// can single out some of them.
class CatalogQueryTest : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        const double x[] = {1, 2}, y[] = {3, 4};
        for (const char *path : {"/BASIN/OUTLET/FLOW///RUN/", "/BASIN/OUTLET/STAGE///RUN/",
                                 "/BASIN/INLET/FLOW///RUN/", "/OTHER/OUTLET/FLOW///RUN/"}) {
            PairedDataRecord table;
            table.setPathname(path);
            ASSERT_EQ(table.store(x, y, 2, 1), 0) << path;
        }
    }

    // The catalogue's order is not checked, so lists are sorted before comparison.
    static std::vector<std::string> sorted(std::vector<std::string> list) {
        std::sort(list.begin(), list.end());
        return list;
    }
};

TEST_F(CatalogQueryTest, ListsThePathnamesThatMatchTheParts) {
    QorDataManager record;
    using List = std::vector<std::string>;
    // Empty parts match every pathname in the file.
    EXPECT_EQ(sorted(record.catalogue("", "", "", "", "", "")),
              (List{"/BASIN/INLET/FLOW///RUN/", "/BASIN/OUTLET/FLOW///RUN/",
                    "/BASIN/OUTLET/STAGE///RUN/", "/OTHER/OUTLET/FLOW///RUN/"}));
    // Parts are matched after trimming and upper-casing, and a lone "*" matches anything.
    EXPECT_EQ(sorted(record.catalogue("basin", "*", " flow ", "", "", "")),
              (List{"/BASIN/INLET/FLOW///RUN/", "/BASIN/OUTLET/FLOW///RUN/"}));
    // A leading or trailing "*" matches any prefix or suffix: "OUT*" keeps OUTLET, and "*OW" keeps
    // FLOW.
    EXPECT_EQ(sorted(record.catalogue("", "OUT*", "*OW", "", "", "")),
              (List{"/BASIN/OUTLET/FLOW///RUN/", "/OTHER/OUTLET/FLOW///RUN/"}));
    EXPECT_TRUE(record.catalogue("NONE", "", "", "", "", "").empty());
}

TEST_F(CatalogQueryTest, ATypedPartCannotAddConditions) {
    QorDataManager record;
    // None of these typed parts widens the query: each gives an empty list.
    for (const char *typed : {"FLOW B=INLET", "FLOW,B=INLET", "X S=FLOW", "LW>01JAN1990"}) {
        clearMessages();
        EXPECT_TRUE(record.catalogue("", "", typed, "", "", "").empty()) << typed;
    }
    EXPECT_TRUE(noticed("Pathname part may not contain blanks, commas or \"=\": FLOW B=INLET"));
}

TEST_F(CatalogQueryTest, NormalisedParts) {
    struct Case {
        const char *in;
        const char *out;
        int length;
    };
    // Normalising trims the ends, upper-cases, turns each "*" into "@" and returns the new length.
    // A lone "*" becomes empty, and inner blanks stay, as in "A B" of length 3.
    const Case cases[] = {{"", "", 0},          {"   ", "", 0},        {" * ", "", 0},
                          {"flow", "FLOW", 4},  {"*ow", "@OW", 3},     {"fl*", "FL@", 3},
                          {"*l*", "@L@", 3},    {" a b ", "A B", 3}};
    for (const Case &c : cases) {
        std::string part = c.in;
        EXPECT_EQ(normaliseCataloguePart(part), c.length) << c.in;
        EXPECT_EQ(part, c.out) << c.in;
    }
}

TEST_F(CatalogQueryTest, NoFileGivesAnEmptyList) {
    // With an empty default file name there is no file to read, so the catalogue is empty and a
    // notice is posted.
    QorDataManager::setDefaultFileName("");
    QorDataManager record;
    EXPECT_TRUE(record.catalogue("", "", "", "", "", "").empty());
    EXPECT_TRUE(noticed("QorDataManager:  KST file not opened!"));
}

} // namespace
