// Line sort of catalogue files: whole-line and keyed ordering, merging and order checks.
#include "QorLib42/KST/LineSort.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qor::kst {

namespace {

// Byte budget of one sort buffer in sortFiles, where each line costs its length plus one for its
// newline. It is the default and also the largest value -S accepts.
constexpr std::size_t DEFAULT_BUFFER = 32767;
// Most files merged in one pass. With more, mergeInto merges groups of this many into temporaries
// and repeats: 30 files become 3 temporaries (12, 12 and 6 lines of input files), which are then
// merged into the output.
constexpr std::size_t MERGE_WIDTH = 12;

// Printed for an unknown option letter, and for a key end such as "-2" that no "+pos" came before.
const char *const USAGE = "usage: sort [ -cmu ] [ -tc ] [ -o file ] [ -T dir ]\n"
                          "            [ -bdfiMnr ] [ +n [ -m ] . . . ] [ files . . . ]\n";
// Thrown by sortFiles when a single line plus its newline is larger than the buffer budget.
const char *const LONG_LINE = "sort: lines longer than 32k are not supported under\n"
                              "      MS-DOS because of performance considerations.\n";

// An error that ends the run: its message is written on the error stream.
struct SortError {
    std::string message;
};

std::string systemText(int error) {
    return std::strerror(error);
}

// One sort key: a region of the line plus how to compare it. Fields and characters count from
// zero, so startField 1 skips one field. ownFlags is set once a position carries its own letters,
// and then parseArguments copies no global flags into the key.
struct Key {
    int startField = 0, startChar = 0;
    int endField = -1, endChar = 0; // endField -1: to the end of the line
    bool blankStart = false, blankEnd = false;
    const std::array<bool, 256> *ignore = nullptr;
    bool fold = false, numeric = false, month = false, reverse = false;
    bool ownFlags = false;
};

// Per-byte tables built once. Bytes 128 and up count as both non-printing and non-dictionary, so
// -i and -d skip them. fold lowers only ASCII capitals, by adding 32.
struct Tables {
    std::array<bool, 256> blank{}, nonPrinting{}, nonDictionary{};
    std::array<unsigned char, 256> fold{};
    Tables() {
        for (int c = 0; c < 256; ++c) {
            const bool isBlank = c == ' ' || c == '\t';
            const bool ascii = c < 128;
            const bool alnum = ascii && std::isalnum(c);
            blank[c] = isBlank;
            nonPrinting[c] = !ascii || !(alnum || std::ispunct(c) || isBlank);
            nonDictionary[c] = !ascii || !(alnum || isBlank);
            fold[c] = static_cast<unsigned char>(ascii && std::isupper(c) ? c + 32 : c);
        }
    }
};

// A function-local static, so the tables are built on first use and shared by every run.
const Tables &tables() {
    static const Tables t;
    return t;
}

// Everything one run knows; nothing carries over to the next run.
struct Options {
    // check, merge and unique come from -c, -m and -u.
    bool check = false, merge = false, unique = false;
    std::string output; // empty: the out stream
    std::string tempDir;
    // Set by -S within 1 to 32767; a value out of range only prints a warning and keeps this
    // default.
    std::size_t bufferSize = DEFAULT_BUFFER;
    // -1 splits fields at runs of blanks; otherwise the byte value given with -t is the separator.
    int tab = -1;
    std::vector<Key> keys;
    std::vector<std::string> inputs;
    // False only for sortFileByKeys, so that "-" names a file there rather than the in stream.
    bool dashIsStream = true;
    bool reverse = false; // global -r: reverses the whole-line comparison
};

// Unsigned byte order, where a prefix comes first: "ab" against "abc" gives -1.
int byteCompare(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Compares two whole lines under the run's options. It keeps a reference to Options, and Run
// declares o_ before compare_, so the reference binds to the Run's own moved-in copy.
class Comparer {
public:
    explicit Comparer(const Options &o) : o_(o) {}

    // The keys are tried in order and the first nonzero result decides. When keys exist and -u is
    // on, lines whose keys tie are equal, so -u treats them as duplicates. Otherwise ties fall
    // back to whole-line byte order, which only global -r reverses.
    int lines(std::string_view a, std::string_view b) const {
        for (const Key &k : o_.keys) {
            const int r = key(a, b, k);
            if (r != 0)
                return r;
        }
        if (!o_.keys.empty() && o_.unique)
            return 0;
        const int r = byteCompare(a, b);
        return o_.reverse ? -r : r;
    }

private:
    bool blank(char c) const { return tables().blank[static_cast<unsigned char>(c)]; }

    std::size_t skipBlanks(std::string_view s, std::size_t p) const {
        while (p < s.size() && blank(s[p]))
            ++p;
        return p;
    }

    // Skips fields; at the end position the last separator itself is not passed, so that
    // "-1" ends the key with the first field.
    std::size_t skipFields(std::string_view s, int fields, bool atEnd) const {
        // In tab mode each field moves past its separator, except the last one at an end position.
        // For "a:b:c" with ':' and one field, a start lands at 2 on "b", but an end stays at 1 on
        // the ':'. In blank mode a field is leading blanks plus a nonblank run, so the next
        // field's blanks stay in front of it.
        std::size_t p = 0;
        for (int i = 0; i < fields; ++i) {
            if (o_.tab >= 0) {
                while (p < s.size() && static_cast<unsigned char>(s[p]) != o_.tab)
                    ++p;
                if (p < s.size() && !(atEnd && i == fields - 1))
                    ++p;
            } else {
                p = skipBlanks(s, p);
                while (p < s.size() && !blank(s[p]))
                    ++p;
            }
        }
        return p;
    }

    // Start position: skip the start fields, optionally skip blanks, then add the character
    // offset, clamped to the line. With no end field the region runs to the line end. An end
    // before the start gives an empty region. For "x y z" with +1 -2, the start is 1 and the end
    // is 3, so the region is " y".
    std::string_view region(std::string_view s, const Key &k) const {
        std::size_t begin = skipFields(s, k.startField, false);
        if (k.blankStart)
            begin = skipBlanks(s, begin);
        begin = std::min(s.size(), begin + static_cast<std::size_t>(k.startChar));
        std::size_t end = s.size();
        if (k.endField >= 0) {
            end = skipFields(s, k.endField, true);
            if (k.blankEnd)
                end = skipBlanks(s, end);
            end = std::min(s.size(), end + static_cast<std::size_t>(k.endChar));
        }
        if (end < begin)
            end = begin;
        return s.substr(begin, end - begin);
    }

    // Each kind of result is cut to -1, 0 or 1 before the key's own reverse, so a month difference
    // such as 12 - 1 does not leak out.
    int key(std::string_view a, std::string_view b, const Key &k) const {
        const std::string_view x = region(a, k);
        const std::string_view y = region(b, k);
        int r;
        if (k.numeric)
            r = numbers(x, y);
        else if (k.month)
            r = monthValue(x) - monthValue(y);
        else
            r = text(x, y, k);
        r = r < 0 ? -1 : (r > 0 ? 1 : 0);
        return k.reverse ? -r : r;
    }

    // Bytes in the key's ignore table are skipped on both sides before each comparison, and
    // folding applies to the compared pair only.
    int text(std::string_view x, std::string_view y, const Key &k) const {
        const auto &fold = tables().fold;
        std::size_t i = 0, j = 0;
        for (;;) {
            if (k.ignore) {
                while (i < x.size() && (*k.ignore)[static_cast<unsigned char>(x[i])])
                    ++i;
                while (j < y.size() && (*k.ignore)[static_cast<unsigned char>(y[j])])
                    ++j;
            }
            if (i >= x.size() || j >= y.size())
                break;
            auto c = static_cast<unsigned char>(x[i]);
            auto d = static_cast<unsigned char>(y[j]);
            if (k.fold) {
                c = fold[c];
                d = fold[d];
            }
            if (c != d)
                return c < d ? -1 : 1;
            ++i;
            ++j;
        }
        // A key that still has characters to compare comes after one that has none.
        if (i < x.size())
            return 1;
        if (j < y.size())
            return -1;
        // No compared character differs: fewer characters, ignored ones counted, first.
        return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
    }

    // whole holds the integer digits without leading zeros, and fraction holds the digits after
    // the point.
    struct Number {
        bool negative = false;
        std::string_view whole, fraction;
    };

    // A minus counts only when a digit or ".digit" follows; otherwise the value is zero. Anything
    // after the digits is ignored. "-007.50x" parses as negative, whole "7", fraction "50"; "abc"
    // parses as zero.
    static Number parse(std::string_view s) {
        Number n;
        std::size_t p = 0;
        if (p < s.size() && s[p] == '-') {
            const bool digitFollows =
                p + 1 < s.size() && (std::isdigit(static_cast<unsigned char>(s[p + 1])) ||
                                     (s[p + 1] == '.' && p + 2 < s.size() &&
                                      std::isdigit(static_cast<unsigned char>(s[p + 2]))));
            if (!digitFollows)
                return n;
            n.negative = true;
            ++p;
        }
        while (p < s.size() && s[p] == '0')
            ++p;
        const std::size_t w = p;
        while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p])))
            ++p;
        n.whole = s.substr(w, p - w);
        if (p < s.size() && s[p] == '.') {
            const std::size_t f = ++p;
            while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p])))
                ++p;
            n.fraction = s.substr(f, p - f);
        }
        return n;
    }

    // With leading zeros gone, a longer whole part is larger, and equal lengths compare digit by
    // digit. Fractions pad the shorter with '0', so .5 equals .50. 12.5 against 9.75 gives 1 from
    // the lengths 2 and 1.
    static int magnitude(const Number &a, const Number &b) {
        if (a.whole.size() != b.whole.size())
            return a.whole.size() < b.whole.size() ? -1 : 1;
        if (const int r = a.whole.compare(b.whole); r != 0)
            return r < 0 ? -1 : 1;
        const std::size_t n = std::max(a.fraction.size(), b.fraction.size());
        for (std::size_t i = 0; i < n; ++i) {
            const char c = i < a.fraction.size() ? a.fraction[i] : '0';
            const char d = i < b.fraction.size() ? b.fraction[i] : '0';
            if (c != d)
                return c < d ? -1 : 1;
        }
        return 0;
    }

    // Mixed signs put the negative first; when both are negative the magnitude order is reversed.
    static int numbers(std::string_view x, std::string_view y) {
        const Number a = parse(x);
        const Number b = parse(y);
        if (a.negative != b.negative)
            return a.negative ? -1 : 1;
        const int r = magnitude(a, b);
        return a.negative ? -r : r;
    }

    // The first three characters, folded, are looked up in the alphabetical table by binary
    // search. Short or unknown text gives 0, so it sorts before "jan". M also turns on blank
    // skipping, so leading blanks do not spoil the match.
    static int monthValue(std::string_view s) {
        static constexpr std::array<std::pair<const char *, int>, 12> sorted = {{
            {"apr", 4},
            {"aug", 8},
            {"dec", 12},
            {"feb", 2},
            {"jan", 1},
            {"jul", 7},
            {"jun", 6},
            {"mar", 3},
            {"may", 5},
            {"nov", 11},
            {"oct", 10},
            {"sep", 9},
        }};
        if (s.size() < 3)
            return 0;
        std::string name(3, ' ');
        for (int i = 0; i < 3; ++i)
            name[i] = static_cast<char>(tables().fold[static_cast<unsigned char>(s[i])]);
        // std::string is compared with const char*, which orders the names alphabetically and
        // matches how the table is sorted.
        const auto it = std::lower_bound(sorted.begin(), sorted.end(), name,
                                         [](const std::pair<const char *, int> &e,
                                            const std::string &n) { return n > e.first; });
        return it != sorted.end() && name == it->first ? it->second : 0;
    }

    const Options &o_;
};

