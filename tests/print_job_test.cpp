// The print job: the bytes that reach the printer for each quality, pitch
// and kind of character, compared byte for byte through the real printer
// stream writing to a file; the menus that send nothing; and printers that
// fail while the editor goes on.
#include <filesystem>
#include <map>
#include <vector>

#include "console/printer.h"
#include "console/service_error.h"
#include "app/main_loop.h"
#include "print/print_command.h"
#include "print/print_job.h"
#include "tests/editor_test_fixture.h"
#include "tests/printer_fixture.h"

namespace {

using namespace std::literals;

// ESC "t" 1, ESC "6", ESC "R" 0: the code page 437 table, codes 128-159
// printable, the USA set; then ESC "2", 1/6 inch line spacing.
const std::string CHARACTER_SET = "\033t\1\0336\033R\0"s;
const std::string LINE_SPACING = "\0332";
// ESC "F", ESC "-" 0, ESC "T": bold, underline and superscript off.
const std::string ATTRIBUTES_OFF = "\033F\033-\0\033T"s;
const std::string DRAFT = "\033x\0"s;
const std::string FINAL = "\033x\1"s;
const std::string TEN_CPI = "\022\033P";
const std::string TWELVE_CPI = "\022\033M";
const std::string CONDENSED = "\033P\017";
const std::string BLANK_LINE = std::string(80, ' ');

// A form line: the text, then blanks to column 80.
std::string formLine(const std::string& text) { return text + std::string(FORM_COLUMNS - text.size(), ' '); }

// The bytes of one job: the character set, the line spacing, the quality,
// the pitch and its line end, the 55 printed lines (blank unless given) each
// with its line end, the attributes off, 10 cpi, the draft reset and its
// line end, the form feed.
std::string jobBytes(const std::string& quality, const std::string& pitch,
                     const std::map<int, std::string>& printedLines = {}) {
    std::string bytes = CHARACTER_SET + LINE_SPACING + quality + pitch + "\r\n";
    for (int n = 1; n <= FORM_LINES; ++n) {
        const auto given = printedLines.find(n);
        bytes += (given == printedLines.end() ? BLANK_LINE : given->second) + "\r\n";
    }
    return bytes + ATTRIBUTES_OFF + TEN_CPI + DRAFT + "\r\n" + "\f";
}

class PrintJobTest : public EditorWithPrinterTest {
protected:
    std::string printerFile;

    void SetUp() override {
        EditorWithPrinterTest::SetUp();
        printerFile = printer.file;
    }

    static void printTo(const std::string& destination) { TestPrinter::printTo(destination); }
    std::string printed() const { return printer.printed(); }

    // Prints the form at the pitch in the quality chosen by the keys (Enter
    // for DRAFT, "f" and Enter for FINAL), confirming with Enter; true when
    // the job returned without waiting for another key.
    bool printsWith(int pitchCode, const std::vector<std::string>& qualityKeys = {ENTER}) {
        EditorState.pitchCode = pitchCode;
        for (const std::string& k : qualityKeys) backend.keys.push_back(k);
        queue({ENTER});
        return !runsOutOfKeys([] { printJob(); });
    }

