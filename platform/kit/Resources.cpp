// QUiLoader with the program's item classes and pre-made items.
#include "platform/kit/Resources.h"

#include <QFile>
#include <QUiLoader>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace plat::kit {

namespace {

// Loads compiled-in Qt Designer layouts through a QUiLoader subclass. For each item a layout
// names, it first hands back a pre-made widget registered under that item name, then calls a
// factory registered for the class name, and otherwise makes Qt's own widget. The loader records
// every item in creation order, so that after the load it can move pre-made widgets to their
// laid-out place in the tab order. loadLayout then adds the form to the host's vertical layout and
// passes on the title and size.
std::map<QString, ItemFactory> &classRegistry() {
    // A function-local static is built on its first call, so registration works whenever
    // registerItemClass is first called.
    static std::map<QString, ItemFactory> registry;
    return registry;
}

class KitLoader : public QUiLoader {
public:
    explicit KitLoader(const PremadeItems &premade) : premade_(premade) {}

    QWidget *createWidget(const QString &className, QWidget *parent,
                          const QString &name) override {
        // A null entry in premade is passed over, and the item is made as usual.
        if (auto it = premade_.find(name); it != premade_.end() && it->second) {
            QWidget *item = it->second;
            item->setParent(parent);
            item->setObjectName(name);
            laidOut_.push_back(item);
            premadeUsed_.push_back(item);
            return item;
        }
        const auto &registry = classRegistry();
        QWidget *item = nullptr;
        if (auto it = registry.find(className); it != registry.end()) {
            // A factory may return null: that item is then neither named nor recorded, and null
            // goes back to the loader.
            item = it->second(parent, name);
            if (item)
                item->setObjectName(name);
        } else {
            item = QUiLoader::createWidget(className, parent, name);
        }
        if (item)
            laidOut_.push_back(item);
        return item;
    }

    // A pre-made item was made before the layout's own items, so Tab would reach it first
    // (or, after the last of them, go back to the top of the window). It takes its place in
    // the tab order after the item laid out before it.
    void placePremadeInTabOrder() const {
        auto takesTab = [](const QWidget *w) { return (w->focusPolicy() & Qt::TabFocus) != 0; };
        for (QWidget *item : premadeUsed_) {
            if (!takesTab(item))
                continue;
            const auto at = std::find(laidOut_.begin(), laidOut_.end(), item);
            QWidget *before = nullptr;
            // before ends as the last tab-taking item laid out earlier in the same window,
            // skipping containers that hold the item. Example: laid out A, then the pre-made B,
            // then C, gives setTabOrder(A, B).
            for (auto it = laidOut_.begin(); it != at; ++it)
                if (takesTab(*it) && !(*it)->isAncestorOf(item) && (*it)->window() == item->window())
                    before = *it;
            if (before)
                QWidget::setTabOrder(before, item);
        }
    }

private:
    const PremadeItems &premade_;
    std::vector<QWidget *> laidOut_;
    std::vector<QWidget *> premadeUsed_;
};

} // namespace

void registerItemClass(const QString &className, ItemFactory factory) {
    classRegistry()[className] = std::move(factory);
}

bool isItemClassRegistered(const QString &className) {
    return classRegistry().count(className) != 0;
}

QString layoutPath(const QString &dictionary, const QString &name) {
    return QStringLiteral(":/%1/%2.ui").arg(dictionary, name);
}

bool layoutExists(const QString &dictionary, const QString &name) {
    return QFile::exists(layoutPath(dictionary, name));
}

QWidget *loadLayout(const QString &dictionary, const QString &name, QWidget *host,
                    const PremadeItems &premade, QString *error) {
    QFile file(layoutPath(dictionary, name));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("No layout \"%1\" in dictionary \"%2\"").arg(name, dictionary);
        return nullptr;
    }
    KitLoader loader(premade);
    QWidget *form = loader.load(&file, host);
    if (!form) {
        if (error)
            *error = loader.errorString();
        return nullptr;
    }
    loader.placePremadeInTabOrder();
    if (host) {
        auto *layout = qobject_cast<QVBoxLayout *>(host->layout());
        if (!layout) {
            layout = new QVBoxLayout(host);
            // The margin of 8 is set only on a layout made here; a QVBoxLayout that the host
            // already has keeps its own margins.
            layout->setContentsMargins(8, 8, 8, 8);
        }
        layout->addWidget(form);
        if (host->windowTitle().isEmpty())
            host->setWindowTitle(form->windowTitle());
        // The host is resized to its size hint widened to the form's designed size in each
        // dimension.
        if (form->minimumSizeHint().isValid())
            host->resize(host->sizeHint().expandedTo(form->size()));
    }
    return form;
}

} // namespace plat::kit
