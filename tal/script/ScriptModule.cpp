// The TalScript module: reads each command's arguments from its Python tuple and hands them to
// the command's work (ScriptCommands).
#include "tal/script/ScriptModule.h"

#include "tal/script/ScriptCommands.h"

#include <cstring>
#include <optional>
#include <string>

namespace tal {

namespace {

// The CommandFailed class made by initModule; this pointer holds its own reference, dropped by
// releaseScriptModule, and is null before the module loads.
PyObject *g_commandFailure = nullptr;

// Python's None for a command that succeeded; otherwise the failure exception, whose messages
// the command posted already.
PyObject *answer(int result) {
    // Py_RETURN_NONE returns None with a new reference; any non-zero result raises CommandFailed
    // with a fixed text, since the command has posted its own messages.
    if (result == 0)
        Py_RETURN_NONE;
    PyErr_SetString(g_commandFailure, "command failed");
    return nullptr;
}

std::optional<std::string> optionalText(const char *text) {
    // Null stands for an optional argument that PyArg_ParseTuple left unset, so an omitted text
    // and an empty one stay apart.
    if (!text)
        return std::nullopt;
    return std::string(text);
}

PyObject *openProject(PyObject *, PyObject *args) {
    const char *name = nullptr;
    // The default empty directory is what makes scriptOpenProject open rather than create when the
    // script gives one argument.
    const char *directory = "";
    // With "s" the pointers refer into the argument strings and hold for this call; on a parse
    // failure Python's error is already set and null is returned.
    if (!PyArg_ParseTuple(args, "s|s", &name, &directory))
        return nullptr;
    return answer(scriptOpenProject(name, directory));
}

// One adapter per command taking one text, made by the command table.
template <int (*Command)(const std::string &)> PyObject *oneText(PyObject *, PyObject *args) {
    const char *text = nullptr;
    if (!PyArg_ParseTuple(args, "s", &text))
        return nullptr;
    return answer(Command(text));
}

template <int (*Command)(const std::string &, const std::string &, const std::string &)>
PyObject *threeTexts(PyObject *, PyObject *args) {
    const char *a = nullptr, *b = nullptr, *c = nullptr;
    if (!PyArg_ParseTuple(args, "sss", &a, &b, &c))
        return nullptr;
    return answer(Command(a, b, c));
}

template <int (*Command)(const std::string &, const std::string &, int)>
PyObject *trialCommand(PyObject *, PyObject *args) {
    const char *run = nullptr, *location = nullptr;
    int trial = 0;
    if (!PyArg_ParseTuple(args, "ssi", &run, &location, &trial))
        return nullptr;
    return answer(Command(run, location, trial));
}

PyObject *createRun(PyObject *, PyObject *args) {
    // The models are checked before the arguments are read.
    if (scriptCanCreateRun() != 0)
        return answer(-1);
    const char *name = nullptr;
    const char *description = nullptr;
    if (!PyArg_ParseTuple(args, "s|s", &name, &description))
        return nullptr;
    return answer(scriptCreateRun(name, optionalText(description)));
}

PyObject *setPercentMissingAllowed(PyObject *, PyObject *args) {
    double percent = 0.0;
    // "d" accepts any Python number that converts to float.
    if (!PyArg_ParseTuple(args, "d", &percent))
        return nullptr;
    return answer(scriptSetPercentMissingAllowed(percent));
}

PyObject *optimize(PyObject *, PyObject *args) {
    const char *run = nullptr, *location = nullptr;
    int trial = 0;
    // All three are optional: omitted names become nullopt and an omitted trial stays 0, and the
    // selection in scriptOptimize leaves each of those as it is.
    if (!PyArg_ParseTuple(args, "|ssi", &run, &location, &trial))
        return nullptr;
    return answer(scriptOptimize(optionalText(run), optionalText(location), trial));
}

PyObject *setBaseflowMethod(PyObject *, PyObject *args) {
    const char *subbasin = nullptr, *method = nullptr;
    if (!PyArg_ParseTuple(args, "ss", &subbasin, &method))
        return nullptr;
    return answer(scriptSetBaseflowMethod(subbasin, method));
}

PyObject *setBlendMethod(PyObject *, PyObject *args) {
    const char *element = nullptr, *method = nullptr, *taper = nullptr;
    // taper stays null when omitted, so scriptSetBlendMethod gets nullopt.
    if (!PyArg_ParseTuple(args, "ss|s", &element, &method, &taper))
        return nullptr;
    return answer(scriptSetBlendMethod(element, method, optionalText(taper)));
}

// Ends the script, and the program after it, with the given status. SystemExit leaves every
// enclosing statement; the runner takes its code.
PyObject *talExit(PyObject *, PyObject *args) {
    int status = 0;
    if (!PyArg_ParseTuple(args, "i", &status))
        return nullptr;
    PyObject *code = PyLong_FromLong(status);
    if (!code)
        return nullptr;
    // PyErr_SetObject takes its own reference, so ours is dropped; returning null then raises the
    // SystemExit.
    PyErr_SetObject(PyExc_SystemExit, code);
    Py_DECREF(code);
    return nullptr;
}

// In the order of the command table of the module.
PyMethodDef kCommands[] = {
    {"Compute", oneText<scriptCompute>, METH_VARARGS, nullptr},
    {"CreateRun", createRun, METH_VARARGS, nullptr},
    {"DeleteBasinModel", oneText<scriptDeleteBasinModel>, METH_VARARGS, nullptr},
    {"OpenBasinModel", oneText<scriptOpenBasinModel>, METH_VARARGS, nullptr},
    {"OpenControlModel", oneText<scriptOpenControlModel>, METH_VARARGS, nullptr},
    {"OpenMetModel", oneText<scriptOpenMetModel>, METH_VARARGS, nullptr},
    {"OpenProject", openProject, METH_VARARGS, nullptr},
    {"Optimize", optimize, METH_VARARGS, nullptr},
    {"SaveBasinModelAs", oneText<scriptSaveBasinModelAs>, METH_VARARGS, nullptr},
    {"SelectOptimizationTrial", trialCommand<scriptSelectOptimizationTrial>, METH_VARARGS, nullptr},
    {"SetBaseflowMethod", setBaseflowMethod, METH_VARARGS, nullptr},
    {"SetBasinUnitSystem", oneText<scriptSetBasinUnitSystem>, METH_VARARGS, nullptr},
    {"SetBlendMethod", setBlendMethod, METH_VARARGS, nullptr},
    {"SetBaseflowValue", threeTexts<scriptSetBaseflowValue>, METH_VARARGS, nullptr},
    {"SetLossRateValue", threeTexts<scriptSetLossRateValue>, METH_VARARGS, nullptr},
    {"SetObjectiveFunctionTime", threeTexts<scriptSetObjectiveFunctionTime>, METH_VARARGS, nullptr},
    {"SetParameterLock", threeTexts<scriptSetParameterLock>, METH_VARARGS, nullptr},
    {"SetPercentMissingAllowed", setPercentMissingAllowed, METH_VARARGS, nullptr},
    {"SetSubbasinValue", threeTexts<scriptSetSubbasinValue>, METH_VARARGS, nullptr},
    {"UseOptimizerTrialResults", trialCommand<scriptUseOptimizerTrialResults>, METH_VARARGS,
     nullptr},
    {"TALExit", talExit, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// m_size -1 marks a module whose state lives in globals such as g_commandFailure rather than per
// module; the command table ends at its all-null entry.
PyModuleDef kModule = {
    PyModuleDef_HEAD_INIT, "TalScript", nullptr, -1, kCommands, nullptr, nullptr, nullptr, nullptr,
};

PyObject *initModule() {
    PyObject *module = PyModule_Create(&kModule);
    if (!module)
        return nullptr;
    // A new interpreter makes a new class; the one of an earlier interpreter is gone with it.
    g_commandFailure = PyErr_NewException("TalScript.CommandFailed", nullptr, nullptr);
    // PyModule_AddObjectRef does not steal, so on success both the module and g_commandFailure
    // hold a reference; on failure ours is dropped, the module freed and the import fails.
    if (!g_commandFailure || PyModule_AddObjectRef(module, "CommandFailed", g_commandFailure) < 0) {
        Py_XDECREF(g_commandFailure);
        g_commandFailure = nullptr;
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}

} // namespace

int registerScriptModule() {
    // Scanning the built-in table first adds TalScript at most once: 0 when it is already there,
    // otherwise what PyImport_AppendInittab answers, -1 when it fails.
    for (const _inittab *entry = PyImport_Inittab; entry && entry->name; ++entry)
        if (std::strcmp(entry->name, kScriptModuleName) == 0)
            return 0;
    return PyImport_AppendInittab(kScriptModuleName, initModule);
}

PyObject *scriptCommandFailure() {
    // A borrowed pointer; no reference is added.
    return g_commandFailure;
}

void releaseScriptModule() {
    // Py_CLEAR drops the reference and leaves the pointer null, as scriptCommandFailure then
    // reports.
    Py_CLEAR(g_commandFailure);
}

} // namespace tal
