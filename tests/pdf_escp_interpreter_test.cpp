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

int units(double inches) { return static_cast<int>(std::lround(inches * 360)); }

// One word for each placed character: the character (or #code), "@" column
// and line in 1/360 inch, then "/w" and "/h" when the cell is not 1/10 by
// 1/6 inch, then b (bold), u (underline), ^ (superscript), _ (subscript) and
// L (letter quality). Pages are separated by " | "; an empty page is "-".
std::string describe(const std::vector<PrintedPage>& pages) {
    std::string out;
    for (const PrintedPage& page : pages) {
        if (!out.empty()) out += " | ";
        if (page.characters.empty()) out += "-";
        std::string words;
        for (const PlacedCharacter& c : page.characters) {
            if (!words.empty()) words += ' ';
            if (c.code > 32 && c.code < 127) {
                words += static_cast<char>(c.code);
            } else {
                words += "#" + std::to_string(c.code);
            }
            words += "@" + std::to_string(units(c.column)) + "," + std::to_string(units(c.line));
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

std::string pagesOf(const std::string& stream, PaperSize paper = LETTER_PAPER) {
    return describe(interpretStream(stream, paper));
}

struct StreamCase {
    const char* story;
    std::string stream;
    std::string cells;
};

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
        {"HT, BS, SO, BEL and NUL take no room", "A\tB\bC\x0e"s + "D\x07\x00"s + "E",
         "A@0,0 B@36,0 C@72,0 D@108,0 E@144,0"},
    });
}

