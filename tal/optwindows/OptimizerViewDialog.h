// The optimizer schematic: the trial's own copies of its location and of every element
// upstream of it, drawn with the schematic's glyphs on a canvas of their own, with pop-up
// menus that open the results windows of each element.
#pragma once

#include "tal/schematic/TalDomain.h"
#include "tal/widgets/ElementWindows.h"
#include "tal/widgets/GxCanvas.h"

#include <memory>
#include <string>

namespace tal {

class BasinOptimizer;
class HydrologicElement;
class ManagerWatch;
class OptimizationManager;
class QorDialog;
class SmGlyph;

// The canvas of one trial: one glyph per element of the trial and the background maps of the
// project's current basin model. It watches nothing itself; its window refreshes it.
class OptimizerDomain : public TalDomain {
    Q_OBJECT
public:
    explicit OptimizerDomain(QObject *parent = nullptr);
    ~OptimizerDomain() override;
    void setTrial(BasinOptimizer *trial) { trial_ = trial; }
    BasinOptimizer *trial() const { return trial_; }
    WorldRect worldExtents() const override;
    void populate();
    void clear();
    void refresh();

private:
    BasinOptimizer *trial_ = nullptr;
};

// The view of the optimizer schematic: its three results commands act on the element whose
// glyph (or name label) the pop-up menu was opened on.
class OptimizerView : public TalDomainView {
    Q_OBJECT
public:
    explicit OptimizerView(QWidget *parent = nullptr);
    OptimizerDomain *optimizerDomain() const;
    // The element of the last pop-up; null for none.
    HydrologicElement *menuElement() const;
    // 0 when a window was opened or raised, -1 for a kind without such a window.
    int viewResults(HydrologicElement *element);
    int viewElementSummary(HydrologicElement *element);
    int viewTimeSeries(HydrologicElement *element);
    int iconStyle() const { return iconStyle_; }
    void setIconStyle(int style);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int iconStyle_ = 2;
};

class OptimizerViewDialog : public GxDialog {
    Q_OBJECT
public:
    OptimizerViewDialog(QWidget *leader, OptimizationManager *manager);
    ~OptimizerViewDialog() override;

    void setTrial(BasinOptimizer *trial);
    BasinOptimizer *trial() const { return trial_; }
    void refresh() override;
    void open() override;
    void close() override;
    bool isModified() const override { return false; }
    OptimizerView *view() const { return view_; }
    OptimizerDomain *domain() const { return domain_; }
    // The manager whose trial is shown; null once it has gone.
    OptimizationManager *manager() const;

private:
    OptimizerView *view_ = nullptr;
    OptimizerDomain *domain_ = nullptr;
    BasinOptimizer *trial_ = nullptr;
    std::unique_ptr<ManagerWatch> watch_;
};

// The results windows of a trial's element (graph, summary table, time-series table): they
// show the trial's own copy of the element and its records, say so in their titles, close when
// the manager drops the trial and refresh after every compute. An element that the trial has
// not computed opens nothing and a note says so. An open window of the trial's element is
// raised instead. Null when nothing opened.
QorDialog *openTrialWindow(ElementWindow kind, OptimizationManager &manager,
                           BasinOptimizer &trial, const std::string &element, QWidget *parent);
// What the titles of a trial's windows end with, and the instance key of such a window.
std::string trialTitleSuffix(const std::string &run, int number);
std::string trialWindowKey(const std::string &trialName, const std::string &element);

// Shows (and raises) an open optimizer schematic, or opens one on the manager's current
// trial; null when there is no current trial.
OptimizerViewDialog *openOptimizerView(OptimizationManager &manager, QWidget *leader);

} // namespace tal
