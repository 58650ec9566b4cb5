// The printer stream interpreter: a table of streams and the cells they
// place, the pages they make, and the same pages whatever the pieces the
// stream arrives in.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/escp_interpreter.h"

namespace {

using namespace std::string_literals;

// Rounds to the nearest 1/360 inch instead of truncating, so a double that falls a hair short of a
// whole step still prints as that step: 0.1 inch gives 36 even if the product were 35.9999. The
// pitches used here all come out whole: 10 cpi is 36, 12 cpi 30, 15 cpi 24, 17.14 cpi 21 and 20
// cpi 18.
int units(double inches) { return static_cast<int>(std::lround(inches * 360)); }


// One word for each placed character: the character (or #code), "@" column
// and line in 1/360 inch, then "/w" and "/h" when the cell is not 1/10 by
// 1/6 inch, then b (bold), u (underline), ^ (superscript), _ (subscript) and
// L (letter quality). Pages are separated by " | "; an empty page is "-".
std::string describe(const std::vector<PrintedPage>& pages) {
    std::string out;
    for (const PrintedPage& page : pages) {
        // An earlier page always leaves text in out, because an empty page writes "-". Without
        // that mark two blank pages would vanish from the result; with it they read "- | -".
        if (!out.empty()) out += " | ";
        if (page.characters.empty()) out += "-";
        std::string words;
        for (const PlacedCharacter& c : page.characters) {
            if (!words.empty()) words += ' ';
            // The blank (32) and the codes from 127 up are written as numbers. A literal blank
            // would be lost among the blanks that separate the words.
            if (c.code > 32 && c.code < 127) {
                words += static_cast<char>(c.code);
            } else {
                words += "#" + std::to_string(c.code);
            }
            words += "@" + std::to_string(units(c.column)) + "," + std::to_string(units(c.line));
            // Sizes are compared after rounding, so floating-point noise in a default cell adds no
            // suffix. The order of the suffixes is fixed, and the expected texts depend on it: a
            // cell of 18 by 45 that is bold, underlined, superscript and letter quality ends in
            // "/w18/h45bu^L".
            if (units(c.width) != 36) words += "/w" + std::to_string(units(c.width));
            if (units(c.height) != 60) words += "/h" + std::to_string(units(c.height));
            if (c.bold) words += "b";
            if (c.underline) words += "u";
            if (c.script == Script::Superscript) words += "^";
            if (c.script == Script::Subscript) words += "_";
            if (c.quality == PrintQuality::Letter) words += "L";
        }
        out += words;
    }
    return out;
}

// Describes characters alone. Image bands do not show in this text, so a test of images has to use
// describeBands as well.
std::string pagesOf(const std::string& stream, PaperSize paper = LETTER_PAPER) {
    return describe(interpretStream(stream, paper));
}

std::string pagesOn(PrintHead head, const std::string& stream) {
    return describe(interpretStream(stream, LETTER_PAPER, head));
}

// Pairs of CR and LF, so the head ends at the left margin, count lines further down at whatever
// spacing is in force when the stream reaches them.
std::string lineFeeds(int count) {
    std::string feeds;
    for (int n = 0; n < count; ++n) feeds += "\r\n";
    return feeds;
}

struct StreamCase {
    const char* story;
    std::string stream;
    std::string cells;
};

// The pages of the stream fed in pieces that end after the given bytes.
std::vector<PrintedPage> pagesInPieces(std::string_view stream, const std::vector<std::size_t>& ends,
                                       PrintHead head = PrintHead::TwentyFourPin) {
    // Drives the printer by hand in the order it needs: startPrinter once, feedPages for each
    // piece, endOfStream last. The ends must ascend and stay within the stream, as each piece is
    // cut from the previous end up to its own.
    EscpPrinter printer;
    startPrinter(printer, LETTER_PAPER, head);
    std::vector<PrintedPage> pages;
    std::size_t start = 0;
    std::vector<std::size_t> cuts = ends;
    // The stream's length closes the list, so the bytes after the last given end are fed too. If
    // the list already ends there, the final piece is empty, which also checks that feeding
    // nothing changes nothing.
    cuts.push_back(stream.size());
    for (const std::size_t end : cuts) {
        // The page is lent by reference for the length of the call; push_back stores a copy, so
        // the result does not depend on what becomes of the printer's own page.
        feedPages(printer, stream.substr(start, end - start), [&](PrintedPage& page) { pages.push_back(page); });
        start = end;
    }
    // A page that no form feed or page length has ended comes out here and not through the
    // callback. The result of endOfStream has to be checked first, since a stream such as
    // "A\f\r\n" leaves no last page to take.
    if (endOfStream(printer)) pages.push_back(printer.finishedPage);
    return pages;
}

// Runs on letter paper with the default head. EXPECT lets the remaining cases run after one fails,
// and the story names the one that did.
void expectCases(const std::vector<StreamCase>& cases) {
    for (const StreamCase& c : cases) EXPECT_EQ(pagesOf(c.stream), c.cells) << c.story;
}

TEST(EscpInterpreter, LineEndsAndPagesMoveTheHead) {
    expectCases({
        {"text advances by the pitch", "AB", "A@0,0 B@36,0"},
        {"CR goes back to the first column", "AB\rC", "A@0,0 B@36,0 C@0,0"},
        {"CR LF starts the next line", "A\r\nB", "A@0,0 B@0,60"},
        {"LF alone also goes back to the margin", "AB\nC", "A@0,0 B@36,0 C@0,60"},
        {"a blank is a placed character", " ", "#32@0,0"},
        {"codes 127-255 are characters of the table", "\x7f\xc9\xff", "#127@0,0 #201@36,0 #255@72,0"},
        {"a form feed ends the page and starts at the top", "A\r\nB\fC", "A@0,0 B@0,60 | C@0,0"},
        {"a form feed ends a blank page too", "\f\f", "- | -"},
        {"nothing after the last form feed makes no page", "A\f\r\n", "A@0,0"},
        {"a blank after the last form feed makes a page", "A\f ", "A@0,0 | #32@0,0"},
        {"a stream without a form feed keeps its last page", "A\r\nB", "A@0,0 B@0,60"},
        {"an empty stream makes no page", "", ""},
        {"HT goes to the next stop of every 8 columns, BS back one; SO, BEL and NUL take no room",
         "A\tB\bC\x0e"s + "D\x07\x00"s + "E", "A@0,0 B@288,0 C@288,0 D@324,0 E@360,0"},
    });
}

// Many literals are split after a hex escape because the escape would swallow following hex
// digits: "\x0f" "AB" is three bytes, while written in one piece A and B would join the escape.
// The s suffix keeps NUL bytes, at which a plain literal would end when turned into a string.
TEST(EscpInterpreter, PitchesAndAttributes) {
    // A character advances the head by the width in force when it is struck. In the case with
    // changes inside a line, A takes 36, B 30 and C 36, which puts D at 102. After ESC @ the head
    // stays at 18, but the next line lies 60 down, because the spacing is back at 1/6 inch as
    // well.
    expectCases({
        {"ESC M is 12 cpi", "\x1bMAB", "A@0,0/w30 B@30,0/w30"},
        {"SI at 10 cpi is 17.14 cpi", "\x0f" "AB", "A@0,0/w21 B@21,0/w21"},
        {"SI at 12 cpi is 20 cpi", "\x1bM\x0f" "AB", "A@0,0/w18 B@18,0/w18"},
        {"ESC SI is condensed too", "\x1b\x0f" "A", "A@0,0/w21"},
        {"DC2 ends condensed", "\x0f" "A\x12" "B", "A@0,0/w21 B@21,0"},
        {"the pitch changes inside a line", "A\x1bMB\x1bPC\x0f" "D", "A@0,0 B@36,0/w30 C@66,0 D@102,0/w21"},
        {"the job's 12 cpi codes", "\x12\x1bM" "A", "A@0,0/w30"},
        {"the job's condensed codes", "\x1bP\x0f" "A", "A@0,0/w21"},
        {"bold on and off", "\x1b" "EA\x1b" "FB", "A@0,0b B@36,0"},
        {"superscript, subscript and off", "\x1bS\x00"s + "A\x1bS\x01"s + "B\x1bTC", "A@0,0^ B@36,0_ C@72,0"},
        {"superscript by the digits", "\x1bS0A\x1bS1B", "A@0,0^ B@36,0_"},
        {"another script value changes nothing", "\x1bS0A\x1bS\x05" "B", "A@0,0^ B@36,0^"},
        {"underline covers blanks", "\x1b-\x01"s + " A\x1b-\x00"s + "B", "#32@0,0u A@36,0u B@72,0"},
        {"underline by the digits", "\x1b-1A\x1b-0B", "A@0,0u B@36,0"},
        {"letter quality and draft", "\x1bx\x01"s + "A\x1bx0B\x1bx1C", "A@0,0L B@36,0 C@72,0L"},
        {"ESC @ puts every setting back and leaves the head",
         "\x1b" "E\x1bM\x0f\x1b-1\x1bS0\x1bx1\x1b" "0A\x1b@B\r\nC",
         "A@0,0/w18/h45bu^L B@18,0 C@0,60"},
    });
}

// The margin is fixed in inches when ESC l arrives, using the pitch of that moment: 2 columns are
// 60 at 12 cpi and 42 condensed. The limit follows from the 8.25 inches, or 2970 units, right of
// the head's first column: margin 81 starts a column at 2916 that ends at 2952, whereas margin 82
// would need 2988.
TEST(EscpInterpreter, TheLeftMarginIsWhereLineEndsPutTheHead) {
    expectCases({
        {"ESC l moves the head only at the next line end", "\x1bl\x05" "A\r\nB", "A@0,0 B@180,60"},
        {"LF alone and a form feed go to the margin too", "\x1bl\x01\r" "A\nB\fC", "A@36,0 B@36,60 | C@36,0"},
        {"counted in columns of 12 cpi", "\x1bM\x1bl\x02\r" "A", "A@60,0/w30"},
        {"counted in columns of condensed", "\x1bP\x0f\x1bl\x02\r" "A", "A@42,0/w21"},
        {"ESC l 0 puts it back at the edge", "\x1bl\x05\x1bl\x00\r"s + "A", "A@0,0"},
        {"ESC @ puts it back as well", "\x1bl\x05\x1b@\rA", "A@0,0"},
        {"a margin that leaves a column on the sheet", "\x1bl\x51\rA", "A@2916,0"},
        {"a margin that leaves none is ignored", "\x1bl\x52\rA", "A@0,0"},
    });
}

// A repeat counts when code, cell and style all agree, and it is compared with more than the
// latest strike: in the bold case the third A is dropped for matching the first, although the bold
// one came between them.
TEST(EscpInterpreter, ACharacterStruckAgainWhereItStandsAddsNothing) {
    expectCases({
        {"the same character on the same cell", "AB\rAB\rA", "A@0,0 B@36,0"},
        {"another character overprints", "A\rB", "A@0,0 B@0,0"},
        {"the same character bold overprints", "A\r\x1b" "EA\rA", "A@0,0 A@0,0b"},
        {"the same character in another cell", "A\x1bM\rA", "A@0,0 A@0,0/w30"},
        {"after a form feed the page starts empty", "A\fA", "A@0,0 | A@0,0"},
    });
}

TEST(EscpInterpreter, APageHoldsAFewTimesItsCellsAndTheRestIsDropped) {
    // Every code in four styles, 80 times each on one line of a letter
    // sheet: 71360 characters against a page's 4 x 165 x 86.
    std::string stream;
    // The four styles are the combinations of bold and underline. Together with the code they make
    // every strike on a cell different, so none is dropped as a repeat and the count really
    // reaches the page's limit.
    for (const std::string& style : {"\x1b" "E\x1b-\x01"s, "\x1b" "F\x1b-\x01"s, "\x1b" "E\x1b-\x00"s, "\x1b" "F\x1b-\x00"s}) {
        stream += style;
        // The carriage return sends the next code over the same 80 cells. That way the characters
        // pile up on one line and no page break gets in the way of the limit.
        for (int code = 33; code < 256; ++code) stream += std::string(80, static_cast<char>(code)) + "\r";
    }
    const std::vector<PrintedPage> pages = interpretStream(stream + "\f" + stream.substr(0, 100), LETTER_PAPER);
    // Stops the test here if the count is wrong, since the lines below index both pages.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].characters.size(), static_cast<std::size_t>(CHARACTERS_PER_CELL * 165 * 86));
    EXPECT_TRUE(pages[0].charactersDropped);
    EXPECT_FALSE(pages[1].charactersDropped) << "the next page holds its own";
    // Its first 100 bytes: the style codes, 80 characters and a carriage
    // return, 14 characters.
    EXPECT_EQ(pages[1].characters.size(), 80u + 14u);
}

TEST(EscpInterpreter, LineSpacing) {
    expectCases({
        {"ESC 0 is 1/8 inch", "\x1b" "0A\nB", "A@0,0/h45 B@0,45/h45"},
        {"ESC 2 is 1/6 inch again", "\x1b" "0\x1b" "2A\nB", "A@0,0 B@0,60"},
        {"ESC 3 n is n/180 inch", "\x1b" "3\x14" "A\nB", "A@0,0/h40 B@0,40/h40"},
        {"ESC A n is n/60 inch", "\x1b" "A\x0c" "A\nB", "A@0,0/h72 B@0,72/h72"},
        {"ESC + n is n/360 inch", "\x1b+\x50" "A\nB", "A@0,0/h80 B@0,80/h80"},
        {"ESC J n feeds n/180 inch once, in the same column", "A\x1bJ\x1e" "B\nC", "A@0,0 B@36,60 C@0,120"},
        {"ESC 3 0 prints over the same line", "\x1b" "3\x00"s + "A\nB", "A@0,0/h0 B@0,0/h0"},
    });
}

// The same bytes on a 9-pin and a 24-pin printer.
struct HeadCase {
    const char* story;
    std::string stream;
    std::string onNinePins;
    std::string onTwentyFourPins;
};

TEST(EscpInterpreter, NinePinsAndTwentyFourCountTheirOwnSteps) {
    // Tiny feeds show whether the head's position is kept finely enough. A step of 1/216 inch is
    // 1.67 units of 1/360 inch; if each were rounded to 2, the 216 feeds would end at 432 instead
    // of 360. On 24 pins the same bytes mean 1/180 inch, and 432 is the right sum there.
    std::string inchOfFeeds;
    for (int n = 0; n < 216; ++n) inchOfFeeds += "\x1bJ\x01";
    // One byte means different distances on the two heads. ESC 3 with 36 is 36/216 inch, or 60
    // units, on 9 pins and 36/180 inch, or 72, on 24. Where a head lacks the command, the spacing
    // stays at 60 and the text after it still prints.
    const std::vector<HeadCase> cases = {
        {"ESC J n: n/216 against n/180 inch", "A\x1bJ\xd8" "B", "A@0,0 B@36,360", "A@0,0 B@36,432"},
        {"ESC 3 n: n/216 against n/180 inch", "\x1b" "3\x24" "A\nB", "A@0,0 B@0,60", "A@0,0/h72 B@0,72/h72"},
        {"ESC A n: n/72 against n/60 inch", "\x1b" "A\x0c" "A\nB", "A@0,0 B@0,60", "A@0,0/h72 B@0,72/h72"},
        {"ESC 1: 7/72 inch on 9 pins only", "\x1b" "1A\nB", "A@0,0/h35 B@0,35/h35", "A@0,0 B@0,60"},
        {"ESC + n: n/360 inch on 24 pins only", "\x1b+\x50" "A\nB", "A@0,0 B@0,60", "A@0,0/h80 B@0,80/h80"},
        {"216 feeds of 1/216 inch make an inch, without drift", "A" + inchOfFeeds + "B", "A@0,0 B@36,360",
         "A@0,0 B@36,432"},
        {"ESC 0 and ESC 2 are alike on both", "\x1b" "0A\n\x1b" "2B\nC", "A@0,0/h45 B@0,45 C@0,105",
         "A@0,0/h45 B@0,45 C@0,105"},
    };
    for (const HeadCase& c : cases) {
        EXPECT_EQ(pagesOn(PrintHead::NinePin, c.stream), c.onNinePins) << c.story;
        EXPECT_EQ(pagesOn(PrintHead::TwentyFourPin, c.stream), c.onTwentyFourPins) << c.story;
    }
}

TEST(EscpInterpreter, PositionsAcrossTheLine) {
    // Tab stops keep the place they had when set: columns 4 and 10 at 10 cpi stay at 144 and 360
    // after ESC M. With no stop further on, a tab does not move the head, so D follows C directly
    // at 390.
    expectCases({
        {"ESC $: 1/60 inch from the left margin", "AB\x1b$\x06\x00" "C\x1bl\x02\r\x1b$\x03\x00" "D"s,
         "A@0,0 B@36,0 C@36,0 D@90,0"},
        {"ESC $ past the sheet's edge is ignored", "A\x1b$\xff\x01" "B"s, "A@0,0 B@36,0"},
        {"ESC \\: 1/120 inch in draft", "A\x1b\\\x0c\x00" "B"s, "A@0,0 B@72,0"},
        {"in letter quality 1/180 inch", "\x1bx\x01" "A\x1b\\\x12\x00" "B"s, "A@0,0L B@72,0L"},
        {"back, as far as the left margin", "ABC\x1b\\\xf4\xff" "D\x1b\\\x00\xff" "E"s, "A@0,0 B@36,0 C@72,0 D@72,0 E@108,0"},
        {"ESC D sets tab stops in columns of the pitch in force", "\x1b" "D\x04\x0a\x00\x1bMA\tB\tC\tD"s,
         "A@0,0/w30 B@144,0/w30 C@360,0/w30 D@390,0/w30"},
        {"they count from the left margin", "\x1b" "D\x02\x00\x1bl\x01\r\tA"s, "A@108,0"},
        {"ESC D NUL clears them all", "\x1b" "D\x00"s + "\tA", "A@0,0"},
        {"ESC @ puts back a stop every 8 columns", "\x1b" "D\x02\x00\x1b@\tA"s, "A@288,0"},
        {"ESC Q: text past the right margin goes on the next line", "\x1bQ\x03" "ABCD", "A@0,0 B@36,0 C@72,0 D@0,60"},
        {"a right margin left of the left margin is ignored", "\x1bl\x04\x1bQ\x02\rAB", "A@144,0 B@180,0"},
        {"ESC @ takes the right margin away", "\x1bQ\x02\x1b@" "ABC", "A@0,0 B@36,0 C@72,0"},
        {"BS goes back a character, no further than the margin", "AB\b\bC\b\bD", "A@0,0 B@36,0 C@0,0 D@0,0"},
        {"ESC ! 12 cpi, condensed, bold and underline", "\x1b!\x01" "A\x1b!\x04" "B\x1b!\x88" "C\x1b!\x00" "D"s,
         "A@0,0/w30 B@30,0/w21 C@51,0bu D@87,0"},
        {"ESC g: 15 cpi", "\x1bgAB", "A@0,0/w24 B@24,0/w24"},
    });
    EXPECT_EQ(pagesOn(PrintHead::NinePin, "\x1bx\x01" "A\x1b\\\x0c\x00" "B"s), "A@0,0L B@72,0L")
        << "ESC \\ counts 1/120 inch on 9 pins";
}

// One word for each band: "@" column and line in 1/2160 inch, the dot
// pitch across and down in 1/2160 inch, the columns by rows, then the
// bytes of its dots in hex.
std::string describeBands(const std::vector<PrintedPage>& pages) {
    // In 1/2160 inch the dot pitches used here are whole numbers: 1/72 inch is 30, 1/180 is 12,
    // 1/240 is 9 and 1/360 is 6. A 9-pin feed of 1/216 inch is 10.
    std::string out;
    // Bands of different pages run on without a mark between them, so a test that cares which page
    // a band is on has to describe that page by itself.
    for (const PrintedPage& page : pages) {
        for (const ImageBand& band : page.images) {
            const auto at = [](double inches) { return std::to_string(std::lround(inches * 2160)); };
            if (!out.empty()) out += ' ';
            out += "@" + at(band.column) + "," + at(band.line) + "/" + at(band.dotWidth) + "x" + at(band.dotHeight) +
                   ":" + std::to_string(band.columns) + "x" + std::to_string(band.rows) + "=";
            for (const std::uint8_t byte : band.dots) {
                constexpr char digits[] = "0123456789abcdef";
                // High half first, so the hex reads in the order of the dots: the leftmost dot of
                // a row is the high bit of its first byte.
                out += digits[byte >> 4];
                out += digits[byte & 15];
            }
        }
    }
    return out;
}

std::string bandsOn(PrintHead head, const std::string& stream) {
    return describeBands(interpretStream(stream, LETTER_PAPER, head));
}

// Two columns of eight dots: the first with its top and bottom dots, the
// second with the six between.
const std::string EIGHT_DOTS = "\x81\x7e";
// Rows of the two columns: dots 1 and 8 in the first, 2-7 in the second.
const std::string EIGHT_ROWS = "8040404040404080";
// Two columns of 24 dots: the first its top dot, the second its bottom one.
const std::string TWENTY_FOUR_DOTS = "\x80\x00\x00\x00\x00\x01"s;
// The stream sends dots by columns, top dot in the high bit, while a band holds them by rows,
// leftmost dot in the high bit. Here row 1 has the first column's dot (80), the 22 rows between
// are blank, giving 44 zeros, and row 24 has the second column's dot (40).
const std::string TWENTY_FOUR_ROWS = "80" + std::string(44, '0') + "40";

struct ImageCase {
    PrintHead head;
    std::string stream;  // followed by an "X"
    std::string bands;
    int textColumn;      // where the X lands, in 1/2160 inch
};

TEST(EscpInterpreter, EveryBitImageModeDrawsAtItsDotPitch) {
    const PrintHead nine = PrintHead::NinePin;
    const PrintHead twentyFour = PrintHead::TwentyFourPin;
    // ESC * takes the mode and then the number of columns, low byte first, here always 2. The dots
    // passed in must therefore hold two columns: 2 bytes for an 8-dot mode, 6 for a 24-dot one.
    const auto star = [](int mode, const std::string& dots) {
        return "\x1b*"s + static_cast<char>(mode) + "\x02\x00"s + dots;
    };
    // Each band's text can be worked out from its mode. At 60 dots an inch a dot is 2160/60 = 36
    // wide, and two columns leave the head at 72. In the case with blank columns, two of the five
    // lie before the first ink, so the band starts at 2 x 12 = 24, yet the X lands after all five,
    // at 60.
    const std::vector<ImageCase> cases = {
        // 9 pins: eight dots 1/72 inch apart, at 60 to 240 dots an inch.
        {nine, star(0, EIGHT_DOTS), "@0,0/36x30:2x8=" + EIGHT_ROWS, 72},
        {nine, star(1, EIGHT_DOTS), "@0,0/18x30:2x8=" + EIGHT_ROWS, 36},
        {nine, star(2, EIGHT_DOTS), "@0,0/18x30:2x8=" + EIGHT_ROWS, 36},
        {nine, star(3, EIGHT_DOTS), "@0,0/9x30:2x8=" + EIGHT_ROWS, 18},
        {nine, star(4, EIGHT_DOTS), "@0,0/27x30:2x8=" + EIGHT_ROWS, 54},
        {nine, star(5, EIGHT_DOTS), "@0,0/30x30:2x8=" + EIGHT_ROWS, 60},
        {nine, star(6, EIGHT_DOTS), "@0,0/24x30:2x8=" + EIGHT_ROWS, 48},
        {nine, star(7, EIGHT_DOTS), "@0,0/15x30:2x8=" + EIGHT_ROWS, 30},
        {nine, "\x1bK\x02\x00"s + EIGHT_DOTS, "@0,0/36x30:2x8=" + EIGHT_ROWS, 72},
        {nine, "\x1bL\x02\x00"s + EIGHT_DOTS, "@0,0/18x30:2x8=" + EIGHT_ROWS, 36},
        {nine, "\x1bY\x02\x00"s + EIGHT_DOTS, "@0,0/18x30:2x8=" + EIGHT_ROWS, 36},
        {nine, "\x1bZ\x02\x00"s + EIGHT_DOTS, "@0,0/9x30:2x8=" + EIGHT_ROWS, 18},
        // ESC ^: nine dots, the ninth the high bit of a column's second byte.
        {nine, "\x1b^\x00\x02\x00\x81\x80\x7e\x00"s, "@0,0/36x30:2x9=" + EIGHT_ROWS + "80", 72},
        {nine, "\x1b^\x01\x02\x00\x81\x00\x7e\x80"s, "@0,0/18x30:2x9=" + EIGHT_ROWS + "40", 36},
        // 24 pins: eight dots 1/60 inch apart, or 24 dots 1/180 inch apart.
        {twentyFour, star(0, EIGHT_DOTS), "@0,0/36x36:2x8=" + EIGHT_ROWS, 72},
        {twentyFour, star(1, EIGHT_DOTS), "@0,0/18x36:2x8=" + EIGHT_ROWS, 36},
        {twentyFour, star(2, EIGHT_DOTS), "@0,0/18x36:2x8=" + EIGHT_ROWS, 36},
        {twentyFour, star(3, EIGHT_DOTS), "@0,0/9x36:2x8=" + EIGHT_ROWS, 18},
        {twentyFour, star(4, EIGHT_DOTS), "@0,0/27x36:2x8=" + EIGHT_ROWS, 54},
        {twentyFour, star(6, EIGHT_DOTS), "@0,0/24x36:2x8=" + EIGHT_ROWS, 48},
        {twentyFour, star(32, TWENTY_FOUR_DOTS), "@0,0/36x12:2x24=" + TWENTY_FOUR_ROWS, 72},
        {twentyFour, star(33, TWENTY_FOUR_DOTS), "@0,0/18x12:2x24=" + TWENTY_FOUR_ROWS, 36},
        {twentyFour, star(38, TWENTY_FOUR_DOTS), "@0,0/24x12:2x24=" + TWENTY_FOUR_ROWS, 48},
        {twentyFour, star(39, TWENTY_FOUR_DOTS), "@0,0/12x12:2x24=" + TWENTY_FOUR_ROWS, 24},
        {twentyFour, star(40, TWENTY_FOUR_DOTS), "@0,0/6x12:2x24=" + TWENTY_FOUR_ROWS, 12},
        {twentyFour, "\x1bK\x02\x00"s + EIGHT_DOTS, "@0,0/36x36:2x8=" + EIGHT_ROWS, 72},
        {twentyFour, "\x1bZ\x02\x00"s + EIGHT_DOTS, "@0,0/9x36:2x8=" + EIGHT_ROWS, 18},
        // ESC ? makes ESC K draw in another mode.
        {twentyFour, "\x1b?K\x27\x1bK\x02\x00"s + TWENTY_FOUR_DOTS, "@0,0/12x12:2x24=" + TWENTY_FOUR_ROWS, 24},
        // Modes a head lacks are skipped by their length.
        {twentyFour, star(5, EIGHT_DOTS), "", 0},
        {twentyFour, star(7, EIGHT_DOTS), "", 0},
        {nine, star(39, TWENTY_FOUR_DOTS), "", 0},
        {twentyFour, "\x1b^\x00\x02\x00\x81\x80\x7e\x00"s, "", 0},
        // Blank columns at either end are left out of the band, but the
        // head moves past them; a blank image makes no band.
        {twentyFour, "\x1b*\x27\x05\x00"s + std::string(6, '\0') + TWENTY_FOUR_DOTS + std::string(3, '\0'),
         "@24,0/12x12:2x24=" + TWENTY_FOUR_ROWS, 60},
        {twentyFour, "\x1b*\x27\x05\x00"s + std::string(15, '\0'), "", 60},
        // An image starts where the head is: after text, a tab or a feed.
        {twentyFour, "AB\x1bJ\x0a" + star(40, TWENTY_FOUR_DOTS), "@432,120/6x12:2x24=" + TWENTY_FOUR_ROWS, 444},
        {twentyFour, "\x1b" "D\x0a\x00\t"s + star(40, TWENTY_FOUR_DOTS), "@2160,0/6x12:2x24=" + TWENTY_FOUR_ROWS, 2172},
    };
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const ImageCase& c = cases[n];
        const std::string story = "case " + std::to_string(n + 1) + (c.head == nine ? " on 9 pins" : " on 24 pins");
        // The X shows where the image left the head and that its data was consumed to the byte. It
        // also makes a page when no band is drawn, so the skipped modes and the blank image can be
        // checked in the same way.
        const std::vector<PrintedPage> pages = interpretStream(c.stream + "X", LETTER_PAPER, c.head);
        ASSERT_EQ(pages.size(), 1u) << story;
        EXPECT_EQ(describeBands(pages), c.bands) << story;
        // The two checks below call back(), which is undefined on an empty vector.
        ASSERT_FALSE(pages[0].characters.empty()) << story;
        EXPECT_EQ(std::lround(pages[0].characters.back().column * 2160), c.textColumn) << story;
        EXPECT_EQ(pages[0].characters.back().code, 'X') << story;
    }
}

