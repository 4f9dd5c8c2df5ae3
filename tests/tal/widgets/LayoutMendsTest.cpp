// The home-made items as they behave inside a laid-out dialog rather than standing alone: the
// multi-line button, a selected canvas glyph, a table row selected before the window shows, a
// column title too wide for its column, and the file chooser's type box.
#include "WidgetsTestSupport.h"

#include "platform/kit/Kit.h"
#include "tal/widgets/GxCanvas.h"
#include "tal/widgets/MultiLineButton.h"
#include "tal/widgets/SmFileChooser.h"
#include "tal/widgets/TalTable.h"

#include <QComboBox>
#include <QFile>
#include <QLayout>
#include <QPainter>
#include <QTemporaryDir>

using namespace tal;

namespace {

class Mends : public widgets_test::DialogFixture {
protected:
    // The test layout with a table and a canvas view put in the places the layout keeps.
    QorDialog *load(TalTable **table = nullptr, GxDomainView **view = nullptr) {
        auto *dialog = new QorDialog;
        TalTable *made = newTalTable(dialog, QStringLiteral("gageTable"));
        EXPECT_TRUE(dialog->loadInit(QStringLiteral("TestDictionary"), QStringLiteral("mendsDialog")));
        if (table)
            *table = made;
        if (view) {
            auto *domain = new GxDomain(dialog);
            *view = new GxDomainView(domain, dialog);
            QWidget *place = dialog->findItem(QStringLiteral("canvasPlace"));
            // The layout hands back the place's old layout item: ours to delete.
            delete place->parentWidget()->layout()->replaceWidget(place, *view);
            delete place;
        }
        return dialog;
    }
    static void showAt(QWidget *dialog, int width, int height) {
        dialog->resize(width, height);
        dialog->show();
        plat::kit::processEvents();
    }
};

TEST_F(Mends, AMultiLineButtonInALayoutIsTallEnoughForItsLines) {
    QorDialog *dialog = load();
    auto *button = qobject_cast<MultiLineButton *>(
        dialog->findItem(QStringLiteral("gageDataEditorResetTimeButton")));
    ASSERT_NE(button, nullptr);
    showAt(dialog, 260, 300); // too narrow for the label on one line beside the field
    const int lh = plat::kit::lineHeight(button->font());
    const int n = static_cast<int>(button->lines().size());
    ASSERT_GE(n, 2);
    EXPECT_GE(button->height(), n * lh);
    // No word is wider than the room the button's width leaves for it.
    for (const std::string &line : button->lines())
        if (line.find(' ') == std::string::npos)
            EXPECT_LE(plat::kit::textWidth(button->font(), QString::fromStdString(line)),
                      button->width() - 6)
                << line;
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Reset Time Window To Record"));

    // Given room, the label goes back to one line and the button back to a button's height.
    showAt(dialog, 900, 300);
    EXPECT_EQ(button->lines().size(), 1u);
    EXPECT_LT(button->height(), n * lh);
}

// A glyph that leaves its painter with a white fill after drawing a black bar.
class Bar : public GxObject {
public:
    using GxObject::GxObject;
    void draw(QPainter &painter) override {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRect(bounds());
        painter.setPen(QPen(Qt::black, 4));
        const QRect r = bounds();
        painter.drawLine(r.left() + 2, r.center().y(), r.right() - 2, r.center().y());
    }
};

TEST_F(Mends, ASelectedGlyphStaysVisibleUnderItsSelectionFrame) {
    GxDomainView *view = nullptr;
    QorDialog *dialog = load(nullptr, &view);
    GxDomain *domain = view->domain();
    domain->setVirtualBounds(true);
    domain->setSceneRect(0, 0, 200, 100);
    auto *bar = domain->adopt(std::make_unique<Bar>(domain));
    ASSERT_TRUE(bar->setBounds(QRect(40, 20, 60, 30)));
    showAt(dialog, 400, 400);
    auto inkAtCentre = [&] {
        const QImage shot = view->viewport()->grab().toImage();
        const QPoint centre = view->mapFromScene(QPointF(bar->bounds().center()));
        return QColor(shot.pixel(centre));
    };
    EXPECT_EQ(inkAtCentre(), QColor(Qt::black));
    bar->setSelected(true);
    plat::kit::processEvents();
    EXPECT_EQ(inkAtCentre(), QColor(Qt::black));
    const QImage shot = view->viewport()->grab().toImage();
    const QPoint corner = view->mapFromScene(QPointF(bar->bounds().topLeft() - QPoint(1, 1)));
    EXPECT_EQ(QColor(shot.pixel(corner)), QPalette().color(QPalette::Highlight));
}

TEST_F(Mends, ARowSelectedBeforeTheWindowShowsKeepsTheFirstRowsInSight) {
    // As dialogs fill their tables: rows, then the current one selected, then the window shown.
    auto fillAndSelect = [this](int row) {
        TalTable *table = nullptr;
        QorDialog *dialog = load(&table);
        table->setColumnCount(2);
        table->setRowCount(40);
        for (int r = 0; r < 40; ++r)
            table->setCell(r, 0, "Run " + std::to_string(r));
        table->selectCell(row, 0);
        showAt(dialog, 400, 600);
        return table;
    };
    auto inSight = [](TalTable *table, int row) {
        return table->viewport()->rect().contains(table->visualRect(table->model()->index(row, 0)));
    };
    TalTable *near = fillAndSelect(3);
    EXPECT_EQ(near->rowAt(0), 0);
    EXPECT_TRUE(inSight(near, 3));
    // A row far down is still brought into sight.
    TalTable *far = fillAndSelect(35);
    EXPECT_TRUE(inSight(far, 35));
    EXPECT_GT(far->rowAt(0), 0);
}

TEST_F(Mends, AColumnTitleTooWideForItsColumnEndsInDots) {
    TalTable *table = nullptr;
    QorDialog *dialog = load(&table);
    table->setColumnCount(2);
    table->setRowCount(2);
    table->setColumnTitle(0, QStringLiteral("Precipitation Depth"));
    table->setColumnTitle(1, QStringLiteral("Id"));
    table->setColumnWidth(0, 50);
    showAt(dialog, 400, 400);
    auto *header = static_cast<hcolumnListView *>(table->horizontalHeader());
    const QStringList shown = header->shownTitleLines(0);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("P"))) << shown.first().toStdString();
    EXPECT_TRUE(shown.first().endsWith(QChar(0x2026))) << shown.first().toStdString();
    EXPECT_LE(QFontMetrics(*table->effectiveColumnTitleFont(0)).horizontalAdvance(shown.first()),
              header->sectionSize(0) - 4);
    EXPECT_EQ(header->shownTitleLines(1), QStringList{QStringLiteral("Id")});
}

TEST_F(Mends, TheFileChoosersTypeBoxNamesTheFilesItLists) {
    QTemporaryDir folder;
    for (const char *name : {"storm.kst", "notes.txt"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    SmFileChooser chooser;
    chooser.setDirectory(folder.path());
    auto *types = chooser.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->currentText(), QStringLiteral("All Files (*)"));
    chooser.setSuffix(QStringLiteral(".kst"));
    EXPECT_EQ(types->currentText(), QStringLiteral("Files ending in .kst (*.kst)"));
    EXPECT_TRUE(chooser.acceptEntry(QFileInfo(folder.filePath(QStringLiteral("storm.kst")))));
    EXPECT_FALSE(chooser.acceptEntry(QFileInfo(folder.filePath(QStringLiteral("notes.txt")))));
    chooser.setSuffix(QStringLiteral("a (b)"));
    EXPECT_EQ(types->currentText(), QStringLiteral("Files ending in a (b) (*)"));
    chooser.setSuffix(QString());
    EXPECT_EQ(types->currentText(), QStringLiteral("All Files (*)"));
}

} // namespace
