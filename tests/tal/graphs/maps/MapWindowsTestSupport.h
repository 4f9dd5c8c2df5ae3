// What the map window tests share: the program started on a copy of the example project, the
// map set-up dialogs reached from the main window and the schematic, and typing, pressing and
// choosing in them by item name.
#pragma once

#include "WindowsTestSupport.h"

#include "tal/app/ModelList.h"
#include "tal/basin/BasinManager.h"
#include "tal/graphs/maps/ContourMap.h"
#include "tal/graphs/maps/MapSetupDialogs.h"
#include "tal/graphs/maps/SpatialGraph.h"
#include "tal/graphs/maps/SpatialPlots.h"
#include "tal/met/PrecipGage.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/TalOptionMenu.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

namespace maps_test {

class MapFixture : public windows_test::ProgramFixture {
protected:
    tal::Project* project() const { return app_->projectManager()->currentProject(); }

    // A user's double click on the row of that name in the main window's list of that kind.
    void doubleClick(int kind, const QString& name) {
        tal::ModelList* list = main()->modelList(kind);
        for (int row = 0; row < list->rowCount(); ++row)
            if (list->rowName(row) == name) {
                list->selectRow(row);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->cellRect(row, 1).center());
                return;
            }
        ADD_FAILURE() << "no row " << name.toStdString();
    }

    static void type(tal::QorDialog* d, const char* item, const QString& text) {
        auto* field = qobject_cast<QLineEdit*>(d->findItem(QString::fromUtf8(item)));
        ASSERT_NE(field, nullptr) << item;
        field->setFocus();
        field->selectAll();
        field->del();
        QTest::keyClicks(field, text);
    }
    static void press(tal::QorDialog* d, const char* item) {
        const QString name = QString::fromUtf8(item);
        if (auto* b = qobject_cast<QAbstractButton*>(d->findItem(name))) {
            b->click();
            return;
        }
        QAction* action = d->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    }
    static tal::TalControlOptionMenu* menu(tal::QorDialog* d, const char* name) {
        return qobject_cast<tal::TalControlOptionMenu*>(d->findItem(QString::fromUtf8(name)));
    }
    // Chooses the entry of that title as a user does.
    static void choose(tal::QorDialog* d, const char* name, const QString& text) {
        tal::TalControlOptionMenu* m = menu(d, name);
        ASSERT_NE(m, nullptr) << name;
        const int index = m->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        m->setCurrentIndex(index);
        emit m->activated(index);
    }
    static QString text(tal::QorDialog* d, const char* item) {
        auto* field = qobject_cast<QLineEdit*>(d->findItem(QString::fromUtf8(item)));
        return field ? field->text() : QString();
    }

    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The open plot windows of that dialog name.
    static std::vector<tal::QorDialog*> plots(const char* name) {
        std::vector<tal::QorDialog*> found;
        for (tal::QorDialog* d : tal::QorDialog::openDialogs())
            if (d->objectName() == QLatin1String(name)) found.push_back(d);
        return found;
    }

    // Three total-storm gages in the meteorologic model: two placed on the schematic with
    // totals 2.5 and 4, a third with a total but no place.
    void addGages() {
        tal::Project* p = project();
        if (!p->currentMetModel()) p->openMetModel(p->metList().front().name);
        tal::PrecipManager* met = p->currentMetModel();
        ASSERT_NE(met, nullptr);
        struct G {
            const char* name;
            const char* total;
            double x, y;
        } gages[] = {{"North", "2.5", 150, 120}, {"South", "4", 450, 230}, {"Nowhere", "3", 0, 0}};
        for (const G& g : gages) {
            tal::PrecipGage* gage = met->addGage(g.name, tal::kTotalStormGage);
            ASSERT_NE(gage, nullptr) << g.name;
            ASSERT_EQ(gage->setTotalPrecipitation(g.total), 0);
            gage->location().setCanvasXY(g.x, g.y);
        }
    }

    bool noticed(const QString& text) const {
        for (const auto& n : answerer.notices)
            if (n.text == text) return true;
        return false;
    }
};

} // namespace maps_test
