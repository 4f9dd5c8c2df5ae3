// The inverse-distance weighting page of the meteorologic model editor, reached by choosing the
// method in the editor of the example's model: gages added from the project with their
// locations, their type and index precipitation applied, a gage deleted at once, and the
// precipitation nodes of a subbasin with their packed angles.
#include "MetEditorsTestSupport.h"

#include "tal/editors/met/InvDistPage.h"
#include "tal/editors/met/MmMetModelDialog.h"
#include "tal/met/Gage.h"
#include "tal/met/GageManager.h"
#include "tal/met/InverseDistance.h"
#include "tal/met/PrecipManager.h"
#include "tal/widgets/TalTable.h"

#include <QStackedWidget>

using namespace tal;

namespace {

// Each case packs degrees, minutes and seconds into one text: minutes and seconds take two digits
// each, and an empty part becomes "00". A one-digit degree is padded, so "4","7","30" gives
// "040730", while "120","45","59" keeps all three degree digits as "1204559". Empty degrees give
// an empty result even when minutes and seconds are set.
TEST(PackAngleText, JoinsTheThreePartsAsTheNodeReadsThem) {
    const struct {
        const char *degrees, *minutes, *seconds, *packed;
    } cases[] = {
        {"35", "5", "7", "350507"},   {"-96", "30", "", "-963000"}, {"40", "", "", "400000"},
        {"4", "7", "30", "040730"},   {"", "12", "30", ""},          {"120", "45", "59", "1204559"},
    };
    // The three parts are streamed after the check so that a failure names the case that broke.
    for (const auto &c : cases)
        EXPECT_EQ(packAngleText(c.degrees, c.minutes, c.seconds), c.packed)
            << c.degrees << " " << c.minutes << " " << c.seconds;
}

// The fixture opens the editor on the inverse-distance method and gives helpers that read a table
// row, pick a project gage through the chooser dialog, and edit a cell.
class InvDist : public met_test::EditorFixture {
protected:
    // The example's model switched to inverse distance; the project has the gages North
    // (40 deg 7 min 30 sec, -96 deg 30 min) and South.
    MmMetModelDialog *openPage() {
        start(project_);
        GageManager *gages = currentGageManager();
        // The gages go into the project's gage manager before the editor opens. The latitude and
        // longitude are set in the same packed degree-minute-second form that the first test
        // checks.
        Gage *north = gages->addGage("North", 2);
        EXPECT_NE(north, nullptr);
        // EXPECT_NE does not stop the test, so this guard keeps a failed addGage from being
        // dereferenced.
        if (north) {
            north->setLatitude(std::string("400730"));
            north->setLongitude(std::string("-963000"));
        }
        EXPECT_NE(gages->addGage("South", 2), nullptr);
        doubleClick(kModelListMet, QStringLiteral("100-Year Storm"));
        auto *editor = find<MmMetModelDialog>("mmMetModelDialog");
        if (!editor)
            return nullptr;
        // The queued "Ok" answers the confirmation question that a method switch asks. Without it
        // the switch would not go through.
        answerer.answers = {QStringLiteral("Ok")};
        choose(editor, "mmMetModelPrecipMethodCombo", "mmMethodsInvDistGageWeight");
        // page_ stays null if the method's page is not an MmInvDistPage, so each test asserts on
        // it before use.
        page_ = dynamic_cast<MmInvDistPage *>(editor->page(kInverseDistanceMethod));
        return editor;
    }
    PrecipManager *met() const { return project()->currentMetModel(); }
    // Returns null when the named item is missing or is not a TalTable.
    static TalTable *table(QorDialog *d, const char *name) {
        return qobject_cast<TalTable *>(d->findItem(QString::fromUtf8(name)));
    }
    // Collects the text of every column of row r, in column order, for a whole-row comparison.
    static std::vector<std::string> row(TalTable *t, int r) {
        std::vector<std::string> texts;
        for (int c = 0; c < t->columnCount(); ++c)
            texts.push_back(t->cellText(r, c, 0));
        return texts;
    }
    // Pressing Add opens the gage chooser. Every row whose first column equals the name is
    // selected, and then the chooser's Add button is pressed. The ASSERT only returns from this
    // helper, so the caller goes on after a missing chooser.
    void addGage(MmMetModelDialog *editor, const QString &name) {
        press(editor, "mmInvDistanceAddGageButton");
        QorDialog *chooser = openDialog("gageSelectionListDialog", "mmInvDistGageHiddenTextItem");
        ASSERT_NE(chooser, nullptr);
        auto *rows = qobject_cast<htable *>(chooser->findItem(QStringLiteral("gageSelectionListTable")));
        for (int r = 0; r < rows->rowCount(); ++r)
            if (rows->cellText(r, 0) == name)
                rows->selectCell(r, 0);
        press(chooser, "gageSelectionListAddButton");
    }
    // After setting the text, the cell is also flagged modified, as a typed edit would be. A cell
    // with no TalTableCell keeps the text but gets no flag.
    static void editCell(TalTable *t, int r, int column, const QString &text) {
        t->setCellText(r, column, text);
        if (TalTableCell *cell = t->talCell(r, column))
            cell->setModified(1);
    }
    MmInvDistPage *page_ = nullptr;
};

TEST_F(InvDist, GagesComeWithTheirLocationsAndApplyWritesTypeAndIndex) {
    MmMetModelDialog *editor = openPage();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(page_, nullptr);
    ASSERT_EQ(met()->precipMethodCode(), kInverseDistanceMethod);
    auto *stack = qobject_cast<QStackedWidget *>(editor->findItem(QStringLiteral("mmPrecipMethodNotebook")));
    EXPECT_EQ(stack->currentWidget()->objectName(), QStringLiteral("mmMetModelInversePage"));
    TalTable *gages = table(editor, "mmInvDistanceGageTable");
    // The gage table shows eight rows before any gage has been added.
    EXPECT_EQ(gages->rowCount(), 8);
    EXPECT_EQ(editor->editMenuCommands(),
              (QStringList{"mmInvDistanceInsertRow", "mmInvDistanceDeleteRow", "-", "mmInvDistanceSortGageID"}));

    addGage(editor, QStringLiteral("North"));
    addGage(editor, QStringLiteral("South"));
    // The project gage's packed location comes back split into parts: "400730" becomes 40, 7, 30
    // and "-963000" becomes -96, 30, 0. The type is "R" and the index cell is empty.
    EXPECT_EQ(row(gages, 0), (std::vector<std::string>{"North", "R", "40", "7", "30", "-96", "30", "0", ""}));
    EXPECT_EQ(gages->cellText(1, 0, 0), "South");
    // Two filled rows still leave the table at eight rows.
    EXPECT_EQ(gages->rowCount(), 8);
    // The gage is in the model as soon as it is added, before any Apply.
    ASSERT_NE(met()->findGage("North"), nullptr);
    EXPECT_EQ(met()->findGage("North")->gageKind(), kRecordingGage);
    EXPECT_TRUE(editor->isModified());
    // Adding North a second time must produce exactly one refusal notice with this exact text.
    addGage(editor, QStringLiteral("North"));
    std::size_t refused = 0;
    for (const auto &seen : answerer.notices)
        refused += seen.text == QStringLiteral("Gage North is already on the list.\nGage not added.");
    EXPECT_EQ(refused, 1u);

    // North becomes a non-recording gage bound to the same project gage, with its index.
    auto *toggle = dynamic_cast<TalToggleCell *>(gages->talCell(0, 1));
    ASSERT_NE(toggle, nullptr);
    // Setting the toggle's state to 0 turns North from recording to non-recording. Flagging it
    // modified makes Apply read it.
    toggle->setState(0, 1, 0);
    toggle->setModified(1);
    // Column 8 holds the index precipitation.
    editCell(gages, 0, 8, QStringLiteral("30"));
    // applyChanges returns 0 when it succeeds. After it, the editor reports no unsaved changes.
    ASSERT_EQ(editor->applyChanges(), 0);
    PrecipGage *north = met()->findGage("North");
    ASSERT_NE(north, nullptr);
    EXPECT_EQ(north->gageKind(), kNonRecordingGage);
    ASSERT_NE(north->gage(), nullptr);
    EXPECT_EQ(north->gage()->name(), "North");
    EXPECT_EQ(north->indexPrecipitation().text(), "30");
    EXPECT_EQ(gages->cellText(0, 0, 0), "North");
    EXPECT_FALSE(editor->isModified());

    // Delete Row takes the row away; the gage leaves the model only with Apply, so Cancel
    // keeps it in the model and in the model's file.
    const std::string metFile = home_ + "/CedarCreek/100-Year_Storm.met";
    const std::string saved = windows_test::readText(metFile);
    ASSERT_NE(saved.find("South"), std::string::npos) << saved;
    gages->selectCell(1, 0);
    press(editor, "mmInvDistanceDeleteRow");
    // Row 1 is empty after the delete, yet the model still holds South until an Apply.
    EXPECT_EQ(gages->cellText(1, 0, 0), "");
    EXPECT_NE(met()->findGage("South"), nullptr);
    EXPECT_TRUE(editor->isModified());
    press(editor, "mmMetModelCancelButton");
    EXPECT_FALSE(editor->isOpen());
    EXPECT_NE(met()->findGage("South"), nullptr);
    EXPECT_EQ(windows_test::readText(metFile), saved);

    // Opened again, deleted and added back before Apply: the row returns, without a refusal.
    doubleClick(kModelListMet, QStringLiteral("100-Year Storm"));
    editor = find<MmMetModelDialog>("mmMetModelDialog");
    ASSERT_NE(editor, nullptr);
    gages = table(editor, "mmInvDistanceGageTable");
    // Captures gages by reference, so the lambda sees the table of each reopened editor. It
    // returns -1 when no row has the name.
    auto rowOf = [&](const char *name) {
        for (int r = 0; r < gages->rowCount(); ++r)
            if (gages->cellText(r, 0, 0) == name)
                return r;
        return -1;
    };
    ASSERT_GE(rowOf("South"), 0);
    gages->selectCell(rowOf("South"), 0);
    press(editor, "mmInvDistanceDeleteRow");
    ASSERT_LT(rowOf("South"), 0);
    // The notices are cleared first, so any refusal from adding South again would be the only
    // entry left.
    answerer.notices.clear();
    addGage(editor, QStringLiteral("South"));
    EXPECT_TRUE(answerer.notices.empty());
    EXPECT_GE(rowOf("South"), 0);
    press(editor, "mmMetModelApplyButton");
    EXPECT_NE(met()->findGage("South"), nullptr);
    // Cancel after Apply closes the editor and keeps what Apply wrote.
    press(editor, "mmMetModelCancelButton");

    // Opened again, the gage is listed; deleted and applied, it leaves the model and the file.
    doubleClick(kModelListMet, QStringLiteral("100-Year Storm"));
    editor = find<MmMetModelDialog>("mmMetModelDialog");
    ASSERT_NE(editor, nullptr);
    gages = table(editor, "mmInvDistanceGageTable");
    ASSERT_GE(rowOf("South"), 0);
    gages->selectCell(rowOf("South"), 0);
    press(editor, "mmInvDistanceDeleteRow");
    press(editor, "mmMetModelApplyButton");
    EXPECT_EQ(met()->findGage("South"), nullptr);
    EXPECT_NE(met()->findGage("North"), nullptr);
    // After the delete and Apply, South is gone from both the model and the .met file, while North
    // is untouched.
    EXPECT_EQ(windows_test::readText(metFile).find("South"), std::string::npos);
}

TEST_F(InvDist, NodesOfASubbasinAreKeptAcrossSubbasinsAndWrittenOnApply) {
    MmMetModelDialog *editor = openPage();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(page_, nullptr);
    // The Nodes radio switches the sub-page. The last edit-menu command then becomes the node
    // sort.
    press(editor, "mmMetModeNodesRadio");
    EXPECT_EQ(editor->editMenuCommands(),
              (QStringList{"mmInvDistanceInsertRow", "mmInvDistanceDeleteRow", "-", "mmInvDistanceSortNode"}));
    // Each of the four subbasins has an entry, and the page starts on the first one.
    ASSERT_EQ(page_->subbasinNodes().size(), 4u);
    const std::string first = page_->currentSubbasin();
    EXPECT_EQ(first, page_->subbasinNodes()[0].name);
    TalTable *nodes = table(editor, "mmSubbasinNodesTable");
    ASSERT_EQ(nodes->rowCount(), 8);

    // A named node, an unnamed one with a weight, and a named one without a weight.
    const std::vector<std::vector<const char *>> typed = {
        {"A", "0.5", "40", "7", "30", "-96", "30", "", "2.0"},
        {"", "0.5", "40", "", "", "-96", "", "", ""},
        {"B", "", "41", "", "", "", "", "", ""},
    };
    for (std::size_t r = 0; r < typed.size(); ++r)
        for (std::size_t c = 0; c < typed[r].size(); ++c)
            editCell(nodes, static_cast<int>(r), static_cast<int>(c), QString::fromUtf8(typed[r][c]));
    EXPECT_TRUE(editor->isModified());

    // To the Subbasins sub-page and back: the count shows the kept nodes.
    press(editor, "mmMetModelSubbasinsRadio");
    TalTable *subbasins = table(editor, "mmInvDistSubbasinListTable");
    // The count column shows 2 for the edited subbasin: the third row, named B, has no weight and
    // is not counted.
    for (int r = 0; r < subbasins->rowCount(); ++r)
        if (subbasins->cellText(r, 0, 0) == first)
            EXPECT_EQ(subbasins->cellText(r, 1, 0), "2");
    EXPECT_EQ(editor->editMenuCommands(),
              (QStringList{"mmInvDistanceInsertRow", "mmInvDistanceDeleteRow", "-", "mmInvDistanceSortSubbasin"}));

    ASSERT_EQ(editor->applyChanges(), 0);
    auto *inverse = dynamic_cast<InverseDistanceSubbasin *>(met()->precipMethod()->findPrecipSubbasin(first));
    ASSERT_NE(inverse, nullptr);
    // Apply stores only the two weighted rows as nodes, in the order they were typed.
    ASSERT_EQ(inverse->nodes().size(), 2u);
    const PrecipitationNode &a = *inverse->nodes()[0];
    EXPECT_EQ(a.name(), "A");
    EXPECT_EQ(const_cast<PrecipitationNode &>(a).weight().text(), "0.5");
    EXPECT_EQ(a.latitude().degreesPart(), 40);
    EXPECT_EQ(a.latitude().minutesPart(), 7);
    EXPECT_EQ(a.latitude().secondsPart(), 30);
    EXPECT_EQ(a.longitude().degreesPart(), -96);
    EXPECT_EQ(a.longitude().minutesPart(), 30);
    EXPECT_EQ(const_cast<PrecipitationNode &>(a).indexPrecipitation().text(), "2.0");
    // The unnamed node takes the next free number after the named one.
    const PrecipitationNode &second = *inverse->nodes()[1];
    // The unnamed node is given the name "2". Its empty minutes and seconds become 0.
    EXPECT_EQ(second.name(), "2");
    EXPECT_EQ(second.latitude().degreesPart(), 40);
    EXPECT_EQ(second.latitude().minutesPart(), 0);
    EXPECT_EQ(second.latitude().secondsPart(), 0);
}

} // namespace
