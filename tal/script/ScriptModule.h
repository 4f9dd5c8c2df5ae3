// The TalScript module of the embedded interpreter: its 21 commands and the exception that a
// failed command raises.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace tal {

inline constexpr const char *kScriptModuleName = "TalScript";

// Adds TalScript to the interpreter's built-in modules; called before every start of the
// interpreter, since ending the interpreter forgets the additions.
int registerScriptModule();

// The exception class of a command that failed after posting its own messages; null while
// the module is not loaded.
PyObject *scriptCommandFailure();
// Drops the module's hold on that class; called before the interpreter ends.
void releaseScriptModule();

} // namespace tal
