// The trial file and the parameter-summary index of the ".optim" files.
#include "tal/optimizer/TrialList.h"

#include "tal/core/FileReplace.h"
#include "tal/core/KeywordBlock.h"
#include "tal/basin/BasinManager.h"
#include "tal/core/Messages.h"
#include "tal/project/Project.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tal {

namespace {

// The file keeps the optimised value to the last digit; it is shown as the manager's table
// shows it, one decimal more than the initial value.
void showAsManagerDoes(TrialResult &r) {
    // This runs after each of the initial and optimised value lines, so either order works;
    // initial decimals 2 show the optimised value with 3.
    if (r.optimizedValue.isDefined() && r.initialValue.isDefined() && r.initialValue.decimals() >= 0)
        r.optimizedValue.setDecimals(r.initialValue.decimals() + 1);
}

// Leading blanks, an optional sign and the leading digits; 0 without digits.
int leadingInteger(const std::string &text) {
    // For example, " -42 m" gives -42, while "abc" and "" give 0.
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos)
        return 0;
    int sign = 1;
    if (text[i] == '+' || text[i] == '-') {
        sign = text[i] == '-' ? -1 : 1;
        ++i;
    }
    long long n = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        n = n * 10 + (text[i] - '0');
        if (n > 1000000000)
            break;
    }
    return static_cast<int>(sign * n);
}

// The report is posted as a list line showing the block's name and the offending "key: value".
void reportUnrecognized(const std::string &blockName, const KeywordLine &line) {
    postMessage2("Unrecognized parameter for %s;  %s", blockName, line.key + ": " + line.value,
                 kSeverityListLine, kMessageList);
}

} // namespace

// Read errors are posted as messages, not thrown; the constructor ignores readFile's result.
TrialList::TrialList(const std::string &filePath) : path_(filePath) {
    readFile();
}

// An unmodified list writes nothing; a failed write only posts a message.
TrialList::~TrialList() {
    writeFile();
}

int TrialList::readFile() {
    // unread_ holds only text from this read.
    unread_.clear();
    std::ifstream in(path_, std::ios::binary);
    // A missing or unopenable file is not an error: the result is 0 with no entries added.
    if (!in)
        return 0;
    // The whole file is held in memory so that the offset taken before each block can later cut
    // the raw text from a bad block on.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream stream(text);
    KeywordList block;
    for (;;) {
        const std::streamoff at = stream.tellg();
        if (readKeywordBlock(stream, block) <= 0)
            break;
        // Every block must open with a trialname line; the first block that does not ends the
        // read.
        if (block.front().key != "trialname") {
            postMessage1("Invalid trial file: %s", path_, kSeverityError, kMessageNotice);
            // What follows is not understood, but it is the user's: keep it for the next write.
            unread_ = text.substr(static_cast<std::size_t>(at < 0 ? 0 : at));
            return -1;
        }
        auto entry = std::make_unique<TrialEntry>();
        entry->name = block.front().value;
        // The head is marked used so the loop below skips it.
        block.front().used = 1;
        for (KeywordLine &line : block) {
            if (line.used)
                continue;
            line.used = 1;
            if (line.key == "optimizerfile") {
                // Only a bare file name is kept; a path leaves optimizerFile empty and posts an
                // error.
                if (isBareFileName(line.value))
                    entry->optimizerFile = line.value;
                else
                    postMessage2("Trial %s names an optimizer file outside the optimizer "
                                 "directory: %s",
                                 entry->name, line.value, kSeverityError, kMessageNotice);
            } else if (line.key == "locationname") {
                entry->location = line.value;
            } else if (line.key == "optimizationrun") {
                entry->run = line.value;
            } else if (line.key == "trialnumber") {
                // Only the leading integer counts: "3 rerun" gives 3, and text without digits
                // gives 0.
                entry->number = leadingInteger(line.value);
            } else if (line.key == "trialid") {
                entry->trialId = line.value;
            } else if (line.key == "description") {
                entry->description = line.value;
            } else if (line.key != "end") {
                // end is accepted silently; any other key is set back to unused so the loop below
                // reports it. A repeated known key overwrites the earlier value.
                line.used = 0;
            }
        }
        for (const KeywordLine &line : block)
            if (!line.used)
                reportUnrecognized(entry->name, line);
        // The entry is kept even when some of its lines were reported.
        entries_.push_back(std::move(entry));
    }
    return 0;
}

