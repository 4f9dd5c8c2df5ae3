// The icon style chooser: a small confirmation in which the user picks how the schematic view
// draws its elements (small icons, normal icons, images, names only).
#pragma once

#include "tal/widgets/QorDialog.h"

#include <QPointer>

namespace tal {

class SmView;

class SmStyleChooser : public QorDialog {
    Q_OBJECT
public:
    // Loads "SmStyleChooser" of "SModel".
    explicit SmStyleChooser(QWidget *leader = nullptr);
    // Remembers the view and selects the item of its style.
    void setView(SmView *view);
    // Sets the view's style from the selected item: OK then closes, Apply keeps it open.
    int applyStyle();

private:
    QPointer<SmView> view_;
};

} // namespace tal
