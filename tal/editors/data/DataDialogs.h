// What the gage and paired-data dialogs share: instance keys by type, the notices they post,
// the help texts of their fields, text-item and table-cell helpers, and the links through
// which a dialog follows one gage or one table without holding it past its life.
#pragma once

#include "tal/met/Gage.h"
#include "tal/met/GageManager.h"
#include "tal/paireddata/PairedDataTable.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/TableSupport.h"

#include <QColor>
#include <QPointer>

#include <functional>
#include <string>

class QAction;
class QMenu;
class QWidget;

namespace tal {

class QorDialog;
class TalTable;
class TalTextitem;
class htable;

// The helpers live in a namespace of their own so that their short names meet no others.
namespace datadlg {

// "Flow Gage" for discharge gages, "Precip Gage" for every other type.
std::string gageKey(int gageType);
// "Unit Hydrograph" or "S-Graph".
std::string pairedDataKey(int type);

// An information notice over the current notice owner.
void postDataNote(const std::string &text);

// The text becomes the item's text and stored text, not modified.
void showStored(TalTextitem *item, const std::string &text);

// The width of a text in the table's font.
int textWidthIn(const QWidget *widget, const char *text);

// The dialog's colour of colour-scheme index 2, for read-only columns.
QColor readOnlyColour();

// Makes a column read-only and shaded, or editable through a text cell editor.
void setColumnEditing(htable *table, int column, bool editable);

// The row whose column 0 text, trimmed, equals the name exactly; -1 when none.
int findRowByName(const htable *table, const std::string &name);

// The first selected row, or -1.
int selectedRow(const htable *table);

// The window frame's close of a dialog that holds edits asks ("editConfirm") first: Ok or
// Apply applies them (an apply that is refused keeps the dialog open, with its notice); any
// other answer drops them. True when the dialog may close.
bool mayCloseWithEdits(QorDialog *dialog);

// The action of that name in the dialog.
QAction *dialogAction(const QorDialog *dialog, const char *name);

// The gage's units in upper case are "CFS" or "INCHES": unit system 1, else 2.
int gageUnitSystem(const Gage &gage);
// "Discharge\n", "Incremental Precip\n" or "Cumulative Precip\n" followed by the units in
// lower case.
std::string gageValueHeader(Gage &gage);

// Follows one gage for a dialog: null once the gage is gone; the callbacks run on its notices.
class GageLink : public GageObserver {
public:
    explicit GageLink(Gage *gage) : GageObserver(gage) {}
    std::function<void(int)> onInterval;
    std::function<void(const std::string &)> onDescription;
    std::function<void(const std::string &)> onPathname;
    std::function<void(const DmsAngle &, const DmsAngle &)> onLocation;
    void intervalChanged(int minutes) override {
        if (onInterval)
            onInterval(minutes);
    }
    void descriptionChanged(const std::string &text) override {
        if (onDescription)
            onDescription(text);
    }
    void pathnameChanged(const std::string &pathname) override {
        if (onPathname)
            onPathname(pathname);
    }
    void locationChanged(const DmsAngle &latitude, const DmsAngle &longitude) override {
        if (onLocation)
            onLocation(latitude, longitude);
    }
};

// Follows one paired-data table for a dialog: null once the table is gone.
class TableLink : public PairedDataObserver {
public:
    explicit TableLink(PairedDataTable *table) : PairedDataObserver(table) {}
    std::function<void(const std::string &)> onDescription;
    std::function<void(const std::string &)> onFile;
    std::function<void(const std::string &)> onPathname;
    std::function<void(int)> onInterval;
    void descriptionChanged(const std::string &text) override {
        if (onDescription)
            onDescription(text);
    }
    void kstFileChanged(const std::string &text) override {
        if (onFile)
            onFile(text);
    }
    void pathnameChanged(const std::string &text) override {
        if (onPathname)
            onPathname(text);
    }
    void timeIntervalChanged(int minutes) override {
        if (onInterval)
            onInterval(minutes);
    }
};

// Hears the gages of a manager come and go.
class GageManagerLink : public GageManagerObserver {
public:
    explicit GageManagerLink(GageManager *manager) : GageManagerObserver(manager) {}
    std::function<void(Gage *)> onAdded;
    std::function<void(Gage *)> onDeleted;
    void gageAdded(Gage *gage) override {
        if (onAdded)
            onAdded(gage);
    }
    void gageDeleted(Gage *gage) override {
        if (onDeleted)
            onDeleted(gage);
    }
    GageManager *manager() const { return static_cast<GageManager *>(component()); }
};

// The project's gage file: the project's directory and its name followed by ".gage".
std::string projectGageFilePath();
// Writes the gage file when the manager or a gage is modified.
void writeGageFile(GageManager *manager);

} // namespace datadlg
using namespace datadlg;

} // namespace tal

namespace tal::datadlg {
// The multi-line description editor over a text item of the dialog, keyed by the item's name.
void openDescriptionEditor(QorDialog *dialog, TalTextitem *item, const std::string &leftLabel,
                           const std::string &title);
// The read-only text viewer keyed by the item's name.
void openDescriptionViewer(QorDialog *dialog, const std::string &key, const std::string &text,
                           const std::string &leftLabel, const std::string &title);
} // namespace tal::datadlg
