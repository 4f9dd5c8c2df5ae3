// A run whose results cannot be trusted says so: one changed input of the example per case,
// the program's exit status, its message, the run log, the results of the earlier compute
// and a sentinel folder beside the project that no run may write into.
#include "TalProgramSupport.h"

#include <algorithm>
#include <csignal>
#include <set>
#include <sys/resource.h>

namespace {

using talprogram::readText;
namespace fs = std::filesystem;

void untrustedRunWriteText(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string linesWith(const std::string &text, const std::string &part) {
    std::istringstream in(text);
    std::string line, found;
    while (std::getline(in, line))
        if (line.find(part) != std::string::npos)
            found += line + "\n";
    return found;
}

// Every file and folder below a folder, with the contents of each file.
std::set<std::string> listing(const std::string &folder) {
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto &entry : fs::recursive_directory_iterator(folder, ignored)) {
        std::string name = entry.path().string();
        if (entry.is_regular_file())
            name += "\n" + readText(entry.path().string());
        names.insert(name);
    }
    return names;
}

class UntrustedRunTest : public talprogram::TalProgramFixture {
protected:
    void SetUp() override {
        TalProgramFixture::SetUp();
        copyExample();
        ASSERT_EQ(run({"-s", home_ + "/compute_storm.script"}), 0) << output_;
        // The folder beside the project: a record file of its own that runs may read.
        sentinel_ = home_ + "/sentinel";
        fs::create_directories(sentinel_);
        untrustedRunWriteText(sentinel_ + "/note.txt", "left alone\n");
        fs::copy(home_, root_ + "/computed", fs::copy_options::recursive);
        summary_ = readText(project("Storm_Run.sum"));
        ASSERT_NE(summary_.find("Outlet"), std::string::npos) << summary_;
        stamps_ = linesWith(readText(project("CedarCreek.run")), "Basin Last Execution");
        ASSERT_FALSE(stamps_.empty());
    }

    std::string project(const std::string &name) const { return home_ + "/CedarCreek/" + name; }

    void restore() {
        fs::remove_all(home_);
        fs::copy(root_ + "/computed", home_, fs::copy_options::recursive);
    }

