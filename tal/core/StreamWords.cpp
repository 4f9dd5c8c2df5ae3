// Stream helpers: the field width that limits the next word, and reading one word.
#include "tal/core/StreamWords.h"

#include <cctype>
#include <string>

namespace tal {

std::istream &setStreamWidth(std::istream &stream, int width) {
    stream.width(width);
    return stream;
}

std::ostream &setStreamWidth(std::ostream &stream, int width) {
    stream.width(width);
    return stream;
}

std::string streamToString(std::istream &stream) {
    setStreamWidth(stream, 1024);
    const std::streamsize limit = stream.width() - 1;
    stream.width(0);
    std::string word;
    std::istream::sentry sentry(stream); // skips white space
    if (!sentry)
        return word;
    while (static_cast<std::streamsize>(word.size()) < limit) {
        const int c = stream.peek();
        if (c == std::char_traits<char>::eof()) {
            stream.clear(stream.rdstate() & ~std::ios::failbit);
            break;
        }
        if (std::isspace(c))
            break;
        word.push_back(static_cast<char>(stream.get()));
    }
    return word;
}

} // namespace tal
