// The schematic's print settings: printer name, copies, paper size, orientation and printing to
// a file. OK takes the settings, keeps them with the schematic window and prints the view one
// page per copy, without a header; Cancel closes and changes nothing.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <QPointer>

#include <string>

namespace tal {

class SmView;

struct SmPrintSettings {
    std::string printerName;
    int copies = 1;
    int paperIndex = 0;       // "USLetter", "USLegal", "A4Letter"
    int orientationIndex = 1; // "Landscape", "Portrait"
    bool toFile = false;
    std::string fileName;
};

class SmPrintDialog : public QorDialog {
    Q_OBJECT
public:
    // Loads "SmPrintDialog" of "SModel".
    explicit SmPrintDialog(QWidget *leader = nullptr);

    // The view to print and the settings the items start from, and where OK keeps them.
    void setView(SmView *view);
    void setSettings(SmPrintSettings *settings);

    // A printer name the print command can be given: printable, no blank, "/" or "#", not
    // starting with "-", at most 127 characters. Anything else is refused, not cleaned.
    static bool validPrinterName(const std::string &name);

    // "PrintApply": reads the items; a refused value leaves a notice, keeps the dialog open and
    // the settings as they were (-1). Otherwise the settings are kept, the view printed and the
    // dialog closed: 0 when every copy printed, 1 after the notice "Unable to Print. Check the
    // printer options".
    int applyAndPrint();
    // Prints the view with the given settings, one page per copy (one only to a file).
    static int printView(SmView *view, const SmPrintSettings &settings, std::string *error);

private:
    void showSettings();
    QPointer<SmView> view_;
    SmPrintSettings *settings_ = nullptr;
};

} // namespace tal
