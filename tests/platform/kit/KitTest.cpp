// Tests of the GUI kit: layouts by name, typed and pre-made items, commands, notices and
// confirmations, preferences, timers, deferred destruction, the event filter and blocked windows.
#include "platform/kit/Commands.h"
#include "platform/kit/Kit.h"
#include "platform/kit/Notices.h"
#include "platform/kit/Preferences.h"
#include "platform/kit/Resources.h"

#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

using namespace plat::kit;

namespace {

// A class of its own, so the dynamic_cast below can tell that the item was made by the factory
// registered for its class name.
class FancyField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
};

// The layout dictionary that every layout, command and confirmation test here loads from.
const QString kDictionary = QStringLiteral("KitTestDictionary");

TEST(Layouts, LoadByDictionaryAndNameWithRegisteredClassesAndPremadeItems) {
    // The factory gets the parent to make the item under and a string argument, which this factory
    // ignores.
    registerItemClass(QStringLiteral("FancyField"),
                      [](QWidget *parent, const QString &) -> QWidget * { return new FancyField(parent); });
    QWidget host;
    auto *premade = new QLineEdit(&host);
    QString error;
    // The map hands over items that already exist, keyed by the object name they stand for; on
    // failure the answer is null and error holds the reason.
    QWidget *form = loadLayout(kDictionary, QStringLiteral("form"), &host,
                               {{QStringLiteral("nameField"), premade}}, &error);
    // Prints the loader's error text when the layout fails to load.
    ASSERT_NE(form, nullptr) << error.toStdString();
    EXPECT_EQ(host.windowTitle(), QStringLiteral("Kit Form"));
    // The pre-made item took its name's place and got the layout's properties.
    EXPECT_EQ(host.findChild<QLineEdit *>(QStringLiteral("nameField")), premade);
    EXPECT_EQ(premade->text(), QStringLiteral("Reach-1"));
    // The class name of the layout made an item of the registered class.
    auto *fancy = dynamic_cast<FancyField *>(host.findChild<QWidget *>(QStringLiteral("fancyField")));
    ASSERT_NE(fancy, nullptr);
    EXPECT_EQ(fancy->text(), QStringLiteral("typed"));
}

// The next item that Tab reaches from `from`, as the window's focus chain orders them.
QWidget *kitNextTabStop(QWidget *from) {
    // Walks the focus chain starting after `from` and stops when it comes back round to it; only
    // items whose policy includes Tab focus count, and the answer is null if there are none.
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            return w;
    return nullptr;
}

TEST(Layouts, PremadeItemsTakeTheirLayoutPlaceInTheTabOrder) {
    QWidget host;
    // Made before the layout's own items, as a dialog makes its typed fields.
    auto *name = new QLineEdit(&host);
    auto *close = new QPushButton(&host);
    ASSERT_NE(loadLayout(kDictionary, QStringLiteral("form"), &host,
                         {{QStringLiteral("nameField"), name}, {QStringLiteral("closeButton"), close}}),
              nullptr);
    auto *fancy = host.findChild<QWidget *>(QStringLiteral("fancyField"));
    auto *compute = host.findChild<QWidget *>(QStringLiteral("computeButton"));
    // The Tab cycle expected from the layout's order; the last step shows that the chain wraps
    // from closeButton back to nameField.
    const std::pair<QWidget *, QWidget *> steps[] = {
        {name, fancy}, {fancy, compute}, {compute, close}, {close, name}};
    for (const auto &[from, to] : steps)
        EXPECT_EQ(kitNextTabStop(from), to) << from->objectName().toStdString();
}

TEST(Layouts, MissingLayoutIsAnError) {
    QWidget host;
    QString error;
    EXPECT_EQ(loadLayout(kDictionary, QStringLiteral("noSuchLayout"), &host, {}, &error), nullptr);
    // The error text names the layout that could not be found.
    EXPECT_TRUE(error.contains(QStringLiteral("noSuchLayout")));
    // layoutExists is false for an unknown dictionary, even for a layout name that exists in
    // another one.
    EXPECT_FALSE(layoutExists(QStringLiteral("NoDictionary"), QStringLiteral("form")));
    EXPECT_TRUE(layoutExists(kDictionary, QStringLiteral("form")));
}

