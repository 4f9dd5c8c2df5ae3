// Tests of the dialog base, the text item, the option menus, notices and the two buttons,
// driven through the named items of a layout.
#include "WidgetsTestSupport.h"

#include "platform/kit/Kit.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/MultiLineButton.h"
#include "tal/widgets/TalNotice.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QAbstractButton>
#include <QTest>
#include <QTextBrowser>
#include <QWindow>

using namespace tal;
using widgets_test::DialogFixture;
using widgets_test::EditorDialog;

namespace {

using Dialog = DialogFixture;

TEST_F(Dialog, ItemsByNameClassAndGroupAndLinksFillEveryItemOfAName) {
    auto *dialog = new EditorDialog(kCategoryBasin);
    QWidget *first = dialog->findItem(QStringLiteral("elementName"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(QorDialog::itemValue(first), QStringLiteral("first"));
    // A group maps each item of a shared name by key; the first item sits under the name itself,
    // and a name held by one item only (nameText) has no group.
    const auto *group = dialog->findItemGroup(QStringLiteral("elementName"));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->size(), 2u);
    EXPECT_EQ(group->at(QStringLiteral("elementName")), first);
    EXPECT_EQ(dialog->findItemGroup(QStringLiteral("nameText")), nullptr);
    EXPECT_EQ(dialog->findItem(QStringLiteral("noSuchItem")), nullptr);

    // The lookup by class name finds every TalTextitem of the layout, three here.
    const auto *texts = dialog->findItemsOfClass(QStringLiteral("TalTextitem"));
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(texts->size(), 3u);
    EXPECT_NE(asTalTextitem(dialog->findItem(QStringLiteral("areaText"))), nullptr);

    // A link fills every item of that name when the dialog opens, so both group members read
    // "Reach-4" after open(); an empty link is skipped and nameText keeps the text set by code.
    dialog->setItemLink(QStringLiteral("elementName"), QStringLiteral("Reach-4"));
    dialog->setItemLink(QStringLiteral("nameText"), QString()); // empty: skipped
    asTalTextitem(dialog->findItem(QStringLiteral("nameText")))->setText("kept");
    dialog->open();
    for (const auto &[key, item] : *group)
        EXPECT_EQ(QorDialog::itemValue(item), QStringLiteral("Reach-4")) << key.toStdString();
    EXPECT_EQ(asTalTextitem(dialog->findItem(QStringLiteral("nameText")))->text(), "kept");

    EXPECT_TRUE(QorDialog::isSameItem(first, first));
    EXPECT_FALSE(QorDialog::isSameItem(first, dialog->findItem(QStringLiteral("nameText"))));
    // findItem then returns null for the name, although a second item of that name was in the
    // group.
    dialog->unregisterItem(first);
    EXPECT_EQ(dialog->findItem(QStringLiteral("elementName")), nullptr);
}

TEST_F(Dialog, ItemValuesOfTogglesGroupsLabelsAndButtons) {
    auto *dialog = new EditorDialog(kCategoryNone);
    QWidget *toggle = dialog->findItem(QStringLiteral("saveToggle"));
    // A check box reads as "0" or "1", and setting "1" checks it.
    EXPECT_EQ(QorDialog::itemValue(toggle), QStringLiteral("0"));
    QorDialog::setItemValue(toggle, QStringLiteral("1"));
    EXPECT_TRUE(static_cast<QCheckBox *>(toggle)->isChecked());
    EXPECT_EQ(QorDialog::itemValue(toggle), QStringLiteral("1"));

    QWidget *units = dialog->findItem(QStringLiteral("unitChoice"));
    // A radio group reads as the name of its checked button, and setting a button's name checks
    // that button.
    EXPECT_EQ(QorDialog::itemValue(units), QStringLiteral("englishUnits"));
    QorDialog::setItemValue(units, QStringLiteral("metricUnits"));
    EXPECT_TRUE(qobject_cast<QRadioButton *>(dialog->findItem(QStringLiteral("metricUnits")))->isChecked());
    EXPECT_EQ(QorDialog::itemValue(units), QStringLiteral("metricUnits"));

    QWidget *button = dialog->findItem(QStringLiteral("applyButton"));
    QorDialog::setItemValue(button, QStringLiteral("Apply Now"));
    EXPECT_EQ(QorDialog::itemValue(button), QStringLiteral("Apply Now"));
    // User texts are shown as they are, never read as markup, shortcuts or markers.
    QorDialog::setItemValue(button, QStringLiteral("R&D"));
    // The ampersand is doubled in the widget's text so the button shows it rather than taking it
    // as a shortcut marker, while itemValue hands back the single "&".
    EXPECT_EQ(qobject_cast<QPushButton *>(button)->text(), QStringLiteral("R&&D"));
    EXPECT_EQ(QorDialog::itemValue(button), QStringLiteral("R&D"));
    QWidget *label = dialog->findItem(QStringLiteral("messageText"));
    QorDialog::setItemValue(label, QStringLiteral("<b>Reach %s</b>"));
    // The label is switched to plain text, so the tags and the %s are shown as typed.
    EXPECT_EQ(qobject_cast<QLabel *>(label)->textFormat(), Qt::PlainText);
    EXPECT_EQ(QorDialog::itemValue(label), QStringLiteral("<b>Reach %s</b>"));
    // A value label named by its item name in the layout reads as its value; a name of
    // its own is kept.
    for (const auto &[given, heard] : {std::pair{QStringLiteral("messageText"), QStringLiteral("3.72")},
                                       std::pair{QStringLiteral("Total excess"), QStringLiteral("Total excess")}}) {
        // When the accessible name equals the item name, screen readers hear the value; a name of
        // its own is left as it is.
        label->setAccessibleName(given);
        QorDialog::setItemValue(label, QStringLiteral("3.72"));
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(label);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->text(QAccessible::Name), heard);
    }
    // Qt reads "[*]" in a window title as the modified marker; with windowModified set, the native
    // title must still show the text unchanged.
    dialog->setTitle("TAL * Basin [*] %d");
    dialog->setWindowModified(true);
    EXPECT_EQ(dialog->title(), "TAL * Basin [*] %d");
    dialog->open();
    EXPECT_EQ(dialog->windowHandle()->title(), QStringLiteral("TAL * Basin [*] %d"));
    QWidget *multi = dialog->findItem(QStringLiteral("resetTimeButton"));
    // A multi-line button reads as its whole title.
    EXPECT_EQ(QorDialog::itemValue(multi), QStringLiteral("Reset Time"));
    // An option menu with nothing selected, and a null item, give no value rather than an empty
    // text.
    EXPECT_EQ(QorDialog::itemValue(dialog->findItem(QStringLiteral("methodMenu"))), std::nullopt);
    EXPECT_EQ(QorDialog::itemValue(nullptr), std::nullopt);
}

TEST_F(Dialog, ModifiedFieldSet) {
    auto *dialog = new EditorDialog(kCategoryBasin);
    // Marking field 3 twice and unmarking it once clears it, so a field is counted once however
    // often it is marked.
    dialog->itemModified(1, 3);
    dialog->itemModified(1, 3);
    EXPECT_TRUE(dialog->isModified());
    dialog->itemModified(0, 3);
    EXPECT_FALSE(dialog->isModified());

    // Two fields without an index: unmarking one leaves the other's edit counted.
    auto *name = asTalTextitem(dialog->findItem(QStringLiteral("nameText")));
    auto *area = asTalTextitem(dialog->findItem(QStringLiteral("areaText")));
    // Both text items have no field index, yet each edit is counted apart: the dialog stays
    // modified until both are unmarked.
    ASSERT_EQ(name->fieldIndex(), -1);
    name->setModified(1);
    area->setModified(1);
    name->setModified(0);
    EXPECT_TRUE(dialog->isModified());
    area->setModified(0);
    EXPECT_FALSE(dialog->isModified());
}

TEST_F(Dialog, StandardCommandsThroughNamedButtons) {
    QPointer<EditorDialog> dialog = new EditorDialog(kCategoryBasin);
    // With destroy-on-close set, the QPointer lets the test see when the object is gone.
    dialog->setDestroyOnClose(true);
    dialog->open();
    ASSERT_TRUE(dialog->isOpen());
    // aboutTAL twice: one About box, brought to the front the second time.
    auto *about = qobject_cast<QPushButton *>(dialog->findItem(QStringLiteral("aboutTAL")));
    QTest::mouseClick(about, Qt::LeftButton);
    QTest::mouseClick(about, Qt::LeftButton);
    // The open dialogs named AboutBox are counted: the second press must not add one.
    int boxes = 0;
    for (QorDialog *d : QorDialog::openDialogs())
        boxes += d->objectName() == QLatin1String("AboutBox");
    EXPECT_EQ(boxes, 1);
    QorDialog *box = findOpenDialog("AboutBox", " ", 0);
    ASSERT_NE(box, nullptr);
    // Its OK button closes the box, after which it is no longer among the open dialogs.
    QTest::mouseClick(qobject_cast<QPushButton *>(box->findItem(QStringLiteral("aboutOkButton"))),
                      Qt::LeftButton);
    EXPECT_EQ(findOpenDialog("AboutBox", " ", 0), nullptr);

    // Closing a destroy-on-close dialog from its own command returns; it goes away after.
    const int openBefore = widgets_test::application().openDialogCount();
    // The open count drops at once, but the dialog object outlives the click and is gone only once
    // pending events are processed.
    QTest::mouseClick(qobject_cast<QPushButton *>(dialog->findItem(QStringLiteral("talClose"))),
                      Qt::LeftButton);
    ASSERT_FALSE(dialog.isNull());
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_EQ(widgets_test::application().openDialogCount(), openBefore - 1);
    plat::kit::processEvents();
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(Dialog, CommandEnablingGreysTheNamedButton) {
    auto *dialog = new EditorDialog(kCategoryBasin);
    // Static, so the captureless lambda can reach it and still convert to the table's function
    // pointer; the table ends with a null entry.
    static int applies = 0;
    static const plat::kit::CommandEntry table[] = {
        {"applyButton", [](const QString &, plat::kit::CommandContext &c) {
             // commandDialog gives the dialog the command runs for; only an applyChanges that
             // returns 0 is counted.
             if (QorDialog *d = commandDialog(c))
                 applies += d->applyChanges() == 0;
             return 1;
         }},
        {nullptr, nullptr}};
    dialog->commandSpace()->addDictionary(makeCommandDict(table));
    dialog->open();
    auto *apply = qobject_cast<QPushButton *>(dialog->findItem(QStringLiteral("applyButton")));
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(applies, 1);
    // Disabling the command greys the button of the same name, so the second click runs nothing:
    // both counters stay at 1.
    dialog->commandSpace()->setCommandEnabled(QStringLiteral("applyButton"), false);
    EXPECT_FALSE(apply->isEnabled());
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(applies, 1);
    EXPECT_EQ(dialog->applied, 1);
}

TEST_F(Dialog, HelpCommandsOpenTheHelpPages) {
    auto *dialog = new EditorDialog(kCategoryNone);
    dialog->open();
    TalHelp &help = widgets_test::application().help();
    // issue returns 1 for a handled command; the help records the topic it opened last.
    EXPECT_EQ(dialog->commandSpace()->issue(QStringLiteral("helpContents")), 1);
    EXPECT_EQ(help.lastTopic(), "contents");
    ASSERT_NE(help.window(), nullptr);
    EXPECT_TRUE(help.window()->isVisible());
    EXPECT_TRUE(help.window()->isWindow());
    EXPECT_EQ(help.window()->windowTitle(), QStringLiteral("TAL Help"));
    auto *browser = help.window()->findChild<QTextBrowser *>(QStringLiteral("talHelpText"));
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("TAL Help")));
    EXPECT_EQ(dialog->commandSpace()->issue(QStringLiteral("helpSearch")), 1);
    EXPECT_EQ(help.lastTopic(), "search");
    EXPECT_EQ(dialog->commandSpace()->issue(QStringLiteral("helpUsing")), 1);
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Using Help")));
    // The window's own Close button closes it; the next page opens it again.
    auto *close = help.window()->findChild<QAbstractButton *>(QStringLiteral("talClose"));
    ASSERT_NE(close, nullptr);
    // The window's own Close button only hides it: the help keeps the window, and the next page
    // shows it again.
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(help.window()->isVisible());
    EXPECT_EQ(dialog->commandSpace()->issue(QStringLiteral("helpContents")), 1);
    EXPECT_TRUE(help.window()->isVisible());
    help.window()->hide();
}

