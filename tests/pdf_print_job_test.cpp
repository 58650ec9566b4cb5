// The editor's own print jobs read by formedit-pdf's interpreter: every form
// character lands in its cell at each pitch, one line down for the job's
// code line, with the attributes of its spans and the marks as blanks; and
// jobs one after another in one stream start alike.
#include <string>
#include <vector>

#include "editor/menu_table.h"
#include "pdf/escp_interpreter.h"
#include "print/print_job.h"
#include "tests/editor_test_fixture.h"
#include "tests/form_lines.h"
#include "tests/printer_fixture.h"

namespace {

class PdfPrintJobTest : public EditorWithPrinterTest {
protected:
    // Prints the form in DRAFT at the pitch, after any jobs printed before.
    void printInDraft(int pitchCode) {
        EditorState.pitchCode = pitchCode;
        queue({ENTER, ENTER});
        EXPECT_FALSE(runsOutOfKeys([] { printJob(); }));
    }

    // Prints the form and reads back every job printed so far.
    std::vector<PrintedPage> printedPages(int pitchCode) {
        printInDraft(pitchCode);
        return interpretStream(printer.printed(), LETTER_PAPER);
    }
};

struct PitchCase {
    int pitchCode;
    int widthUnits;  // of a cell, in 1/360 inch
    bool boldPrints;
};

TEST_F(PdfPrintJobTest, EveryFormCharacterLandsInItsCellWithItsAttributes) {
    const std::string box = "\xc9\xcd\xcd\xbb";
    const std::string marked = "\x02" "Bold\x01 \x10Sup\x11 \x17Und\x12";
    const std::vector<PitchCase> cases = {{8, 36, true}, {9, 30, true}, {10, 21, false}};
    for (const PitchCase& c : cases) {
        startAfresh();
        printer.startAgain();
        FormBuffer[1].replace(1, box.size(), box);
        FormBuffer[2].replace(0, marked.size(), marked);
        FormBuffer[55].replace(79, 1, "\xbc");
        const std::vector<PrintedPage> pages = printedPages(c.pitchCode);
        ASSERT_EQ(pages.size(), 1u) << c.pitchCode;
        const std::vector<PlacedCharacter>& cells = pages[0].characters;
        ASSERT_EQ(cells.size(), 55u * 80u) << "one character for every column of the form";
        for (const PlacedCharacter& cell : cells) {
            const int line = static_cast<int>(cell.line * 6 + 0.5);
            const int column = static_cast<int>(cell.column * 360 / c.widthUnits + 0.5) + 1;
            ASSERT_TRUE(line >= 1 && line <= 55 && column >= 1 && column <= 80) << line << " " << column;
            ASSERT_NEAR(cell.width * 360, c.widthUnits, 1e-9);
            const unsigned char formCode = static_cast<unsigned char>(FormBuffer[line][column - 1]);
            const std::string at = "line " + std::to_string(line) + " column " + std::to_string(column) +
                                   " pitch " + std::to_string(c.pitchCode);
            EXPECT_EQ(cell.code, formCode < 32 ? 32 : formCode) << at;
            const bool inBold = line == 2 && column >= 2 && column <= 6;
            const bool inSuper = line == 2 && column >= 9 && column <= 12;
            const bool inUnderline = line == 2 && column >= 15 && column <= 18;
            EXPECT_EQ(cell.bold, inBold && c.boldPrints) << at;
            EXPECT_EQ(cell.script == Script::Superscript, inSuper) << at;
            EXPECT_EQ(cell.underline, inUnderline) << at;
            EXPECT_EQ(cell.quality, PrintQuality::Draft) << at;
        }
    }
}

TEST_F(PdfPrintJobTest, EveryJobOfAStreamStartsOnTheLineTheFirstOneDid) {
    // Four jobs at the three pitches, each with a word on form line 1.
    const int pitches[] = {8, 9, 10, 8};
    for (const int pitchCode : pitches) {
        FormBuffer[1].replace(0, 4, "Page");
        printInDraft(pitchCode);
    }
    const std::vector<PrintedPage> pages = interpretStream(printer.printed(), LETTER_PAPER);
    ASSERT_EQ(pages.size(), 4u) << "one page a job, and no blank page after the last";
    for (const PrintedPage& page : pages) {
        ASSERT_EQ(page.characters.size(), 55u * 80u);
        EXPECT_EQ(page.characters.front().code, 'P');
        EXPECT_DOUBLE_EQ(page.characters.front().line, 1.0 / 6) << "form line 1 on the sheet's second line";
        EXPECT_DOUBLE_EQ(page.characters.front().column, 0.0);
        EXPECT_DOUBLE_EQ(page.characters.back().line, 55.0 / 6);
    }
}

TEST_F(PdfPrintJobTest, ASpanLeftOpenEndsWithItsJob) {
    // Job 1: bold, superscript and underline started on line 3 and never
    // ended; job 2: plain text.
    for (const int pitchCode : {8, 10}) {
        startAfresh();
        printer.startAgain();
        FormBuffer[3].replace(0, 8, "\x02" "a \x10" "b \x17" "c");
        printInDraft(pitchCode);
        startAfresh();
        FormBuffer[1].replace(0, 5, "plain");
        const std::vector<PrintedPage> pages = printedPages(pitchCode);
        ASSERT_EQ(pages.size(), 2u);
        const PlacedCharacter& open = pages[0].characters[2 * 80 + 7];
        EXPECT_EQ(open.code, 'c');
        EXPECT_TRUE(open.underline && open.script == Script::Superscript) << "open to the end of job 1";
        EXPECT_EQ(open.bold, pitchCode != 10);
        for (const PlacedCharacter& cell : pages[1].characters) {
            ASSERT_FALSE(cell.bold || cell.underline || cell.script != Script::Normal)
                << "job 2 at " << cell.column << " " << cell.line << " pitch " << pitchCode;
        }
    }
}

// The form line and column of each cell of a page printed from `top`
// inches down and `margin` columns in at 10 cpi, checked against the form.
void expectFormAt(const PrintedPage& page, const FormLines& form, double top, int margin, const std::string& story) {
    for (const PlacedCharacter& cell : page.characters) {
        const int line = static_cast<int>((cell.line - top) * 6 + 0.5) + 1;
        const int column = static_cast<int>(cell.column * 10 + 0.5) + 1 - margin;
        ASSERT_TRUE(line >= 1 && line <= 55 && column >= 1 && column <= 80) << story << ": " << line << " " << column;
        EXPECT_EQ(cell.code, static_cast<unsigned char>(form[line][column - 1])) << story << ": " << line << " "
                                                                                 << column;
    }
}

TEST_F(PdfPrintJobTest, PagesMovedDownAndRightLandWhereTheyWereMovedAndTheNextJobAtTheEdge) {
    const FormLines form = formOf({{1, "\xc9\xcd\xcd\xbb"}, {30, std::string(70, ' ') + "edge"}, {55, "last"}});
    // 30/180 inch: one line of 1/6 inch.
    const PrintSettings moved = {.paperFeed = 30, .leftMargin = 5};
    sendFormPage(form, moved);
    const std::vector<PrintedPage> one = interpretStream(printer.printed(), LETTER_PAPER);
    ASSERT_EQ(one.size(), 1u);
    // The code line, then the feed, then form line 1; moved right, each
    // line ends at its last character.
    expectFormAt(one[0], form, 2.0 / 6, 5, "one page");
    EXPECT_EQ(one[0].characters.size(), 4u + 74u + 4u);

    // Two pages in one job and a job after it that is not moved: each page
    // is moved alike, and the next job prints at the edge again.
    printer.startAgain();
    sendFormPage(form, moved);
    sendFormPage(form, moved);
    endPrinterJob();
    std::size_t sent = 0;
    sendFormToPrinter(form, PrintSettings{}, sent);
    const std::vector<PrintedPage> pages = interpretStream(printer.printed(), LETTER_PAPER);
    ASSERT_EQ(pages.size(), 3u);
    for (std::size_t k = 0; k < pages.size(); ++k) {
        ASSERT_FALSE(pages[k].characters.empty());
        const double top = pages[k].characters.front().line;  // form line 1
        expectFormAt(pages[k], form, top, k < 2 ? 5 : 0, "page " + std::to_string(k + 1));
    }
    EXPECT_EQ(pages[1].characters.size(), one[0].characters.size());
    EXPECT_EQ(pages[2].characters.size(), 55u * 80u);
}

TEST_F(PdfPrintJobTest, EveryFeedOfDownMovesTheFormByItsOwnStepsAndNoLineMore) {
    const FormLines form = formOf({{1, "Top"}});
    for (int steps = 1; steps <= 255; ++steps) {
        printer.startAgain();
        sendFormPage(form, {.paperFeed = steps});
        const std::vector<PrintedPage> pages = interpretStream(printer.printed(), LETTER_PAPER);
        ASSERT_FALSE(pages.empty()) << steps;
        ASSERT_FALSE(pages[0].characters.empty()) << steps;
        // Form line 1 under the code line, fed by steps/180 inch.
        EXPECT_NEAR(pages[0].characters.front().line, 1.0 / 6 + steps / 180.0, 1.0 / 360) << "--down " << steps;
        EXPECT_EQ(pages[0].characters.front().code, 'T') << steps;
    }
}

TEST_F(PdfPrintJobTest, APrinterLeftAtAnEighthInchAnd12CpiPrintsTheFormTrueAndIsLeftAt10Cpi) {
    // Another program's job left the spacing at 1/8 inch (ESC 0) and the
    // pitch at 12 cpi (ESC M); after ours, plain text comes.
    FormBuffer[1].replace(0, 5, "first");
    FormBuffer[55].replace(0, 4, "last");
    std::string stream = "\x1b" "0\x1bM";
    printInDraft(CODE_12_CPI);
    stream += printer.printed() + "after";
    const std::vector<PrintedPage> pages = interpretStream(stream, LETTER_PAPER);
    ASSERT_EQ(pages.size(), 2u);
    const std::vector<PlacedCharacter>& cells = pages[0].characters;
    ASSERT_EQ(cells.size(), 55u * 80u);
    EXPECT_DOUBLE_EQ(cells.front().line, 1.0 / 6);
    EXPECT_DOUBLE_EQ(cells.back().line, 55.0 / 6) << "six lines to the inch";
    ASSERT_FALSE(pages[1].characters.empty());
    EXPECT_NEAR(pages[1].characters.front().width * 360, 36, 1e-9) << "the next job starts at 10 cpi";
}

}  // namespace