int TrialList::writeFile() {
    if (!modified_)
        return 0;
    std::ostringstream out;
    for (const auto &e : entries_) {
        // Entries without a location are left out of the file, though they stay in the list.
        if (e->location.empty())
            continue;
        out << "Trial Name: " << e->name << '\n';
        out << "     Optimizer File: " << e->optimizerFile << '\n';
        out << "     Location Name: " << e->location << '\n';
        out << "     Optimization Run: " << e->run << '\n';
        out << "     Trial Number: " << e->number << '\n';
        out << "     Trial Id: " << e->trialId << '\n';
        out << "     Description: " << e->description << '\n';
        out << "End:\n\n";
    }
    // Text kept from a bad block follows the entries, so a rewrite does not lose it.
    out << unread_;
    std::string why;
    // The file is replaced as a whole from the assembled text; on failure the result is -1 with an
    // error message.
    if (!replaceFile(path_, out.str(), &why)) {
        postMessage1("Cannot open trial file: %s", path_, kSeverityError, kMessageNotice);
        return -1;
    }
    return 0;
}

TrialEntry *TrialList::find(const std::string &location, const std::string &run,
                            int number) const {
    // This returns the first entry matching on location, run and number, the same test as
    // sameTrial.
    for (const auto &e : entries_)
        if (e->location == location && e->run == run && e->number == number)
            return e.get();
    return nullptr;
}

TrialEntry *TrialList::append(std::unique_ptr<TrialEntry> entry) {
    // The list takes ownership; the returned pointer stays valid while the entry is in the list,
    // since entries live on the heap. Any change marks the file for writing and the index for
    // rebuilding.
    entries_.push_back(std::move(entry));
    modified_ = 1;
    indexStale_ = 1;
    return entries_.back().get();
}

bool TrialList::remove(TrialEntry *entry) {
    // The entry is matched by identity, not by sameTrial; erasing the unique_ptr destroys the
    // entry and its trial.
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const auto &e) { return e.get() == entry; });
    if (it == entries_.end())
        return false;
    entries_.erase(it);
    modified_ = 1;
    indexStale_ = 1;
    return true;
}

// ---- the summary index ----

void TrialList::ensureIndex() {
    // indexStale_ starts at 1, so the first query builds the index; append, remove and
    // markIndexStale force a rebuild on the next query.
    if (indexStale_)
        index_.reset();
    if (!index_)
        buildIndex();
}

void TrialList::buildIndex() {
    // The index is rebuilt from scratch, reading each bare optimizer file from directory_ in entry
    // order; a file that cannot be opened adds nothing.
    index_ = std::make_unique<std::vector<LocationSummary>>();
    for (const auto &e : entries_) {
        if (!isBareFileName(e->optimizerFile))
            continue;
        const std::string path = (std::filesystem::path(directory_) / e->optimizerFile).string();
        readOptimFile(path);
    }
    indexStale_ = 0;
}