// A file or stream read line by line. A last line without a newline is taken as a line.
class LineReader {
public:
    // Takes ownership of the FILE and closes it on destruction; a stream is only borrowed.
    LineReader(std::FILE *file, std::string name) : file_(file), name_(std::move(name)) {}
    LineReader(std::istream &stream, std::string name) : stream_(&stream), name_(std::move(name)) {}
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;
    ~LineReader() {
        if (file_)
            std::fclose(file_);
    }

    // The file path reads byte by byte up to a newline and returns false only when no byte was
    // read, so a final line without a newline still counts. A read error throws instead of ending
    // quietly.
    bool next(std::string &line) {
        line.clear();
        if (stream_) {
            if (!std::getline(*stream_, line)) {
                if (stream_->bad())
                    throw SortError{"sort: read error (" + name_ + ")\n"};
                return false;
            }
            return true;
        }
        int c;
        bool any = false;
        while ((c = std::getc(file_)) != EOF) {
            any = true;
            if (c == '\n')
                return true;
            line.push_back(static_cast<char>(c));
        }
        if (std::ferror(file_))
            throw SortError{"sort: read error (" + name_ + ")\n"};
        return any;
    }

    const std::string &name() const { return name_; }

private:
    std::FILE *file_ = nullptr;
    std::istream *stream_ = nullptr;
    std::string name_;
};

