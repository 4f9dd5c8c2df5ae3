// Printing settings and the print job.
#include "tal/widgets/TalPrinter.h"

#include "tal/widgets/TalApplication.h"

#include "platform/draw/Agx.h"
#include "platform/kit/Notices.h"
#include "platform/kit/Preferences.h"
#include "tal/core/FileReplace.h"
#include "tal/widgets/SmFileChooser.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStackedWidget>
#include <QString>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <map>

namespace tal {

namespace {
// The single chooser: created by instance() on first use and reset to null by its destructor.
PrinterChooser *g_chooser = nullptr;

// Per named item, enabled in printer mode (first) and file mode (second); the pair is indexed with
// the output mode, so the modes must be 0 and 1. Items not listed count as disabled.
const std::map<std::string, std::array<bool, 2>> &itemStates() {
    // printer mode, file mode
    static const std::map<std::string, std::array<bool, 2>> states{
        {"PrinterNameText", {true, false}},
        {"SelectFile", {false, true}},
        {"FileNameText", {false, true}},
        {"SizeContainer", {false, false}},
        {"OrientationContainer", {true, true}},
        {"EPS", {false, false}},
        {"CGM", {false, false}},
        {"PrintCommand", {true, false}},
        {"FileName", {false, true}},
        {"PDF", {false, true}}};
    return states;
}
} // namespace

PrinterChooser *PrinterChooser::instance() {
    if (!g_chooser)
        g_chooser = new PrinterChooser;
    return g_chooser;
}
// Tells whether the chooser exists without creating it, so print() can run without one.
bool PrinterChooser::exists() {
    return g_chooser != nullptr;
}

PrinterChooser::PrinterChooser() {
    printCommand_ = plat::kit::preference(QStringLiteral("printcmd")).toStdString();
}

// Applies settings before going, deletes the window, and clears the global only when it points to
// this chooser.
PrinterChooser::~PrinterChooser() {
    applySettings();
    delete window_.data();
    if (g_chooser == this)
        g_chooser = nullptr;
}

// The window is built on first request and reused afterwards, keeping the dialog's state between
// openings.
PrinterChooserWindow *PrinterChooser::window() {
    if (!window_)
        window_ = new PrinterChooserWindow(this);
    return window_;
}

// Each name sets one setting; unknown names change nothing. A format also picks the size notebook
// page: EPS shows the "Size" page, every other format the "Letter" page. Always returns 1.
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

// Values are points and kept as left, bottom, right, top; one value out of range rejects all four
// and leaves the margins as they were.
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
    // Points to inches with two decimals: 36 gives "0.50", 90 gives "1.25".
    std::snprintf(text, sizeof text, "%04.2f", points / 72.0);
    return text;
}

// Texts are inches, truncated to whole points: "1.3" gives 93.6 and so 93. A text that is not a
// finite number, an empty one included, stands for 36 points and is rewritten to "0.5"; a number
// out of range stops the call before any margin or text changes.
bool PrinterChooser::setMarginTexts(std::string &left, std::string &right, std::string &top,
                                    std::string &bottom, std::string *error) {
    // Read in the dialog's order: left, right, top, bottom.
    struct Field {
        const char *name;
        std::string *text;
        int points = 36; // what a text that is not a number stands for
        bool number = false;
    } fields[] = {{"left", &left}, {"right", &right}, {"top", &top}, {"bottom", &bottom}};
    for (Field &f : fields) {
        const double inches = QString::fromStdString(*f.text).trimmed().toDouble(&f.number);
        f.number = f.number && std::isfinite(inches);
        if (!f.number)
            continue;
        const double points = std::trunc(inches * 72.0);
        if (points < 0 || points > kMaxMargin) {
            if (error)
                *error = std::string("The ") + f.name + " margin must be between 0 and " +
                         marginText(kMaxMargin) + " inches; the margins are unchanged.";
            return false;
        }
        f.points = static_cast<int>(points);
    }
    // Texts are rewritten only after all four have passed the range check.
    for (Field &f : fields)
        if (!f.number)
            *f.text = "0.5";
    // From the dialog's order to the stored order left, bottom, right, top.
    margins_ = {fields[0].points, fields[3].points, fields[1].points, fields[2].points};
    return true;
}

