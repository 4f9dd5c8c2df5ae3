// The window's cost on a compute: the network of bench/compute (1000 subbasins by default)
// computed once through the batch path (the project's computeRun, as `tal -s` does) and once
// through the compute dialog, with its gauge, its event-loop turns and its Stop, headless.
// The dialog's time should stay within 1.1 times the batch time, and its gauge should be
// drawn at most about 20 times a second whatever the network's size.
//
// bench_computedialog [N [interval]]     (QT_QPA_PLATFORM=offscreen)
#include "platform/kit/Kit.h"
#include "platform/kit/Preferences.h"
#include "tal/app/RunWindows.h"
#include "tal/core/Messages.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/TalApplication.h"

#include "ComputeNetwork.h"

#include <QApplication>
#include <QEvent>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Counts the gauge's paint events.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

double batchSeconds(const fs::path &dir, int &result) {
    tal::DefaultAttributes defaults;
    tal::Project project("Bench", (dir / "Bench.tal").string(), "", defaults);
    if (project.selectRun("Run 1") != 0) {
        result = -100;
        return 0;
    }
    const auto start = Clock::now();
    result = project.computeRun(1);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct DialogTiming {
    double seconds = 0;
    int paints = 0;
    int result = -2;
};

DialogTiming dialogSeconds(const fs::path &dir) {
    DialogTiming timing;
    tal::registerPreferenceDefaults();
    tal::TalApplication app;
    app.setProjectFile((dir / "Bench.tal").string());
    app.startup(0);
    app.setNoSave(1);
    tal::Project *project = app.projectManager() ? app.projectManager()->currentProject() : nullptr;
    if (!project || project->selectRun("Run 1") != 0) {
        timing.result = -100;
        return timing;
    }
    auto *dialog = new tal::ComputeDialog(nullptr, "Run 1");
    PaintCounter counter;
    dialog->gauge()->installEventFilter(&counter);
    const auto start = Clock::now();
    dialog->open();
    while (dialog->result() == -2)
        plat::kit::processEvents();
    timing.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    timing.result = dialog->result();
    dialog->gauge()->removeEventFilter(&counter);
    timing.paints = counter.paints;
    dialog->close();
    plat::kit::processEvents();
    return timing;
}

} // namespace

int main(int argc, char **argv) {
    const int n = argc >= 2 ? std::atoi(argv[1]) : 1000;
    const int interval = argc >= 3 ? std::atoi(argv[2]) : 60;
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication *kit = plat::kit::startKit(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    tal::RecordingMessageSink sink; // notices are kept, not shown

    const fs::path root =
        fs::temp_directory_path() / ("computedialog-bench-" + std::to_string(::getpid()));
    const fs::path batchDir = root / "batch", dialogDir = root / "dialog";
    compute_bench::writeProject(batchDir, n, interval);
    compute_bench::writeProject(dialogDir, n, interval);
    ::setenv("TALPROJHOME", root.c_str(), 1);
    // The program's preferences go with the bench's files, not into the user's.
    plat::kit::setPreferenceFile(QString::fromStdString((root / "tal.ini").string()));

    int batchResult = 0;
    const double batch = batchSeconds(batchDir, batchResult);
    tal::clearMessages();
    const DialogTiming dialog = dialogSeconds(dialogDir);

    std::printf("%6s %8s %9s %10s %10s %8s %8s %10s\n", "N", "interval", "elements", "batch s",
                "dialog s", "ratio", "paints", "paints/s");
    if (batchResult != 0 || dialog.result != 0) {
        std::printf("compute failed: batch %d, dialog %d\n", batchResult, dialog.result);
        for (const std::string &m : tal::messageList())
            std::printf("   %s\n", m.c_str());
    } else {
        const double ratio = dialog.seconds / batch;
        const double rate = dialog.paints / dialog.seconds;
        std::printf("%6d %8d %9d %10.3f %10.3f %7.3fx %8d %10.1f\n", n, interval,
                    compute_bench::elementCount(n), batch, dialog.seconds, ratio, dialog.paints,
                    rate);
        std::printf("goal: ratio within 1.1x (%s), gauge at most about 20 draws a second (%s)\n",
                    ratio <= 1.1 ? "met" : "NOT MET", rate <= 22.0 ? "met" : "NOT MET");
    }
    plat::kit::setPreferenceFile(QString());
    std::error_code ignored;
    fs::remove_all(root, ignored);
    delete kit;
    return 0;
}
