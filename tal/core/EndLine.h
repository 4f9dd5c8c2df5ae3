// endLine: the line end that every model print and file-write routine puts after its lines.
#pragma once

#include <ostream>

namespace tal {

// Writes one newline and flushes, so a log or model file is complete line by line even when
// the program stops in the middle of a compute.
inline std::ostream &endLine(std::ostream &os) {
    os.put('\n');
    os.flush();
    return os;
}

} // namespace tal
