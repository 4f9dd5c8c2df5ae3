// The meteorologic model editor: the current meteorologic model's name and description, its
// precipitation method (one page per method) and its evapotranspiration method (the monthly
// evaporation page), with the model's File menu. It follows the project: another model made
// current rebinds it, its model deleted closes it.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class QStackedWidget;
class QTabWidget;

namespace tal {

class MeteorologySubbasin;
class MetPage;
class MmMonthlyEvapContainer;
class PrecipManager;
class SmFileChooser;
class TalControlOptionMenu;
class TalTextitem;

// Pages with per-subbasin rows hear through this that the model's subbasin list changed.
class MetSubbasinListener {
public:
    virtual ~MetSubbasinListener() = default;
    virtual void subbasinAdded(MeteorologySubbasin *entry) = 0;
    virtual void subbasinDeleted(const std::string &name) = 0;
};
using MetSubbasinListeners = std::vector<MetSubbasinListener *>;

// One entry of a page's Edit menu: a separator when the command is null.
struct EditMenuEntry {
    const char *title;
    const char *command;
    bool enabled;
};

class MmMetModelDialog : public QorDialog {
    Q_OBJECT
public:
    // Loads "mmMetModelDialog" of "MeteorologyDictionary"; destroyed when it closes.
    explicit MmMetModelDialog(QWidget *leader = nullptr);
    ~MmMetModelDialog() override;

    // The model edited; null while none is bound.
    PrecipManager *metModel() const;
    void open() override;
    void close() override;
    bool isModified() const override;
    // 0 applied; 1 when the save failed or a page reported errors.
    int applyChanges() override;
    // Whether the last apply was refused by a check, before anything was written.
    bool lastApplyRefused() const { return refused_; }

    // Precipitation method codes (500 to 507; 508 no method) and evapotranspiration codes
    // (0 monthly average, 1 none).
    void switchPrecipMethod(int code);
    void switchETMethod(int code);
    int confirmPrecipMethodChange(int code);
    int confirmETMethodChange(int code);
    void fillFromModel();
    void showPrecipMethod();
    void showETMethod();

    // What the pages and the dialogs use of the editor.
    void rebuildEditMenu(const std::vector<EditMenuEntry> &entries);
    QStringList editMenuCommands() const;
    void addSubbasinListener(MetSubbasinListener *listener);
    void removeSubbasinListener(MetSubbasinListener *listener);
    MetSubbasinListeners &subbasinListeners() { return listeners_; }
    void addPageCommand(const char *name, plat::kit::CommandFunction function);

    // The File menu, the buttons and the dialogs the editor opens.
    int fileNew();
    int fileOpen();
    int fileSaveAs();
    int fileRename();
    int fileDelete();
    int openAttributes();
    int openSubbasinList();
    int openETZoneList();
    int openETZoneCopy();
    int editDescription();
    int chooseGridFile();
    // The grid file chooser's choice: shown in the file field, marked when it differs.
    void gridFileChosen(const std::string &path);
    // The question asked before the model is replaced: true when the user accepts saving.
    bool metModelEditConfirm();

    // What the observers forward.
    void metClosed();
    void metOpened(PrecipManager *met);
    void metDeleted(const std::string &name);
    void metNameChanged(const std::string &name);
    void metDescriptionChanged(const std::string &description);
    void evapotranspirationSwitched(int flag);

    MetPage *page(int code) const;
    MmMonthlyEvapContainer *monthlyContainer() const { return monthly_.get(); }

protected:
    // The window's own close asks what Close asks and cleans up the same way.
    void closeEvent(QCloseEvent *event) override;

private:
    void bind(PrecipManager *met);
    void selectPrecipItem(int code);
    void selectETItem(int code);
    void showPrecipPage(const char *pageName);
    TalTextitem *text(const char *name) const;
    void closeDependentDialogs();

    class ProjectLink;
    class ModelLink;
    std::unique_ptr<ProjectLink> projectObserver_;
    std::unique_ptr<ModelLink> modelObserver_;
    std::vector<std::pair<int, std::unique_ptr<MetPage>>> pages_;
    std::unique_ptr<MmMonthlyEvapContainer> monthly_;
    MetSubbasinListeners listeners_;
    std::shared_ptr<plat::kit::CommandDictionary> pageCommands_;
    TalControlOptionMenu *precipMenu_ = nullptr;
    TalControlOptionMenu *etMenu_ = nullptr;
    bool closing_ = false;
    bool refused_ = false;
    QPointer<SmFileChooser> gridChooser_;
};

// Raises the open editor, else opens one on the project's current meteorologic model. Null
// (and the user told) when the project has no current meteorologic model.
MmMetModelDialog *openMetModelEditor(QWidget *over);

// The name of a precipitation method code as the editor's questions give it.
const char *precipMethodConfirmName(int code);

} // namespace tal
