// Catalogue files of KST files: opening and recognising them, building, listing and reading.
#include "QorLib42/KST/KstCatalog.h"
#include "platform/files/Files.h"

#include "QorLib42/GEN/Dates.h"
#include "QorLib42/GEN/Intervals.h"
#include "QorLib42/GEN/Text.h"
#include "QorLib42/KST/KstInternal.h"
#include "QorLib42/KST/KstRecords.h"
#include "platform/units/Units.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>

namespace qor::kst {
using namespace detail;
namespace units = plat::units;
namespace fs = std::filesystem;

namespace {

// Selected catalogues handed to callers: unit -> private folder holding the file.
std::map<int, std::string>& selections() {
    // A function-local static, so the map exists on first use. makekstcatalog adds an entry when
    // it opens a selection on a unit, and closekstcatalog removes the entry and deletes the
    // folder.
    static std::map<int, std::string> m;
    return m;
}

// Reading state of a catalogue unit between ZRDPAT calls.
struct ReadState {
    // The 1-based column where the pathname starts. It is found from the first line holding "  /"
    // (the index of the two blanks plus 3). Zero means the unit was never recognised, and later
    // calls then end at once.
    int column = 0;
    int kind = 0; // 0 short reference, 1 abbreviated, 2 long
    // Built only to be shown in error messages; the line itself is cut up by fixed offsets below.
    std::string format;
    // Filled only for long-form catalogues (kind 2), and blank otherwise. ZORDPN copies them into
    // each entry it reads back.
    std::string program, date; // of the last long-form line read
};
// Keyed by unit number. An entry is made on the first ZRDPAT call for a unit and dropped when
// recognition fails or when closekstcatalog closes that unit.
std::map<int, ReadState>& readStates() {
    static std::map<int, ReadState> m;
    return m;
}

// Pads to at least two characters for the T edit descriptor, e.g. 7 gives "07" and 57 stays "57".
std::string twoDigits(int c) {
    std::string s = std::to_string(c);
    return s.size() < 2 ? "0" + s : s;
}

// Modification time of a file; false when it cannot be had.
bool modifiedTime(const std::string& name, fs::file_time_type& when) {
    // The error_code overload reports failure through ec instead of throwing, so a missing file
    // just yields false.
    std::error_code ec;
    when = fs::last_write_time(name, ec);
    return !ec;
}

// Points a unit at a new temporary file beside the catalogue name. The catalogue is written
// there and renamed over the name when complete (publish), so that a link planted under the
// name is replaced, never written through, and a catalogue cut short never takes its place.
int openTemporary(int unit, units::Share share, std::string& name, std::string& temporary) {
    // GETNAM fills the blank-padded 512-character buffer with the name the unit is attached to. A
    // nonzero status is handed back before anything is closed.
    std::int32_t status = 0;
    std::string padded(512, ' ');
    gen::GETNAM(unit, padded, status);
    if (status != 0)
        return status;
    name = std::string(trimRight(padded));
    // The process id keeps two processes from sharing one temporary, e.g. "data.c" in process 4321
    // gives "data.c.4321.new".
    temporary = name + "." + std::to_string(plat::files::processId()) + ".new";
    // The unit must let go of the catalogue before it is reattached. Any leftover temporary of the
    // same name is deleted first, so that the New open below does not fail on it.
    units::close(unit);
    plat::files::osRemoveFile(temporary);
    units::OpenOptions o;
    o.status = units::OpenStatus::New;
    o.share = share;
    const int st = units::open(unit, temporary, o);
    // On failure the temporary name is cleared, so callers that test it for emptiness see nothing
    // to remove or publish.
    if (st != 0) {
        // The catalogue stays on its own file, unchanged.
        units::OpenOptions back;
        back.share = share;
        units::open(unit, name, back);
        temporary.clear();
    }
    return st;
}

// Renames a finished temporary catalogue over its name and reopens the unit on it.
int publish(int unit, units::Share share, const std::string& temporary, const std::string& name) {
    // The unit is closed before the rename so the finished file is complete on disk.
    units::close(unit);
    const int renamed = plat::files::osRenameFile(temporary, name, true);
    // A failed rename leaves the old catalogue in place and deletes the new one, and the unit is
    // still reopened on the name. The rename status wins over the open status in the result.
    if (renamed != 0)
        plat::files::osRemoveFile(temporary);
    units::OpenOptions o;
    o.share = share;
    const int st = units::open(unit, name, o);
    return renamed != 0 ? renamed : st;
}

// The part lengths the file has seen, packed one per byte in file words 53 and 54.
std::array<int, 6> longestParts(std::int32_t* t) {
    // Six characters are unpacked from the FPARTL word onward, byte-swapped when the file's KSWAP
    // flag is set. Each byte is read as unsigned, so every length falls in 0 to 255.
    const std::string bytes = unpackChars(&P(t, FPARTL), 1, 6, T(t, KSWAP) != 0);
    std::array<int, 6> r{};
    for (std::size_t i = 0; i < 6 && i < bytes.size(); ++i)
        r[i] = static_cast<unsigned char>(bytes[i]);
    return r;
}

// The catalogue is made as new as the file it lists, so that any later write of the file,
// whatever it does to the record count, makes the catalogue out of date.
void stampCatalogue(const std::string& kstName, const std::string& catalogName) {
    fs::file_time_type kstTime, catTime;
    // The time is only ever moved forward. If either time cannot be read, or the catalogue is
    // already as new, nothing is changed and errors from setting the time are ignored.
    if (modifiedTime(kstName, kstTime) && modifiedTime(catalogName, catTime) && kstTime > catTime) {
        std::error_code ec;
        fs::last_write_time(catalogName, kstTime, ec);
    }
}

void progress(std::int32_t count, std::int32_t total) {
    // The count less one is used, e.g. 51 of 200 records gives 50*100/200 = 25 percent, and 200 of
    // 200 gives 99. A zero or negative total reports 100.
    const std::int32_t percent = total > 0 ? std::max(0, count - 1) * 100 / total : 100;
    units::write(S().munit, "(I3,'% Complete;',I7,' Records')", {I(percent), I(count)});
}

} // namespace

// If the name with the letter appended exists, that name is used, e.g. "data.kst" gives
// "data.kstc". Otherwise the last character is replaced, giving "data.ksc". An empty name gives
// just the letter, and names are cut to 512 characters first.
std::string catalogFileName(std::string_view kstName, char letter) {
    std::string n(trimRight(kstName));
    if (n.size() > 512)
        n.resize(512);
    std::error_code ec;
    if (fs::exists(n + letter, ec))
        return n + letter;
    if (n.empty())
        return std::string(1, letter);
    n.back() = letter;
    return n;
}

// count stays -1 unless the main catalogue is opened and its record-count line is read. Each unit
// below 1 is skipped.
void ZOPNCA(std::string_view kstName, CatalogFile& catalog, CatalogFile& condensed,
            std::int32_t& count) {
    ensureInit();
    count = -1;
    struct Which {
        std::int32_t unit;
        bool make;
        bool* open;
        bool* valid;
        char letter;
        const char* label;
        bool main;
    };
    // The catalogue is handled first, then the condensed catalogue. The pointers write the open
    // and valid flags back into the caller's structures, and only the entry marked main sets
    // count.
    const Which which[2] = {
        {catalog.unit, catalog.make, &catalog.open, &catalog.valid, 'c', " ", true},
        {condensed.unit, condensed.make, &condensed.open, &condensed.valid, 'd', " Condensed ",
         false}};
    for (const Which& w : which) {
        // Any earlier open of the unit is closed, and valid is reset before each check, so a
        // failed check never leaves an old valid flag behind.
        if (*w.open) {
            units::close(w.unit);
            *w.open = false;
        }
        *w.valid = false;
        if (w.unit < 1)
            continue;
        const std::string name = catalogFileName(kstName, w.letter);
        std::error_code ec;
        const bool exists = fs::exists(name, ec);
        if (!exists) {
            // A missing file is created only when make is set. The new empty file is left open but
            // not valid, so count stays -1. A creation failure returns at once and leaves the
            // condensed entry unprocessed.
            if (!w.make)
                continue;
            msg(2, "(A,'Catalog File Does Not Exist: ',A)", {A(w.label), A(name)});
            const int st = units::open(w.unit, name, {});
            if (st != 0) {
                msg(1, "(' --Unable to Create',A,'Catalog File: ',A,I8)",
                    {A(w.label), A(name), I(st)});
                return;
            }
            msg(2, "(' Created Catalog File: ',A)", {A(name)});
            *w.open = true;
            continue;
        }
        const int st = units::open(w.unit, name, {});
        if (st != 0) {
            // The message names both the catalogue and the condensed catalogue whichever one
            // failed. The loop then goes on with the other unit.
            msg(1,
                "(/,' **** ZOPNCA - ERROR:  Unable to Access the Catalog',' File ****',/,' "
                "Catalog File: ',A,',  Condensed Catalog: ',A,/,' Error: ',I6)",
                {A(catalogFileName(kstName, 'c')), A(catalogFileName(kstName, 'd')), I(st)});
            continue;
        }
        *w.open = true;
        // Recognise the title: the "QORKST ... CATALOG" line, then the record count and the
        // column heading below it.
        std::string line;
        // At most 20 lines are scanned, and only the first 60 characters of each are upper-cased
        // and searched, so both words must appear near the start of a line.
        bool title = false;
        for (int i = 0; i < 20 && !title; ++i) {
            if (units::readLine(w.unit, line) != 0)
                break;
            const std::string u = upper(line.substr(0, 60));
            title = u.find("QORKST") != std::string::npos && u.find("CATALOG") != std::string::npos;
        }
        std::int32_t found = -1;
        bool ok = false;
        if (title) {
            for (int i = 0; i < 10 && !ok; ++i) {
                if (units::readLine(w.unit, line) != 0)
                    break;
                const std::string u = upper(line);
                // Two layouts are accepted. "OF RECORDS:" carries a 7-wide count and a heading
                // containing "TAG", which is what ZCATIT writes with I7 and a Tag column. "OF
                // RECORDS =" carries a 5-wide count and a heading with "/".
                std::size_t at = u.find("OF RECORDS:");
                std::string mark;
                std::size_t width = 0;
                if (at != std::string::npos) {
                    at += 11;
                    width = 7;
                    mark = "TAG";
                } else if ((at = u.find("OF RECORDS =")) != std::string::npos) {
                    at += 12;
                    width = 5;
                    mark = "/";
                } else {
                    continue;
                }
                // std::min keeps substr from throwing when the marker ends the line. A negative
                // result from INTCHR is taken as no count, and the next line is tried.
                const std::int32_t n =
                    gen::INTCHR(fixedText(u.substr(std::min(at, u.size())), width));
                if (n < 0)
                    continue;
                // The count is kept even if the heading is never found. count can then be set
                // while valid stays false.
                found = n;
                for (int j = 0; j < 10; ++j) {
                    if (units::readLine(w.unit, line) != 0)
                        break;
                    // Only the first 30 characters of each of the next ten lines are searched for
                    // the heading mark.
                    if (upper(line.substr(0, 30)).find(mark) != std::string::npos) {
                        ok = true;
                        break;
                    }
                }
                break;
            }
        }
        // Rewound so that later readers such as ZRDPAT start from the title line.
        units::rewind(w.unit);
        msg(3, "(A,'Catalog File: ',A)", {A(w.label), A(name)});
        *w.valid = ok;
        if (w.main)
            count = found;
    }
}

void ZCATIT(std::int32_t* t, std::int32_t unit, const CatalogState& st, bool condensed,
            std::string_view instructions, bool& error) {
    // error starts true and is only cleared by the final assignment. The early returns for an
    // empty file or a failed rewind therefore report an error.
    error = true;
    std::string answer;
    std::int32_t nrec = 0;
    ZINQIR(t, "NREC", answer, nrec);
    if (nrec <= 0)
        return;
    if (units::rewind(unit) != 0)
        return;
    std::string name;
    std::int32_t dummy = 0;
    ZINQIR(t, "NAME", name, dummy);
    name = std::string(trimRight(fixedText(name, 64)));
    // All three words are eight characters wide. "Partial " is chosen when a selection or a filter
    // narrows the listing.
    const std::string word = condensed ? "Condensed" : (st.select || !st.filter.empty()) ? "Partial " : "Complete";
    int s = units::writeFormatted(unit, "(/,T6,'QORKST ',A,' Catalog of Record Pathnames in File ',A)",
                                  {A(word), A(name)});

    std::int32_t today = 0, minutes = 0;
    gen::CURTIM(today, minutes);
    std::string date(15, ' ');
    std::int32_t n = 0;
    gen::JULDAT(today, 1, date, n);
    // JULDAT reports the length it wrote in n. A negative length is taken as an empty date.
    date = date.substr(0, static_cast<std::size_t>(std::max(n, 0)));
    std::string hhmm(4, ' ');
    gen::M2IHM(minutes, hhmm);
    std::string hour = hhmm.substr(0, 2);
    // The leading zero of the hour is blanked, e.g. minutes for 09:30 print as " 9:30".
    if (hour[0] == '0')
        hour[0] = ' ';
    std::string fdate;
    ZINQIR(t, "FDATE", fdate, dummy);
    fdate = fixedText(fdate, 12);
    std::int32_t fday = 0, fstat = -1;
    gen::DATJUL(fdate, fday, fstat);
    std::string created;
    // When DATJUL cannot parse the file's stored date, its first eight characters are shown as
    // they are.
    if (fstat == 0) {
        std::string c(15, ' ');
        std::int32_t m = 0;
        gen::JULDAT(fday, 1, c, m);
        created = c.substr(0, static_cast<std::size_t>(std::max(m, 0)));
    } else {
        created = fdate.substr(0, 8);
    }
    // Each write runs only if every earlier one succeeded, so the first failure skips the rest and
    // is what sets error.
    if (s == 0)
        s = units::writeFormatted(
            unit, "(/,T6,'Catalog Created on ',A,' at ',A,':',A,T50,'File Created on ',A)",
            {A(date), A(hour), A(hhmm.substr(2, 2)), A(created)});
    std::string vers, fvers;
    ZINQIR(t, "VERS", vers, dummy);
    ZINQIR(t, "FVERS", fvers, dummy);
    if (s == 0)
        s = units::writeFormatted(unit,
                                  "(T6,'Number of Records:',I7,T50,'KST Version ',A,',  File ',A)",
                                  {I(nrec), A(fixedText(vers, 4)), A(fixedText(fvers, 4))});
    std::string letters;
    // Part numbers 1 to 6 map to letters A to F, e.g. an order of {2,1,3} prints "BAC".
    for (int p : st.order)
        letters += static_cast<char>('A' + p - 1);
    const std::string instr(trimRight(instructions));
    std::size_t first = instr.find_first_not_of(' ');
    // The instructions are shown with both leading and trailing blanks removed. All-blank
    // instructions leave the second field off.
    const std::string shown = first == std::string::npos ? std::string() : instr.substr(first);
    if (s == 0) {
        if (st.sort)
            s = shown.empty() ? units::writeFormatted(unit, "(T6,'Sort Order: ',A)", {A(letters)})
                              : units::writeFormatted(unit, "(T6,'Sort Order: ',A,T30,A)",
                                                      {A(letters), A(shown)});
        else
            s = shown.empty()
                    ? units::writeFormatted(unit, "(T6,'Pathnames Not Sorted')", {})
                    : units::writeFormatted(unit, "(T6,'Pathnames Not Sorted',T30,A)", {A(shown)});
    }
    if (s == 0) {
        // The condensed heading sizes each part column by its display width. For example, a tag
        // width of 8 gives "Tag" padded to eight characters, followed by "  A Part" padded to part
        // A's width, and so on in sort order.
        if (condensed) {
            std::string head = fixedText("Tag", static_cast<std::size_t>(st.tagWidth));
            for (int p : st.order) {
                head += "  ";
                head += fixedText(
                    std::string(1, static_cast<char>('A' + p - 1)) + " Part",
                    static_cast<std::size_t>(st.displayWidth[static_cast<std::size_t>(p - 1)]));
            }
            s = units::writeFormatted(unit, "(/,1X,A,/)", {A(trimRight(head))});
        } else if (st.longForm) {
            // These headings contain "Tag" and no "  /". ZOPNCA finds the heading by the former,
            // and ZRDPAT finds the first entry line by the latter.
            s = units::writeFormatted(
                unit,
                "(/,T3,'Ref.',T28,'Last Written',/,T2,'Number',T11,'Tag',T19,'Program',T29,"
                "'Date',T35,'Time',T41,'Type',T46,'Vers',T51,'Data',T63,'Record Pathname',/)",
                {});
        } else {
            s = units::writeFormatted(
                unit, "(/,T3,'Ref.',/,T2,'Number',T11,'Tag',T25,'Record Pathname',/)", {});
        }
    }
    error = s != 0;
}

void ZSELCA(const CatalogEntry& e, CatalogState& st, bool& selected, bool& error) {
    State& s = S();
    selected = false;
    error = false;
    // The filter is a plain substring test on the whole pathname and is checked before anything
    // else.
    if (!st.filter.empty() && e.path.find(st.filter) == std::string::npos)
        return;
    std::array<int, 6> begins{}, ends{}, lengths{};
    // Pathname parts are split only when sorting, selection or duplicate suppression need them.
    // For a condensed listing, each entry may widen the part columns it is shown in.
    if (st.sort || st.select || st.once) {
        std::int32_t status = 0;
        ZUPATH(e.path, begins.data(), ends.data(), lengths.data(), status);
        if (st.condensed)
            catalogWidenDisplay(st, e, lengths);
    }
    if (st.select) {
        bool match = false;
        ZMATCA(st, e.path, begins, ends, lengths, e.date, e.program, match);
        if (!match)
            return;
    }
    if (st.once) {
        std::int32_t minutes = 0, perBlock = 0, mode = 1;
        // begins and lengths are 1-based positions from ZUPATH. Index 4 is part E, passed to
        // ZGINTL.
        std::string ename = lengths[4] > 0 ? e.path.substr(static_cast<std::size_t>(begins[4] - 1),
                                                           static_cast<std::size_t>(lengths[4]))
                                           : std::string();
        gen::ZGINTL(minutes, ename, perBlock, mode);
        // Duplicate suppression needs both D and E present. The key is the pathname length
        // right-justified in three characters, then the path without its D part. For example,
        // "/A/B/C/01JAN2000/1HOUR/F/" (25 characters) gives " 25/A/B/C/1HOUR/F/".
        if ((mode == 0 || mode == 1) && begins[3] >= 1 && begins[4] >= 1) {
            std::string cmp = std::to_string(e.path.size());
            cmp.insert(0, cmp.size() < 3 ? 3 - cmp.size() : 0, ' ');
            cmp += e.path.substr(0, static_cast<std::size_t>(begins[3] - 1));
            cmp += e.path.substr(static_cast<std::size_t>(begins[4] - 1));
            bool seen = false;
            std::string rec;
            // Every key stored so far is read back in turn, so the cost grows with the square of
            // the number of kept entries.
            for (int r = 1; r <= st.onceRecords && !seen; ++r)
                if (units::readRecord(kEntryUnit, r, rec) == 0 && trimRight(rec) == trimRight(cmp))
                    seen = true;
            if (seen)
                return;
            // The count is raised only when the key was written, so a failed write never leaves a
            // gap that later scans would read.
            if (units::writeRecord(kEntryUnit, st.onceRecords + 1, cmp) == 0)
                ++st.onceRecords;
        }
    }
    // entries counts the entries that passed every test, whether they are written now or stored
    // for the sort.
    ++st.entries;
    selected = true;
    if (st.sort) {
        // Sorted entries are only stored here; catalogSortAndWrite writes them after the whole
        // file has been walked.
        if (!catalogStoreEntry(st, e, std::string(), begins, ends))
            error = true;
        return;
    }
    // When re-cataloguing from an existing catalogue, the reference read from it is kept.
    // Otherwise entries are numbered in the order they pass.
    const std::int32_t ref = st.inputUnit > 0 ? e.reference : st.entries;
    int w = 0;
    // In the long form, the path starts in column 57 (6+2+8+2+6+2+7+1+5+2+3+4+5+3 = 56 columns
    // before it). In the short form it starts in column 19. ZRDPAT tells these layouts apart by
    // that column.
    if (st.longForm)
        w = units::writeFormatted(st.catalogUnit, "(I6,2X,A8,2X,A6,2X,A7,1X,A5,2X,A3,I4,I5,3X,A)",
                                  {I(ref), A(fixedText(e.tag, 8)), A(fixedText(e.program, 6)),
                                   A(fixedText(e.date, 7)), A(fixedText(e.time, 5)),
                                   A(fixedText(e.typeName, 3)), I(e.version), I(e.logicalLength),
                                   A(e.path)});
    else
        w = units::writeFormatted(st.catalogUnit, "(I6,2X,A,2X,A)",
                                  {I(ref), A(fixedText(e.tag, 8)), A(e.path)});
    // The pathname goes to the map unit only after the catalogue line was written.
    if (w == 0 && s.mapOn && s.mapUnit > 0)
        units::writeFormatted(s.mapUnit, "(A)", {A(e.path)});
    if (w != 0) {
        msg(1, "(/,' **** ZCATLG - Error During Catalog Write ****',/,' Unable to Create "
               "Catalog',/)");
        error = true;
    }
}

void ZCATFI(std::int32_t* t, bool longForm, CatalogState& st, bool /*condensed*/, bool /*skip*/,
            bool& error) {
    State& s = S();
    error = false;
    // sw selects byte-swapped unpacking of every packed character field below.
    const bool sw = T(t, KSWAP) != 0;
    // The tag table is rebuilt only when KREADO is not 1; otherwise neither the lock nor ZTAGFI is
    // used.
    const bool writeTags = T(t, KREADO) != 1;
    // The write lock is held over the whole listing: the tag table ends by rewriting the
    // permanent section, which must not overwrite another process's update of it.
    if (writeTags)
        ZMULTU(t, true, true);
    const std::int32_t nrec = P(t, FNRECS);
    // Every exit goes through done, so the lock is released and the progress line is finished on
    // error paths too.
    auto done = [&]() {
        if (writeTags)
            ZMULTU(t, false, true);
        if (s.cast)
            progress(st.entries, nrec);
        s.cast = false;
    };
    if (P(t, FTTYPE) != 1 && P(t, FTTYPE) != 2) {
        ZERROR(t, ZERROR_BAD_TABLE, "ZCATFI", P(t, FTTYPE), "", "");
        done();
        error = true;
        return;
    }
    // ZTAGFI is called with -1 before the walk, with 1 for the entry that reaches the record count
    // and 0 for the others, and with 2 when the walk ends short.
    if (writeTags)
        ZTAGFI(t, -1, nrec, nullptr, 0);
    if (s.cast)
        units::writeLine(s.munit, "\r\n  0% Complete,      0 Records\r");

    std::int32_t active = 0;
    // The first block starts at FFBIN. For table type 2 it holds FHASH bins; every later block
    // holds FBINBK bins.
    std::int32_t blockStart = P(t, FFBIN);
    std::int32_t binsInBlock = P(t, FTTYPE) == 2 ? P(t, FHASH) : P(t, FBINBK);
    std::array<std::int32_t, WPR> bin{};
    std::vector<std::int32_t> info;
    // Bounded by the file's size so that a damaged chain cannot loop.
    const std::int64_t maxBlocks = std::max<std::int64_t>(1, P(t, FNXFRE) / WPR + 1);
    for (std::int64_t blocks = 0; blockStart > 0 && blocks < maxBlocks && active < nrec; ++blocks) {
        for (std::int32_t b = 0; b < binsInBlock && active < nrec; ++b) {
            const std::int32_t address = blockStart + b * WPR;
            if (!ZGTREC(t, bin.data(), WPR, address, 0)) {
                error = true;
                done();
                return;
            }
            int pos = 1;
            // Each bin holds entries of 11+n words, where n is the number of words of the
            // pathname. Word 1 is the status, word 2 the pathname length in characters, and then
            // come the packed pathname and fixed fields.
            while (pos <= WPR - 3 && active < nrec) {
                const std::int32_t status = bin[static_cast<std::size_t>(pos - 1)];
                // A status of 0 or -1 marks the unused rest of the bin.
                if (status == 0 || status == -1)
                    break;
                const std::int32_t len = bin[static_cast<std::size_t>(pos)];
                const int n = wordsFor(len);
                // An entry that would run past the end of the bin ends the bin, so a damaged
                // length cannot read outside the array.
                if (len < 0 || pos + 11 + n - 1 > WPR)
                    break;
                const std::size_t base = static_cast<std::size_t>(pos - 1);
                // Only statuses 1 and 11 count as active. Other entries are skipped by their
                // length without counting.
                if (status == 1 || status == 11) {
                    // active counts every active record, even one whose detail block is rejected
                    // below, so the walk still stops at the file's record count.
                    ++active;
                    const std::int32_t* tagWords = &bin[base + static_cast<std::size_t>(n) + 7];
                    const std::int32_t infoAddress = bin[base + static_cast<std::size_t>(n) + 2];
                    if (writeTags)
                        ZTAGFI(t, active == nrec ? 1 : 0, nrec, tagWords, infoAddress);
                    CatalogEntry e;
                    bool use = true;
                    if (longForm) {
                        info.assign(static_cast<std::size_t>(INFO_FIXED + n), 0);
                        // A detail block that cannot be read, or whose mark or status does not
                        // fit, drops only this entry and does not stop the listing.
                        if (!ZGTREC(t, info.data(), INFO_FIXED + n, infoAddress, 0)) {
                            use = false;
                        } else {
                            // Status 11 is treated as 1, so any status above 1 other than 11 is
                            // rejected.
                            std::int32_t ist = info[1] == 11 ? 1 : info[1];
                            if (ist > 1 || info[0] != INFO_MARK) {
                                use = false;
                            } else {
                                // Four characters are packed per word, so the length is clamped to
                                // what n words can hold.
                                const int plen = std::clamp(info[2], 0, n * 4);
                                e.path = unpackChars(&info[3], 1, plen, sw);
                                auto at = [&](int k) { return &info[static_cast<std::size_t>(infoIndex(n, k))]; };
                                e.program = unpackChars(at(INFO_PROGRAM), 1, 6, sw);
                                e.date = unpackChars(at(INFO_DATE), 1, 7, sw);
                                e.time = unpackChars(at(INFO_TIME), 1, 5, sw);
                                e.tag = unpackChars(at(INFO_TAG), 1, 8, sw);
                                e.type = *at(INFO_TYPE);
                                e.version = *at(INFO_VERSION);
                                e.logicalLength = *at(INFO_LOGICAL);
                            }
                        }
                    } else {
                        // The short form takes the pathname, type and tag straight from the bin,
                        // without reading the detail block.
                        const int plen = std::clamp(len, 0, n * 4);
                        e.path = unpackChars(&bin[base + 2], 1, plen, sw);
                        e.type = bin[base + static_cast<std::size_t>(n) + 6];
                        e.tag = unpackChars(tagWords, 1, 8, sw);
                    }
                    if (use) {
                        e.typeName = dataTypeName(e.type);
                        bool selected = false, werr = false;
                        ZSELCA(e, st, selected, werr);
                        if (werr) {
                            error = true;
                            done();
                            return;
                        }
                        // The progress line is refreshed on every tenth active record.
                        if (s.cast && active % 10 == 0)
                            progress(active, nrec);
                    }
                }
                pos += 11 + n;
            }
            // The last word of a block's last bin holds the address of the next block.
            if (b == binsInBlock - 1) {
                blockStart = bin[WPR - 1];
                binsInBlock = P(t, FBINBK);
            }
        }
        if (active >= nrec)
            break;
        // A next address at or past FNXFRE lies outside the used part of the file and ends the
        // walk.
        if (blockStart >= P(t, FNXFRE))
            break;
    }
    if (writeTags && active < nrec)
        ZTAGFI(t, 2, nrec, nullptr, 0);
    done();
}

void ZORDPN(CatalogState& st, bool& error) {
    State& s = S();
    error = false;
    // Duplicate suppression is used only for unsorted listings.
    if (st.sort)
        s.twca = false;
    st.once = false;
    st.onceRecords = 0;
    std::string onceDir;
    if (s.twca) {
        // mkdtemp replaces the six X characters and creates a private folder. The scratch file of
        // comparison keys lives there as a direct-access file of fixed-length records.
        std::string tmpl = (fs::temp_directory_path() / "kstcat-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) != nullptr) {
            onceDir = tmpl;
            units::OpenOptions o;
            o.status = units::OpenStatus::New;
            o.access = units::Access::Direct;
            o.recordLength = kEntryRecordLength;
            if (units::open(kEntryUnit, onceDir + "/SCRATCHC.CAT", o) == 0)
                st.once = true;
        }
        // If the folder or scratch file cannot be made, suppression is switched off and the
        // listing goes on without it.
        if (!st.once)
            s.twca = false;
    }
    // The input catalogue is read from the start. ref is 0, so the first ZRDPAT call also
    // recognises its layout.
    units::rewind(st.inputUnit);
    std::int32_t ref = 0, last = 0, plen = 0, lastSelected = 0;
    bool end = false;
    std::string tag, path;
    while (true) {
        ZRDPAT(st.inputUnit, ref, last, tag, path, plen, end);
        if (end)
            break;
        CatalogEntry e;
        e.path = path.substr(0, static_cast<std::size_t>(plen));
        e.tag = tag;
        e.type = -1;
        e.reference = ref;
        // Program and date exist only when the input is a long-form catalogue; otherwise they stay
        // empty.
        if (auto rs = readStates().find(st.inputUnit); rs != readStates().end()) {
            e.program = rs->second.program;
            e.date = rs->second.date;
        }
        bool selected = false;
        ZSELCA(e, st, selected, error);
        if (error)
            break;
        if (selected)
            lastSelected = ref;
    }
    // entries becomes the reference of the last selected line rather than a count of selected
    // lines.
    st.entries = lastSelected;
    // The scratch file is closed and its folder removed, and twca is cleared, so each call has to
    // ask for suppression again.
    if (st.once) {
        units::close(kEntryUnit, true);
        std::error_code ec;
        fs::remove_all(onceDir, ec);
        st.once = false;
        s.twca = false;
    } else if (!onceDir.empty()) {
        std::error_code ec;
        fs::remove_all(onceDir, ec);
    }
}

void ZRDPAT(std::int32_t unit, std::int32_t& reference, std::int32_t& lastReference,
            std::string& tag, std::string& path, std::int32_t& pathLength, bool& end) {
    ensureInit();
    end = false;
    // operator[] makes a zeroed state for a unit not seen before. A first call with a nonzero
    // reference therefore finds column 0 and ends.
    ReadState& rs = readStates()[unit];
    std::string line;
    bool haveLine = false;
    // A reference of 0 restarts: the unit is rewound and its layout is worked out again from the
    // first line holding "  /" within 20 lines.
    if (reference == 0) {
        units::rewind(unit);
        rs = ReadState{};
        for (int i = 0; i < 20; ++i) {
            if (units::readLine(unit, line) != 0)
                break;
            // Lines are cut to 450 characters before the search, so a pathname starting further
            // right is not found.
            if (line.size() > 450)
                line.resize(450);
            const std::size_t at = line.find("  /");
            if (at != std::string::npos) {
                rs.column = static_cast<int>(at) + 3;
                haveLine = true;
                break;
            }
        }
        if (!haveLine) {
            msg(1, "(/,' -----KST--- ZRDPAT:  Error - Unable to Recognize',' the Catalog File ',/)");
            end = true;
            readStates().erase(unit);
            return;
        }
        const std::string c = twoDigits(rs.column);
        // A blank sixth column means a reference at most five digits wide, with no tag. A path
        // column below 21 means the short layout (column 19 as written by ZSELCA), and anything
        // else is the long layout (column 57).
        if (line.size() < 6 || line[5] == ' ') {
            rs.kind = 0;
            rs.format = "(I5,T" + c + ",A)";
        } else if (rs.column < 21) {
            rs.kind = 1;
            rs.format = "(I6,2X,A8,T" + c + ",A)";
        } else {
            rs.kind = 2;
            rs.format = "(I6,2X,A8,2X,A6,2X,A7,T" + c + ",A)";
        }
    } else if (rs.column == 0) {
        end = true;
        return;
    }
    while (true) {
        // The line that located the path column is itself the first entry, so it is used without
        // another read.
        if (!haveLine) {
            const int st = units::readLine(unit, line);
            if (st == units::kEndOfFile) {
                end = true;
                return;
            }
            if (st != 0) {
                msg(1, "(/,' -----KST--- ZRDPAT:  Error during Read from',' the Catalog File ',/,' Error:',I5,',  Format: ',A,/)",
                    {I(st), A(rs.format)});
                end = true;
                return;
            }
        }
        haveLine = false;
        const std::size_t refWidth = rs.kind == 0 ? 5 : 6;
        const std::string refText = fixedText(line, refWidth);
        std::int32_t ref = 0;
        if (!trimRight(refText).empty()) {
            std::int32_t status = 0;
            // A reference that is not blank but cannot be converted ends the read, reported as a
            // conversion error.
            ref = gen::INTGR(refText, 1, static_cast<std::int32_t>(refWidth), status);
            if (status != 0) {
                msg(1, "(/,' -----KST--- ZRDPAT:  Error during Read from',' the Catalog File ',/,' Error:',I5,',  Format: ',A,/)",
                    {I(units::kConversion), A(rs.format)});
                end = true;
                return;
            }
        }
        // Entries are numbered from 1. A line without a number (blank or damaged) is no entry:
        // handing back reference 0 would make the caller's next call start over, for ever.
        if (ref < lastReference || ref < 1)
            continue;
        // Fields are cut at fixed offsets. The tag is at columns 9 to 16, and in the long layout
        // the program is at 19 to 24 and the date at 27 to 33.
        tag = rs.kind == 0 ? std::string(8, ' ')
                           : fixedText(line.size() > 8 ? line.substr(8) : "", 8);
        rs.program =
            rs.kind == 2 ? fixedText(line.size() > 18 ? line.substr(18) : "", 6) : std::string();
        rs.date =
            rs.kind == 2 ? fixedText(line.size() > 26 ? line.substr(26) : "", 7) : std::string();
        const std::size_t c = static_cast<std::size_t>(rs.column - 1);
        // Trailing blanks are dropped, so pathLength counts only the visible pathname.
        path = line.size() > c ? std::string(trimRight(line.substr(c))) : std::string();
        reference = ref;
        lastReference = ref;
        pathLength = static_cast<std::int32_t>(path.size());
        return;
    }
}

void ZCAT(std::int32_t* t, const CatalogRequest& request, bool& condensed,
          std::int32_t& entries) {
    const std::int32_t catalogUnit = request.catalogUnit, condensedUnit = request.condensedUnit;
    const std::int32_t inputUnit = request.inputUnit;
    const std::string_view instructions = request.instructions;
    const bool abbreviated = request.abbreviated, sort = request.sort;
    ensureInit();
    State& s = S();
    entries = 0;
    condensed = false;
    // Instructions are upper-cased and cut to 392 characters before any parsing.
    std::string instr = upper(instructions.substr(0, std::min<std::size_t>(392, instructions.size())));
    if (!tableOpen(t)) {
        ZERROR(t, ZERROR_NOT_OPEN, "ZCAT ", 0, "", "");
        return;
    }
    std::string answer;
    std::int32_t nrec = 0;
    ZINQIR(t, "NREC", answer, nrec);
    if (nrec <= 0) {
        msg(1, "(/,' **** ERROR - ZCAT:  No Records in KST ','File (Catalog not Created) ****',/)");
        return;
    }
    CatalogState st;
    st.longForm = !abbreviated;
    st.sort = sort;
    st.catalogUnit = catalogUnit;
    st.inputUnit = inputUnit;
    // Re-cataloguing from an existing catalogue can carry only references, tags and pathnames, so
    // the long form and sorting are turned off.
    if (inputUnit > 0) {
        units::rewind(inputUnit);
        st.longForm = false;
        st.sort = false;
    }
    const std::array<int, 6> longest = longestParts(t);
    for (std::size_t i = 0; i < 6; ++i)
        st.keyWidth[i] = std::max(longest[i], (i == 3 || i == 4) ? 6 : 4);

    std::string catalogName, condensedName, catalogTemporary, condensedTemporary;
    bool stop = false;
    if (inputUnit <= 0) {
        std::string padded(512, ' ');
        std::int32_t status = 0;
        gen::GETNAM(catalogUnit, padded, status);
        // A status of -1 from GETNAM means the unit has no file attached, so there is nothing to
        // replace.
        if (status == -1) {
            msg(1, "(/,' **** ERROR - ZCAT:  Catalog File Not ','Attached (New Catalog Not Created)',/)");
            stop = true;
        } else if (openTemporary(catalogUnit, units::Share::DenyWrite, catalogName,
                                 catalogTemporary) != 0) {
            msg(1, "(/,' **** ERROR - ZCAT:  Catalog file Currently in use;',/,' Cannot Create New Catalog at this Time.',/)");
            stop = true;
        }
    }
    bool scratch = false;
    if (!stop) {
        // A condensed catalogue is made only for a sorted listing with a condensed unit given.
        st.condensed = st.sort && condensedUnit >= 1;
        if (st.sort) {
            if (!trimRight(instr).empty())
                catalogOrderInstruction(st, instr);
            if (st.sort) {
                // When the sort scratch space cannot be set up, the listing falls back to file
                // order. scratch records whether cleanup is owed.
                scratch = catalogSortSetup(st);
                if (!scratch)
                    st.sort = false;
            }
        }
        st.instructions = instr;
        if (!trimRight(instr).empty()) {
            // ZSETCA reads the selection parameters from the same instruction text; an invalid
            // parameter stops the whole catalogue.
            ZSETCA(instr, st);
            if (st.invalid) {
                msg(1, "(' **** ERROR - ZCAT:  Invalid Selective Catalog',' Parameter ***')");
                stop = true;
            }
        }
    }
    if (!stop) {
        // The sort may have been turned off since the first check, so the condensed catalogue is
        // dropped with it.
        if (!st.sort)
            st.condensed = false;
        if (st.condensed) {
            st.condensedUnit = condensedUnit;
            // If the condensed temporary cannot be made, only the condensed catalogue is given up;
            // the main one still goes ahead.
            if (openTemporary(condensedUnit, units::Share::DenyWrite, condensedName,
                              condensedTemporary) != 0)
                st.condensed = false;
        }
        bool error = false;
        ZCATIT(t, catalogUnit, st, false, instr, error);
        if (error) {
            msg(1, "(/,' **** ERROR - ZCAT:  Error During Write to',' the Catalog File ***',/,' Unable to Complete Catalog',/)");
            stop = true;
        }
    }
    if (!stop) {
        bool error = false;
        if (inputUnit > 0)
            ZORDPN(st, error);
        else
            ZCATFI(t, st.longForm, st, st.condensed, false, error);
        // entries is taken before the sort step, from whichever listing pass ran.
        entries = st.entries;
        if (!error && st.sort)
            catalogSortAndWrite(t, st);
    }
    if (scratch)
        catalogSortCleanup(st);
    if (stop && !catalogTemporary.empty()) {
        // A catalogue cut short does not take the place of the one there was.
        plat::files::osRemoveFile(catalogTemporary);
        catalogTemporary.clear();
        units::close(catalogUnit);
        units::open(catalogUnit, catalogName, {});
        if (!condensedTemporary.empty()) {
            plat::files::osRemoveFile(condensedTemporary);
            units::close(condensedUnit);
            units::open(condensedUnit, condensedName, {});
        }
    } else if (inputUnit <= 0 && !catalogName.empty()) {
        // The unit is reopened without a sharing restriction once the new catalogue is in place.
        // It is stamped with the file's time only when publishing succeeded.
        if (publish(catalogUnit, units::Share::DenyNone, catalogTemporary, catalogName) != 0) {
            msg(1, "(/,' **** ERROR - ZCAT:  Cannot Re-open Catalog File',/,' Catalog File: ',A,/)",
                {A(catalogName)});
        } else {
            stampCatalogue(fileName(t), catalogName);
        }
        if (st.condensed && !condensedName.empty()) {
            if (publish(condensedUnit, units::Share::DenyNone, condensedTemporary,
                        condensedName) != 0)
                msg(1, "(/,' ****CAUTION - ZCAT:  Cannot Re-open Condensed Catalog',/,' Condensed Catalog File: ',A,/)",
                    {A(condensedName)});
        }
    }
    // mapOn is cleared on every return after the setup checks, so map output lasts for one
    // catalogue only.
    s.mapOn = false;
    condensed = st.condensed;
}

void makekstcatalog(std::string_view kstName, std::int32_t* t, std::string_view instructions,
                    std::int32_t& count, std::int32_t& unit) {
    ensureInit();
    std::string answer;
    std::int32_t nrec = 0;
    ZINQIR(t, "NREC", answer, nrec);
    // Only the main catalogue is asked for, with creation allowed. The second structure is left
    // with its default unit, and ZOPNCA skips a unit below 1.
    CatalogFile catalog{kCatalogUnit, true}, none;
    std::int32_t catCount = -1;
    ZOPNCA(kstName, catalog, none, catCount);
    const bool open = catalog.open, valid = catalog.valid;
    // A catalogue that could neither be opened nor created leaves unit as the caller passed it and
    // returns a count of 0.
    if (!open) {
        count = 0;
        return;
    }
    // "?" only reports the count read from the catalogue's heading, -1 when it was not recognised,
    // without building anything.
    if (trimRight(instructions) == "?") {
        count = catCount;
        units::close(kCatalogUnit);
        return;
    }
    ZINQIR(t, "NREC", answer, nrec);
    if (nrec <= 0) {
        units::close(kCatalogUnit);
        count = 0;
        unit = 0;
        return;
    }
    // Records still waiting in the write journal must show in the file's time.
    journalFlush(T(t, KHANDL));
    bool stale = false;
    if (valid && catCount == nrec) {
        // A file rewritten without a change of record count is newer than its catalogue.
        fs::file_time_type kstTime, catTime;
        if (modifiedTime(std::string(trimRight(kstName)), kstTime) &&
            modifiedTime(catalogFileName(kstName, 'c'), catTime))
            stale = kstTime > catTime;
    }
    std::int32_t held = catCount;
    // A count of -1 on entry forces a rebuild. Otherwise the catalogue is rebuilt when it is
    // unrecognised, lists another record count, or is older than the file.
    if (count == -1 || !valid || catCount != nrec || stale) {
        bool condensed = false;
        // After the rebuild, held becomes the number of entries listed. The stamp keeps the next
        // call from seeing the catalogue as stale.
        ZCAT(t, {kCatalogUnit, 0, 0, "", true, true}, condensed, held);
        stampCatalogue(std::string(trimRight(kstName)), catalogFileName(kstName, 'c'));
        units::rewind(kCatalogUnit);
    }
    if (held > 0) {
        int u = kSelectedUnit;
        // The first unit that is not open is used, searching from kSelectedUnit up to but not
        // including kSortInUnit. If all are open, no selection is made and 0 is returned.
        while (u < kSortInUnit && units::isOpen(u))
            ++u;
        std::string tmpl = (fs::temp_directory_path() / "kstcat-XXXXXX").string();
        std::string scratchName;
        bool ok = false;
        if (u < kSortInUnit && ::mkdtemp(tmpl.data()) != nullptr) {
            std::string name(16, ' ');
            gen::tempname(name, u);
            scratchName = tmpl + "/" + std::string(trimRight(name));
            units::OpenOptions o;
            o.status = units::OpenStatus::New;
            ok = units::open(u, scratchName, o) == 0;
            if (ok) {
                // The folder is recorded against the unit so that closekstcatalog can delete it
                // with the scratch file inside.
                selections()[u] = tmpl;
            } else {
                std::error_code ec;
                fs::remove_all(tmpl, ec);
            }
        }
        if (ok) {
            bool condensed = false;
            std::int32_t selected = 0;
            // The second pass applies the caller's instructions to the full catalogue. The request
            // passes kCatalogUnit alongside the new unit, and count becomes the entries that ZCAT
            // reports.
            ZCAT(t, {u, 0, kCatalogUnit, instructions, true, false}, condensed, selected);
            count = selected;
            units::close(kCatalogUnit);
            unit = u;
            // The caller gets the selection rewound, ready to be read with ZRDPAT from reference
            // 0.
            units::rewind(u);
            return;
        }
    }
    units::close(kCatalogUnit);
    count = 0;
    unit = 0;
}

void closekstcatalog(std::int32_t unit) {
    auto it = selections().find(unit);
    // Any reading state for the unit is dropped, so a later reuse of the unit number starts
    // recognition afresh.
    readStates().erase(unit);
    if (it == selections().end()) {
        units::close(unit);
        return;
    }
    // Units from makekstcatalog are closed with the extra flag, and their private folder is
    // removed after the close.
    units::close(unit, true);
    std::error_code ec;
    fs::remove_all(it->second, ec);
    selections().erase(it);
}

} // namespace qor::kst
