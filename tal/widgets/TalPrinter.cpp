// Printing settings and the print job.
#include "tal/widgets/TalPrinter.h"

#include "platform/draw/Agx.h"
#include "platform/kit/Preferences.h"
#include "tal/core/FileReplace.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <map>

namespace tal {

namespace {
PrinterChooser *g_chooser = nullptr;

const std::map<std::string, std::array<bool, 2>> &itemStates() {
    // printer mode, file mode
    static const std::map<std::string, std::array<bool, 2>> states{
        {"PrinterNameText", {true, false}}, {"SelectFile", {false, true}},
        {"FileNameText", {false, true}},    {"SizeContainer", {false, false}},
        {"OrientationContainer", {true, true}}, {"EPS", {false, false}},
        {"CGM", {false, false}},            {"PrintCommand", {true, false}},
        {"FileName", {false, true}}};
    return states;
}
} // namespace

PrinterChooser *PrinterChooser::instance() {
    if (!g_chooser)
        g_chooser = new PrinterChooser;
    return g_chooser;
}
bool PrinterChooser::exists() { return g_chooser != nullptr; }

PrinterChooser::PrinterChooser() {
    printCommand_ = plat::kit::preference(QStringLiteral("printcmd")).toStdString();
}

PrinterChooser::~PrinterChooser() {
    applySettings();
    if (g_chooser == this)
        g_chooser = nullptr;
}

int PrinterChooser::command(const std::string &name) {
    if (name == "Printer")
        outputMode_ = kPrinter;
    else if (name == "File")
        outputMode_ = kFile;
    else if (name == "PostScript")
        fileFormat_ = kPostScript, sizePage_ = "Letter";
    else if (name == "EPS")
        fileFormat_ = kEps, sizePage_ = "Size";
    else if (name == "CGM")
        fileFormat_ = kCgm, sizePage_ = "Letter";
    else if (name == "PDF")
        fileFormat_ = kPdf, sizePage_ = "Letter";
    else if (name == "LegalSize")
        paperSize_ = kLegal;
    else if (name == "LetterSize")
        paperSize_ = kLetter;
    else if (name == "Portrait")
        orientation_ = kPortrait, orientationPage_ = "Portrait";
    else if (name == "Landscape")
        orientation_ = kLandscape, orientationPage_ = "Landscape";
    return 1;
}

bool PrinterChooser::itemEnabled(const std::string &item) const {
    auto it = itemStates().find(item);
    return it != itemStates().end() && it->second[static_cast<std::size_t>(outputMode_)];
}

bool PrinterChooser::setMargins(int left, int bottom, int right, int top, std::string *error) {
    for (int m : {left, bottom, right, top})
        if (m < 0 || m > kMaxMargin) {
            if (error)
                *error = "A margin must be between 0 and 32767 points (455 inches).";
            return false;
        }
    margins_ = {left, bottom, right, top};
    return true;
}

std::string PrinterChooser::marginText(int points) {
    char text[64];
    std::snprintf(text, sizeof text, "%04.2f", points / 72.0);
    return text;
}

void PrinterChooser::setMarginTexts(std::string &left, std::string &right, std::string &top,
                                    std::string &bottom) {
    auto read = [](std::string &text) {
        bool ok = false;
        const double inches = QString::fromStdString(text).trimmed().toDouble(&ok);
        const double points = inches * 72.0;
        if (!ok || !std::isfinite(points) || points < 0 || points > kMaxMargin) {
            text = "0.5";
            return 36;
        }
        return static_cast<int>(points); // truncated toward zero
    };
    const int l = read(left), r = read(right), t = read(top), b = read(bottom);
    margins_ = {l, b, r, t};
}

void PrinterChooser::applySettings() {
    // Nothing in the program names a print file or a spool printer: the default printer.
    plat::kit::setPreference(QStringLiteral("spool"), QString(""));
}

// ---------------------------------------------------------------------------------------------

QorPrinter::QorPrinter() = default;
QorPrinter::~QorPrinter() { close(); }

int QorPrinter::fail(const std::string &message) {
    error_ = message;
    return 1;
}

void QorPrinter::printableAreaMm(double *x, double *y, double *width, double *height) const {
    constexpr double mmPerPoint = 25.4 / 72.0;
    *x = margins_[0] * mmPerPoint;
    *y = margins_[1] * mmPerPoint;
    *width = pageWidth_ - (margins_[0] + margins_[2]) * mmPerPoint;
    *height = pageHeight_ - (margins_[1] + margins_[3]) * mmPerPoint;
}

int QorPrinter::print() {
    using namespace plat::agx;
    error_.clear();
    if (!open_)
        return fail("The print job is closed.");
    const PrinterChooser *chooser = PrinterChooser::exists() ? PrinterChooser::instance() : nullptr;
    const int mode = chooser ? chooser->outputMode() : PrinterChooser::kPrinter;
    const int format = mode == PrinterChooser::kFile && chooser ? chooser->fileFormat()
                                                                : PrinterChooser::kPostScript;
    if (format == PrinterChooser::kCgm)
        return fail("CGM output is not available for printed pages; choose PostScript, EPS or PDF.");
    margins_ = chooser ? chooser->margins() : std::array<int, 4>{36, 36, 36, 36};
    pageWidth_ = 215.9;
    pageHeight_ = chooser && chooser->paperSize() == PrinterChooser::kLegal ? 355.6 : 279.4;
    if (chooser && chooser->orientation() == PrinterChooser::kLandscape)
        std::swap(pageWidth_, pageHeight_);
    double ax, ay, aw, ah;
    printableAreaMm(&ax, &ay, &aw, &ah);
    if (aw <= 0 || ah <= 0)
        return fail("The margins leave no room on the page.");
    std::string target;
    if (mode == PrinterChooser::kFile) {
        target = chooser ? chooser->fileName() : std::string();
        if (target.empty())
            return fail("No output file has been chosen.");
    }

    // The kit writes into a private folder; the file name there is ours, so nothing of the
    // user's path reaches the kit's device command.
    QTemporaryDir folder;
    if (!folder.isValid())
        return fail("Cannot make a temporary folder for printing.");
    const char *driver = format == PrinterChooser::kEps   ? "hpost2eps"
                         : format == PrinterChooser::kPdf ? "pdf"
                                                          : "hpost2";
    const std::string page = folder.filePath(QStringLiteral("page.out")).toStdString();
    if (page.find(';') != std::string::npos)
        return fail("The temporary folder's name cannot be given to the graphics kit.");
    char area[96];
    std::snprintf(area, sizeof area, ";area %.2f , %.2f", pageWidth_, pageHeight_);
    const std::string command = std::string("device ") + driver + ";file " + page + area + ";exit";
    XuClose();
    if (XuOpen(nullptr) != kAgxOk)
        return fail("The graphics kit cannot be opened for printing.");
    int handle = 0;
    if (XuContextDeviceCreate(&handle) != kAgxOk || XuDeviceSelect(command.c_str()) != kAgxOk) {
        XuClose();
        return fail("The graphics kit refused the print device.");
    }
    XuViewMM();
    printPages(pageSetting);
    const int done = XuContextDeviceDelete(handle);
    XuClose();
    if (done != kAgxOk)
        return fail("The print file could not be written: " + lastError());

    QFile written(QString::fromStdString(page));
    if (!written.open(QIODevice::ReadOnly))
        return fail("The print file could not be read back.");
    const QByteArray bytes = written.readAll();
    written.close();

    if (mode == PrinterChooser::kFile) {
        std::string why;
        if (!replaceFile(target, bytes.toStdString(), &why))
            return fail("Cannot write " + target + ": " + why);
        return 0;
    }

    // The print command is split into its words like a command line, but run directly: the
    // file is one more argument and no shell sees it.
    const std::string printCommand = chooser ? chooser->printCommand()
                                             : plat::kit::preference(QStringLiteral("printcmd")).toStdString();
    QStringList words = QProcess::splitCommand(QString::fromStdString(printCommand));
    if (words.isEmpty())
        return fail("No print command is set (preference \"printcmd\").");
    const QString program = words.takeFirst();
    words << QString::fromStdString(page);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, words);
    if (!process.waitForStarted(30000))
        return fail("The print command could not be started: " + program.toStdString());
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return fail("The print command failed: " + program.toStdString());
    return 0;
}

} // namespace tal
