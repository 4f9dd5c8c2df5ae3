// The import of a card-image input file into the open project: the input file, the names of
// the three models the import makes, the import, and the message log of what it did.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <string>

namespace tal {

class SmFileChooser;
class TalMainDialog;

class Qor1ImportDialog : public QorDialog {
    Q_OBJECT
public:
    // Loads "qor1ImportDialog" of "MiscDictionary"; destroyed when it closes.
    explicit Qor1ImportDialog(QWidget *leader = nullptr);
    void open() override;
    bool isModified() const override { return false; }

    const std::string &inputPath() const { return inputPath_; }
    const std::string &defaultModelName() const { return defaultName_; }
    // What the file chooser hands over.
    void fileChosen(const std::string &path);
    SmFileChooser *chooser() const { return chooser_; }

    int chooseFile();
    int importFile();

private:
    std::string inputPath_;
    std::string defaultName_;
    SmFileChooser *chooser_ = nullptr;
};

QorDialog *makeQor1ImportDialog(TalMainDialog &main);

} // namespace tal