TEST(EscpInterpreter, ImagesAreCutAtTheMarginAndTheSheet) {
    // 24-dot columns at 60 dots an inch, one dot each: ESC Q 1 leaves room
    // for six of them, the sheet's 8.25 in for 495.
    const std::string column = "\x80\x00\x00"s;
    // Ten columns are sent and six are kept: a right margin of one column at 10 cpi is 1/10 inch,
    // or 6 dots at 60 an inch. The kept row is six ones from the high bit, fc, followed by 23
    // blank rows, 46 zeros.
    std::string ten;
    for (int n = 0; n < 10; ++n) ten += column;
    EXPECT_EQ(bandsOn(PrintHead::TwentyFourPin, "\x1bQ\x01\x1b* \x0a\x00"s + ten), "@0,0/36x12:6x24=fc" + std::string(46, '0'));
    std::string many;
    for (int n = 0; n < 500; ++n) many += column;
    // The count f4 01 is 1 x 256 + 244 = 500 columns, five more than the sheet shows. The five
    // must still be read as image data, or they would print as characters.
    const std::vector<PrintedPage> pages = interpretStream("\x1b* \xf4\x01"s + many, LETTER_PAPER);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].images.size(), 1u);
    EXPECT_EQ(pages[0].images[0].columns, 495);
    // A band below the sheet's bottom edge is not seen, and makes no page.
    EXPECT_EQ(interpretStream(lineFeeds(65) + "\x1b* \x01\x00"s + column, LETTER_PAPER).size(), 0u);
}

