// The directory chooser of the dialogs that find files on disk: the path of the current folder
// as a menu of its ancestors, the list of its subfolders (".." for the parent, never "."), and
// Up and Down buttons. Also the readers of the header lines of the files it finds.
#pragma once

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QListWidget;
class QAbstractButton;

namespace tal {

class QorDialog;

class DirectoryChooser : public QObject {
    Q_OBJECT
public:
    // Takes the items "fileChooserDirectoryOptionMenu", "fileChooserDirectoryList",
    // "fileChooserUpButton" and "fileChooserDownButton" of the dialog.
    explicit DirectoryChooser(QorDialog *dialog);

    // Shows the folder; false (and nothing changed) when it cannot be listed.
    bool setDirectory(const std::string &directory);
    const std::string &directory() const { return directory_; }
    // The subfolders shown, sorted without regard to case; ".." first unless at the root.
    const std::vector<std::string> &entries() const { return entries_; }

    // The moves a user makes.
    bool up();
    bool down(); // into the selected subfolder; nothing for ".." or no selection
    bool enter(const std::string &entry);
    bool chooseAncestor(int index); // the index-th component of the path menu

    // Told after every change of folder.
    std::function<void()> changed;

private:
    void show();

    QComboBox *menu_ = nullptr;
    QListWidget *list_ = nullptr;
    QAbstractButton *upButton_ = nullptr;
    QAbstractButton *downButton_ = nullptr;
    std::string directory_;
    std::vector<std::string> entries_;
};

// The folders of a directory (".." included unless it is the root); false when it cannot be
// listed.
bool listSubdirectories(const std::string &directory, std::vector<std::string> &entries);
// The regular files of a directory in the order the directory gives them.
std::vector<std::string> listFiles(const std::string &directory);

// The first two lines of a file as the header reader takes them: the first at most 95
// characters, the second (which continues a longer first line) at most 1039; false when the
// file cannot be read.
bool readHeaderLines(const std::string &path, std::string &first, std::string &second);
// A header line's value: blanks removed at both ends, then everything up to and including the
// first blank (the key), then the first line feed and carriage return.
std::string headerValue(const std::string &line);

} // namespace tal
