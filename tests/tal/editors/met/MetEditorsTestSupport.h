// What the tests of the meteorologic and control editors share: the program started on a copy
// of the example project, a user's double click on a model of the main window's lists, typing
// into a named field, pressing a named button or menu entry, and reading a computed record.
#pragma once

#include "WindowsTestSupport.h"

#include "tal/app/ModelList.h"
#include "tal/core/DateTime.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "platform/text/Text.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TalTextitem.h"

#include <QAbstractButton>
#include <QAction>
#include <QTest>

#include <string>
#include <vector>

namespace met_test {

class EditorFixture : public windows_test::ProgramFixture {
protected:
    tal::Project *project() const { return app_->projectManager()->currentProject(); }

    // A user's double click on the row of that name in the main window's list of that kind.
    void doubleClick(int kind, const QString &name);

    template <class Dialog> Dialog *find(const char *name, const char *key = " ") const {
        return qobject_cast<Dialog *>(openDialog(name, key));
    }

    static QString value(tal::QorDialog *d, const char *item) {
        return tal::QorDialog::itemValue(d->findItem(QString::fromUtf8(item))).value_or(QString());
    }
    // Types the text into the field as a user does (replacing what it shows) and leaves it.
    static void type(tal::QorDialog *d, const char *item, const QString &text);
    // Presses the button, or triggers the menu entry, of that name.
    static void press(tal::QorDialog *d, const char *item);
    static void choose(tal::QorDialog *d, const char *menu, const char *itemName);

    // Computes the run through the Run Manager; true when it succeeded.
    bool computeRun(const std::string &run);

    // The first and last times that hold values of the record of that element, data type and
    // run in the project's KST file at the interval, searched within [from, to].
    struct Span {
        std::string first, last; // "05 Mar 1998 06:00"
        int count = 0;
    };
    Span computedSpan(const std::string &element, const std::string &partC,
                      const std::string &run, int intervalMinutes, const std::string &fromDate,
                      const std::string &toDate);
    // The pathnames of the project's KST file whose parts match (empty parts match all).
    std::vector<std::string> pathnames(const std::string &b, const std::string &c,
                                       const std::string &f);
};

} // namespace met_test
