// The basin model attributes dialog: the description, the map and grid-cell files, the default
// methods of new elements, the unit system and the flow-ratio and local-flow switches of the
// current basin model, written on OK.
#pragma once

#include "tal/basin/DefaultAttributes.h"
#include "tal/widgets/QorDialog.h"

#include <QPointer>

#include <string>

class QFileDialog;

namespace tal {

class BasinManager;
class TalTextitem;

namespace basined {

class BasinAttributesDialog : public QorDialog {
    Q_OBJECT
public:
    // Loads "basinAttributesDialog" from "BasinDictionary".
    explicit BasinAttributesDialog(QWidget *leader = nullptr);

    void open() override;
    void close() override;
    bool isModified() const override;
    int applyChanges() override { return apply(); }
    // 0 applied (or nothing to apply), -1 refused.
    int apply();
    void ok();
    // An option-menu entry chosen, by its name.
    void chooseEntry(const std::string &entry);
    // The path a file chooser gave: the map file (0) or the grid-cell file (1).
    void fileChosen(int which, const std::string &path);
    void chooseFile(int which);

    const DefaultAttributes &workingDefaults() const { return defaults_; }

private:
    BasinManager *basin() const;

    std::string basinName_;
    DefaultAttributes defaults_;
    TalTextitem *nameText_ = nullptr;
    TalTextitem *descText_ = nullptr;
    TalTextitem *mapText_ = nullptr;
    TalTextitem *cellText_ = nullptr;
    QPointer<QFileDialog> choosers_[2];
};

} // namespace basined
} // namespace tal
