// Pointing a gage or a unit hydrograph or S-graph at a record of a KST file: the user names
// the file, lists the file's pathnames that match filters on the six parts, picks one (or
// types one) and applies both. The catalogue is read once per Generate and shown through a
// model over that list, so that filtering while typing touches no cells.
#pragma once

#include "tal/editors/data/DataDialogs.h"
#include "tal/widgets/QorDialog.h"

#include <QAbstractListModel>

#include <array>
#include <memory>
#include <string>
#include <vector>

class QFileDialog;
class QListView;

namespace tal {

class TalTextitem;

// One condition on a pathname part, the way the store's catalogue selection reads it: a
// trimmed, upper-cased pattern where a leading "*" matches any start and a trailing "*" any
// end; empty or "*" matches every part.
class PartFilter {
public:
    explicit PartFilter(const std::string &typed = {});
    bool any() const { return mode_ == Any; }
    bool matches(std::string_view part) const;

private:
    enum Mode { Any, Equal, Begins, Ends, Contains };
    Mode mode_ = Any;
    std::string text_;
};

// The pathnames of a catalogue and the rows that pass the six part filters.
class CatalogueModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit CatalogueModel(QObject *parent = nullptr);
    // Takes the catalogue's pathnames (in the catalogue's order) and filters them again.
    void setCatalogue(std::vector<std::string> pathnames);
    // Sets the filter of part index 0 (A) to 5 (F); the shown rows follow at once.
    void setFilter(int part, const std::string &typed);
    void setFilters(const std::array<std::string, 6> &typed);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // The pathname of a shown row ("No Records Found." when nothing passes).
    std::string pathnameAt(int row) const;
    int matchCount() const { return static_cast<int>(rows_.size()); }
    int catalogueSize() const { return static_cast<int>(paths_.size()); }

private:
    void refilter();
    bool passes(std::size_t index) const;
    std::vector<std::string> paths_;
    // Offsets of the seven slashes of each pathname (parts lie between them).
    std::vector<std::array<std::uint16_t, 7>> cuts_;
    std::vector<bool> wellFormed_;
    std::array<PartFilter, 6> filters_;
    std::vector<int> rows_;
};

class KstPathDialog : public QorDialog {
    Q_OBJECT
public:
    explicit KstPathDialog(QWidget *leader = nullptr);
    ~KstPathDialog() override;

    void open() override;
    void close() override;
    bool isModified() const override;
    // A pending file or pathname is not applied by the save-changes sweep.
    int applyChanges() override { return 0; }

    void generate();
    void browse();
    void apply();
    // A row of the catalogue was chosen.
    void catalogueSelected(int row);
    // The window's own close: asks about a pending edit.
    void closeRequest();

    CatalogueModel *catalogue() const { return model_; }
    QListView *catalogueList() const { return list_; }
    TalTextitem *fileItem() const { return file_; }
    TalTextitem *pathItem() const { return path_; }
    TalTextitem *filterItem(int part) const { return filters_[static_cast<std::size_t>(part)]; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    virtual std::string targetName() const = 0;
    virtual std::string targetFile() const = 0;
    // The external record file the target reads already; empty when it reads the project's
    // own file or none.
    virtual std::string targetExternalFile() const = 0;
    virtual std::string targetPathname() const = 0;
    virtual std::string cFilter() const = 0;
    virtual std::string &rememberedFile() const = 0;
    virtual void applyTo(bool fileModified, bool pathModified) = 0;
    virtual bool hasTarget() const = 0;

private:
    CatalogueModel *model_;
    QListView *list_ = nullptr;
    TalTextitem *file_;
    TalTextitem *path_;
    std::array<TalTextitem *, 6> filters_{};
    QPointer<QFileDialog> chooser_;
    bool closing_ = false;
};

class GageKstPathDialog : public KstPathDialog {
    Q_OBJECT
public:
    explicit GageKstPathDialog(QWidget *leader = nullptr);
    ~GageKstPathDialog() override;
    void setGage(Gage *gage);
    Gage *gage() const { return link_ ? link_->gage() : nullptr; }
    static std::string &remembered();

protected:
    std::string targetName() const override;
    std::string targetFile() const override;
    std::string targetExternalFile() const override;
    std::string targetPathname() const override;
    std::string cFilter() const override;
    std::string &rememberedFile() const override { return remembered(); }
    void applyTo(bool fileModified, bool pathModified) override;
    bool hasTarget() const override { return gage() != nullptr; }

private:
    std::unique_ptr<GageLink> link_;
};

class GraphKstPathDialog : public KstPathDialog {
    Q_OBJECT
public:
    explicit GraphKstPathDialog(QWidget *leader = nullptr);
    ~GraphKstPathDialog() override;
    void setTable(PairedDataTable *table);
    PairedDataTable *table() const { return link_ ? link_->table() : nullptr; }
    static std::string &remembered();

protected:
    std::string targetName() const override;
    std::string targetFile() const override;
    std::string targetExternalFile() const override;
    std::string targetPathname() const override;
    std::string cFilter() const override;
    std::string &rememberedFile() const override { return remembered(); }
    void applyTo(bool fileModified, bool pathModified) override;
    bool hasTarget() const override { return table() != nullptr; }

private:
    std::unique_ptr<TableLink> link_;
};

// Raise an open selection of the object, or open a new one.
void openGageKstPathDialog(Gage *gage);
void openGraphKstPathDialog(PairedDataTable *table);

} // namespace tal