// Dots join an earlier band when their rows fall on the same lines at the same pitch and their
// columns touch or overlap it. A joined pass adds its dots to those already there, as a second
// strike on paper does.
TEST(EscpInterpreter, PassesOverTheSameRowsOfDotsAreOneBand) {
    const PrintHead nine = PrintHead::NinePin;
    EXPECT_EQ(bandsOn(nine, "\x1b*\x03\x02\x00\x81\x00\r\x1b*\x03\x02\x00\x00\x7e"s), "@0,0/9x30:2x8=" + EIGHT_ROWS)
        << "the odd and the even columns of a line";
    EXPECT_EQ(bandsOn(nine, "\x1bK\x01\x00\x81\x1bK\x01\x00\x7e"s), "@0,0/36x30:2x8=" + EIGHT_ROWS) << "side by side";
    EXPECT_EQ(bandsOn(nine, "\x1bK\x01\x00\x80\x1b\\\x06\x00\x1bK\x01\x00\x80"s),
              "@0,0/36x30:1x8=8000000000000000 @144,0/36x30:1x8=8000000000000000")
        << "apart";
    EXPECT_EQ(bandsOn(nine, "\x1bK\x01\x00\x80\r\x1bL\x01\x00\x80"s),
              "@0,0/36x30:1x8=8000000000000000 @0,0/18x30:1x8=8000000000000000")
        << "at another pitch";
    // On 9 pins ESC J 1 is 1/216 inch, 10 units, less than the 30 between dots. The rows no longer
    // coincide, so the passes cannot share a band even though they overlap on paper.
    EXPECT_EQ(bandsOn(nine, "\x1bK\x01\x00\x80\r\x1bJ\x01\x1bK\x01\x00\x80"s),
              "@0,0/36x30:1x8=8000000000000000 @0,10/36x30:1x8=8000000000000000")
        << "a dot's row lower";
    // The first pass has a blank first column, which is left out, so its band begins at 12. The
    // second pass inks the column at 0, and the band has to grow to the left and shift the dots it
    // already holds.
    EXPECT_EQ(bandsOn(PrintHead::TwentyFourPin,
                      "\x1b*\x27\x02\x00"s + std::string(3, '\0') + "\x00\x00\x01\r\x1b*\x27\x01\x00\x80\x00\x00"s),
              "@0,0/12x12:2x24=" + TWENTY_FOUR_ROWS)
        << "a pass that starts left of the last one";
    EXPECT_EQ(bandsOn(nine, "\x1bK\x02\x00\x81\x7e\r\n\x1bK\x01\x00\x80"s),
              "@0,0/36x30:2x8=" + EIGHT_ROWS + " @0,360/36x30:1x8=8000000000000000")
        << "the next line over the same columns holds its own dots alone";
    // 200,000 passes over the same dot are one band.
    std::string same;
    // Counted one by one, these passes would go far beyond the bands a page may hold, and
    // imagesDropped would be set. Printing over the same place must therefore cost no further
    // band.
    for (int n = 0; n < 200000; ++n) same += "\x1bK\x01\x00\x80\r"s;
    const std::vector<PrintedPage> pages = interpretStream(same, LETTER_PAPER);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].images.size(), 1u);
    EXPECT_FALSE(pages[0].imagesDropped);
}

