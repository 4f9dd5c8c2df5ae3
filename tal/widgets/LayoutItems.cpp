// The declared layout items and their check against the compiled layouts.
#include "tal/widgets/LayoutItems.h"

#include "platform/kit/Resources.h"
#include "tal/widgets/WidgetClasses.h"

#include <QDirIterator>
#include <QWidget>

#include <algorithm>
#include <map>
#include <memory>

namespace tal {

namespace {

// The list is built on first call, so a LayoutItemDeclaration that runs during static
// initialization in any object file finds it ready.
std::vector<LayoutItem> &registry() {
    static std::vector<LayoutItem> items;
    return items;
}

// The items the program's own building blocks look up.
const LayoutItemDeclaration blockItems{
    {"MiscDictionary", "dirtyBasinConfirm", "basinDirtyLabel", "QLabel"},
    {"MiscDictionary", "dirtyBasinConfirm", "Ok", "QPushButton"},
    {"MiscDictionary", "dirtyBasinConfirm", "Apply", "QPushButton"},
    {"MiscDictionary", "dirtyBasinConfirm", "Cancel", "QPushButton"},
    {"MiscDictionary", "dirtyPrecipConfirm", "Ok", "QPushButton"},
    {"MiscDictionary", "dirtyPrecipConfirm", "Apply", "QPushButton"},
    {"MiscDictionary", "dirtyPrecipConfirm", "Cancel", "QPushButton"},
    {"MiscDictionary", "editConfirm", "Ok", "QPushButton"},
    {"MiscDictionary", "editConfirm", "Apply", "QPushButton"},
    {"MiscDictionary", "editConfirm", "Cancel", "QPushButton"},
    {"MiscDictionary", "textViewDialog", "leftLabel", "QLabel"},
    {"MiscDictionary", "textViewDialog", "rightLabel", "QLabel"},
    {"MiscDictionary", "textViewDialog", "textViewTextItem", "QLineEdit"},
    {"MiscDictionary", "textViewDialog", "textViewOKButton", "QPushButton"},
    {"MiscDictionary", "textEdDialog", "leftLabel", "QLabel"},
    {"MiscDictionary", "textEdDialog", "rightLabel", "QLabel"},
    {"MiscDictionary", "textEdDialog", "textEdTextItem", "QPlainTextEdit"},
    {"MiscDictionary", "textEdDialog", "textEdOKButton", "QPushButton"},
    {"MiscDictionary", "textEdDialog", "textEdApplyButton", "QPushButton"},
    {"MiscDictionary", "textEdDialog", "textEdCancelButton", "QPushButton"},
    {"TalDictionary", "AboutBox", "aboutOkButton", "QPushButton"},
    {"TalDictionary", "talPrinterChooser", "PrinterNameText", "QLineEdit"},
    {"TalDictionary", "talPrinterChooser", "FileNameText", "QLineEdit"},
    {"TalDictionary", "talPrinterChooser", "SelectFile", "QPushButton"},
    {"TalDictionary", "talPrinterChooser", "Printer", "QRadioButton"},
    {"TalDictionary", "talPrinterChooser", "File", "QRadioButton"},
    {"TalDictionary", "talPrinterChooser", "SizeNotebook", "QStackedWidget"},
    {"TalDictionary", "talPrinterChooser", "OrientationNotebook", "QStackedWidget"},
    {"TalDictionary", "talPrinterOptions", "Left", "QLineEdit"},
    {"TalDictionary", "talPrinterOptions", "Right", "QLineEdit"},
    {"TalDictionary", "talPrinterOptions", "Top", "QLineEdit"},
    {"TalDictionary", "talPrinterOptions", "Bottom", "QLineEdit"},
};

// Whether the item is of the class or derives from it; the program's classes answer to their
// names with or without their namespace.
bool isOfClass(const QWidget *item, const char *className) {
    const QByteArray wanted(className);
    // Walks the item's class and each base class up the meta-object chain. Wanted "TalTextitem"
    // matches a class named "tal::TalTextitem" through the "::" suffix test.
    for (const QMetaObject *m = item->metaObject(); m; m = m->superClass()) {
        const QByteArray name(m->className());
        if (name == wanted || name.endsWith("::" + wanted))
            return true;
    }
    return false;
}

} // namespace

// Appends the items without checking for duplicates; a repeated declaration is checked twice.
LayoutItemDeclaration::LayoutItemDeclaration(std::initializer_list<LayoutItem> items) {
    registry().insert(registry().end(), items.begin(), items.end());
}

const std::vector<LayoutItem> &declaredLayoutItems() { return registry(); }

std::vector<std::pair<QString, QString>> compiledLayouts() {
    std::vector<std::pair<QString, QString>> layouts;
    // Lists every .ui file in the Qt resource tree, at any depth under ":/".
    QDirIterator it(QStringLiteral(":/"), {QStringLiteral("*.ui")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next(); // ":/<dictionary>/<name>.ui"
        // ":/TalDictionary/AboutBox.ui" loses ":/" and splits into two parts, giving
        // ("TalDictionary", "AboutBox") once chopped(3) drops ".ui". Files at the root or nested
        // deeper are skipped.
        const QStringList parts = path.mid(2).split(QLatin1Char('/'));
        if (parts.size() == 2)
            layouts.emplace_back(parts[0], parts[1].chopped(3));
    }
    // Sorted by dictionary, then by name, so the problem lines come in a stable order.
    std::sort(layouts.begin(), layouts.end());
    return layouts;
}

QStringList layoutItemProblems() {
    QStringList problems;
    for (const auto &[dictionary, layout] : compiledLayouts()) {
        // Each layout loads into its own fresh host, so one layout's items cannot be confused with
        // another's.
        QWidget host;
        QString error;
        registerWidgetClasses();
        if (!plat::kit::loadLayout(dictionary, layout, &host, {}, &error))
            problems << QStringLiteral("%1/%2 does not load: %3").arg(dictionary, layout, error);
    }
    // The load failures of all compiled layouts come first, followed by the checks of every
    // declared item.
    return problems + layoutItemProblems(declaredLayoutItems());
}

QStringList layoutItemProblems(const std::vector<LayoutItem> &items) {
    // The program's widget classes are registered before any load, so the loader can build items
    // of those classes.
    registerWidgetClasses();
    QStringList problems;
    std::map<std::pair<QString, QString>, std::unique_ptr<QWidget>> loaded;
    // Loads each layout at most once and keeps the host for the later items of the same layout. A
    // failed load is reported once; its host is then named "unloadable", so later look-ups answer
    // null without loading again.
    auto hostOf = [&](const QString &dictionary, const QString &layout) -> QWidget * {
        auto &host = loaded[{dictionary, layout}];
        if (!host) {
            host = std::make_unique<QWidget>();
            QString error;
            if (!plat::kit::loadLayout(dictionary, layout, host.get(), {}, &error)) {
                problems << QStringLiteral("%1/%2 does not load: %3").arg(dictionary, layout, error);
                host->setObjectName(QStringLiteral("unloadable"));
            }
        }
        return host->objectName() == QLatin1String("unloadable") ? nullptr : host.get();
    };
    for (const LayoutItem &d : items) {
        const QString dictionary = QString::fromLatin1(d.dictionary);
        const QString layout = QString::fromLatin1(d.layout);
        const QString where = dictionary + QLatin1Char('/') + layout;
        // A missing layout is reported for each item that names it, and no load is tried for it.
        if (!plat::kit::layoutExists(dictionary, layout)) {
            problems << QStringLiteral("%1: no such layout (item %2)").arg(where, d.item);
            continue;
        }
        QWidget *host = hostOf(dictionary, layout);
        if (!host)
            continue;
        // findChildren searches the whole tree under the host, so an item nested in any container
        // is found, and several items may share the name.
        const QList<QWidget *> found =
            host->findChildren<QWidget *>(QString::fromLatin1(d.item));
        if (found.isEmpty()) {
            problems << QStringLiteral("%1: no item %2").arg(where, d.item);
            continue;
        }
        bool matches = false;
        // The item passes when any of the same-named items is of the class; the message names only
        // the first one's class.
        for (const QWidget *item : found)
            matches = matches || isOfClass(item, d.className);
        if (!matches)
            problems << QStringLiteral("%1: item %2 is a %3, not a %4")
                            .arg(where, d.item, found.first()->metaObject()->className(),
                                 d.className);
    }
    return problems;
}

} // namespace tal