using TextItem = DialogFixture;

TEST_F(TextItem, TypingMarksRedAndReturningToTheStoredTextUnmarksOnFocusLoss) {
    auto *dialog = new EditorDialog(kCategoryBasin);
    auto *item = asTalTextitem(dialog->findItem(QStringLiteral("nameText")));
    // With a field index the item's edits are also counted in the dialog's modified set.
    item->setFieldIndex(4);
    item->setText("Reach-1");
    // The stored text is what typed text is compared against to set or clear the red mark.
    item->setStoredText("Reach-1");
    const QColor normal = item->palette().color(QPalette::Text);
    item->setCursorPosition(7);
    QTest::keyClick(item, Qt::Key_2);
    EXPECT_EQ(item->text(), "Reach-12");
    EXPECT_TRUE(item->isModified());
    EXPECT_TRUE(dialog->isModified());
    EXPECT_EQ(item->palette().color(QPalette::Text), modifiedColour());
    // Backspace brings the text back to "Reach-1", but the comparison waits for focus loss or
    // Return.
    QTest::keyClick(item, Qt::Key_Backspace);
    EXPECT_TRUE(item->isModified()); // still marked while it has the focus
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(item, &out);
    EXPECT_FALSE(item->isModified());
    EXPECT_FALSE(dialog->isModified());
    EXPECT_EQ(item->palette().color(QPalette::Text), normal);

    // Return compares again, too.
    QTest::keyClicks(item, "x");
    EXPECT_TRUE(item->isModified());
    QTest::keyClick(item, Qt::Key_Backspace);
    QTest::keyClick(item, Qt::Key_Return);
    EXPECT_FALSE(item->isModified());
}

