// The schematic's print-settings dialog.
#include "tal/schematic/SmPrintDialog.h"

#include "platform/kit/Preferences.h"
#include "tal/core/Messages.h"
#include "tal/schematic/SmView.h"
#include "tal/schematic/SmViewPrint.h"
#include "tal/widgets/TalPrinter.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace tal {

namespace {

// The order of these names is the meaning of paperIndex and orientationIndex. The rows of kPaperMm
// follow kPaperItems.
const char *const kPaperItems[] = {"USLetter", "USLegal", "A4Letter"};
const char *const kOrientationItems[] = {"Landscape", "Portrait"};
// Portrait width and height in millimetres, by paper index.
const double kPaperMm[][2] = {{215.9, 279.4}, {215.9, 355.6}, {210.0, 297.0}};

// The command reports 1 whatever applyAndPrint returns. A refused value leaves the dialog open
// only because applyAndPrint returns before it calls close.
int cmdApply(const QString &, plat::kit::CommandContext &context) {
    if (auto *d = qobject_cast<SmPrintDialog *>(context.dialog))
        d->applyAndPrint();
    return 1;
}

int cmdCancel(const QString &, plat::kit::CommandContext &context) {
    if (auto *d = qobject_cast<SmPrintDialog *>(context.dialog))
        d->close();
    return 1;
}

const plat::kit::CommandEntry kCommands[] = {
    {"PrintApply", cmdApply},
    {"PrintCancel", cmdCancel},
    {nullptr, nullptr},
};

// This returns the index of the first checked radio button. When none is checked, or an item is
// not found, it returns the fallback, so the stored index is kept.
int checkedIndex(QWidget *dialog, const char *const *items, int count, int fallback) {
    for (int i = 0; i < count; ++i)
        if (auto *b = dialog->findChild<QRadioButton *>(QString::fromUtf8(items[i])); b && b->isChecked())
            return i;
    return fallback;
}

} // namespace

SmPrintDialog::SmPrintDialog(QWidget *leader) : QorDialog(leader) {
    loadInit(QStringLiteral("SModel"), QStringLiteral("SmPrintDialog"));
    commandSpace()->addDictionary(makeCommandDict(kCommands));
}

void SmPrintDialog::setView(SmView *view) {
    view_ = view;
}

void SmPrintDialog::setSettings(SmPrintSettings *settings) {
    settings_ = settings;
    showSettings();
}

void SmPrintDialog::showSettings() {
    // When no settings were given, the items show the defaults of a freshly constructed
    // SmPrintSettings.
    const SmPrintSettings shown = settings_ ? *settings_ : SmPrintSettings{};
    if (auto *e = findChild<QLineEdit *>(QStringLiteral("PrinterName")))
        e->setText(QString::fromStdString(shown.printerName));
    if (auto *e = findChild<QLineEdit *>(QStringLiteral("Copies")))
        e->setText(QString::number(shown.copies));
    if (auto *e = findChild<QLineEdit *>(QStringLiteral("PrintFile")))
        e->setText(QString::fromStdString(shown.fileName));
    if (auto *c = findChild<QCheckBox *>(QStringLiteral("SaveToPostscript")))
        c->setChecked(shown.toFile);
    if (auto *b = findChild<QRadioButton *>(QString::fromUtf8(kPaperItems[shown.paperIndex])))
        b->setChecked(true);
    if (auto *b = findChild<QRadioButton *>(QString::fromUtf8(kOrientationItems[shown.orientationIndex])))
        b->setChecked(true);
}

// For example, "lp1" passes, "-x" is refused for its leading dash, and "a b" is refused because a
// blank is at or below ' '. An empty name passes.
bool SmPrintDialog::validPrinterName(const std::string &name) {
    if (name.size() > 127 || (!name.empty() && name.front() == '-'))
        return false;
    for (unsigned char c : name)
        if (c <= ' ' || c == 0x7f || c == '/' || c == '#')
            return false;
    return true;
}

