// Tests of block compression: exact byte layouts, round trips, refusals and bounds.
#include "QorLib42/DC/Compress.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace qor::dc;

namespace {

// Bytes of a word array as the format defines them: low byte of each word value first.
std::vector<int> bytesOf(const std::vector<std::int32_t> &words, std::size_t count) {
    std::vector<int> bytes;
    for (std::size_t w = 0; w < count; ++w)
        for (int k = 0; k < 4; ++k)
            bytes.push_back(
                static_cast<int>((static_cast<std::uint32_t>(words[w]) >> (8 * k)) & 0xFFu));
    return bytes;
}

// Words from format bytes, built from values so the test holds on any host.
std::vector<std::int32_t> wordsOf(const std::vector<int> &bytes) {
    std::vector<std::int32_t> words((bytes.size() + 3) / 4, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto w = static_cast<std::uint32_t>(words[i / 4]);
        w |= static_cast<std::uint32_t>(bytes[i] & 0xFF) << (8 * (i % 4));
        words[i / 4] = static_cast<std::int32_t>(w);
    }
    return words;
}

std::uint32_t bitsOf(float x) {
    return std::bit_cast<std::uint32_t>(x);
}

struct Compressed {
    std::int32_t status = 0;
    float base = 0.0f;
    std::vector<std::int32_t> data;
    std::vector<std::int32_t> header;
};

Compressed compress(const std::vector<float> &values, std::int32_t scheme,
                    std::int32_t precision = 0, float base = 0.0f, std::int32_t baseGiven = 0,
                    std::int32_t size = 0, std::int32_t dataCapacity = 6000,
                    std::int32_t headerCapacity = 300) {
    Compressed c;
    c.base = base;
    c.data.assign(static_cast<std::size_t>(dataCapacity), 0);
    c.header.assign(static_cast<std::size_t>(headerCapacity), 0);
    DeltaCoding delta{precision, base, baseGiven, size};
    WordArea data{c.data.data(), dataCapacity}, header{c.header.data(), headerCapacity};
    DCREAL(values.data(), static_cast<std::int32_t>(values.size()), scheme, delta, data, header,
           c.status);
    c.base = delta.base;
    c.data.resize(static_cast<std::size_t>(data.used));
    c.header.resize(static_cast<std::size_t>(header.used));
    return c;
}

struct Restored {
    std::int32_t status = 0;
    std::int32_t count = 0;
    std::vector<float> values;
};

Restored restore(std::vector<std::int32_t> data, const std::vector<std::int32_t> &header,
                 std::int32_t capacity = 6000, std::int32_t first = 1) {
    Restored r;
    const auto words = static_cast<std::int32_t>(data.size());
    data.resize(6000, 0); // room to restore stored values in place
    r.values.assign(static_cast<std::size_t>(capacity), 0.0f);
    DUREAL(r.values.data(), capacity, first,
           {data.data(), words, 6000, header.data(), static_cast<std::int32_t>(header.size())},
           r.count, r.status);
    if (r.status == 0)
        r.values.resize(static_cast<std::size_t>(r.count - first + 1));
    return r;
}

} // namespace

TEST(CompressLayout, RepeatFlagsByteForByte) {
    const Compressed c = compress({5.0f, 5.0f, 5.0f, 7.0f}, 1);
    ASSERT_EQ(c.status, 0);
    ASSERT_EQ(c.data.size(), 2u);
    EXPECT_EQ(static_cast<std::uint32_t>(c.data[0]), bitsOf(5.0f));
    EXPECT_EQ(static_cast<std::uint32_t>(c.data[1]), bitsOf(7.0f));
    ASSERT_EQ(c.header.size(), 10u);
    const std::vector<int> expected = {
        67, 16, 8,  1,           // C section, scheme 1
        4,  0,  0,  0,           // 4 values
        68, 16, 13, 0, 10, 0, 4, // D section: size as passed, exponent 0 + 10, no base
        0,  0,  0,  0, 0,  0,    // base 0, two unused bytes
        83, 16, 4,  0,           // S section
        82, 16, 12, 4, 0,  0, 0, // R section: length 12, 4 flags in the last word
        6,  0,  0,  0,           // flags 0, 1, 1, 0
        0,  69, 0,  0};          // spare byte, E
    EXPECT_EQ(bytesOf(c.header, 10), expected);

    const Restored r = restore(c.data, c.header);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.values, (std::vector<float>{5.0f, 5.0f, 5.0f, 7.0f}));
}