int g_calls = 0;
QString g_lastCommand;
QWidget *g_lastDialog = nullptr;
// Records the command name and the issuing window, and counts calls; its answer of 1 is what issue
// passes back to its caller.
int record(const QString &command, CommandContext &context) {
    ++g_calls;
    g_lastCommand = command;
    g_lastDialog = context.dialog;
    return 1;
}
// The "other:" prefix shows which dictionary handled the command; this handler does not add to
// g_calls.
int recordOther(const QString &command, CommandContext &context) {
    g_lastCommand = QStringLiteral("other:") + command;
    return 1;
}

class Commands : public ::testing::Test {
protected:
    // Resets the shared records before each test and loads the form into the fixture's own window.
    void SetUp() override {
        g_calls = 0;
        g_lastCommand.clear();
        g_lastDialog = nullptr;
        ASSERT_NE(loadLayout(kDictionary, QStringLiteral("form"), &window), nullptr);
    }
    QPushButton *button(const char *name) {
        return window.findChild<QPushButton *>(QString::fromUtf8(name));
    }
    QDialog window;
};

TEST_F(Commands, ButtonsIssueTheCommandOfTheirNameAndLaterDictionariesWin) {
    // Command tables end with an entry of two nulls.
    static const CommandEntry table[] = {{"computeButton", record}, {nullptr, nullptr}};
    CommandSpace *space = commandSpace(&window, true);
    space->addDictionary(makeCommandDictionary(table));
    // Clicking a button issues the command that has the button's object name.
    QTest::mouseClick(button("computeButton"), Qt::LeftButton);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_lastCommand, QStringLiteral("computeButton"));
    EXPECT_EQ(g_lastDialog, &window);
    // A button without a command stays unbound.
    QTest::mouseClick(button("closeButton"), Qt::LeftButton);
    // No dictionary has closeButton, so the click reaches no handler and the count stays 1.
    EXPECT_EQ(g_calls, 1);

    auto override = std::make_shared<CommandDictionary>();
    override->add(QStringLiteral("computeButton"), recordOther);
    // A dictionary added later takes the name over from the earlier table.
    space->addDictionary(override);
    QTest::mouseClick(button("computeButton"), Qt::LeftButton);
    EXPECT_EQ(g_lastCommand, QStringLiteral("other:computeButton"));
    // Once the later dictionary is removed, the name falls back to the table's handler.
    space->removeDictionary(override.get());
    EXPECT_EQ(space->issue(QStringLiteral("computeButton")), 1);
    EXPECT_EQ(g_lastCommand, QStringLiteral("computeButton"));
    // A name that no dictionary knows makes issue answer -1.
    EXPECT_EQ(space->issue(QStringLiteral("unknownCommand")), -1);
}

TEST_F(Commands, UnknownNamesResolveThroughTheLeaderWindow) {
    static const CommandEntry table[] = {{"leaderCommand", record}, {nullptr, nullptr}};
    QDialog leader;
    commandSpace(&leader, true)->addDictionary(makeCommandDictionary(table));
    // The child dialog has the leader as its parent; its own space has no dictionaries, so the
    // name can only be found through the leader.
    QDialog child(&leader);
    CommandSpace *space = commandSpace(&child, true);
    ASSERT_NE(space->resolve(QStringLiteral("leaderCommand")), nullptr);
    EXPECT_EQ(space->issue(QStringLiteral("leaderCommand")), 1);
    // The issuing window is the one in the context.
    EXPECT_EQ(g_lastDialog, &child);
}

