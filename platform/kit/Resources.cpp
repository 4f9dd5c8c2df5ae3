// QUiLoader with the program's item classes and pre-made items.
#include "platform/kit/Resources.h"

#include <QFile>
#include <QUiLoader>
#include <QVBoxLayout>
#include <QWidget>

namespace plat::kit {

namespace {

std::map<QString, ItemFactory> &classRegistry() {
    static std::map<QString, ItemFactory> registry;
    return registry;
}

class KitLoader : public QUiLoader {
public:
    explicit KitLoader(const PremadeItems &premade) : premade_(premade) {}

    QWidget *createWidget(const QString &className, QWidget *parent,
                          const QString &name) override {
        if (auto it = premade_.find(name); it != premade_.end() && it->second) {
            QWidget *item = it->second;
            item->setParent(parent);
            item->setObjectName(name);
            return item;
        }
        const auto &registry = classRegistry();
        if (auto it = registry.find(className); it != registry.end()) {
            QWidget *item = it->second(parent, name);
            if (item)
                item->setObjectName(name);
            return item;
        }
        return QUiLoader::createWidget(className, parent, name);
    }

private:
    const PremadeItems &premade_;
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
    if (host) {
        auto *layout = qobject_cast<QVBoxLayout *>(host->layout());
        if (!layout) {
            layout = new QVBoxLayout(host);
            layout->setContentsMargins(8, 8, 8, 8);
        }
        layout->addWidget(form);
        if (host->windowTitle().isEmpty())
            host->setWindowTitle(form->windowTitle());
        if (form->minimumSizeHint().isValid())
            host->resize(host->sizeHint().expandedTo(form->size()));
    }
    return form;
}

} // namespace plat::kit