void TrialList::readOptimFile(const std::string &path) {
    std::ifstream in(path);
    if (!in)
        return;
    std::string trialId;
    KeywordList block;
    while (readKeywordBlock(in, block) > 0) {
        KeywordLine &head = block.front();
        // Blocks not headed optimizelocation carry the trial's own lines; their trialid tags the
        // results of every location block after them in the file.
        if (head.key != "optimizelocation") {
            for (KeywordLine &line : block) {
                // Keys on this list are accepted quietly; any other key is reported after the
                // block.
                static const char *kAccepted[] = {"trialname", "optimizationrun", "location",
                                                  "trialnumber", "description", "end"};
                if (line.key == "trialid") {
                    trialId = line.value;
                    line.used = 1;
                } else if (std::find(std::begin(kAccepted), std::end(kAccepted), line.key) !=
                           std::end(kAccepted)) {
                    line.used = 1;
                }
            }
        } else {
            head.used = 1;
            // Locations are merged by name across all files read, in the order first seen.
            auto loc = std::find_if(index_->begin(), index_->end(), [&](const LocationSummary &l) {
                return l.location == head.value;
            });
            if (loc == index_->end()) {
                index_->push_back(LocationSummary{head.value, {}});
                // The iterator is taken again after push_back, which may have moved the vector's
                // elements.
                loc = index_->end() - 1;
            }
            // Times, objective, volumes and peaks are local to this block and read line by line,
            // so a parameter line sees only the values written above it.
            DateTime start(kGranularityMinute), end(kGranularityMinute);
            PrecisionNumber objective, simVolume, obsVolume, simPeak, obsPeak;
            std::string component;
            TrialResult *current = nullptr;
            // A difference is formed only when both sides are defined; otherwise the result is an
            // unset number.
            auto difference = [](const PrecisionNumber &a, const PrecisionNumber &b) {
                return a.isDefined() && b.isDefined() ? a - b : PrecisionNumber();
            };
            for (KeywordLine &line : block) {
                if (line.used)
                    continue;
                const std::string &k = line.key;
                line.used = 1;
                if (k == "starttime") {
                    start = DateTime(line.value, kGranularityMinute);
                } else if (k == "endtime") {
                    end = DateTime(line.value, kGranularityMinute);
                } else if (k == "objectivefunctionvalue") {
                    // Shown with the one decimal of the trial's own value in the manager.
                    if (objective.setText(line.value) == 0 && objective.isDefined())
                        objective.setDecimals(1);
                } else if (k == "simulatedvolume") {
                    simVolume.setText(line.value);
                } else if (k == "observedvolume") {
                    obsVolume.setText(line.value);
                } else if (k == "simulatedpeakflow") {
                    simPeak.setText(line.value);
                } else if (k == "observedpeakflow") {
                    obsPeak.setText(line.value);
                } else if (k == "component") {
                    component = line.value;
                } else if (k == "parameter") {
                    // Each location keeps one summary per component and parameter pair; a new pair
                    // is added at the end.
                    auto ps = std::find_if(loc->parameters.begin(), loc->parameters.end(),
                                           [&](const ParameterSummary &p) {
                                               return p.component == component &&
                                                      p.parameter == line.value;
                                           });
                    if (ps == loc->parameters.end()) {
                        loc->parameters.push_back(ParameterSummary{component, line.value, {}});
                        ps = loc->parameters.end() - 1;
                    }
                    // Each parameter line adds one result holding a snapshot of the trial id,
                    // times and figures read so far.
                    TrialResult r;
                    r.trialId = trialId;
                    r.start = start;
                    r.end = end;
                    r.objectiveValue = objective;
                    r.volumeDifference = difference(simVolume, obsVolume);
                    r.peakDifference = difference(simPeak, obsPeak);
                    ps->results.push_back(r);
                    current = &ps->results.back();
                } else if (k == "initialvalue") {
                    // Initial and optimised values attach to the result of the nearest parameter
                    // line above; before any, they are marked used and dropped without a report.
                    if (current) {
                        current->initialValue.setText(line.value);
                        showAsManagerDoes(*current);
                    }
                } else if (k == "optimizedvalue") {
                    if (current) {
                        current->optimizedValue.setText(line.value);
                        showAsManagerDoes(*current);
                    }
                } else {
                    // Read by the trial, of no use to the index.
                    static const char *kIgnored[] = {
                        "simulatedtimeofpeak", "observedtimeofpeak", "minimumconstraint",
                        "maximumconstraint",   "locked",             "partialderivative",
                        "sensitivity",         "objectivefunction",  "searchmethod",
                        "end",                 "percentmissingflow", "localflowpatterntype",
                        "pathname"};
                    // Keys outside both lists are set back to unused so they are reported below.
                    if (std::find(std::begin(kIgnored), std::end(kIgnored), k) ==
                        std::end(kIgnored))
                        line.used = 0;
                }
            }
        }
        // Reports name the block by its head's value, which is the location for a location block.
        for (const KeywordLine &line : block)
            if (!line.used)
                reportUnrecognized(head.value, line);
    }
}

std::vector<std::string> TrialList::locations() {
    // Locations are returned in the order first seen across the files.
    ensureIndex();
    std::vector<std::string> names;
    for (const LocationSummary &l : *index_)
        names.push_back(l.location);
    return names;
}

std::vector<std::string> TrialList::components(const std::string &location) {
    ensureIndex();
    // Each component appears once, in first-seen order.
    std::vector<std::string> names;
    for (const LocationSummary &l : *index_)
        if (l.location == location)
            for (const ParameterSummary &p : l.parameters)
                if (std::find(names.begin(), names.end(), p.component) == names.end())
                    names.push_back(p.component);
    return names;
}

