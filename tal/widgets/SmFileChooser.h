// The program's file chooser: lists directories and the files that end in a given suffix,
// refuses a missing file when opening and a name this platform cannot store when saving, and
// hands the accepted path to a plain function with a word of user data.
#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QString>

#include <cstdint>

class QFileInfo;

namespace plat::kit {
class Notice;
}

namespace tal {

class SmFileChooser : public QFileDialog {
    Q_OBJECT
public:
    using ApplyFunction = void (*)(const QString &path, std::intptr_t userData);
    using ResetFunction = void (*)(int, std::intptr_t userData);

    explicit SmFileChooser(std::intptr_t userData = 0, QWidget *parent = nullptr);
    ~SmFileChooser() override;

    static bool isKindOf(const QObject *object);

    void setApplyFunction(ApplyFunction f) { apply_ = f; }
    void setResetFunction(ResetFunction f) { reset_ = f; }
    // An empty suffix lists every file.
    void setSuffix(const QString &suffix);
    const QString &suffix() const { return suffix_; }
    // The text of the type box for a suffix: "All Files (*)" for none.
    static QString typeText(const QString &suffix);
    // Save mode names a file to write; otherwise an existing file is opened.
    void setSaveMode(bool save);
    bool saveMode() const { return acceptMode() == QFileDialog::AcceptSave; }

    // Whether the list shows the entry.
    bool acceptEntry(const QFileInfo &entry) const;
    // 1 accepts the path (and hands it to the apply function), 0 refuses it.
    int validatePath(const QString &path);
    // The kit's Reset action.
    int handleReset();

    // The notice of the last refusal, or null.
    plat::kit::Notice *notice() const { return notice_; }

    void open() override;
    void accept() override;

private:
    void refuse(const QString &text);

    ApplyFunction apply_ = nullptr;
    ResetFunction reset_ = nullptr;
    std::intptr_t userData_ = 0;
    QString suffix_;
    QPointer<plat::kit::Notice> notice_;
    bool refreshPending_ = true;
};

// Empty when the last component of the path is a name this platform can store, else why not.
QString invalidFileNameReason(const QString &path);

} // namespace tal
