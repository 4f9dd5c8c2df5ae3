// The import of a basin or meteorologic model file from any folder into the open project: the
// model files of a folder listed by the names and descriptions in their header lines, copied
// into the project under a name that is new there (the copy's header takes that name too),
// registered and opened.
#pragma once

#include "tal/app/ModelKinds.h"
#include "tal/widgets/QorDialog.h"

#include <string>
#include <vector>

class QTableWidget;

namespace tal {

class DirectoryChooser;
class TalMainDialog;

class TalImportModelDialog : public QorDialog {
    Q_OBJECT
public:
    // kind: Basin ("talImportBasinDialog") or Met ("talImportMetDialog").
    TalImportModelDialog(QWidget *leader, ModelKindCode kind);
    void open() override;
    bool isModified() const override { return false; }

    struct FileEntry {
        std::string name, description, fileName;
    };
    const std::vector<FileEntry> &files() const { return files_; }
    DirectoryChooser *chooser() const { return chooser_; }
    // Lists the model files of the chooser's folder.
    void fill();

    // The Import command; the import itself: 0 done, -1 refused or failed (the user told why).
    int importButton();
    int importSelected();

private:
    std::string item(const char *suffix) const;
    bool nameIsNew(const std::string &name);

    ModelKindCode kind_;
    const char *prefix_;
    QTableWidget *table_ = nullptr;
    DirectoryChooser *chooser_ = nullptr;
    std::vector<FileEntry> files_;
};

// Gives the model in a model file a new name: the value of the file's first line, its key
// kept. The file is replaced as a whole; false (and the file as it was) when that fails.
bool renameModelInFile(const std::string &path, const std::string &newName);

QorDialog *makeImportBasinDialog(TalMainDialog &main);
QorDialog *makeImportMetDialog(TalMainDialog &main);

} // namespace tal