// A window opened over another is its child object; binding the leader again (as it does
// when its lists change) leaves the child's buttons and entries to the child.
TEST_F(Commands, ALeaderNeverBindsTheItemsOfAWindowOpenedOverIt) {
    static const CommandEntry table[] = {{"closeButton", record}, {nullptr, nullptr}};
    CommandSpace *leader = commandSpace(&window, true);
    leader->addDictionary(makeCommandDictionary(table));
    QDialog child(&window);
    auto *close = new QPushButton(QStringLiteral("Close"), &child);
    close->setObjectName(QStringLiteral("closeButton"));
    auto *menu = new QMenu(&child);
    QAction *entry = menu->addAction(QStringLiteral("Close"));
    entry->setObjectName(QStringLiteral("closeButton"));
    // Binding the leader again has to skip the child dialog's button and menu entry even though
    // they carry the bound name, so neither the click nor the trigger below reaches the handler.
    leader->bindItems();
    g_calls = 0;
    close->click();
    entry->trigger();
    EXPECT_EQ(g_calls, 0);
    // The leader's own button of that name is still bound to the leader.
    QTest::mouseClick(button("closeButton"), Qt::LeftButton);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_lastDialog, &window);
    // The child's own space binds them, and resolves the command through its leader.
    commandSpace(&child, true)->bindItems();
    close->click();
    EXPECT_EQ(g_calls, 2);
    EXPECT_EQ(g_lastDialog, &child);
}

TEST_F(Commands, DisabledCommandsGreyTheirButtonsAndAreNotIssued) {
    static const CommandEntry table[] = {{"computeButton", record}, {nullptr, nullptr}};
    CommandSpace *space = commandSpace(&window, true);
    space->addDictionary(makeCommandDictionary(table));
    // Disabling a command greys every button that carries its name and makes issue answer -1, the
    // same answer as for an unknown name.
    space->setCommandEnabled(QStringLiteral("computeButton"), false);
    EXPECT_FALSE(button("computeButton")->isEnabled());
    EXPECT_EQ(space->issue(QStringLiteral("computeButton")), -1);
    // A disabled button delivers no click, so the handler does not run.
    QTest::mouseClick(button("computeButton"), Qt::LeftButton);
    EXPECT_EQ(g_calls, 0);
    space->setCommandEnabled(QStringLiteral("computeButton"), true);
    EXPECT_TRUE(button("computeButton")->isEnabled());
    QTest::mouseClick(button("computeButton"), Qt::LeftButton);
    EXPECT_EQ(g_calls, 1);
}

TEST_F(Commands, QueriesDecideEnablingWhenStatesAreUpdated) {
    bool allowed = false;
    auto dictionary = std::make_shared<CommandDictionary>();
    // The third argument is a query; the test calls updateCommandStates after each change of
    // `allowed`, and the query's answer then decides both the button's enabled state and whether
    // issue runs.
    dictionary->add(QStringLiteral("computeButton"), record,
                    [&allowed](const CommandContext &) { return allowed; });
    CommandSpace *space = commandSpace(&window, true);
    space->addDictionary(dictionary);
    space->updateCommandStates();
    EXPECT_FALSE(button("computeButton")->isEnabled());
    EXPECT_EQ(space->issue(QStringLiteral("computeButton")), -1);
    allowed = true;
    space->updateCommandStates();
    EXPECT_TRUE(button("computeButton")->isEnabled());
    EXPECT_EQ(space->issue(QStringLiteral("computeButton")), 1);
}

// Plays the user's part: it answers each confirmation with the button name in `answer` and records
// what the dialog showed at that moment.
class ScriptedAnswerer : public Answerer {
public:
    QString answer = QStringLiteral("Ok");
    QString seenLabel;
    QString seenOkTitle;
    int confirmations = 0;
    // QPointer entries turn null if their notice is deleted, so the list never holds a dangling
    // pointer.
    std::vector<QPointer<Notice>> notices;
    QString answerConfirmation(ConfirmDialog &confirmation) override {
        ++confirmations;
        seenLabel = confirmation.labelText(QStringLiteral("questionLabel"));
        seenOkTitle = confirmation.buttonTitle(QStringLiteral("Ok"));
        return answer;
    }
    void noticeOpened(Notice &notice) override { notices.emplace_back(&notice); }
};

class Questions : public ::testing::Test {
protected:
    // The answerer is installed only for this fixture's tests and removed after each one, so tests
    // outside the fixture find none installed.
    void SetUp() override { setAnswerer(&answerer); }
    void TearDown() override { setAnswerer(nullptr); }
    ScriptedAnswerer answerer;
};

