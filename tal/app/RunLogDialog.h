// The message log of the last compute: the notes, warnings and errors the compute left in the
// message list, under a header naming the project, the run, its window, its execution time and
// its three models. Filled once when made; printed through the summary print job.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <string>

class QPlainTextEdit;

namespace tal {

class RunLogDialog : public QorDialog {
    Q_OBJECT
public:
    // Loads "errorMessageDialog" of "MiscDictionary" and fills it; destroyed when it closes.
    explicit RunLogDialog(QWidget *leader = nullptr);

    void open() override;
    void close() override;
    void print() override;
    bool printsPages() const override { return true; }
    std::string lastPrintError() const override { return printError_; }
    // The printer's reason when the last print failed; empty otherwise.
    const std::string &printError() const { return printError_; }

    // The header value or the log text kept under that key ("ProjectName" ... "logText").
    QString value(const char *key) const;

private:
    void fill();
    QPlainTextEdit *text_ = nullptr;
    QString logText_;
    std::string printError_;
};

// Closes an open run log and opens a new one on the message list of now, over the window.
RunLogDialog *openRunLog(QWidget *over);

} // namespace tal
