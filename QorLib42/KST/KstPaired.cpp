// Paired-data records: storing and retrieving tables of curves in single or double precision.
#include "QorLib42/KST/KstPaired.h"

#include "QorLib42/KST/KstInternal.h"
#include "QorLib42/KST/KstRecords.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qor::kst {
using namespace detail;

namespace {

// Record type codes stamped on paired-data records: 200 for single-precision values and 205 for
// double; ZRPDI refuses any other type with PD_NOT_PAIRED.
constexpr std::int32_t TYPE_PD = 200;
constexpr std::int32_t TYPE_PDD = 205;
// Number of internal header words ZRPDI reads back; curve labels lying past this many words are
// not returned, as the label loop below stops at it.
constexpr std::int32_t HEADER_CAPACITY = 200;

// A null table yields KST_BAD_ADDRESS; otherwise the status the table itself holds is returned.
std::int32_t notOpenStatus(std::int32_t *ifltab) {
    return ifltab ? T(ifltab, KSTAT) : KST_BAD_ADDRESS;
}

} // namespace

// The single-precision entry clears the double fields of a copy of the request, so ZSPDI copies
// from the float values.
void ZSPD(std::int32_t *ifltab, const PdStore &request, std::int32_t &istat) {
    PdStore r = request;
    r.isDouble = false;
    r.doubles = nullptr;
    ZSPDI(ifltab, r, istat);
}

