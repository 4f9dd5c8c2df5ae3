// Gridded records: unpacking their run-length coded cells; the header of the smallest kind.
#pragma once

#include <array>
#include <cstdint>

namespace tal {

// Decodes the packed cells of a gridded record: words holds (length + 3) / 4 words whose two
// 16-bit halves come high half first. At most capacity cells are written; 0, or -1 when the
// record holds more cells than that (cellCount then says how many it holds).
int unpackGriddedShorts(const std::uint32_t *words, int length, float scale, float base,
                        float *cells, int capacity, int &cellCount);

// The header of a gridded record of the smallest kind: 63 words of 4 bytes.
struct GridInfo {
    static constexpr int kWords = 63;
    GridInfo();
    std::int32_t intWord(int index) const;
    float realWord(int index) const;
    void setIntWord(int index, std::int32_t value);
    void setRealWord(int index, float value);
    std::array<std::uint32_t, kWords> words{};
};

} // namespace tal
