// Inserting and deleting rows of the curve tables of the reservoir and rating-table editors:
// both share one way of doing it with the reach and diversion editors, whose own tests cover
// the growth of their tables.
#include "BasinEditorsTestSupport.h"

#include "tal/editors/basin/RatingTableEditor.h"
#include "tal/editors/basin/ReservoirEditor.h"
#include "tal/widgets/ElementWindows.h"

#include <functional>

using namespace tal;
using basin_test::BasinFixture;

namespace {

class CurveTableRows : public BasinFixture {
public:
    QorDialog *reservoir() { return openEditor("Cedar Lake", "beReservoirRouteDialog"); }
    QorDialog *ratingTable() {
        ElementWindowRequest request;
        request.basinModel = basin()->name();
        request.element = "Forks Junction";
        openElementWindow(ElementWindow::RatingTable, request);
        return openDialog("beRatingTableDialog", "Forks Junction");
    }
};

TEST_F(CurveTableRows, InsertGoesBelowTheSelectedRowAndDeleteTakesTheSelectedOne) {
    struct Case {
        const char *what;
        std::function<QorDialog *(CurveTableRows &)> open;
        std::function<TalTable *(QorDialog *)> table;
        const char *insert, *remove;
    };
    const Case cases[] = {
        {"reservoir", [](CurveTableRows &f) { return f.reservoir(); },
         [](QorDialog *d) { return qobject_cast<basined::ReservoirEditor *>(d)->table(); }, "be_resRouteInsert",
         "be_resRouteDelete"},
        {"rating table", [](CurveTableRows &f) { return f.ratingTable(); },
         [](QorDialog *d) { return qobject_cast<basined::RatingTableEditor *>(d)->table(); },
         "be_ratingTableInsertRow", "be_ratingTableDeleteRow"},
    };
    startCedarCreek();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QorDialog *editor = c.open(*this);
        ASSERT_NE(editor, nullptr);
        TalTable *t = c.table(editor);
        ASSERT_NE(t, nullptr);
        const char *firsts[] = {"10", "20", "30"};
        for (int r = 0; r < 3; ++r)
            t->setCell(r, 0, firsts[r]);
        const int rows = t->rowCount();
        // Nothing selected: the first cell is selected and no row is added.
        t->clearCellSelection();
        press(editor, c.insert);
        int row = -1, column = -1;
        ASSERT_TRUE(t->firstSelectedCell(&row, &column));
        EXPECT_EQ(row, 0);
        EXPECT_EQ(t->rowCount(), rows);
        // Below the first row: 10, (new), 20, 30; the new row is selected.
        press(editor, c.insert);
        EXPECT_EQ(t->rowCount(), rows + 1);
        const char *afterInsert[] = {"10", "", "20", "30"};
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(t->cellText(r, 0, 0), afterInsert[r]) << r;
        ASSERT_TRUE(t->firstSelectedCell(&row, &column));
        EXPECT_EQ(row, 1);
        // Deleting the third row leaves 10, (new), 30.
        t->clearCellSelection();
        t->selectCell(2, 0);
        press(editor, c.remove);
        EXPECT_EQ(t->rowCount(), rows);
        const char *afterDelete[] = {"10", "", "30"};
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(t->cellText(r, 0, 0), afterDelete[r]) << r;
        editor->close();
    }
}

} // namespace
