// The one-element-at-a-time routing and baseflow editors: bounded recession baseflow,
// Muskingum-Cunge eight-point routing and Modified Puls routing.
#pragma once

#include "tal/editors/global/FormEditor.h"

namespace tal {

class TalControlOptionMenu;
class TalTable;

namespace globaled {

class BoundedRecessionEditor : public GlobalFormEditor {
    Q_OBJECT
public:
    BoundedRecessionEditor();
    TalTable *table() const { return table_; }

protected:
    void setupForm() override;
    void showMethod(const MethodRef &method) override;
    bool formModified() const override;
    std::string refusal() const override;
    void writeMethod(MethodRef &method) override;

private:
    TalTable *table_;
    TalTextitem *initial_;
    TalTextitem *recession_;
    TalControlOptionMenu *form_;
};

class MuskCunge8PointEditor : public GlobalFormEditor {
    Q_OBJECT
public:
    MuskCunge8PointEditor();
    TalTable *crossSection() const { return section_; }
    TalTable *manning() const { return manning_; }

protected:
    void setupForm() override;
    void showMethod(const MethodRef &method) override;
    bool formModified() const override;
    std::string refusal() const override;
    void writeMethod(MethodRef &method) override;

private:
    TalTable *section_;
    TalTable *manning_;
    TalTextitem *length_;
    TalTextitem *slope_;
};

// Modified Puls routing: subreaches, initial condition and the storage-outflow table.
class ModPulsEditor : public GlobalFormEditor {
    Q_OBJECT
public:
    ModPulsEditor();
    TalTable *table() const { return table_; }
    // Inserts a blank row after the selected one; deletes the selected row.
    void insertRow();
    void deleteRow();
    // The storage-outflow curve of the shown reach, after what is typed has been written back.
    void graph();

protected:
    void setupForm() override;
    void showMethod(const MethodRef &method) override;
    bool formModified() const override;
    std::string refusal() const override;
    void writeMethod(MethodRef &method) override;

private:
    void blankRow(int row);
    TalTable *table_;
    TalTextitem *initial_;
    TalControlOptionMenu *condition_;
    int shownSubreaches_ = 0;
    int shownCondition_ = 0;
    bool rowsDeleted_ = false;
};

// Installs their openers under their dialog names.
void installFormEditors();

} // namespace globaled
} // namespace tal
