// The output settings of printing (printer or file, file format, paper, orientation, margins)
// and the program's print job, which draws its pages through the graphics kit into PostScript,
// EPS or PDF and either keeps the file or hands it to the print command.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace tal {

class PrinterChooserWindow;
class SmFileChooser;

class PrinterChooser {
public:
    enum OutputMode { kPrinter = 0, kFile = 1 };
    enum FileFormat { kPostScript = 0, kEps = 1, kCgm = 2, kPdf = 3 };
    enum PaperSize { kLegal = 3, kLetter = 4 };
    enum Orientation { kPortrait = 5, kLandscape = 6 };
    // Margins are points (1/72 inch) kept in 16 bits: 0 to 32767.
    static constexpr int kMaxMargin = 32767;

    // The one chooser, made with the defaults when there is none. Callers delete it after a
    // print, so that every print starts from the defaults.
    static PrinterChooser *instance();
    static bool exists();
    ~PrinterChooser();
    PrinterChooser(const PrinterChooser &) = delete;
    PrinterChooser &operator=(const PrinterChooser &) = delete;

    // The chooser's settings commands by name ("Printer", "File", "PostScript", "EPS", "CGM",
    // "PDF", "LegalSize", "LetterSize", "Portrait", "Landscape"); every one answers 1.
    int command(const std::string &name);
    // The chooser's window ("talPrinterChooser"), made on first use and deleted with the
    // chooser. Printing needs no window; only a user who changes the settings sees it.
    PrinterChooserWindow *window();
    // The notebook pages the commands show.
    const std::string &sizePage() const { return sizePage_; }
    const std::string &orientationPage() const { return orientationPage_; }
    // Enabled or disabled items of the current mode ("PrinterNameText", "SelectFile", ...).
    bool itemEnabled(const std::string &item) const;

    int outputMode() const { return outputMode_; }
    int fileFormat() const { return fileFormat_; }
    int paperSize() const { return paperSize_; }
    int orientation() const { return orientation_; }
    const std::string &fileName() const { return fileName_; }
    void setFileName(const std::string &path) { fileName_ = path; }
    const std::string &printCommand() const { return printCommand_; }
    void setPrintCommand(const std::string &command) { printCommand_ = command; }

    // left, bottom, right, top.
    const std::array<int, 4> &margins() const { return margins_; }
    // Refuses (false, with the reason) a margin outside 0..32767 and keeps the old ones.
    bool setMargins(int left, int bottom, int right, int top, std::string *error = nullptr);
    // The margin dialog's texts in inches; a text that is not a number becomes 0.5 inch and is
    // shown as "0.5" (written back into the text). A number whose margin does not fit 0 to
    // 32767 points refuses all four (false, the margins unchanged, error saying which).
    bool setMarginTexts(std::string &left, std::string &right, std::string &top,
                        std::string &bottom, std::string *error = nullptr);
    // The margin in inches as the margin dialog shows it ("%04.2f").
    static std::string marginText(int points);

    // Hands the print file and spool printer to the preferences.
    void applySettings();

private:
    PrinterChooser();
    int outputMode_ = kPrinter;
    int fileFormat_ = kPostScript;
    int paperSize_ = kLetter;
    int orientation_ = kPortrait;
    std::string fileName_;
    std::string printCommand_;
    std::string sizePage_ = "Letter";
    std::string orientationPage_ = "Portrait";
    std::array<int, 4> margins_{36, 36, 36, 36};
    QPointer<PrinterChooserWindow> window_;
};

// The window of the printer chooser: its toggles and buttons issue the chooser's commands;
// "SelectFile" names the output file through the file chooser and "Options" edits the
// margins in the margin dialog ("talPrinterOptions").
class PrinterChooserWindow : public QorDialog {
    Q_OBJECT
public:
    explicit PrinterChooserWindow(PrinterChooser *chooser);
    PrinterChooser *chooser() const { return chooser_; }

    // Shows the settings: the items of the output mode enabled, the notebook pages, the
    // toggles and the two texts.
    void showSettings();
    // Takes the print command and the file name from their texts.
    void takeTexts();
    // The margin dialog, run modally; answers the button pressed. Ok stores the margins, or
    // says in a notice why they were refused.
    QString runMarginDialog();
    // Opens the file chooser (made on first use).
    void selectFile();
    SmFileChooser *fileChooser() const { return fileChooser_; }
    int handleApply();
    int handleReset();

    // The job a window's Print hands to the dialog: it prints with the chosen settings and
    // answers why it could not, or nothing when it printed.
    using PrintJob = std::function<std::string()>;
    void setPrintJob(PrintJob job) { printJob_ = std::move(job); }
    bool hasPrintJob() const { return static_cast<bool>(printJob_); }
    // OK: takes the texts and, with a job, prints. The dialog closes when the job printed;
    // otherwise it says why and stays open for other settings.
    int handleOk();
    // Cancel: closes without printing.
    int handleCancel();

private:
    PrinterChooser *chooser_;
    QPointer<SmFileChooser> fileChooser_;
    PrintJob printJob_;
};

// A window's Print: the print dialog opens over the window with the chooser's settings, and
// its OK prints the job. With no print command there is no printer to print on, so the dialog
// starts on a PDF file for the user to name.
PrinterChooserWindow *openPrintDialog(QWidget *over, PrinterChooserWindow::PrintJob job);

// Raised by a layout's printPages when the user cancels: the job ends quietly and writes no
// file.
struct PrintingCanceled {};

// The print job: a derived layout draws its pages through the graphics kit in printPages.
class QorPrinter {
public:
    QorPrinter();
    virtual ~QorPrinter();

    // Prints with the settings of the chooser (the defaults when none exists): to the chosen
    // file in the chosen format, or as PostScript through the print command of the preference
    // "printcmd", run with the file as its last argument (no shell). 0 when done (or canceled:
    // canceled() is then true and nothing was written); otherwise error() says why.
    int print();
    bool canceled() const { return canceled_; }
    void close() { open_ = false; }
    const std::string &error() const { return error_; }

    int firstSetting = 3;
    int printOption = 1;
    int pageSetting = 5;

    // Settings of a job that brings its own (a print-settings dialog): they take the place of
    // the chooser's. The printer name reaches the print command only as PRINTER in its
    // environment, never on a command line.
    struct Output {
        bool toFile = false;
        int fileFormat = PrinterChooser::kPdf;
        std::string fileName;
        std::string printerName;
        double pageWidthMm = 215.9; // portrait
        double pageHeightMm = 279.4;
        bool landscape = false;
    };
    void setOutput(const Output &output) {
        output_ = output;
        hasOutput_ = true;
    }

    // The page in millimetres (for the layout) and the printable area inside the margins.
    double pageWidthMm() const { return pageWidth_; }
    double pageHeightMm() const { return pageHeight_; }
    void printableAreaMm(double *x, double *y, double *width, double *height) const;

protected:
    virtual void printPages(int setting) = 0;

private:
    int fail(const std::string &message);
    bool open_ = true;
    bool canceled_ = false;
    std::string error_;
    double pageWidth_ = 215.9;
    double pageHeight_ = 279.4;
    std::array<int, 4> margins_{36, 36, 36, 36};
    Output output_;
    bool hasOutput_ = false;
};

} // namespace tal