// Writes lines each followed by a newline. A failed write on a file is only latched in failed_ and
// is reported by close().
class LineWriter {
public:
    LineWriter(std::FILE *file, std::string name) : file_(file), name_(std::move(name)) {}
    explicit LineWriter(std::ostream &stream) : stream_(&stream) {}
    LineWriter(const LineWriter &) = delete;
    LineWriter &operator=(const LineWriter &) = delete;
    ~LineWriter() {
        if (file_)
            std::fclose(file_);
    }

    void write(std::string_view line) {
        if (stream_) {
            stream_->write(line.data(), static_cast<std::streamsize>(line.size()));
            stream_->put('\n');
            return;
        }
        if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() ||
            std::fputc('\n', file_) == EOF)
            failed_ = true;
    }

    // Closes the file; a write or close failure is an error of the run.
    void close() {
        if (stream_) {
            stream_->flush();
            if (stream_->bad())
                throw SortError{"sort: error in fclose: " + systemText(EIO) + "\n"};
            return;
        }
        // file_ is cleared first so the destructor does not close it a second time, even when the
        // throw below follows.
        std::FILE *f = std::exchange(file_, nullptr);
        // Cleared so that a nonzero errno afterwards comes from ferror or fclose. Otherwise EIO is
        // reported.
        errno = 0;
        const bool bad = std::ferror(f) != 0 || failed_;
        const int closed = std::fclose(f);
        if (bad || closed != 0)
            throw SortError{"sort: error in fclose: " + systemText(errno != 0 ? errno : EIO) +
                            "\n"};
    }

