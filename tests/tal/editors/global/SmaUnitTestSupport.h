// The program started on a copy of the example project, the soil-moisture-unit editor reached
// from the main window's menu, and the steps a user takes in its tables.
#pragma once

#include "WindowsTestSupport.h"

#include "tal/editors/global/SoilMoistureUnitEditor.h"
#include "tal/methods/SoilMoistureUnitList.h"
#include "tal/widgets/TalTable.h"

#include <string>
#include <vector>

namespace sma_test {

class SmaUnitFixture : public windows_test::ProgramFixture {
protected:
    void startCedarCreek();
    tal::SoilMoistureUnitList *units() const;
    // Units made in the project's list before any window opens.
    void makeUnits(const std::vector<std::string> &names);
    // Soil-moisture units from the main window's menu.
    tal::BmSmaUnitEditorDialog *openEditor();
    static void press(tal::QorDialog *dialog, const char *command);
    static void typeIn(tal::QorDialog *dialog, const char *item, const std::string &text);
    static void typeInCell(tal::htable *table, int row, int column, const std::string &text);
    // A click on the cell, as on a toggle cell.
    static void clickCell(tal::htable *table, int row, int column);
    static std::vector<std::string> column(tal::TalTable *table, int column);
    static void choosePage(tal::QorDialog *editor, int index);
    // The texts of the notices opened since the last call.
    std::vector<std::string> takeNotices();
};

} // namespace sma_test
