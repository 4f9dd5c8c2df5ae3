// The reservoir editor: the element editor frame with the reservoir's routing curve (its type
// and its table of ascending values) and its initial condition. A descending column refuses the
// whole apply before anything is written.
#pragma once

#include "tal/core/PrecisionNumber.h"
#include "tal/editors/basin/ElementFrame.h"

#include <array>

namespace tal {

class TalControlOptionMenu;
class TalTable;

namespace basined {

class ReservoirEditor : public ElementFrameDialog {
    Q_OBJECT
public:
    // Loads "beReservoirRouteDialog" from "BasinDictionary".
    explicit ReservoirEditor(QWidget *leader = nullptr);

    int curveType() const { return curveType_; }
    // The curve-type buttons: asks, then shows the table of that type (nothing is written).
    void chooseCurveType(int type);
    void insertRow();
    void deleteRow();
    // Positions 0 storage, 1 outflow, 2 elevation, 3 outflow equals inflow.
    void chooseInitialCondition(int position);
    // A cell edit ended: the table keeps two empty rows at its end.
    void cellEdited();
    // Applies when modified, then draws the reservoir's curve.
    void plot();
    TalTable *table() const { return table_; }

protected:
    void makeFields() override;
    void loaded() override;
    void fillFields(HydrologicElement &element) override;
    bool fieldsModified() const override;
    int checkFields(HydrologicElement &element) override;
    int writeFields(HydrologicElement &element) override;

private:
    void setUpTable(HydrologicElement &element);
    void addEmptyRow(int at);
    int columnQuantity(int column) const;
    void showCurveButtons();
    int initialPosition() const;

    TalTable *table_ = nullptr;
    TalTextitem *initialText_ = nullptr;
    TalControlOptionMenu *initialMenu_ = nullptr;
    int curveType_ = 1;
    bool guard_ = false;
    std::array<PrecisionNumberArray, 3> checked_;
};

ElementFrameDialog *makeReservoirEditor(QWidget *leader = nullptr);

} // namespace basined
} // namespace tal
