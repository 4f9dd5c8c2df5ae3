// Every layout compiled into the program: it loads, holds the items the code looks up with
// the classes the code takes them as, names every field for screen readers and UI automation
// (through the label tied to it), and gives field help a place to show.
#include "WidgetsTestSupport.h"

#include "platform/kit/Resources.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/WidgetClasses.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <memory>

using namespace tal;

namespace {

// The program's own layouts; the test dictionary only shapes these tests.
std::vector<std::pair<QString, QString>> programLayouts() {
    std::vector<std::pair<QString, QString>> layouts;
    for (const auto &layout : compiledLayouts())
        if (layout.first != QLatin1String("TestDictionary"))
            layouts.push_back(layout);
    return layouts;
}

std::unique_ptr<QWidget> loaded(const QString &dictionary, const QString &name) {
    registerWidgetClasses();
    auto host = std::make_unique<QWidget>();
    QString error;
    EXPECT_NE(plat::kit::loadLayout(dictionary, name, host.get(), {}, &error), nullptr)
        << error.toStdString();
    return host;
}

bool isField(const QWidget *w) {
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
           qobject_cast<const QTextEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QAbstractItemView *>(w);
}

QString accessibleName(QWidget *w) {
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(QAccessible::Name) : QString();
}

TEST(Layouts, EveryLayoutLoadsAndHoldsTheItemsTheCodeLooksUp) {
    ASSERT_FALSE(programLayouts().empty());
    ASSERT_FALSE(declaredLayoutItems().empty());
    const QStringList problems = layoutItemProblems();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

TEST(Layouts, AMissingLayoutItemOrClassIsReported) {
    const std::vector<LayoutItem> wrong{
        {"MiscDictionary", "textEdDialog", "textEdTextItem", "QLineEdit"},
        {"MiscDictionary", "textEdDialog", "noSuchItem", "QLabel"},
        {"MiscDictionary", "noSuchLayout", "Ok", "QPushButton"},
        {"TestDictionary", "itemsDialog", "nameText", "TalTextitem"}, // right: no problem
    };
    const QStringList problems = layoutItemProblems(wrong);
    ASSERT_EQ(problems.size(), 3) << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(problems[0].contains(QStringLiteral("not a QLineEdit")));
    EXPECT_TRUE(problems[1].contains(QStringLiteral("no item noSuchItem")));
    EXPECT_TRUE(problems[2].contains(QStringLiteral("no such layout")));
}

TEST(Layouts, EveryFieldHasAnAccessibleName) {
    for (const auto &[dictionary, name] : programLayouts()) {
        auto host = loaded(dictionary, name);
        host->show(); // accessible names come from the labels the layout ties to fields
        for (QWidget *w : host->findChildren<QWidget *>()) {
            if (!isField(w) || w->parentWidget() && isField(w->parentWidget()))
                continue;
            EXPECT_FALSE(accessibleName(w).trimmed().isEmpty())
                << (dictionary + '/' + name + ": " + w->objectName()).toStdString();
        }
    }
}

// A combo box is read by its label, not by the choice it shows: with a choice made, the name
// is still the label's.
TEST(Layouts, ComboBoxesAreNamedByTheirLabels) {
    struct Case {
        const char *dictionary, *layout, *combo, *name;
    };
    const Case cases[] = {
        {"PrecipDictionary", "viewGagedPrecipDialog", "viewGagedPrecipBasinOptionMenu", "Basin model"},
        {"PrecipDictionary", "viewGagedPrecipDialog", "viewGagedPrecipModeOptionMenu", "Contour mode"},
        {"PrecipDictionary", "viewGridPrecipDialog", "viewGridPrecipDimensionOptionMenu", "Dimension"},
        {"OptimizerDictionary", "opControlDialog", "opControlSearchMethod", "Search Method"},
    };
    for (const Case &c : cases) {
        auto host = loaded(QString::fromLatin1(c.dictionary), QString::fromLatin1(c.layout));
        host->show();
        auto *combo = host->findChild<QComboBox *>(QString::fromLatin1(c.combo));
        ASSERT_NE(combo, nullptr) << c.combo;
        combo->addItem(QStringLiteral("Chosen Value"));
        combo->setCurrentIndex(combo->count() - 1);
        EXPECT_EQ(accessibleName(combo), QString::fromLatin1(c.name)) << c.combo;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(combo);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::ComboBox);
        EXPECT_EQ(face->text(QAccessible::Value), QStringLiteral("Chosen Value")) << c.combo;
    }
}

// A label that shows a value (a result window's header) reads the value it shows, never the
// name of its item.
TEST(Layouts, ValueLabelsReadTheirTextNotTheirItemName) {
    for (const auto &[dictionary, name] : programLayouts()) {
        auto host = loaded(dictionary, name);
        for (QLabel *label : host->findChildren<QLabel *>()) {
            if (label->objectName().isEmpty())
                continue;
            label->setText(QStringLiteral("Storm Run"));
            EXPECT_NE(accessibleName(label), label->objectName())
                << (dictionary + '/' + name + ": " + label->objectName()).toStdString();
        }
    }
}

TEST(Layouts, ALayoutWithFieldHelpHasItsMessageArea) {
    for (const auto &[dictionary, name] : programLayouts()) {
        auto host = loaded(dictionary, name);
        if (host->findChildren<TalTextitem *>().isEmpty())
            continue;
        EXPECT_NE(host->findChild<QWidget *>(QStringLiteral("messageText")), nullptr)
            << (dictionary + '/' + name).toStdString();
    }
}

// What a screen reader hears of a dialog: each field by the text of its label.
void dump(QAccessibleInterface *face, std::vector<std::pair<QString, QString>> &fields) {
    if (!face)
        return;
    const QAccessible::Role role = face->role();
    if (role == QAccessible::EditableText || role == QAccessible::ComboBox ||
        role == QAccessible::SpinBox || role == QAccessible::Table)
        fields.emplace_back(face->object()->objectName(), face->text(QAccessible::Name));
    for (int i = 0; i < face->childCount(); ++i)
        dump(face->child(i), fields);
}

TEST(Layouts, AScreenReaderHearsEachMarginFieldByItsLabel) {
    QorDialog dialog;
    ASSERT_TRUE(dialog.loadInit(QStringLiteral("TalDictionary"), QStringLiteral("talPrinterOptions")));
    dialog.show();
    plat::kit::processEvents();
    std::vector<std::pair<QString, QString>> fields;
    dump(QAccessible::queryAccessibleInterface(&dialog), fields);
    const std::vector<std::pair<QString, QString>> expected{
        {QStringLiteral("Left"), QStringLiteral("Left:")},
        {QStringLiteral("Right"), QStringLiteral("Right:")},
        {QStringLiteral("Top"), QStringLiteral("Top:")},
        {QStringLiteral("Bottom"), QStringLiteral("Bottom:")},
    };
    EXPECT_EQ(fields, expected);
}

} // namespace
