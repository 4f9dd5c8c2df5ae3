// What the gage and paired-data window tests share: typing into fields and cells the way a
// user does, finding the open windows of this folder and the notices they posted.
#pragma once

#include "WindowsTestSupport.h"

#include "tal/widgets/TalTable.h"
#include "tal/widgets/TalTextitem.h"

#include <string>

namespace data_test {

// Replaces the field's text by typing, then confirms it (Return).
void typeIn(QWidget *field, const QString &text);
// Starts the cell's edit with a click, replaces its text by typing and ends the edit.
void typeInCell(tal::htable *table, int row, int column, const QString &text);
// Presses a button or menu entry of the dialog by name through its command.
int press(tal::QorDialog *dialog, const char *command);

template <class D> D *openOf(const char *name, const std::string &key) {
    for (tal::QorDialog *d : tal::QorDialog::openDialogs())
        if (d->objectName() == QString::fromUtf8(name) && d->instanceKey() == key)
            if (auto *typed = qobject_cast<D *>(d))
                return typed;
    return nullptr;
}

class DataFixture : public windows_test::ProgramFixture {
protected:
    // The texts of the notices posted since the last call.
    QStringList newNotices();
    std::size_t seen_ = 0;
};

} // namespace data_test