TEST_F(Questions, ConfirmationsAreAnsweredByTheAnswererWithTheirRetitledButtons) {
    auto confirm = ConfirmDialog::load(kDictionary, QStringLiteral("question"));
    ASSERT_NE(confirm, nullptr);
    // A button is looked up by its name ("Ok"), not by its title, so it keeps that name after
    // being retitled, as hasButton shows below.
    confirm->setButtonTitle(QStringLiteral("Ok"), QStringLiteral("Save Changes"));
    // Markup and a printf-style placeholder are both left as they are: the label stays plain text
    // and nothing is substituted.
    confirm->setLabelText(QStringLiteral("questionLabel"), QStringLiteral("<b>%s</b>"));
    answerer.answer = QStringLiteral("Cancel");
    // run hands the confirmation to the answerer and answers with the button name the answerer
    // chose.
    EXPECT_EQ(confirm->run(), QStringLiteral("Cancel"));
    EXPECT_EQ(answerer.confirmations, 1);
    EXPECT_EQ(answerer.seenOkTitle, QStringLiteral("Save Changes"));
    // Label texts are literal.
    EXPECT_EQ(answerer.seenLabel, QStringLiteral("<b>%s</b>"));
    EXPECT_EQ(confirm->findChild<QLabel *>(QStringLiteral("questionLabel"))->textFormat(),
              Qt::PlainText);
    EXPECT_TRUE(confirm->hasButton(QStringLiteral("Ok")));
    EXPECT_FALSE(confirm->hasButton(QStringLiteral("Reset")));
    EXPECT_EQ(ConfirmDialog::load(kDictionary, QStringLiteral("missing")), nullptr);
}

TEST_F(Questions, NoticesRunTheirHookOnTheirButtonAndClose) {
    int okCalls = 0;
    int cancelCalls = 0;
    auto *notice = new Notice(NoticeKind::Warning, QStringLiteral("Title"),
                              QStringLiteral("50% done <i>now</i>"), true);
    // Turning off delete-on-close lets the test inspect the notice after the click closes it and
    // then delete it itself.
    notice->setAttribute(Qt::WA_DeleteOnClose, false);
    notice->setOkHook([&] { return ++okCalls; });
    notice->setCancelHook([&] { return ++cancelCalls; });
    notice->open();
    // open reports the notice to the answerer once.
    ASSERT_EQ(answerer.notices.size(), 1u);
    EXPECT_TRUE(notice->isVisible());
    // The fixture's answerer is installed, so the notice holds no window, matching the last case
    // of the next test.
    EXPECT_FALSE(notice->isModal());
    EXPECT_EQ(notice->textFormat(), Qt::PlainText);
    EXPECT_EQ(notice->text(), QStringLiteral("50% done <i>now</i>"));
    // Clicking Ok runs only the Ok hook and hides the notice.
    QTest::mouseClick(notice->findChild<QPushButton *>(QStringLiteral("Ok")), Qt::LeftButton);
    EXPECT_EQ(okCalls, 1);
    EXPECT_EQ(cancelCalls, 0);
    EXPECT_FALSE(notice->isVisible());
    delete notice;
}

