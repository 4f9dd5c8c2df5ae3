// The guards every compute window shares: the compute starts once after the window is shown,
// one compute at a time in the program, no closing and no input to other windows meanwhile.
#include "WidgetsTestSupport.h"

#include "platform/kit/Kit.h"
#include "tal/widgets/ComputeDialogBase.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <functional>

using namespace tal;

namespace {

// A compute window whose compute is whatever the test gives it.
class Probe : public ComputeDialogBase {
public:
    std::function<void()> during;
    int computes = 0;
    bool began = false;
    void compute() override {
        ++computes;
        began = beginCompute();
        if (!began)
            return;
        if (during)
            during();
        endCompute();
    }
    void runCompute() { compute(); }
};

TEST(ComputeDialogBase, ComputesOnceAfterItIsShown) {
    Probe probe;
    EXPECT_EQ(probe.computes, 0);
    probe.open();
    EXPECT_EQ(probe.computes, 0); // not inside open: from the event loop
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.computes > 0; }, 5000));
    probe.hide();
    probe.show();
    plat::kit::processEvents();
    EXPECT_EQ(probe.computes, 1);
    EXPECT_TRUE(probe.began);
    probe.close();
    EXPECT_FALSE(probe.isOpen());
}

TEST(ComputeDialogBase, OneComputeAtATimeAndNoWayOutButStop) {
    Probe first, second;
    QLineEdit other;
    other.show();
    first.open();
    bool checked = false;
    first.during = [&] {
        checked = true;
        EXPECT_TRUE(first.isComputing());
        EXPECT_TRUE(ComputeDialogBase::computeRunning());
        // A second window's compute does not start while this one runs.
        second.runCompute();
        EXPECT_FALSE(second.began);
        EXPECT_FALSE(second.isComputing());
        // The window stays while it computes.
        first.close();
        EXPECT_TRUE(first.isOpen());
        // Keys meant for another window do not reach it.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&other, &key);
        EXPECT_EQ(other.text(), QString());
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.computes > 0; }, 5000));
    EXPECT_TRUE(checked);
    EXPECT_FALSE(ComputeDialogBase::computeRunning());
    // Once the first has ended, the second may compute, and input flows again.
    second.runCompute();
    EXPECT_TRUE(second.began);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&other, &key);
    EXPECT_EQ(other.text(), QStringLiteral("a"));
    first.close();
    EXPECT_FALSE(first.isOpen());
}

} // namespace
