// Copy of card-image input files into the numbered fixed-slot layout that the importer reads.
#include "libHydro/CardCopy.h"

#include "platform/text/Text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace hydro {

namespace {

constexpr size_t kCardWidth = 80;
constexpr size_t kSlotWidth = 8;
// Ten slots of eight columns make exactly one 80-column card, so a full line of slots fills a
// card.
constexpr size_t kSlotsPerLine = 10;

// Identifiers whose cards are text and always copied column for column.
bool alwaysFixed(const std::string& id)
{
    return id == "ID" || id == "KM" || id == "KF" || id == "ZR" || id == "ZW";
}

// Identifiers whose consecutive cards stay separate records.
bool neverMerged(const std::string& id)
{
    // The eight identifiers are held in a static array and searched linearly.
    static const std::array<const char*, 8> ids{"PG", "JD", "UK", "RK", "MA", "WP", "KP", "RD"};
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::string rightJustified(const std::string& field)
{
    // Callers pass at most kSlotWidth characters, because splitFields closes a field once it
    // reaches eight. For example, "12.5" becomes four blanks followed by "12.5".
    return std::string(kSlotWidth - field.size(), ' ') + field;
}

// The card's columns from 1-based column `from` on, as 8-column slots.
void chunks(const std::string& card, size_t from, size_t maxSlots, std::vector<std::string>& slots)
{
    // The card must be at least 80 characters long, which copyin ensures by resizing. From column
    // 1 this yields columns 1, 9, …, 73, which is 10 slots. From column 8 it yields 8, 16, …, 72,
    // at most 9. A slot that starts at column 75 or later gets fewer than eight characters.
    for (size_t col = from; col <= kCardWidth && maxSlots > 0; col += kSlotWidth, --maxSlots)
        slots.push_back(card.substr(col - 1, kSlotWidth));
}

// Splits the card's data from column 3 into free-format fields; with firstOnly the split ends
// after the first field and returns the 1-based column after its terminator.
size_t splitFields(const std::string& card, std::vector<std::string>& slots, bool firstOnly)
{
    // The way the previous field ended decides what a following comma means.
    enum class Ender { None, Comma, Blank, Length };
    Ender last = Ender::None;
    std::string field;
    bool inField = false;
    auto close = [&](Ender how) {
        slots.push_back(rightJustified(field));
        field.clear();
        inField = false;
        last = how;
    };
    // The scan starts at column 3 because columns 1 and 2 hold the identifier.
    for (size_t col = 3; col <= kCardWidth; ++col) {
        const char ch = card[col - 1];
        if (ch == ',') {
            if (inField) {
                close(Ender::Comma);
            } else if (last == Ender::Comma || (last == Ender::None && col != 3)) {
                slots.push_back(std::string(kSlotWidth, ' ')); // empty field between commas
                last = Ender::Comma;
            } else {
                last = Ender::Comma; // the comma closes a field a blank already ended
            }
            // With firstOnly, the split ends after the comma only once exactly one slot exists. A
            // lone comma at column 3 lets the scan go on.
            if (firstOnly && slots.size() == 1)
                return col + 1;
        } else if (ch == ' ') {
            if (inField) {
                close(Ender::Blank);
                if (firstOnly)
                    return col + 1;
            }
        } else {
            field += ch;
            inField = true;
            // Eight characters close a field even without a separator. For example, "123456789"
            // gives "12345678" and then "       9".
            if (field.size() == kSlotWidth) {
                close(Ender::Length);
                if (firstOnly)
                    return col + 1;
            }
        }
    }
    // A field that runs to column 80 is closed as if a blank had ended it.
    if (inField)
        close(Ender::Blank);
    // The result is 81, one past the card, when the whole card was split or no terminator was
    // found.
    return kCardWidth + 1;
}

// One record's slots are held until the next identifier is known. They are written as numbered
// lines of ten slots, and the last line of each record is tagged with the identifier that follows
// it.
class CardWriter {
public:
    explicit CardWriter(std::FILE* out) : out_(out) {}

    bool pending() const { return pending_; }
    const std::string& id() const { return id_; }
    bool splitIntoFields() const { return split_; }

    void start(const std::string& id, std::vector<std::string> slots, bool split)
    {
        pending_ = true;
        id_ = id;
        slots_ = std::move(slots);
        split_ = split;
    }

    // A continuation card: full lines go out first, the rest moves to the front.
    void append(const std::vector<std::string>& slots)
    {
        flushFullLines();
        slots_.insert(slots_.end(), slots.begin(), slots.end());
    }

    // Writes the pending record, its last line tagged with the following identifier.
    void finish(const std::string& nextId)
    {
        if (!pending_)
            return;
        // Lines before the last carry the record's own identifier twice. For example, 23 slots
        // give two lines of 10 and a last line of 3 tagged with nextId; writeLine pads that line
        // to 80 columns.
        while (slots_.size() > kSlotsPerLine)
            writeLine(id_, id_, kSlotsPerLine);
        writeLine(nextId, id_, slots_.size());
        pending_ = false;
    }

    // The end line has a blank tag, ZZ as its own identifier, and 80 blank columns.
    void writeEnd() { writeRaw("  ", "ZZ", std::string(kCardWidth, ' ')); }

private:
    void flushFullLines()
    {
        // Because the loop runs only while more than ten slots remain, at least one slot stays
        // pending. The record's last line is therefore always written by finish, with the
        // following identifier.
        while (slots_.size() >= kSlotsPerLine + 1)
            writeLine(id_, id_, kSlotsPerLine);
    }

    void writeLine(const std::string& tag, const std::string& own, size_t count)
    {
        std::string data;
        for (size_t i = 0; i < count; ++i)
            data += slots_[i];
        data.resize(kCardWidth, ' ');
        slots_.erase(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(count));
        writeRaw(tag, own, data);
    }

    void writeRaw(const std::string& tag, const std::string& own, const std::string& data)
    {
        ++line_;
        std::fprintf(out_, "%5ld%2.2s%2.2s%s\n", line_, tag.c_str(), own.c_str(), data.c_str());
    }

    std::FILE* out_;
    // The counter is incremented before each write, so lines are numbered from 1.
    long line_ = 0;
    bool pending_ = false;
    bool split_ = false;
    std::string id_;
    std::vector<std::string> slots_;
};

std::string trimmedName(std::string_view name)
{
    // Names from copyin_ come as fixed-length buffers, so trailing blanks are dropped before a
    // file is opened.
    return plat::text::stripTrailing(name, ' ');
}

} // namespace

void copyin(std::string_view inputFile, std::string_view outputFile, int32_t& status)
{
    std::ifstream in(trimmedName(inputFile));
    if (!in) {
        // When the input cannot be opened, the output is never opened or created.
        status = kCopyNoInput;
        return;
    }
    std::FILE* out = std::fopen(trimmedName(outputFile).c_str(), "w");
    if (!out) {
        status = kCopyNoOutput;
        return;
    }

    CardWriter writer(out);
    bool fixed = true;
    bool noMerging = false;
    bool sawData = false;
    // The status becomes kCopyDone only at a ZZ card or when data cards were seen. An input with
    // only * cards, or none at all, stays kCopyNoEnd and writes no end line.
    status = kCopyNoEnd;
    std::string card;
    while (std::getline(in, card)) {
        // A trailing carriage return is dropped, so CRLF files give the same identifiers.
        if (!card.empty() && card.back() == '\r')
            card.pop_back();
        // Short cards are padded with blanks and long ones cut to 80 columns, so every column
        // index up to 80 is in range. An empty line becomes a data card with a blank identifier.
        card.resize(kCardWidth, ' ');
        const std::string id = card.substr(0, 2);
        if (id[0] == '*') {
            // An *F card switches fixed mode on when column 3 is 'I' and off otherwise. Other *
            // cards are skipped, and the file starts in fixed mode.
            if (id == "*F")
                fixed = card[2] == 'I';
            continue;
        }
        // ZZ closes the pending record, tagged ZZ, and writes the end line. Anything after it is
        // ignored.
        if (id == "ZZ") {
            writer.finish("ZZ");
            writer.writeEnd();
            status = kCopyDone;
            break;
        }
        sawData = true;
        // Once an EC card is seen, no card is merged for the rest of the file.
        if (id == "EC")
            noMerging = true;

        std::vector<std::string> slots;
        bool split = false;
        if (fixed || alwaysFixed(id)) {
            // The identifier columns are blanked, so the ten slots cover columns 1 to 80 and the
            // first slot starts with two blanks.
            chunks("  " + card.substr(2), 1, kSlotsPerLine, slots);
        } else if (id == "KK" || id == "PN") {
            // The first field is split free-format and the rest is sliced in fixed slots. For
            // example, "KK  A1,X…" gives "      A1" and next = 8, then nine slots from column 8.
            // An empty first field becomes one blank slot.
            const size_t next = splitFields(card, slots, true);
            if (slots.empty())
                slots.push_back(std::string(kSlotWidth, ' '));
            chunks(card, next, kSlotsPerLine - slots.size(), slots);
        } else {
            splitFields(card, slots, false);
            split = true;
        }

        // A card continues the pending record only if both were split into fields and share an
        // identifier outside the never-merged list, and no EC card has appeared.
        const bool continues = split && writer.pending() && writer.splitIntoFields() &&
                               writer.id() == id && !neverMerged(id) && !noMerging;
        if (continues) {
            writer.append(slots);
        } else {
            // The pending record's last line is tagged with this card's identifier before the new
            // record starts.
            writer.finish(id);
            writer.start(id, std::move(slots), split);
        }
    }
    // Without a ZZ card, any data seen is still closed off with an end line, and the copy counts
    // as done.
    if (status != kCopyDone && sawData) {
        writer.finish("ZZ");
        writer.writeEnd();
        status = kCopyDone;
    }
    // A failed close turns kCopyDone into kCopyNoOutput. A kCopyNoEnd status is left as it is.
    if (std::fclose(out) != 0 && status == kCopyDone)
        status = kCopyNoOutput; // the copy did not reach the disk whole
}

} // namespace hydro

extern "C" void copyin_(const char* inputFile, const char* outputFile, int32_t* status,
                        int32_t inputLength, int32_t outputLength)
{
    // A null name gives an empty view, and a negative length is treated as 0.
    const std::string_view in(inputFile, inputFile ? static_cast<size_t>(std::max(inputLength, 0)) : 0);
    const std::string_view out(outputFile, outputFile ? static_cast<size_t>(std::max(outputLength, 0)) : 0);
    hydro::copyin(in, out, *status);
}
