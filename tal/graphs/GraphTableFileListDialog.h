// The list of the unit-hydrograph or S-graph tables of the project with the parts of their
// pathnames and their storage files, so that the user can see where each one is stored. It
// follows tables being added and deleted while it is open and edits nothing.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <array>
#include <memory>
#include <string>

class QTableWidget;
class QRadioButton;

namespace tal {

class PairedDataManager;
class PairedDataTable;

// The parts A, B, C, E and F of a pathname ("/A/B/C/D/E/F/"): a part whose closing "/" is
// missing stays empty, and so does every part after it.
std::array<std::string, 5> pathnameParts(const std::string& pathname);

class GraphTableFileListDialog : public QorDialog {
    Q_OBJECT
public:
    explicit GraphTableFileListDialog(QWidget* leader = nullptr);
    ~GraphTableFileListDialog() override;

    // The manager (none: the current project's) and the type shown (1 unit hydrographs, any
    // other value S-graphs).
    void setManager(PairedDataManager* manager) { manager_ = manager; }
    void setType(int type) { type_ = type; }
    void open() override;
    void close() override;
    bool isModified() const override { return false; }
    int applyChanges() override { return 0; }

    void tableAdded(PairedDataTable* table);
    void tableDeleting(PairedDataTable* table);
    // Column widths by the toggle: the pathname's parts or the file name.
    void setColumnWidths();
    QTableWidget* table() const { return table_; }

private:
    class ManagerWatch;
    void fill();
    int rowOf(const std::string& name) const;
    PairedDataManager* manager_ = nullptr;
    int type_ = 1;
    std::unique_ptr<ManagerWatch> watch_;
    QTableWidget* table_ = nullptr;
    QRadioButton* pathnameToggle_ = nullptr;
};

// Opens the list of that type for the current project; an open one is raised instead.
GraphTableFileListDialog* openGraphTableFileList(int type, QWidget* leader = nullptr);

}  // namespace tal
