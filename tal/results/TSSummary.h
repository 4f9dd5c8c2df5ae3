// The base of the time-series tables of a computed run: the run header, the column headings
// loaded by name from "TalColumnsDictionary", the table, the element menu, printing through
// "TalPrintDictionary", and the watch that refreshes the window after a recompute and closes
// it when its basin model or project goes.
#pragma once

#include "tal/results/ResultTable.h"
#include "tal/results/ResultsWatch.h"
#include "tal/results/SummaryPrinter.h"
#include "tal/widgets/QorDialog.h"
#include "tal/widgets/TalOptionMenu.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

namespace tal {

class TalControlOptionMenu;

class TSSummary : public QorDialog {
    Q_OBJECT
public:
    ~TSSummary() override;

    void open() override;
    void close() override;
    // Prints through the print layout with the printer chooser's settings; printStatus()
    // and printError() tell how it went.
    void print() override;
    bool printsPages() const override { return true; }
    std::string lastPrintError() const override { return printError_; }
    // Header and columns again, from the results as they are now.
    void refresh() override;
    bool isModified() const override { return false; }
    int applyChanges() override { return 0; }

    ResultTableView *table() const { return table_; }
    TalControlOptionMenu *elementMenu() const { return elementMenu_; }
    const SummaryValues &values() const { return values_; }
    int unitSystem() const { return unitSystem_; }
    int observedShown() const { return observed_; }
    int stageShown() const { return stage_; }
    int printStatus() const { return printStatus_; }
    const std::string &printError() const { return printError_; }
    // Switches the window to the element of that name (the element menu's choice).
    void chooseElement(const std::string &name) { selectElement(name); }

protected:
    explicit TSSummary(const std::string &printLayout);
    // Loads the window from "TalSummaryDictionary" and sets it up; false without the layout.
    bool setUp(const std::string &dialogName);

    virtual void setUpTable();
    virtual void fillHeader();
    // The headings of the kind, observed and stage columns in the order the flags show them.
    virtual void setupColumns();
    virtual void updateElementMenu() {}
    virtual void selectElement(const std::string &) {}

    std::vector<std::string> shownHeadings() const;
    void fillElementMenu(const std::vector<std::string> &names, const std::string &current);
    void loadColumnSet(const std::string &group, const std::string &english,
                       const std::string &metric, std::vector<std::string> &into);
    void writeValues();
    void setWindowTitleFor(const std::string &name);

    std::unique_ptr<ResultsWatch> watch_;
    int observed_ = 0;
    int stage_ = 0;
    int unitSystem_ = 1;
    std::string title_;
    std::vector<std::string> kindColumns_;
    std::vector<std::string> observedColumns_;
    std::vector<std::string> stageColumns_;
    std::string printLayout_;
    SummaryValues values_;
    QPointer<ResultTableView> table_;
    QPointer<TalControlOptionMenu> elementMenu_;
    int printStatus_ = 0;
    std::string printError_;

private:
    bool counted_ = false;
};

} // namespace tal
