// Numbers to text and back, and the rounding every conversion to an
// integer uses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "console/conversions.h"

namespace {

// These tests feed tables of edge values to three conversions and compare the results.
// nearestInteger sends a half to the even neighbour, so 38.5 gives 38 and 39.5 gives 40, holds
// results within -32768 to 32767 and turns NaN into 0. The text tests rely on it too, to bring an
// infinite value back into range.
TEST(NearestInteger, RoundsHalvesToEvenAndSaturatesOutside16Bits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double x;
        int expected;
    } cases[] = {
        {39.5, 40},     {38.5, 38},      {37.5, 38},      {36.5, 36},      {-2.5, -2},        {-3.5, -4},
        {0.5, 0},       {1.5, 2},        {2.4999, 2},     {2.5001, 3},     {-0.4, 0},         {-7.6, -8},
        {32767, 32767}, {32767.4, 32767}, {32767.5, 32767}, {-32768, -32768}, {-32768.5, -32768}, {-32769, -32768},
        {1e9, 32767},   {-1e9, -32768},  {inf, 32767},    {-inf, -32768},  {nan, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(nearestInteger(c.x), c.expected) << c.x;
}

TEST(TextValue, ReadsHexOctalAndDecimalNumbers) {
    // Blanks, tabs and line ends are skipped even between digits, and reading stops at the first
    // character that cannot continue the number, so "&o78" gives 7. A bare & means octal, D works
    // like E, and an exponent without digits is ignored.
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"&H41", 65},     {"&hff", 255},  {"&O101", 65}, {"&101", 65},    {"&o78", 7},
        {"&HG", 0},       {"&", 0},       {"65", 65},    {" 6 5", 65},    {"\t\n 65", 65},
        {"65A", 65},      {"A", 0},       {"", 0},       {"-3", -3},      {"+4", 4},
        {"- 3", -3},      {"1.5E2", 150}, {"1D1", 10},   {"2e-1", 0.2},   {"1.5 E 2", 150},
        {".5", 0.5},      {"5.", 5},      {"5E", 5},     {"5E+", 5},      {"1.2.3", 1.2},
        {"65%", 65},      {"E5", 0},      {"-", 0},      {"1\r\n2", 12},  {"0x10", 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(textValue(c.text), c.expected) << '"' << c.text << '"';
}

TEST(TextValue, HugeExponentsDoNotCrash) {
    // Overflow gives infinity and underflow gives zero.
    EXPECT_TRUE(std::isinf(textValue("1E999")));
    EXPECT_LT(textValue("-1E999"), 0);
    EXPECT_EQ(textValue("1E-999"), 0);
    EXPECT_EQ(nearestInteger(textValue("1E999")), 32767);
}

TEST(NumberText, PutsABlankOrAMinusBeforeTheDigits) {
    EXPECT_EQ(numberText(5), " 5");
    EXPECT_EQ(numberText(0), " 0");
    EXPECT_EQ(numberText(-3), "-3");
    EXPECT_EQ(numberText(32767), " 32767");
    EXPECT_EQ(numberText(-32768), "-32768");
}

}  // namespace
