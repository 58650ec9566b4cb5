// How PC attributes look on terminals with 256, 16, 8 and no colours: the
// three attributes the editor uses keep the terminal's own colours, the
// others are translated from the PC's colour order to curses'.
#include <gtest/gtest.h>

#include "console/terminfo.h"

namespace {

struct StyleCase {
    int attribute;
    int colours;
    TerminalStyle style;
};

// Curses colour numbers, and the terminal's own default colour.
constexpr int BLACK = 0, RED = 1, GREEN = 2, YELLOW = 3, BLUE = 4, MAGENTA = 5, CYAN = 6, WHITE = 7;
constexpr int DEFAULT = -1;

const StyleCase STYLE_CASES[] = {
    // Normal, highlighted and bright text in the terminal's default colours.
    {0x07, 256, {DEFAULT, DEFAULT, false, false, false}},
    {0x70, 256, {DEFAULT, DEFAULT, false, true, false}},
    {0x0f, 256, {DEFAULT, DEFAULT, true, false, false}},
    {0x0f, 8, {DEFAULT, DEFAULT, true, false, false}},
    {0x87, 256, {DEFAULT, DEFAULT, false, false, true}},
    {0xf0, 8, {DEFAULT, DEFAULT, false, true, true}},
    // PC order 1 blue, 3 cyan, 4 red, 6 brown is curses' 4, 6, 1, 3.
    {0x01, 256, {BLUE, BLACK, false, false, false}},
    {0x43, 8, {CYAN, RED, false, false, false}},
    {0x16, 256, {YELLOW, BLUE, false, false, false}},
    {0x25, 8, {MAGENTA, GREEN, false, false, false}},
    {0x77, 256, {WHITE, WHITE, false, false, false}},
    // Bright foregrounds: bright colours from 16 colours up, else bold.
    {0x1e, 256, {YELLOW + 8, BLUE, false, false, false}},
    {0x1e, 16, {YELLOW + 8, BLUE, false, false, false}},
    {0x1e, 8, {YELLOW, BLUE, true, false, false}},
    {0x08, 8, {BLACK, BLACK, true, false, false}},
    {0x8c, 256, {RED + 8, BLACK, false, false, true}},
    // No colours: a background shows as reverse, a bright foreground as bold.
    {0x07, 0, {DEFAULT, DEFAULT, false, false, false}},
    {0x70, 0, {DEFAULT, DEFAULT, false, true, false}},
    {0x0f, 0, {DEFAULT, DEFAULT, true, false, false}},
    {0x1e, 0, {DEFAULT, DEFAULT, true, true, false}},
    {0x84, 0, {DEFAULT, DEFAULT, false, false, true}},
};

void PrintTo(const StyleCase& c, std::ostream* out) {
    *out << "attribute " << c.attribute << " with " << c.colours << " colours";
}

class TerminalStyles : public ::testing::TestWithParam<StyleCase> {};

TEST_P(TerminalStyles, FollowTheAttribute) {
    const StyleCase& c = GetParam();
    const TerminalStyle style = terminalStyle(c.attribute, c.colours);
    EXPECT_EQ(style.foreground, c.style.foreground);
    EXPECT_EQ(style.background, c.style.background);
    EXPECT_EQ(style.bold, c.style.bold);
    EXPECT_EQ(style.reverse, c.style.reverse);
    EXPECT_EQ(style.blink, c.style.blink);
}

INSTANTIATE_TEST_SUITE_P(Attributes, TerminalStyles, ::testing::ValuesIn(STYLE_CASES));

}  // namespace