TEST(CompressLayout, DeltasByteForByte) {
    const Compressed c = compress({10.00f, 10.25f, -901.0f}, 2, -2);
    ASSERT_EQ(c.status, 0);
    EXPECT_EQ(c.base, 10.0f);
    ASSERT_EQ(c.data.size(), 1u);
    EXPECT_EQ(bytesOf(c.data, 1), (std::vector<int>{0, 25, 255, 0}));
    ASSERT_EQ(c.header.size(), 9u);
    const std::uint32_t b = bitsOf(10.0f);
    const std::vector<int> expected = {67,
                                       16,
                                       8,
                                       2,
                                       3,
                                       0,
                                       0,
                                       0,
                                       68,
                                       16,
                                       13,
                                       1,
                                       8,
                                       0,
                                       4,
                                       static_cast<int>(b & 0xFF),
                                       static_cast<int>((b >> 8) & 0xFF),
                                       static_cast<int>((b >> 16) & 0xFF),
                                       static_cast<int>(b >> 24),
                                       0,
                                       0,
                                       83,
                                       16,
                                       4,
                                       0,
                                       82,
                                       16,
                                       7,
                                       0,
                                       0,
                                       0,
                                       0,
                                       69,
                                       0,
                                       0,
                                       0};
    EXPECT_EQ(bytesOf(c.header, 9), expected);

    const Restored r = restore(c.data, c.header);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.values, (std::vector<float>{10.0f, 10.25f, -901.0f}));
}

TEST(CompressLayout, SignificantDigitCodes) {
    struct Case {
        float x;
        std::int32_t code;
        float decoded;
    };
    const std::vector<Case> cases = {
        {1234.5f, 16 * 1024 + 123, 1230.0f},
        {-0.05f, (12 + 32) * 1024 + 50, -0.05f},
        {0.0f, 1001, 0.0f},
        {-0.0f, 1001, 0.0f},
        {1.0e20f, 1004, 1.0e38f},
        {-1.0e20f, 1005, -1.0e38f},
        {1.0e-13f, 1002, 1.0e-38f},
        {-1.0e-13f, 1003, -1.0e-38f},
        {999.6f, 16 * 1024 + 100, 1000.0f}, // 1000 becomes 100 one decade up
        {0.5f, 13 * 1024 + 50, 0.5f},       // below 1 only two digits survive
        {-901.0f, (15 + 32) * 1024 + 901, -901.0f},
        {std::numeric_limits<float>::infinity(), 1004, 1.0e38f},
        // A negative magnitude rounding up to the top decade has no 16-bit code.
        {-9.9999e18f, 1005, -1.0e38f},
        {9.9999e18f, 32 * 1024 + 100, 1.0e19f},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(R2SD3(c.x), c.code) << c.x;
        EXPECT_FLOAT_EQ(SD32R(c.code), c.decoded) << c.x;
    }
    // Codes that no real produces.
    for (std::int32_t bad : {0, 1000, 1006, 1023, 65536})
        EXPECT_EQ(SD32R(bad), qor::KST_MISSING) << bad;
}

