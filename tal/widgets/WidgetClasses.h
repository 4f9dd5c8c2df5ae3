// The item classes that layouts may name.
#pragma once

namespace tal {
// Idempotent; every dialog calls it before it loads its layout.
void registerWidgetClasses();
} // namespace tal
