// The directory chooser and the file header readers.
#include "tal/app/DirectoryChooser.h"

#include "tal/widgets/QorDialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>

namespace tal {

namespace {

bool lessIgnoringCase(const std::string &a, const std::string &b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Compares characters after tolower, so "apps" sorts before "Bin", and "b" and "B" compare
        // equal.
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

std::string joinFolder(const std::string &directory, const std::string &name) {
    // A slash is added only when the directory does not already end in one: "/" with "usr" gives
    // "/usr", and "/usr" with "lib" gives "/usr/lib".
    if (directory.empty() || directory.back() == '/')
        return directory + name;
    return directory + '/' + name;
}

std::string parentOf(const std::string &directory) {
    const std::size_t slash = directory.find_last_of('/');
    // No slash, or only the leading one, gives the root: "/usr" and "usr" both give "/", while
    // "/usr/lib" gives "/usr".
    if (slash == std::string::npos || slash == 0)
        return "/";
    return directory.substr(0, slash);
}

// The components of a path: "/" then each folder.
std::vector<std::string> components(const std::string &directory) {
    // Index 0 stands for the root. The scan starts after the leading slash and skips empty parts,
    // so "/usr//lib" gives "/", "usr", "lib", and the index of a part is its depth, as
    // chooseAncestor reads it.
    std::vector<std::string> parts{"/"};
    std::size_t at = 1;
    while (at < directory.size()) {
        const std::size_t next = directory.find('/', at);
        const std::string part = directory.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (!part.empty())
            parts.push_back(part);
        if (next == std::string::npos)
            break;
        at = next + 1;
    }
    return parts;
}

std::string trimBlanks(const std::string &text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool readLimited(std::FILE *file, std::size_t limit, std::string &line) {
    line.clear();
    int c = 0;
    // Stops after a newline, which is kept, or at the limit, leaving the rest of a longer line for
    // the next read. The result is false only when nothing was read at all.
    while (line.size() < limit && (c = std::fgetc(file)) != EOF) {
        line.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    return !line.empty();
}

} // namespace

bool listSubdirectories(const std::string &directory, std::vector<std::string> &entries) {
    DIR *dir = ::opendir(directory.c_str());
    if (!dir)
        return false;
    std::vector<std::string> found;
    // The listing's "." and ".." are dropped, and only names that stat as directories are kept.
    // ".." is then added back for every folder but "/", so the up button and enter can rely on it.
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        if (::stat(joinFolder(directory, name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            found.push_back(name);
    }
    ::closedir(dir);
    if (directory != "/")
        found.push_back("..");
    // Sorted case-blind together with the added "..".
    std::sort(found.begin(), found.end(), lessIgnoringCase);
    entries = std::move(found);
    return true;
}

std::vector<std::string> listFiles(const std::string &directory) {
    std::vector<std::string> files;
    DIR *dir = ::opendir(directory.c_str());
    if (!dir)
        return files;
    while (const dirent *entry = ::readdir(dir)) {
        struct stat info {};
        const std::string name = entry->d_name;
        // Only names that stat as regular files are kept, in readdir order and unsorted; a
        // directory that cannot be opened gives an empty list.
        if (::stat(joinFolder(directory, name).c_str(), &info) == 0 && S_ISREG(info.st_mode))
            files.push_back(name);
    }
    ::closedir(dir);
    return files;
}

bool readHeaderLines(const std::string &path, std::string &first, std::string &second) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // The first line holds at most 95 bytes and the second at most 1039. Any file that opens
    // answers true, even an empty one, which leaves both strings empty.
    readLimited(file, 95, first);
    readLimited(file, 1039, second);
    std::fclose(file);
    return true;
}

std::string headerValue(const std::string &line) {
    // For example, "Key value text\r\n" loses "Key " up to the first blank, then its first LF and
    // first CR, giving "value text". A line without a blank keeps all its words.
    std::string value = trimBlanks(line);
    const std::size_t blank = value.find(' ');
    if (blank != std::string::npos)
        value.erase(0, blank + 1);
    if (const std::size_t lf = value.find('\n'); lf != std::string::npos)
        value.erase(lf, 1);
    if (const std::size_t cr = value.find('\r'); cr != std::string::npos)
        value.erase(cr, 1);
    return value;
}

DirectoryChooser::DirectoryChooser(QorDialog *dialog) : QObject(dialog) {
    // Each widget is found by item name in the dialog; a missing one stays null and is skipped
    // everywhere. The chooser is a child of the dialog, so it is destroyed with it.
    menu_ = qobject_cast<QComboBox *>(dialog->findItem(QStringLiteral("fileChooserDirectoryOptionMenu")));
    list_ = qobject_cast<QListWidget *>(dialog->findItem(QStringLiteral("fileChooserDirectoryList")));
    upButton_ = qobject_cast<QAbstractButton *>(dialog->findItem(QStringLiteral("fileChooserUpButton")));
    downButton_ = qobject_cast<QAbstractButton *>(dialog->findItem(QStringLiteral("fileChooserDownButton")));
    if (list_)
        connect(list_, &QListWidget::itemDoubleClicked, this,
                [this](QListWidgetItem *item) { enter(item->text().toStdString()); });
    if (upButton_)
        connect(upButton_, &QAbstractButton::clicked, this, [this] { up(); });
    if (downButton_)
        connect(downButton_, &QAbstractButton::clicked, this, [this] { down(); });
    if (menu_)
        connect(menu_, &QComboBox::activated, this, [this](int index) { chooseAncestor(index); });
}

bool DirectoryChooser::setDirectory(const std::string &directory) {
    // Empty means the root, and trailing slashes are dropped except the root's, so "/usr//"
    // becomes "/usr". A folder that cannot be opened leaves the folder, list and menu as they were
    // and answers false; changed runs only after a successful move.
    std::string folder = directory.empty() ? "/" : directory;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::vector<std::string> entries;
    if (!listSubdirectories(folder, entries))
        return false;
    directory_ = folder;
    entries_ = std::move(entries);
    show();
    if (changed)
        changed();
    return true;
}

void DirectoryChooser::show() {
    if (list_) {
        list_->clear();
        for (const std::string &e : entries_)
            list_->addItem(QString::fromStdString(e));
        if (list_->count() > 0)
            list_->setCurrentRow(0);
    }
    if (menu_) {
        menu_->clear();
        for (const std::string &part : components(directory_))
            menu_->addItem(QString::fromStdString(part));
        // The last component, the folder being shown, is the one the menu displays.
        menu_->setCurrentIndex(menu_->count() - 1);
    }
    // Up is enabled by the ".." entry, so it is enabled in any folder but the root; Down is
    // enabled by any real subfolder.
    const bool hasParent = std::find(entries_.begin(), entries_.end(), "..") != entries_.end();
    const bool hasChild = std::any_of(entries_.begin(), entries_.end(),
                                      [](const std::string &e) { return e != ".."; });
    if (upButton_)
        upButton_->setEnabled(hasParent);
    if (downButton_)
        downButton_->setEnabled(hasChild);
}

bool DirectoryChooser::up() {
    if (directory_ == "/")
        return false;
    return setDirectory(parentOf(directory_));
}

bool DirectoryChooser::down() {
    // Needs a selected current item; ".." is refused here because Up moves to the parent.
    if (!list_ || !list_->currentItem() || list_->selectedItems().isEmpty())
        return false;
    const std::string entry = list_->currentItem()->text().toStdString();
    if (entry == "..")
        return false;
    return enter(entry);
}

bool DirectoryChooser::enter(const std::string &entry) {
    if (entry == "..")
        return up();
    // Only a folder the list shows: a typed or stale name never leaves the listing's folder.
    if (entry.empty() || entry == "." || entry.find('/') != std::string::npos ||
        std::find(entries_.begin(), entries_.end(), entry) == entries_.end())
        return false;
    return setDirectory(joinFolder(directory_, entry));
}

bool DirectoryChooser::chooseAncestor(int index) {
    const std::vector<std::string> parts = components(directory_);
    if (index < 0 || index >= static_cast<int>(parts.size()))
        return false;
    std::string folder = "/";
    // Rebuilds the path from the root down to the chosen depth: in "/usr/lib", index 1 gives
    // "/usr" and index 0 gives "/".
    for (int i = 1; i <= index; ++i)
        folder = joinFolder(folder, parts[i]);
    return setDirectory(folder);
}

} // namespace tal