TEST(EscpInterpreter, ImagesPastTheSheetStopMovingTheHead) {
    // 920 images of 65,535 columns at 60 dots an inch on one line would
    // carry the head past the furthest column an int holds.
    EscpPrinter printer;
    // The sum that must not be reached: 920 x 65,535 columns of 36 units are 2,170,519,200, above
    // 2,147,483,647, the largest value of a 32-bit int. An overflowed position could turn negative
    // and put the X back on the sheet.
    startPrinter(printer, LETTER_PAPER);
    const std::string image = "\x1b*\x00\xff\xff"s + std::string(65535, '\0');
    for (int n = 0; n < 920; ++n) feedPages(printer, image, [](PrintedPage&) {});
    // The X would show a head that had wrapped round. The carriage return then proves that the
    // head can still come back from beyond the edge, as Y is placed at the margin.
    feedPages(printer, "X\rY", [](PrintedPage&) {});
    ASSERT_TRUE(endOfStream(printer));
    EXPECT_EQ(describe({printer.finishedPage}), "Y@0,0") << "the X lies past the sheet's edge";
}

// One-dot images a dot apart, 100 a row on 300 rows 1/180 inch apart.
std::string thirtyThousandBands() {
    std::string bands;
    for (int row = 0; row < 300; ++row) {
        // One image and one move are 9 bytes. The dot is 1/60 inch wide and the move 3/120, so
        // neighbours do not touch and do not merge. A row of 100 takes 100 x 1/24 inch, about 4.2
        // inches, and stays on the sheet.
        for (int n = 0; n < 100; ++n) bands += "\x1bK\x01\x00\x80\x1b\\\x03\x00"s;
        // A step of 1/180 inch is a third of the distance between these dots, so the next row's
        // bands match none of this row's and all 30,000 remain separate.
        bands += "\r\x1bJ\x01";
    }
    return bands;
}

