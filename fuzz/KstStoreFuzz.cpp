// Fuzz target: stores into a damaged file. The input is the file; regular and irregular series,
// paired data and a plain record are stored into it and read back. A store into a damaged file
// may be refused, but it never crashes and never writes past the file's valid area (the words
// below its next free word, and the record that follows them).
#include "FuzzSupport.h"
#include "QorLib42/KST/Kst.h"
#include "QorLib42/KST/KstInternal.h"
#include "QorLib42/KST/KstIrregular.h"
#include "QorLib42/KST/KstPaired.h"
#include "QorLib42/KST/KstRecords.h"
#include "QorLib42/KST/KstTimeSeries.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string g_dir;

void setUp() {
    g_dir = fuzz::scratchDir();
    qor::kst::ZSET("ABORT", "OFF", 0);
    qor::kst::ZSET("MLEVEL", "", 0);
    std::int32_t status = 0;
    qor::kst::openKstOutput("/dev/null", status);
}

void storeEverything(std::int32_t *t) {
    std::vector<float> values(24 * 40);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i % 17) * 0.5f;
    std::int32_t status = 0;
    qor::kst::ZSRTSX(t,
                     {.path = "/A/B/FLOW//1HOUR/F/",
                      .date = "01JAN2000",
                      .time = "0100",
                      .nvals = static_cast<std::int32_t>(values.size()),
                      .run = {.values = values.data()},
                      .units = "CFS",
                      .type = "INST-VAL"},
                     status);
    qor::kst::TsStore compressed;
    compressed.path = "/A/B/FLOW//1DAY/F/", compressed.date = "01JAN2000";
    compressed.time = "2400", compressed.nvals = 60, compressed.run.values = values.data();
    compressed.units = "CFS", compressed.type = "PER-AVER", compressed.compression.scheme = 2;
    compressed.compression.precision = 1;
    qor::kst::ZSRTSX(t, compressed, status);

    const std::vector<std::int32_t> times{60, 600, 1440 * 3, 1440 * 40};
    const std::vector<double> doubles{1.5, 2.5, 3.5, 4.5};
    qor::kst::IrrStore irregular;
    irregular.path = "/A/B/STAGE//IR-MONTH/F/", irregular.times = times.data();
    irregular.nvalue = 4, irregular.baseDay = 36525, irregular.run.doubles = doubles.data();
    irregular.run.isDouble = true, irregular.units = "FT", irregular.type = "INST-VAL";
    qor::kst::ZSITSI(t, irregular, status);

    qor::kst::PdStore paired;
    paired.path = "/A/B/STAGE-FLOW///F/", paired.nord = 2, paired.ncurve = 1;
    paired.values = values.data(), paired.c1unit = "FT", paired.c2unit = "CFS";
    qor::kst::ZSPD(t, paired, status);

    const std::int32_t words[5] = {1, 2, 3, 4, 5};
    status = qor::kst::writeRecord(t, {.path = "/A/B/PLAIN/RECORD//F/",
                                       .internalHeader = words,
                                       .data = words,
                                       .areas = {.nihead = 2, .ndata = 5},
                                       .stamp = {.type = 300}})
                 .status;

    std::string path = "/A/B/FLOW//1HOUR/F/";
    qor::kst::TsRetrieved got;
    qor::kst::ZRRTSX(t, path,
                     {.date = "01JAN2000",
                      .time = "0100",
                      .capacity = static_cast<std::int32_t>(values.size()),
                      .values = values.data(),
                      .quiet = true},
                     got);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (g_dir.empty())
        setUp();
    const std::string file = g_dir + "/store.kst";
    fuzz::writeInput(file, data, size);
    std::vector<std::int32_t> table(qor::kst::IFLTAB_SIZE, 0);
    std::int32_t status = -1;
    qor::kst::ZOPEN(table.data(), file, status);
    if (status == 0) {
        storeEverything(table.data());
        // The next free word as the file now states it (words, 1-based).
        const std::int32_t nextFree = qor::kst::detail::P(table.data(), qor::kst::detail::FNXFRE);
        qor::kst::ZCLOSE(table.data());
        std::error_code ec;
        const auto after = static_cast<std::int64_t>(std::filesystem::file_size(file, ec));
        const std::int64_t records = (std::max<std::int64_t>(nextFree, 1) - 1) / 127 + 2;
        if (!ec && after > std::max<std::int64_t>(static_cast<std::int64_t>(size), records * 512))
            std::abort(); // a write past the file's valid area
    }
    std::string blank;
    std::int32_t zero = 0;
    qor::kst::ZINQIR(nullptr, "CLEA", blank, zero);
    std::remove(file.c_str());
    return 0;
}
