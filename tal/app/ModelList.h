// ModelList: one of the main window's three lists of the open project's models (basin models,
// meteorologic models, control specifications): a current-model mark and the model name per
// row. A click shows the model's description, a double click opens the model and its window,
// the Delete key deletes the model from the project.
#pragma once

#include "tal/widgets/htable.h"

#include <string>
#include <vector>

namespace tal {

class Project;
class ProjectComponent;
class QorDialog;
class TalMainDialog;
struct ModelListEntry;

inline constexpr int kModelListBasin = 1;
inline constexpr int kModelListMet = 2;
inline constexpr int kModelListControl = 3;

// The project's entries of a list kind, and its open model of that kind; null without a
// project (or an open model).
std::vector<ModelListEntry> *modelEntries(Project *project, int listKind);
ProjectComponent *openModel(Project *project, int listKind);

class ModelList : public htable {
    Q_OBJECT
public:
    explicit ModelList(QWidget *parent = nullptr);

    // Two columns: the check marks (20 wide) and the names; one row selected at a time.
    void setup();

    int listKind() const { return kind_; }
    void setListKind(int kind) { kind_ = kind; }
    // The current project's entries of the list's kind; null without a project. Looked up at
    // each use, so the list never holds entries of a project that has gone.
    std::vector<ModelListEntry> *entries() const;

    QString rowName(int row) const;
    bool isMarked(int row) const;
    void setRow(int row, const QString &name, bool marked);
    // The first selected row, or -1.
    int selectedRow() const;
    void selectRow(int row);
    void clearRowSelection();
    void removeRow(int row);
    void removeAllRows();
    void moveRow(int from, int to);
    // The vertical scroll bar is shown with more rows than fit.
    void setScrollBarShown(bool shown);

    // What a click (clickCount 1) or a double click (2) on a row does.
    void notify(int notification, int clickCount);
    // Deletes the selected model after the user's confirmation; answers 0.
    int deleteSelected();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    TalMainDialog *mainWindow() const;
    void openSelected(const std::string &name);
    void openBasin(const std::string &name);
    void openMet(const std::string &name);
    void openControl(const std::string &name);

    int kind_ = 0;
};

// Makes a list for the owner's layout under the item name.
ModelList *newModelList(QorDialog *owner, const QString &itemName);

// Name orders of the sort commands: an empty name sorts after every other; otherwise byte by
// byte, case counting.
int compareNamesAscending(const QString &a, const QString &b);
int compareNamesDescending(const QString &a, const QString &b);

} // namespace tal
