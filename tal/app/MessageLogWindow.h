// MessageLogWindow: shows a text file of messages read-only (the project's or a run's log, or
// without a file of its own the project's storage messages) and prints it.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <string>
#include <vector>

class QPlainTextEdit;

namespace tal {

class MessageLogWindow : public QorDialog {
    Q_OBJECT
public:
    // Loads "errorMessageDialog" of "MiscDictionary"; destroyed when it closes.
    explicit MessageLogWindow(QWidget *leader = nullptr);

    void setLogFileName(const std::string &path) { logFileName_ = path; }
    const std::string &logFileName() const { return logFileName_; }
    using QorDialog::setTitle;
    void setTitle();

    // Reads the file into the text view (no file: the current project's ".out" file), then
    // opens.
    void open() override;
    void close() override;
    // Prints the shown text through the print job; the printer's reason when it fails.
    void print() override;
    bool printsPages() const override { return true; }
    std::string lastPrintError() const override { return printError_; }
    std::string printError() const { return printError_; }

    // The lines shown, as read.
    const std::vector<std::string> &lines() const { return lines_; }

private:
    void fill();

    std::string logFileName_;
    std::vector<std::string> lines_;
    QPlainTextEdit *text_ = nullptr;
    std::string printError_;
};

} // namespace tal
