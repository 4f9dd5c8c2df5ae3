// The file chooser's list filter and its checks of open and save paths.
#include "tal/widgets/SmFileChooser.h"

#include "platform/kit/Notices.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSortFilterProxyModel>

#include <climits>

namespace tal {

namespace {

// Hides the files that the chooser does not list.
class SuffixFilter : public QSortFilterProxyModel {
public:
    explicit SuffixFilter(SmFileChooser *chooser)
        : QSortFilterProxyModel(chooser), chooser_(chooser) {}

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override {
        auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        if (!files)
            return true;
        return chooser_->acceptEntry(files->fileInfo(files->index(row, 0, parent)));
    }

public:
    void refilter() { invalidateFilter(); }

private:
    SmFileChooser *chooser_;
};

} // namespace

QString invalidFileNameReason(const QString &path) {
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("no file name given: %1.\n").arg(path);
    // On this platform a name is any bytes but "/" and NUL, at most NAME_MAX bytes long;
    // control characters are refused as well, since no one can type or see them.
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('/'))
            return QStringLiteral("invalid character '%1' in filename: %2.\n")
                .arg(c.unicode() < 0x20 || c.unicode() == 0x7f
                         ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                         : QString(c))
                .arg(name);
    }
    if (QFile::encodeName(name).size() > NAME_MAX)
        return QStringLiteral("file name too long (more than %1 bytes): %2.\n")
            .arg(NAME_MAX)
            .arg(name);
    return {};
}

SmFileChooser::SmFileChooser(std::intptr_t userData, QWidget *parent)
    : QFileDialog(parent), userData_(userData) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::AnyFile);
    setViewMode(QFileDialog::Detail);
    setProxyModel(new SuffixFilter(this));
    // The type box only names the filter: the list is filtered by the suffix alone, so the
    // name pattern must hide nothing of its own.
    if (auto *files = findChild<QFileSystemModel *>())
        files->setNameFilterDisables(true);
    setNameFilter(typeText(QString()));
}

SmFileChooser::~SmFileChooser() {
    delete notice_.data();
}

QString SmFileChooser::typeText(const QString &suffix) {
    if (suffix.isEmpty())
        return QStringLiteral("All Files (*)");
    // A suffix that a name pattern cannot hold is left to the list's own filter.
    static const QRegularExpression patternCharacters(QStringLiteral("[\\s()\\[\\]*?;]"));
    if (suffix.contains(patternCharacters))
        return QStringLiteral("Files ending in %1 (*)").arg(suffix);
    return QStringLiteral("Files ending in %1 (*%1)").arg(suffix);
}

void SmFileChooser::setSuffix(const QString &suffix) {
    suffix_ = suffix;
    // The type box names what the list shows; the list itself is filtered below, byte for
    // byte, whatever the name filter's own case rules are.
    setNameFilter(typeText(suffix));
    if (auto *filter = dynamic_cast<SuffixFilter *>(proxyModel()))
        filter->refilter();
}

bool SmFileChooser::isKindOf(const QObject *object) {
    return qobject_cast<const SmFileChooser *>(object) != nullptr;
}

void SmFileChooser::setSaveMode(bool save) {
    setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
}

bool SmFileChooser::acceptEntry(const QFileInfo &entry) const {
    if (suffix_.isEmpty() || entry.isDir())
        return true;
    // Byte for byte: case counts.
    return entry.fileName().endsWith(suffix_, Qt::CaseSensitive) &&
           entry.fileName().size() >= suffix_.size();
}

void SmFileChooser::refuse(const QString &text) {
    if (!notice_)
        notice_ = new plat::kit::Notice(plat::kit::NoticeKind::Information, windowTitle(), text,
                                        false, this);
    else
        notice_->setText(text);
    notice_->open();
}

int SmFileChooser::validatePath(const QString &path) {
    const QString native = QDir::toNativeSeparators(path);
    if (!saveMode()) {
        const QFileInfo info(path);
        if (!info.exists()) {
            refuse(native + QStringLiteral(": no such file or directory."));
            return 0;
        }
        if (!info.isFile())
            return 0;
    } else {
        if (QFileInfo(path).isDir())
            return 0; // a folder is not a file to write
        const QString why = invalidFileNameReason(path);
        if (!why.isEmpty()) {
            refuse(why);
            return 0;
        }
    }
    if (apply_)
        apply_(native, userData_);
    return 1;
}

int SmFileChooser::handleReset() {
    if (reset_)
        reset_(0, userData_);
    return 1;
}

void SmFileChooser::open() {
    if (refreshPending_) {
        // Reading the folder again shows files made since the chooser was built.
        setDirectory(directory());
        refreshPending_ = false;
    }
    QFileDialog::open();
}

void SmFileChooser::accept() {
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty())
        return;
    // A folder typed into the name field is opened, as the list would open it.
    if (QFileInfo(chosen.first()).isDir()) {
        QFileDialog::accept();
        return;
    }
    if (validatePath(chosen.first()))
        QDialog::accept();
}

} // namespace tal