TEST(CompressRoundTrip, EverySchemeWithMissingValues) {
    const float M = qor::KST_MISSING;
    const std::vector<std::vector<float>> blocks = {
        {1.5f, 1.5f, 2.25f, M, M, 3.0f, 3.0f, -901.0f, 0.0f, 4.75f},
        {M, M, M, M},
        {M, 12.0f, 12.0f, 12.0f, M, -3.5f},
        {-5.0f, -4.99f, 0.01f, 100.0f, 600.0f},
        {42.0f},
    };
    // 33 values: the bit map spills into a second word.
    std::vector<float> longBlock;
    for (int i = 0; i < 33; ++i)
        longBlock.push_back(i % 3 == 0 ? M : static_cast<float>(i / 2));
    std::vector<std::vector<float>> all = blocks;
    all.push_back(longBlock);

    for (std::int32_t scheme = 1; scheme <= 5; ++scheme) {
        for (const auto &block : all) {
            const Compressed c = compress(block, scheme, -2);
            ASSERT_EQ(c.status, 0) << "scheme " << scheme;
            const Restored r = restore(c.data, c.header);
            ASSERT_EQ(r.status, 0) << "scheme " << scheme;
            ASSERT_EQ(r.values.size(), block.size());
            for (std::size_t i = 0; i < block.size(); ++i) {
                const float want = block[i];
                const float got = r.values[i];
                if (scheme == 1) {
                    EXPECT_EQ(got, want);
                } else if ((scheme & 2) != 0) {
                    if (want == M)
                        EXPECT_EQ(got, M);
                    else
                        EXPECT_NEAR(got, want, 0.005f) << "scheme " << scheme << " at " << i;
                } else {
                    EXPECT_NEAR(got, want, std::fabs(want) * 0.005f + 1e-6f)
                        << "scheme " << scheme << " at " << i;
                }
            }
        }
    }
}

TEST(CompressRoundTrip, DeltaSizesAndSecondMarker) {
    // 2-byte codes when the scaled range needs them, or when asked for.
    Compressed wide = compress({0.0f, 300.0f, -902.0f}, 2, 0);
    ASSERT_EQ(wide.status, 0);
    EXPECT_EQ(bytesOf(wide.header, 9)[11], 2);
    EXPECT_EQ(bytesOf(wide.data, 2), (std::vector<int>{0, 0, 44, 1, 255, 255, 0, 0}));
    Restored r = restore(wide.data, wide.header);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.values, (std::vector<float>{0.0f, 300.0f, qor::KST_MISSING}));

    Compressed asked = compress({1.0f, 2.0f}, 2, 0, 0.0f, 0, 2);
    ASSERT_EQ(asked.status, 0);
    EXPECT_EQ(bytesOf(asked.header, 9)[11], 2);
    EXPECT_EQ(compress({1.0f}, 2, 0, 0.0f, 0, 3).status, -1107);

    // Positive exponent: steps of 100.
    Compressed coarse = compress({1234.0f, 1250.0f}, 2, 2);
    ASSERT_EQ(coarse.status, 0);
    r = restore(coarse.data, coarse.header);
    EXPECT_EQ(r.values, (std::vector<float>{1200.0f, 1300.0f}));
}

