// Library settings by keyword (ZSET) and inquiries about a file and the library (ZINQIR).
#include "QorLib42/KST/KstInternal.h"

#include <cmath>

namespace qor::kst {
using namespace detail;

namespace {

// Takes the first four characters in upper case, padded with blanks, so "map" matches "MAP " and
// "MLEVEL" matches "MLEV".
std::string key4(std::string_view flag) {
    std::string k = upper(flag.substr(0, std::min<std::size_t>(4, flag.size())));
    k.resize(4, ' ');
    return k;
}

// Only "ON" in any case, followed by nothing but blanks in the first four characters, counts as
// on; "ONE" and "YES" do not.
bool isOn(std::string_view text) {
    std::string t = upper(text.substr(0, std::min<std::size_t>(4, text.size())));
    t.resize(4, ' ');
    return t == "ON  ";
}

// Cuts the text to n characters, or pads it with blanks to n.
std::string fixed(std::string_view text, std::size_t n) {
    std::string s(text.substr(0, std::min(n, text.size())));
    s.resize(n, ' ');
    return s;
}

} // namespace

void ZSET(std::string_view cflag, std::string_view cstr, std::int32_t number) {
    ensureInit();
    State& s = S();
    const std::string k = key4(cflag);
    // The three-character key lets "TOL" match any fourth character.
    const std::string k3 = k.substr(0, 3);
    msg(15, "(T3,'-----KST---Debug:  Enter ZSET;  Flag: ',A,'  String: ',A,'  Integer:',I8)",
        {A(cflag), A(trimRight(cstr)), I(number)});
    bool illegal = false;
    if (k == "PRGN" || k == "PROG") {
        s.program = fixed(cstr, 6);
    } else if (k == "MLEV" || k == "MLVL") {
        s.mlevel = number;
    } else if (k == "MUNI" || k == "MLFN") {
        // An out-of-range unit is reported as illegal and the previous unit is kept.
        if (number >= 1 && number <= 199)
            s.munit = number;
        else
            illegal = true;
    } else if (k == "PREC") {
        // "OFF" gives 0 whatever number is passed.
        s.precision = key4(cstr) == "OFF " ? 0 : number;
    } else if (k3 == "TOL") {
        if (key4(cstr) == "OFF ") {
            s.tolOn = false;
        } else if (number >= 0 && number <= 8) {
            s.tolOn = true;
            // For example, number 2 gives 0.6 / 100 = 0.006, and number 0 gives 0.6.
            s.tolValue = static_cast<float>(0.6 / std::pow(10.0, number));
        } else {
            illegal = true;
        }
    } else if (k == "UNIT" || k == "FILN") {
        if (number >= 1 && number <= 199)
            s.openUnit = number;
        else
            illegal = true;
    } else if (k == "MAP ") {
        s.mapOn = isOn(cstr);
        // The map unit changes only when the map is turned on with a number of 1 or more.
        if (s.mapOn && number >= 1)
            s.mapUnit = number;
    } else if (k == "CCDA") {
        s.ccda = isOn(cstr);
    } else if (k == "MAPU") {
        s.mapUnit = number;
    } else if (k == "TYPE") {
        s.recType = number;
    } else if (k == "80CO") {
        s.col80 = isOn(cstr);
    } else if (k == "EXCL" || k == "WLOC") {
        // EXCL, WLOC and MULT only ever set their switch; ZSET has no keyword here that clears
        // them.
        s.exclusive = true;
    } else if (k == "MULT") {
        s.multiUser = true;
    } else if (k == "FDAT") {
        s.fdate = fixed(cstr, 12);
        s.fdateSet = true;
    } else if (k == "SIZE") {
        // A blank string with a negative number cancels a pending size request.
        if (trimRight(cstr).empty() && number < 0) {
            s.sizeSet = false;
        } else {
            s.sizeName = fixed(cstr, 12);
            s.sizeRecords = number;
            // Each SIZE resets the class to 0, so an HSIZ meant for this request must come after
            // it.
            s.sizeClass = 0;
            s.sizeSet = true;
        }
    } else if (k == "HSIZ") {
        // An out-of-range class is ignored silently, not reported as illegal.
        if (number >= 1 && number <= 8)
            s.sizeClass = number;
    } else if (k == "TABL") {
        // Only a first character of S or s selects stable; an empty string selects not stable.
        s.stable = !cstr.empty() && (cstr[0] == 'S' || cstr[0] == 's');
    } else if (k == "TAG ") {
        s.recTag = fixed(cstr, 12);
    } else if (k == "RVER") {
        s.recVersion = number;
    } else if (k == "RDAT") {
        s.curDate = fixed(cstr, 10);
    } else if (k == "RTIM") {
        s.curTime = fixed(cstr, 10);
    } else if (k == "ZONE") {
        s.zoneNumber = number;
        s.zoneText = fixed(cstr, 12);
    } else if (k == "QUAL" || k == "FLAG") {
        s.quality = number;
    } else if (k == "TWCA") {
        s.twca = isOn(cstr);
    } else if (k == "PROT") {
        s.protect = isOn(cstr);
    } else if (k == "READ") {
        s.readOnly = isOn(cstr);
    } else if (k == "COMP") {
        s.comp = isOn(cstr);
    } else if (k == "CAST") {
        s.cast = isOn(cstr);
    } else if (k == "SQST") {
        s.sqst = isOn(cstr);
    } else if (k == "DCDB") {
        s.dcdb = isOn(cstr);
        if (s.dcdb && number >= 1 && number <= 99)
            s.dcdbUnit = number;
    } else if (k == "ABOR") {
        // Anything but "OFF", including a blank string, turns abort on.
        s.abortOn = key4(cstr) != "OFF ";
    } else if (k == "LONG") {
        std::string v = upper(cstr.substr(0, std::min<std::size_t>(3, cstr.size())));
        // Compares the first three characters, so "ON", "YES" and "TRUE" select the long limits of
        // 392 and 64, and anything else gives 80 and 32.
        bool on = v.rfind("ON", 0) == 0 || v == "YES" || v == "TRU";
        s.maxPath = on ? 392 : 80;
        s.maxPart = on ? 64 : 32;
    } else if (k == "UPRT") {
        s.updateClock = isOn(cstr);
    } else if (k == "QPRO") {
        s.qpro = isOn(cstr);
    } else {
        illegal = true;
    }
    // Unknown keywords and refused values are reported at level 2 and leave the settings
    // unchanged.
    if (illegal)
        msg(2,
            "(T5,'-----KST *** ZSET ERROR: Illegal Flag; ','Flag: ',A,'  String: ',A,'  "
            "Integer:',I8)",
            {A(cflag), A(trimRight(cstr)), I(number)});
}

void ZINQIR(std::int32_t* t, std::string_view cflag, std::string& calpha, std::int32_t& number) {
    ensureInit();
    State& s = S();
    const std::string k = key4(cflag);
    const std::string k3 = k.substr(0, 3);
    msg(15, "(T3,'-----KST---Debug:  Enter ZINQIR;  Flag: ',A)", {A(cflag)});
    const bool open = tableOpen(t);
    // Every field that depends on the file is skipped, or returns 0 or empty text, when the table
    // is not open.
    const bool sw = open && T(t, KSWAP) != 0;
    const bool haveInfo = s.infoValid && !s.info.empty();
    // Positions after the pathname in the current information block count from n.
    auto infoWord = [&](int offset) -> std::int32_t {
        if (!haveInfo)
            return 0;
        // Word 2 of the block holds the pathname length, which gives n. An index outside the block
        // yields 0.
        int n = wordsFor(s.info.size() > 2 ? s.info[2] : 0);
        std::size_t idx = static_cast<std::size_t>(n + offset - 1);
        return idx < s.info.size() ? s.info[idx] : 0;
    };
    auto infoText = [&](int offset, int chars) -> std::string {
        if (!haveInfo)
            return std::string();
        int n = wordsFor(s.info[2]);
        std::size_t idx = static_cast<std::size_t>(n + offset - 1);
        // Text that would run past the end of the block comes back empty.
        if (idx + static_cast<std::size_t>(wordsFor(chars)) > s.info.size())
            return std::string();
        return unpackChars(&s.info[idx], 1, chars, sw);
    };
    // Runs ZRDPRM on an open file before NREC, SIZE and DEAD read their P values.
    auto reread = [&]() {
        if (open)
            ZRDPRM(t, 0);
    };
    if (k == "UNIT") {
        number = open ? T(t, KUNIT) : 0;
    } else if (k == "MLEV" || k == "MLVL") {
        number = s.mlevel;
    } else if (k == "PREC") {
        // The offsets used in these inquiries (27, 12, 14, 10, 9, 20) match INFO_PREC, INFO_DATE,
        // INFO_TIME, INFO_PROGRAM, INFO_VERSION and INFO_QUAL.
        number = haveInfo ? infoWord(27) : 0;
    } else if (k == "MUNI" || k == "MLFN") {
        number = s.munit;
    } else if (k == "NAME") {
        calpha = open ? fileName(t) : std::string();
    } else if (k == "RDAT") {
        calpha = infoText(12, 7);
    } else if (k == "RTIM") {
        calpha = infoText(14, 8);
    } else if (k == "PROG") {
        calpha = infoText(10, 6);
    } else if (k == "RVER") {
        number = infoWord(9);
    } else if (k == "ZONE") {
        // Returns the zone values held in zoneReadNumber and zoneReadText, which are separate from
        // the ones ZSET ZONE stores.
        number = s.zoneReadNumber;
        calpha = s.zoneReadText;
    } else if (k == "FLAG" || k == "QUAL") {
        number = infoWord(20);
    } else if (k == "FDAT") {
        // On a closed file, calpha is left as the caller passed it.
        if (open)
            calpha = unpackChars(&P(t, FCDATE), 1, 7, sw);
    } else if (k == "FVER") {
        if (open) {
            number = T(t, KVERS);
            calpha = unpackChars(&P(t, FVERS), 1, 4, sw);
        }
    } else if (k == "TABL") {
        if (open)
            calpha = P(t, FTTYPE) == 1 ? "DYNAMIC" : "STABLE";
    } else if (k == "HSIZ") {
        if (open)
            number = P(t, FSIZCL);
    } else if (k == "NREC") {
        reread();
        if (open)
            number = P(t, FNRECS);
    } else if (k == "SIZE") {
        reread();
        if (open)
            number = static_cast<std::int32_t>((P(t, FNXFRE) - 1.0) * 1.007874 * 0.001 * 4.0);
    } else if (k == "DEAD") {
        reread();
        if (open) {
            double used = P(t, FNXFRE) - 1.0;
            // The share of used space that is dead, truncated. For example, FDEAD 250 and FNXFRE
            // 1001 give 250 / 1000 × 100 = 25. It is 0 when nothing is used.
            number = used > 0 ? static_cast<std::int32_t>(P(t, FDEAD) / used * 100.0) : 0;
        }
    } else if (k == "VERS") {
        calpha = fixed("6-MR", 10);
    } else if (k == "TYPE") {
        if (open) {
            number = T(t, KTYPE);
            calpha = dataTypeName(number);
        }
    } else if (k == "80CO") {
        calpha = s.col80 ? "ON" : "OFF";
    } else if (k3 == "TAG") {
        calpha = std::string(8, ' ');
        // The tag stays blank unless a bin entry is current. The entry's first word gives n, and
        // the tag starts at entry word n + 8, which must fit within WPR.
        if (s.entryPos > 0 && s.entryPos < WPR && s.binAddress > 0 && open) {
            int n = wordsFor(s.bin[static_cast<std::size_t>(s.entryPos)]);
            int at = s.entryPos + n + 7; // bin word of entry word n + 8
            if (n >= 0 && at >= 1 && at + 1 <= WPR)
                calpha = unpackChars(&s.bin[static_cast<std::size_t>(at - 1)], 1, 8, sw);
        }
    } else if (k == "READ") {
        calpha = open && T(t, KREADO) == 1 ? "ON" : "OFF";
    } else if (k == "ABOR") {
        calpha = s.abortOn ? "ON" : "OFF";
    } else if (k == "MULT") {
        number = open ? T(t, KMULT) : 0;
        calpha = " ";
    } else if (k == "STAT") {
        // STAT needs only a non-null table, not an open one.
        number = t ? T(t, KSTAT) : 0;
    } else if (k == "CLEA") {
        // CLEA sets the status and the last error that ERRO returns.
        if (t)
            T(t, KSTAT) = number;
        s.lastError = number;
        s.lastErrorText = std::string(trimRight(calpha));
    } else if (k == "ERRO") {
        number = s.lastError;
        calpha = s.lastErrorText;
    } else if (k == "KSTA") {
        // Returns the position of the status word, not the status itself.
        number = KSTAT;
    } else if (k == "QPRO") {
        calpha = s.qpro ? "ON" : "OFF";
    } else {
        msg(4, "(' ----ZINQIR - Unrecognized Inquire: ',A)", {A(cflag)});
        // An unknown inquiry is logged at level 4 and returns -1 with empty text.
        number = -1;
        calpha.clear();
    }
}

} // namespace qor::kst
