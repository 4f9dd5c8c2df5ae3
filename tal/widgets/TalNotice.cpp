// Closing a notice.
#include "tal/widgets/TalNotice.h"

#include "tal/widgets/TalApplication.h"

namespace tal {

bool TalNotice::isKindOf(const QObject *object) {
    return qobject_cast<const TalNotice *>(object) != nullptr;
}

void TalNotice::close() {
    // The owner is cleared only when it is this notice, so closing another notice leaves the
    // current owner in place.
    if (TalApplication *app = TalApplication::instance())
        if (app->noticeOwner() == this)
            app->setNoticeOwner(nullptr);
    plat::kit::Notice::close();
    deleteLater();
}

} // namespace tal
