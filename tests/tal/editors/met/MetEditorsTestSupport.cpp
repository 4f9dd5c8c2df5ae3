// The shared pieces of the editor tests.
#include "MetEditorsTestSupport.h"

#include "tal/app/RunWindows.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/TimeSeries.h"
#include "tal/core/UnitValue.h"

#include <QMenu>

namespace met_test {

using namespace tal;

// Scans the rows of the list for that kind from the top and acts only on the first row whose name
// matches, so a duplicate name further down is never reached. The row is selected, then the double
// click lands at the centre of the row's cell in column 1, in the list's viewport coordinates.
void EditorFixture::doubleClick(int kind, const QString &name) {
    ModelList *list = main()->modelList(kind);
    for (int row = 0; row < list->rowCount(); ++row)
        if (list->rowName(row) == name) {
            list->selectRow(row);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->cellRect(row, 1).center());
            return;
        }
    // ADD_FAILURE is non-fatal, so the test goes on; a later lookup of the editor that should have
    // opened then finds nothing.
    ADD_FAILURE() << "no row " << name.toStdString();
}

void EditorFixture::type(QorDialog *d, const char *item, const QString &text) {
    auto *field = qobject_cast<QLineEdit *>(d->findItem(QString::fromUtf8(item)));
    // An ASSERT in a helper returns only from the helper. The calling test keeps running unless it
    // checks for a fatal failure.
    ASSERT_NE(field, nullptr) << item;
    field->setFocus();
    field->selectAll();
    // Selecting everything and deleting it makes the typed text replace what the field showed
    // instead of adding to it. For example, "Storm" with "Day" typed ends as "Day", not
    // "StormDay".
    field->del();
    QTest::keyClicks(field, text);
    // Return ends the entry the way a user does. The field's editing-finished handling therefore
    // runs before the caller reads or applies anything.
    QTest::keyClick(field, Qt::Key_Return);
}

void EditorFixture::press(QorDialog *d, const char *item) {
    const QString name = QString::fromUtf8(item);
    // A button of that name is preferred. Only when none exists is a QAction looked up among all
    // the dialog's descendants. Either one must be enabled, so a disabled control fails the test
    // rather than being pressed silently.
    if (auto *b = qobject_cast<QAbstractButton *>(d->findItem(name))) {
        ASSERT_TRUE(b->isEnabled()) << item;
        b->click();
        return;
    }
    QAction *action = d->findChild<QAction *>(name);
    ASSERT_NE(action, nullptr) << item;
    ASSERT_TRUE(action->isEnabled()) << item;
    action->trigger();
}

void EditorFixture::choose(QorDialog *d, const char *menu, const char *itemName) {
    auto *m = qobject_cast<TalControlOptionMenu *>(d->findItem(QString::fromUtf8(menu)));
    ASSERT_NE(m, nullptr) << menu;
    // The entry is matched on its item data, not its shown text. A missing entry gives -1 and
    // stops the helper.
    const int index = m->findData(QString::fromUtf8(itemName));
    ASSERT_GE(index, 0) << itemName;
    m->setCurrentIndex(index);
    // Setting the index alone does not count as a user's pick. Emitting activated by hand makes
    // the dialog's handlers run as they would for a choice made with the mouse.
    emit m->activated(index);
}

bool EditorFixture::computeRun(const std::string &run) {
    trigger(QStringLiteral("toolsSimManagerMenu"));
    auto *manager = find<RunManagerDialog>("runManagerDialog");
    if (!manager)
        return false;
    manager->selectRun(run);
    manager->commandSpace()->issue(QStringLiteral("runManagerCompute"));
    ComputeDialog *compute = nullptr;
    // When several compute dialogs are open, the last one in openDialogs order is used.
    for (QorDialog *d : QorDialog::openDialogs())
        if (auto *c = qobject_cast<ComputeDialog *>(d))
            compute = c;
    if (!compute)
        return false;
    // Waits up to 60000 ms (one minute) while result() stays at -2. On a timeout only a non-fatal
    // failure is recorded, and ok then comes out false because the result is still not 0.
    EXPECT_TRUE(QTest::qWaitFor([&] { return compute->result() != -2; }, 60000));
    const bool ok = compute->result() == 0;
    // The compute dialog is closed before the Run Manager that opened it.
    compute->close();
    manager->close();
    return ok;
}

std::vector<std::string> EditorFixture::pathnames(const std::string &b, const std::string &c,
                                                  const std::string &f) {
    QorDataManager::freeDataBlockCache();
    QorDataManager store;
    // A file that cannot be opened yields an empty list, the same answer as a catalogue with no
    // matches.
    if (store.openFile(home_ + "/CedarCreek/CedarCreek.kst", 1) != 0)
        return {};
    // Parts A, D and E are passed empty, so only B, C and F narrow the match.
    return store.catalogue("", b, c, "", "", f);
}

EditorFixture::Span EditorFixture::computedSpan(const std::string &element,
                                                const std::string &partC, const std::string &run,
                                                int intervalMinutes, const std::string &fromDate,
                                                const std::string &toDate) {
    QorDataManager::freeDataBlockCache();
    DateTime from(kGranularityMinute), to(kGranularityMinute);
    from.setDate(fromDate);
    from.setTime("00:00");
    to.setDate(toDate);
    // An end of 24:00 on toDate makes the window take in the whole last day.
    to.setTime("24:00");
    TimeSeriesRecord record;
    record.setPartB(element);
    record.setPartC(partC);
    record.setPartF(run);
    record.setInterval(intervalMinutes);
    record.setStartTime(from);
    record.setEndTime(to);
    const DateTime *times = nullptr;
    const double *values = nullptr;
    int n = record.retrieveWithTimes(times, values, kUnitSystemEnglish);
    // When retrieval reports -1, the count is taken from the record's data block instead. The loop
    // also requires both arrays to be non-null, so null arrays give an empty span.
    if (n == -1)
        n = record.dataBlock().count;
    Span span;
    for (int i = 0; i < n && times && values; ++i) {
        // Values at or below -1e30, and values exactly -901.0, are skipped and not counted. For
        // example, 06:00 skipped, 07:00 = 1.2 and 08:00 = 0.5 give first 07:00, last 08:00 and
        // count 2.
        if (values[i] <= -1e30 || values[i] == -901.0)
            continue;
        // The text follows the form shown in the header's Span example: the date, a space, then
        // the time.
        const std::string at = times[i].dateText(7) + " " + times[i].timeText();
        if (span.first.empty())
            span.first = at;
        span.last = at;
        ++span.count;
    }
    return span;
}

} // namespace met_test
