// Canvas objects for assistive technology.
#pragma once

namespace tal {

// Installs, once, the interface that makes each named object of a canvas view a child of the
// view: its name and kind, its place on the screen, its selection and its pop-up menu.
void installCanvasAccessibility();

} // namespace tal
