// Multi-user access: byte-range locks on the lock record around every update.
#include "QorLib42/KST/KstInternal.h"
#include "platform/files/Files.h"

#include <chrono>

namespace qor::kst {
using namespace detail;

namespace {

// Offsets within the lock record.
constexpr std::int64_t WRITE_LOCK = 0;
constexpr std::int64_t OTHER_USER_LOCK = 4;
constexpr std::int64_t EXCLUSIVE_LOCK = 8;

std::int32_t lockOp(std::int32_t* t, int op, std::int64_t offset, std::int64_t count) {
    std::int32_t status = 0;
    lockkst(T(t, KHANDL), op, static_cast<std::int64_t>(T(t, KLOCKB)) + offset, count, status);
    return status;
}

void cannotLock(std::int32_t* t) {
    msg(0,
        "(/,/,' ***** KST ERROR *****',/,' UNABLE TO LOCK FILE FOR MULTIPLE USER ACCESS; "
        "UNIT: ',I4)",
        {I(T(t, KUNIT))});
    ZABORT(t, KST_LOCK_FAILED, "ZMULTU", 0, "Can not lock file");
}

// Brings the file's record cache in line with the access mode and lock state on leaving a
// routine that may change them: a released lock must not leave copies that another process
// could make stale.
struct CacheSyncOnExit {
    std::int32_t* t;
    ~CacheSyncOnExit() { cacheSync(t); }
};

// Whether another user waits for the file (it holds the other-user lock). A waiting writer
// tries the lock again once a second, so asking more often than every 50 ms would only add a
// system call to each update and look-up: in between, the answer is no.
bool otherUserWaits(std::int32_t* t) {
    const auto now = std::chrono::steady_clock::now();
    auto [last, first] = S().otherUserChecks.try_emplace(T(t, KHANDL), now);
    if (!first) {
        if (now - last->second < std::chrono::milliseconds(50))
            return false;
        last->second = now;
    }
    return lockOp(t, plat::files::Test, OTHER_USER_LOCK, 4) != 0;
}

} // namespace

void lockkst(std::int32_t handle, std::int32_t operation, std::int64_t position,
             std::int64_t count, std::int32_t& status) {
    status = plat::files::osLockFile(handle, operation, position, count);
}

void WAITS(float seconds) {
    // Milliseconds, truncated.
    auto ms = static_cast<long long>(seconds * 1000.0f);
    plat::files::sleepSeconds(static_cast<double>(ms) / 1000.0);
}

void ZMULTU(std::int32_t* t, bool lock, bool flush) {
    msg(10, "(T3,'-----KST---Debug:  Enter ZMULTU;  Lock:',I3,'  Flush:',I3)",
        {I(lock ? 1 : 0), I(flush ? 1 : 0)});
    const CacheSyncOnExit sync{t};
    const std::int32_t mode = T(t, KMULT);
    if (mode <= 1) {
        if (lock) {
            if (T(t, KLOCK) != 2) {
                T(t, KLOCK) = 2;
                if (flush)
                    ZRDPRM(t, 1);
            }
        } else {
            if (flush)
                ZBDUMP(t, 1);
            indexSettle(t);
            T(t, KLOCK) = 1;
        }
        return;
    }
    if (lock) {
        if (T(t, KLOCK) == 2)
            return;
        if (mode == 4) {
            if (lockOp(t, plat::files::TakeNoWait, WRITE_LOCK, 12) != 0) {
                msg(0,
                    "(/,' ----- KST ERROR ----*',/,' Unable to lock file for Exclusive "
                    "access.   Unit: ',I4)",
                    {I(T(t, KUNIT))});
                ZABORT(t, KST_LOCK_FAILED, "ZMULTU", 0, "Can not EXCLUSIVELY lock file");
                return;
            }
        } else if (lockOp(t, plat::files::TakeNoWait, WRITE_LOCK, 4) != 0) {
            // Another process is updating: wait for an exclusive holder first.
            if (lockOp(t, plat::files::Test, EXCLUSIVE_LOCK, 4) != 0) {
                if (lockOp(t, plat::files::TakeWait, EXCLUSIVE_LOCK, 4) != 0) {
                    cannotLock(t);
                    return;
                }
                lockOp(t, plat::files::Release, EXCLUSIVE_LOCK, 4);
            }
            T(t, KMULT) = 2;
            if (T(t, KWAIT) != 1 && lockOp(t, plat::files::TakeNoWait, OTHER_USER_LOCK, 4) == 0)
                T(t, KWAIT) = 1;
            bool taken = false;
            for (int attempt = 0; attempt < 30 && !taken; ++attempt) {
                if (attempt % 3 == 0)
                    msg(2, "(' -----KST--- Waiting for file access...')");
                taken = lockOp(t, plat::files::TakeWait, WRITE_LOCK, 4) == 0;
            }
            if (!taken) {
                cannotLock(t);
                return;
            }
        } else if (mode == 2) {
            if (T(t, KWAIT) != 1 && lockOp(t, plat::files::TakeNoWait, OTHER_USER_LOCK, 4) == 0)
                T(t, KWAIT) = 1;
        }
        T(t, KLOCK) = 2;
        msg(10, "(' ---KST:  File Locked')");
        if (flush) {
            msg(10, "(' ---KST:  ZMULTU:  Read Perm')");
            ZRDPRM(t, 1);
        }
        return;
    }
    // Unlock. An exclusive user keeps its lock until the file is closed.
    if (mode == 4)
        return;
    if (flush) {
        msg(10, "(' ---KST:  ZMULTU:  Dump Buffs')");
        ZBDUMP(t, 1);
    }
    // The update's records reach the disk before the lock can go, and also when this process
    // keeps it: readers of other processes take no lock and must find them there.
    journalCommit(t, "ZMULTU");
    // What this process changed, its look-up index knows: the index is true for the file as
    // the update leaves it.
    indexSettle(t);
    if (T(t, KWAIT) == 1) {
        lockOp(t, plat::files::Release, OTHER_USER_LOCK, 4);
        T(t, KWAIT) = 0;
    }
    if (T(t, KMULT) == 3 && otherUserWaits(t))
        T(t, KMULT) = 2;
    if (T(t, KLOCK) == 2 && T(t, KMULT) == 2) {
        if (flush) {
            msg(11, "(' ---KST:  File Buffers Flushed')");
            std::int32_t status = 0;
            flushf(T(t, KHANDL), status);
            if (status == -1) {
                WAITS(5.0f);
                flushf(T(t, KHANDL), status);
                if (status != 0)
                    msg(1,
                        "(' ---KST - Error:  Unable to flush KST file',' to disk.',/,'  "
                        "Unit:',I4,'  Code:',I5)",
                        {I(T(t, KUNIT)), I(status)});
            }
        }
        std::int32_t status = lockOp(t, plat::files::Release, WRITE_LOCK, 4);
        T(t, KLOCK) = 1;
        msg(10, "(' ---KST:  File Unlocked')");
        if (status != 0)
            msg(3,
                "(' ---KST - Caution:  Unable to unlock KST file',' for multiple user "
                "access.',/,'  Unit:',I4,'  Code:',I5)",
                {I(T(t, KUNIT)), I(status)});
    }
}

void ZCKMUL(std::int32_t* t) {
    if (T(t, KWRIT) == 0 || T(t, KMULT) != 3)
        return;
    if (otherUserWaits(t)) {
        T(t, KMULT) = 2;
        cacheSync(t); // another user waits: from now on it may write between our updates
        if (T(t, KLOCK) == 2)
            ZMULTU(t, false, true);
    }
}

} // namespace qor::kst
