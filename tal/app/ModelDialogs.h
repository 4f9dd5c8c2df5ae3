// The dialogs of the project's models, one code for the three kinds (basin models,
// meteorologic models, control specifications): selection (open), new model, save as, rename
// and delete. A model opened or made here lands in its editor window through the main
// window's table of model windows.
#pragma once

#include "tal/app/ModelKinds.h"
#include "tal/widgets/QorDialog.h"

#include <QPointer>

#include <string>

class QTableWidget;
class QTimer;

namespace tal {

class TalMainDialog;

// The base of the model dialogs: the kind, its texts and the item names made from its prefix.
class ModelDialog : public QorDialog {
    Q_OBJECT
public:
    ModelDialog(QWidget *leader, ModelKindCode kind);
    ModelKindCode kind() const { return kind_; }
    const ModelKindTexts &texts() const { return modelKindTexts(kind_); }
    // The item name: the pattern with "%s" replaced by the kind's prefix.
    std::string itemName(const char *pattern) const;

protected:
    // Loads the layout, makes the text fields first and binds the commands.
    void load(const char *layoutPattern, std::initializer_list<const char *> fields);
    void bind(std::initializer_list<std::pair<const char *, plat::kit::CommandFunction>> commands);
    QTableWidget *table(const char *pattern) const;

private:
    ModelKindCode kind_;
    std::vector<std::string> commandNames_;
};

// Picks a model of the project and makes it the current one.
class TalModelIdDialog : public ModelDialog {
    Q_OBJECT
public:
    TalModelIdDialog(QWidget *leader, ModelKindCode kind);
    void open() override;
    bool isModified() const override { return false; }
    int ok();
    // Opens the selected model; the description of its entry is given to the model with OK.
    int choose(bool withDescription);

private:
    QTableWidget *table_ = nullptr;
};

class TalNewModelDialog : public ModelDialog {
    Q_OBJECT
public:
    TalNewModelDialog(QWidget *leader, ModelKindCode kind);
    void open() override;
    bool isModified() const override { return false; }
    int ok();
    int editDescription();
};

class TalSaveModelAsDialog : public ModelDialog {
    Q_OBJECT
public:
    TalSaveModelAsDialog(QWidget *leader, ModelKindCode kind);
    void open() override;
    bool isModified() const override { return false; }
    int ok();

private:
    QTableWidget *table_ = nullptr;
};

// Renames the current model; its edits count with the kind's dirty check, and applying them
// renames.
class TalRenameModelDialog : public ModelDialog {
    Q_OBJECT
public:
    TalRenameModelDialog(QWidget *leader, ModelKindCode kind);
    void open() override;
    int applyChanges() override;
    int ok();
    int editDescription();
};

class TalDeleteModelDialog : public ModelDialog {
    Q_OBJECT
public:
    TalDeleteModelDialog(QWidget *leader, ModelKindCode kind);
    void open() override;
    bool isModified() const override { return false; }
    int ok();
    // The delayed close after a basin model is deleted: nothing when the user closed the
    // dialog already.
    void finishClose();
    bool closePending() const;

private:
    QTableWidget *table_ = nullptr;
    QTimer *closeTimer_ = nullptr;
};

// The makers of the main window's commands.
QorDialog *makeBasinIdDialog(TalMainDialog &main);
QorDialog *makeMetIdDialog(TalMainDialog &main);
QorDialog *makeNewBasinDialog(TalMainDialog &main);
QorDialog *makeNewMetDialog(TalMainDialog &main);
QorDialog *makeNewControlDialog(TalMainDialog &main);
QorDialog *makeSaveBasinAsDialog(TalMainDialog &main);
QorDialog *makeSaveMetAsDialog(TalMainDialog &main);
QorDialog *makeSaveControlAsDialog(TalMainDialog &main);
QorDialog *makeRenameBasinDialog(TalMainDialog &main);
QorDialog *makeRenameMetDialog(TalMainDialog &main);
QorDialog *makeDeleteBasinDialog(TalMainDialog &main);
QorDialog *makeDeleteMetDialog(TalMainDialog &main);

} // namespace tal
