// The entries of the schematic's pop-up menus.
#include "tal/schematic/SmMenus.h"

#include <initializer_list>
#include <utility>

namespace tal {

namespace {

using Entry = std::pair<const char *, const char *>; // command, text; a null command separates

// An entry with a null command adds a separator and its text is ignored. Otherwise the action's
// object name is set to the command, which is how the entry is told apart from the others.
void addEntries(QMenu *menu, std::initializer_list<Entry> entries) {
    for (const Entry &e : entries) {
        if (!e.first) {
            menu->addSeparator();
            continue;
        }
        QAction *a = menu->addAction(QString::fromUtf8(e.second));
        a->setObjectName(QString::fromUtf8(e.first));
    }
}

// The submenu gets the given name, and its action in the parent menu gets that name plus "Entry",
// so "ResultsMenu" is shown through an action named "ResultsMenuEntry". The submenu is created by
// the parent menu through addMenu.
QMenu *addSubmenu(QMenu *menu, const char *name, const char *title,
                  std::initializer_list<Entry> entries) {
    QMenu *sub = menu->addMenu(QString::fromUtf8(title));
    sub->setObjectName(QString::fromUtf8(name));
    sub->menuAction()->setObjectName(QString::fromUtf8(name) + QStringLiteral("Entry"));
    addEntries(sub, entries);
    return sub;
}

} // namespace

// The menu is named after the element, so "Reach" gives "ReachMenu". For "SMA_Subbasin" the edit
// entry reads "Edit Subbasin...", while every other name is used as it is. The edit action is
// added directly so its text can include the kind while its command stays "EditElement".
std::unique_ptr<QMenu> makeElementMenu(const std::string &name) {
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QString::fromStdString(name) + QStringLiteral("Menu"));
    const QString kind = name == "SMA_Subbasin" ? QStringLiteral("Subbasin")
                                                : QString::fromStdString(name);
    QAction *edit = menu->addAction(QStringLiteral("Edit ") + kind + QStringLiteral("..."));
    edit->setObjectName(QStringLiteral("EditElement"));
    addEntries(menu.get(), {{"ObservedFlow", "Observed Flow..."}, {"RatingTable", "Rating Table..."}});
    addSubmenu(menu.get(), "ResultsMenu", "Results",
               {{"ViewResults", "Graph..."},
                {"ViewElementSummaryTable", "Summary Table..."},
                {"ViewTimeSeries", "Time-Series Table..."}});
    // Only the soil-moisture subbasin gets the second results submenu.
    if (name == "SMA_Subbasin")
        addSubmenu(menu.get(), "SMA_ResultsMenu", "Soil Moisture Results",
                   {{"ViewSoilMSummary", "Soil Moisture Summary..."},
                    {"ViewSoilMTSS", "Soil Moisture Time-Series Table..."}});
    menu->addSeparator();
    // A sink has no downstream element, so it gets no downstream connection entries.
    if (name != "Sink")
        addEntries(menu.get(), {{"NewFlowLink", "Connect Downstream"},
                                {"DeleteFlowLink", "Delete Downstream Connection"}});
    // Only a diversion gets the diversion connection entries, in addition to the downstream ones.
    if (name == "Diversion")
        addEntries(menu.get(), {{"NewDiversionLink", "Connect Diversion"},
                                {"DisconnectDiversionLink", "Delete Diversion Connection"}});
    // The leading null entry puts a separator before Duplicate and Delete.
    addEntries(menu.get(), {{nullptr, nullptr},
                            {"DuplicateElement", "Duplicate"},
                            {"DeleteElement", "Delete"}});
    return menu;
}

// The view menu has three groups in order: new elements, selection commands and fitting the view.
// Two null entries separate them. The caller owns the menu through the returned pointer.
std::unique_ptr<QMenu> makeViewMenu() {
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("SmViewMenu"));
    addEntries(menu.get(), {{"SmViewNewSubbasin", "New Subbasin"},
                            {"SmViewNewReach", "New Reach"},
                            {"SmViewNewJunction", "New Junction"},
                            {"SmViewNewSource", "New Source"},
                            {"SmViewNewSink", "New Sink"},
                            {"SmViewNewReservoir", "New Reservoir"},
                            {"SmViewNewDiversion", "New Diversion"},
                            {nullptr, nullptr},
                            {"SmViewSelectAll", "Select All"},
                            {"SmViewDuplicateElements", "Duplicate Selected Elements"},
                            {"SmViewDeleteElements", "Delete Selected Elements"},
                            {nullptr, nullptr},
                            {"ResetView", "Fit Basin in View"}});
    return menu;
}

} // namespace tal