TEST(EscpInterpreter, APageHoldsSoManyImageBandsAndTheRestAreDropped) {
    const std::vector<PrintedPage> pages =
        interpretStream(thirtyThousandBands() + "\f" + thirtyThousandBands().substr(0, 90), LETTER_PAPER);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages[0].imagesDropped);
    EXPECT_EQ(pages[0].images.size(), IMAGE_BANDS_PER_PAGE);
    EXPECT_FALSE(pages[1].imagesDropped) << "the next page holds its own";
    // The 90 bytes after the form feed are ten whole pairs of image and move, 9 bytes a pair,
    // hence ten bands.
    EXPECT_EQ(pages[1].images.size(), 10u);
}

// All eight dots of one column are set, so each of the eight rows is 80. The page with two equal
// bands, 1/6 inch apart, also checks that the lower one is kept after the upper one and not taken
// for a repeat.
TEST(EscpInterpreter, AnImageAloneMakesAPageAndBandsKeepTheirOrder) {
    const std::string band = "\x1bK\x01\x00\xff"s;
    const std::vector<PrintedPage> pages =
        interpretStream(band + "\r\n" + band + "\f" + band, LETTER_PAPER, PrintHead::NinePin);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(describeBands({pages[0]}), "@0,0/36x30:1x8=8080808080808080 @0,360/36x30:1x8=8080808080808080");
    EXPECT_EQ(describeBands({pages[1]}), "@0,0/36x30:1x8=8080808080808080");
}

