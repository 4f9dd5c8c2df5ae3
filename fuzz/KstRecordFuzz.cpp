// Fuzz target: opens a damaged KST file and reads its records through every block decoder.
#include "FuzzSupport.h"
#include "QorLib42/KST/Kst.h"
#include "QorLib42/KST/KstIrregular.h"
#include "QorLib42/KST/KstPaired.h"
#include "QorLib42/KST/KstRecords.h"
#include "QorLib42/KST/KstTimeSeries.h"
#include "QorLib42/mixed/EntryRecords.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace qor::kst;

// The scratch folder is empty until setUp runs on the first input. Each target checks for that to
// do its setup once.
std::string g_dir;

// The records of the seed files: a regular series, a compressed one, an irregular one and a
// paired-data table.
const char *const kRegular = "/BASIN/OUTLET/FLOW/01JAN1990/1HOUR/RUN/";
const char *const kCompressed = "/BASIN/GAGE/PRECIP/01JAN1990/1DAY/OBS/";
const char *const kIrregular = "/BASIN/GAGE/STAGE/01JAN1990/IR-MONTH/OBS/";
const char *const kPaired = "/BASIN/RES/STOR-FLOW///TABLE/";

// Setup runs once per process. KST output goes to /dev/null, so the messages of damaged records
// stay off the console.
void setUp() {
    g_dir = fuzz::scratchDir();
    ZSET("ABORT", "OFF", 0);
    ZSET("MLEVEL", "", 0);
    std::int32_t status = 0;
    openKstOutput("/dev/null", status);
}

// Raw record reads with small and generous capacities, through the library call and the entry
// point, then the piecewise reader until it reports the end.
void readRaw(std::int32_t *table, const std::string &path) {
    for (std::int32_t cap : {3, 4000}) {
        // Copying ih gives all four buffers the same size, cap words each.
        std::vector<std::int32_t> ih(static_cast<std::size_t>(cap)), ch(ih), uh(ih), data(ih);
        std::int32_t nih = 0, nch = 0, nuh = 0, nd = 0;
        RecordReadResult read;
        // Each area is given its own buffer with capacity cap. At 3 words, most records cannot
        // fit.
        ZREADX(table, path,
               {.internalHeader = {ih.data(), cap},
                .compressionHeader = {ch.data(), cap},
                .userHeader = {uh.data(), cap},
                .data = {data.data(), cap}},
               read);
        // The one variable k serves as the capacity of all four areas. The entry point takes every
        // argument by pointer and the path's length as a trailing value.
        std::int32_t k = cap, plan = 0, lfound = 0;
        zreadx_(table, path.c_str(), ih.data(), &k, &nih, ch.data(), &k, &nch, uh.data(), &k, &nuh,
                data.data(), &k, &nd, &plan, &lfound, static_cast<std::int32_t>(path.size()));
        PieceReadResult piece{.end = false};
        // At most 64 pieces are read. The loop ends at the reported end or when no record is
        // found, so a file that never reports its end cannot keep the loop going.
        for (int i = 0; i < 64 && !piece.end; ++i) {
            ZRDBUF(table, path, {.userHeader = {uh.data(), cap}, .data = {data.data(), cap}},
                   piece);
            if (!piece.found)
                break;
        }
    }
}

void readRegular(std::int32_t *table, const std::string &given, const char *date, const char *time,
                 std::int32_t count) {
    // The path is reset from given before each call, so every read starts from the same pathname,
    // whatever the previous call left in it.
    std::string path = given;
    // The values and flags buffers both hold count entries, matching the capacity passed in.
    std::vector<float> values(static_cast<std::size_t>(count));
    std::vector<std::int32_t> flags(values.size()), uh(16);
    TsRetrieved plain;
    ZRRTSX(table, path,
           {.date = date, .time = time, .capacity = count, .values = values.data(), .quiet = true},
           plain);
    path = given;
    TsRetrieve request;
    request.date = date, request.time = time, request.capacity = count;
    request.values = values.data();
    request.flags = flags.data();
    request.withFlags = true;
    request.userHeader = uh.data();
    request.userHeaderCapacity = 16;
    request.quiet = true;
    TsRetrieved result;
    ZRRTSX(table, path, request, result);
    // The whole block that the D part names.
    path = given;
    // This third read names no date or time and has room for 9000 values.
    std::vector<float> block(9000);
    ZRRTSX(table, path,
           {.capacity = static_cast<std::int32_t>(block.size()),
            .values = block.data(),
            .quiet = true},
           plain);
}

