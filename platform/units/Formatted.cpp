// Formatted transfers: walking a parsed format over a value list to write or read records.
#include "platform/units/Fields.h"
#include "platform/units/Format.h"
#include "platform/units/Units.h"

#include <algorithm>

namespace plat::units::detail {

namespace {

// Walks the items for a sink that owns the values and the record. A sink's handlers return
// false to stop the transfer (an error, or the end of the input).
template <typename Sink> class Walker {
public:
    // Nested repeat counts multiply: a short format could walk its items for hours. A transfer
    // walks about one item per value and a few around it, so this many steps, and a few per
    // value on top, are far more than any record the program writes or reads.
    explicit Walker(Sink &sink)
        : sink_(sink), stepsLeft_((std::size_t{1} << 22) + sink.remaining() * 8) {}

    // Runs the whole format, reverting to its last top-level group (on a new record) while
    // values remain. Returns false when the sink stopped it.
    bool run(const Format &format) {
        Status status = items(format.items, 0);
        while (status == Status::Done && sink_.remaining() > 0) {
            if (!format.hasData)
                return sink_.loop();
            if (!sink_.slash())
                return false;
            const std::size_t before = sink_.remaining();
            const std::size_t start = format.reversion < 0 ? 0 : format.reversion;
            status = items(format.items, start);
            if (status == Status::Done && sink_.remaining() == before)
                return sink_.loop(); // the reverted part takes no value
        }
        return status != Status::Stopped;
    }

private:
    enum class Status { Done, OutOfValues, Stopped };

    Status items(const std::vector<Item> &list, std::size_t start) {
        for (std::size_t i = start; i < list.size(); ++i) {
            const Status s = item(list[i]);
            if (s != Status::Done)
                return s;
        }
        return Status::Done;
    }

    // Counts one step of the walk: an item, one pass through a group (an empty group has no
    // items to count) or one record a repeated slash ends.
    bool step() {
        if (stepsLeft_ == 0)
            return false;
        --stepsLeft_;
        return true;
    }
    // The sink reports a walk past its bound as an error of its own kind.
    Status ranAway() {
        sink_.runaway();
        return Status::Stopped;
    }

    Status item(const Item &it) {
        if (!step())
            return ranAway();
        switch (it.kind) {
        case ItemKind::Data:
            for (int r = 0; r < it.repeat; ++r) {
                if (sink_.remaining() == 0)
                    return Status::OutOfValues;
                if (!sink_.data(it))
                    return Status::Stopped;
            }
            return Status::Done;
        case ItemKind::Group:
            for (int r = 0; r < it.repeat; ++r) {
                if (!step())
                    return ranAway();
                const Status s = items(it.items, 0);
                if (s != Status::Done)
                    return s;
            }
            return Status::Done;
        case ItemKind::Colon:
            return sink_.remaining() == 0 ? Status::OutOfValues : Status::Done;
        case ItemKind::Slash:
            for (int r = 0; r < it.repeat; ++r) {
                if (!step())
                    return ranAway();
                if (!sink_.slash())
                    return Status::Stopped;
            }
            return Status::Done;
        case ItemKind::Scale:
            sink_.setScale(it.count);
            return Status::Done;
        case ItemKind::Literal:
            return sink_.literal(it.text) ? Status::Done : Status::Stopped;
        case ItemKind::Tab:
            sink_.moveTo(static_cast<std::size_t>(it.count - 1));
            return Status::Done;
        case ItemKind::TabLeft:
            sink_.moveTo(sink_.position() - std::min<std::size_t>(sink_.position(), it.count));
            return Status::Done;
        case ItemKind::TabRight:
            sink_.moveTo(sink_.position() + static_cast<std::size_t>(it.count));
            return Status::Done;
        }
        return Status::Done;
    }

    Sink &sink_;
    std::size_t stepsLeft_;
};

[[noreturn]] void wrongType(const Item &it) {
    throw FormatError(std::string("value of the wrong type for edit descriptor ") + it.code);
}

class OutputSink {
public:
    explicit OutputSink(const std::vector<FmtValue> &values) : values_(values) {}

    std::size_t remaining() const { return values_.size() - next_; }
    std::size_t position() const { return pos_; }
    void moveTo(std::size_t pos) { pos_ = pos; }
    void setScale(int k) { scale_ = k; }

    bool literal(const std::string &text) {
        put(text);
        return true;
    }

    bool slash() {
        endRecord();
        return true;
    }

    bool loop() { throw FormatError("format takes no value but values remain"); }
    [[noreturn]] void runaway() { throw FormatError("format repeats its items too often"); }

    bool data(const Item &it) {
        const FmtValue &v = values_[next_++];
        switch (it.code) {
        case 'I':
            if (!std::holds_alternative<std::int64_t>(v))
                wrongType(it);
            put(writeInteger(std::get<std::int64_t>(v), it.width, it.digits));
            break;
        case 'F':
        case 'E':
            if (!std::holds_alternative<double>(v))
                wrongType(it);
            if (it.code == 'E' && (scale_ <= -it.digits || scale_ >= it.digits + 2))
                throw FormatError("scale factor out of range for E" + std::to_string(it.width) +
                                  "." + std::to_string(it.digits));
            put(it.code == 'F' ? writeFixed(std::get<double>(v), it.width, it.digits, scale_)
                               : writeExponent(std::get<double>(v), it.width, it.digits, scale_));
            break;
        case 'L':
            if (!std::holds_alternative<bool>(v))
                wrongType(it);
            put(writeLogical(std::get<bool>(v), it.width));
            break;
        default:
            if (!std::holds_alternative<std::string>(v))
                wrongType(it);
            put(writeCharacters(std::get<std::string>(v), it.width));
            break;
        }
        return true;
    }