// Codes of one, two and four bytes from the first byte, laid into words by value (low byte
// first): each is the code scaled by the precision plus the base, all ones is missing. Lengths
// that are not a multiple of any batch size, both signs of precision.
TEST(CompressRoundTrip, WholeByteCodesDecodeToScaledValues) {
    for (const std::int32_t size : {1, 2, 4}) {
        for (const std::int32_t precision : {-2, 1}) {
            SCOPED_TRACE(testing::Message() << "size " << size << " precision " << precision);
            const std::int32_t count = 37;
            const std::uint64_t mark = size == 4 ? 0xFFFFFFFFull : (1ull << (8 * size)) - 1;
            std::vector<std::uint64_t> codes(count);
            for (std::int32_t i = 0; i < count; ++i)
                codes[static_cast<std::size_t>(i)] =
                    i % 11 == 5 ? mark : (static_cast<std::uint64_t>(i) * 977u + 3u) % mark;
            std::vector<std::int32_t> words((count * size + 3) / 4, 0);
            for (std::int32_t i = 0; i < count; ++i)
                for (std::int32_t k = 0; k < size; ++k) {
                    const std::int64_t byte = static_cast<std::int64_t>(i) * size + k;
                    const auto b = static_cast<std::uint32_t>(
                        (codes[static_cast<std::size_t>(i)] >> (8 * k)) & 0xFFu);
                    words[static_cast<std::size_t>(byte / 4)] = static_cast<std::int32_t>(
                        static_cast<std::uint32_t>(words[static_cast<std::size_t>(byte / 4)]) |
                        (b << (8 * (byte % 4))));
                }
            const float base = -12.5f;
            std::vector<float> values(count, 0.0f);
            std::int32_t status = -1;
            DUDLTR(values.data(), count, {precision, base, 0, size}, words.data(),
                   static_cast<std::int32_t>(words.size()), 1, status);
            ASSERT_EQ(status, 0);
            for (std::int32_t i = 0; i < count; ++i) {
                const std::uint64_t c = codes[static_cast<std::size_t>(i)];
                const double scaled = precision <= 0 ? static_cast<double>(c) / 100.0
                                                     : static_cast<double>(c) * 10.0;
                const float expected =
                    c == mark ? qor::KST_MISSING : static_cast<float>(scaled + static_cast<double>(base));
                EXPECT_EQ(std::bit_cast<std::uint32_t>(values[static_cast<std::size_t>(i)]),
                          std::bit_cast<std::uint32_t>(expected))
                    << "value " << i;
            }
        }
    }
}

TEST(CompressRefusals, StatusCodes) {
    struct Case {
        std::vector<float> values;
        std::int32_t scheme, precision;
        float base;
        std::int32_t baseGiven;
        std::int32_t status;
    };
    const std::vector<Case> cases = {
        {{1.0f}, 0, 0, 0.0f, 0, -1303},
        {{1.0f}, 6, 0, 0.0f, 0, -1303},
        {{1.0f}, 8, 0, 0.0f, 0, -1303},
        {{0.0f, 700.0f}, 2, -2, 0.0f, 0, -1104}, // scaled range 70000
        {{2.0e12f}, 2, 0, 0.0f, 0, -1108},
        {{-2.0e12f}, 3, 0, 0.0f, 0, -1108},
        {{std::numeric_limits<float>::quiet_NaN()}, 2, 0, 0.0f, 0, -1108},
        {{std::numeric_limits<float>::quiet_NaN()}, 4, 0, 0.0f, 0, -1504},
        {{1.0f}, 2, 7, 0.0f, 0, -1103},
        // A given base above a value would need a negative code.
        {{5.0f, 10.0f}, 2, 0, 6.0f, 1, DC_VALUE_BELOW_BASE},
        // Scaled range 65534.6 rounds to the all-ones code, which means "missing".
        {{0.0f, 6553.46f}, 2, -1, 0.0f, 0, -1104},
    };
    for (const Case &c : cases) {
        const Compressed r = compress(c.values, c.scheme, c.precision, c.base, c.baseGiven);
        EXPECT_EQ(r.status, c.status) << "scheme " << c.scheme << " first " << c.values[0];
    }
    EXPECT_EQ(compress({}, 1).status, -1301);
    EXPECT_EQ(compress({1.0f}, 1, 0, 0.0f, 0, 0, 0).status, -1302);
}

TEST(CompressRefusals, LargestRealCodeStaysBelowTheMissingMark) {
    // Just below the rounding point the largest code is 65534 and still reads back as a value.
    const Compressed c = compress({0.0f, 6553.44f, qor::KST_MISSING}, 2, -1);
    ASSERT_EQ(c.status, 0);
    const Restored r = restore(c.data, c.header);
    ASSERT_EQ(r.status, 0);
    EXPECT_NEAR(r.values[1], 6553.4f, 1e-3f);
    EXPECT_EQ(r.values[2], qor::KST_MISSING);
}

