// Terminfo strings made ready to send: parameterised formats as real
// entries spell them (xterm's colours, old terminals' %c and zero-padded
// addresses, conditions with else-if chains) filled in, and padding marks
// dropped while other text stays.
#include <string>

#include <gtest/gtest.h>

#include "console/terminfo_strings.h"

namespace {

struct ExpansionCase {
    const char* format;
    int first;
    int second;
    const char* expanded;
};

const char XTERM_SETAF[] = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
const char NESTED[] = "%?%p1%t[%?%p2%tA%eB%;]%e-%;";
const char CHAIN[] = "%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%ethree%;";

const ExpansionCase EXPANSION_CASES[] = {
    // Addresses counting from 1 (once, however often %i comes).
    {"\x1b[%i%p1%d;%p2%dH", 24, 79, "\x1b[25;80H"},
    {"\x1b[%i%i%p1%d;%p2%dr", 0, 0, "\x1b[1;1r"},
    {"\x1b[%i%p1%03d%p2%03df", 7, 15, "\x1b[008016f"},
    // Characters offset by a constant, and a NUL sent as 128.
    {"\x1b=%p1%' '%+%c%p2%' '%+%c", 2, 5, "\x1b=\"%"},
    {"%p1%c", 0, 0, "\x80"},
    {"%?%p1%t%'%'%c%e%'e'%c%;", 1, 0, "%"},
    // Colours by an else-if chain: 8 colours, the bright 8, then 256.
    {XTERM_SETAF, 3, 0, "\x1b[33m"},
    {XTERM_SETAF, 11, 0, "\x1b[93m"},
    {XTERM_SETAF, 200, 0, "\x1b[38;5;200m"},
    {CHAIN, 2, 0, "two"},
    {CHAIN, 7, 0, "three"},
    // A condition inside the branch taken, and inside the one skipped.
    {NESTED, 1, 0, "[B]"},
    {NESTED, 0, 1, "-"},
    {"%?%p1%p2%>%tbig%esmall%;", 3, 2, "big"},
    {"%?%p1%p2%>%tbig%esmall%;", 1, 2, "small"},
    // Arithmetic, variables, logic; a division by zero gives 0.
    {"%p1%{8}%/%Pa%ga%ga%*%d", 17, 0, "4"},
    {"%p1%{8}%m%d", 13, 0, "5"},
    {"%p1%{0}%/%d", 5, 0, "0"},
    {"%p1%{99999999}%*%{99999999}%*%d", 99999999, 0, "1671340799"},
    {"%p1%p2%A%d%p1%p2%O%d%p1%p2%=%d%p1%p2%^%d%p1%p2%&%d%p1%p2%|%d", 6, 3, "110527"},
    {"%p1%!%d,%p1%~%d", 0, 0, "1,-1"},
    // printf conversions, width, and a '-' flag after ':'.
    {"%p1%x;%p1%X;%p1%o;%p1%4d;%p1%:-4d|", 255, 0, "ff;FF;377; 255;255 |"},
    {"100%%", 0, 0, "100%"},
    {"", 3, 4, ""},
};

TEST(ExpandCapability, FillsInAsTheEntryAsks) {
    for (const ExpansionCase& c : EXPANSION_CASES) {
        EXPECT_EQ(expandCapability(c.format, c.first, c.second), c.expanded) << c.format << " with " << c.first << ", " << c.second;
    }
}

struct PaddingCase {
    const char* capability;
    const char* sent;
};

// Delays, with and without a decimal point, "*" (per line) and "/"
// (mandatory), go; a "$" or "$<" that does not start one stays.
const PaddingCase PADDING_CASES[] = {
    {"\x1b[%i%p1%d;%p2%dH$<5>", "\x1b[%i%p1%d;%p2%dH"},
    {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"},
    {"\x1b[?5h$<100/>\x1b[?5l", "\x1b[?5h\x1b[?5l"},
    {"$<2.5*>\x1b[m$<.5*/>", "\x1b[m"},
    {"$<5", "$<5"},
    {"$<>", "$<>"},
    {"$<x>", "$<x>"},
    {"cost $5", "cost $5"},
};

TEST(Padding, MarksAreDroppedAndOtherTextKept) {
    for (const PaddingCase& c : PADDING_CASES) EXPECT_EQ(withoutPadding(c.capability), c.sent) << c.capability;
}

}  // namespace
