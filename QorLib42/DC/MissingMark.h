// The mark of a position with no value inside KST files and their compressed blocks.
#pragma once

namespace qor {

// Every reader and writer of the store's files, and the compression of their blocks, use this
// one value; the model's own missing value is converted at the entry points above the store.
inline constexpr float KST_MISSING = -901.0f;

} // namespace qor
