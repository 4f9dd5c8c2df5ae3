// What assistive technology reads of the kit's items beyond Qt's own interfaces.
#pragma once

namespace plat::kit {

// Installs, once, the program's accessible interfaces: a combo box is named by its accessible
// name or, without one, by the text of the label tied to it; its current choice is its value.
void installAccessibleInterfaces();

} // namespace plat::kit