// A notice opened while a window is in use stands over that window and holds it; with an
// answerer installed (tests, batch runs) it stands over it but holds nothing.
TEST(Notices, ANoticeWithoutAWindowStandsOverTheActiveWindowAndHoldsIt) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Editor"));
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    processEvents();

    // The notice gets no parent; open gives it the active window as its parent.
    auto *notice = new Notice(NoticeKind::Critical, QStringLiteral("Error"),
                              QStringLiteral("Cannot open parameter file"));
    notice->open();
    processEvents();
    EXPECT_EQ(notice->parentWidget(), &window);
    EXPECT_TRUE(notice->isWindow());
    EXPECT_TRUE(notice->isVisible());
    // Without an answerer the notice is window-modal, and it becomes the application's active
    // modal widget.
    EXPECT_EQ(notice->windowModality(), Qt::WindowModal);
    EXPECT_EQ(QApplication::activeModalWidget(), notice);
    notice->close();
    delete notice;

    // A window manager that focuses no window (or the pointer elsewhere): the notice stands
    // over the window last in use.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Other"));
    other.show();
    other.activateWindow();
    processEvents();
    window.activateWindow();
    processEvents();
    QApplication::setActiveWindow(nullptr);
    processEvents();
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    auto *unfocused = new Notice(NoticeKind::Warning, QStringLiteral("Warning"),
                                 QStringLiteral("No window has the focus"));
    unfocused->open();
    // With no active window, the notice is placed over the window used last, not over "other".
    EXPECT_EQ(unfocused->parentWidget(), &window);
    unfocused->close();
    delete unfocused;
    other.hide();

    ScriptedAnswerer answerer;
    setAnswerer(&answerer);
    window.activateWindow();
    processEvents();
    auto *answered = new Notice(NoticeKind::Information, QStringLiteral("Note"),
                                QStringLiteral("Done"));
    answered->open();
    EXPECT_EQ(answered->parentWidget(), &window);
    // With an answerer installed the notice is still placed over the active window, but it blocks
    // nothing.
    EXPECT_EQ(answered->windowModality(), Qt::NonModal);
    setAnswerer(nullptr);
    delete answered;
}

// A window first shown partly or wholly off the free area of the screen is moved (and if need
// be shrunk) so that its frame lies inside it; one shown inside keeps its place.
TEST(Windows, AWindowIsFirstShownInsideTheScreen) {
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The available geometry leaves out the parts of the screen that system panels reserve; every
    // case is measured against it.
    const QRect area = screen->availableGeometry();
    enum class Expect { FrameAtTopLeft, FrameAtBottomRight, FrameIsTheArea, Unmoved };
    struct Case {
        const char *what;
        QRect asked;
        Expect expect;
    };
    const Case cases[] = {
        {"above and left of the screen", QRect(area.left() - 50, area.top() - 300, 200, 100),
         Expect::FrameAtTopLeft},
        {"past the bottom right corner", QRect(area.right() - 50, area.bottom() - 20, 200, 100),
         Expect::FrameAtBottomRight},
        {"larger than the screen",
         QRect(area.left() + 10, area.top() + 10, area.width() + 400, area.height() + 300),
         Expect::FrameIsTheArea},
        {"inside", QRect(area.left() + 100, area.top() + 120, 200, 100), Expect::Unmoved},
    };
    // A window nobody placed gets a place of its own inside the screen, so that no window
    // manager asks the user to place it or puts it in a corner.
    {
        QWidget unplaced;
        unplaced.resize(200, 100);
        unplaced.show();
        processEvents();
        // Qt sets WA_Moved once a position has been set for a widget; here the kit set one for a
        // window that the test never placed.
        EXPECT_TRUE(unplaced.testAttribute(Qt::WA_Moved));
        EXPECT_TRUE(area.contains(unplaced.frameGeometry()));
        // The place given differs from the area's top-left corner.
        EXPECT_NE(unplaced.frameGeometry().topLeft(), area.topLeft());
    }
    for (const Case &c : cases) {
        // Each case is laid out through setGeometry, and the frame, title bar included, is what
        // must fit inside the area.
        QWidget window;
        window.setGeometry(c.asked);
        window.show();
        processEvents();
        const QRect frame = window.frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << c.what;
        switch (c.expect) {
        case Expect::FrameAtTopLeft:
            EXPECT_EQ(frame.topLeft(), area.topLeft()) << c.what;
            // Only the position changes when the window fits; its 200 x 100 size stays.
            EXPECT_EQ(window.size(), QSize(200, 100)) << c.what;
            break;
        case Expect::FrameAtBottomRight:
            EXPECT_EQ(frame.bottomRight(), area.bottomRight()) << c.what;
            EXPECT_EQ(window.size(), QSize(200, 100)) << c.what;
            break;
        // A window larger than the area is also shrunk, until its frame is exactly the area.
        case Expect::FrameIsTheArea: EXPECT_EQ(frame, area) << c.what; break;
        // geometry() is compared with what was asked, since setGeometry sets the window's inner
        // rectangle rather than its frame.
        case Expect::Unmoved: EXPECT_EQ(window.geometry(), c.asked) << c.what; break;
        }
    }
}

