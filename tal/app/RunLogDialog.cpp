// The run message log: the message list of the moment it is made, its header and its print.
#include "tal/app/RunLogDialog.h"

#include "tal/core/Messages.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"
#include "tal/project/RunSummary.h"
#include "tal/results/SummaryPrinter.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/talGlobal.h"

#include <QPlainTextEdit>
#include <QScrollBar>

namespace tal {

namespace {

// More lines than the view shows at once: the vertical scroll bar takes input.
constexpr std::size_t kShownLines = 8;
// A line longer than this (line end included) needs the horizontal scroll bar.
constexpr int kRunLogDialogWideLine = 40;

// The header item names, in the same order as the texts array in fill(), which pairs the two by
// index; print() reads the values back under these same keys.
const char *const kHeaderKeys[] = {"ProjectName",      "RunName",     "SimulationStartTime",
                                   "SimulationEndTime", "ExecutionTime", "BasinName",
                                   "PrecipitationName", "ControlName"};

} // namespace

// The text view is looked up by name and may be missing, so every later use checks text_ first.
// fill() runs here, which means the log shows the message list as it stands when the dialog is
// made, not when it opens.
RunLogDialog::RunLogDialog(QWidget *leader) : QorDialog(leader) {
    loadInit(QStringLiteral("MiscDictionary"), QStringLiteral("errorMessageDialog"));
    setObjectName(QStringLiteral("errorMessageDialog"));
    setDestroyOnClose(true);
    text_ = qobject_cast<QPlainTextEdit *>(findItem(QStringLiteral("errorProcessorText")));
    if (text_) {
        text_->setReadOnly(true);
        text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    fill();
}

// Without a project the header keeps its default values and the title reads "Log for Run " with
// nothing after it. With a project but no current run, runSummaryHeader is still called, with a
// null run.
void RunLogDialog::fill() {
    Project *project = currentProject();
    Run *run = project ? project->currentRun() : nullptr;
    setTitle("Log for Run " + (run ? run->name() : std::string()));

    RunSummaryHeader header;
    if (project)
        runSummaryHeader(project->name(), run, project->currentControlSpecs(), header);
    const std::string *texts[] = {&header.projectName,   &header.runName,   &header.start,
                                  &header.end,           &header.executionTime, &header.basinName,
                                  &header.metName,       &header.controlName};
    for (std::size_t i = 0; i < std::size(kHeaderKeys); ++i)
        setItemLink(QString::fromUtf8(kHeaderKeys[i]), QString::fromStdString(*texts[i]));

    // Each message becomes one line. wide turns true once any line, its newline counted, is longer
    // than kRunLogDialogWideLine: a 40-character message gives 41 and turns the horizontal bar on.
    const std::vector<std::string> &messages = messageList();
    QString shown;
    bool wide = false;
    for (const std::string &m : messages) {
        const QString line = QString::fromStdString(m) + QLatin1Char('\n');
        wide = wide || line.size() > kRunLogDialogWideLine;
        shown += line;
    }
    // An empty list turns off printing both as a widget and as a command, and the view shows a
    // placeholder line, which logText then holds as well.
    if (messages.empty()) {
        if (QWidget *print = findItem(QStringLiteral("talPrint")))
            print->setEnabled(false);
        if (plat::kit::CommandSpace *space = commandSpace())
            space->setCommandEnabled(QStringLiteral("talPrint"), false);
        shown = QStringLiteral("No messages produced during compute.\n");
    }
    if (text_) {
        text_->setPlainText(shown);
        text_->setHorizontalScrollBarPolicy(wide ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        if (!messages.empty()) {
            // Always shown once there are messages; it takes input only when they outgrow
            // the view.
            text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            // With 8 messages the bar shows but stays disabled; with 9 it takes input.
            text_->verticalScrollBar()->setEnabled(messages.size() > kShownLines);
        } else {
            text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        // Puts the cursor at the start so the view begins at the first message.
        QTextCursor cursor = text_->textCursor();
        cursor.setPosition(0);
        text_->setTextCursor(cursor);
    }
    // The text is kept in logText_ for value() and also set as the "logText" item link.
    logText_ = shown;
    setItemLink(QStringLiteral("logText"), shown);
}

// "logText" is answered from the kept copy. Any other key is looked up as an item name, and an
// unknown key or an item with no value gives an empty string.
QString RunLogDialog::value(const char *key) const {
    const QString name = QString::fromUtf8(key);
    if (name == QLatin1String("logText"))
        return logText_;
    if (QWidget *item = findItem(name))
        return itemValue(item).value_or(QString());
    return QString();
}

void RunLogDialog::open() {
    QorDialog::open();
    if (TalApplication *app = TalApplication::instance())
        app->dialogOpened();
}

void RunLogDialog::close() {
    // Only a close of an open dialog reports dialogClosed, so a second close call reports nothing.
    const bool wasOpen = isOpen();
    QorDialog::close();
    if (wasOpen)
        if (TalApplication *app = TalApplication::instance())
            app->dialogClosed();
}

// Copies each header value and the log text into the print values under their keys. printError_ is
// cleared before the job runs, so it holds a reason only when this print returned nonzero.
void RunLogDialog::print() {
    SummaryValues values;
    for (const char *key : kHeaderKeys)
        values.texts[key] = value(key).toStdString();
    values.texts["logText"] = value("logText").toStdString();
    SummaryPrinter job("talPrintMessageLog");
    job.setValues(&values);
    job.printOption = 0;
    job.spare = 24;
    printError_.clear();
    if (job.print() != 0)
        printError_ = job.error();
}

// Only one run log exists at a time, under instance key " ". Any open one is closed first, then a
// fresh one is made, and it fills from the current message list.
RunLogDialog *openRunLog(QWidget *over) {
    if (QorDialog *open = findOpenDialog("errorMessageDialog", " ", 0))
        open->close();
    auto *log = new RunLogDialog(over);
    log->setInstanceKey(" ");
    log->open();
    return log;
}

} // namespace tal
