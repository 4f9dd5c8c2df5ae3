// The rows of an editor that follow the basin model: observers of the basin and of every
// subbasin, and the table made to match the model again after a change.
#include "tal/editors/global/FollowingEditor.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/ElementObserver.h"
#include "tal/basin/Subbasin.h"
#include "tal/widgets/EditorObserver.h"
#include "tal/widgets/TalTable.h"

#include <QMetaObject>

#include <set>
#include <unordered_map>
#include <unordered_set>

namespace tal::globaled {

struct FollowingEditor::Observers {
    class Basin : public BasinEditorObserver {
    public:
        Basin(BasinManager *basin, FollowingEditor *editor) : BasinEditorObserver(basin, editor), editor_(editor) {}
        void elementAdded(HydrologicElement *) override { editor_->basinChanged(); }
        void elementDeleted(HydrologicElement *) override { editor_->basinChanged(); }
        void nameChanged(const std::string &name) override { editor_->basinRenamed(name); }
        void flowRatioSwitchChanged(int flag) override { editor_->flowRatioSwitched(flag); }

    private:
        FollowingEditor *editor_;
    };
    class Sub : public SubbasinObserver {
    public:
        Sub(Element *element, FollowingEditor *editor, std::string name)
            : SubbasinObserver(element), editor_(editor), name_(std::move(name)) {}
        void nameChanged(const std::string &newName) override {
            const std::string old = name_;
            name_ = newName;
            editor_->subbasinRenamed(old, newName);
        }
        // A subbasin that takes up, leaves or replaces the editor's method, whichever family
        // it is of.
        void transformChanged(const TransformMethod *) override { editor_->methodChanged(name_); }
        void baseflowChanged(const BaseflowMethod *) override { editor_->methodChanged(name_); }
        void areaChanged(const ParameterValue &) override { editor_->subbasinValueChanged(name_); }
        void flowRatioChanged(const ParameterValue &) override { editor_->subbasinValueChanged(name_); }

    private:
        FollowingEditor *editor_;
        std::string name_;
    };
    std::unique_ptr<Basin> basin;
    std::vector<std::unique_ptr<Sub>> subbasins;
};

FollowingEditor::FollowingEditor(GlobalEditorDescription description) : GlobalEditor(std::move(description)) {}

FollowingEditor::~FollowingEditor() { detach(); }

void FollowingEditor::open() {
    GlobalEditor::open();
    attach();
}

void FollowingEditor::closing() { detach(); }

void FollowingEditor::attach() {
    detach();
    BasinManager *b = basin();
    if (!b)
        return;
    observers_ = std::make_unique<Observers>();
    observers_->basin = std::make_unique<Observers::Basin>(b, this);
    // Every subbasin: one that takes up the method later must be heard too.
    for (HydrologicElement *e : b->getElementsOfKinds(1, 9))
        observers_->subbasins.push_back(std::make_unique<Observers::Sub>(e, this, e->name()));
}

void FollowingEditor::detach() { observers_.reset(); }

int FollowingEditor::observerCount() const {
    if (!observers_)
        return 0;
    return (observers_->basin ? 1 : 0) + static_cast<int>(observers_->subbasins.size());
}

void FollowingEditor::basinChanged() {
    if (writing_ || pending_)
        return;
    // An element is told of before it goes: the rows follow once the change is done.
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            pending_ = false;
            if (isOpen())
                followBasin();
        },
        Qt::QueuedConnection);
}

void FollowingEditor::methodChanged(const std::string &name) {
    if (writing_)
        return;
    replaced_.insert(name);
    basinChanged();
}

int FollowingEditor::rowOf(const std::string &name) const {
    const std::vector<std::string> names = rowNames();
    for (std::size_t r = 0; r < names.size(); ++r)
        if (!name.empty() && names[r] == name)
            return static_cast<int>(r);
    return -1;
}

void FollowingEditor::removeRow(int row) {
    std::vector<int> order;
    for (int r = 0; r < table()->rowCount(); ++r)
        if (r != row)
            order.push_back(r);
    order.push_back(row);
    table()->reorderRows(order);
    table()->setRowCount(table()->rowCount() - 1);
}

void FollowingEditor::followBasin() {
    followRows();
    attach();
}

void FollowingEditor::followRows() {
    endCellEdit();
    const std::set<std::string> replaced = std::move(replaced_);
    replaced_.clear();
    // Looked up by name through sets and maps: a basin model may hold thousands of subbasins.
    const std::vector<HydrologicElement *> now = elementsWithMethod();
    std::unordered_set<std::string> names;
    for (HydrologicElement *e : now)
        names.insert(e->name());
    // Rows of subbasins that went or left the method leave the table.
    const std::vector<std::string> shown = rowNames();
    for (int r = static_cast<int>(shown.size()) - 1; r >= 0; --r) {
        const std::string &name = shown[static_cast<std::size_t>(r)];
        if (!name.empty() && names.count(name) == 0)
            removeRow(r);
    }
    std::unordered_map<std::string, int> rowByName;
    std::vector<int> blankRows;
    const std::vector<std::string> kept = rowNames();
    for (std::size_t r = 0; r < kept.size(); ++r) {
        if (kept[r].empty())
            blankRows.push_back(static_cast<int>(r));
        else
            rowByName.emplace(kept[r], static_cast<int>(r));
    }
    // Newcomers take the first blank row, or a row of their own after the last.
    std::size_t nextBlank = 0;
    for (HydrologicElement *e : now) {
        if (const auto shownRow = rowByName.find(e->name()); shownRow != rowByName.end()) {
            // A subbasin whose method was replaced shows the new method's values.
            if (replaced.count(e->name()) != 0)
                fillElementRow(shownRow->second, *e);
            continue;
        }
        int row = -1;
        if (nextBlank < blankRows.size()) {
            row = blankRows[nextBlank++];
        } else {
            row = table()->rowCount();
            table()->setRowCount(row + 1);
        }
        fillElementRow(row, *e);
        rowByName.emplace(e->name(), row);
    }
    for (int r = table()->rowCount(); r < description().minimumRows; ++r) {
        table()->setRowCount(r + 1);
        blankRow(r);
    }
    table()->redrawAll();
}

void FollowingEditor::subbasinRenamed(const std::string &oldName, const std::string &newName) {
    const int row = rowOf(oldName);
    if (row >= 0) {
        setTextCell(row, 0, newName);
        table()->redrawRow(row);
    }
}

void FollowingEditor::basinRenamed(const std::string &name) { followBasinName(name); }

void FollowingEditor::writeCell(int row, int column, const std::string &text, MethodRef &method) {
    writing_ = true;
    GlobalEditor::writeCell(row, column, text, method);
    writing_ = false;
}

} // namespace tal::globaled