private:
    std::FILE *file_ = nullptr;
    std::ostream *stream_ = nullptr;
    std::string name_;
    bool failed_ = false;
};

// One run of the sort. temps_ lists every temporary still on disk, and the destructor unlinks
// them, so temporaries also go when a SortError unwinds the run.
class Run {
public:
    Run(Options options, std::istream &in, std::ostream &out)
        : o_(std::move(options)), compare_(o_), in_(in), out_(out) {}

    ~Run() {
        for (const std::string &t : temps_)
            ::unlink(t.c_str());
    }

    // With no file names the in stream is read. The result is verify's count of disordered inputs
    // for -c, and 0 otherwise.
    int execute() {
        if (o_.inputs.empty())
            o_.inputs.push_back("-");
        if (o_.check)
            return verify();
        if (o_.merge) {
            mergeInto(o_.inputs, o_.output);
            return 0;
        }
        sortFiles();
        return 0;
    }

private:
    // "-" means the in stream or the out stream, unless dashIsStream is off.
    bool isStream(const std::string &name) const { return o_.dashIsStream && name == "-"; }

    std::unique_ptr<LineReader> openInput(const std::string &name) {
        if (isStream(name))
            return std::make_unique<LineReader>(in_, name);
        std::FILE *f = std::fopen(name.c_str(), "rb");
        if (!f)
            throw SortError{"sort: cannot open " + name + " (r): " + systemText(errno) + "\n"};
        return std::make_unique<LineReader>(f, name);
    }

    std::unique_ptr<LineWriter> openOutput(const std::string &name) {
        if (name.empty() || isStream(name))
            return std::make_unique<LineWriter>(out_);
        std::FILE *f = std::fopen(name.c_str(), "wb");
        if (!f)
            throw SortError{"sort: cannot open " + name + " (w): " + systemText(errno) + "\n"};
        return std::make_unique<LineWriter>(f, name);
    }

