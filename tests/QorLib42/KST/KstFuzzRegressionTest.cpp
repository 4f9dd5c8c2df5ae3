// Damaged files that once crashed or hung the readers of the store; each must be refused or
// read in part, and the reading must end.
#include "KstTestSupport.h"

#include "QorLib42/KST/KstCatalog.h"
#include "platform/units/Units.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace kst_test;

class KstFuzzRegression : public KstTest {
protected:
    void TearDown() override {
        plat::units::close(20);
        KstTest::TearDown();
    }
};

// A caller hands back the reference number it was given, as the data manager and the sorted
// listing do; a reference of 0 there means "start again".
TEST_F(KstFuzzRegression, CatalogueLinesWithoutAReferenceNumberAreNoEntries) {
    struct Case {
        const char *name;
        const char *body;
        std::vector<std::string> paths;
    };
    const std::vector<Case> cases = {
        {"unnumbered first line",
         "          /X/NO/NUMBER/D/E/F/\n"
         "    1     /A/B/C/D/E/F/\n"
         "    2     /A/B/G/D/E/F/\n",
         {"/A/B/C/D/E/F/", "/A/B/G/D/E/F/"}},
        {"zero and negative numbers",
         "     0  T0        /X/ZERO/C/D/E/F/\n"
         "    -3  T9        /X/NEG/C/D/E/F/\n"
         "     1  T1        /A/B/C/D/E/F/\n",
         {"/A/B/C/D/E/F/"}},
        {"only unnumbered lines", "          /X/B/C/D/E/F/\n          /Y/B/C/D/E/F/\n", {}},
    };
    for (const Case &c : cases) {
        {
            std::ofstream out(path("cat.ksc"));
            out << "\n     QORKST Complete Catalog of Record Pathnames in File x.kst\n\n" << c.body;
        }
        ASSERT_EQ(plat::units::open(20, path("cat.ksc"), {}), 0);
        std::vector<std::string> paths;
        std::int32_t ref = 0, last = 0, n = 0;
        bool end = false;
        for (int guard = 0; guard < 50 && !end; ++guard) {
            std::string tag, p;
            qor::kst::ZRDPAT(20, ref, last, tag, p, n, end);
            if (!end) {
                EXPECT_GE(ref, 1) << c.name;
                paths.push_back(p.substr(0, static_cast<std::size_t>(n)));
            }
        }
        EXPECT_TRUE(end) << c.name;
        EXPECT_EQ(paths, c.paths) << c.name;
        plat::units::close(20);
    }
}

} // namespace