// Checks the counts, builds the internal header (counts, horizontal flag, four 8-character texts,
// one label per curve), copies the values into a word array and hands everything to writeRecord
// under a type stamp that tells the precision.
void ZSPDI(std::int32_t *ifltab, const PdStore &r, std::int32_t &istat) {
    const std::string_view cpath = r.path;
    const std::int32_t nord = r.nord, ncurve = r.ncurve, ihoriz = r.ihoriz;
    const std::string_view c1unit = r.c1unit, c1type = r.c1type, c2unit = r.c2unit,
                           c2type = r.c2type;
    const float *values = r.values;
    const double *dvalues = r.doubles;
    const bool ldouble = r.isDouble, label = r.withLabels;
    const std::string *clabel = r.labels;
    const std::int32_t *iuhead = r.userHeader;
    const std::int32_t nuhead = r.userHeaderWords, iplan = r.plan;
    ensureInit();
    istat = 0;
    const std::string_view path = trimRight(cpath);
    msg(7,
        "(T5,'----- Enter ZSPD  -----',/,T11,'NORD:',I6,',  NCURVE:',I4,',  IHORIZ:',I4,/,"
        "T11,'LABEL: ',L1,',  IPLAN:',I3,',  NUHEAD:',I5,/,T11,'Pathname: ',A)",
        {I(nord), I(ncurve), I(ihoriz), label, I(iplan), I(nuhead), A(path)});
    if (!tableOpen(ifltab)) {
        ZERROR(ifltab, ZERROR_NOT_OPEN, "ZSPD  ", 0, path, "");
        istat = notOpenStatus(ifltab);
        return;
    }
    // The checks run in order, and the first one that fails sets istat and returns before anything
    // is written.
    if (nord < 1) {
        msg(1,
            "(/,' *** ERROR:  ZSPD;  The Number of Ordinates is Less',' than One ***',/,' "
            "Number Supplied:',I6,/,' Pathname: ',A,/)",
            {I(nord), A(path)});
        istat = PD_FEW_ORDINATES;
        return;
    }
    if (ncurve < 1) {
        msg(1,
            "(/,' *** ERROR:  ZSPD;  The Number of Curves is Less',' than One ***',/,' "
            "Number Supplied:',I6,/,' Pathname: ',A,/)",
            {I(ncurve), A(path)});
        istat = PD_BAD_CURVES;
        return;
    }
    if (ncurve > PD_MAX_CURVES) {
        msg(1,
            "(/,' *** ERROR:  ZSPD;  The Number of Curves is Greater',' than 50 ***',/,' "
            "Number Supplied:',I6,'  (Up to 50 curves may',' be stored in one record)',/,' "
            "Pathname: ',A)",
            {I(ncurve), A(path)});
        istat = PD_BAD_CURVES;
        return;
    }

    const bool swap = T(ifltab, KSWAP) != 0;
    // Each slot starts at zero, so header words that no field below sets are stored as zero.
    std::vector<std::int32_t> header(static_cast<std::size_t>(pairedHeaderWords(ncurve)), 0);
    header[0] = nord;
    header[1] = ncurve;
    // Any value other than 2 is stored as 1.
    header[2] = ihoriz == 2 ? 2 : 1;
    // The offsets count characters from 1 within the packed words, so each 8-character text takes
    // two 4-byte words.
    packChars(header.data(), 13, fixedText(c1unit, 8), swap);
    packChars(header.data(), 21, fixedText(c1type, 8), swap);
    packChars(header.data(), 29, fixedText(c2unit, 8), swap);
    packChars(header.data(), 37, fixedText(c2type, 8), swap);
    for (std::int32_t i = 0; i < ncurve; ++i) {
        // Without the label flag or a label array, every curve gets a blank label, so the header
        // layout stays the same.
        const std::string text = label && clabel != nullptr ? fixedText(clabel[i], PD_LABEL_CHARS)
                                                            : std::string(PD_LABEL_CHARS, ' ');
        packChars(header.data(), 45 + 12 * i, text, swap);
    }

    // There are ncurve+1 columns of nord values: the ordinates plus one column per curve. For
    // example, nord 10 and ncurve 3 give 40 values, which take 40 words in single precision or 80
    // in double.
    const std::int64_t count = static_cast<std::int64_t>(ncurve + 1) * nord;
    const std::int64_t words = ldouble ? 2 * count : count;
    if (words > INT32_MAX) {
        // The record's data length is one 32-bit word; nothing larger can be described.
        msg(1, "(' -----KST---ZWRITE:  ERROR;  Invalid Number of Data:',I8,/,' Pathname: ',A)",
            {I(words), A(path)});
        istat = -11;
        return;
    }
    // A double fills two words and a float one, so the byte copy below fits the vector exactly.
    std::vector<std::int32_t> data(static_cast<std::size_t>(words));
    if (ldouble)
        std::memcpy(data.data(), dvalues, static_cast<std::size_t>(count) * sizeof(double));
    else
        std::memcpy(data.data(), values, static_cast<std::size_t>(count) * sizeof(float));
    // The record layer reverses every word of a file of the other byte order: the two words
    // of each double are exchanged too, so that the file holds it as its own machine would.
    if (ldouble && swap)
        for (std::int64_t i = 0; i < count; ++i)
            std::swap(data[static_cast<std::size_t>(2 * i)],
                      data[static_cast<std::size_t>(2 * i + 1)]);

    // The writer reads a kept user header back into its array, so it gets a copy it may fill.
    std::vector<std::int32_t> user(static_cast<std::size_t>(nuhead < 0 ? -nuhead : nuhead), 0);
    // A negative nuhead writes no user words (the area length below is max(nuhead,0)) and instead
    // asks the writer to keep -nuhead words of the header already stored.
    if (nuhead > 0 && iuhead != nullptr)
        std::copy(iuhead, iuhead + nuhead, user.begin());

    RecordWrite w;
    w.path = path;
    w.internalHeader = header.data();
    w.userHeader = user.data();
    w.data = data.data();
    // Area lengths in the order internal header, compression header (none), user header, data.
    w.areas = {static_cast<std::int32_t>(header.size()), 0, std::max(nuhead, 0),
               static_cast<std::int32_t>(words)};
    w.keepUserHeader = nuhead < 0 ? -nuhead : 0;
    w.stamp = RecordStamp{ldouble ? TYPE_PDD : TYPE_PD, 0, S().quality, -1};
    w.plan = iplan;
    // Only the writer's status reaches the caller; the exit message reports zero values stored
    // unless it is 0.
    istat = writeRecord(ifltab, w).status;
    msg(7, "(T5,'----- Exit ZSPD, Number of data values ','stored:',I7,',  Status:',I4,/)",
        {I(istat == 0 ? count : 0), I(istat)});
}

