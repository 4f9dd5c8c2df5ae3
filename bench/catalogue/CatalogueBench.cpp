// The catalogue of a KST file of 100,000 records in the pathname selection: the time to open
// it (Generate: the file's pathnames read and shown) and to apply a part filter while typing
// (one keystroke in the C filter), each the median of several runs. Both should stay under
// 300 ms. The file is written once into a temporary folder and kept for later runs.
//
// Usage: bench_catalogue [--records N] [--runs R] [--file PATH]
#include "tal/core/PairedDataRecord.h"
#include "tal/editors/data/KstPathDialog.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/WidgetClasses.h"

#include <QApplication>
#include <QListView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Paired-data records of basins, locations and parameters, as a large study's file holds them.
void writeFile(const std::string &path, int records) {
    const double x[] = {0, 50, 100}, y[] = {0, 60, 100};
    const char *kinds[] = {"FLOW", "STAGE", "PRECIP-INC", "STORAGE-FLOW", "S-GRAPH"};
    for (int i = 0; i < records; ++i) {
        char name[128];
        std::snprintf(name, sizeof name, "/BASIN%02d/LOC%06d/%s///RUN%02d/", i % 50, i, kinds[i % 5],
                      i % 20);
        tal::PairedDataRecord record;
        record.openFile(path, 0);
        record.setPathname(name);
        if (record.store(x, y, 3, 1) != 0) {
            std::fprintf(stderr, "could not store %s\n", name);
            std::exit(1);
        }
        if (i % 10000 == 0)
            std::fprintf(stderr, "  %d records written\n", i);
    }
}

} // namespace

int main(int argc, char **argv) {
    int records = 100000, runs = 7;
    std::string file = (std::filesystem::temp_directory_path() / "bench_catalogue_100k.kst").string();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--records"))
            records = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--file"))
            file = argv[i + 1];
    }
    QApplication app(argc, argv);
    tal::registerWidgetClasses();
    if (!std::filesystem::exists(file)) {
        std::fprintf(stderr, "writing %d records to %s\n", records, file.c_str());
        const auto start = Clock::now();
        writeFile(file, records);
        std::fprintf(stderr, "written in %.1f s\n", msSince(start) / 1000.0);
    }

    std::vector<double> opens, filters;
    int listed = 0, matched = 0;
    for (int run = 0; run < runs; ++run) {
        auto *dialog = new tal::GageKstPathDialog;
        dialog->open();
        dialog->fileItem()->setText(file);
        for (int part = 0; part < 6; ++part)
            dialog->filterItem(part)->setText("");
        app.processEvents();

        auto start = Clock::now();
        dialog->generate();
        app.processEvents();
        opens.push_back(msSince(start));
        listed = dialog->catalogue()->matchCount();

        // One keystroke in the C filter: "FLOW" typed to its end narrows the list.
        tal::TalTextitem *c = dialog->filterItem(2);
        c->setText("FLO");
        start = Clock::now();
        c->setText("FLOW");
        emit c->textEdited(QStringLiteral("FLOW"));
        app.processEvents();
        filters.push_back(msSince(start));
        matched = dialog->catalogue()->matchCount();
        dialog->close();
        delete dialog;
    }
    std::printf("catalogue of %d records (%d listed)\n", records, listed);
    std::printf("open (Generate)   median %8.1f ms\n", median(opens));
    std::printf("part filter C=FLOW median %8.1f ms (%d match)\n", median(filters), matched);
    const bool ok = median(opens) < 300 && median(filters) < 300;
    std::printf("%s\n", ok ? "within 300 ms" : "SLOWER THAN 300 ms");
    return ok ? 0 : 1;
}