int SmPrintDialog::applyAndPrint() {
    // The values start from the stored settings, so any field whose item is missing keeps its
    // value. settings_ is only written after every check has passed.
    SmPrintSettings next = settings_ ? *settings_ : SmPrintSettings{};
    if (auto *e = findChild<QLineEdit *>(QStringLiteral("PrinterName")))
        next.printerName = e->text().toStdString();
    if (auto *e = findChild<QLineEdit *>(QStringLiteral("PrintFile")))
        next.fileName = e->text().trimmed().toStdString();
    if (auto *c = findChild<QCheckBox *>(QStringLiteral("SaveToPostscript")))
        next.toFile = c->isChecked();
    next.paperIndex = checkedIndex(this, kPaperItems, 3, next.paperIndex);
    next.orientationIndex = checkedIndex(this, kOrientationItems, 2, next.orientationIndex);
    if (auto *e = findChild<QLineEdit *>(QStringLiteral("Copies"))) {
        const QString text = e->text().trimmed();
        // The leading whole number; anything after it is refused.
        int digits = 0;
        // A minus sign is allowed only in the first position. For example, "3x" counts 1 digit and
        // parses 3, but text remains, so the result is "Extra text". "x" counts 0 digits and
        // toInt("") fails, so the result is "Invalid value". "-2" is accepted as -2, and the print
        // loop then runs zero times.
        while (digits < text.size() && (text[digits].isDigit() || (digits == 0 && text[0] == '-')))
            ++digits;
        bool ok = false;
        const int copies = text.left(digits).toInt(&ok);
        if (!ok) {
            postMessage("Invalid value for Copies", kSeverityNote, kMessageNotice);
            return -1;
        }
        if (digits < text.size()) {
            postMessage("Extra text after integer.", kSeverityNote, kMessageNotice);
            return -1;
        }
        next.copies = copies;
    }
    // The printer name is checked only when printing to a printer, and the file name is required
    // only when printing to a file.
    if (!next.toFile && !validPrinterName(next.printerName)) {
        postMessage("Invalid printer name: " + next.printerName, kSeverityNote, kMessageNotice);
        return -1;
    }
    if (next.toFile && next.fileName.empty()) {
        postMessage("Give the name of the file to print to.", kSeverityNote, kMessageNotice);
        return -1;
    }
    // The settings are kept before printing, so a failed print still leaves them stored for the
    // next time.
    if (settings_)
        *settings_ = next;
    std::string error;
    const int status = printView(view_, next, &error);
    // The dialog closes whether or not the print succeeded.
    close();
    if (status != 0) {
        postMessage("Unable to Print. Check the printer options", kSeverityNote, kMessageNotice);
        return 1;
    }
    return 0;
}

int SmPrintDialog::printView(SmView *view, const SmPrintSettings &settings, std::string *error) {
    QorPrinter::Output output;
    output.toFile = settings.toFile;
    output.fileName = settings.fileName;
    // A file name ending in ".pdf", in any case, selects PDF output, and any other name selects
    // PostScript.
    output.fileFormat = QString::fromStdString(settings.fileName).endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)
                            ? PrinterChooser::kPdf
                            : PrinterChooser::kPostScript;
    output.printerName = settings.printerName;
    // A paper index outside 0 to 2 falls back to the first paper size. Orientation 0 means
    // landscape, and any other value means portrait.
    const int paper = settings.paperIndex >= 0 && settings.paperIndex < 3 ? settings.paperIndex : 0;
    output.pageWidthMm = kPaperMm[paper][0];
    output.pageHeightMm = kPaperMm[paper][1];
    output.landscape = settings.orientationIndex == 0;
    // A file gets one copy, whatever "Copies" says; 0 copies print nothing.
    const int copies = settings.toFile ? 1 : settings.copies;
    // Each copy is a separate print job. The first failing copy stops the rest and hands back the
    // job's error text when a pointer was given.
    for (int i = 0; i < copies; ++i) {
        SmViewPrint job(view, std::string(), std::string());
        job.setHeader(false);
        job.setOutput(output);
        if (job.print() != 0) {
            if (error)
                *error = job.error();
            return 1;
        }
    }
    return 0;
}

} // namespace tal