    // Shows the form's lines in the view, as the editor would.
    static void showForm() {
        for (int r = 1; r <= VIEW_ROWS; ++r) fastPrint(FormBuffer[r], r, 1);
    }
};

TEST_F(PrintJobTest, TheBlankFormInDraftAt10CpiIsTheWholeStreamOf4544Bytes) {
    ASSERT_TRUE(printsWith(8));
    // The head: ESC t 1, ESC 6, ESC R 0, ESC 2, ESC x 0, DC2 ESC P, CR LF.
    const std::string head =
        "\x1b\x74\x01" "\x1b\x36" "\x1b\x52\x00" "\x1b\x32" "\x1b\x78\x00" "\x12\x1b\x50" "\r\n"s;
    // The tail: ESC F, ESC - 0, ESC T, DC2 ESC P, ESC x 0, CR LF, FF and
    // nothing after.
    const std::string tail = "\x1b\x46" "\x1b\x2d\x00" "\x1b\x54" "\x12\x1b\x50" "\x1b\x78\x00" "\r\n" "\x0c"s;
    std::string lines;
    for (int n = 0; n < 55; ++n) lines += std::string(80, ' ') + "\r\n";
    const std::string expected = head + lines + tail;
    ASSERT_EQ(expected.size(), 4544u);
    EXPECT_EQ(printed(), expected);
}

TEST_F(PrintJobTest, EveryFeedAndMarginGoesOutAsItsOwnByteWithNothingAfterIt) {
    // Form line 1 starts with a letter, so the byte after a feed is known.
    FormBuffer[1] = formLine("A");
    for (int steps = 1; steps <= 255; ++steps) {
        printer.startAgain();
        sendFormPage(FormBuffer, {.paperFeed = steps});
        const std::string job = printed();
        const std::size_t feed = job.find("\r\n\033J");
        ASSERT_NE(feed, std::string::npos) << steps;
        ASSERT_EQ(job.find("\033J", feed + 4), std::string::npos) << steps;
        EXPECT_EQ(static_cast<unsigned char>(job[feed + 4]), steps) << "--down " << steps;
        EXPECT_EQ(job[feed + 5], 'A') << "--down " << steps << ": form line 1 comes next";
        EXPECT_EQ(job.size(), 4544u + 3u) << "--down " << steps;
    }
    for (int columns = 1; columns <= 40; ++columns) {
        printer.startAgain();
        sendFormPage(FormBuffer, {.leftMargin = columns});
        const std::string job = printed();
        const std::string margin = TEN_CPI + "\033l";
        const std::size_t set = job.find(margin);
        ASSERT_NE(set, std::string::npos) << columns;
        EXPECT_EQ(static_cast<unsigned char>(job[set + margin.size()]), columns) << "--right " << columns;
        EXPECT_EQ(job.substr(set + margin.size() + 1, 3), "\r\nA") << "--right " << columns << ": the line end next";
        const std::string reset = "\033l\0"s;
        EXPECT_TRUE(job.ends_with(reset + DRAFT + "\r\n\f")) << "--right " << columns << ": the margin back to 0";
    }
}

struct StreamCase {
    const char* story;
    int pitchCode;
    std::vector<std::string> qualityKeys;
    std::string quality;
    std::string pitch;
};

TEST_F(PrintJobTest, EachQualityAndPitchStartsTheJobWithItsCodesAndEndsInDraft) {
    const std::vector<StreamCase> cases = {
        {"FINAL at 10 cpi", 8, {"f", ENTER}, FINAL, TEN_CPI},
        {"DRAFT at 12 cpi", 9, {ENTER}, DRAFT, TWELVE_CPI},
        {"DRAFT condensed", 10, {ENTER}, DRAFT, CONDENSED},
        {"FINAL condensed", 10, {RIGHT, ENTER}, FINAL, CONDENSED},
    };
    for (const StreamCase& c : cases) {
        startAfresh();
        printer.startAgain();
        ASSERT_TRUE(printsWith(c.pitchCode, c.qualityKeys)) << c.story;
        EXPECT_EQ(printed(), jobBytes(c.quality, c.pitch)) << c.story;
    }
}

TEST_F(PrintJobTest, TwoJobsInARowEachSetTheirOwnPitch) {
    // WIDTH, 12 CPI, then PRINT, DRAFT, START PRINTING; then again at 10 CPI.
    queue({"w", ENTER, "1", ENTER, ENTER, ENTER, ENTER});
    EXPECT_FALSE(runsOutOfKeys([] { printCommand(); }));
    queue({"w", ENTER, ENTER, ENTER, ENTER, ENTER});
    EXPECT_FALSE(runsOutOfKeys([] { printCommand(); }));
    EXPECT_EQ(printed(), jobBytes(DRAFT, TWELVE_CPI) + jobBytes(DRAFT, TEN_CPI));
}

struct LineCase {
    const char* story;
    std::string formText;
    int pitchCode;
    std::string pitch;
    std::string printedLine;
};

TEST_F(PrintJobTest, AttributeMarksPrintAsABlankAndTheirCodeBoldNotInCondensed) {
    // Line 7: a bold start mark in column 2, "Total", the end mark in 8.
    const std::string bold = " \x02Total\x01";
    const std::string boldWithCodes = " " " \033E" "Total" " \033F" + std::string(72, ' ');
    const std::string boldAsBlanks = " " " " "Total" " " + std::string(72, ' ');
    ASSERT_EQ(boldWithCodes.size() + 2, 86u);
    ASSERT_EQ(boldAsBlanks.size() + 2, 82u);
    const std::string others = "\x10sup\x11 \x17und\x12";
    const std::string othersWithCodes =
        " \033S\0" "sup" " \033T" " " " \033-\1" "und" " \033-\0"s + std::string(69, ' ');
    const std::vector<LineCase> cases = {
        {"bold at 10 cpi", bold, 8, TEN_CPI, boldWithCodes},
        {"bold at 12 cpi", bold, 9, TWELVE_CPI, boldWithCodes},
        {"bold in condensed", bold, 10, CONDENSED, boldAsBlanks},
        {"superscript and underline at 10 cpi", others, 8, TEN_CPI, othersWithCodes},
        {"superscript and underline at 12 cpi", others, 9, TWELVE_CPI, othersWithCodes},
        {"superscript and underline in condensed", others, 10, CONDENSED, othersWithCodes},
    };
    for (const LineCase& c : cases) {
        startAfresh();
        printer.startAgain();
        FormBuffer[7] = formLine(c.formText);
        ASSERT_TRUE(printsWith(c.pitchCode)) << c.story;
        EXPECT_EQ(printed(), jobBytes(DRAFT, c.pitch, {{7, c.printedLine}})) << c.story;
    }
}

TEST_F(PrintJobTest, OtherControlCodesAndDeletePrintAsBlanksAndEveryOtherCodeUnchanged) {
    // Control codes that are not marks, a carriage return and a line feed
    // among them, so that no printed line breaks where the form has none;
    // code 127, which 9-pin printers take as DEL.
    FormBuffer[1] = formLine("a\x00\x05\r\n\x1b\x0c\x1f\x03\x7fz"s);
    std::string boxes;
    for (int code = 128; code <= 255; ++code) boxes += static_cast<char>(code);
    FormBuffer[2] = formLine(boxes.substr(0, 80));
    FormBuffer[3] = formLine(boxes.substr(80) + "~ [\\]{|}");
    ASSERT_TRUE(printsWith(8));
    EXPECT_EQ(printed(), jobBytes(DRAFT, TEN_CPI, {{1, formLine("a         z")}, {2, FormBuffer[2]}, {3, FormBuffer[3]}}));
}

TEST_F(PrintJobTest, AMarkOrADeleteIsTranslatedInEveryColumnOfALine) {
    const JobCodes codes = jobCodes(PrintSettings{});
    for (int column = 1; column <= FORM_COLUMNS; ++column) {
        for (const char code : {'\x02', '\x7f', '\x1f'}) {
            printer.startAgain();
            // A line of box characters with the code in the column.
            FormBuffer[3] = std::string(FORM_COLUMNS, '\xc4');
            FormBuffer[3][static_cast<std::size_t>(column - 1)] = code;
            sendFormPage(FormBuffer, codes);
            std::string printedLine = FormBuffer[3];
            printedLine.replace(static_cast<std::size_t>(column - 1), 1, code == '\x02' ? " \033E" : " ");
            EXPECT_EQ(printed(), jobBytes(DRAFT, TEN_CPI, {{3, printedLine}})) << "column " << column;
        }
    }
}

struct LeaveCase {
    const char* story;
    std::vector<std::string> keys;
};

TEST_F(PrintJobTest, EscOrCancelInEitherMenuSendsNothing) {
    const std::vector<LeaveCase> cases = {
        {"Esc at the quality", {ESC}},
        {"MAIN-MENU at the quality", {"m", ENTER}},
        {"Esc at the confirmation", {ENTER, ESC}},
        {"CANCEL at the confirmation", {"f", ENTER, "c", ENTER}},
    };
    for (const LeaveCase& c : cases) {
        startAfresh();
        for (const std::string& k : c.keys) backend.keys.push_back(k);
        EXPECT_FALSE(runsOutOfKeys([] { printJob(); })) << c.story;
        EXPECT_FALSE(std::filesystem::exists(printerFile)) << c.story;
    }
}

TEST_F(PrintJobTest, TheMenusAskForQualityThenConfirmation) {
    EXPECT_TRUE(runsOutOfKeys([] { printJob(); }));
    EXPECT_EQ(textAt(MESSAGE_ROW, 1, 24), " DRAFT  FINAL  MAIN-MENU");
    EXPECT_EQ(highlightedItem(MENU_QUALITY), 1);
    queue({ENTER});
    EXPECT_TRUE(runsOutOfKeys([] { printJob(); }));
    EXPECT_EQ(textAt(MESSAGE_ROW, 1, 24), " START PRINTING  CANCEL ");
    EXPECT_EQ(highlightedItem(MENU_PRINT_CONFIRM), 1);
}

TEST_F(PrintJobTest, TheUserSeesNowPrintingAndTheJobChangesNothing) {
    FormBuffer[4] = formLine("\xda\xc4\xbf \x02name\x01");
    showForm();
    EditorState.pitchCode = 9;
    ASSERT_TRUE(printsWith(9));
    // Shown on the terminal although no key has been waited for since.
    EXPECT_EQ(rowText(backend.shown, MESSAGE_ROW).substr(0, 16), "Now printing... ");
    EXPECT_EQ(FormBuffer[4], formLine("\xda\xc4\xbf \x02name\x01"));
    EXPECT_EQ(row(4), FormBuffer[4]);
    EXPECT_EQ(EditorState.pitchCode, 9);
    EXPECT_FALSE(errorHandlerInstalled());
    EXPECT_EQ(backend.bells, 0);
}

struct PrinterFailure {
    const char* story;
    std::string destination;
    std::string message;
};

TEST_F(PrintJobTest, AFailingPrinterIsReportedAndTheEditorGoesOn) {
    const std::vector<PrinterFailure> cases = {
        {"a path that cannot be opened", "/nonexistent-formedit/printer",
         "Printer error: Device unavailable.  Press <ANY KEY> "},
        {"a device out of paper", "/dev/full", "Printer error: Out of paper.  Press <ANY KEY> "},
        {"a command that fails at once", "|false", "Printer error: Device fault.  Press <ANY KEY> "},
        {"a command that never reads", "|sleep 30", "Printer error: Device timeout.  Press <ANY KEY> "},
        {"a spooler that says why", "|echo 'lp: The printer or class does not exist.' >&2; exit 1",
         "Printer error: lp: The printer or class does not exist.  Press <ANY KEY> "},
    };
    for (const PrinterFailure& c : cases) {
        startAfresh();
        closePrinterStream();
        printTo(c.destination);
        FormBuffer[2] = formLine("unsaved work");
        showForm();

        // PRINT, PRINT, DRAFT, START PRINTING: the message waits for a key.
        queue({"p", ENTER, ENTER, ENTER, ENTER});
        EXPECT_TRUE(runsOutOfKeys([] { mainLoop(); })) << c.story;
        EXPECT_EQ(textAt(MESSAGE_ROW, 1, c.message.size()), c.message) << c.story;
        EXPECT_EQ(backend.bells, 1) << c.story;
        EXPECT_FALSE(errorHandlerInstalled()) << c.story;

        // After a key the main menu comes back over the unchanged form.
        backend.keys.clear();
        queue({"p", ENTER, ENTER, ENTER, ENTER, "x"});
        EXPECT_TRUE(runsOutOfKeys([] { mainLoop(); })) << c.story;
        EXPECT_EQ(textAt(MESSAGE_ROW, 1, 11), " BOX  LINE ") << c.story;
        EXPECT_EQ(highlightedItem(MENU_MAIN), 1) << c.story;
        EXPECT_EQ(FormBuffer[2], formLine("unsaved work")) << c.story;
        EXPECT_EQ(row(2), FormBuffer[2]) << c.story;
    }
}

TEST_F(PrintJobTest, ACommandsLongMessageIsCutToFitTheRowInCodePage437) {
    // 61 characters, an e acute among them, and no name in them: the report
    // keeps the first 45, then "...", and ends at column 80 over the status
    // line.
    const std::string said = "caf\u00e9: " + std::string(55, 'x');
    printTo("|echo '" + said + "' >&2; exit 1");
    queue({ENTER, ENTER, "x"});
    ASSERT_FALSE(runsOutOfKeys([] { printJob(); }));
    const std::string expected = "Printer error: caf\x82: " + std::string(39, 'x') + "...  Press <ANY KEY>";
    ASSERT_EQ(expected.size(), 80u);
    EXPECT_EQ(textAt(MESSAGE_ROW, 1, 80), expected);
}

struct ReasonCase {
    const char* story;
    std::string said;     // the command's first line on its standard error
    std::string message;  // row 25 from column 1
};

// A command's line that does not fit keeps its reason: the name in it is
// shortened in its middle, and where that is not enough the command's own
// name before it goes too.
TEST_F(PrintJobTest, ACommandsReasonStaysWholeAndTheNameInItIsShortened) {
    const std::vector<ReasonCase> cases = {
        {"a PDF into a missing folder", "formedit-pdf: /nonexistent/dir/x.pdf: No such file or directory",
         "Printer error: /nonexisten.../x.pdf: No such file or directory.  Press <ANY KEY>"},
        {"a PDF under a long home", "formedit-pdf: /home/user/forms/form-1.pdf: No such file or directory",
         "Printer error: /home/.../form-1.pdf: No such file or directory.  Press <ANY KEY>"},
        {"a name that can give enough room", "formedit-pdf: /tmp/a/b/c/d/e/out.pdf: Permission denied",
         "Printer error: formedit-pdf: /tm.../out.pdf: Permission denied.  Press <ANY KEY>"},
        {"a short one, whole", "formedit-pdf: /tmp/x.pdf: Permission denied",
         "Printer error: formedit-pdf: /tmp/x.pdf: Permission denied.  Press <ANY KEY> "},
        {"a spooler's whole sentence, which fills the row", "lp: Error - The printer or class does not exist.",
         "Printer error: lp: Error - The printer or class does not exist.  Press <ANY KEY>"},
    };
    for (const ReasonCase& c : cases) {
        startAfresh();
        closePrinterStream();
        printTo("|cat >/dev/null; echo '" + c.said + "' >&2; exit 1");
        queue({ENTER, ENTER});
        EXPECT_TRUE(runsOutOfKeys([] { printJob(); })) << c.story;
        ASSERT_LE(c.message.size(), 80u) << c.story;
        EXPECT_EQ(row(MESSAGE_ROW), c.message + std::string(80 - c.message.size(), ' ')) << c.story;
    }
}

// With no printer named and no printer device, the report says how to
// choose one.
TEST_F(PrintJobTest, NoPrinterAtAllNamesTheWayToChooseOne) {
    unsetenv("FORMEDIT_PRINTER");
    const PrinterDestination destination = printerDestination();
    if (std::filesystem::exists(destination.name)) GTEST_SKIP() << "this machine has a printer: " << destination.name;
    queue({ENTER, ENTER});
    EXPECT_TRUE(runsOutOfKeys([] { printJob(); }));
    EXPECT_EQ(textAt(MESSAGE_ROW, 1, 80),
              "Printer error: Device unavailable, set FORMEDIT_PRINTER (F1).  Press <ANY KEY>  ");
}

TEST_F(PrintJobTest, AfterAFailureTheNextJobGoesOutWhole) {
    printTo("/dev/full");
    queue({ENTER, ENTER, "x"});
    ASSERT_FALSE(runsOutOfKeys([] { printJob(); }));
    ASSERT_EQ(backend.bells, 1);

    printTo(printerFile);
    ASSERT_TRUE(printsWith(8));
    EXPECT_EQ(printed(), jobBytes(DRAFT, TEN_CPI));
}

}  // namespace
