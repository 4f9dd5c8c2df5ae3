// The set-up dialogs of the spatial maps: the user picks a basin model, a meteorologic model,
// control model and a time window (and how to draw), and OK opens the map. The
// chosen models become the project's current ones; a model with unsaved edits is never
// replaced without asking first.
#pragma once

#include "tal/core/DateTime.h"
#include "tal/widgets/QorDialog.h"

#include <string>

class QAction;

namespace tal {

class ControlManager;
class Project;
class TalControlOptionMenu;
class TalTextitem;

class MapSetupDialog : public QorDialog {
    Q_OBJECT
public:
    void open() override;
    void close() override;

    // The OK action: 0 when the map opened, -1 when the dialog stays open.
    virtual int showMap() = 0;
    void fillBasinMenu();
    void fillMetMenu();
    void fillControlMenu();
    void showControlWindow(const ControlManager& control);
    // A control model entry was chosen: it becomes current and its window is shown.
    void controlChosen();
    void ok();
    void cancel();

protected:
    // prefix names the items: prefix + "BasinOptionMenu", "StartDateText" and so on.
    MapSetupDialog(const QString& dictionary, const QString& layout, const QString& prefix,
                   const QString& controlMenu, QWidget* leader);
    TalControlOptionMenu* menu(const QString& name) const;
    int selectedIndex(const QString& name) const;
    bool toggled(const QString& actionName) const;
    // Makes the chosen models current (asking first where edits would be lost); the time
    // window read and checked. False (with the notice posted) when the dialog must stay open.
    bool takeChoices(DateTime& start, DateTime& end);
    // The refusal: the dialog owns the notice that says why.
    int refuse(const std::string& text);

    QString prefix_;
    QString controlMenu_;
    TalTextitem* startDate_ = nullptr;
    TalTextitem* startTime_ = nullptr;
    TalTextitem* endDate_ = nullptr;
    TalTextitem* endTime_ = nullptr;
};

class ViewGagedPrecipDialog : public MapSetupDialog {
    Q_OBJECT
public:
    explicit ViewGagedPrecipDialog(QWidget* leader = nullptr);
    int showMap() override;
};

class ViewGridPrecipDialog : public MapSetupDialog {
    Q_OBJECT
public:
    explicit ViewGridPrecipDialog(QWidget* leader = nullptr);
    int showMap() override;
};

class ViewBasinPropsDialog : public MapSetupDialog {
    Q_OBJECT
public:
    explicit ViewBasinPropsDialog(QWidget* leader = nullptr);
    int showMap() override;
    int apply() { return showMap(); }
};

// The field help of the four time items (indexes 0 to 3).
const char* mapSetupHelp(unsigned field);

} // namespace tal