// The kinds of command told, each with its offset.
std::string toldOf(const std::string& stream, PrintHead head = PrintHead::TwentyFourPin) {
    // Pages are thrown away, as the list of skipped commands gathers in the printer itself. It is
    // read after endOfStream, and its order is that of the first time each command was met.
    EscpPrinter printer;
    startPrinter(printer, LETTER_PAPER, head);
    feedPages(printer, stream, [](PrintedPage&) {});
    endOfStream(printer);
    std::string told;
    for (const SkippedCommand& skipped : printer.skipped) {
        if (!told.empty()) told += ", ";
        told += skipped.command + " at " + std::to_string(skipped.offset);
    }
    return told;
}

// An offset is the place of the command's first byte in the whole stream. ESC . at 0 takes 8 bytes
// and one byte of data, (8 + 7) / 8 x 1 row, then comes the A, so ESC r is at 10. For ESC * the
// mode is part of the name: two uses of mode 5 are told once, and mode 7 separately.
TEST(EscpInterpreter, CommandsItCannotDrawAreToldOnceEachWithTheirOffset) {
    struct ToldCase {
        const char* story;
        std::string stream;
        std::string told;
    };
    const std::vector<ToldCase> cases = {
        {"raster graphics, twice", "AB\x1b(G\x01\x00\x01" "CD\x1b(G\x01\x00\x01" "E"s, "ESC ( G at 2"},
        {"ESC . and colour", "\x1b.\x00\x14\x14\x01\x08\x00\xff" "A\x1br\x01"s, "ESC . at 0, ESC r at 10"},
        {"double width in either form, and an unknown command", "\x0e" "A\x1b\x0e" "B\x1bW\x01\x1bz"s,
         "SO at 0, ESC SO at 2, ESC W at 5, ESC z at 8"},
        {"bit image modes the head lacks", "\x1b*\x05\x01\x00\x01\x1b*\x05\x01\x00\x01\x1b*\x07\x00\x00"s,
         "ESC * 5 at 0, ESC * 7 at 12"},
        {"defined characters, vertical tabs and the rest of ESC (",
         "\x1b&\x00" "AA\x00\x00\x00\x1b" "B\x02\x00\x1b(U\x01\x00\x0a\x1b(i\x01\x00\x01"s,
         "ESC & at 0, ESC B at 8, ESC ( U at 12"},
        {"formedit's own jobs: nothing", "\x1bt\x01\x1b" "6\x1bR\x00\x1bx\x01\x12\x1bP\x1b" "2\x1bl\x05\r\x1bJ\x14"s +
                                            "\x1b" "E\x1b-\x01\x1bS\x00\x1bT\x1b" "F\x1bM\x0f\x1b-\x00\x1bx\x00\x12\x1bP\r\f"s,
         ""},
        {"ghostscript's drivers: nothing", "\x1b@\x1bP\x1bl\x00\r\x1b+\x01\x1bQW\x1bJ\x87\x1b" "D\x0a\x00\t\x1b*(\x01\x00\x00\x00\x00\r\n\f\x1b@"s, ""},
    };
    for (const ToldCase& c : cases) EXPECT_EQ(toldOf(c.stream), c.told) << c.story;
    // The same 7 bytes on both heads: ESC + with its parameter at 0, ESC 1 at 3 and ESC g at 5.
    // What one head obeys the other tells, and the offsets show that a command the head lacks is
    // still skipped by its full length.
    EXPECT_EQ(toldOf("\x1b+\x01\x1b" "1\x1bg"s, PrintHead::TwentyFourPin), "ESC 1 at 3") << "24 pins lack ESC 1";
    EXPECT_EQ(toldOf("\x1b+\x01\x1b" "1\x1bg"s, PrintHead::NinePin), "ESC + at 0, ESC g at 5")
        << "9 pins lack ESC + and ESC g";
    // The text around the commands is all there.
    EXPECT_EQ(pagesOf("AB\x1b(G\x01\x00\x01" "CD\x1b(G\x01\x00\x01" "E"s),
              "A@0,0 B@36,0 C@72,0 D@108,0 E@144,0");
}

