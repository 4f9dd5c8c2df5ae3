// The base of the windows that run a compute inside one of their own callbacks (a run's
// compute, an optimisation trial). The compute starts from the event loop once the window is
// on the screen, and only once. While it runs the window stays live: each progress report gives
// the event loop a turn (at most about 20 times a second), so the window repaints and Stop can
// end the compute at any time; no other window takes input, and the window cannot be closed
// until the compute has ended. Only one compute runs at a time in the program, whichever window
// asks for it.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <QElapsedTimer>

class QLabel;

namespace tal {

// A bar filled to a percentage, with the percentage written over it in white. Each compute
// window's gauge decides which percentages it takes.
class PercentBar : public QWidget {
    Q_OBJECT
public:
    explicit PercentBar(QWidget *parent = nullptr);
    int percent() const { return percent_; }
    QSize sizeHint() const override;

protected:
    // Shows percent at the event loop's next turn (the compute gives it about 20 a second).
    void showPercent(int percent);
    void paintEvent(QPaintEvent *event) override;

private:
    int percent_ = 0;
};

class ComputeDialogBase : public QorDialog {
    Q_OBJECT
public:
    explicit ComputeDialogBase(QWidget *leader = nullptr);
    ~ComputeDialogBase() override;

    void close() override;
    bool isComputing() const { return computing_; }
    // Asks the running compute to stop at its next step.
    void stop();
    // Whether any window computes now.
    static bool computeRunning();

protected:
    // The compute itself, called once from the event loop after the window is shown.
    virtual void compute() = 0;
    // Called by compute() first: false, with nothing started, while another window computes.
    bool beginCompute();
    // Called by compute() when the compute has returned.
    void endCompute();
    // Called with each progress report during the compute.
    void giveEventsTurn();
    // After the compute: the outcome in the results label, Close and View Log on, the stop
    // command off, and the counts of warnings, notes and errors the compute posted.
    void showOutcome(QLabel *results, int result, const QString &stopCommand);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool started_ = false;
    bool computing_ = false;
    QElapsedTimer sinceEvents_;
};

} // namespace tal
