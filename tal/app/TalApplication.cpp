// The application object's construction, start-up and the batch path.
#include "tal/app/TalApplication.h"

#include "platform/kit/Preferences.h"
#include "platform/text/Text.h"
#include "tal/core/FilePaths.h"
#include "tal/core/KeywordBlock.h"
#include "tal/core/Messages.h"
#include "tal/core/SeriesNames.h"
#include "tal/import/Qor1Importer.h"
#include "tal/optimizer/OptimizationManager.h"
#include "tal/project/ProjectManager.h"
#include "tal/script/ScriptRunner.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tal {

namespace {

TalApplication *g_instance = nullptr;

void postCommandLineProblem(const std::string &file, const char *what) {
    postMessage("File specified on command line, " + file + what, kSeverityError, kMessageNotice);
}

} // namespace

void registerPreferenceDefaults() {
    for (const char *key : {"Project1", "Project2", "Project3", "Project4", "SaveToDisk",
                            "LossMethod", "TransformMethod", "RouteMethod", "BaseflowMethod"})
        plat::kit::registerPreferenceDefault(QString::fromLatin1(key), QStringLiteral("-None-"));
}

TalApplication::TalApplication() {
    g_instance = this;
    // Projects reach their optimisation manager through the maker that this registers.
    registerOptimization();
    // And their card-image import through this one.
    registerQor1Import();
    findProjectsHome();
}

TalApplication::~TalApplication() {
    projects_.reset();
    if (g_instance == this)
        g_instance = nullptr;
}

TalApplication *TalApplication::instance() {
    return g_instance;
}

void TalApplication::findProjectsHome() {
    // The environment wins over a stored preference of the same name.
    std::string home;
    if (const char *value = std::getenv("TALPROJHOME"))
        home = value;
    else
        home = plat::kit::preference(QStringLiteral("TALPROJHOME")).toStdString();
    home = plat::text::trim(home);
    if (home.empty()) {
        const char *user = std::getenv("HOME");
        home = plat::text::trim(user && *user ? user : "/");
    }
    homeText_ = home;
    homePath_ = home;
    setProjectsHomeDirectory(homeText_);
    // One level only; a directory that is there, or that we may not look into, is left as it
    // is. Any other failure leaves the program in the root directory.
    if (::mkdir(homePath_.c_str(), 0700) != 0 && errno != EEXIST && errno != EACCES)
        homePath_ = "/";
    if (::chdir(homePath_.c_str()) != 0 && homePath_ != "/") {
        homePath_ = "/";
        (void)::chdir("/");
    }
}

void TalApplication::setNoSave(int flag) {
    if (projects_)
        projects_->setNoSave(flag);
}

void TalApplication::startup(int /*splash: there is no window yet*/) {
    projects_ = std::make_unique<ProjectManager>(homeText_);
    if (!projectFile_.empty())
        openCommandLineProject();
    if (batchMode_)
        runScript();
}

void TalApplication::openCommandLineProject() {
    std::ifstream in(projectFile_);
    if (!in.is_open()) {
        postCommandLineProblem(projectFile_, ", does not exist.");
        return;
    }
    std::string directory, name;
    splitPath(projectFile_, directory, name);
    const std::size_t at = plat::text::findNoCase(name, ".tal");
    if (at == std::string::npos) {
        postCommandLineProblem(projectFile_, ", is not a project file.");
        return;
    }
    KeywordList block;
    bool isProject = false;
    if (readKeywordBlock(in, block) > 0)
        for (const KeywordLine &line : block)
            isProject = isProject || line.key == "project";
    if (!isProject) {
        postCommandLineProblem(projectFile_, ", is not a project file.");
        return;
    }
    name.erase(at, 4);
    projects_->createProject(name, directory, "");
}

void TalApplication::runScript() {
    ScriptRunner runner;
    setScriptProjectManager(projects_.get());
    runner.setScriptFile(scriptFile_);
    const int result = runner.run();
    setScriptProjectManager(nullptr);
    if (runner.exitRequested())
        scriptStatus_ = runner.exitStatus();
    else
        scriptStatus_ = result == 0 ? 0 : 1;
}

} // namespace tal