TEST_F(TextItem, MaximumLengthRefusesCharactersWithTheBell) {
    auto *dialog = new EditorDialog(kCategoryBasin);
    auto *item = asTalTextitem(dialog->findItem(QStringLiteral("nameText")));
    // The default limit is 1024 characters.
    EXPECT_EQ(item->maximumLength(), 1024);
    item->setMaximumLength(5);
    item->setText("abcde");
    item->setCursorPosition(5);
    const int bells = plat::kit::bellCount();
    // At the limit the key is refused with one bell, and the text, and so the modified mark, stay
    // as they were.
    QTest::keyClick(item, Qt::Key_F);
    EXPECT_EQ(item->text(), "abcde");
    EXPECT_EQ(plat::kit::bellCount(), bells + 1);
    EXPECT_FALSE(item->isModified());
    // Typing over a selection replaces it and is allowed.
    item->selectAll();
    // Replacing a full selection leaves the text shorter, so no bell rings.
    QTest::keyClick(item, Qt::Key_Z);
    EXPECT_EQ(item->text(), "z");
    EXPECT_EQ(plat::kit::bellCount(), bells + 1);
}

TEST_F(TextItem, HelpLineOnFocusForTheFieldIndex) {
    auto *dialog = new EditorDialog(kCategoryBasin);
    auto *item = asTalTextitem(dialog->findItem(QStringLiteral("areaText")));
    auto *message = qobject_cast<QLabel *>(dialog->findItem(QStringLiteral("messageText")));
    item->setHelpFunction(subbasinGlobalHelp);
    // The two indexes differ only in their second argument and pick the kilometre and mile texts;
    // -1 falls back to the default text.
    item->setFieldIndex(static_cast<int>(helpIndex(1, 2)));
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(item, &in);
    EXPECT_EQ(message->text(), QStringLiteral("Subbasin area in square kilometers."));
    item->setFieldIndex(static_cast<int>(helpIndex(1, 1)));
    QCoreApplication::sendEvent(item, &in);
    EXPECT_EQ(message->text(), QStringLiteral("Subbasin area in square miles."));
    item->setFieldIndex(-1);
    QCoreApplication::sendEvent(item, &in);
    EXPECT_EQ(message->text(), QStringLiteral("See Users' Documentation"));
}

