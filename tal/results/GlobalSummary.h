// The global summary: one row per computed element of the basin model with its peak
// discharge, peak stage (when any element has one), time of peak, volume and drainage area.
#pragma once

#include "tal/results/TSSummary.h"

namespace tal {

class GlobalSummary : public TSSummary {
    Q_OBJECT
public:
    GlobalSummary();
    TextTableModel *textModel() const { return model_; }

protected:
    void fillHeader() override;
    void setupColumns() override;

private:
    TextTableModel *model_ = nullptr;
};

} // namespace tal