TEST(CompressRoundTrip, GivenBaseOffThePrecisionGrid) {
    // The codes are taken from the base rounded to the precision; reading must use the same.
    const Compressed c = compress({10.25f, 11.0f}, 2, -2, 10.003f, 1);
    ASSERT_EQ(c.status, 0);
    EXPECT_EQ(c.base, 10.003f); // the caller's base is kept as given
    const Restored r = restore(c.data, c.header);
    ASSERT_EQ(r.status, 0);
    EXPECT_FLOAT_EQ(r.values[0], 10.25f);
    EXPECT_FLOAT_EQ(r.values[1], 11.0f);
}

TEST(CompressBounds, CapacitiesAreChecked) {
    std::vector<float> values(64);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i);
    // Output too small for the stored values, and a header too small for the bit map.
    EXPECT_EQ(compress(values, 1, 0, 0.0f, 0, 0, 10).status, -1402);
    EXPECT_EQ(compress(values, 2, 0, 0.0f, 0, 0, 10).status, -1101);
    EXPECT_EQ(compress(values, 4, 0, 0.0f, 0, 0, 10).status, -1503);
    EXPECT_EQ(compress(values, 1, 0, 0.0f, 0, 0, 6000, 10).status, DC_HEADER_CAPACITY);
    EXPECT_EQ(compress(values, 2, 0, 0.0f, 0, 0, 6000, 8).status, DC_HEADER_CAPACITY);

    // A block larger than the caller's values array is refused, and nothing past it is written.
    const Compressed c = compress(values, 3, 0);
    ASSERT_EQ(c.status, 0);
    std::vector<float> guarded(40, 123.0f);
    std::vector<std::int32_t> data = c.data;
    data.resize(100, 0);
    std::int32_t count = 0, status = 0;
    const CompressedBlock roomy{data.data(), static_cast<std::int32_t>(c.data.size()), 100,
                                c.header.data(), static_cast<std::int32_t>(c.header.size())};
    DUREAL(guarded.data(), 32, 1, roomy, count, status);
    EXPECT_EQ(status, -2102);
    EXPECT_EQ(count, 64);
    for (float g : guarded)
        EXPECT_EQ(g, 123.0f);

    // Stored values restored in place need room in the compressed array.
    CompressedBlock tight = roomy;
    tight.capacity = tight.wordCount;
    DUREAL(guarded.data(), 0, 1, tight, count, status);
    EXPECT_EQ(status, -2102);
    std::vector<float> room(64);
    DUREAL(room.data(), 64, 1, tight, count, status);
    EXPECT_EQ(status, -2103);
}

TEST(CompressBounds, TruncatedOrDamagedInputIsRefused) {
    std::vector<float> values(40);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i % 5);
    for (std::int32_t scheme = 1; scheme <= 5; ++scheme) {
        const Compressed c = compress(values, scheme, 0);
        ASSERT_EQ(c.status, 0);
        // Compressed words cut short: the codes would be read past the end.
        std::vector<std::int32_t> shortData(c.data.begin(), c.data.end() - 1);
        EXPECT_NE(restore(shortData, c.header).status, 0) << "scheme " << scheme;
        // Header cut short.
        std::vector<std::int32_t> shortHeader(c.header.begin(), c.header.end() - 1);
        EXPECT_NE(restore(c.data, shortHeader).status, 0) << "scheme " << scheme;
    }

    const Compressed c = compress({1.0f, 2.0f}, 2, 0);
    std::vector<int> bytes = bytesOf(c.header, 9);
    struct Damage {
        int byte, value;
        std::int32_t status;
    };
    const std::vector<Damage> damages = {
        {2, 17, -1602},  // format byte
        {9, 'X', -1603}, // D section letter
        {33, 0, -1603},  // no end letter
        {4, 6, -1701},   // scheme out of range
        {5, 0, -1703},   // no values
    };
    for (const Damage &d : damages) {
        std::vector<int> broken = bytes;
        broken[static_cast<std::size_t>(d.byte - 1)] = d.value;
        EXPECT_EQ(restore(c.data, wordsOf(broken)).status, d.status) << "byte " << d.byte;
    }
    // More values claimed than the codes hold.
    std::vector<int> more = bytes;
    more[4] = 200;
    EXPECT_EQ(restore(c.data, wordsOf(more)).status, -2005);
    EXPECT_EQ(restore(c.data, c.header, 6000, 0).status, -2101);
}

