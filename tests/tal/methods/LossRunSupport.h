// Runs of a loss method on plain arrays: one whole compute, and a compute split at a state save.
#pragma once

#include "MethodTestSupport.h"

#include "tal/methods/LossRateMethod.h"

#include <vector>

namespace tal::test {

class LossRunTest : public MethodTest {
protected:
    static std::vector<double> run(LossRateMethod &loss, const std::vector<double> &p,
                                   int startFromState = 0) {
        std::vector<double> e(p.size(), -7.0);
        EXPECT_EQ(loss.initialise(startFromState), 0);
        EXPECT_EQ(loss.beginBlocks(), 0);
        EXPECT_EQ(loss.computeBlock(p.data(), static_cast<int>(p.size()), e.data()), 0);
        return e;
    }

    // A compute up to cut, its state saved, then a second method loaded from it for the rest.
    static std::vector<double> runSplit(LossRateMethod &first, LossRateMethod &second,
                                        const std::vector<double> &p, std::size_t cut) {
        std::vector<double> head(p.begin(), p.begin() + static_cast<long>(cut));
        std::vector<double> tail(p.begin() + static_cast<long>(cut), p.end());
        std::vector<double> out = run(first, head);
        std::ostringstream state;
        first.saveState(state);
        StateTokens tokens = afterFirstWord(state.str());
        EXPECT_EQ(second.loadState(tokens), 0);
        std::vector<double> rest = run(second, tail, 1);
        out.insert(out.end(), rest.begin(), rest.end());
        return out;
    }

    // The element block of the written lines, with the method's selecting key taken.
    static KeywordList blockOf(const std::string &written) {
        std::istringstream in("Subbasin: Sub-1\n" + written + "End:\n");
        KeywordList lines;
        readKeywordBlock(in, lines);
        for (KeywordLine &line : lines)
            if (line.key.rfind("lossrate", 0) == 0 || line.key == "subbasin")
                line.used = 1;
        return lines;
    }
};

} // namespace tal::test
