// What assistive technology reads of the kit's items beyond Qt's own interfaces.
#pragma once

namespace plat::kit {

// Installs, once, the program's accessible interfaces: a combo box is named by its accessible
// name or, without one, by the text of the label tied to it; its current choice is its value.
// A shown pop-up menu that no menu bar or menu leads to is a child of the application; a
// confirmation is an alert.
void installAccessibleInterfaces();

} // namespace plat::kit