// Three irregular reads are made over one window: day 32873 minute 0 to day 32880 minute 1440. The
// first takes plain values, the second flags and a user header, and the third a negative start
// minute with the days left at their defaults.
void readIrregular(std::int32_t *table) {
    std::vector<std::int32_t> times(64), flags(64), uh(8);
    std::vector<float> values(64);
    IrrRetrieved plain;
    ZRITSX(table,
           {.path = kIrregular,
            .startDay = 32873,
            .startMinutes = 0,
            .endDay = 32880,
            .endMinutes = 1440,
            .times = times.data(),
            .values = values.data(),
            .capacity = 64,
            .quiet = true},
           plain);
    // The neighbour searches (read flags 1 and 2) walk up to a thousand absent blocks: left
    // out to keep the target fast; they go through the same block reader.
    IrrRetrieve q;
    // The fields are set with the comma operator, several to a line, as in readRegular.
    q.path = kIrregular, q.startDay = 32873, q.startMinutes = 0, q.endDay = 32880;
    q.endMinutes = 1440, q.times = times.data(), q.values = values.data(), q.capacity = 64;
    q.flags = flags.data(), q.withFlags = true, q.userHeader = uh.data();
    q.userHeaderCapacity = 8, q.quiet = true;
    IrrRetrieved result;
    ZRITSX(table, q, result);
    ZRITSX(table,
           {.path = kIrregular,
            .startMinutes = -2,
            .times = times.data(),
            .values = values.data(),
            .capacity = 64,
            .quiet = true},
           plain);
}

void readPaired(std::int32_t *table) {
    // The values, labels and user header share the capacity, 2 and then 200, so both the short and
    // the roomy paths are reached.
    for (std::int32_t cap : {2, 200}) {
        std::vector<float> values(static_cast<std::size_t>(cap));
        std::vector<std::string> labels(static_cast<std::size_t>(cap));
        std::vector<std::int32_t> uh(static_cast<std::size_t>(cap));
        PdRetrieve request;
        request.path = kPaired, request.values = values.data(), request.capacity = cap;
        request.labels = labels.data(), request.labelCapacity = cap;
        request.userHeader = uh.data(), request.userHeaderCapacity = cap;
        PdTable result;
        ZRPD(table, request, result);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (g_dir.empty())
        setUp();
    const std::string file = g_dir + "/input.kst";
    fuzz::writeInput(file, data, size);
    // A fresh zeroed table is made per input.
    std::vector<std::int32_t> table(IFLTAB_SIZE, 0);
    std::int32_t status = -1;
    ZOPEN(table.data(), file, status);
    if (status == 0) {
        // The raw reads of all four records come before the typed readers, on the same open table.
        for (const char *p : {kRegular, kCompressed, kIrregular, kPaired})
            readRaw(table.data(), p);
        // 60 hourly values from 0100, then 400 values from 2400 for the compressed record.
        readRegular(table.data(), kRegular, "01JAN1990", "0100", 60);
        readRegular(table.data(), kCompressed, "01JAN1990", "2400", 400);
        readIrregular(table.data());
        readPaired(table.data());
        // The table is closed only when ZOPEN reported success.
        ZCLOSE(table.data());
    }
    // The input file is removed, so the next input is written to a missing file.
    std::remove(file.c_str());
    return 0;
}