// Runs from the destructor; only the spool preference is written, none of the chooser's other
// settings.
void PrinterChooser::applySettings() {
    // Nothing in the program names a print file or a spool printer: the default printer.
    plat::kit::setPreference(QStringLiteral("spool"), QString(""));
}

// ---------------------------------------------------------------------------------------------

namespace {

// Null when the command came from some other dialog; each handler then does nothing and returns 1.
PrinterChooserWindow *chooserWindow(const plat::kit::CommandContext &c) {
    return qobject_cast<PrinterChooserWindow *>(c.dialog);
}

// The command's own name is the setting passed to the chooser; the dialog is redrawn so enabled
// items, pages and toggles follow it.
int cmdSetting(const QString &name, plat::kit::CommandContext &c) {
    if (PrinterChooserWindow *w = chooserWindow(c)) {
        w->chooser()->command(name.toStdString());
        w->showSettings();
    }
    return 1;
}
int cmdSelectFile(const QString &, plat::kit::CommandContext &c) {
    if (PrinterChooserWindow *w = chooserWindow(c))
        w->selectFile();
    return 1;
}
int cmdOptions(const QString &, plat::kit::CommandContext &c) {
    if (PrinterChooserWindow *w = chooserWindow(c))
        w->runMarginDialog();
    return 1;
}
int cmdOk(const QString &, plat::kit::CommandContext &c) {
    PrinterChooserWindow *w = chooserWindow(c);
    return w ? w->handleOk() : 1;
}
int cmdApply(const QString &, plat::kit::CommandContext &c) {
    PrinterChooserWindow *w = chooserWindow(c);
    return w ? w->handleApply() : 1;
}
int cmdReset(const QString &, plat::kit::CommandContext &c) {
    PrinterChooserWindow *w = chooserWindow(c);
    return w ? w->handleReset() : 1;
}
int cmdCancel(const QString &, plat::kit::CommandContext &c) {
    PrinterChooserWindow *w = chooserWindow(c);
    return w ? w->handleCancel() : 1;
}

// Ended by a null entry; the setting names here are the ones command() knows and the toggle names
// showSettings checks.
const plat::kit::CommandEntry kChooserCommands[] = {
    {"Printer", cmdSetting},
    {"File", cmdSetting},
    {"PostScript", cmdSetting},
    {"EPS", cmdSetting},
    {"CGM", cmdSetting},
    {"PDF", cmdSetting},
    {"LegalSize", cmdSetting},
    {"LetterSize", cmdSetting},
    {"Portrait", cmdSetting},
    {"Landscape", cmdSetting},
    {"SelectFile", cmdSelectFile},
    {"Options", cmdOptions},
    {"Ok", cmdOk},
    {"Apply", cmdApply},
    {"Reset", cmdReset},
    {"Cancel", cmdCancel},
    {nullptr, nullptr},
};

// The data is the window's address, given to the file chooser when selectFile created it; the
// chosen path is stored and shown at once.
void fileChosen(const QString &path, std::intptr_t data) {
    auto *w = reinterpret_cast<PrinterChooserWindow *>(data);
    w->chooser()->setFileName(path.toStdString());
    if (auto *text = w->findChild<QLineEdit *>(QStringLiteral("FileNameText")))
        text->setText(path);
}

// The page is found by object name among the notebook's direct children; a missing notebook or
// page leaves the shown page as it is.
void showPage(QWidget *window, const char *notebook, const std::string &page) {
    auto *book = window->findChild<QStackedWidget *>(QString::fromLatin1(notebook));
    if (!book)
        return;
    if (auto *p =
            book->findChild<QWidget *>(QString::fromStdString(page), Qt::FindDirectChildrenOnly))
        book->setCurrentWidget(p);
}

void check(QWidget *window, const char *toggle) {
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>(QString::fromLatin1(toggle)))
        b->setChecked(true);
}

} // namespace

// The layout is loaded first, since the commands and the text lookups below need its widgets.
PrinterChooserWindow::PrinterChooserWindow(PrinterChooser *chooser) : chooser_(chooser) {
    loadInit(QStringLiteral("TalDictionary"), QStringLiteral("talPrinterChooser"));
    if (plat::kit::CommandSpace *space = commandSpace())
        space->addDictionary(makeCommandDict(kChooserCommands));
    // A print command from the preferences replaces the layout's text.
    if (!chooser_->printCommand().empty())
        if (auto *text = findChild<QLineEdit *>(QStringLiteral("PrinterNameText")))
            text->setText(QString::fromStdString(chooser_->printCommand()));
    showSettings();
}