// Most streams end in a letter that must be the sole character placed. A parameter count too small
// would print a letter of the data, and one too large would swallow the final letter.
TEST(EscpInterpreter, OtherCommandsAreSkippedWithTheirParameters) {
    // The lengths can be followed in the data. Raster rows of 9 dots take (9 + 7) / 8 = 2 bytes,
    // so two rows are "abcd". In the run-length form a count byte of 01 brings two literal bytes,
    // and ff repeats the next byte twice; reading stops once the rows are full. A defined
    // character has three bytes of header, the middle one its columns, then three bytes a column.
    expectCases({
        {"a command of one parameter", "\x1bWAB", "B@0,0"},
        {"two parameters", "\x1b" "cAAB", "B@0,0"},
        {"font by pitch and point: three", "\x1bXABCD", "D@0,0"},
        {"an unknown command takes its own byte only", "\x1bzA", "A@0,0"},
        {"ESC ESC is unknown too", "\x1b\x1b" "A", "A@0,0"},
        {"8-dot image: a byte a column, and the head moves on", "\x1b*\x00\x03\x00"s + "abcZ", "Z@18,0"},
        {"24-dot image: three bytes a column", "\x1b*\x27\x02\x00"s + "abcdefZ", "Z@4,0"},
        {"48-dot image: six bytes a column, not drawn", "\x1b*\x48\x01\x00"s + "abcdefZ", "Z@0,0"},
        {"image data holding control codes and ESC", "\x1bK\x03\x00\x0c\x1b\x0a"s + "Z", "Z@18,0"},
        {"ESC L, Y and Z images", "\x1bL\x01\x00" "a\x1bY\x01\x00" "b\x1bZ\x02\x00" "cdZ"s, "Z@9,0"},
        {"a long image: nH counts 256 columns", "\x1bK\x00\x01"s + std::string(256, 'x') + "Z", "Z@1536,0"},
        {"9-dot image, which 24 pins lack: two bytes a column", "\x1b^\x00\x02\x00"s + "abcdZ", "Z@0,0"},
        {"extended command with its data", "\x1b(U\x01\x00\x0a"s + "Z", "Z@0,0"},
        {"extended command without data", "\x1b(e\x00\x00"s + "Z", "Z@0,0"},
        {"raster image: m rows of (n + 7) / 8 bytes", "\x1b.\x00\x14\x14\x02\x09\x00"s + "abcdZ", "Z@0,0"},
        {"run-length raster: a repeated run", "\x1b.\x01\x14\x14\x01\x10\x00\xff\x55"s + "Z", "Z@0,0"},
        {"run-length raster: literal runs", "\x1b.\x01\x14\x14\x02\x10\x00\x01\x0c\x0c\x01\x1b\x1b"s + "Z",
         "Z@0,0"},
        {"run-length raster: mixed runs", "\x1b.\x01\x14\x14\x01\x18\x00\x00\x41\xff\x42"s + "Z", "Z@0,0"},
        {"tab list ended by NUL", "\x1b" "D\x08\x10\x00"s + "Z", "Z@0,0"},
        {"tab list ended by a value not above the last", "\x1b" "D\x08\x10\x10" "Z"s, "Z@0,0"},
        {"tab list of the most values", "\x1b" "D"s + std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b"
                                                              "\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16"
                                                              "\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f\x20") + "Z",
         "Z@0,0"},
        {"vertical tabs", "\x1b" "B\x02\x04\x00"s + "Z", "Z@0,0"},
        {"vertical tabs of a channel", "\x1b" "b\x01\x02\x04\x00"s + "Z", "Z@0,0"},
        {"page length in lines", "\x1b" "C\x42" "Z", "Z@0,0"},
        {"page length in inches", "\x1b" "C\x00\x0b"s + "Z", "Z@0,0"},
        {"defined characters", "\x1b&\x00"s + "AB" + "\x00\x02\x00"s + "abcdef" + "\x00\x01\x00"s + "ghiZ", "Z@0,0"},
        {"defined characters without dots", "\x1b&\x00"s + "AA" + "\x00\x00\x00"s + "Z", "Z@0,0"},
        {"defined characters: a range backwards holds none", "\x1b&\x00"s + "BAZ", "Z@0,0"},
    });
}

TEST(EscpInterpreter, TheSheetCutsLongLinesAndContinuesLowLines) {
    const std::string long_line(90, 'x');
    // Letter paper holds 82 columns at 10 cpi from the head's first column
    // 0.25 in from its edge; on A4 the 80 columns are centred, 0.134 in from
    // either edge, and 81 fit.
    EXPECT_EQ(interpretStream(long_line, LETTER_PAPER)[0].characters.size(), 82u);
    // A4 is 8.27 inches wide; less the 0.134 on the left, 8.13 inches remain, enough for 81 whole
    // columns of 1/10 inch. A column that would be cut by the edge is not placed.
    EXPECT_EQ(interpretStream(long_line, A4_PAPER)[0].characters.size(), 81u);
    EXPECT_DOUBLE_EQ(headLeftInches(LETTER_PAPER), 0.25);
    EXPECT_NEAR(headLeftInches(A4_PAPER), 0.134, 1e-3);
    EXPECT_DOUBLE_EQ(headLeftInches({8.5 * 72, 11 * 72}), 0.25) << "no narrower than 8 in and 0.25 in either side";
    // Half of what the sheet has beyond 8 inches goes to the left: (8.4 - 8) / 2 = 0.2. The sizes
    // are given in points, 72 to the inch. For a sheet under 8 inches the result stops at 0 and
    // does not go negative.
    EXPECT_NEAR(headLeftInches({8.4 * 72, 11 * 72}), 0.2, 1e-9);
    EXPECT_DOUBLE_EQ(headLeftInches({6 * 72, 9 * 72}), 0.0) << "a sheet narrower than the columns";
    EXPECT_EQ(interpretStream(std::string(100000, 'x'), LETTER_PAPER)[0].characters.size(), 82u);
    EXPECT_EQ(pagesOf(long_line + "\r\nA"), pagesOf(long_line) + " A@0,60") << "the next line starts at the margin";
    // Condensed columns are 21/360 inch, and 8.13 inches hold 139 of them. The line is given twice
    // because 90 characters would not reach the edge.
    EXPECT_EQ(interpretStream("\x0f" + long_line + long_line, A4_PAPER)[0].characters.size(), 139u);

}