TEST(FieldHelp, QuotedRowsAndDefaults) {
    EXPECT_STREQ(basinSetupHelp(0),
                 "Hydrologic Element ID (12 chars max).  Enter Type first for default ID");
    EXPECT_STREQ(basinSetupHelp(9), "Enter a Basin Element description.");
    // A row past the end of the table gives the default text.
    EXPECT_STREQ(basinSetupHelp(10), "See Users' Documentation");
    EXPECT_STREQ(subbasinGlobalHelp(102), "Flow ratio.");
    EXPECT_STREQ(recessionBaseflowHelp(5), "Select flow or peak ratio");
    EXPECT_STREQ(mainProjectHelp(1), "Enter the Project's description.");
    EXPECT_STREQ(mainProjectHelp(7), "Click component for description; double click to edit.");
    EXPECT_EQ(helpIndex(3, 2, kSubbasinEditorMetricHelpOffset), 1003u);
}

using OptionMenu = DialogFixture;

TEST_F(OptionMenu, SelectReadSortAndTheUsersChange) {
    auto *dialog = new EditorDialog(kCategoryBasin);
    auto *menu = qobject_cast<TalControlOptionMenu *>(dialog->findItem(QStringLiteral("methodMenu")));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isTracking());
    for (const char *title : {"b", " B ", "a"})
        menu->addItem(title);
    // " B " is stored trimmed, out-of-range positions give an empty text, and an unmatched text
    // selects nothing.
    EXPECT_EQ(menu->selectText("c"), -1);
    EXPECT_EQ(menu->selectedText(), "");
    EXPECT_EQ(menu->textAt(1), "B");
    EXPECT_EQ(menu->textAt(3), "");
    EXPECT_EQ(menu->textAt(-1), "");
    EXPECT_EQ(menu->selectText("a"), 2);
    // Sorting puts upper case before lower case, and the selection follows its item to the new
    // position.
    menu->sortItems();
    EXPECT_EQ(menu->textAt(0), "B");
    EXPECT_EQ(menu->textAt(1), "a");
    EXPECT_EQ(menu->textAt(2), "b");
    EXPECT_EQ(menu->selectedText(), "a");
    menu->addItem("a");
    EXPECT_EQ(menu->selectText("a"), 3); // the last match wins
    EXPECT_FALSE(menu->isModified());    // choices made in code are no edits
    // The second argument is a name apart from the title; selectName matches only that name.
    menu->addItem("Muskingum", "MUSK");
    EXPECT_EQ(menu->selectName("MUSK"), 4);
    EXPECT_EQ(menu->selectedText(), "Muskingum");
    EXPECT_EQ(menu->selectName("LAG"), -1);

    // Emitting activated stands in for the user's choice: only this marks the menu modified and
    // recolours it, and clear() undoes both.
    emit menu->activated(0);
    EXPECT_TRUE(menu->isModified());
    EXPECT_EQ(menu->palette().color(QPalette::ButtonText), modifiedColour());
    menu->clear();
    EXPECT_FALSE(menu->isModified());
    EXPECT_EQ(menu->count(), 0);

    auto *box = qobject_cast<TalComboboxPopdown *>(dialog->findItem(QStringLiteral("gageBox")));
    ASSERT_NE(box, nullptr);
    // Duplicates are kept and the last match wins; matching uses the text as given, trailing blank
    // included, while selectedText returns it trimmed.
    EXPECT_EQ(box->addItems({"Gage 1", "Gage 2 ", "Gage 1"}), 3);
    EXPECT_EQ(box->selectText("Gage 1"), 2);
    EXPECT_EQ(box->selectText("Gage 2"), -1);
    EXPECT_EQ(box->selectedText(), "");
    EXPECT_EQ(box->selectText("Gage 2 "), 1);
    EXPECT_EQ(box->selectedText(), "Gage 2");
}