    // A new temporary file under an unpredictable name, created exclusively and readable
    // only by its owner; it is registered for removal before anything is written to it.
    std::FILE *createTemp(std::string &path) {
        // Up to 100 random names are tried. Only EEXIST moves on to the next name; any other open
        // error ends the run. The name is registered right after creation, so a later fdopen
        // failure still leaves it to be unlinked.
        const std::filesystem::path dir = tempDirectory();
        static thread_local std::mt19937_64 random{std::random_device{}()};
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string candidate =
                (dir / ("srt" + std::to_string(random()) + ".tmp")).string();
            const int fd =
                ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                throw SortError{"sort: cannot open " + candidate + " (w): " + systemText(errno) +
                                "\n"};
            }
            temps_.push_back(candidate);
            std::FILE *f = ::fdopen(fd, "wb");
            if (!f) {
                const int e = errno;
                ::close(fd);
                throw SortError{"sort: cannot open " + candidate + " (w): " + systemText(e) + "\n"};
            }
            path = candidate;
            return f;
        }
        throw SortError{"sort: cannot open " + (dir / "srt").string() +
                        " (w): " + systemText(EEXIST) + "\n"};
    }

    std::unique_ptr<LineWriter> newTemp(std::string &path) {
        std::FILE *f = createTemp(path);
        return std::make_unique<LineWriter>(f, path);
    }

    // -T first, then a non-empty TMP variable, else the current directory.
    std::filesystem::path tempDirectory() const {
        if (!o_.tempDir.empty())
            return o_.tempDir;
        if (const char *tmp = std::getenv("TMP"); tmp && *tmp)
            return tmp;
        return ".";
    }

    bool isTemp(const std::string &name) const {
        return std::find(temps_.begin(), temps_.end(), name) != temps_.end();
    }

    // Names not registered as temporaries are left alone, so user inputs are never unlinked here.
    void removeTemp(const std::string &name) {
        const auto it = std::find(temps_.begin(), temps_.end(), name);
        if (it != temps_.end()) {
            ::unlink(it->c_str());
            temps_.erase(it);
        }
    }

    // Temporary files are reopened without following links.
    std::unique_ptr<LineReader> openTemp(const std::string &name) {
        const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        std::FILE *f = fd < 0 ? nullptr : ::fdopen(fd, "rb");
        if (!f) {
            const int e = errno;
            if (fd >= 0)
                ::close(fd);
            throw SortError{"sort: cannot open " + name + " (r): " + systemText(e) + "\n"};
        }
        return std::make_unique<LineReader>(f, name);
    }

    // Temporaries go through openTemp, and user names go through openInput, where "-" can mean the
    // stream.
    std::unique_ptr<LineReader> openAny(const std::string &name) {
        return isTemp(name) ? openTemp(name) : openInput(name);
    }

    // False when the output is the out stream or either name is the stream. Otherwise a name
    // match, or the same device and inode such as a link, counts as the same file. An output that
    // does not exist yet fails stat and gives false.
    bool sameFile(const std::string &input, const std::string &output) const {
        if (output.empty() || isStream(output) || isStream(input))
            return false;
        if (input == output)
            return true;
        struct stat a {
        }, b{};
        return ::stat(input.c_str(), &a) == 0 && ::stat(output.c_str(), &b) == 0 &&
               a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }

    // An input that is also the output is read from a copy, since the output replaces it.
    std::string copyToTemp(const std::string &name) {
        // Both FILEs close through unique_ptr if a throw happens midway. The output is released
        // before its explicit fclose so that fclose's result can be checked.
        std::FILE *in = std::fopen(name.c_str(), "rb");
        if (!in)
            throw SortError{"sort: cannot open " + name + " (r): " + systemText(errno) + "\n"};
        std::unique_ptr<std::FILE, int (*)(std::FILE *)> input(in, std::fclose);
        std::string path;
        std::unique_ptr<std::FILE, int (*)(std::FILE *)> output(createTemp(path), std::fclose);
        std::vector<char> block(8192);
        std::size_t n;
        while ((n = std::fread(block.data(), 1, block.size(), in)) > 0)
            if (std::fwrite(block.data(), 1, n, output.get()) != n)
                throw SortError{"sort: error in fclose: " + systemText(errno) + "\n"};
        if (std::ferror(in))
            throw SortError{"sort: error in fread (" + name + ")\n"};
        if (std::fclose(output.release()) != 0)
            throw SortError{"sort: error in fclose: " + systemText(errno) + "\n"};
        return path;
    }

    // A stable sort keeps equal lines in input order. With -u only the last of each run of equal
    // lines is written: "b1","a","b2" with equal b's writes "a" then "b2".
    void writeBuffer(std::vector<std::string> &lines, LineWriter &w) {
        std::stable_sort(lines.begin(), lines.end(),
                         [this](const std::string &a, const std::string &b) {
                             return compare_.lines(a, b) < 0;
                         });
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (o_.unique && i + 1 < lines.size() && compare_.lines(lines[i], lines[i + 1]) == 0)
                continue; // the last of a run of equal lines stays
            w.write(lines[i]);
        }
        w.close();
    }

    // Each input is cut into buffers of at most bufferSize bytes, and each buffer is sorted into a
    // temporary that is merged at the end. With budget 10, "abcd" (5) and "efgh" (10) fill one
    // buffer, and "ij" goes to a second.
    void sortFiles() {
        std::vector<std::string> inputs = o_.inputs;
        // Replaced by a copy before the output is opened for writing, which would empty the
        // original.
        for (std::string &name : inputs)
            if (sameFile(name, o_.output))
                name = copyToTemp(name);

        std::vector<std::string> written;
        for (std::size_t f = 0; f < inputs.size(); ++f) {
            const bool lastInput = f + 1 == inputs.size();
            std::unique_ptr<LineReader> reader = openAny(inputs[f]);
            std::string line;
            bool pending = reader->next(line);
            // An empty last input still makes an (empty) output when nothing came before.
            bool first = true;
            // An empty last input enters once, when nothing was written before, so an empty output
            // file is still created. An empty earlier input is skipped.
            while (pending || (first && lastInput && written.empty())) {
                first = false;
                std::vector<std::string> buffer;
                std::size_t used = 0;
                while (pending) {
                    // A line that can never fit in an empty buffer ends the run; one that only
                    // fails to fit the current buffer starts the next.
                    if (line.size() + 1 > o_.bufferSize)
                        throw SortError{LONG_LINE};
                    if (used + line.size() + 1 > o_.bufferSize)
                        break;
                    used += line.size() + 1;
                    buffer.push_back(std::move(line));
                    pending = reader->next(line);
                }
                // When all input fits in one buffer, it is sorted straight into the output with no
                // temporary and no merge.
                if (!pending && lastInput && written.empty()) {
                    std::unique_ptr<LineWriter> w = openOutput(o_.output);
                    writeBuffer(buffer, *w);
                    return;
                }
                std::string path;
                std::unique_ptr<LineWriter> w = newTemp(path);
                writeBuffer(buffer, *w);
                written.push_back(path);
            }
            // The reader is closed before its temporary copy is unlinked.
            reader.reset();
            if (isTemp(inputs[f]))
                removeTemp(inputs[f]);
        }
        // written is not empty here, since the empty case returned above.
        mergeInto(written, o_.output);
    }

    // files is taken by value because the rounds replace it with their group outputs. Each round's
    // inputs that are temporaries are removed by mergeStreams.
    void mergeInto(std::vector<std::string> files, const std::string &output) {
        while (files.size() > MERGE_WIDTH) {
            std::vector<std::string> next;
            for (std::size_t g = 0; g < files.size(); g += MERGE_WIDTH) {
                const std::vector<std::string> group(
                    files.begin() + static_cast<std::ptrdiff_t>(g),
                    files.begin() +
                        static_cast<std::ptrdiff_t>(std::min(files.size(), g + MERGE_WIDTH)));
                std::string path;
                std::unique_ptr<LineWriter> w = newTemp(path);
                mergeStreams(group, *w);
                next.push_back(path);
            }
            files = std::move(next);
        }
        std::unique_ptr<LineWriter> w = openOutput(output);
        mergeStreams(files, *w);
    }

    // Of equal lines the one from the earlier file goes first; with -u only the last of a
    // run of equal lines is written.
    void mergeStreams(const std::vector<std::string> &files, LineWriter &w) {
        struct Source {
            std::unique_ptr<LineReader> reader;
            std::string line;
            bool live = false;
        };
        std::vector<Source> sources(files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            sources[i].reader = openAny(files[i]);
            sources[i].live = sources[i].reader->next(sources[i].line);
        }
        std::string held;
        bool holding = false;
        for (;;) {
            Source *low = nullptr;
            for (Source &s : sources)
                if (s.live && (!low || compare_.lines(s.line, low->line) < 0))
                    low = &s;
            if (!low)
                break;
            if (o_.unique) {
                if (holding && compare_.lines(held, low->line) != 0)
                    w.write(held);
                held = low->line;
                holding = true;
            } else {
                w.write(low->line);
            }
            low->live = low->reader->next(low->line);
        }
        if (holding)
            w.write(held);
        w.close();
        for (std::size_t i = 0; i < files.size(); ++i) {
            sources[i].reader.reset();
            if (isTemp(files[i]))
                removeTemp(files[i]);
        }
    }

    // Each input is checked on its own. The first descending pair, or with -u the first equal
    // pair, is reported on the out stream and ends that input. Empty or one-line inputs pass. The
    // count of disordered inputs is returned.
    int verify() {
        int disordered = 0;
        for (const std::string &name : o_.inputs) {
            std::unique_ptr<LineReader> reader = openInput(name);
            std::string previous, line;
            bool have = reader->next(previous);
            while (have && reader->next(line)) {
                const int r = compare_.lines(previous, line);
                if (r > 0 || (o_.unique && r == 0)) {
                    out_ << "sort: disorder on " << name << "\n";
                    ++disordered;
                    break;
                }
                previous.swap(line);
            }
        }
        out_.flush();
        return disordered;
    }

    Options o_;
    Comparer compare_;
    std::istream &in_;
    std::ostream &out_;
    std::vector<std::string> temps_;
};

