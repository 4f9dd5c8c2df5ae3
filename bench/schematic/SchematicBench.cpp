// Opens the schematic window on generated basins (the binary trees of bench/basin_scale: 3n - 1
// elements for n subbasins) of about 1,000 and 10,000 elements and times: opening the window
// (glyphs, names and links made), fitting the basin into the view again, and a full redraw of
// the view (median of 21). The goal is a median full redraw under 50 ms at 1,000 elements; the
// last line gives the growth from the smallest size to the largest. Run by hand:
//
//   QT_QPA_PLATFORM=offscreen bench_schematic [ELEMENTS ...]
#include "NetworkGenerator.h"

#include "platform/kit/Kit.h"
#include "platform/kit/Preferences.h"
#include "tal/basin/BasinManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/schematic/SmDomain.h"
#include "tal/schematic/SmView.h"
#include "tal/schematic/SmViewDialog.h"
#include "tal/widgets/QorDialog.h"
#include "tal/widgets/TalApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Timing {
    int elements = 0;
    double openMs = 0, fitMs = 0, redrawMs = 0, worstRedrawMs = 0;
};

double ms(const QElapsedTimer &t) {
    return t.nsecsElapsed() / 1e6;
}

bool measure(int elements, Timing &out) {
    const int n = std::max(2, (elements + 1) / 3);
    QTemporaryDir home;
    bench::NetworkFiles files;
    if (!home.isValid() || !bench::writeNetworkProject(n, home.path().toStdString(), files))
        return false;
    setenv("TALPROJHOME", files.home.c_str(), 1);
    tal::registerPreferenceDefaults();
    tal::TalApplication app;
    app.setProjectFile(files.directory + "/Bench.tal");
    app.startup(0);
    app.setNoSave(1);
    tal::Project *project = app.projectManager() ? app.projectManager()->currentProject() : nullptr;
    if (!project || !project->openBasinModel("Net")) {
        std::fprintf(stderr, "the generated project did not open\n");
        return false;
    }
    out.elements = static_cast<int>(project->currentBasinModel()->getElements().size());

    QElapsedTimer timer;
    timer.start();
    tal::SmViewDialog *window = tal::openSchematicWindow();
    plat::kit::processEvents();
    out.openMs = ms(timer);
    if (!window)
        return false;
    tal::SmView *view = window->domainView();

    timer.restart();
    window->domain()->resetView();
    out.fitMs = ms(timer);

    QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> redraws;
    for (int i = 0; i < 21; ++i) {
        timer.restart();
        view->viewport()->render(&image);
        redraws.push_back(ms(timer));
    }
    std::sort(redraws.begin(), redraws.end());
    out.redrawMs = redraws[redraws.size() / 2];
    out.worstRedrawMs = redraws.back();

    for (tal::QorDialog *d : tal::QorDialog::allDialogs())
        d->deleteLater();
    plat::kit::processEvents();
    return true;
}

} // namespace

// The headless platform reports every window operation it lacks; those lines say nothing.
void quiet(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (!message.startsWith(QLatin1String("This plugin does not support")))
        qt_message_output(type, context, message);
}

int main(int argc, char **argv) {
    qInstallMessageHandler(quiet);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication *kit = plat::kit::startKit(argc, argv);
    QTemporaryDir preferences;
    plat::kit::setPreferenceFile(preferences.filePath(QStringLiteral("tal.ini")));
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 10000};
    std::printf("%9s %10s %10s %14s %14s\n", "elements", "open ms", "fit ms", "redraw ms (med)",
                "redraw ms (max)");
    std::vector<Timing> all;
    for (int size : sizes) {
        Timing t;
        if (!measure(size, t)) {
            std::fprintf(stderr, "size %d failed\n", size);
            return 1;
        }
        std::printf("%9d %10.1f %10.1f %14.2f %14.2f\n", t.elements, t.openMs, t.fitMs,
                    t.redrawMs, t.worstRedrawMs);
        std::fflush(stdout);
        all.push_back(t);
    }
    if (all.size() > 1) {
        const Timing &a = all.front(), &b = all.back();
        std::printf("growth %d -> %d elements: open x%.1f, fit x%.1f, redraw x%.1f\n", a.elements,
                    b.elements, b.openMs / a.openMs, b.fitMs / a.fitMs, b.redrawMs / a.redrawMs);
    }
    plat::kit::setPreferenceFile(QString());
    delete kit;
    return 0;
}
