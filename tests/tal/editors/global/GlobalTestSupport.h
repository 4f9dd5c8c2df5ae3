// The program started on a copy of the example project, made to hold two elements of the
// method an editor shows, and the steps a user takes to reach a global editor: the basin setup
// window's Parameters menu.
#pragma once

#include "BasinEditorsTestSupport.h"

#include "tal/editors/global/GlobalEditor.h"

#include <string>

namespace global_test {

class GlobalFixture : public basin_test::BasinFixture {
protected:
    // Reaches "Cedar Reach" and (added) "Birch Reach" routed by the code, or the subbasins
    // "Upper Cedar" and "Pine Fork" with the baseflow of the code.
    void twoElementsWith(tal::globaled::MethodSlot slot, int code);
    // Opens the editor from the setup window's menu entry.
    tal::globaled::GlobalEditor *openFromSetup(const char *command, const char *dialogName);
    // The block of the element in the basin file as saved ("Reach: Cedar Reach" to "End:").
    std::string savedBlock(const std::string &header) const;
};

// Types into a cell as a user does: a click on it, the text over the old one, the edit ended.
void typeInCell(tal::htable *table, int row, int column, const std::string &text);
// Picks an entry of a choice cell's pop-down.
void chooseInCell(tal::htable *table, int row, int column, const std::string &text);
std::string cell(tal::htable *table, int row, int column);

} // namespace global_test
