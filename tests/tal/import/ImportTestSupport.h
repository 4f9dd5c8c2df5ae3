// Shared fixture of the importer tests: a scratch project with empty models, decks written
// card by card, and the run of an imported model through the meteorologic and basin computes.
#pragma once

#include "../ScratchProjectTestSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/CurrentProject.h"
#include "tal/paireddata/PairedDataManager.h"
#include "libHydro/CardCopy.h"
#include "tal/import/Qor1Importer.h"
#include "tal/met/GageManager.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/ControlManager.h"

#include <filesystem>
#include <iostream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// One fixed-format card: the identifier, then field 1 right-justified in columns 3-8 and every
// further field right-justified in its own 8 columns.
inline std::string card(const std::string &id, std::initializer_list<std::string> fields) {
    std::string line = id;
    int k = 0;
    for (const std::string &f : fields) {
        const std::size_t width = k++ == 0 ? 6 : 8;
        line += std::string(width > f.size() ? width - f.size() : 0, ' ') + f;
    }
    return line;
}
// A card whose text runs from column 3 as given (KK, KM, ID, ZR, ZW).
inline std::string text(const std::string &id, const std::string &rest) { return id + rest; }

// The project's flow gages as the elements look them up: those of the test's gage manager.
class GageServices : public tal::CurrentProjectServices {
public:
    explicit GageServices(tal::GageManager *&gages) : gages_(gages) {}
    tal::FlowGage *findFlowGage(const std::string &name) override {
        return gages_ ? gages_->findGage(name, tal::kFlowGage) : nullptr;
    }

private:
    tal::GageManager *&gages_;
};

class ImportTest : public ScratchProjectTest {
protected:
    ImportTest() : ScratchProjectTest("tal-import") {}

    void SetUp() override {
        ScratchProjectTest::SetUp();
        gages_ = std::make_unique<tal::GageManager>(&project_);
        tal::setCurrentGageManager(gages_.get());
        gagePointer_ = gages_.get();
        tal::setCurrentProjectServices(&services_);
        tables_ = std::make_unique<tal::PairedDataManager>(&project_);
        tal::setCurrentPairedDataManager(tables_.get());
        tal::DefaultAttributes defaults;
        defaults.precipCode = 508;
        basin_ = std::make_unique<tal::BasinManager>("Imported", defaults);
        met_ = std::make_unique<tal::PrecipManager>("Imported", defaults);
        met_->setGageManager(gages_.get());
        control_ = std::make_unique<tal::ControlManager>("Imported");
    }

    void TearDown() override {
        basin_.reset();
        met_.reset();
        control_.reset();
        tal::setCurrentPairedDataManager(nullptr);
        tables_.reset();
        tal::setCurrentProjectServices(nullptr);
        tal::setCurrentGageManager(nullptr);
        gages_.reset();
        tal::resetUnitSystems();
        tal::TimeSeriesBase::setDefaultInterval(tal::kUndefinedInterval);
        ScratchProjectTest::TearDown();
    }

    std::string writeDeck(const std::vector<std::string> &cards,
                          const std::string &name = "deck.dat") {
        std::string body;
        for (const std::string &c : cards)
            body += c + "\n";
        writeText(dir_ + "/" + name, body);
        return dir_ + "/" + name;
    }

    int importDeck(const std::vector<std::string> &cards) {
        tal::Qor1Importer importer(basin_.get(), met_.get(), control_.get(), gages_.get());
        importer.setProjectDirectory(dir_);
        return importer.import(writeDeck(cards));
    }

    // The run window of the control specifications put into force, the meteorologic model
    // computed and then the basin model with it: the basin's result.
    int computeImported() {
        tal::QorDataManager::setDefaultStartTime(control_->start());
        tal::QorDataManager::setDefaultEndTime(control_->end());
        tal::TimeSeriesBase::setDefaultInterval(control_->timeInterval());
        // The run's results, the precipitation too, carry the run's name as part F.
        tal::QorDataManager::setDefaultPartF("RUN");
        const int metResult = met_->computeAll(1);
        if (metResult != 0)
            return 100 + metResult;
        basin_->setMeteorologicModel(met_.get());
        int startState = 0;
        const int prepared = basin_->prepareCompute(startState);
        if (prepared != 0)
            return 200 + prepared;
        basin_->setRunWindow(control_->start(), control_->end(), "RUN");
        const int result = basin_->computeFlows(1);
        tal::QorDataManager::setDefaultPartF("");
        if (result != 0)
            for (const std::string &m : tal::messageList())
                std::cerr << m << "\n";
        return result;
    }

    // A series of the run read back from the store, in metric units; the incremental
    // precipitation series begin one interval after the start.
    std::vector<double> runSeries(const std::string &element, const std::string &partC = "FLOW",
                                  const std::string &partF = "RUN") {
        tal::QorDataManager::purgeDataBlockCache();
        tal::TimeSeriesRecord record;
        record.setPartB(element);
        record.setPartC(partC);
        record.setPartF(partF);
        tal::DateTime start = control_->start();
        if (partC.rfind("PRECIP", 0) == 0)
            start += control_->timeInterval();
        record.setStartTime(start);
        record.setEndTime(control_->end());
        const double *values = nullptr;
        const int n = record.retrieve(values, tal::kUnitSystemMetric);
        if (n <= 0)
            return {};
        return std::vector<double>(values, values + n);
    }

    std::vector<std::string> temporaryFiles() const {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(dir_))
            if (entry.path().filename().string().rfind("TALtemp", 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    }

    std::unique_ptr<tal::GageManager> gages_;
    tal::GageManager *gagePointer_ = nullptr;
    GageServices services_{gagePointer_};
    std::unique_ptr<tal::PairedDataManager> tables_;
    std::unique_ptr<tal::BasinManager> basin_;
    std::unique_ptr<tal::PrecipManager> met_;
    std::unique_ptr<tal::ControlManager> control_;
};
