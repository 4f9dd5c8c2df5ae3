// Library-wide state, initialisation, message lines, packed texts, errors and dumps.
#include "QorLib42/GEN/Dates.h"
#include "QorLib42/KST/KstInternal.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace qor::kst {
namespace detail {

// Runs its body only once per process, because initialised stays true afterwards. The first call
// resets the whole shared state to defaults, including every buffer, and only then marks it
// initialised.
void ensureInit() {
    State& s = S();
    if (s.initialised)
        return;
    s = State{};
    s.initialised = true;
    for (auto& b : s.buffers)
        b = Buffer{};
    // Date and time stay ten blanks until readClock fills them.
    s.curDate.assign(10, ' ');
    s.curTime.assign(10, ' ');
}

// A line is written only when the state's mlevel is at least level, so level 0 lines are dropped
// only when mlevel is negative. The output goes to whatever unit munit holds at the time of the
// call.
void msg(int level, std::string_view fmt, const std::vector<plat::units::FmtValue>& values) {
    if (S().mlevel < level)
        return;
    plat::units::writeFormatted(S().munit, fmt, values);
}

// Unlike msg, writes whatever the message level is.
void msgOut(std::string_view fmt, std::initializer_list<plat::units::FmtValue> values) {
    plat::units::writeFormatted(S().munit, fmt, std::vector<plat::units::FmtValue>(values));
}

void packChars(std::int32_t* words, int pos, std::string_view text, bool swap) {
    // In this machine's order character position p is byte p - 1 of the words.
    if (!swap && std::endian::native == std::endian::little) {
        std::memcpy(reinterpret_cast<unsigned char*>(words) + (pos - 1), text.data(), text.size());
        return;
    }
    // Byte by byte otherwise. The 0-based position p goes into word p / 4 at byte k = p % 4, or at
    // byte 3 - k when swap reverses each word. For example, pos 6 gives p 5, word 1 and byte 1, or
    // byte 2 when swapped.
    for (std::size_t i = 0; i < text.size(); ++i) {
        int p = pos - 1 + static_cast<int>(i);
        int k = p % 4;
        auto* bytes = reinterpret_cast<unsigned char*>(&words[p / 4]);
        bytes[swap ? 3 - k : k] = static_cast<unsigned char>(text[i]);
    }
}

// A count of 0 or less gives an empty string. Otherwise it returns exactly count characters from
// 1-based position pos, using the byte placement of packChars. A text packed and unpacked with the
// same swap therefore comes back unchanged.
std::string unpackChars(const std::int32_t* words, int pos, int count, bool swap) {
    std::string out;
    if (count <= 0)
        return out;
    out.resize(static_cast<std::size_t>(count));
    if (!swap && std::endian::native == std::endian::little) {
        std::memcpy(out.data(), reinterpret_cast<const unsigned char*>(words) + (pos - 1),
                    static_cast<std::size_t>(count));
        return out;
    }
    for (int i = 0; i < count; ++i) {
        int p = pos - 1 + i;
        int k = p % 4;
        auto* bytes = reinterpret_cast<const unsigned char*>(&words[p / 4]);
        out[static_cast<std::size_t>(i)] = static_cast<char>(bytes[swap ? 3 - k : k]);
    }
    return out;
}

// Compares without unpacking. When not swapped it compares memory bytes directly. When swapped it
// reads byte p / 4 * 4 + 3 - p % 4, the mirror within each word (p 5 gives byte 6). An empty text
// always matches.
bool packedEquals(const std::int32_t* words, int pos, std::string_view text, bool swap) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(words);
    const auto first = static_cast<std::size_t>(pos - 1);
    if (!swap)
        return std::memcmp(bytes + first, text.data(), text.size()) == 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t p = first + i;
        if (bytes[p / 4 * 4 + 3 - p % 4] != static_cast<unsigned char>(text[i]))
            return false;
    }
    return true;
}

// KOPEN is a 1-based word index, and a table counts as open only when it is non-null and that word
// holds 6.
bool tableOpen(const std::int32_t* ifltab) { return ifltab != nullptr && ifltab[KOPEN - 1] == 6; }