// Parses "+f.cFLAGS" or "-f.cFLAGS" (the sign already checked) into the key.
bool parsePosition(const std::string &arg, Key &k, bool end) {
    // Position 0 is the sign, so parsing starts at 1 and a digit must follow.
    std::size_t p = 1;
    if (p >= arg.size() || !std::isdigit(static_cast<unsigned char>(arg[p])))
        return false;
    auto number = [&]() {
        long v = 0;
        while (p < arg.size() && std::isdigit(static_cast<unsigned char>(arg[p]))) {
            // Saturates at 1000000 so a long digit string cannot overflow int.
            v = std::min(v * 10 + (arg[p] - '0'), 1000000L);
            ++p;
        }
        return static_cast<int>(v);
    };
    const int field = number();
    int chars = 0;
    if (p < arg.size() && arg[p] == '.') {
        ++p;
        chars = number();
    }
    (end ? k.endField : k.startField) = field;
    (end ? k.endChar : k.startChar) = chars;
    // Letters after the numbers, as in "+2.3nr": field 2, char 3, numeric, reversed, blanks
    // skipped. n and M set blank skipping at both ends, whichever position they are written on.
    for (; p < arg.size(); ++p) {
        k.ownFlags = true;
        switch (arg[p]) {
        case 'b':
            (end ? k.blankEnd : k.blankStart) = true;
            break;
        case 'd':
            k.ignore = &tables().nonDictionary;
            break;
        case 'i':
            k.ignore = &tables().nonPrinting;
            break;
        case 'f':
            k.fold = true;
            break;
        case 'n':
            k.numeric = k.blankStart = k.blankEnd = true;
            break;
        case 'M':
            k.month = k.blankStart = k.blankEnd = true;
            break;
        case 'r':
            k.reverse = true;
            break;
        default:
            return false;
        }
    }
    return true;
}

