// Copying a file with its times, refusing a destination without the room for it.
#pragma once

#include <string>

namespace tal {

// What copyFile returns when the destination's file system lacks the space.
inline constexpr int kNoSpaceError = 28;

// Copies a file with its access and modification times. 0, an error number from the system,
// kNoSpaceError when the destination's file system lacks the space, or -1 for an open, read,
// write, flush or close failure (a source that shrinks during the copy included).
int copyFile(const std::string &source, const std::string &destination);

} // namespace tal