TEST(Preferences, DefaultsStoredValuesAndTheChosenFile) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("prefs.ini"));
    // Kept and put back at the end, because the other tests in the run use the preference file
    // that the test main chose.
    const QString previous = preferenceFile();
    setPreferenceFile(file);
    EXPECT_EQ(preferenceFile(), file);
    // A key with no value and no registered default gives a null string.
    EXPECT_EQ(preference(QStringLiteral("KitUnsetKey")), QString());
    // A registered default is the answer until a value is set for the key.
    registerPreferenceDefault(QStringLiteral("KitKey"), QStringLiteral("-None-"));
    EXPECT_EQ(preference(QStringLiteral("KitKey")), QStringLiteral("-None-"));
    setPreference(QStringLiteral("KitKey"), QStringLiteral("Basin 1"));
    // After syncing, the value is in the INI file, so a separate QSettings reading that file sees
    // it.
    syncPreferences();
    EXPECT_EQ(preference(QStringLiteral("KitKey")), QStringLiteral("Basin 1"));
    // The value is in the chosen file, where a new store finds it again.
    QSettings reread(file, QSettings::IniFormat);
    EXPECT_EQ(reread.value(QStringLiteral("KitKey")).toString(), QStringLiteral("Basin 1"));
    // Choosing the same file again starts a new store, which reads the value back from disk.
    setPreferenceFile(file);
    EXPECT_EQ(preference(QStringLiteral("KitKey")), QStringLiteral("Basin 1"));
    setPreferenceFile(previous);
}

TEST(EventLoop, TimersFireFromTheLoopAndNotAfterTheirContextIsGone) {
    int fired = 0;
    QObject context;
    // A zero-interval timer does not run when it is started; its function runs only once the event
    // loop is processed.
    startTimer(0, &context, [&] { ++fired; });
    EXPECT_EQ(fired, 0);
    processEvents();
    EXPECT_EQ(fired, 1);
    auto *gone = new QObject;
    startTimer(0, gone, [&] { ++fired; });
    // Deleting the context before the loop runs cancels its timer, so `fired` stays 1.
    delete gone;
    processEvents();
    EXPECT_EQ(fired, 1);
}

TEST(EventLoop, DeferredDestructionWaitsForTheEventLoop) {
    QPointer<QObject> object = new QObject;
    // The object survives until the event loop runs, and the QPointer turns null only then.
    destroyLater(object);
    EXPECT_FALSE(object.isNull());
    processEvents();
    EXPECT_TRUE(object.isNull());
}

TEST(EventLoop, BlockedWindowsAndTheProgramFilterSwallowInput) {
    QDialog window;
    ASSERT_NE(loadLayout(kDictionary, QStringLiteral("form"), &window), nullptr);
    auto *button = window.findChild<QPushButton *>(QStringLiteral("computeButton"));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    // A blocked window swallows the click, so the button's clicked signal is never emitted.
    blockWindow(&window, true);
    EXPECT_TRUE(isWindowBlocked(&window));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    blockWindow(&window, false);
    EXPECT_FALSE(isWindowBlocked(&window));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    int seen = 0;
    // The filter sees events before their targets do; answering true for the button's release
    // swallows it, and since QPushButton emits clicked on release, `clicks` stays 1.
    setEventFilter([&](QObject *target, QEvent *event) {
        if (target == button && event->type() == QEvent::MouseButtonRelease) {
            ++seen;
            return true;
        }
        return false;
    });
    QTest::mouseClick(button, Qt::LeftButton);
    // An empty function removes the filter.
    setEventFilter({});
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(clicks, 1);
}