std::string fileName(std::int32_t* ifltab) {
    // The name is 64 packed characters at the KNAME word, read in memory order without swap, with
    // trailing blanks trimmed.
    return std::string(trimRight(unpackChars(&T(ifltab, KNAME), 1, 64, false)));
}

void readClock() {
    std::string date(10, ' '), time(10, ' ');
    gen::WHEN(date, time);
    S().curDate = date;
    S().curTime = time;
}

} // namespace detail

using namespace detail;

// Any code not listed, including 0 and negatives, gives UND.
std::string dataTypeName(std::int32_t code) {
    switch (code) {
    case 100: return "RTS";
    case 101: return "RTP";
    case 105: return "RTD";
    case 110: return "ITS";
    case 111: return "ITP";
    case 115: return "ITD";
    case 200: return "PD";
    case 205: return "PDD";
    case 300: return "TXT";
    case 400: return "GUT";
    case 401: return "GU";
    case 410: return "GHT";
    case 411: return "GH";
    case 420: return "GAT";
    case 421: return "GA";
    case 430: return "GST";
    case 431: return "GS";
    default: return "UND";
    }
}

// Writes a level-0 report for three known error numbers, then always hands over to ZABORT with a
// code and a text. For any other number no report is written, the number itself becomes the code,
// and the text stays empty.
void ZERROR(std::int32_t* ifltab, std::int32_t number, std::string_view routine,
            std::int32_t value, std::string_view pathGiven, std::string_view pathRead) {
    std::int32_t code = number;
    std::string text;
    if (number == ZERROR_NOT_OPEN) {
        // The table's first word picks the report. A missing table counts as 0. A value outside
        // 4..8 is reported as a file not opened; a value inside it, such as 7, is reported as an
        // incorrect version 7.
        std::int32_t w1 = ifltab ? ifltab[0] : 0;
        if (w1 < 4 || w1 > 8) {
            msg(0,
                "(/,' -----KST***  Error:  KST File Not Opened, or ','Invalid IFLTAB Array "
                "***',/,' IFLTAB(1):',I7,',   Called from Subroutine ',A,/)",
                {I(w1), A(routine)});
            code = KST_BAD_ADDRESS;
            text = "KST File Not Opened";
        } else {
            msg(0,
                "(/,' -----KST***  Error:  Incorrect KST Version ',/,' Version:',I7,',   "
                "Called from Subroutine ',A,/)",
                {I(w1), A(routine)});
            code = KST_BAD_VERSION;
            text = "Incorrect KST Version";
        }
    } else if (number == ZERROR_DAMAGED) {
        // Prints the size of pathGiven as the supplied length and value as the length read from
        // the file.
        msg(0,
            "(/,' -----KST***  Error:  KST Data Base File is Damaged',' ***',/,' A file "
            "pointer points to an invalid data area.',/,' Record: ',A,/,' Squeeze the file "
            "with KSTUTL to recover file',/,' Pathname Length supplied:',I4,'  Read from "
            "file:',I8,/,' Pathname read: ',A,/)",
            {A(pathGiven), I(static_cast<std::int64_t>(pathGiven.size())), I(value),
             A(pathRead)});
        text = "Damaged File";
    } else if (number == ZERROR_BAD_TABLE) {
        msg(0,
            "(/,' -----KST***  Error:  KST Data Base File is Damaged',' ***',/,' An invalid "
            "value was found in the main section of',' the file.',/,' Squeeze the file with "
            "KSTUTL to recover file',/)");
        text = "Bad KTABLE value ";
    }
    ZABORT(ifltab, code, routine, value, text);
}

