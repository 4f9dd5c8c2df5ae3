// Opening (and formatting) KST files, closing them with statistics, and the handle layer.
#include "QorLib42/GEN/Text.h"
#include "QorLib42/KST/KstInternal.h"
#include "platform/files/Files.h"

#include <algorithm>
#include <cerrno>
#include <string>

namespace qor::kst {
using namespace detail;

namespace {

// Byte position of the lock record: the first physical record that begins after the hash
// table (dynamic type) or after the permanent section (stable type).
std::int64_t lockRecord(std::int32_t* t) {
    const std::int64_t after =
        P(t, FTTYPE) == 1 ? static_cast<std::int64_t>(NPERM) + P(t, FHASH) + 1 : NPERM + 1;
    std::int64_t rec = (after - 1) / WPR + 1;
    if ((after - 1) % WPR != 0)
        ++rec;
    return rec;
}

void incompatible(std::string_view fileVersion) {
    msg(0,
        "(/,/,' ***** KST: Incompatiable KST Software Versions *****',/,' The File Specified "
        "is Version ',A,/,' This Software is Version ',A,/,' These Versions are "
        "Incompatiable - Please Update',' Your KST File, or this Program',/,/)",
        {A(fileVersion), A("6-MR")});
}

std::int32_t versionCode(std::string_view v) {
    return 100 * static_cast<unsigned char>(v[2]) + static_cast<unsigned char>(v[3]);
}

void formatNewFile(std::int32_t* t) {
    State& s = S();
    const bool sw = T(t, KSWAP) != 0;
    std::fill(&P(t, 1), &P(t, NPERM) + 1, 0);
    ZPTREC(t, &P(t, 1), NPERM, 1, 0);
    packChars(&P(t, FID), 1, "ZKST", sw);
    packChars(&P(t, FVERS), 1, "6-MR", sw);
    T(t, KVERS) = versionCode("6-MR");
    P(t, FNRECS) = 0;
    P(t, FNTAGS) = 0;
    P(t, FDEAD) = 0;
    T(t, KMXREC) = 0;
    // Dates of 7 characters fill their second word with a blank, as texts are laid in words.
    std::string cdate = s.fdateSet ? s.fdate : s.curDate;
    cdate.resize(7, ' ');
    cdate += ' ';
    s.fdateSet = false;
    packChars(&P(t, FCDATE), 1, cdate, sw);
    std::string date = s.curDate, time = s.curTime;
    date.resize(7, ' ');
    date += ' ';
    time.resize(8, ' ');
    packChars(&P(t, FLWDAT), 1, date, sw);
    packChars(&P(t, FLWTIM), 1, time, sw);
    ZFSIZE(t);

    const std::int64_t lockRec = lockRecord(t);
    T(t, KLOCKB) = static_cast<std::int32_t>((lockRec - 1) * SLOT);
    // The lock record is cleared whole: it lies below the next free word, where no mark of
    // unwritten space belongs.
    std::int32_t zero = 0;
    ZPTREC(t, &zero, -WPR, static_cast<std::int32_t>((lockRec - 1) * WPR + 1), 0);

    const std::int32_t firstBin = static_cast<std::int32_t>(lockRec * WPR + 1);
    const std::int32_t hash = P(t, FHASH);
    P(t, FFBIN) = firstBin;
    P(t, FNSBIN) = firstBin;
    std::int32_t binWords;
    if (P(t, FTTYPE) == 1) {
        P(t, FSPARE) = P(t, FBINBK);
        binWords = P(t, FBINBK) * WPR;
    } else {
        P(t, FSPARE) = 0;
        P(t, FNSBIN) = firstBin + (hash - 1) * WPR;
        binWords = hash * WPR;
    }
    const std::int32_t nextFree = firstBin + binWords;
    for (int w = FBINUS; w <= FCOMPL; ++w)
        P(t, w) = 0;
    P(t, FIRINC) = 50;
    for (int w = FIRMIN; w < FIRMIN + 5; ++w)
        P(t, w) = 100;

    P(t, FNXFRE) = 0;
    T(t, KFSIZE) = 0;
    ZPTREC(t, &P(t, 1), NPERM, 1, 0);
    ZBDUMP(t, 1);
    P(t, FNXFRE) = nextFree;

    std::int32_t fill = 0;
    if (P(t, FTTYPE) == 1)
        ZPTREC(t, &fill, -hash, NPERM + 1, 0);
    fill = 0;
    ZPTREC(t, &fill, -binWords, firstBin, 0);
    T(t, KWRIT) = 1;
    ZPTREC(t, &P(t, 1), NPERM, 1, 0);
    ZBDUMP(t, 1);
    msg(1,
        "(T5,'-----KST---ZOPEN:  New File Opened,  File: ',A,/,T24,'Unit:',I4,';  KST "
        "Version: ',A)",
        {A(fileName(t)), I(T(t, KUNIT)), A("6-MR")});
}

} // namespace

void openf(std::string_view name, std::int32_t mode, std::int32_t& handle, std::int32_t& status) {
    status = plat::files::osOpenFile(std::string(name), mode, handle);
}

void closf(std::int32_t handle, std::int32_t& status) {
    status = plat::files::osCloseFile(handle);
}

void filesize(std::int32_t handle, std::int64_t& size) { size = plat::files::osFileSize(handle); }

void flushf(std::int32_t handle, std::int32_t& status) {
    // Records still in the write journal are part of what is committed.
    const std::int32_t pending = journalFlush(handle);
    status = plat::files::osFlushFile(handle);
    if (status == 0 && pending != 0)
        status = pending;
}

void ZFNAME(std::string_view cname, std::string& cfull, std::int32_t& nfull, bool& exists) {
    std::size_t first = cname.find_first_not_of(' ');
    nfull = 0;
    exists = false;
    cfull.clear();
    if (first == std::string_view::npos)
        return;
    std::string name(trimRight(cname.substr(first)));
    if (!(name.size() >= 4 && name[name.size() - 4] == '.'))
        name += ".kst";
    std::string full(512, ' ');
    std::int32_t length = 0;
    gen::fullpathname(name, full, length);
    // A name the path completion cannot take (it is bounded) is used as it stands.
    cfull = length > 0 ? full.substr(0, static_cast<std::size_t>(length)) : name;
    nfull = static_cast<std::int32_t>(cfull.size());
    exists = plat::files::osFileSizeByName(cfull) >= 0;
}

void ZRDPRM(std::int32_t* t, std::int32_t save) {
    State& s = S();
    msg(15, "(T3,'-----KST---Debug:  Enter ZRDPRM')");
    for (auto& b : s.buffers) {
        if (b.record == 1 && b.handle == T(t, KHANDL) && !b.write) {
            b.record = -1;
            b.save = false;
        }
    }
    ZGTREC(t, &P(t, 1), NPERM, 1, save);
}

namespace {

// A new file's name was taken by another process while this one formatted it.
constexpr std::int32_t OPEN_NAME_TAKEN = -9999;

// What an open settles step by step.
struct OpenJob {
    std::int32_t* t;
    std::string full; // the file's full name
    bool isNew = false;
    std::int32_t unit = 0;
    std::int32_t mode = 3; // access mode: 1 read only, 2 multi-user, 3 single user, 4 exclusive
    std::int32_t handle = -1;
    // A new file is formatted under this name in the same folder and renamed into place
    // once complete, so that it appears whole or not at all.
    std::string temporary;