// A key end: "-" followed by a digit, as in "-3".
bool startsKeyEnd(const std::string &arg) {
    return arg.size() > 1 && arg[0] == '-' && std::isdigit(static_cast<unsigned char>(arg[1]));
}

// Parses the argument list; an option error throws with its message.
Options parseArguments(const std::vector<std::string> &args, std::ostream &err) {
    Options o;
    Key global;
    bool anyGlobal = false;
    std::size_t i = 1;
    while (i < args.size()) {
        const std::string &a = args[i];
        if (a.empty() || a == "-" || (a[0] != '-' && a[0] != '+'))
            break;
        if (a[0] == '+') {
            Key k;
            if (!parsePosition(a, k, false))
                throw SortError{"sort: bad field specification " + a + "\n"};
            ++i;
            if (i < args.size() && startsKeyEnd(args[i])) {
                if (!parsePosition(args[i], k, true))
                    throw SortError{"sort: bad field specification " + args[i] + "\n"};
                ++i;
            }
            o.keys.push_back(k);
            continue;
        }
        if (startsKeyEnd(a))
            throw SortError{USAGE}; // an end with no key started before it
        for (std::size_t j = 1; j < a.size(); ++j) {
            const char c = a[j];
            auto value = [&](const char *missing) {
                if (j + 1 < a.size())
                    return a.substr(j + 1);
                if (i + 1 < args.size())
                    return args[++i];
                throw SortError{missing};
            };
            bool rest = false;
            switch (c) {
            case 'c':
                o.check = true;
                break;
            case 'm':
                o.merge = true;
                break;
            case 'u':
                o.unique = true;
                break;
            case 'b':
                global.blankStart = global.blankEnd = anyGlobal = true;
                break;
            case 'd':
                global.ignore = &tables().nonDictionary;
                anyGlobal = true;
                break;
            case 'i':
                global.ignore = &tables().nonPrinting;
                anyGlobal = true;
                break;
            case 'f':
                global.fold = anyGlobal = true;
                break;
            case 'M':
                global.month = global.blankStart = global.blankEnd = anyGlobal = true;
                break;
            case 'n':
                global.numeric = global.blankStart = global.blankEnd = anyGlobal = true;
                break;
            case 'r':
                global.reverse = anyGlobal = true;
                break;
            case 'V':
                err << "sort: catalogue line sort\n";
                break;
            case 'o':
                o.output = value("sort: missing argument to -o\n");
                rest = true;
                break;
            case 'T':
                o.tempDir = value("sort: missing argument to -T\n");
                rest = true;
                break;
            case 'S': {
                const std::string v = value("sort: missing argument to -S\n");
                const long n = std::strtol(v.c_str(), nullptr, 10);
                if (n < 1 || n > 32767)
                    err << "sort: argument to -S must be < 32k\n";
                else
                    o.bufferSize = static_cast<std::size_t>(n);
                rest = true;
                break;
            }
            case 't': {
                const std::string v = value("sort: missing character for -tc\n");
                if (v.empty())
                    throw SortError{"sort: missing character for -tc\n"};
                o.tab = static_cast<unsigned char>(v[0]);
                rest = true;
                break;
            }
            default:
                throw SortError{USAGE};
            }
            if (rest)
                break;
        }
        ++i;
    }
    o.inputs.assign(args.begin() + static_cast<std::ptrdiff_t>(std::min(i, args.size())),
                    args.end());
    // Global -r also reverses the whole-line comparison used after keys tie.
    o.reverse = global.reverse;
    // Global letters with no +pos form one key over the whole line. Keys without their own letters
    // take the global ones, with blank skipping added rather than replaced.
    if (o.keys.empty() && anyGlobal)
        o.keys.push_back(global);
    for (Key &k : o.keys) {
        if (k.ownFlags)
            continue;
        k.blankStart = k.blankStart || global.blankStart;
        k.blankEnd = k.blankEnd || global.blankEnd;
        k.ignore = global.ignore;
        k.fold = global.fold;
        k.numeric = global.numeric;
        k.month = global.month;
        k.reverse = global.reverse;
    }
    return o;
}