void PrinterChooserWindow::showSettings() {
    // Every widget named like a listed item is enabled or disabled by the current output mode.
    for (const auto &[item, states] : itemStates()) {
        (void)states;
        for (QWidget *w : findChildren<QWidget *>(QString::fromStdString(item)))
            w->setEnabled(chooser_->itemEnabled(item));
    }
    showPage(this, "SizeNotebook", chooser_->sizePage());
    showPage(this, "OrientationNotebook", chooser_->orientationPage());
    check(this, chooser_->outputMode() == PrinterChooser::kFile ? "File" : "Printer");
    static const char *const formats[] = {"PostScript", "EPS", "CGM", "PDF"};
    // The file format indexes this table, so it must lie from 0 to 3 in this order.
    check(this, formats[chooser_->fileFormat()]);
    check(this, chooser_->paperSize() == PrinterChooser::kLegal ? "LegalSize" : "LetterSize");
    check(this, chooser_->orientation() == PrinterChooser::kLandscape ? "Landscape" : "Portrait");
    // The file name field is overwritten from the chooser, so typed text is kept only if takeTexts
    // ran first.
    if (auto *text = findChild<QLineEdit *>(QStringLiteral("FileNameText")))
        text->setText(QString::fromStdString(chooser_->fileName()));
}

// The print command is trimmed before it is stored; the file name is stored as typed.
void PrinterChooserWindow::takeTexts() {
    if (auto *text = findChild<QLineEdit *>(QStringLiteral("PrinterNameText")))
        chooser_->setPrintCommand(text->text().trimmed().toStdString());
    if (auto *text = findChild<QLineEdit *>(QStringLiteral("FileNameText")))
        chooser_->setFileName(text->text().toStdString());
}

// Writes a trace line to standard error, then stores the typed texts.
int PrinterChooserWindow::handleApply() {
    std::fputs("PrinterChooser::HandleApply\n", stderr);
    takeTexts();
    return 1;
}

// Puts back the stored print command and redraws the rest from the chooser; the file name field is
// reset there as well.
int PrinterChooserWindow::handleReset() {
    std::fputs("PrinterChooser::HandleReset\n", stderr);
    if (auto *text = findChild<QLineEdit *>(QStringLiteral("PrinterNameText")))
        text->setText(QString::fromStdString(chooser_->printCommand()));
    showSettings();
    return 1;
}

// An empty string from the job means success and closes the dialog; otherwise the job is put back
// so a later Ok runs it again, and the reason is shown.
int PrinterChooserWindow::handleOk() {
    takeTexts();
    PrintJob job = std::move(printJob_);
    printJob_ = nullptr;
    if (!job) {
        close();
        return 1;
    }
    const std::string why = job();
    if (why.empty()) {
        close();
        return 1;
    }
    printJob_ = std::move(job);
    // Without the application object the window shows its own critical notice, deleted when it
    // closes.
    if (TalApplication *app = TalApplication::instance()) {
        app->openCriticalError(why);
    } else {
        auto *notice = new plat::kit::Notice(plat::kit::NoticeKind::Critical, windowTitle(),
                                             QString::fromStdString(why), false, this);
        notice->setAttribute(Qt::WA_DeleteOnClose);
        notice->open();
    }
    return 1;
}

int PrinterChooserWindow::handleCancel() {
    printJob_ = nullptr;
    close();
    return 1;
}

// Printer mode without a print command cannot print, so the chooser first switches to PDF output
// to a file.
PrinterChooserWindow *openPrintDialog(QWidget *over, PrinterChooserWindow::PrintJob job) {
    PrinterChooser *chooser = PrinterChooser::instance();
    if (chooser->outputMode() == PrinterChooser::kPrinter && chooser->printCommand().empty()) {
        chooser->command("File");
        chooser->command("PDF");
    }
    PrinterChooserWindow *window = chooser->window();
    window->setPrintJob(std::move(job));
    // The dialog moves under the top-level window of over; Qt::Window is passed along because
    // setParent replaces the flags and would otherwise embed it as a child widget.
    QWidget *owner = over ? over->window() : nullptr;
    if (owner && window->parentWidget() != owner)
        window->setParent(owner, window->windowFlags() | Qt::Window);
    // Redrawn because settings may have changed since the dialog was last shown.
    window->showSettings();
    window->open();
    window->raise();
    window->activateWindow();
    return window;
}

