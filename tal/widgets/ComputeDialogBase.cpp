// The compute windows' common guards.
#include "tal/widgets/ComputeDialogBase.h"

#include "tal/core/ComputeStop.h"
#include "tal/core/Messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace tal {

// Expands across its layout but keeps a fixed height, so the height from sizeHint is the one it
// gets.
PercentBar::PercentBar(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Progress"));
}

// One text line plus 8 pixels: a font 16 pixels high gives a 200 by 24 hint.
QSize PercentBar::sizeHint() const { return {200, fontMetrics().height() + 8}; }

void PercentBar::showPercent(int percent) {
    percent_ = percent;
    update();
}

// Draws inside a 1-pixel margin, first the whole area in Mid, then the part from the left in
// Highlight. Example: a 198-pixel area at 37 percent fills 198 * 37 / 100 = 73 pixels by integer
// division. At 100 or more the whole area fills, and at 0 or less none of it does; the text shows
// the stored number either way.
void PercentBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QRect area = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(area, palette().color(QPalette::Mid));
    if (percent_ > 0) {
        const int filled = percent_ >= 100 ? area.width() : area.width() * percent_ / 100;
        painter.fillRect(QRect(area.left(), area.top(), filled, area.height()),
                         palette().color(QPalette::Highlight));
    }
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, QString::asprintf("%d%%", percent_));
}

namespace {

// The event loop gets a turn at most this often during a compute.
constexpr int kEventsEveryMs = 50;

// The window whose compute is running, shared by all compute windows; null when none runs.
ComputeDialogBase *running = nullptr;

// Only input is listed, so paint, timer and other events still reach every window during a
// compute.
bool isUserInput(const QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

} // namespace

ComputeDialogBase::ComputeDialogBase(QWidget *leader) : QorDialog(leader) {}

// A window destroyed mid-compute gives up the slot and the application-wide filter, so a later
// compute can begin.
ComputeDialogBase::~ComputeDialogBase() {
    if (running == this) {
        running = nullptr;
        qApp->removeEventFilter(this);
    }
}

bool ComputeDialogBase::computeRunning() { return running != nullptr; }

void ComputeDialogBase::stop() {
    if (computing_)
        setComputeStop(1);
}

// Takes the shared slot before filtering; a filter on qApp sees the events of every object.
bool ComputeDialogBase::beginCompute() {
    if (running)
        return false;
    running = this;
    computing_ = true;
    qApp->installEventFilter(this);
    sinceEvents_.start();
    return true;
}

void ComputeDialogBase::endCompute() {
    if (running != this)
        return;
    qApp->removeEventFilter(this);
    computing_ = false;
    running = nullptr;
}

// Turns come at most every 50 ms, and each lasts at most 50 ms. The timer restarts after
// processing, so that time is not counted. With a report every 10 ms, every fifth report gives a
// turn.
void ComputeDialogBase::giveEventsTurn() {
    if (computing_ && sinceEvents_.elapsed() >= kEventsEveryMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, kEventsEveryMs);
        sinceEvents_.restart();
    }
}

void ComputeDialogBase::close() {
    if (computing_)
        return; // Stop ends a compute; the window stays until it has ended.
    QorDialog::close();
}

void ComputeDialogBase::closeEvent(QCloseEvent *event) {
    if (computing_) {
        event->ignore();
        return;
    }
    QorDialog::closeEvent(event);
}

void ComputeDialogBase::reject() {
    if (!computing_)
        QorDialog::reject();
}

// started_ limits the compute to the first show. The zero-delay timer runs it from the event loop
// after this handler returns, and it is tied to this window.
void ComputeDialogBase::showEvent(QShowEvent *event) {
    QorDialog::showEvent(event);
    if (!started_) {
        started_ = true;
        QTimer::singleShot(0, this, [this] { compute(); });
    }
}

// Returning true swallows the event; non-widgets and widgets inside this window pass on.
bool ComputeDialogBase::eventFilter(QObject *watched, QEvent *event) {
    // During the compute only this window takes input; the others wait for its end, so none
    // can change or delete what the compute works on.
    if (computing_ && watched->isWidgetType() && isUserInput(event)) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->window() != this)
            return true;
    }
    return QorDialog::eventFilter(watched, event);
}

// Count labels change only for counts above 0, with the singular for 1: "1 Warning", "3 Warnings".
// repaint draws the result text at once.
void ComputeDialogBase::showOutcome(QLabel *results, int result, const QString &stopCommand) {
    if (results) {
        results->setText(result == 0 ? QStringLiteral("Compute Successful.")
                                     : QStringLiteral("Compute Failed."));
        results->repaint();
    }
    if (plat::kit::CommandSpace *space = commandSpace()) {
        space->setCommandEnabled(QStringLiteral("talClose"), true);
        space->setCommandEnabled(QStringLiteral("talViewLog"), true);
        space->setCommandEnabled(stopCommand, false);
    }
    const struct {
        const char *item;
        int count;
        const char *words;
        const char *word;
    } counts[] = {{"warningLabel", warningCount(), " Warnings", " Warning"},
                  {"notesLabel", noteCount(), " Notes", " Note"},
                  {"errorLabel", errorCount(), " Errors", " Error"}};
    for (const auto &c : counts)
        if (c.count > 0)
            setItemValue(findItem(QString::fromUtf8(c.item)),
                         QString::number(c.count) +
                             QString::fromUtf8(c.count == 1 ? c.word : c.words));
}

} // namespace tal