TEST(CompressByteOrder, BlockFromAFileOfTheOtherByteOrder) {
    const std::vector<float> values = {1.0f, 1.0f, 2.5f, qor::KST_MISSING, 7.25f, 7.25f, -3.0f};
    for (std::int32_t scheme = 1; scheme <= 5; ++scheme) {
        const Compressed c = compress(values, scheme, -2);
        ASSERT_EQ(c.status, 0);
        // A machine of the other byte order stores every word with its bytes reversed; the
        // record reader reverses them back before the words reach the decoder.
        auto throughForeignFile = [](const std::vector<std::int32_t> &words) {
            std::vector<unsigned char> file;
            for (std::int32_t w : words) {
                const auto u = static_cast<std::uint32_t>(w);
                const bool hostLittle = std::endian::native == std::endian::little;
                for (int k = 0; k < 4; ++k) // the other order than this host's
                    file.push_back(
                        static_cast<unsigned char>(u >> (hostLittle ? 24 - 8 * k : 8 * k)));
            }
            std::vector<std::int32_t> read(words.size());
            for (std::size_t i = 0; i < read.size(); ++i) {
                std::uint32_t raw;
                std::memcpy(&raw, &file[4 * i], 4);
                const std::uint32_t swapped =
                    (raw >> 24) | ((raw >> 8) & 0xFF00u) | ((raw << 8) & 0xFF0000u) | (raw << 24);
                read[i] = static_cast<std::int32_t>(swapped);
            }
            return read;
        };
        const Restored direct = restore(c.data, c.header);
        const Restored foreign = restore(throughForeignFile(c.data), throughForeignFile(c.header));
        ASSERT_EQ(foreign.status, 0) << "scheme " << scheme;
        EXPECT_EQ(foreign.values, direct.values) << "scheme " << scheme;
    }

    // The format's own bytes, laid into words by value, decode the same on any host.
    const std::vector<int> header = {67, 16, 8, 2,  3,  0, 0, 0,  68, 16, 13, 1, 8, 0, 4,  0, 0, 32,
                                     65, 0,  0, 83, 16, 4, 0, 82, 16, 7,  0,  0, 0, 0, 69, 0, 0, 0};
    const Restored r = restore(wordsOf({0, 25, 255, 0}), wordsOf(header));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.values, (std::vector<float>{10.0f, 10.25f, qor::KST_MISSING}));
}