// One file chooser is made and reused; this window's address rides along as its data and comes
// back in fileChosen.
void PrinterChooserWindow::selectFile() {
    if (!fileChooser_) {
        fileChooser_ = new SmFileChooser(reinterpret_cast<std::intptr_t>(this), this);
        fileChooser_->setSaveMode(true);
        fileChooser_->setApplyFunction(fileChosen);
    }
    fileChooser_->open();
}

// Returns the margin dialog's answer, or "Cancel" when its layout cannot be loaded; fields are
// shown in inches, so 36 points appear as "0.50".
QString PrinterChooserWindow::runMarginDialog() {
    std::unique_ptr<plat::kit::ConfirmDialog> dialog = plat::kit::ConfirmDialog::load(
        QStringLiteral("TalDictionary"), QStringLiteral("talPrinterOptions"), this);
    if (!dialog)
        return QStringLiteral("Cancel");
    const auto &m = chooser_->margins(); // left, bottom, right, top
    const std::pair<const char *, int> shown[] = {
        {"Left", m[0]}, {"Right", m[2]}, {"Top", m[3]}, {"Bottom", m[1]}};
    for (const auto &[name, points] : shown)
        if (auto *text = dialog->findChild<QLineEdit *>(QString::fromLatin1(name)))
            text->setText(QString::fromStdString(PrinterChooser::marginText(points)));
    const QString answer = dialog->run();
    if (answer != QLatin1String("Ok"))
        return answer;
    auto field = [&](const char *name) {
        return dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
    };
    QLineEdit *items[] = {field("Left"), field("Right"), field("Top"), field("Bottom")};
    std::string texts[4];
    // A field missing from the layout reads as empty text, which counts as not a number and so as
    // half an inch.
    for (int i = 0; i < 4; ++i)
        texts[i] = items[i] ? items[i]->text().toStdString() : std::string();
    std::string why;
    // On a range error the reason is shown, the margins stay unchanged and the answer is still
    // "Ok".
    if (!chooser_->setMarginTexts(texts[0], texts[1], texts[2], texts[3], &why)) {
        auto *notice = new plat::kit::Notice(plat::kit::NoticeKind::Information, windowTitle(),
                                             QString::fromStdString(why), false, this);
        notice->setAttribute(Qt::WA_DeleteOnClose);
        notice->open();
        return answer;
    }
    for (int i = 0; i < 4; ++i)
        if (items[i])
            items[i]->setText(QString::fromStdString(texts[i]));
    return answer;
}

// ---------------------------------------------------------------------------------------------

QorPrinter::QorPrinter() = default;
QorPrinter::~QorPrinter() {
    close();
}

// Keeps the message and returns 1, so a nonzero result from print() means error_ says why.
int QorPrinter::fail(const std::string &message) {
    error_ = message;
    return 1;
}

// Margins are points and the page is millimetres: Letter width 215.9 with 36-point side margins,
// 12.7 mm each, leaves 190.5 mm.
void QorPrinter::printableAreaMm(double *x, double *y, double *width, double *height) const {
    constexpr double mmPerPoint = 25.4 / 72.0;
    *x = margins_[0] * mmPerPoint;
    *y = margins_[1] * mmPerPoint;
    *width = pageWidth_ - (margins_[0] + margins_[2]) * mmPerPoint;
    *height = pageHeight_ - (margins_[1] + margins_[3]) * mmPerPoint;
}