    // Closes the handle after a refusal; the table is left closed with the code as status.
    std::int32_t fail(std::int32_t code) const {
        ZBDUMP(t, 1); // drops cached records of this handle
        cacheForget(handle);
        std::int32_t st = 0;
        closf(handle, st);
        if (!temporary.empty())
            plat::files::osRemoveFile(temporary);
        T(t, KOPEN) = 0;
        T(t, KSTAT) = code;
        return code;
    }
};

// The unit number and the access mode the settings ask for (they are used once).
void chooseUnitAndMode(OpenJob& job) {
    State& s = S();
    if (s.openUnit > 0) {
        job.unit = s.openUnit;
        s.openUnit = 0;
    } else {
        s.unitCounter = std::min(s.unitCounter + 1, 200);
        job.unit = s.unitCounter;
    }
    if (s.exclusive) {
        job.mode = 4;
    } else if (s.readOnly) {
        job.mode = 1;
        T(job.t, KREADO) = 1;
    } else if (s.multiUser) {
        job.mode = 2;
        s.multiUser = false;
    } else if (job.full.rfind("\\\\", 0) == 0) {
        job.mode = 2;
    } else {
        job.mode = 3;
    }
}

// A process formatting a new file holds this byte range of its temporary file, so that the
// clean-up of temporary files left by killed processes never takes one that is in use (also
// by a process of another machine sharing the folder).
constexpr std::int64_t CREATING_LOCK_AT = std::int64_t{1} << 61;

void unableToOpen(const std::string& full, std::int32_t status) {
    msg(0,
        "(/,' -----KST*** ZOPEN:  Error - Unable to Open File: ',A,/,'    Open "
        "Status:',I8,/)",
        {A(full), I(status)});
}

// Whether a name is a temporary file of a creation, "<file>.<process>.new"; pid gets the
// process number.
bool isCreationTemporary(const std::string& name, int& pid) {
    constexpr std::string_view tail = ".new";
    if (name.size() <= tail.size() || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::size_t digitsEnd = name.size() - tail.size();
    std::size_t dot = digitsEnd;
    while (dot > 0 && name[dot - 1] >= '0' && name[dot - 1] <= '9')
        --dot;
    if (dot == digitsEnd || digitsEnd - dot > 9 || dot < 2 || name[dot - 1] != '.')
        return false;
    pid = std::stoi(name.substr(dot, digitsEnd - dot));
    return pid > 0;
}

// Removes the temporary files that creations of killed processes left in the folder of a
// new file: only regular files (never what a link leads to) of processes that no longer run,
// that no process is formatting (it holds their creation lock) and that hold the beginning of
// a new KST file or nothing at all.
void removeStaleTemporaries(const std::string& full) {
    const std::size_t slash = full.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : full.substr(0, slash);
    const std::string prefix = slash == std::string::npos ? std::string() : folder + "/";
    const int self = plat::files::processId();
    for (const std::string& name : plat::files::folderNames(folder)) {
        int pid = 0;
        if (!isCreationTemporary(name, pid) || pid == self || plat::files::processAlive(pid))
            continue;
        const std::string path = prefix + name;
        if (!plat::files::osIsRegularFile(path))
            continue;
        std::int32_t handle = -1;
        if (plat::files::osOpenExistingNoFollow(path, handle) != 0)
            continue;
        char head[4] = {};
        std::int32_t got = 0;
        const std::int64_t size = plat::files::osFileSize(handle);
        const bool readable =
            size >= 0 && plat::files::osReadAt(handle, head, 4, 0, got) == 0;
        const bool beginsKst =
            readable && std::string_view(head, static_cast<std::size_t>(got)) ==
                            std::string_view("ZKST", static_cast<std::size_t>(got));
        const bool free = plat::files::osLockFile(handle, plat::files::TakeNoWait,
                                                  CREATING_LOCK_AT, 1) == 0;
        if (beginsKst && free && plat::files::osIsRegularFile(path))
            plat::files::osRemoveFile(path);
        plat::files::osCloseFile(handle); // lets the lock go
    }
}

// Opens the file for reading and writing, or for reading only; 0 or the system's status.
std::int32_t openHandle(OpenJob& job) {
    std::int32_t status = 0;
    // A file asked for reading only is never created nor opened for writing: it may be
    // another's, outside the folder of whoever reads it.
    if (job.mode == 1) {
        if (job.isNew) {
            msg(0,
                "(/,' ----KST---ZOPEN;  ERROR:  Read Access Only Given',' for New File',/,' "
                "Unable to open file, Name: ',A)",
                {A(job.full)});
            return -2;
        }
        openf(job.full, plat::files::ReadOnly, job.handle, status);
        if (status != 0) {
            unableToOpen(job.full, status);
            return status;
        }
        cacheForget(job.handle);
        return 0;
    }
    if (job.isNew) {
        removeStaleTemporaries(job.full);
        job.temporary = job.full + "." + std::to_string(plat::files::processId()) + ".new";
        plat::files::osRemoveFile(job.temporary); // left by a killed process of this number
        status = plat::files::osCreateNewFile(job.temporary, job.handle);
        if (status == 0) {
            plat::files::osLockFile(job.handle, plat::files::TakeNoWait, CREATING_LOCK_AT, 1);
            cacheForget(job.handle);
            return 0;
        }
        job.temporary.clear();
        // A folder that takes no new name: the file is opened (and refused) as before.
    }
    openf(job.full, plat::files::ReadWrite | plat::files::Create, job.handle, status);
    if (status != 0) {
        openf(job.full, plat::files::ReadOnly, job.handle, status);
        if (status == 0) {
            T(job.t, KREADO) = 1;
            job.mode = 1;
        } else {
            unableToOpen(job.full, status);
            return status;
        }
    }
    // A handle number can come back after another file was closed under it.
    cacheForget(job.handle);
    // A writer killed in the middle of a write-out through an intent log: the write-out is
    // completed before anything of the file is read.
    if (T(job.t, KREADO) != 1) {
        if (const int rc = replayIntentLog(job.handle); rc != 0)
            msg(1,
                "(/,' -----KST---ZOPEN:  Unable to complete an interrupted write-out;',' "
                "Status:',I5,/,' File: ',A)",
                {I(rc), A(job.full)});
    }
    return 0;
}

// Fills the file table's words of an open file (again, after a change of byte order).
void fillTable(const OpenJob& job) {
    std::int32_t* t = job.t;
    T(t, KOPEN) = 6;
    T(t, KUNIT) = job.unit;
    T(t, KHANDL) = job.handle;
    T(t, KMULT) = job.mode;
    if (T(t, KOPSEQ) == 0)
        T(t, KOPSEQ) = ++S().openSequence;
    std::string name64 = job.full.substr(0, std::min<std::size_t>(64, job.full.size()));
    name64.resize(64, ' ');
    packChars(&T(t, KNAME), 1, name64, false);
    T(t, KWRIT) = 0;
    T(t, KEY1) = NKEY;
    T(t, KEY2) = NKEY;
    T(t, KEY3) = NKEY;
    T(t, KLOCK) = 0;
    T(t, KWAIT) = 0;
    T(t, 35) = 0;
    T(t, KPNLEN) = 0;
    P(t, FNXFRE) = 0;
    ZBDUMP(t, 1);
}

// A file left without its size by a writer that did not close it opens for reading only,
// its size taken from the system.
void unknownSize(const OpenJob& job) {
    std::int32_t* t = job.t;
    msg(1,
        "(/,' *****KST***ZOPEN:  File was not closed during a',' Locked "
        "Access',/,' The file size is unknown;  Name: ',A,/,' --- FILE ACCESS IS "
        "READ ONLY ---',/,' Squeeze the file with KSTUTL to correct this "
        "condition.')",
        {A(job.full)});
    T(t, KREADO) = 1;
    std::int64_t size = 0;
    filesize(job.handle, size);
    std::int64_t next = (size - 1) / 4 + 1;
    P(t, FNXFRE) = next < 100 ? 9999999
                              : static_cast<std::int32_t>(std::min<std::int64_t>(next, INT32_MAX));
}

// Reads the permanent section, in the other byte order when the file was written so; 0 or a
// refusal's code. isKst tells whether the file is a KST file at all.
std::int32_t readPermanentSection(OpenJob& job, bool& isKst) {
    std::int32_t* t = job.t;
    while (true) {
        fillTable(job);
        const bool sw = T(t, KSWAP) != 0;
        if (!job.isNew) {
            ZRDPRM(t, 0);
            if (T(t, KSTAT) != 0)
                return T(t, KSTAT);
            if (P(t, FNXFRE) == NOT_CLOSED)
                unknownSize(job);
        }
        const std::string id = job.isNew ? std::string("    ") : unpackChars(&P(t, FID), 1, 4, sw);
        isKst = id == "ZKST";
        if (!isKst)
            return 0;
        const std::string version = unpackChars(&P(t, FVERS), 1, 4, sw);
        T(t, KVERS) = versionCode(version);
        if (version.compare(0, 2, "6-") != 0) {
            incompatible(version);
            return -3;
        }
        if (P(t, FTTYPE) > 10000) {
            std::int32_t reversed = 0;
            ZSWAP(P(t, FTTYPE), reversed);
            if (reversed == 1 || reversed == 2) {
                T(t, KSWAP) = T(t, KSWAP) ? 0 : 1;
                continue;
            }
        }
        return 0;
    }
}

// An existing KST file: its size and its lock checked; 0 or a refusal's code.
std::int32_t openExisting(const OpenJob& job) {
    std::int32_t* t = job.t;
    const State& s = S();
    const bool sw = T(t, KSWAP) != 0;
    if (P(t, FNXFRE) < 0) {
        msg(0,
            "(/,' ----KST---ZOPEN;  ERROR:  Invalid file size',/,' Unable to open file, "
            "Name: ',A)",
            {A(job.full)});
        return -2;
    }
    const std::int64_t lockRec = lockRecord(t);
    const std::int64_t lockByte = (lockRec - 1) * SLOT;
    T(t, KLOCKB) = static_cast<std::int32_t>(std::clamp<std::int64_t>(lockByte, 0, INT32_MAX));
    std::int32_t lockStatus = 0;
    lockkst(job.handle, plat::files::Test, T(t, KLOCKB) + 8LL, 4, lockStatus);
    if (lockStatus == 1) {
        msg(1,
            "(T5,'-----KST---ZOPEN:  ERROR:  KST file is ','currently exclusively "
            "locked',/,T5,'KST file: ',A)",
            {A(job.full)});
        return -5;
    }
    msg(1,
        "(T5,'-----KST---ZOPEN:  Existing File Opened,  File: ',A,/,T24,'Unit:',I3,';  "
        "KST Versions - Software: ',A,', File: ',A)",
        {A(job.full), I(job.unit), A("6-MR"), A(unpackChars(&P(t, FVERS), 1, 4, sw))});
    if (T(t, KREADO) == 1)
        msg(2, "(T24,'(Read Access Only)')");
    if (s.sizeSet || s.sizeClass != 0 || s.stable)
        msg(2, "(T5,'-----KST--- Parameters Set for Existing File Ignored')");
    T(t, KMXREC) = std::max(0, (P(t, FNXFRE) - 2) / WPR + 1);
    return 0;
}

// A file that is not (yet) a KST file: only an empty one, open for writing, becomes one;
// 0 or a refusal's code.
std::int32_t openNew(OpenJob& job) {
    std::int32_t* t = job.t;
    if (!job.isNew) {
        const std::string version = unpackChars(&P(t, FVERS), 1, 4, T(t, KSWAP) != 0);
        if (version[1] == '-') {
            incompatible(version);
            return -3;
        }
    }
    if (T(t, KREADO) == 1) {
        msg(0,
            "(/,' ----KST---ZOPEN;  ERROR:  Read Access Only Given',' for New File',/,' "
            "Unable to open file, Name: ',A)",
            {A(job.full)});
        return -2;
    }
    // Only an empty file becomes a new KST file; anything else would lose its content.
    std::int64_t size = 0;
    filesize(job.handle, size);
    if (size != 0) {
        msg(0,
            "(/,' ----KST---ZOPEN;  ERROR:  Existing file is not',' a KST File',/,' Unable "
            "to open file, Name: ',A)",
            {A(job.full)});
        return -6;
    }
    formatNewFile(t);
    if (T(t, KSTAT) != 0 || job.temporary.empty())
        return T(t, KSTAT);
    // Complete on the disk first, then under its name; a file that appeared under the name
    // meanwhile is never replaced.
    std::int32_t status = 0;
    flushf(job.handle, status);
    if (status != 0) {
        msg(0,
            "(/,' -----KST*** ZOPEN:  Error - Unable to Open File: ',A,/,'    Open "
            "Status:',I8,/)",
            {A(job.full), I(status)});
        return KST_WRITE_ERROR;
    }
    plat::files::osLockFile(job.handle, plat::files::Release, CREATING_LOCK_AT, 1);
    const int renamed = plat::files::osRenameFile(job.temporary, job.full, false);
    if (renamed != 0)
        return renamed == EEXIST ? OPEN_NAME_TAKEN : -renamed;
    job.temporary.clear();
    return 0;
}

// The open settings are used once; the table starts its first update.
void finishOpen(const OpenJob& job) {
    State& s = S();
    std::int32_t* t = job.t;
    if (job.mode == 4) {
        ZMULTU(t, true, true);
        msg(1, "(T24,'(Exclusive Access Only)')");
    }
    s.sizeSet = false;
    s.sizeName.clear();
    s.sizeRecords = 0;
    s.sizeClass = 0;
    s.stable = false;
    s.exclusive = false;
    s.readOnly = false;
    T(t, KCOMPS) = 0;
    T(t, KFSIZE) = P(t, FNXFRE);
    plat::units::flush(s.munit);
}

} // namespace

namespace {

// Opens a file; attempts counts the opens made after another process created the file
// while this one formatted its own.
void openFile(std::int32_t* t, std::string_view cname, std::int32_t& istat, int attempts) {
    msg(10, "(/,T3,'-----KST---Debug:  Enter ZOPEN',/,T8,'File Name Provided: ',A)",
        {A(trimRight(cname))});
    std::fill(t, t + KEY3, 0);
    OpenJob job{t, {}, false, 0, 3, -1, {}};
    std::int32_t nfull = 0;
    bool exists = false;
    ZFNAME(cname, job.full, nfull, exists);
    if (nfull == 0) {
        msg(0, "(/,T3,'-----KST*** ZOPEN ERROR:  No File Name Specified!',/)");
        istat = -10;
        return;
    }
    // A name that is a link leading nowhere is no file to create: creating it would mean
    // creating what the link names, and no new file could take its name.
    if (!exists && plat::files::osIsLink(job.full)) {
        unableToOpen(job.full, 1);
        istat = 1;
        return;
    }
    T(t, KREADO) = 0;
    job.isNew = !exists;
    readClock();
    chooseUnitAndMode(job);
    if (const std::int32_t st = openHandle(job); st != 0) {
        istat = st;
        return;
    }
    bool isKst = false;
    std::int32_t st = readPermanentSection(job, isKst);
    if (st == 0)
        st = isKst ? openExisting(job) : openNew(job);
    if (st == OPEN_NAME_TAKEN) {
        // Another process created the file while this one formatted its own: open theirs.
        // A name that still leads to no file (a link made meanwhile) is not tried again.
        job.fail(st);
        T(t, KSTAT) = 0;
        if (attempts < 3 && plat::files::osFileSizeByName(job.full) >= 0) {
            openFile(t, cname, istat, attempts + 1);
        } else {
            unableToOpen(job.full, 1);
            istat = 1;
        }
        return;
    }
    if (st != 0) {
        istat = job.fail(st);
        return;
    }
    finishOpen(job);
    istat = 0;
    msg(10, "(T3,'-----KST---Debug; Exit ZOPEN;  Status:',I4)", {I(istat)});
}

} // namespace

void ZOPEN(std::int32_t* t, std::string_view cname, std::int32_t& istat) {
    ensureInit();
    openFile(t, cname, istat, 0);
}

std::int32_t ZCLOSE(std::int32_t* t) {
    ensureInit();
    if (!tableOpen(t)) {
        ZERROR(t, ZERROR_NOT_OPEN, "ZCLOSE", 0, "", "");
        return ZERROR_NOT_OPEN;
    }
    msg(11, "(T3,'-----KST---Debug:  Enter ZCLOSE')");
    if (T(t, KMULT) > 2)
        T(t, KMULT) = 2;
    T(t, 35) = 0;
    ZMULTU(t, false, true);
    const std::string name = fileName(t);
    if (T(t, KMULT) > 0)
        ZRDPRM(t, 0);
    const double size = (P(t, FNXFRE) - 1.0) * 1.007874;
    const double kbytes = 4.0 * size * 0.001;
    const double inactive = size > 0 ? P(t, FDEAD) / size * 100.0 : 0.0;
    double utilisation = 0.0;
    if (P(t, FHCUSE) > 0)
        utilisation =
            std::max(0.01, P(t, FNRECS) / (P(t, FHCUSE) * static_cast<double>(P(t, FBNSIZ)) *
                                           3.5 / 112.0));
    msg(1,
        "(T5,'-----KST---ZCLOSE Unit:',I4,',   File: ',A,/,T16,'Pointer Utilization:',F6.2,/,"
        "T16,'Number of Records:',I7,/,T16,'File Size:',F9.1,2X,'Kbytes',/,T16,'Percent "
        "Inactive: ',F5.1,/)",
        {I(T(t, KUNIT)), A(name), F(utilisation), I(P(t, FNRECS)), F(kbytes), F(inactive)});
    ZBDUMP(t, 1); // no cached record may outlive the handle
    cacheForget(T(t, KHANDL));
    std::int32_t status = 0;
    closf(T(t, KHANDL), status);
    // A write-out that failed, now or since the open, left records of the file off the disk:
    // the close fails with it, whether or not a store had been told.
    const std::int32_t result = T(t, KSTAT) == KST_WRITE_ERROR || status != 0 ? KST_WRITE_ERROR : 0;
    std::fill(t, t + KEY3, 0);
    plat::units::flush(S().munit);
    return result;
}

} // namespace qor::kst
