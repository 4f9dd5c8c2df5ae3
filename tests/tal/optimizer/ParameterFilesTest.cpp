// The files that carry method parameters, held against copies kept under data/: the basin file
// of every element kind and method, the trial block of every optimisation parameter that fits
// an element, and the elements after every parameter was set through the trial (the lines of
// the time of writing left out). Set QOR_UPDATE_GOLDEN=1 to write the copies anew from what
// the program writes now.
#include "OptimizerTestSupport.h"

#include "tal/basin/BasinFile.h"
#include "tal/optimizer/BasinOptimizer.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using namespace tal;
using optimizertest::OptimizerTest;

std::string readText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text without the lines that carry the time of writing.
std::string withoutClock(const std::string &text) {
    std::istringstream in(text);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.rfind("     Last Modified Date:", 0) != 0 &&
            line.rfind("     Last Modified Time:", 0) != 0)
            kept += line + "\n";
    return kept;
}

// Compares text with the kept copy of that name (or writes the copy when asked to).
void expectSameAsKept(const std::string &text, const std::string &name) {
    const std::string path = std::string(TEST_DATA_DIR) + "/" + name;
    if (const char *update = std::getenv("QOR_UPDATE_GOLDEN"); update && *update == '1') {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    const std::string kept = readText(path);
    ASSERT_FALSE(kept.empty()) << "no kept copy " << path;
    EXPECT_EQ(text, kept) << name;
}

class ParameterFilesTest : public OptimizerTest {
protected:
    std::unique_ptr<BasinManager> readAllKinds() {
        auto basin = std::make_unique<BasinManager>("Test", DefaultAttributes{});
        BasinFileReader reader;
        EXPECT_EQ(reader.read(std::string(TEST_DATA_DIR) + "/../../basin/data/AllKinds.basin",
                              *basin),
                  0);
        return basin;
    }
};

TEST_F(ParameterFilesTest, BasinFileOfEveryMethodIsWrittenAsKept) {
    auto basin = readAllKinds();
    const std::string path = dir_ + "/written.basin";
    ASSERT_EQ(basin->writeBasinFile(path), 0);
    expectSameAsKept(withoutClock(readText(path)), "AllKinds.written.basin");
}

TEST_F(ParameterFilesTest, TrialOfEveryParameterAndTheValuesItSetsAreWrittenAsKept) {
    auto basin = readAllKinds();
    HydrologicElement *outlet = basin->getElement("Sink-1");
    ASSERT_NE(outlet, nullptr);
    BasinOptimizer trial(*basin, *outlet);

    // Every name of the table on every element; the parts of the names an element takes
    // (the planes and channel of a kinematic-wave subbasin).
    std::vector<BasinOptimizerParameter *> added;
    for (const std::string &component : trial.componentNames())
        for (const OptimizerParameterEntry &entry : optimizerParameterTable()) {
            if (!*entry.name)
                continue;
            auto *p = trial.addParameter(component, entry.name);
            if (!p)
                continue;
            added.push_back(p);
            if (std::string(entry.name).find("Scale Fact") != std::string::npos)
                continue;
            for (const char *part : {" (1)", " (2)", " (Main)"})
                if (auto *q = trial.addParameter(component, std::string(entry.name) + part);
                    q && q != p)
                    added.push_back(q);
        }
    ASSERT_GT(added.size(), 40u);
    std::ostringstream block;
    ASSERT_EQ(trial.saveValues(block, 0), 0);
    expectSameAsKept(withoutClock(block.str()), "AllKinds.trial.txt");

    // Each parameter takes a value between its limits, as a search would put it, and the one
    // after as a value that becomes part of the model.
    for (std::size_t i = 0; i < added.size(); ++i) {
        BasinOptimizerParameter *p = added[i];
        const double low = p->minimum().isDefined() ? p->minimum().value() : 0.0;
        const double high = p->maximum().isDefined() ? p->maximum().value() : low + 10.0;
        const double v = std::round((low + 0.37 * (high - low)) * 1000.0) / 1000.0;
        if (i % 2 == 0)
            EXPECT_EQ(p->setParameterValue(PrecisionNumber(v, 3)), 0) << p->parameterName();
        else
            EXPECT_EQ(p->setBaseParameterValue(PrecisionNumber(v, 3)), 0) << p->parameterName();
    }
    std::ostringstream elements;
    for (const auto &element : trial.elements())
        element->write(elements);
    expectSameAsKept(withoutClock(elements.str()), "AllKinds.set.basin");
}

} // namespace
