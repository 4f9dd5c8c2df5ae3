// The reach editor: one reach's name, description, routing method and that method's parameters
// and tables (the Modified Puls storage-outflow table, the 8-point Manning's n and cross
// section). Each method has its own container; only the chosen one shows. Choosing a method
// changes only what the editor shows; Apply replaces the reach's routing after a question.
//
// The editor is bound to its reach by name and observes it: a rename elsewhere renames the
// editor, a routing changed elsewhere refills it, and a reach deleted or replaced under it is
// looked up again by name (the editor refills for the replacement) or closes the editor. Every
// check (the method-change question, the ascending storage-outflow table, the rename) is made
// before anything is written, so a refused apply leaves the reach as it was.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <memory>
#include <string>

class QSpinBox;

namespace tal {

class Reach;
class RoutingMethod;
class TalControlOptionMenu;
class TalTable;
class TalTextitem;

namespace basined {

class ReachEditor : public QorDialog {
    Q_OBJECT
public:
    // Loads "beRoutingReachDialog" from "BasinDictionary".
    explicit ReachEditor(QWidget *leader = nullptr);
    ~ReachEditor() override;

    void setReach(const std::string &name);
    // The edited reach, looked up by name; null when it is no longer in the basin model.
    Reach *reach() const;

    void open() override;
    void close() override;
    bool isModified() const override;
    int applyChanges() override { return apply(0); }

    // 0 when everything was written, -1 when the apply stopped (nothing written then).
    int apply(int saveFlag);
    void ok();

    // The routing code whose container shows.
    int displayedKind() const { return displayedKind_; }
    // The method menu's choice: shows that method's container (nothing is written).
    void showMethod(int kind);
    // The lag field between minutes and hours.
    void setLagInHours(bool hours);
    bool lagInMinutes() const { return lagInMinutes_; }
    void chooseInitialCondition(int position);
    void chooseMuskingumCungeShape(int position);
    void chooseKinematicWaveShape(int position);
    void insertRow();
    void deleteRow();
    // A storage-outflow cell edit ended: the table keeps two empty rows at its end.
    void cellEdited();
    // The Modified Puls storage-outflow graph of the reach (applies first when modified).
    void plot();

    // The reach told the editor something.
    void reachRenamed(const std::string &newName);
    void routingChangedElsewhere();
    void reachGone();
    void rebind();

    TalTable *storageOutflowTable() const { return table_; }
    TalTable *manningsTable() const { return nTable_; }
    TalTable *crossSectionTable() const { return sectionTable_; }

private:
    class Watch;
    class BasinWatch;

    void fill();
    void fillContainer(Reach &reach, int kind);
    void setUpTables();
    void addEmptyRow(int at);
    int checkStorageOutflow();
    int writeParameters(RoutingMethod &routing, bool accept);
    bool confirmMethodChange(int from, int to);
    void watch(Reach *reach);
    QWidget *item(const char *name) const;
    TalTextitem *text(const char *name) const;
    TalControlOptionMenu *optionMenu(const char *name) const;
    QSpinBox *spinner(const char *name) const;

    std::string name_;
    std::string basinName_;
    int displayedKind_ = 501;
    bool lagInMinutes_ = true;
    bool tablesSetUp_ = false;
    bool applying_ = false;
    bool guard_ = false;
    bool refillPending_ = false;
    TalTable *table_ = nullptr;
    TalTable *nTable_ = nullptr;
    TalTable *sectionTable_ = nullptr;
    std::unique_ptr<Watch> watch_;
    std::unique_ptr<BasinWatch> basinWatch_;
};

// Opens the editor of the reach of the current basin model (an open one is raised).
ReachEditor *openReachEditor(const std::string &reach, QWidget *parent = nullptr);

} // namespace basined
} // namespace tal