std::vector<std::string> TrialList::parameters(const std::string &location,
                                               const std::string &component) {
    ensureIndex();
    // Each parameter of the component appears once, in first-seen order.
    std::vector<std::string> names;
    for (const LocationSummary &l : *index_)
        if (l.location == location)
            for (const ParameterSummary &p : l.parameters)
                if (p.component == component &&
                    std::find(names.begin(), names.end(), p.parameter) == names.end())
                    names.push_back(p.parameter);
    return names;
}

const ParameterSummary *TrialList::summary(const std::string &location,
                                           const std::string &component,
                                           const std::string &parameter) {
    ensureIndex();
    // The returned pointer points into the index and is gone when the index is next rebuilt.
    for (const LocationSummary &l : *index_)
        if (l.location == location)
            for (const ParameterSummary &p : l.parameters)
                if (p.component == component && p.parameter == parameter)
                    return &p;
    return nullptr;
}

const std::vector<TrialResult> *TrialList::trialResults(const std::string &location,
                                                        const std::string &component,
                                                        const std::string &parameter) {
    const ParameterSummary *p = summary(location, component, parameter);
    // basinModels_ is refilled on every call and left empty when the summary is missing.
    basinModels_.clear();
    if (!p)
        return nullptr;
    // For each result, the first entry with the same trial id gives the run, and runBasin_ gives
    // the run's basin model; results without such an entry, empty names and repeats add nothing.
    for (const TrialResult &r : p->results) {
        for (const auto &e : entries_) {
            if (e->trialId != r.trialId)
                continue;
            const std::string basin = runBasin_ ? runBasin_(e->run) : std::string();
            if (!basin.empty() &&
                std::find(basinModels_.begin(), basinModels_.end(), basin) == basinModels_.end())
                basinModels_.push_back(basin);
            break;
        }
    }
    return &p->results;
}

void TrialList::statistics(const ParameterSummary &summary, PrecisionNumber &mean,
                           PrecisionNumber &minimum, PrecisionNumber &maximum) const {
    PrecisionNumber sum(0.0, 0);
    // Low and high start at ±1e20 so the first defined value replaces both.
    PrecisionNumber low(1e20, 0), high(-1e20, 0);
    int count = 0;
    for (const TrialResult &r : summary.results) {
        // Only defined optimised values count: 2.0, an undefined value and 4.0 give mean 3.0,
        // minimum 2.0 and maximum 4.0.
        if (!r.optimizedValue.isDefined())
            continue;
        sum += r.optimizedValue;
        if (r.optimizedValue.storedValue() < low.storedValue())
            low = r.optimizedValue;
        if (r.optimizedValue.storedValue() > high.storedValue())
            high = r.optimizedValue;
        ++count;
    }
    // With no defined value, all three are left unset rather than at the ±1e20 starts.
    if (count == 0) {
        mean = minimum = maximum = PrecisionNumber();
        return;
    }
    mean = sum / static_cast<double>(count);
    minimum = low;
    maximum = high;
}

int TrialList::applyParameterValue(Project &project, const std::string &basinModel,
                                   const std::string &element, const std::string &parameter,
                                   const std::string &valueText) {
    PrecisionNumber value;
    // A value that does not parse returns setText's result before any basin model is opened.
    if (const int parsed = value.setText(valueText); parsed != 0)
        return parsed;
    BasinManager *basin = project.currentBasinModel();
    // The current basin model is reused when its name matches; otherwise the named one is opened.
    if (!basin || basin->name() != basinModel)
        basin = project.openBasinModel(basinModel);
    if (!basin)
        return -1;
    HydrologicElement *target = basin->getElement(element);
    if (!target) {
        postMessage2("%s is not a component of basin %s", element, basinModel, kSeverityListLine,
                     kMessageList);
        return -1;
    }
    // A parameter binding on the element writes the value only when naming the parameter returned
    // 0; that result is returned either way.
    BasinOptimizerParameter binding;
    binding.setElement(target);
    const int named = binding.setParameterByName(parameter);
    if (named == 0)
        binding.setBaseParameterValue(value);
    return named;
}

} // namespace tal