using Notices = DialogFixture;

TEST_F(Notices, ClosingTheOwnerNoticeReleasesTheOwnerAndDestroysIt) {
    auto &app = widgets_test::application();
    QPointer<TalNotice> owner = app.openInformation("first");
    QPointer<TalNotice> other = app.openWarning("second");
    // The fixture's answerer records each notice as it opens, with its object name and title.
    ASSERT_EQ(answerer.notices.size(), 2u);
    EXPECT_EQ(answerer.notices[0].name, QStringLiteral("InfoNotice"));
    EXPECT_EQ(answerer.notices[0].title, QStringLiteral("TAL * Information"));
    EXPECT_EQ(answerer.notices[1].name, QStringLiteral("WarningNotice"));
    // Closing a notice that is not the owner leaves the owner set; closing the owner clears it,
    // and both are destroyed once events are processed.
    app.setNoticeOwner(owner);
    other->close();
    EXPECT_EQ(app.noticeOwner(), owner.data());
    owner->close();
    EXPECT_EQ(app.noticeOwner(), nullptr);
    plat::kit::processEvents();
    EXPECT_TRUE(owner.isNull());
    EXPECT_TRUE(other.isNull());
}

TEST_F(Notices, MessagesForTheUserBecomeNoticesAndTheDefaultHooksClearThemselves) {
    auto &app = widgets_test::application();
    // Messages sent with kMessageNotice open notices; the error one opens as a CriticalNotice.
    postMessage("Basin name is already used.", kSeverityNote, kMessageNotice);
    postMessage("Project list refused the name.", kSeverityError, kMessageNotice);
    ASSERT_EQ(answerer.notices.size(), 2u);
    EXPECT_EQ(answerer.notices[0].text, QStringLiteral("Basin name is already used."));
    EXPECT_EQ(answerer.notices[1].name, QStringLiteral("CriticalNotice"));
    // An OK hook is in place while the notice is open; pressing OK clears both hooks.
    ASSERT_TRUE(app.noticeOkHook());
    QTest::mouseClick(answerer.notices[0].notice->findChild<QPushButton *>(QStringLiteral("Ok")),
                      Qt::LeftButton);
    EXPECT_FALSE(app.noticeOkHook());
    EXPECT_FALSE(app.noticeCancelHook());
}