// Ends the process when abortOn is set, flushing the message unit first so the report is kept.
// Otherwise it marks the table read-only with code as its status. While lastError is nonzero,
// later errors are reported but leave lastError and its text unchanged.
void ZABORT(std::int32_t* ifltab, std::int32_t code, std::string_view routine,
            std::int32_t value, std::string_view text) {
    State& s = S();
    // After an error what the disk holds is not known: the look-up index starts afresh.
    if (ifltab != nullptr)
        indexForget(T(ifltab, KHANDL));
    msg(0, "(' Error Code',I5,',  occuring in subroutine ',A)", {I(code), A(routine)});
    // An empty last pathname is shown as one blank.
    std::string last = s.lastPath.empty() ? std::string(" ") : s.lastPath;
    msg(0, "(' Last Pathname Accessed: ',A)", {A(last)});
    if (s.abortOn) {
        plat::units::flush(s.munit);
        std::exit(EXIT_FAILURE);
    }
    msg(0, "(/,' ----KST:  File place in read access mode only.')");
    if (ifltab != nullptr) {
        T(ifltab, KREADO) = 1;
        T(ifltab, KSTAT) = code;
    }
    if (s.lastError == 0) {
        s.lastError = code;
        std::string formed;
        // For example, code 12, text Damaged File and routine ZRRTS form "Error:  12; Damaged
        // File, detected in ZRRTS".
        plat::units::writeText(formed, 132, "('Error:',I4,'; ',A,', detected in ',A)",
                               {I(code), A(text), A(routine)});
        s.lastErrorText = std::string(trimRight(formed));
    }
}

// Dumps count words, one line each. Each word is shown as its address split into record and word
// by ZGETRW, then as an integer, four characters, a float, two 16-bit halves and four bytes. i
// counts from 1, so the bracketed column is the word's place in the dump.
void ZDEBUG(std::int32_t unit, const std::int32_t* words, std::int32_t firstAddress,
            std::int32_t count) {
    plat::units::writeFormatted(unit,
                                "(T5,'Address',T16,'Rec Word  Offset',T38,'Large Int',T48,"
                                "'Char',T61,'Real',T69,'Small Ints',T85,'Bytes')",
                                {});
    for (std::int32_t i = 1; i <= count; ++i) {
        std::int32_t w = words[i - 1];
        std::int32_t address = firstAddress + i - 1;
        std::int32_t rec = 0, word = 0;
        ZGETRW(address, rec, word);
        unsigned char b[4];
        std::memcpy(b, &w, 4);
        std::string chars(4, '~');
        // Bytes outside printable ASCII 32..126 show as '~'.
        for (int k = 0; k < 4; ++k)
            if (b[k] >= 32 && b[k] <= 126)
                chars[static_cast<std::size_t>(k)] = static_cast<char>(b[k]);
        std::string real;
        // When the last byte in memory order is above 253, the word is not formatted as a float;
        // the column shows '=' signs instead.
        if (b[3] > 253) {
            real = "============";
        } else {
            float f;
            std::memcpy(&f, &w, 4);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%12.5G", static_cast<double>(f));
            real = buf;
            // Any rendering wider than the 12-character column becomes asterisks.
            if (real.size() > 12)
                real = "************";
        }
        // Halves and bytes follow memory order, so they differ between little- and big-endian
        // hosts.
        std::int16_t h[2];
        std::memcpy(h, &w, 4);
        plat::units::writeFormatted(
            unit, "(1X,I10,I8,I4,'  (',I3,')',I16,1X,A,1X,A,1X,2I8,1X,10I4)",
            {I(address), I(rec), I(word), I(i), I(w), A(chars), A(real), I(h[0]), I(h[1]),
             I(b[0]), I(b[1]), I(b[2]), I(b[3])});
    }
}

// Opens unit 10 under the trimmed name with status unknown. Only a successful open (status 0)
// passes 10 to ZSET as MUNIT, so a failed open leaves messages where they were.
void openKstOutput(std::string_view name, std::int32_t& status) {
    ensureInit();
    plat::units::OpenOptions options;
    options.status = plat::units::OpenStatus::Unknown;
    status = plat::units::open(10, std::string(trimRight(name)), options);
    if (status == 0)
        ZSET("MUNIT", "", 10);
}

void closeKstOutput() {
    // Unit 10 is closed even when messages were not going there; munit changes only if it held 10.
    plat::units::close(10);
    // With unit 10 closed, messages sent there would be lost; they go back to standard output.
    if (S().munit == 10)
        S().munit = 6;
}

} // namespace qor::kst