TEST(CompressInPlace, MethodRoutinesShareOneArray) {
    // Deltas decoded back into the array that holds the codes.
    const std::vector<float> values = {3.0f, 4.5f, qor::KST_MISSING, 100.0f, 3.5f};
    std::vector<std::int32_t> buffer(values.size(), 0);
    DeltaCoding delta{.precision = -1};
    WordArea area{buffer.data(), 5};
    std::int32_t status = 0;
    DCDLTR(values.data(), 5, delta, area, 1, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(delta.size, 2);
    DUDLTR(reinterpret_cast<float *>(buffer.data()), 5, delta, buffer.data(), area.used, 1, status);
    ASSERT_EQ(status, 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        float got;
        std::memcpy(&got, &buffer[i], 4);
        EXPECT_FLOAT_EQ(got, values[i]);
    }

    // Significant digits, likewise.
    std::vector<std::int32_t> sd(values.size(), 0);
    std::int32_t words = 0;
    DCSD3R(values.data(), 5, sd.data(), words, 5, 1, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(words, 3);
    DUSD3R(reinterpret_cast<float *>(sd.data()), 5, sd.data(), words, 1, status);
    ASSERT_EQ(status, 0);
    float third;
    std::memcpy(&third, &sd[2], 4);
    EXPECT_EQ(third, -901.0f);

    // Repeat expansion whose stored values sit at the front of the values array.
    std::vector<std::int32_t> bitmap(1, 0);
    std::vector<std::int32_t> stored(values.size(), 0);
    const std::vector<float> repeats = {2.0f, 2.0f, 9.0f, 9.0f, 9.0f};
    std::int32_t kept = 0;
    DCREPT(repeats.data(), 5, stored.data(), 5, bitmap.data(), 1, kept, status);
    ASSERT_EQ(kept, 2);
    DUREPT(reinterpret_cast<float *>(stored.data()), 5, stored.data(), kept, bitmap.data(), 1,
           status);
    ASSERT_EQ(status, 0);
    for (std::size_t i = 0; i < repeats.size(); ++i) {
        float got;
        std::memcpy(&got, &stored[i], 4);
        EXPECT_EQ(got, repeats[i]);
    }
    // A bit map that asks for more stored values than there are.
    std::vector<std::int32_t> zeros(1, 0);
    std::vector<float> out(5);
    DUREPT(out.data(), 5, stored.data(), 2, zeros.data(), 1, status);
    EXPECT_EQ(status, -2205);
}

TEST(CompressRoundTrip, FirstValueSkipsTheStartOfTheBlock) {
    const Compressed c = compress({1.0f, 2.0f, 2.0f, 4.0f}, 3, 0);
    ASSERT_EQ(c.status, 0);
    const Restored r = restore(c.data, c.header, 6000, 3);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.count, 4);
    EXPECT_EQ(r.values, (std::vector<float>{2.0f, 4.0f}));
}

TEST(CompressRoundTrip, HalvesRoundAwayFromZeroAndRunsKeepTheirCodes) {
    const float M = qor::KST_MISSING;
    // Precision 0: halves go away from zero, so the base is -3 and the codes follow from it;
    // runs of equal values and a missing value inside a run keep their own codes.
    const Compressed c =
        compress({-2.5f, -1.5f, -0.5f, 0.5f, 1.5f, 2.5f, 2.5f, 2.5f, M, 2.5f, 0.25f}, 2, 0);
    ASSERT_EQ(c.status, 0);
    EXPECT_EQ(c.base, -3.0f);
    EXPECT_EQ(bytesOf(c.data, 3), (std::vector<int>{0, 1, 2, 4, 5, 6, 6, 6, 255, 6, 3, 0}));
    const Restored r = restore(c.data, c.header);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.values, (std::vector<float>{-3.0f, -2.0f, -1.0f, 1.0f, 2.0f, 3.0f, 3.0f, 3.0f, M,
                                            3.0f, 0.0f}));

    // Exact halves after scaling (0.25 * 10 = 2.5) round away from zero as well.
    const Compressed tenths = compress({0.25f, 0.75f, -0.25f, -0.25f}, 2, -1);
    ASSERT_EQ(tenths.status, 0);
    const Restored t = restore(tenths.data, tenths.header);
    ASSERT_EQ(t.status, 0);
    const std::vector<float> want = {0.3f, 0.8f, -0.3f, -0.3f};
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(t.values[i], want[i], 1e-6f) << "at " << i;

    // A smallest value that rounds to zero from below gives the base -0, sign and all.
    const Compressed negativeZero = compress({-0.3f, 1.0f}, 2, 0);
    ASSERT_EQ(negativeZero.status, 0);
    EXPECT_EQ(bitsOf(negativeZero.base), bitsOf(-0.0f));
    EXPECT_EQ(bytesOf(negativeZero.header, 5)[15], 0);
    EXPECT_EQ(bytesOf(negativeZero.header, 5)[18], 0x80);
}