    // The last record is written even when empty: every write makes at least one record.
    std::string finish() {
        endRecord();
        return std::move(out_);
    }

private:
    // Text lands at the position, over what a tab to the left left there; a gap that a tab
    // to the right opened is filled with blanks only once something follows it.
    void put(const std::string &text) {
        if (pos_ > record_.size())
            record_.resize(pos_, ' ');
        record_.replace(pos_, std::min(text.size(), record_.size() - pos_), text);
        pos_ += text.size();
    }

    void endRecord() {
        out_ += record_;
        out_ += '\n';
        record_.clear();
        pos_ = 0;
    }

    const std::vector<FmtValue> &values_;
    std::size_t next_ = 0;
    std::string record_;
    std::size_t pos_ = 0;
    int scale_ = 0;
    std::string out_;
};

class InputSink {
public:
    InputSink(const RecordSource &next, std::vector<FmtValue> &values)
        : next_(next), values_(values) {}

    int status() const { return status_; }

    bool start() { return fetch(); }

    std::size_t remaining() const { return values_.size() - index_; }
    std::size_t position() const { return pos_; }
    void moveTo(std::size_t pos) { pos_ = pos; }
    void setScale(int k) { scale_ = k; }

    bool literal(const std::string &) { return fail(kFormatError); }
    bool slash() { return fetch(); }
    bool loop() { return fail(kFormatError); }
    void runaway() { fail(kFormatError); }

    bool data(const Item &it) {
        FmtValue &v = values_[index_++];
        switch (it.code) {
        case 'I': {
            if (!std::holds_alternative<std::int64_t>(v))
                return fail(kFormatError);
            const auto n = readInteger(field(it.width));
            if (!n)
                return fail(kConversion);
            v = *n;
            return true;
        }
        case 'F':
        case 'E': {
            if (!std::holds_alternative<double>(v))
                return fail(kFormatError);
            const auto x = readReal(field(it.width), it.digits, scale_);
            if (!x)
                return fail(kConversion);
            v = *x;
            return true;
        }
        case 'L': {
            if (!std::holds_alternative<bool>(v))
                return fail(kFormatError);
            const auto b = readLogical(field(it.width));
            if (!b)
                return fail(kConversion);
            v = *b;
            return true;
        }
        default: {
            auto *s = std::get_if<std::string>(&v);
            if (!s)
                return fail(kFormatError);
            // A without a width fills a seeded fixed-length text, else takes the rest.
            if (it.width >= 0 || !s->empty()) {
                *s = field(it.width >= 0 ? it.width : static_cast<int>(s->size()));
            } else {
                *s = pos_ < record_.size() ? record_.substr(pos_) : std::string();
                pos_ = std::max(pos_, record_.size());
            }
            return true;
        }
        }
    }

private:
    bool fail(int status) {
        status_ = status;
        return false;
    }

    bool fetch() {
        const int s = next_(record_);
        pos_ = 0;
        return s == 0 ? true : fail(s);
    }

    // The next width characters; a record is read as if blank-padded past its end.
    std::string field(int width) {
        const auto w = static_cast<std::size_t>(width);
        std::string out = pos_ < record_.size() ? record_.substr(pos_, w) : std::string();
        out.resize(w, ' ');
        pos_ += w;
        return out;
    }

    const RecordSource &next_;
    std::vector<FmtValue> &values_;
    std::size_t index_ = 0;
    std::string record_;
    std::size_t pos_ = 0;
    int scale_ = 0;
    int status_ = 0;
};

} // namespace

std::string writeRecords(const Format &format, const std::vector<FmtValue> &values) {
    OutputSink sink(values);
    Walker<OutputSink>(sink).run(format);
    return sink.finish();
}

int readRecords(const Format &format, const RecordSource &next, std::vector<FmtValue> &values) {
    InputSink sink(next, values);
    if (!sink.start())
        return sink.status();
    Walker<InputSink>(sink).run(format);
    return sink.status();
}

} // namespace plat::units::detail

namespace plat::units {

std::string format(std::string_view fmt, const std::vector<FmtValue> &values) {
    return detail::writeRecords(detail::cachedFormat(fmt), values);
}

int readText(std::string_view text, std::string_view fmt, std::vector<FmtValue> &values) {
    const detail::Format *parsed = nullptr;
    try {
        parsed = &detail::cachedFormat(fmt);
    } catch (const FormatError &) {
        return kFormatError;
    }
    // The records of the text are its lines; a final line end opens no further record.
    std::size_t pos = 0;
    bool first = true;
    const detail::RecordSource next = [&](std::string &record) {
        if (!first && pos >= text.size())
            return kEndOfFile;
        first = false;
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        record.assign(text.substr(pos, end - pos));
        pos = end + 1;
        return 0;
    };
    return detail::readRecords(*parsed, next, values);
}

int writeText(std::string &text, std::size_t length, std::string_view fmt,
              const std::vector<FmtValue> &values) {
    std::string records;
    try {
        records = format(fmt, values);
    } catch (const FormatError &) {
        text.assign(length, ' ');
        return kFormatError;
    }
    const std::size_t end = records.find('\n');
    const std::string_view first = std::string_view(records).substr(0, end);
    text.assign(first.substr(0, std::min(first.size(), length)));
    text.resize(length, ' ');
    return (first.size() > length || end + 1 < records.size()) ? kRecordOverflow : 0;
}

} // namespace plat::units
