// The source and diversion editors: the element editor frame with a source's area, flow ratio
// and its constant discharge or flow gage, and with a diversion's maxima and its table of
// diverted flow against inflow (both columns ascending). Every value that can be refused is
// checked before anything is written.
#pragma once

#include "tal/core/PrecisionNumber.h"
#include "tal/editors/basin/ElementFrame.h"

#include <memory>

namespace tal {

class TalControlOptionMenu;
class TalTable;

namespace basined {

class SourceEditor : public ElementFrameDialog {
    Q_OBJECT
public:
    // Loads "beSourceDialog" from "BasinDictionary".
    explicit SourceEditor(QWidget *leader = nullptr);
    ~SourceEditor() override;

    // The method toggles: 1 constant discharge, 0 flow gage (nothing is written).
    void chooseMethod(int constant);
    int chosenMethod() const;

    // The source told the editor of a description or area changed elsewhere.
    void descriptionChangedElsewhere(const std::string &text);
    void areaChangedElsewhere();

protected:
    void makeFields() override;
    void loaded() override;
    void fillFields(HydrologicElement &element) override;
    bool fieldsModified() const override;
    int checkFields(HydrologicElement &element) override;
    int writeFields(HydrologicElement &element) override;

private:
    class Watch;
    void selectGage(const std::string &name);
    TalTextitem *text(const char *name) const;

    TalTextitem *area_ = nullptr;
    TalTextitem *ratio_ = nullptr;
    TalTextitem *constant_ = nullptr;
    TalControlOptionMenu *gages_ = nullptr;
    std::unique_ptr<Watch> watch_;
};

class DiversionEditor : public ElementFrameDialog {
    Q_OBJECT
public:
    // Loads "bmDiversionDialog" from "BasinDictionary".
    explicit DiversionEditor(QWidget *leader = nullptr);

    void insertRow();
    void deleteRow();
    // An inflow cell edit ended: the table keeps two empty inflow cells.
    void cellEdited();
    TalTable *table() const { return table_; }

protected:
    void makeFields() override;
    void loaded() override;
    void fillFields(HydrologicElement &element) override;
    bool fieldsModified() const override;
    int checkFields(HydrologicElement &element) override;
    int writeFields(HydrologicElement &element) override;

private:
    void emptyRow(int row);

    TalTable *table_ = nullptr;
    TalTextitem *maxVolume_ = nullptr;
    TalTextitem *maxFlow_ = nullptr;
    TalTextitem *divertTo_ = nullptr;
    bool guard_ = false;
    PrecisionNumberArray inflows_;
    PrecisionNumberArray diverted_;
};

ElementFrameDialog *makeSourceEditor(QWidget *leader = nullptr);
ElementFrameDialog *makeDiversionEditor(QWidget *leader = nullptr);

} // namespace basined
} // namespace tal
