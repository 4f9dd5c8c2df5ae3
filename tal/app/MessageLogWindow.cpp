// The message log window: its file read once when it opens, and its print.
#include "tal/app/MessageLogWindow.h"

#include "platform/draw/Agx.h"
#include "tal/core/FilePaths.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalNotice.h"
#include "tal/widgets/SmFileChooser.h"
#include "tal/widgets/TalPrinter.h"

#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>
#include <fstream>

namespace tal {

namespace {

// Lines longer than kLineBuffer - 2, that is 8190 characters, are cut to that length as they are
// read.
constexpr std::size_t kLineBuffer = 8192;
// The vertical scroll bar is offered only when more than 8 lines were read; with 8 or fewer it is
// switched off.
constexpr int kScrollLines = 8;
// A line is wide when its length plus one exceeds 40, so any line of 40 or more characters after
// trimming; one such line turns the horizontal scroll bar on as needed.
constexpr std::size_t kWideLine = 40;

// The lines of the log, as many on a page as fit and the rest on the pages after it.
class LogPrinter : public QorPrinter {
public:
    // Only a reference to the lines is kept, so the vector must outlive the printer; print() keeps
    // its copy on its own stack for the whole job.
    explicit LogPrinter(const std::vector<std::string> &lines) : lines_(lines) {}

protected:
    void printPages(int) override {
        using namespace plat::agx;
        double x, y, width, height;
        // The printable area is in millimetres, and lines are laid out downward from its top edge,
        // y + height.
        printableAreaMm(&x, &y, &width, &height);
        // 4 mm a line, in a type of 70 % of that (about 8 points).
        constexpr double step = 4.0;
        // These settings are applied once at the start and again after every new page.
        auto textSettings = [] {
            XuTextHeight(step * 0.7);
            XuTextColor(32, 0);
            XuTextJustification(1, 1);
        };
        textSettings();
        // The first line sits one step below the top. For example, with y = 10 and height = 250,
        // lines go at 256, 252, 248 and so on, and a new page starts once top falls below 10.
        const double first = y + height - step;
        double top = first;
        for (const std::string &line : lines_) {
            // The check runs before a line is drawn, so a page is begun only when another line
            // remains to be drawn and a line never goes below y.
            if (top < y) {
                XuPageNew();
                textSettings();
                top = first;
            }
            XuTextDraw(line.c_str(), x, top);
            top -= step;
        }
    }

private:
    const std::vector<std::string> &lines_;
};

} // namespace

MessageLogWindow::MessageLogWindow(QWidget *leader) : QorDialog(leader) {
    loadInit(QStringLiteral("MiscDictionary"), QStringLiteral("errorMessageDialog"));
    setDestroyOnClose(true);
    // text_ stays null if the layout has no such item; fill() then only clears the lines and
    // settles the file name.
    text_ = qobject_cast<QPlainTextEdit *>(findItem(QStringLiteral("errorProcessorText")));
    if (text_)
        text_->setReadOnly(true);
    // The run header of the shared layout belongs to the run's log, not to a file's.
    if (QWidget *header = findItem(QStringLiteral("runLogHeader")))
        header->hide();
    setTitle();
}

void MessageLogWindow::setTitle() { QorDialog::setTitle("QOR-TAL Message Log"); }

// Runs on every open, so the file is read afresh each time. The project's ".out" name is used only
// while no name is set, and once set that name is kept.
void MessageLogWindow::fill() {
    lines_.clear();
    if (logFileName_.empty()) {
        if (Project *project = programProject())
            logFileName_ = joinPath(project->projectDirectory(), makeFileName(project->name(), ".out"));
    }
    if (!text_)
        return;
    text_->clear();
    std::ifstream in(logFileName_);
    if (!in.is_open())
        return;
    std::string line;
    bool wide = false;
    QString shown;
    while (std::getline(in, line)) {
        // Lines made only of blanks, tabs or carriage returns are skipped, leading whitespace is
        // trimmed, and a trailing carriage return from CRLF files is removed below.
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos)
            continue;
        line.erase(0, first);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A line longer than the buffer is cut, as the window never holds more of one line.
        if (line.size() > kLineBuffer - 2)
            line.resize(kLineBuffer - 2);
        // Once one line is wide, the flag stays set for the rest of the file.
        wide = wide || line.size() + 1 > kWideLine;
        lines_.push_back(line);
        shown += QString::fromStdString(line) + QLatin1Char('\n');
    }
    text_->setHorizontalScrollBarPolicy(wide ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // With no lines, the placeholder text is shown and the print button is enabled; print() prints
    // the same placeholder.
    if (lines_.empty()) {
        if (QWidget *print = findItem(QStringLiteral("talPrint")))
            print->setEnabled(true);
        shown = QStringLiteral("No messages produced.\n");
    }
    text_->setPlainText(shown);
    text_->setVerticalScrollBarPolicy(lines_.size() > kScrollLines ? Qt::ScrollBarAsNeeded
                                                                    : Qt::ScrollBarAlwaysOff);
    // The cursor goes back to the start so the view opens at the first line.
    QTextCursor cursor = text_->textCursor();
    cursor.setPosition(0);
    text_->setTextCursor(cursor);
}

void MessageLogWindow::open() {
    // The text is filled before the base open, so the window shows the file's content when it
    // appears.
    fill();
    QorDialog::open();
    if (TalApplication *app = TalApplication::instance())
        app->dialogOpened();
}

void MessageLogWindow::close() {
    // The open state is read before the base close, so dialogClosed is reported only for a window
    // that was open, pairing it with the dialogOpened from open().
    const bool wasOpen = isOpen();
    QorDialog::close();
    if (wasOpen)
        if (TalApplication *app = TalApplication::instance())
            app->dialogClosed();
}

void MessageLogWindow::print() {
    // A copy is taken so the placeholder line can be added without changing lines_, and because
    // the printer holds a reference to it.
    std::vector<std::string> lines = lines_;
    if (lines.empty())
        lines.push_back("No messages produced.");
    LogPrinter printer(lines);
    // The error is cleared first, so lastPrintError reflects only the latest print.
    printError_.clear();
    if (printer.print() != 0)
        printError_ = printer.error();
}

} // namespace tal
