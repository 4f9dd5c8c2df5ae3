// Layouts loaded by dictionary and name from Qt Designer files compiled into the program, and
// the typed items that the loader makes for class names or for item names.
#pragma once

#include <QString>

#include <functional>
#include <map>

class QWidget;

namespace plat::kit {

// Makes an item of a registered class for a layout: the parent and the item name are given.
using ItemFactory = std::function<QWidget *(QWidget *parent, const QString &name)>;

// Registers a program class for the class name that layouts use (for example "TalTextitem").
void registerItemClass(const QString &className, ItemFactory factory);
bool isItemClassRegistered(const QString &className);

// Items made before a load and registered for their item names: the loader uses them in place
// of making items of those names. Items that the layout does not name stay with their owner.
using PremadeItems = std::map<QString, QWidget *>;

// The resource path of a layout: ":/<dictionary>/<name>.ui".
QString layoutPath(const QString &dictionary, const QString &name);
bool layoutExists(const QString &dictionary, const QString &name);

// Loads the layout into host: the layout's items become host's descendants, its title the
// host's title (when the host has none). Returns the form widget, or null with error set.
QWidget *loadLayout(const QString &dictionary, const QString &name, QWidget *host,
                    const PremadeItems &premade = {}, QString *error = nullptr);

} // namespace plat::kit