// Returns 0 on success or cancel and 1 on failure. Settings come from output_ when hasOutput_ is
// set, else from the chooser if one exists, else printer-mode defaults.
int QorPrinter::print() {
    using namespace plat::agx;
    error_.clear();
    if (!open_)
        return fail("The print job is closed.");
    const PrinterChooser *chooser = PrinterChooser::exists() ? PrinterChooser::instance() : nullptr;
    const int mode = hasOutput_ ? (output_.toFile ? PrinterChooser::kFile : PrinterChooser::kPrinter)
                     : chooser  ? chooser->outputMode()
                                : PrinterChooser::kPrinter;
    // Printer mode always renders PostScript; only file mode uses the chosen format.
    const int format = mode != PrinterChooser::kFile ? PrinterChooser::kPostScript
                       : hasOutput_                  ? output_.fileFormat
                       : chooser                     ? chooser->fileFormat()
                                                     : PrinterChooser::kPostScript;
    if (format == PrinterChooser::kCgm)
        return fail(
            "CGM output is not available for printed pages; choose PostScript, EPS or PDF.");
    if (hasOutput_) {
        // Explicit output ignores the chooser's margins and uses half an inch on every side.
        margins_ = {36, 36, 36, 36};
        pageWidth_ = output_.pageWidthMm;
        pageHeight_ = output_.pageHeightMm;
        if (output_.landscape)
            std::swap(pageWidth_, pageHeight_);
    } else {
        margins_ = chooser ? chooser->margins() : std::array<int, 4>{36, 36, 36, 36};
        // Letter is 215.9 by 279.4 mm, Legal 215.9 by 355.6 mm; landscape swaps the two.
        pageWidth_ = 215.9;
        pageHeight_ = chooser && chooser->paperSize() == PrinterChooser::kLegal ? 355.6 : 279.4;
        if (chooser && chooser->orientation() == PrinterChooser::kLandscape)
            std::swap(pageWidth_, pageHeight_);
    }
    double ax, ay, aw, ah;
    printableAreaMm(&ax, &ay, &aw, &ah);
    // On Letter portrait, left and right margins of 306 points each use the full 215.9 mm width,
    // leaving 0 and failing here.
    if (aw <= 0 || ah <= 0)
        return fail("The margins leave no room on the page.");
    std::string target;
    if (mode == PrinterChooser::kFile) {
        target = hasOutput_ ? output_.fileName : chooser ? chooser->fileName() : std::string();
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
    // Semicolons separate the device command's parts, so a path holding one would split it.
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
    canceled_ = false;
    std::string failure;
    // A PrintingCanceled exception marks the job canceled and any other standard exception becomes
    // the failure message; either way the device and the kit are closed below before the result is
    // checked.
    try {
        printPages(pageSetting);
    } catch (const PrintingCanceled &) {
        canceled_ = true;
    } catch (const std::exception &e) {
        failure = e.what();
    }
    const int done = XuContextDeviceDelete(handle);
    XuClose();
    // A canceled or failed job leaves the chosen file as it was.
    if (canceled_)
        return 0;
    if (!failure.empty())
        return fail("Printing failed: " + failure);
    if (done != kAgxOk)
        return fail("The print file could not be written: " + lastError());

    // The finished page file is read whole into memory before it is copied or printed.
    QFile written(QString::fromStdString(page));
    if (!written.open(QIODevice::ReadOnly))
        return fail("The print file could not be read back.");
    const QByteArray bytes = written.readAll();
    written.close();

    if (mode == PrinterChooser::kFile) {
        std::string why;
        // The chosen file is written only here, after rendering and reading back have both
        // succeeded.
        if (!replaceFile(target, bytes.toStdString(), &why))
            return fail("Cannot write " + target + ": " + why);
        return 0;
    }

    // The print command is split into its words like a command line, but run directly: the
    // file is one more argument and no shell sees it.
    const std::string printCommand =
        chooser ? chooser->printCommand()
                : plat::kit::preference(QStringLiteral("printcmd")).toStdString();
    // Quotes group words: the text lp -d main gives the program lp with arguments -d and main, and
    // the page path is added last.
    QStringList words = QProcess::splitCommand(QString::fromStdString(printCommand));
    if (words.isEmpty())
        return fail("No print command is set (preference \"printcmd\").");
    const QString program = words.takeFirst();
    words << QString::fromStdString(page);
    QProcess process;
    // The command's error output goes to this program's standard error; its standard output is not
    // read.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // PRINTER is set in the command's environment only for explicit output that names a printer.
    if (hasOutput_ && !output_.printerName.empty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PRINTER"), QString::fromStdString(output_.printerName));
        process.setProcessEnvironment(environment);
    }
    process.start(program, words);
    // Up to 30 seconds to start and 5 minutes to finish; a timeout, crash or nonzero exit code
    // counts as failure.
    if (!process.waitForStarted(30000))
        return fail("The print command could not be started: " + program.toStdString());
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return fail("The print command failed: " + program.toStdString());
    return 0;
}

} // namespace tal
