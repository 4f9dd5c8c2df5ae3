// The summary printer's text work: placeholders, column markers, tagged items, line counts and
// the screen-to-printer font size.
#include "tal/results/SummaryPrinter.h"

#include <gtest/gtest.h>

namespace {

using tal::SummaryPrinter;
using tal::SummaryValues;

TEST(SummaryPrinter, PlaceholdersTakeTheirValuesEverywhere) {
    SummaryValues values;
    values.texts = {{"RunName", "Storm Run"}, {"Loop", "%Loop% again"}};
    std::string out;
    ASSERT_TRUE(SummaryPrinter::substituteValues("%RunName% and %RunName%; %Missing%", "",
                                                 &values, 3, out));
    EXPECT_EQ(out, "Storm Run and Storm Run; %Missing%");
    // A value holding its own placeholder is put in once, not without end.
    ASSERT_TRUE(SummaryPrinter::substituteValues("[%Loop%]", "", &values, 3, out));
    EXPECT_EQ(out, "[%Loop% again]");
}

TEST(SummaryPrinter, ColumnMarkersAlignWhatFollowsThem) {
    SummaryValues values;
    values.texts = {{"Peak", "1543.7"}, {"Volume", "3743.3"}};
    std::string out;
    ASSERT_TRUE(SummaryPrinter::substituteValues("Peak:%#%%Peak%\nTotal Volume:%#%%Volume%", "",
                                                 &values, 3, out));
    // The numbers start three blanks after the longer label.
    EXPECT_EQ(out, "Peak:" + std::string(8 + 3, ' ') + "1543.7\nTotal Volume:   3743.3");
}

TEST(SummaryPrinter, TaggedItemsNeedTheirEntry) {
    SummaryValues values;
    std::string out;
    EXPECT_FALSE(SummaryPrinter::substituteValues("text", "", nullptr, 3, out));
    EXPECT_FALSE(SummaryPrinter::substituteValues("Gage %Gage%", "ObservedHydrographContainer",
                                                  &values, 3, out));
    values.texts["ObservedHydrographContainer"] = "";
    values.texts["Gage"] = "Cedar Gage";
    ASSERT_TRUE(SummaryPrinter::substituteValues("Gage %Gage%", "ObservedHydrographContainer",
                                                 &values, 3, out));
    EXPECT_EQ(out, "Gage Cedar Gage");
}

TEST(SummaryPrinter, LineCountsAndPrinterPoints) {
    EXPECT_EQ(tal::countTextLines(""), 1);
    EXPECT_EQ(tal::countTextLines("Peak\n(CFS)"), 2);
    EXPECT_EQ(tal::countTextLines("a\r\n\nb\n"), 2);
    // 14 pixels at 96 dots per inch are 10.5 points: 10; 15 pixels are 11.25: 11.
    EXPECT_EQ(tal::printerPoints(14, 96), 10);
    EXPECT_EQ(tal::printerPoints(15, 96), 11);
    EXPECT_EQ(tal::printerPoints(13, 96), 10); // 9.75
}

} // namespace