TEST(EscpInterpreter, PitchesAndAttributes) {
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
    for (const std::string& style : {"\x1b" "E\x1b-\x01"s, "\x1b" "F\x1b-\x01"s, "\x1b" "E\x1b-\x00"s, "\x1b" "F\x1b-\x00"s}) {
        stream += style;
        for (int code = 33; code < 256; ++code) stream += std::string(80, static_cast<char>(code)) + "\r";
    }
    const std::vector<PrintedPage> pages = interpretStream(stream + "\f" + stream.substr(0, 100), LETTER_PAPER);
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

TEST(EscpInterpreter, OtherCommandsAreSkippedWithTheirParameters) {
    expectCases({
        {"a command of one parameter", "\x1b!AB", "B@0,0"},
        {"absolute position: two parameters", "\x1b$AAB", "B@0,0"},
        {"font by pitch and point: three", "\x1bXABCD", "D@0,0"},
        {"an unknown command takes its own byte only", "\x1bzA", "A@0,0"},
        {"ESC ESC is unknown too", "\x1b\x1b" "A", "A@0,0"},
        {"8-dot image: a byte a column", "\x1b*\x00\x03\x00"s + "abcZ", "Z@0,0"},
        {"24-dot image: three bytes a column", "\x1b*\x27\x02\x00"s + "abcdefZ", "Z@0,0"},
        {"48-dot image: six bytes a column", "\x1b*\x48\x01\x00"s + "abcdefZ", "Z@0,0"},
        {"image data holding control codes and ESC", "\x1bK\x03\x00\x0c\x1b\x0a"s + "Z", "Z@0,0"},
        {"ESC L, Y and Z images", "\x1bL\x01\x00" "a\x1bY\x01\x00" "b\x1bZ\x02\x00" "cdZ"s, "Z@0,0"},
        {"a long image: nH counts 256 columns", "\x1bK\x00\x01"s + std::string(256, 'x') + "Z", "Z@0,0"},
        {"9-dot image: two bytes a column", "\x1b^\x00\x02\x00"s + "abcdZ", "Z@0,0"},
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
    EXPECT_EQ(interpretStream(long_line, A4_PAPER)[0].characters.size(), 81u);
    EXPECT_DOUBLE_EQ(headLeftInches(LETTER_PAPER), 0.25);
    EXPECT_NEAR(headLeftInches(A4_PAPER), 0.134, 1e-3);
    EXPECT_DOUBLE_EQ(headLeftInches({8.5 * 72, 11 * 72}), 0.25) << "no narrower than 8 in and 0.25 in either side";
    EXPECT_NEAR(headLeftInches({8.4 * 72, 11 * 72}), 0.2, 1e-9);
    EXPECT_DOUBLE_EQ(headLeftInches({6 * 72, 9 * 72}), 0.0) << "a sheet narrower than the columns";
    EXPECT_EQ(interpretStream(std::string(100000, 'x'), LETTER_PAPER)[0].characters.size(), 82u);
    EXPECT_EQ(pagesOf(long_line + "\r\nA"), pagesOf(long_line) + " A@0,60") << "the next line starts at the margin";
    EXPECT_EQ(interpretStream("\x0f" + long_line + long_line, A4_PAPER)[0].characters.size(), 139u);

    // 64 lines at 6 lines per inch fit on letter paper below the head's
    // first line, 68 on A4; the next line feed goes on at the top of a new
    // sheet, which counts as a page even when blank.
    std::string lines;
    for (int n = 0; n < 63; ++n) lines += "\r\n";
    EXPECT_EQ(pagesOf("A" + lines + "B"), "A@0,0 B@0,3780");
    EXPECT_EQ(pagesOf("A" + lines + "\r\nB"), "A@0,0 | B@0,0");
    EXPECT_EQ(pagesOf(lines + "\r\n\r\n"), "-");
    EXPECT_EQ(pagesOf("A" + lines + "\r\n\r\n\r\n\r\nB", A4_PAPER), "A@0,0 B@0,4020");
    EXPECT_EQ(pagesOf("A" + lines + "C\x1bJ\x1e" "B"), "A@0,0 C@0,3780 | B@36,0") << "ESC J past the bottom";
}

TEST(EscpInterpreter, TheBlankFormOfAJobIsOnePageFromTheSecondLine) {
    std::string job = "\x1bt\x01\x1b" "6\x1bR\x00\x1b" "2\x1bx\x00\x12\x1bP\r\n"s;
    for (int n = 0; n < 55; ++n) job += std::string(80, ' ') + "\r\n";
    job += "\x1b" "F\x1b-\x00\x1bT\x12\x1bP\x1bx\x00\r\n\x0c"s;
    ASSERT_EQ(job.size(), 4544u);
    const std::vector<PrintedPage> pages = interpretStream(job, LETTER_PAPER);
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<PlacedCharacter>& cells = pages[0].characters;
    ASSERT_EQ(cells.size(), 55u * 80u);
    EXPECT_EQ(describe({PrintedPage{{cells.front()}}}), "#32@0,60");
    EXPECT_EQ(describe({PrintedPage{{cells.back()}}}), "#32@2844,3300");
    // Each later job in the same stream is a page of its own, from the
    // same line as the first.
    const std::vector<PrintedPage> three = interpretStream(job + job + job, LETTER_PAPER);
    ASSERT_EQ(three.size(), 3u);
    for (const PrintedPage& page : three) EXPECT_EQ(page, pages[0]);
}

// A stream holding every kind of command, split into pieces at every
// place, gives the same pages as the whole stream at once.
TEST(EscpInterpreter, PiecesOfAStreamGiveTheSamePages) {
    const std::string stream =
        "\x1bx\x01\x12\x1bM\r\nAB\x1b" "E\x1b-1C\x1bS\x00"s + "D\x1bT\x1b" "F\x0f" "E\x12\x1b" "3\x14\r\n" +
        "\x1b*\x27\x02\x00"s + "abcdef" + "\x1b.\x01\x14\x14\x02\x10\x00\x01\x0c\x0c\xff\x1b"s + "F" +
        "\x1b(U\x01\x00\x0a"s + "\x1b" "D\x08\x10\x00"s + "\x1b&\x00"s + "AB" + "\x00\x02\x00"s + "abcdef" +
        "\x00\x01\x00"s + "ghi" + "\x1b" "C\x00\x0b"s + "G\x1bJ\x1e" "H\x1bl\x03\x0c" "I\x1b@J";
    const std::string whole = pagesOf(stream);
    ASSERT_NE(whole.find("I@"), std::string::npos);
    for (std::size_t split = 1; split < stream.size(); ++split) {
        EscpPrinter printer;
        startPrinter(printer, LETTER_PAPER);
        feedPrinter(printer, std::string_view(stream).substr(0, split));
        std::vector<PrintedPage> pages = takeFinishedPages(printer);
        feedPrinter(printer, std::string_view(stream).substr(split));
        endOfStream(printer);
        for (PrintedPage& page : takeFinishedPages(printer)) pages.push_back(std::move(page));
        EXPECT_EQ(describe(pages), whole) << "split after byte " << split;
    }
    EscpPrinter printer;
    startPrinter(printer, LETTER_PAPER);
    for (const char byte : stream) feedPrinter(printer, std::string_view(&byte, 1));
    endOfStream(printer);
    EXPECT_EQ(describe(takeFinishedPages(printer)), whole) << "byte by byte";
}

}  // namespace
