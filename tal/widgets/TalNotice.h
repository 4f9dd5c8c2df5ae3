// The program's notice window: releases the application's notice owner when it was that
// owner and is destroyed after it closes.
#pragma once

#include "platform/kit/Notices.h"

namespace tal {

class TalNotice : public plat::kit::Notice {
    Q_OBJECT
public:
    using plat::kit::Notice::Notice;
    static bool isKindOf(const QObject *object);
    void close() override;
};

} // namespace tal