// Every failure becomes a message on err and a result of -1.
int runGuarded(const std::function<int()> &body, std::ostream &err) {
    try {
        return body();
    } catch (const SortError &e) {
        err << e.message;
    } catch (const std::bad_alloc &) {
        err << "sort: memory exausted\n";
    } catch (const std::exception &e) {
        err << "sort: " << e.what() << "\n";
    }
    err.flush();
    return -1;
}

} // namespace

// Parsing runs inside the guard too, so option errors are reported like run errors. The result is
// verify's count, 0, or -1.
int sortMain(const std::vector<std::string> &args, std::istream &in, std::ostream &out,
             std::ostream &err) {
    return runGuarded(
        [&]() {
            Run run(parseArguments(args, err), in, out);
            return run.execute();
        },
        err);
}

// Null argv entries become empty strings, which end option parsing.
int sortMain(int argc, const char *const *argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    return sortMain(args, std::cin, std::cout, std::cerr);
}

// Sorts one file into another by whole bytes with default options. status is 0 or -1. An input
// that is also the output is read from a temporary copy.
void sortFileByKeys(std::string_view input, std::string_view output, std::int32_t &status) {
    status = runGuarded(
        [&]() {
            if (input.empty() || output.empty())
                throw SortError{"sort: missing argument to -o\n"};
            // Names are used as they stand: no option parsing, and "-" is a file.
            Options o;
            o.output = std::string(output);
            o.inputs = {std::string(input)};
            o.dashIsStream = false;
            Run run(std::move(o), std::cin, std::cout);
            return run.execute();
        },
        std::cerr);
}

// Null names give -1 with no message written.
void sortfilesfort(const char *input, const char *output, std::int32_t &status) {
    if (!input || !output) {
        status = -1;
        return;
    }
    sortFileByKeys(input, output, status);
}

// On stat failure size is -1 and status is the errno value, or -1 when errno is zero.
void filesizen(std::string_view name, std::int64_t &size, std::int32_t &status) {
    struct stat st {};
    if (::stat(std::string(name).c_str(), &st) != 0) {
        size = -1;
        status = errno != 0 ? errno : -1;
        return;
    }
    size = static_cast<std::int64_t>(st.st_size);
    status = 0;
}

} // namespace qor::kst