    std::string summary_, stamps_, sentinel_;
};

struct UntrustedRunEdit {
    std::string file; // in the project folder; a file not there yet is made
    std::string from, to;
};

struct Row {
    const char *what;
    std::vector<UntrustedRunEdit> edits;
    int status;
    std::string message;        // in the program's output or the run log
    std::string script = {};    // lines after the project is opened, in place of the example's
    bool stampsKept = true;     // a failing row: the run's execution stamps stay as they were
    std::string alsoMessage = {}; // a second message the row must give, when not empty
};

const std::string kUntrustedRunBasin = "CedarCreek.basin";
const std::string kMet = "100-Year_Storm.met";
const std::string kControl = "Storm_Day.control";
// A flow gage of the project whose record the project's file does not hold.
const std::string kOutletGage = "Gage: Outlet Flow\n"
                                "     Gage Type: Flow\n"
                                "     Local to Project: YES\n"
                                "     Pathname: //OUTLET/FLOW/01JUN2026/15MIN/OBS/\n"
                                "End:\n";

TEST_F(UntrustedRunTest, EachRowEndsWithItsStatusAndMessageAndLeavesEarlierResults) {
    // A record file beside the project, named by a table of the project.
    const std::string outside = sentinel_ + "/outside.kst";
    const Row rows[] = {
        {"meteorologic subbasin the basin model lacks",
         {{kMet, "Subbasin: Lake Shore\nEnd:\n",
           "Subbasin: Lake Shore\nEnd:\n\nSubbasin: Far Meadow\nEnd:\n"}},
         0,
         "WARNING:  Subbasin in meteorologic model missing from basin model: Far Meadow"},
        {"meteorologic subbasin listed twice",
         {{kMet, "Subbasin: Lake Shore\nEnd:\n",
           "Subbasin: Lake Shore\nEnd:\n\nSubbasin: Mill Run\nEnd:\n"}},
         0,
         "WARNING:  Cannot create meteorology subbasin;  Name, Mill Run, is already used; the "
         "first entry is used"},
        {"paired-data table listed twice",
         {{"CedarCreek.pdata", "End:\n",
           "End:\n\nTable: Cedar Lake Outlet\n     Table Type: Storage-Outflow\nEnd:\n"}},
         0,
         "Cedar Lake Outlet. Name is already used; the first table is used"},
        {"observed gage the project does not have",
         {{kUntrustedRunBasin, "Sink: Outlet\n",
           "Sink: Outlet\n     Observed Hydrograph Gage: Outlet Flow\n"}},
         0,
         "WARNING:  Observed hydrograph gage Outlet Flow of element Outlet is not a flow gage "
         "of the project; the element has no observed flow"},
        {"observed gage whose record is missing",
         {{kUntrustedRunBasin, "Sink: Outlet\n",
           "Sink: Outlet\n     Observed Hydrograph Gage: Outlet Flow\n"},
          {"CedarCreek.gage", "", kOutletGage}},
         0,
         "WARNING:  Observed flow of gage Outlet Flow for element Outlet cannot be read from "
         "file " + project("CedarCreek.kst")},
        {"observed gage whose record file is cut short",
         {{kUntrustedRunBasin, "Sink: Outlet\n",
           "Sink: Outlet\n     Observed Hydrograph Gage: Outlet Flow\n"},
          {"CedarCreek.gage", "",
           "Gage: Outlet Flow\n     Gage Type: Flow\n     Local to Project: NO\n"
           "     KST File: observed.kst\n"
           "     Pathname: //OUTLET/FLOW/01JUN2026/15MIN/STORM RUN/\nEnd:\n"},
          {"observed.kst", "", "half of the project's records"}},
         1,
         "ERROR:  Observed flow of gage Outlet Flow for element Outlet cannot be read from file " +
             project("observed.kst") + "; the file is damaged"},
        {"observed gage of an unknown type",
         {{kUntrustedRunBasin, "Sink: Outlet\n",
           "Sink: Outlet\n     Observed Hydrograph Gage: Outlet Flow\n"},
          {"CedarCreek.gage", "",
           "Gage: Outlet Flow\n     Gage Type: Sprinkler\n     Local to Project: YES\nEnd:\n"}},
         0,
         "WARNING:  Gage Outlet Flow has an unknown gage type, Sprinkler; the gage is not read"},
        {"unknown unit system",
         {{kUntrustedRunBasin, "Unit System: English", "Unit System: Cubits"}},
         1,
         "Basin model Cedar Creek cannot be computed: Unit system of Cedar Creek is neither "
         "English nor SI: Cubits"},
        {"switch that is neither Yes nor No",
         {{kUntrustedRunBasin, "Initial Outflow Equals Inflow: Yes",
           "Initial Outflow Equals Inflow: Maybe"}},
         1,
         "Basin model Cedar Creek cannot be computed: Initial Outflow Equals Inflow of Cedar "
         "Lake is neither Yes nor No: Maybe"},
        {"gage listed twice",
         {{"CedarCreek.gage", "", kOutletGage + "\n" + kOutletGage}},
         0,
         "WARNING:  Cannot add flow gage Outlet Flow. Name is already used; the first gage is "
         "used"},
        {"storage file outside the project",
         {{"CedarCreek.tal", "Default KST File Name: CedarCreek.kst",
           "Default KST File Name: " + sentinel_ + "/storage.kst"}},
         0,
         "WARNING:  Storage file must be a file of the project directory: " + sentinel_ +
             "/storage.kst; the project's own storage file is used"},
        {"run log outside the project",
         {{"CedarCreek.run", "     Basin: Cedar Creek",
           "     Log File: ../sentinel/run.log\n     Basin: Cedar Creek"}},
         0,
         "WARNING:  Log file must be a file of the project directory: ../sentinel/run.log; the "
         "run's own log file is used"},
        {"summary file that cannot be written",
         {{"Storm_Run.sum/keep", "", "a folder where the summary goes\n"}},
         1,
         "Cannot write summary file: "},
        {"start time before midnight",
         {{kControl, "Start Time: 00:00", "Start Time: -1:00"}},
         1,
         "Control specifications Storm Day: start time is not a valid time: -1:00"},
        {"end time past midnight",
         {{kControl, "End Time: 00:00", "End Time: 25:10"}},
         1,
         "Control specifications Storm Day: end time is not a valid time: 25:10"},
        {"year of four digits read as another",
         {{kControl, "Start Date: 1 June 2026", "Start Date: 1 June 0001"}},
         1,
         "Control specifications Storm Day: start date is not a valid date: 1 June 0001"},
        {"day that is not in its month",
         {{kControl, "Start Date: 1 June 2026", "Start Date: 32 June 2026"}},
         1,
         "Control specifications Storm Day: start date is not a valid date: 32 June 2026"},
        {"interval that is not a whole number of minutes",
         {{kControl, "Time Interval: 15", "Time Interval: 15.5"}},
         1,
         "Control specifications Storm Day: time interval is not a whole number of minutes: "
         "15.5"},
        // Two thousand years at one minute: more steps than any machine of ours holds series
        // for; refused before the run begins, with the count worked out by hand (730,487 days).
        {"control window beyond the machine's memory",
         {{kControl, "End Date: 3 June 2026", "End Date: 3 June 4026"},
          {kControl, "Time Interval: 15", "Time Interval: 1"}},
         1,
         "Control specifications Storm Day ask for 1051901281 time steps"},
        {"external record file outside the project that is missing",
         {{"CedarCreek.pdata", "Use External KST File: NO",
           "Use External KST File: YES\n     KST File: " + outside}},
         1,
         "Data base file does not exist: " + outside},
        // The records that cannot be read are named, not left blank.
        {"record of an external file outside the project that is missing",
         {{"CedarCreek.pdata", "Use External KST File: NO",
           "Use External KST File: YES\n     KST File: " + outside}},
         1,
         "Cannot Retrieve Data for Record: //CEDAR LAKE OUTLET/STORAGE-FLOW///TABLE/"},
        // The record file cut inside the data of its last block (the outlet's June flows,
        // which the run rewrites in place): the block is damaged, named with its file.
        {"record file cut inside its last block",
         {{"CedarCreek.kst", "", "records cut inside the last block"}},
         1,
         "Error in writing data: //OUTLET/FLOW//15MIN/STORM RUN/",
         {},
         true,
         "Error:  11; Damaged File, detected in ZRDINF: " + project("CedarCreek.kst")},
        {"external record file outside the project, read",
         {{"CedarCreek.pdata", "Use External KST File: NO",
           "Use External KST File: YES\n     KST File: " + outside},
          {"../sentinel/outside.kst", "", "copy of the project's records"}},
         0,
         "End execution of run: Storm Run"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        restore();
        // A run that succeeds must write its summary anew.
        untrustedRunWriteText(project("Storm_Run.sum"), "stale\n");
        untrustedRunWriteText(project("Storm_Run.log"), "earlier log\n");
        bool madeSummaryFolder = false;
        for (const UntrustedRunEdit &edit : row.edits) {
            const std::string path = project(edit.file);
            if (edit.from.empty() && edit.to == "copy of the project's records") {
                fs::copy_file(project("CedarCreek.kst"), path);
                continue;
            }
            if (edit.from.empty() && edit.to == "records cut inside the last block") {
                fs::resize_file(path, fs::file_size(path) - 1000);
                continue;
            }
            if (edit.from.empty() && edit.to == "half of the project's records") {
                fs::copy_file(project("CedarCreek.kst"), path);
                fs::resize_file(path, fs::file_size(path) / 2);
                continue;
            }
            if (edit.from.empty()) {
                if (edit.file.rfind("Storm_Run.sum/", 0) == 0) {
                    fs::remove(project("Storm_Run.sum"));
                    madeSummaryFolder = true;
                }
                fs::create_directories(fs::path(path).parent_path());
                untrustedRunWriteText(path, edit.to);
                continue;
            }
            std::string text = readText(path);
            const std::size_t at = text.find(edit.from);
            ASSERT_NE(at, std::string::npos) << edit.from;
            text.replace(at, edit.from.size(), edit.to);
            untrustedRunWriteText(path, text);
        }
        const std::string script =
            row.script.empty()
                ? home_ + "/compute_storm.script"
                : writeScript("row.script",
                              "import os\nOpenProject('CedarCreek', os.path.join(os.getcwd(), "
                              "'CedarCreek'))\n" +
                                  row.script + "TALExit(0)\n");
        const std::set<std::string> beside = listing(sentinel_);
        EXPECT_EQ(run({"-s", script}), row.status) << output_;
        const std::string log = readText(project("Storm_Run.log"));
        EXPECT_TRUE(output_.find(row.message) != std::string::npos ||
                    log.find(row.message) != std::string::npos)
            << row.message << "\n" << output_ << "\n" << log;
        if (!row.alsoMessage.empty()) {
            EXPECT_TRUE(output_.find(row.alsoMessage) != std::string::npos ||
                        log.find(row.alsoMessage) != std::string::npos)
                << row.alsoMessage << "\n" << output_ << "\n" << log;
        }
        if (row.status == 0) {
            EXPECT_EQ(output_.find("ERROR"), std::string::npos) << output_;
            EXPECT_NE(readText(project("Storm_Run.sum")).find("Outlet"), std::string::npos);
            EXPECT_NE(log.find("End execution of run: Storm Run"), std::string::npos) << log;
        } else {
            // Refused before the run began, or ended as aborted.
            EXPECT_TRUE(log == "earlier log\n" ||
                        log.find("Aborted Run: Storm Run") != std::string::npos)
                << log;
            EXPECT_EQ(log.find("End execution of run: "), std::string::npos) << log;
            if (!madeSummaryFolder) {
                EXPECT_EQ(readText(project("Storm_Run.sum")), "stale\n");
            }
            if (row.stampsKept) {
                EXPECT_EQ(linesWith(readText(project("CedarCreek.run")), "Basin Last Execution"),
                          stamps_);
            }
        }
        // Nothing beside the project was written, created or removed.
        EXPECT_EQ(listing(sentinel_), beside);
    }
}

// A disk that fills up while the run stores its results: the store keeps some records until the
// file is closed, so only the close finds they never reached the disk. The run fails with the
// file named, its summary and its execution stamps are not written as those of a good run.
class FullDiskTest : public talprogram::TalProgramFixture {};

TEST_F(FullDiskTest, RecordsThatDoNotReachTheDiskFailTheRun) {
    copyExample();
    const std::string folder = home_ + "/CedarCreek/";
    const std::string records = folder + "CedarCreek.kst";
    const std::string runFile = readText(folder + "CedarCreek.run");
    // Room for every small file of the run, not for the results the record file grows by.
    const auto room = static_cast<rlim_t>(fs::file_size(records)) + 2048;
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = room;
    // The program inherits the limit and the ignored signal: writes past it fail with EFBIG.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const pid_t pid = start({"-s", home_ + "/compute_storm.script"});
    setrlimit(RLIMIT_FSIZE, &before);
    sigaction(SIGXFSZ, &previous, nullptr);
    const int status = finish(pid);
    output_ = readText(root_ + "/out.txt");
    EXPECT_EQ(status, 1) << output_;
    const std::string log = readText(folder + "Storm_Run.log");
    EXPECT_NE((output_ + log).find("Cannot write data base file " + records), std::string::npos)
        << output_ << "\n" << log;
    // The store's own text of the failed write (the system's, in the user's language) names
    // the file too.
    bool storeTextNamesFile = false;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const std::string end = ": " + records;
        storeTextNamesFile = storeTextNamesFile ||
                             (line.size() > end.size() &&
                              line.compare(line.size() - end.size(), end.size(), end) == 0);
    }
    EXPECT_TRUE(storeTextNamesFile) << log;
    EXPECT_NE(log.find("Aborted Run: Storm Run"), std::string::npos) << log;
    EXPECT_EQ(log.find("End execution of run: "), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(folder + "Storm_Run.sum"));
    EXPECT_EQ(linesWith(readText(folder + "CedarCreek.run"), "Last Execution"),
              linesWith(runFile, "Last Execution"));
}

// The example's script finds its project through the working folder; a folder named with
// letters beyond ASCII reaches it unchanged, also under the C locale.
class NonAsciiFolderTest : public talprogram::TalProgramFixture {};

TEST_F(NonAsciiFolderTest, ExampleComputesInAFolderNamedBeyondAscii) {
    home_ = root_ + "/Fl\xc3\xbcsse \xe6\xb2\xb3";
    copyExample();
    const char *locale = std::getenv("LC_ALL");
    const std::string before = locale ? locale : "";
    setenv("LC_ALL", "C", 1);
    const int status = run({"-s", home_ + "/compute_storm.script"});
    if (locale)
        setenv("LC_ALL", before.c_str(), 1);
    else
        unsetenv("LC_ALL");
    EXPECT_EQ(status, 0) << output_;
    EXPECT_NE(readText(home_ + "/CedarCreek/Storm_Run.sum").find("Outlet"), std::string::npos)
        << output_;
}

} // namespace
