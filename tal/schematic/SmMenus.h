// The pop-up menus of the schematic: one per element kind (the subbasin has a second one for
// soil moisture accounting) and the view's own menu on empty canvas. Every entry is named by
// the command it issues.
#pragma once

#include <QMenu>

#include <memory>
#include <string>

namespace tal {

// "Subbasin", "SMA_Subbasin", "Reach", "Junction", "Source", "Sink", "Diversion", "Reservoir";
// the menu's own name is the given one followed by "Menu".
std::unique_ptr<QMenu> makeElementMenu(const std::string &name);
std::unique_ptr<QMenu> makeViewMenu();

} // namespace tal