// The single-precision entry clears the double fields of a copy, so ZRPDI fills the float array.
void ZRPD(std::int32_t *ifltab, const PdRetrieve &request, PdTable &table) {
    PdRetrieve r = request;
    r.isDouble = false;
    r.doubles = nullptr;
    ZRPDI(ifltab, r, table);
}

// Looks up the record's type and length, reads at most what the caller's arrays can hold, converts
// each value to the precision the caller asked for, and then decodes the counts, texts and labels
// from the internal header.
void ZRPDI(std::int32_t *ifltab, const PdRetrieve &r, PdTable &tbl) {
    const std::string_view cpath = r.path;
    std::int32_t &nord = tbl.nord, &ncurve = tbl.ncurve, &ihoriz = tbl.ihoriz;
    std::string &c1unit = tbl.c1unit, &c1type = tbl.c1type, &c2unit = tbl.c2unit,
                &c2type = tbl.c2type;
    float *values = r.values;
    double *dvalues = r.doubles;
    const bool ldouble = r.isDouble;
    const std::int32_t kvals = r.capacity, klabel = r.labelCapacity, kuhead = r.userHeaderCapacity;
    std::int32_t &nvals = tbl.nvals, &nuhead = tbl.userHeaderWords, &istat = tbl.status;
    std::string *clabel = r.labels;
    bool &label = tbl.labels;
    std::int32_t *iuhead = r.userHeader;
    ensureInit();
    nvals = 0;
    nuhead = 0;
    const std::string_view path = trimRight(cpath);
    msg(7,
        "(T5,'----- Enter ZRPD  -----',/,T11,'Pathname: ',A,/,T11,'KVALS:',I7,',  KLABEL:',"
        "I5,',  KUHEAD:',I6)",
        {A(path), I(kvals), I(klabel), I(kuhead)});
    bool found = false;
    auto exitMessage = [&]() {
        msg(7,
            "(T10,'----- Exit ZRPD, Number of data values retrieved:',I7,/,T20,'Found:',L2,',"
            "  Labels:',L2,',  Status:',I4)",
            {I(nvals), found, label, I(istat)});
    };
    if (!tableOpen(ifltab)) {
        ZERROR(ifltab, ZERROR_NOT_OPEN, "ZRPD  ", 0, path, "");
        istat = notOpenStatus(ifltab);
        return;
    }

    // The type and stored length are learned before the read, so the data buffer can be sized from
    // them.
    std::int32_t storedWords = 0, itype = 0;
    std::string typeName;
    ZDTYPE(ifltab, path, storedWords, found, typeName, itype);
    std::string unused;
    // A failure during the lookup shows only in the table status, which ZINQIR returns here.
    ZINQIR(ifltab, "STATUS", unused, istat);
    if (istat != 0) {
        found = false;
        exitMessage();
        return;
    }
    if (!found) {
        istat = PD_NOT_FOUND;
        exitMessage();
        return;
    }
    if (itype != TYPE_PD && itype != TYPE_PDD) {
        msg(2,
            "(' ----KST---ZRPD;  ERROR:  Record specified was',' not stored as Paired "
            "Data',/,' Record: ',A,/,' Type:',I5)",
            {A(path), I(itype)});
        istat = PD_NOT_PAIRED;
        exitMessage();
        return;
    }

    // Read only what the caller can take: a damaged length in the file then costs nothing.
    const bool storedDouble = itype == TYPE_PDD;
    // Example: kvals 40 with a double record wants 80 words; if the record holds 60, kdata is 60.
    // A negative capacity reads nothing.
    const std::int32_t capacity = std::max<std::int32_t>(kvals, 0);
    const std::int64_t wanted = storedDouble ? 2 * static_cast<std::int64_t>(capacity) : capacity;
    const auto kdata =
        static_cast<std::int32_t>(std::min<std::int64_t>(wanted, std::max(storedWords, 0)));
    std::vector<std::int32_t> data(static_cast<std::size_t>(kdata));
    std::vector<std::int32_t> header(HEADER_CAPACITY, 0);
    std::int32_t nihead = 0, ndata = 0, nuStored = 0;
    // The user header is read only when the caller gave an array for it, and then only up to its
    // capacity.
    const std::int32_t kuser = iuhead != nullptr ? std::max<std::int32_t>(kuhead, 0) : 0;
    RecordReadResult stored;
    ZREADX(ifltab, path,
           {.internalHeader = {header.data(), HEADER_CAPACITY},
            .compressionHeader = {},
            .userHeader = {iuhead, kuser},
            .data = {data.data(), kdata}},
           stored);
    nihead = stored.stored.nihead, nuStored = stored.stored.nuhead;
    ndata = stored.stored.ndata;
    found = stored.found;
    if (T(ifltab, KSTAT) != 0) {
        istat = T(ifltab, KSTAT);
        exitMessage();
        return;
    }
    if (!found) {
        istat = PD_NOT_FOUND;
        exitMessage();
        return;
    }

    // Every value the caller has room for is returned, whatever precision the record has.
    const std::int32_t read = std::min(kdata, ndata);
    const std::int32_t available = storedDouble ? read / 2 : read;
    nvals = std::min(available, capacity);
    const bool readSwap = T(ifltab, KSWAP) != 0;
    for (std::int32_t i = 0; i < nvals; ++i) {
        double d = 0.0;
        float f = 0.0f;
        // This undoes the exchange of the two halves that ZSPDI makes for files of the other byte
        // order.
        if (storedDouble && readSwap) {
            const std::int32_t halves[2] = {data[static_cast<std::size_t>(2 * i + 1)],
                                            data[static_cast<std::size_t>(2 * i)]};
            std::memcpy(&d, halves, sizeof d);
        } else if (storedDouble)
            std::memcpy(&d, &data[static_cast<std::size_t>(2 * i)], sizeof d);
        else
            std::memcpy(&f, &data[static_cast<std::size_t>(i)], sizeof f);
        // Precision is converted in either direction, so a float record can fill a double array
        // and a double record a float array.
        if (ldouble)
            dvalues[i] = storedDouble ? d : static_cast<double>(f);
        else
            values[i] = storedDouble ? static_cast<float>(d) : f;
    }
    // Reports only the user words that were actually copied: the stored count, capped by the
    // caller's room.
    nuhead = std::min(nuStored, kuser);

    const bool swap = T(ifltab, KSWAP) != 0;
    // The counts come from the stored header even when fewer values fit, so the caller sees the
    // full table size.
    nord = header[0];
    ncurve = header[1];
    ihoriz = header[2];
    // The product is taken in 64 bits; values that were read stay returned under PD_INCOMPLETE.
    if (static_cast<std::int64_t>(kvals) < static_cast<std::int64_t>(nord) * (ncurve + 1))
        istat = PD_INCOMPLETE;
    c1unit = unpackChars(header.data(), 13, 8, swap);
    c1type = unpackChars(header.data(), 21, 8, swap);
    c2unit = unpackChars(header.data(), 29, 8, swap);
    c2type = unpackChars(header.data(), 37, 8, swap);

    const std::int32_t headerRead = std::min(nihead, HEADER_CAPACITY);
    for (std::int32_t i = 1; i <= ncurve; ++i) {
        // The loop stops at the first label whose words lie past the part of the header that was
        // read.
        if (headerRead < 12 + 3 * (i - 1) + 2)
            break;
        // A full label buffer ends the loop; the caution is printed only after at least one label
        // has been returned.
        if (i > klabel || clabel == nullptr) {
            if (i > 1)
                msg(2,
                    "(' -----KST---ZRPD;  CAUTION:  More Lables Stored than',' Buffer Size for "
                    "Retrieving',/,' Number Stored:',I6,',  Space Available:',I6)",
                    {I(ncurve), I(klabel)});
            break;
        }
        std::string text = unpackChars(header.data(), 45 + 12 * (i - 1), PD_LABEL_CHARS, swap);
        // Only a label with text in its first 8 characters sets the flag; blank labels are still
        // copied out.
        if (!trimRight(std::string_view(text).substr(0, 8)).empty())
            label = true;
        clabel[i - 1] = std::move(text);
    }
    exitMessage();
}

} // namespace qor::kst
