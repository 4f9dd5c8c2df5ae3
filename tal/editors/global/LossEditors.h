// The loss-method global editors: initial and constant, SCS curve number, gridded SCS curve
// number, Green and Ampt, soil-moisture accounting (with its unit choice) and its gridded form,
// and deficit and constant with its monthly recovery rates. Each is a description over the
// global editor frame; the soil-moisture-accounting and the deficit editors add what their
// methods need.
#pragma once

#include "tal/editors/global/RoutingBaseflowEditors.h"

namespace tal {

class TalTable;

namespace globaled {

// Every loss editor, in menu order.
const std::vector<EditorEntry> &lossEditors();
const GlobalEditorDescription &findLossEditor(const std::string &dialogName);

// Installs their openers under their dialog names.
void installLossEditors();

// Writes only the cells the user changed: a cell left as shown is not handed to the method.
class ChangedCellsEditor : public GlobalEditor {
    Q_OBJECT
public:
    using GlobalEditor::GlobalEditor;

protected:
    void writeCell(int row, int column, const std::string &text, MethodRef &method) override;
};

// Soil-moisture accounting: each subbasin's unit, chosen among the project's units, beside its
// five initial storages; the chosen unit's capacities are shown read-only and follow the
// choice at once.
class SmaLossEditor : public ChangedCellsEditor {
    Q_OBJECT
public:
    SmaLossEditor();
    void open() override;
    void choiceChanged(int row, int column) override;

protected:
    void columnsReady() override;
    void fillCell(int row, int column, const MethodRef &method) override;
    std::string refusal(int row, int column, const std::string &text) const override;
    void writeCell(int row, int column, const std::string &text, MethodRef &method) override;

private:
    void showCapacities(int row, const std::string &unitName);
};

// Deficit and constant loss: the deficit table and, on a page of its own, the twelve monthly
// recovery rates of each subbasin. The monthly rows follow their subbasins by name: a sort of
// either page, or a row gone from the deficit page, never hands one subbasin's rates to another.
class DeficitConstantEditor : public GlobalEditor {
    Q_OBJECT
public:
    DeficitConstantEditor();
    TalTable *monthlyTable() const { return monthly_; }
    bool isModified() const override;
    // The reset sort: asks as the sort does, then keeps the order.
    int resetSort();

protected:
    void columnsReady() override;
    void fillCell(int row, int column, const MethodRef &method) override;
    std::string refusal(int row, int column, const std::string &text) const override;
    void writeCell(int row, int column, const std::string &text, MethodRef &method) override;
    void rowsSorted() override;
    void written() override;

private:
    // The monthly row of the subbasin; -1 when it has none.
    int monthlyRow(const std::string &name) const;
    TalTable *monthly_ = nullptr;
};

} // namespace globaled
} // namespace tal
