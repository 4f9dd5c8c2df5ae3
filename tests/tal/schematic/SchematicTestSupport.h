// The schematic tests' fixture: the program started on a copy of the example project, its
// schematic opened the way a user opens it (a double click on the basin model in the main
// window), and the gestures a user makes on the map.
#pragma once

#include "WindowsTestSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/schematic/SmDomain.h"
#include "tal/schematic/SmGlyph.h"
#include "tal/schematic/SmLinkGlyph.h"
#include "tal/schematic/SmView.h"
#include "tal/schematic/SmViewDialog.h"

#include <QMenu>

#include <string>

namespace schematic_test {

class SchematicFixture : public windows_test::ProgramFixture {
protected:
    // Starts the program on the example project and double-clicks its basin model.
    tal::SmViewDialog *openSchematic();
    tal::SmViewDialog *window() const;
    tal::SmView *view() const;
    tal::SmDomain *domain() const;
    tal::BasinManager *basin() const;
    tal::SmGlyph *glyph(const std::string &element) const;
    int linkCount(int state = -1) const;
    // The viewport point that shows a canvas point.
    QPoint onScreen(const QPoint &canvas) const;
    // A right click on the element's glyph: the pop-up menu it shows.
    QMenu *rightClick(const std::string &element);
    // Chooses the entry of a pop-up menu (searching its submenus too) as a user would.
    void choose(QMenu *menu, const char *command);
    static QAction *entry(QMenu *menu, const char *command);
    // A left-button drag on the map from one canvas point to another.
    void drag(const QPoint &from, const QPoint &to);
    void click(const QPoint &canvas);
};

} // namespace schematic_test
