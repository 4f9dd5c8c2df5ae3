// Error-code encoding and decoding, the number format and the message builders.
#include "libHydro/HydroFrame.h"

#include <gtest/gtest.h>

#include <string>

using namespace hydro;

TEST(ErrorCode, EncodesAndDecodesRoundTrip) {
    // Expected codes worked by hand: routine * 512 + message * 8 + severity.
    struct Case {
        int32_t routine, message, severity, expected;
    } cases[] = {
        {7, 11, 4, 3676},   // 3584 + 88 + 4
        {14, 1, 2, 7178},   // 7168 + 8 + 2
        {25, 0, 4, 0},      // message 0 is success whatever else
        {32, 70, 9, 16895}, // out-of-range parts saturate: 16384 + 504 + 7
        {38, -3, -1, 19967}, // 19456 + 504 + 7
        {1, 63, 7, 1023},   // the largest message and severity fill the low nine bits
    };
    for (const Case& c : cases) {
        int32_t code = -1;
        EncodeErrorCode(c.routine, c.message, c.severity, code);
        EXPECT_EQ(code, c.expected) << c.routine << "/" << c.message;
    }

    // Every routine, message and severity in range comes back whole from its code.
    for (int32_t routine = 1; routine <= routine::Count; ++routine)
        for (int32_t message = 1; message <= 63; ++message)
            for (int32_t severity : {0, kWarning, kError, 7}) {
                MessageBuffer name(33);
                int32_t m = -1, s = -1;
                DecodeErrorCode(encodeErrorCode(routine, message, severity), name, m, s);
                ASSERT_EQ(m, message);
                ASSERT_EQ(s, severity);
                ASSERT_EQ(name.str(), routineName(routine));
            }

    MessageBuffer name(33);
    int32_t message = 0, severity = 0;
    DecodeErrorCode(4658, name, message, severity); // 9 * 512 + 6 * 8 + 2
    EXPECT_EQ(name.str(), "UnitgraphSnyder");
    EXPECT_EQ(message, 6);
    EXPECT_EQ(severity, kWarning);
}

TEST(ErrorCode, DecodesUnknownRoutinesAndCutsNames) {
    for (int32_t index : {0, routine::Count + 1, 500}) {
        MessageBuffer name(33);
        int32_t message = 0, severity = 0;
        DecodeErrorCode(encodeErrorCode(index, 1, 4), name, message, severity);
        EXPECT_EQ(name.str(), "Unknown Subroutine") << index;
    }
    // A short field gets the name cut; the stub replaces a negative length by 0.
    char small[6];
    int32_t code = encodeErrorCode(routine::RouteMuskingumCunge8Point, 2, 4), message = 0,
            severity = 0;
    decodeerrorcode_(&code, small, &message, &severity, 6);
    EXPECT_EQ(std::string(small, 6), "RouteM");
    decodeerrorcode_(&code, nullptr, &message, &severity, -5);
    EXPECT_EQ(message, 2);
    EXPECT_EQ(severity, 4);
}

TEST(NumberFormat, FollowsTheMessageFormat) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0.0"},          {-0.0, "0.0"},          {2.5, "2.5"},
        {0.5, "0.5"},          {100.0, "100."},        {0.001234, "0.001234"},
        {1234.5, "1235."},     {12345678.4, "12345678."}, {1.0e10, "1.0000E+10"},
        {123456789.0, "1.2346E+08"}, {-3.5e-5, "-3.5000E-05"}, {9.99999999996, "10."},
        {-1.0e38, "-1.0000E+38"}, {-12.25, "-12.25"},   {0.0001, "1.0000E-04"},
        {0.0625, "0.0625"},    {99999.5, "100000."},    {123455000.0, "1.2346E+08"},
        {9.99996e20, "1.0000E+21"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDouble(c.value), c.text) << c.value;
}

TEST(MessageBuilders, GrowMessagesInPlace) {
    MessageBuffer buffer;
    TextField field = buffer;
    AppendDoubleToString("Invalid Muskingum parameters: K = ", 0.0, ", x = ", field);
    AppendDoubleToString(field.view(), 0.25, ", Number of reaches = ", field);
    AppendIntegerToString(field.view(), -3, " ", field);
    EXPECT_EQ(buffer.str(), "Invalid Muskingum parameters: K = 0.0, x = 0.25, Number of reaches = -3");

    AppendLineToString("Suction or conductivity is zero", " or negative:", field);
    EXPECT_EQ(buffer.str(), "Suction or conductivity is zero\n or negative:");

    PrependLineToMessage("Error in Storage-Outflow interpolation.   ", "   above table  ", field);
    EXPECT_EQ(buffer.str(), "Error in Storage-Outflow interpolation.\nabove table");
}

TEST(MessageBuilders, NeverWritePastTheField) {
    // A 10-character field inside a larger guarded buffer.
    std::string guarded(16, '#');
    TextField field(&guarded[3], 10);

    AppendDoubleToString("ABCDEFGHIJ", 5.0, "xyz", field); // prefix fills the field
    EXPECT_EQ(guarded, "###ABCDEFGHIJ###");
    AppendDoubleToString("ABCDEFGH", 5.0, " hr", field); // number fills it, no room for the suffix
    EXPECT_EQ(guarded, "###ABCDEFGH 5###");
    AppendDoubleToString("ABCDEF", 123.25, "!", field); // number cut at the end
    EXPECT_EQ(guarded, "###ABCDEF 123###");
    AppendDoubleToString("ABCDEFGHI", 7.0, "!", field); // no room for a blank and the number
    EXPECT_EQ(guarded, "###ABCDEFGHI!###");
    AppendLineToString("ABCDEFGHI", "next", field);
    EXPECT_EQ(guarded, "###ABCDEFGHI\n###");
    PrependLineToMessage("first line", "second", field);
    EXPECT_EQ(guarded, "###first line###");
}

TEST(Undefined, IsTheModelsMissingValue) {
    EXPECT_EQ(undefinedDbl(), -1.0e38);
    EXPECT_TRUE(isUndefinedDbl(-1.0e38));
    EXPECT_FALSE(isUndefinedDbl(1.0e38));
    EXPECT_FALSE(isUndefinedValue(-0.99999e38));
    EXPECT_EQ(UNDEFINEDINT(), INT32_MIN);
    EXPECT_EQ(f32(3.6f), 3.5999999046325684);
}
