// Deleting a run's results takes exactly its own time series out of the project's storage file.
#include "tal/core/Messages.h"
#include "tal/core/PairedDataRecord.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/TimeSeries.h"
#include "tal/project/Run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace tal;

TEST(RunResults, DeleteResultsRemovesOnlyTheRunsTimeSeries) {
    // mkdtemp replaces the XXXXXX in the buffer with a unique name and creates the folder, hence
    // the writable pattern.data().
    std::string pattern = (std::filesystem::temp_directory_path() / "run-results-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    QorDataManager::freeDataBlockCache();
    // These defaults send every record below into one file named project in that folder; the
    // window from 00:00 to 03:00 at a 60 minute interval holds the four values of each series.
    QorDataManager::setDefaultDirectory(pattern + "/");
    QorDataManager::setDefaultFileName("project");
    QorDataManager::setDefaultPartA("");
    QorDataManager::setDefaultPartF("");
    QorDataManager::setDefaultStartTime(DateTime("01JAN2000", "0000", kGranularityMinute));
    QorDataManager::setDefaultEndTime(DateTime("01JAN2000", "0300", kGranularityMinute));
    TimeSeriesBase::setDefaultInterval(60);
    RecordingMessageSink sink;

    std::string storage;
    const double values[] = {1, 2, 3, 4};
    for (const char *run : {"STORM A", "STORM B"}) {
        for (const char *element : {"OUTLET", "INLET"}) {
            TimeSeriesRecord series;
            series.setPartB(element);
            series.setPartC("FLOW");
            // Part F carries the run's name, which is what the deletion goes by, as the checks
            // below show.
            series.setPartF(run);
            ASSERT_EQ(series.store(values, 4, 1), 4);
            storage = series.fileName();
        }
    }
    {
        const double x[] = {1, 2}, y[] = {3, 4};
        PairedDataRecord table;
        // A paired-data record with the same part F checks that only time series are removed.
        table.setPathname("/A/TABLE/STAGE-FLOW///STORM A/");
        ASSERT_EQ(table.store(x, y, 2, 1), 0);
    }
    QorDataManager::freeDataBlockCache();
    ASSERT_FALSE(storage.empty());

    tal::Run run("Storm A");
    run.deleteResults(storage);
    QorDataManager::freeDataBlockCache();

    QorDataManager store;
    ASSERT_EQ(store.openFile(storage, 1), 0);
    std::vector<std::string> left = store.catalogue("", "", "", "", "", "");
    // Series pathnames begin with // because part A is empty, and / sorts before A, so the table's
    // /A/ pathname comes last.
    std::sort(left.begin(), left.end());
    // The paired-data table of the run stays; of the series only those of the other run stay.
    ASSERT_EQ(left.size(), 5u);
    EXPECT_EQ(left[4], "/A/TABLE/STAGE-FLOW///STORM A/");
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NE(left[i].find("/FLOW/01"), std::string::npos) << left[i];
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NE(left[i].find("/STORM B/"), std::string::npos) << left[i];

    QorDataManager::setDefaultFileName("");
    std::filesystem::remove_all(pattern);
}
