// The pathname selection: part filters read as the store's catalogue selection reads them,
// the catalogue narrowed while a filter is typed, the choice of a row, the remembered file and
// the apply of both forms.
#include "DataTestSupport.h"

#include "tal/core/PairedDataRecord.h"
#include "tal/editors/data/DataListDialog.h"
#include "tal/editors/data/KstPathDialog.h"
#include "tal/paireddata/PairedDataManager.h"

#include <QListView>

using namespace tal;
using namespace data_test;

namespace {

TEST(PartFilter, ReadsWildcardsAtEitherEndAndIgnoresCase) {
    struct Case {
        const char *typed;
        const char *part;
        bool matches;
    };
    const Case cases[] = {
        {"", "ANY", true},           {"*", "ANY", true},          {"   ", "ANY", true},
        {"flow", "FLOW", true},      {"flow", "FLOW-OBS", false}, {"flow*", "FLOW-OBS", true},
        {"flow*", "OBS-FLOW", false}, {"*flow", "OBS-FLOW", true}, {"*flow", "FLOW-OBS", false},
        {"*lo*", "FLOW", true},      {"*lo*", "STAGE", false},    {" s-graph ", "S-GRAPH", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PartFilter(c.typed).matches(c.part), c.matches) << c.typed << " " << c.part;
}

TEST(CatalogueModel, FiltersByEachPartWithoutTouchingTheList) {
    CatalogueModel model;
    model.setCatalogue({"/BASIN/OUTLET/FLOW///RUN/", "/BASIN/OUTLET/STAGE///RUN/",
                        "/BASIN/INLET/FLOW/01JUN2026/1HOUR/OBS/", "/OTHER/OUTLET/FLOW///RUN/",
                        "not a pathname"});
    EXPECT_EQ(model.rowCount(), 5);
    model.setFilter(2, "flow");
    EXPECT_EQ(model.matchCount(), 3);
    model.setFilter(0, "bas*");
    EXPECT_EQ(model.matchCount(), 2);
    model.setFilter(5, "obs");
    ASSERT_EQ(model.matchCount(), 1);
    EXPECT_EQ(model.pathnameAt(0), "/BASIN/INLET/FLOW/01JUN2026/1HOUR/OBS/");
    model.setFilter(4, "1DAY");
    EXPECT_EQ(model.matchCount(), 0);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.pathnameAt(0), "No Records Found.");
    model.setFilters({});
    EXPECT_EQ(model.matchCount(), 5);
}

class KstPathSelection : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        start(project_);
        // A record file of its own beside the project's (one outside the project opens read-only).
        file_ = home_ + "/CedarCreek/tables.kst";
        const double x[] = {0, 50, 100}, y[] = {0, 40, 100};
        for (const char *path : {"/CEDAR/UPPER/FLOW-UNIT GRAPH///TABLE/", "/CEDAR/LOWER/FLOW-UNIT GRAPH///TABLE/",
                                 "/CEDAR/UPPER/S-GRAPH///TABLE/"}) {
            PairedDataRecord record;
            record.openFile(file_, 0);
            record.setPathname(path);
            ASSERT_EQ(record.store(x, y, 3, 1), 0) << path;
        }
        GraphKstPathDialog::remembered().clear();
    }
    std::string file_;
};

TEST_F(KstPathSelection, ATableOfAnExternalFileIsPointedAtARecordFromTheCatalogue) {
    PairedDataTable *table = currentPairedDataManager()->addTable("Outside", kUnitHydrographTable);
    table->setUseExternalKstFile(1);
    trigger(QStringLiteral("editUnitHydrographsMenu"));
    auto *list = openOf<PairedDataListDialog>("gageListDialog", "Unit Hydrograph");
    ASSERT_NE(list, nullptr);
    list->selectRow(0);
    EXPECT_TRUE(list->commandSpace()->isCommandEnabled(QStringLiteral("gageListEditSourceData")));
    press(list, "gageListEditSourceData");
    auto *dialog = openOf<GraphKstPathDialog>("kstPathnameSelectDialog", "Outside");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), "KST Pathname Select for Outside");
    EXPECT_EQ(dialog->filterItem(2)->text(), "flow-unit graph");

    // Without a file the catalogue is refused.
    typeIn(dialog->fileItem(), QString());
    newNotices();
    press(dialog, "kstPSGenerateButton");
    EXPECT_EQ(newNotices(), QStringList{QStringLiteral("KST File must be specified before generating a pathname.")});

    typeIn(dialog->fileItem(), QString::fromStdString(file_));
    press(dialog, "kstPSGenerateButton");
    CatalogueModel *model = dialog->catalogue();
    EXPECT_EQ(model->catalogueSize(), 3);
    EXPECT_EQ(model->matchCount(), 2);
    // Typing in the B filter narrows the list at once.
    typeIn(dialog->filterItem(1), QStringLiteral("up*"));
    ASSERT_EQ(model->matchCount(), 1);
    EXPECT_EQ(dialog->catalogueList()->currentIndex().row(), 0);
    dialog->catalogueSelected(0);
    EXPECT_EQ(dialog->pathItem()->text(), "/CEDAR/UPPER/FLOW-UNIT GRAPH///TABLE/");
    EXPECT_TRUE(dialog->pathItem()->isModified());
    press(dialog, "kstPSOKButton");
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_EQ(table->getKstPathname(), "/CEDAR/UPPER/FLOW-UNIT GRAPH///TABLE/");
    EXPECT_EQ(table->getKstFileName(), file_);
    // The manager's fields follow the selected table.
    EXPECT_EQ(list->pathItem()->text(), "/CEDAR/UPPER/FLOW-UNIT GRAPH///TABLE/");
    EXPECT_EQ(list->fileItem()->text(), file_);

    // The next selection starts from the file applied last, even for another table.
    PairedDataTable *second = currentPairedDataManager()->addTable("Second", kSGraphTable);
    openGraphKstPathDialog(second);
    auto *next = openOf<GraphKstPathDialog>("kstPathnameSelectDialog", "Second");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->fileItem()->text(), file_);
    EXPECT_EQ(next->filterItem(2)->text(), "s-graph");
    // A row equal to the stored pathname but for case leaves the field alone.
    press(next, "kstPSGenerateButton");
    showStored(next->pathItem(), "/cedar/upper/s-graph///table/");
    ASSERT_EQ(next->catalogue()->matchCount(), 1);
    next->catalogueSelected(0);
    EXPECT_EQ(next->pathItem()->text(), "/cedar/upper/s-graph///table/");
    EXPECT_FALSE(next->pathItem()->isModified());
    // Closing from the frame with an edit asks first; Cancel closes without applying.
    typeIn(next->pathItem(), QStringLiteral("/CEDAR/UPPER/S-GRAPH///TABLE/"));
    answerer.answers << QStringLiteral("Cancel");
    next->closeRequest();
    EXPECT_FALSE(next->isOpen());
    EXPECT_EQ(answerer.asked.back().name, QStringLiteral("editConfirm"));
    EXPECT_NE(second->getKstPathname(), "/CEDAR/UPPER/S-GRAPH///TABLE/");
}

} // namespace