TEST_F(Notices, AnOwnerWindowGathersTheOpenNotices) {
    auto &app = widgets_test::application();
    auto *dialog = new EditorDialog(kCategoryNone);
    dialog->move(400, 300);
    dialog->resize(500, 400);
    dialog->open();
    QPointer<TalNotice> notice = app.openWarning("over the owner");
    // Set as owner after the notice opened, the dialog still gathers it: the notice is centred on
    // the dialog's frame within two pixels.
    app.setNoticeOwner(dialog);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_LE(std::abs(notice->geometry().center().x() - dialog->frameGeometry().center().x()), 2);
    // A destroyed owner is cleared.
    delete dialog;
    // Deleting the owner clears noticeOwner, so no dangling owner is left.
    EXPECT_EQ(app.noticeOwner(), nullptr);
}

TEST(Buttons, ImageButtonKeepsItsOwnImageWhileDisabled) {
    ImageButton button;
    QPixmap image(16, 16);
    image.fill(Qt::blue);
    button.setIcon(QIcon(image));
    // Enabling a button never disabled saves no image.
    button.enable(); // never disabled: nothing changes
    EXPECT_FALSE(button.hasSavedImage());
    const qint64 own = button.icon().cacheKey();
    // Disabling swaps in a derived image, so the cache key changes and the centre is no longer
    // blue, and keeps the button's own icon to put back.
    button.disable();
    EXPECT_FALSE(button.isEnabled());
    EXPECT_TRUE(button.hasSavedImage());
    EXPECT_NE(button.icon().cacheKey(), own);
    const QColor shown = button.icon().pixmap(16, 16).toImage().pixelColor(8, 8);
    EXPECT_NE(shown, QColor(Qt::blue));
    button.disable(); // already disabled: the first saved image stays
    button.enable();
    EXPECT_TRUE(button.isEnabled());
    // Enabling puts back the very icon that was saved, with its cache key.
    EXPECT_EQ(button.icon().cacheKey(), own);
    EXPECT_FALSE(button.hasSavedImage());

    ImageButton plain;
    // A button without an icon saves nothing on disable.
    plain.disable();
    EXPECT_FALSE(plain.hasSavedImage());
}

