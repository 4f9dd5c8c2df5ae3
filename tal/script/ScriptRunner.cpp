// The script runner: starts the interpreter, runs the script's lines one at a time in the
// TalScript namespace, and stops at the first line that fails.
#include "tal/script/ScriptRunner.h"

#include "tal/script/ScriptModule.h"

#include "platform/text/Text.h"
#include "tal/core/Messages.h"

#include <fstream>
#include <string>

namespace tal {

namespace {

ProjectManager *g_projectManager = nullptr;

// Filled with the line number first; the file name and the line go in as arguments, so that
// neither is ever read as a format.
constexpr const char *kLineFailedFormat = "Error occurred in line %d of script %%s\n  --> %%s";

// Python's own view of an error object as text; empty when it has none.
std::string textOf(PyObject *object) {
    if (!object)
        return {};
    PyObject *text = PyObject_Str(object);
    if (!text) {
        PyErr_Clear();
        return {};
    }
    const char *utf8 = PyUnicode_AsUTF8(text);
    std::string result = utf8 ? utf8 : "";
    if (!utf8)
        PyErr_Clear();
    Py_DECREF(text);
    return result;
}

// The pending Python error as "Type: message", and the error cleared.
std::string takePythonError() {
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    std::string text = type ? reinterpret_cast<PyTypeObject *>(type)->tp_name : "Error";
    const std::string detail = textOf(value);
    if (!detail.empty())
        text += ": " + detail;
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    return text;
}

// The status that a pending SystemExit asks for, the error cleared: its code when that is an
// integer, 0 for none, else 1 after the code's text (as Python itself would end).
int takeExitStatus() {
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    int status = 1;
    PyObject *code = value ? PyObject_GetAttrString(value, "code") : nullptr;
    if (!code) {
        PyErr_Clear();
    } else if (code == Py_None) {
        status = 0;
    } else if (PyLong_Check(code)) {
        const long number = PyLong_AsLong(code);
        if (number == -1 && PyErr_Occurred())
            PyErr_Clear();
        else
            status = static_cast<int>(number);
    } else {
        postMessage(textOf(code), kSeverityError, kMessageList);
    }
    Py_XDECREF(code);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    return status;
}

// Lines that hold no statement: the interpreter's single-statement form refuses an empty
// text, while a script may well hold blank lines and comments.
bool holdsNoStatement(const std::string &line) {
    const std::string text = plat::text::trim(line);
    return text.empty() || text.front() == '#';
}

// An interpreter of its own for every script: isolated from the environment's PYTHON*
// variables and the user's site folder, so that the program runs the same wherever it starts.
int startInterpreter() {
    if (registerScriptModule() != 0) {
        postMessage("Cannot register the TalScript module with the Python interpreter",
                    kSeverityError, kMessageList);
        return -1;
    }
    // File names are UTF-8 whatever the locale says: under the C locale the interpreter would
    // read a project folder named with letters beyond ASCII as bytes it cannot hand back.
    PyPreConfig preconfig;
    PyPreConfig_InitIsolatedConfig(&preconfig);
    preconfig.utf8_mode = 1;
    const PyStatus preinitialized = Py_PreInitialize(&preconfig);
    if (PyStatus_Exception(preinitialized)) {
        postMessage1("Cannot start the Python interpreter: %s",
                     preinitialized.err_msg ? preinitialized.err_msg : "", kSeverityError,
                     kMessageList);
        return -1;
    }
    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    // The program keeps its own signal handling: an interrupt ends it as it would without
    // a script.
    config.install_signal_handlers = 0;
    const PyStatus status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status)) {
        postMessage1("Cannot start the Python interpreter: %s",
                     status.err_msg ? status.err_msg : "", kSeverityError, kMessageList);
        return -1;
    }
    return 0;
}

enum class LineResult { Ran, Failed, Exit };

// Runs one line in the namespace; a failure leaves its Python error pending.
LineResult runLine(const std::string &line, PyObject *names, int &exitStatus) {
    if (holdsNoStatement(line))
        return LineResult::Ran;
    if (line.find('\0') != std::string::npos) {
        postMessage("A script line cannot hold a null character", kSeverityError, kMessageList);
        return LineResult::Failed;
    }
    PyObject *result = PyRun_String((line + "\n").c_str(), Py_single_input, names, names);
    if (result) {
        Py_DECREF(result);
        return LineResult::Ran;
    }
    if (PyErr_ExceptionMatches(PyExc_SystemExit)) {
        exitStatus = takeExitStatus();
        return LineResult::Exit;
    }
    if (scriptCommandFailure() && PyErr_ExceptionMatches(scriptCommandFailure()))
        PyErr_Clear(); // the command posted its own messages
    else
        postMessage(takePythonError(), kSeverityError, kMessageList);
    return LineResult::Failed;
}

} // namespace

void setScriptProjectManager(ProjectManager *manager) {
    g_projectManager = manager;
}

ProjectManager *scriptProjectManager() {
    return g_projectManager;
}

int ScriptRunner::run() {
    exitRequested_ = false;
    exitStatus_ = 0;
    return runScript();
}

int ScriptRunner::runScript() {
    if (!g_projectManager) {
        postMessage("Programmer Error: ProjectManager must be set before running a script",
                    kSeverityError, kMessageNotice);
        return -1;
    }
    if (Py_IsInitialized()) {
        postMessage("A script is already running", kSeverityError, kMessageList);
        return -1;
    }
    if (startInterpreter() != 0)
        return -1;

    int result = -1;
    PyObject *module = PyImport_ImportModule(kScriptModuleName);
    if (!module) {
        postMessage(takePythonError(), kSeverityError, kMessageList);
    } else {
        // The module's dictionary is both the global and the local namespace of every line, so
        // a name bound on one line is seen by the later ones.
        PyObject *names = PyModule_GetDict(module);
        std::ifstream in(scriptFile_, std::ios::binary);
        if (!in.is_open()) {
            postMessage1("Cannot open script file %s", scriptFile_, kSeverityError, kMessageList);
        } else {
            result = 0;
            std::string line;
            int lineNumber = 0;
            // A whole line is one statement, however long it is.
            while (std::getline(in, line)) {
                ++lineNumber;
                const std::string asRead = in.eof() ? line : line + "\n";
                int status = 0;
                const LineResult ran = runLine(line, names, status);
                if (ran == LineResult::Exit) {
                    exitRequested_ = true;
                    exitStatus_ = status;
                    break;
                }
                if (ran == LineResult::Failed) {
                    const std::string format = formatMessage(kLineFailedFormat, {lineNumber});
                    postMessage2(format, scriptFile_, asRead, kSeverityError, kMessageList);
                    result = -1;
                    break;
                }
            }
        }
        Py_DECREF(module);
    }
    releaseScriptModule();
    Py_Finalize();
    return result;
}

} // namespace tal
