// The program started on a copy of the example project, and the steps a user takes to reach
// the basin editors: the basin setup window from the main window's Basin Model menu, an
// element's editor from the setup window's Edit Element entry.
#pragma once

#include "WindowsTestSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/editors/basin/BasinSetup.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/TalTextitem.h"

#include <QTest>

#include <string>

namespace basin_test {

class BasinFixture : public windows_test::ProgramFixture {
protected:
    void startCedarCreek();
    tal::BasinManager *basin() const;
    tal::basined::BasinSetupDialog *openSetup();
    // The row of the element's name in the setup table; -1 when none.
    static int rowOf(tal::TalTable *table, const std::string &name);
    // Opens the element's editor the way a user does: select its row, Edit > Edit Element.
    tal::QorDialog *openEditor(const std::string &element, const char *dialogName, const char *key = " ");
    // Issues a command of the dialog as its button or menu entry does.
    static void press(tal::QorDialog *dialog, const char *command);
    // Types the text over the field's text, key by key.
    static void type(tal::QorDialog *dialog, const char *item, const std::string &text);
    static std::string shown(tal::QorDialog *dialog, const char *item);
    std::string basinFile() const;
    // The texts of the notices opened since the last call.
    std::vector<std::string> takeNotices();
};

} // namespace basin_test
