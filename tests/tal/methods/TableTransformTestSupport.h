// A scratch project directory with its KST file and a current paired-data manager, for the
// transforms that take their shape from a project table.
#pragma once

#include "MethodTestSupport.h"

#include "tal/paireddata/PairedDataManager.h"
#include "tal/core/SeriesNames.h"
#include "tal/methods/TransformMethod.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace tal::test {

// Fixture that gives each test a scratch project directory, reset data-manager defaults and a
// current paired-data manager. TearDown undoes all three.
class TableTransformTest : public MethodTest {
protected:
    void SetUp() override {
        MethodTest::SetUp();
        // mkdtemp needs the six trailing X's and overwrites them in place with a unique name,
        // which is why the string is handed over as a writable buffer.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tal-uh-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // Freeing the cache first keeps data blocks read by an earlier test out of this one.
        QorDataManager::freeDataBlockCache();
        // The defaults point at the scratch directory and a file named project, so tables written
        // during the test land inside the directory.
        QorDataManager::setDefaultDirectory(dir_ + "/");
        QorDataManager::setDefaultFileName("project");
        QorDataManager::setDefaultPathname("B= C= D= E=");
        QorDataManager::setDefaultPartA("");
        QorDataManager::setDefaultPartF("");
        setCurrentProjectDirectory(dir_);
        setCurrentBasinName("Basin 1");
        // The manager is owned by the fixture and also made current globally, so methods that look
        // up tables find this one.
        manager_ = std::make_unique<PairedDataManager>(nullptr);
        setCurrentPairedDataManager(manager_.get());
    }

    void TearDown() override {
        // The global pointer is cleared before the manager is destroyed, so it never points at
        // freed memory.
        setCurrentPairedDataManager(nullptr);
        manager_.reset();
        QorDataManager::freeDataBlockCache();
        QorDataManager::setDefaultFileName("");
        setCurrentProjectDirectory("");
        // Passing an error code keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        MethodTest::TearDown();
    }

    // Fills positions from 0 upward in order, each value with the given number of decimals (4
    // unless stated).
    static PrecisionNumberArray numbers(std::initializer_list<double> values, int decimals = 4) {
        PrecisionNumberArray array;
        int i = 0;
        for (double v : values)
            array.at(i++).set(v, decimals);
        return array;
    }

    PairedDataTable *unitGraph(const std::string &name, const char *units, int interval,
                               std::initializer_list<double> ordinates) {
        // Adds the table to this test's manager, then sets its units and its ordinates at the
        // given interval in minutes. writeOrdinates is expected to report a positive result.
        PairedDataTable *table = manager_->addTable(name, kUnitHydrographTable);
        EXPECT_NE(table, nullptr);
        table->setUnits(units);
        EXPECT_GT(table->writeOrdinates(interval, numbers(ordinates)), 0);
        return table;
    }

    PairedDataTable *sGraph(const std::string &name, std::initializer_list<double> x,
                            std::initializer_list<double> y) {
        // Same as unitGraph, but for an S-graph built from x and y pairs; here writePairedData
        // must return 0.
        PairedDataTable *table = manager_->addTable(name, kSGraphTable);
        EXPECT_NE(table, nullptr);
        EXPECT_EQ(table->writePairedData(numbers(x), numbers(y)), 0);
        return table;
    }

    static std::vector<double> convolve(TransformMethod &t, const std::vector<double> &excess) {
        // The output has one more slot than the excess and is pre-filled with -7, so any slot the
        // convolution leaves unwritten shows up in the comparisons.
        std::vector<double> runoff(excess.size() + 1, -7.0);
        EXPECT_EQ(t.convolveBlock(excess.data(), static_cast<int>(excess.size()), runoff.data()),
                  0);
        return runoff;
    }

    // A convolution split at a state save, the second half by a fresh method from the line,
    // equals the unsplit one.
    static void expectSplitEqualsWhole(TransformMethod &whole, TransformMethod &a,
                                       TransformMethod &b, const std::vector<double> &excess,
                                       std::size_t cut) {
        // initialise takes 0 for a fresh start and 1 for a start from a loaded state.
        int fresh = 0, fromState = 1;
        ASSERT_EQ(whole.initialise(fresh), 0);
        ASSERT_EQ(a.initialise(fresh), 0);
        const std::vector<double> all = convolve(whole, excess);
        // The head has cut + 1 values, and its last value is at the save time.
        std::vector<double> head = convolve(a, {excess.begin(), excess.begin() + long(cut)});
        std::ostringstream state;
        a.saveState(state);
        // The saved line, without its first word, is what loadState reads.
        StateTokens tokens = afterFirstWord(state.str());
        ASSERT_EQ(b.loadState(tokens), 0);
        ASSERT_EQ(b.initialise(fromState), 0);
        std::vector<double> tail = convolve(b, {excess.begin() + long(cut), excess.end()});
        for (std::size_t i = 0; i < head.size(); ++i)
            EXPECT_EQ(head[i], all[i]) << "cut " << cut << " at " << i;
        for (std::size_t i = 0; i < tail.size(); ++i)
            EXPECT_EQ(tail[i], all[cut + i]) << "cut " << cut << " at " << i;
    }

    std::string dir_;
    std::unique_ptr<PairedDataManager> manager_;
};

} // namespace tal::test