TEST(Measures, ColoursOnTheSixteenBitScaleAndTextWidths) {
    // Components are given on the 16-bit scale, 0 to 65535.
    const QColor red = kitColor(40631, 0, 0);
    EXPECT_EQ(red.rgba64().red(), 40631);
    EXPECT_EQ(red.green(), 0);
    EXPECT_EQ(red.red(), 158); // 40631 / 65535 of 255, rounded
    QFont font;
    const int one = textWidth(font, QStringLiteral("Subbasin"));
    EXPECT_GT(one, 0);
    // "Subbasin Subbasin" is two copies of the word plus a space, so it must be wider than twice
    // one word; the 2 pixels of slack allow for rounding.
    EXPECT_GT(textWidth(font, QStringLiteral("Subbasin Subbasin")), 2 * one - 2);
    EXPECT_EQ(textWidth(font, QString()), 0);
    EXPECT_GT(lineHeight(font), 0);
}

TEST(Measures, BellIsCounted) {
    // The bell's counter, not its sound, shows the ring happened.
    const int before = bellCount();
    ringBell();
    EXPECT_EQ(bellCount(), before + 1);
}

// An element's pop-up menu belongs to no menu bar: it is found among the application's
// children while it shows, and only then; a menu bar's menu stays its bar's child alone.
TEST(Accessibility, AShownPopUpMenuIsAChildOfTheApplication) {
    QAccessibleInterface *app = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(app, nullptr);
    // Looks for the object among the application's accessible children and also checks that
    // indexOfChild gives back the same position, so the child is found consistently both ways.
    auto holds = [app](const QObject *object) {
        for (int i = 0; i < app->childCount(); ++i)
            if (QAccessibleInterface *child = app->child(i); child && child->object() == object)
                return app->indexOfChild(child) == i;
        return false;
    };
    QMenu popup;
    popup.addAction(QStringLiteral("Open"));
    popup.addAction(QStringLiteral("Observed Flow..."));
    // The menu is not shown yet, so it is not among the application's children.
    EXPECT_FALSE(holds(&popup));
    popup.popup(QPoint(100, 100));
    processEvents();
    ASSERT_TRUE(holds(&popup));
    QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(&popup);
    // One accessible child for each of the two actions, in the order they were added.
    ASSERT_EQ(menu->childCount(), 2);
    EXPECT_EQ(menu->child(1)->text(QAccessible::Name), QStringLiteral("Observed Flow..."));
    popup.hide();
    processEvents();
    EXPECT_FALSE(holds(&popup));

    QWidget window;
    auto *bar = new QMenuBar(&window);
    QMenu *file = bar->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Exit"));
    window.show();
    processEvents();
    file->popup(QPoint(20, 20));
    processEvents();
    ASSERT_TRUE(file->isVisible());
    // A menu bar's menu stays the bar's child alone, even while it shows.
    EXPECT_FALSE(holds(file));
    file->hide();
}

// A closed combo box tells its choice as its list's selected entry, as the open one does,
// however the choice was made.
TEST(Accessibility, AClosedComboBoxTellsItsChoiceAsTheSelectedEntry) {
    QComboBox box;
    box.addItems({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
    box.setCurrentIndex(1);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(iface, nullptr);
    auto selected = [iface] {
        QStringList names;
        // The box's first accessible child is taken as its list; the answer names every entry
        // whose state is selected.
        QAccessibleInterface *list = iface->child(0);
        for (int i = 0; list && i < list->childCount(); ++i)
            if (QAccessibleInterface *entry = list->child(i); entry && entry->state().selected)
                names << entry->text(QAccessible::Name);
        return names;
    };
    EXPECT_EQ(selected(), QStringList{QStringLiteral("Beta")});
    box.setCurrentIndex(2);
    EXPECT_EQ(selected(), QStringList{QStringLiteral("Gamma")});
    // An empty box has no entries, so nothing is selected.
    box.clear();
    EXPECT_TRUE(selected().isEmpty());
}

// A confirmation is read as a message box is, by its own title, whatever the title says.
TEST(Accessibility, AConfirmationIsAnAlert) {
    auto confirm = ConfirmDialog::load(kDictionary, QStringLiteral("question"));
    ASSERT_NE(confirm, nullptr);
    confirm->setWindowTitle(QStringLiteral("Optimization Manager"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(confirm.get());
    ASSERT_NE(iface, nullptr);
    // The role is an alert, and its name comes from the window title whatever the title says.
    EXPECT_EQ(iface->role(), QAccessible::AlertMessage);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Optimization Manager"));
}

} // namespace