TEST(Buttons, DerivedImageMixesEveryColourWithTheBackground) {
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 255));
    image.setPixel(1, 0, qRgba(200, 100, 0, 0));
    // Opaque black mixed with the grey background gives (0 + 200) / 2 = 100 in each channel; the
    // transparent pixel stays transparent.
    const QImage out = derivedImage(image, QColor(200, 200, 200));
    EXPECT_EQ(out.pixel(0, 0), qRgba(100, 100, 100, 255));
    EXPECT_EQ(qAlpha(out.pixel(1, 0)), 0);
}

TEST(Buttons, MultiLineButtonWrapsAndGrows) {
    MultiLineButton button;
    QFont font = button.font();
    const int word = plat::kit::textWidth(font, QStringLiteral("Reset"));
    const int lh = plat::kit::lineHeight(font);
    // The width fits "Reset" with a margin but not "Reset Time": the title wraps into two lines,
    // the button's own text stays empty, and the height grows to two line heights plus 6.
    button.resize(word + 10, lh); // room for one word, not two
    button.setTitle(QStringLiteral("Reset Time"));
    EXPECT_EQ(button.title(), QStringLiteral("Reset Time"));
    EXPECT_TRUE(button.text().isEmpty());
    ASSERT_EQ(button.lines().size(), 2u);
    EXPECT_EQ(button.lines()[0], "Reset");
    EXPECT_EQ(button.height(), 2 * lh + 6);

    MultiLineButton wide;
    wide.resize(400, 40);
    wide.setTitle(QStringLiteral("Reset Time"));
    // When the title fits on one line, the height set by resize is kept.
    EXPECT_EQ(wide.lines().size(), 1u);
    EXPECT_EQ(wide.height(), 40);

    MultiLineButton empty;
    empty.resize(100, 30);
    // An empty title gives no lines and keeps the height, and the button draws as a plain one.
    empty.setTitle(QString());
    EXPECT_TRUE(empty.lines().empty());
    EXPECT_EQ(empty.height(), 30);
    QImage canvas(100, 30, QImage::Format_ARGB32);
    empty.render(&canvas); // draws as a plain button
}

} // namespace