TEST(EscpInterpreter, PagesBreakWhereThePaperDoes) {
    // A page is 11 in from one top of form to the next, 66 lines at 6
    // lines per inch; the sheet's bottom edge lies 10.75 in below the
    // head's first line.
    expectCases({
        {"the 64th line below the first", "A" + lineFeeds(63) + "B", "A@0,0 B@0,3780"},
        {"a line that runs past the sheet's bottom stays on it, to be cut", "A" + lineFeeds(64) + "B",
         "A@0,0 B@0,3840"},
        {"a line wholly below the sheet is not seen", "A" + lineFeeds(65) + "B", "A@0,0"},
        {"the page length starts the next page at its top", "A" + lineFeeds(66) + "B", "A@0,0 | B@0,0"},
        {"and the next line below it", "A" + lineFeeds(67) + "B", "A@0,0 | B@0,60"},
        {"a feed past the page length goes on by the rest", "A" + lineFeeds(65) + "\x1bJ\x3c" "B", "A@0,0 | B@0,60"},
        {"a form feed right after such a feed opens no empty page", "A" + lineFeeds(66) + "\fB", "A@0,0 | B@0,0"},
        {"a second one does", "A" + lineFeeds(66) + "\f\fB", "A@0,0 | - | B@0,0"},
        {"a form feed after a line on the new page ends it", "A" + lineFeeds(67) + "B\fC", "A@0,0 | B@0,60 | C@0,0"},
        {"a sheet the feeds passed counts as a page", lineFeeds(66 + 66) + "B", "- | - | B@0,0"},
        {"ESC J past the bottom of the sheet", "A" + lineFeeds(63) + "C\x1bJ\x1e" "B", "A@0,0 C@0,3780 B@36,3840"},
        {"ESC C NUL n: n inches", "\x1b" "C\x00\x03"s + "A" + lineFeeds(18) + "B", "A@0,0 | B@0,0"},
        {"ESC C n: n lines", "\x1b" "C\x0c" "A" + lineFeeds(12) + "B", "A@0,0 | B@0,0"},
        {"ESC C n: lines of the spacing in force", "\x1b" "3\x3c\x1b" "C\x06\x1b" "2A" + lineFeeds(12) + "B",
         "A@0,0 | B@0,0"},
        {"no longer than the paper", "\x1b" "C\x00\x16"s + "A" + lineFeeds(66) + "B", "A@0,0 | B@0,0"},
        {"ESC C NUL 0 changes nothing", "\x1b" "C\x00\x00"s + "A" + lineFeeds(18) + "B", "A@0,0 B@0,1080"},
        {"ESC @ sets 11 inches again", "\x1b" "C\x00\x02\x1b@"s + "A" + lineFeeds(12) + "B", "A@0,0 B@0,720"},
    });
    // A4 is longer than the page: its last lines show.
    EXPECT_EQ(pagesOf("A" + lineFeeds(65) + "B", A4_PAPER), "A@0,0 B@0,3900");
    // The sheet's length does not move the break: A4 shows lines below 11 inches, but the page
    // length still starts a new page after 66 lines.
    EXPECT_EQ(pagesOf("A" + lineFeeds(66) + "B", A4_PAPER), "A@0,0 | B@0,0");
}

TEST(EscpInterpreter, TheBlankFormOfAJobIsOnePageFromTheSecondLine) {
    std::string job = "\x1bt\x01\x1b" "6\x1bR\x00\x1b" "2\x1bx\x00\x12\x1bP\r\n"s;
    // The blanks are placed characters, so this form has 55 x 80 cells and is a page although
    // nothing on it would be inked.
    for (int n = 0; n < 55; ++n) job += std::string(80, ' ') + "\r\n";
    job += "\x1b" "F\x1b-\x00\x1bT\x12\x1bP\x1bx\x00\r\n\x0c"s;
    ASSERT_EQ(job.size(), 4544u);
    const std::vector<PrintedPage> pages = interpretStream(job, LETTER_PAPER);
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<PlacedCharacter>& cells = pages[0].characters;
    ASSERT_EQ(cells.size(), 55u * 80u);
    EXPECT_EQ(describe({PrintedPage{{cells.front()}, {}}}), "#32@0,60");
    EXPECT_EQ(describe({PrintedPage{{cells.back()}, {}}}), "#32@2844,3300");
    // Each later job in the same stream is a page of its own, from the
    // same line as the first.
    const std::vector<PrintedPage> three = interpretStream(job + job + job, LETTER_PAPER);
    // The form feed that closes a job returns the head to the top, and the commands before the
    // next job's text make no page of their own. An extra page here would mean that something
    // carried over from one job to the next.
    ASSERT_EQ(three.size(), 3u);
    for (const PrintedPage& page : three) EXPECT_EQ(page, pages[0]);
}

// A stream holding every kind of command, split into pieces at every
// place, gives the same pages as the whole stream at once.
TEST(EscpInterpreter, PiecesOfAStreamGiveTheSamePages) {
    const std::string stream =
        "\x1bx\x01\x12\x1bM\r\nAB\x1b" "E\x1b-1C\x1bS\x00"s + "D\x1bT\x1b" "F\x0f" "E\x12\x1b" "3\x14\r\n" +
        "\x1b*\x27\x02\x00"s + "ab\x1b\x0c\x0a\x0d" + "\x1b.\x01\x14\x14\x02\x10\x00\x01\x0c\x0c\xff\x1b"s + "F" +
        "\x1b(U\x01\x00\x0a"s + "\x1b" "D\x08\x10\x00"s + "\t\x1b^\x00\x01\x00\x1b\x80"s + "\x1b&\x00"s + "AB" +
        "\x00\x02\x00"s + "abcdef" + "\x00\x01\x00"s + "ghi" + "\x1b" "C\x00\x0b"s + "G\x1bJ\x1e" "H\x1bl\x03\x0c" +
        "I\x1b$\x10\x00" "K\x1b\\\xfe\xff" "L\x1bK\x02\x00\x0c\x1b\x1b@J\x1bQ\x05MNOPQR" + lineFeeds(70) + "S";
    const std::string whole = pagesOf(stream) + " " + describeBands(interpretStream(stream, LETTER_PAPER));
    ASSERT_NE(whole.find("I@"), std::string::npos);
    ASSERT_NE(whole.find(" | "), std::string::npos);
    const std::string told = toldOf(stream);
    // Both heads are needed because they read the same bytes differently: ESC ^ is an image on 9
    // pins and skipped data on 24, so a cut inside it meets different states.
    for (const PrintHead head : {PrintHead::TwentyFourPin, PrintHead::NinePin}) {
        const std::vector<PrintedPage> pages = interpretStream(stream, LETTER_PAPER, head);
        const std::string expected = describe(pages) + " " + describeBands(pages);
        // The split runs from 1 to one less than the length, so both pieces hold something. It
        // falls inside escape sequences, two-byte counts, image data and tab lists alike, and each
        // must resume where it stopped.
        for (std::size_t split = 1; split < stream.size(); ++split) {
            const std::vector<PrintedPage> pieces = pagesInPieces(stream, {split}, head);
            EXPECT_EQ(describe(pieces) + " " + describeBands(pieces), expected) << "split after byte " << split;
        }
        // Ends of 1, 2, 3 and so on make pieces of a single byte, so a command has to survive
        // several interruptions and not just one.
        std::vector<std::size_t> everyByte(stream.size());
        for (std::size_t i = 0; i < everyByte.size(); ++i) everyByte[i] = i + 1;
        const std::vector<PrintedPage> bytes = pagesInPieces(stream, everyByte, head);
        EXPECT_EQ(describe(bytes) + " " + describeBands(bytes), expected) << "byte by byte";
    }
    // These are the offsets on 24 pins with the stream fed whole. The ESC, FF, LF and CR inside
    // the 24-dot image are its data, 2 x 3 = 6 bytes from offset 37, and so the next command, ESC
    // ., is found at 43.
    EXPECT_EQ(told, "ESC . at 43, ESC ( U at 57, ESC ^ at 69, ESC & at 76");
}

}  // namespace
