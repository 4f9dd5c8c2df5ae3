// An editor whose table rows follow the basin model while it is open (the transform editors,
// the subbasin areas, the recession baseflow).
#pragma once

#include "tal/editors/global/GlobalEditor.h"

#include <memory>
#include <set>
#include <string>

namespace tal::globaled {

// Subbasins that come to use the method get a row (in the first blank row), rows of subbasins
// that go or leave the method are removed, a subbasin given a new method of the kind shows its
// values, renamed subbasins are renamed in place; the edits of the other rows stay. Its own
// writes do not make it react.
class FollowingEditor : public GlobalEditor {
    Q_OBJECT
public:
    explicit FollowingEditor(GlobalEditorDescription description);
    ~FollowingEditor() override;
    void open() override;
    // The observers attached: the basin model's and one per subbasin.
    int observerCount() const;

    // From the observers.
    void basinChanged();
    // The subbasin took up, left or replaced a method.
    void methodChanged(const std::string &name);
    void subbasinRenamed(const std::string &oldName, const std::string &newName);
    virtual void basinRenamed(const std::string &name);
    virtual void subbasinValueChanged(const std::string &name) { (void)name; }
    virtual void flowRatioSwitched(int flag) { (void)flag; }
    // The rows made to match the basin model now, and the observers attached again.
    void followBasin();

protected:
    // Brings the rows in line with the basin model: rows come and go, the other rows keep
    // their edits.
    virtual void followRows();
    void writeCell(int row, int column, const std::string &text, MethodRef &method) override;
    void closing() override;
    int rowOf(const std::string &name) const;
    bool writing() const { return writing_; }
    // Makes a change of the editor's own, which it does not hear back as a change of the basin.
    template <class Change> void writeQuietly(Change &&change) {
        writing_ = true;
        change();
        writing_ = false;
    }

private:
    struct Observers;
    void attach();
    void detach();
    void removeRow(int row);
    std::unique_ptr<Observers> observers_;
    bool writing_ = false;
    bool pending_ = false;
    // Subbasins whose method changed since the rows last followed the basin model.
    std::set<std::string> replaced_;
};

} // namespace tal::globaled
