// Filling in forms from the command line, run in this process with its
// standard streams caught: --set, --merge and --output against the forms
// filled by hand, the pages of --data-only, --align and --copies, where
// --down and --right put the form, and every fault of the data, after
// which nothing is printed or written.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "console/files.h"
#include "app/command_line.h"
#include "app/command_runs.h"
#include "editor/form_text.h"
#include "print/print_job.h"
#include "print/printer_codes.h"
#include "tests/editor_test_fixture.h"
#include "tests/form_lines.h"
#include "tests/printer_fixture.h"
#include "tests/scratch_directory.h"

namespace {

using namespace std::string_literals;

// Code page 437 bytes for a box corner, three line pieces and the other corner. The five bytes and
// the 20 of " Delivery note  No. " put the field no at column 26.
const std::string BOX = "\xda\xc4\xc4\xc4\xbf";

// Four fields, one of them twice, a bold span around one, and brace texts
// that are no fields.
FormLines sampleForm() {
    return formOf({
        {1, BOX + " Delivery note  No. {no>___}"},
        {2, "Customer: {Customer..........}"},
        {3, "\x02{title^      }\x01 {x}"},
        {4, "{ note } {} {a-b} {customer}"},
        {55, "last line"},
    });
}

// The sample form with a record's values written in by hand.
struct HandFilled {
    // The values are held already padded to the width of their span, in code page 437, because
    // filledByHand joins them to the text as they are.
    std::string no;        // 8 wide, right
    std::string customer;  // 20 wide, left
    std::string title;     // 14 wide, centred
    std::string x;         // 3 wide
    std::string again;     // the customer in 10
};

// Follows sampleForm line by line and must change with it. The bytes 2 and 1 around the title stay
// in place, since filling a field leaves the marks beside it alone.
FormLines filledByHand(const HandFilled& v) {
    return formOf({
        {1, BOX + " Delivery note  No. " + v.no},
        {2, "Customer: " + v.customer},
        {3, "\x02" + v.title + "\x01 " + v.x},
        {4, "{ note } {} {a-b} " + v.again},
        {55, "last line"},
    });
}

// Padding worked out by hand: Dr "J" has 6 characters, so a centred span of 14 leaves 4 blanks on
// both sides. "Smith, Ann" is exactly 10 long and just fits the narrower customer span.
const HandFilled FIRST = {"      12", "Smith, Ann          ", "    Dr \"J\"    ", "1  ", "Smith, Ann"};
// The accented letters are single code page 437 bytes here, while SAMPLE_DATA spells them in
// UTF-8. Señor leaves 9 blanks in the 14 of the title, and the odd one goes to the right: 4
// before, 5 after.
const HandFilled SECOND = {"       7", "Jos\x82 M\x81\xa4z           ", "    Se\xa4or     ", "   ", "Jos\x82 M\x81\xa4z "};
// The number and x fill their spans to the last column, and the empty customer cell turns both
// customer spans into blanks.
const HandFilled THIRD = {"12345678", "                    ", "      ab      ", "xyz", "          "};

// The data of the three records: a byte order mark, CR LF, headers in
// other cases, a quoted comma, doubled quotes, UTF-8 names, an empty line
// and an empty cell.
const std::string SAMPLE_DATA =
    "\xEF\xBB\xBF" "CUSTOMER,No,Title,X\r\n"
    "\"Smith, Ann\",12,\"Dr \"\"J\"\"\",1\r\n"
    "\r\n"
    "Jos\u00e9 M\u00fc\u00f1z,7,Se\u00f1or,\r\n"
    ",12345678,ab,xyz\r\n";

struct RunResult {
    // The start value of -1 differs from the statuses the tests expect, so a result that was not
    // filled in cannot pass for a good run.
    int status = -1;
    std::string out;
    std::string err;
};

// Holds what the tests share: a form and its data on disk, a way to run a command line, and two
// ways to get printer bytes. jobOf builds the expected bytes by sending a form directly, printedBy
// gets the actual ones from a run, and the tests compare the two.
class FillInRunTest : public EditorWithPrinterTest {
protected:
    ScratchDirectory scratch;
    // Keeps the current directory as it is, so that bare names such as form.frm still lead into
    // scratch, and the files that catch the streams stay out of the directory the tests work in.
    ScratchDirectory streams{CurrentDirectory::Keep};

    void SetUp() override {
        EditorWithPrinterTest::SetUp();
        writeBytes("form.frm", formFileBytes(sampleForm()));
        writeBytes("data.csv", SAMPLE_DATA);
    }
    void TearDown() override {
        closeAllFiles();
        EditorWithPrinterTest::TearDown();
    }

    // Runs the command line as the program does without the screen, with
    // the text on standard input, and catches what it writes.
    RunResult run(const std::vector<std::string>& arguments, const std::string& input = "") {
        // The input has to be on disk before the file is opened for reading below. With the
        // default empty string the run meets the end of its input at once.
        writeBytes(streams.file("in"), input);
        // Text still waiting in the stdout buffer belongs to the test program. Without this flush
        // it would come out after the switch and be caught as output of the run.
        std::fflush(stdout);
        // Copies of the three descriptors, taken before dup2 overwrites them; they are the one way
        // back to the real streams.
        const int saved[3] = {dup(0), dup(1), dup(2)};
        const int in = open(streams.file("in").c_str(), O_RDONLY);
        // O_TRUNC drops what an earlier run of the same test wrote, so a result holds the text of
        // one run.
        const int out = open(streams.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(streams.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // From here until the streams are put back, no check may be made: its failure message
        // would go into the caught files and not to the terminal.
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        RunResult result;
        const CommandLine line = readCommandLine(arguments);
        // A usage error gives its status without a run. Other command lines go through the same
        // entry that does the work when there is no screen.
        result.status = line.mode == CommandMode::UsageError ? USAGE_ERROR_STATUS : runWithoutScreen(line);
        // Pushes the run's buffered output into the file while descriptor 1 still leads there.
        // After the loop below it would reach the real standard output, and result.out would lack
        // it.
        std::fflush(stdout);
        for (int fd = 0; fd < 3; ++fd) {
            // dup2 closes the redirected descriptor and puts the saved one in its place; the saved
            // copy is then closed, so that many runs in one test do not use up descriptors.
            dup2(saved[fd], fd);
            close(saved[fd]);
        }
        close(in);
        close(out);
        close(err);
        result.out = readBytes(streams.file("out"));
        result.err = readBytes(streams.file("err"));
        return result;
    }

    // What sendFormToPrinter sends for the form, with the form's place on
    // the paper left as it is.
    std::string jobOf(const FormLines& form, int pitchCode = CODE_10_CPI, int quality = QUALITY_DRAFT) {
        // Filled in by sendFormToPrinter, but not looked at: the bytes that reached the printer
        // are what counts here.
        std::size_t sent = 0;
        sendFormToPrinter(form, {.printQuality = quality, .pitchCode = pitchCode}, sent);
        const std::string bytes = printer.printed();
        // Clears the printer so that the next job is read alone. Because jobOf and printedBy both
        // do this before they return, they can stand in one EXPECT_EQ, whose arguments have no
        // fixed order of evaluation.
        printer.startAgain();
        return bytes;
    }

    // What the run sends to the printer; nothing on its standard streams.
    std::string printedBy(const std::vector<std::string>& arguments, const std::string& input = "") {
        const RunResult result = run(arguments, input);
        EXPECT_EQ(result.status, 0) << result.err;
        // Joins both streams so that one check covers them: a print that succeeds has to be
        // silent.
        EXPECT_EQ(result.out + result.err, "");
        const std::string bytes = printer.printed();
        printer.startAgain();
        return bytes;
    }
};

TEST_F(FillInRunTest, SetFillsTheFormAsIfTypedInAndTheFieldsWithoutAValueAreBlank) {
    const std::string byHand = jobOf(filledByHand(FIRST));
    // Mixes the two ways of writing the option, --set NAME=VALUE and --set=NAME=VALUE, and spells
    // names in another case than the form does. The single Customer value has to fill both of its
    // spans.
    EXPECT_EQ(printedBy({"--print", "--set", "Customer=Smith, Ann", "--set=NO=12", "--set", "title=Dr \"J\"",
                         "--set", "x=1", "form.frm"}),
              byHand);
    // Values at the end of a line can be left empty, since blanks there make no difference to the
    // job. The title needs its 14 blanks, because the end mark and the field x come after it.
    const HandFilled onlyNumber = {"       5", "", "              ", "", ""};
    EXPECT_EQ(printedBy({"--print", "--set", "no=5", "form.frm"}), jobOf(filledByHand(onlyNumber)));
    // The value is UTF-8, as --import reads text.
    const RunResult exported = run({"--export", "--set", "customer=Jos\u00e9 M\u00fc\u00f1z", "--set", "no=7", "--set",
                              "title=Se\u00f1or", "form.frm"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    // x is not set, which matches the three blanks it has in SECOND.
    EXPECT_EQ(exported.out, formAsText(filledByHand(SECOND)));
    EXPECT_EQ(readBytes("form.frm"), formFileBytes(sampleForm())) << "the form file is not changed";
}

TEST_F(FillInRunTest, AMergeIsThePrintJobsOfTheFormsFilledByHandOneAfterAnother) {
    writeBytes("first.frm", formFileBytes(filledByHand(FIRST)));
    writeBytes("second.frm", formFileBytes(filledByHand(SECOND)));
    writeBytes("third.frm", formFileBytes(filledByHand(THIRD)));
    const std::string byHand = printedBy({"--print", "first.frm", "second.frm", "third.frm"});
    // First makes sure that printing three files gives the three jobs in a row. As an ASSERT it
    // ends the test on failure, since byHand is the measure for the merges below.
    ASSERT_EQ(byHand, jobOf(filledByHand(FIRST)) + jobOf(filledByHand(SECOND)) + jobOf(filledByHand(THIRD)));
    EXPECT_EQ(printedBy({"--merge", "data.csv", "form.frm"}), byHand);

    const std::string finalAt12 = printedBy({"--print", "--quality=final", "--pitch=12", "first.frm", "second.frm",
                                             "third.frm"});
    // Quality and pitch have to reach the merged pages just as they reach printed files, and here
    // the data file is given with an equals sign.
    EXPECT_EQ(printedBy({"--merge=data.csv", "--quality=final", "--pitch=12", "form.frm"}), finalAt12);

    // Standard input, with semicolons.
    const std::string semicolons =
        "\xEF\xBB\xBF" "CUSTOMER;No;Title;X\r\n"
        "\"Smith, Ann\";12;\"Dr \"\"J\"\"\";1\r\n"
        "\r\n"
        "Jos\u00e9 M\u00fc\u00f1z;7;Se\u00f1or;\r\n"
        ";12345678;ab;xyz\r\n";
    EXPECT_EQ(printedBy({"--merge=-", "--separator=;", "form.frm"}, semicolons), byHand);
}

TEST_F(FillInRunTest, AMergeIsOneJobWhereAPrintOfThreeFilesIsThree) {
    writeBytes("first.frm", formFileBytes(filledByHand(FIRST)));
    // The printer is a shell command that adds the bytes to jobs.prn and then one line to jobs.
    // The command runs once for each job opened, so the lines in jobs count the jobs while
    // jobs.prn keeps their bytes.
    const std::string command = "|cat >> " + scratch.file("jobs.prn") + "; echo job >> " + scratch.file("jobs");
    TestPrinter::printTo(command);
    EXPECT_EQ(run({"--merge=data.csv", "form.frm"}).status, 0);
    EXPECT_EQ(readBytes("jobs"), "job\n");
    EXPECT_EQ(run({"--print", "first.frm", "first.frm", "first.frm"}).status, 0);
    // One line from the merge and three from the print of three files. The files add up over both
    // runs because the command appends.
    EXPECT_EQ(readBytes("jobs"), "job\njob\njob\njob\n");
    // Has to come before jobOf, which reads its bytes back from printer.file. With the command
    // still set, the expected jobs would be added to jobs.prn instead.
    TestPrinter::printTo(printer.file);
    const std::string first = jobOf(filledByHand(FIRST));
    EXPECT_EQ(readBytes("jobs.prn"),
              first + jobOf(filledByHand(SECOND)) + jobOf(filledByHand(THIRD)) + first + first + first);
}

// The sample form filled by hand with only its fields and the bold marks
// left.
FormLines dataOnly(const HandFilled& v) {
    return formOf({{1, std::string(25, ' ') + v.no},
                   {2, std::string(10, ' ') + v.customer},
                   {3, "\x02" + v.title + "\x01 " + v.x},
                   {4, std::string(18, ' ') + v.again}});
}

struct PageCase {
    std::vector<std::string> arguments;
    std::vector<FormLines> pages;  // in the order printed
};

TEST_F(FillInRunTest, DataOnlyAlignAndCopiesPrintTheirPages) {
    // Fields alone: the others blank, with the braces where no value is given.
    FormLines onlyFields = formOf({{1, std::string(25, ' ') + "{no>___}"}, {2, "          {Customer..........}"},
                                   {3, "\x02{title^      }\x01 {x}"}, {4, std::string(18, ' ') + "{customer}"}});
    // --align fills the whole width of a field with X, so the widths 8, 20, 14, 3 and 10 show
    // where values can stand.
    FormLines marks = filledByHand({"XXXXXXXX", std::string(20, 'X'), std::string(14, 'X'), "XXX", std::string(10, 'X')});
    FormLines marksOnly = formOf({{1, std::string(25, ' ') + "XXXXXXXX"}, {2, "          " + std::string(20, 'X')},
                                  {3, "\x02" + std::string(14, 'X') + "\x01 XXX"}, {4, std::string(18, ' ') + "XXXXXXXXXX"}});
    const FormLines first = filledByHand(FIRST);
    // Copies of one record come out together: with --copies 2 the merge prints the first record
    // twice before it goes on to the second.
    const std::vector<PageCase> cases = {
        {{"--print", "--data-only", "form.frm"}, {onlyFields}},
        {{"--print", "--align", "form.frm"}, {marks}},
        {{"--print", "--align", "--data-only", "form.frm"}, {marksOnly}},
        {{"--print", "--data-only", "--set", "no=12", "--set", "title=Dr \"J\"", "form.frm"},
         {dataOnly({"      12", "", "    Dr \"J\"    ", "", ""})}},
        {{"--print", "--copies=3", "form.frm"}, {sampleForm(), sampleForm(), sampleForm()}},
        {{"--merge=data.csv", "--data-only", "--copies", "2", "form.frm"},
         {dataOnly(FIRST), dataOnly(FIRST), dataOnly(SECOND), dataOnly(SECOND), dataOnly(THIRD), dataOnly(THIRD)}},
    };
    for (const PageCase& c : cases) {
        std::string expected;
        for (const FormLines& page : c.pages) expected += jobOf(page);
        // The message takes its label from the second and third argument, so a case needs at least
        // three arguments.
        EXPECT_EQ(printedBy(c.arguments), expected) << c.arguments[1] << " " << c.arguments[2];
    }
}

// The job as --down and --right move it: the feed before the first form
// line, the margin after the pitch code and back to 0 before the closing
// draft code, and the form lines sent without their trailing blanks.
std::string placed(const std::string& job, int down, int right) {
    std::size_t lineEnd = job.find("\r\n");
    // The job's opening codes end at its first CR LF. The margin code goes in just before that, so
    // that it is in force when the first form line is printed.
    std::string moved = job.substr(0, lineEnd) + (right > 0 ? leftMarginCode(right) : "") + "\r\n";
    std::size_t start = lineEnd + 2;
    for (int n = 1; n <= FORM_LINES; ++n) {
        lineEnd = job.find("\r\n", start);
        std::string line = job.substr(start, lineEnd - start);
        // For a line of blanks find_last_not_of returns npos, and adding 1 gives 0, so the whole
        // line is erased.
        if (right > 0) line.erase(line.find_last_not_of(' ') + 1);
        // The feed is joined on after the blanks are cut. A feed code for 32 ends in the byte of a
        // blank and would lose it if the line were trimmed with the code already in front.
        moved += (n == 1 && down > 0 ? paperFeedCode(down) : "") + line + "\r\n";
        start = lineEnd + 2;
    }
    std::string tail = job.substr(start);
    // rfind picks the last draft code, the one that closes the job. The tail must contain one,
    // since insert throws when given npos.
    if (right > 0) tail.insert(tail.rfind(draftQualityCode), leftMarginCode(0));
    return moved + tail;
}

struct PlacementCase {
    int down;
    int right;
    const char* pitch;
    int pitchCode;
    const char* quality;
    int printQuality;
};

TEST_F(FillInRunTest, DownAndRightMoveEveryPageOfTheJob) {
    // Covers each option alone and both together, with the largest feed here, 255, next to a
    // margin of 40 columns in condensed print.
    const std::vector<PlacementCase> cases = {
        {30, 0, "10", CODE_10_CPI, "draft", QUALITY_DRAFT},
        {0, 5, "10", CODE_10_CPI, "draft", QUALITY_DRAFT},
        {255, 40, "condensed", CODE_CONDENSED, "final", QUALITY_FINAL},
        {1, 1, "12", CODE_12_CPI, "final", QUALITY_FINAL},
    };
    for (const PlacementCase& c : cases) {
        startAfresh();
        std::vector<std::string> placement = {"--pitch", c.pitch, "--quality", c.quality};
        if (c.down > 0) placement.push_back("--down=" + std::to_string(c.down));
        if (c.right > 0) placement.push_back("--right=" + std::to_string(c.right));
        const std::string story = "down " + std::to_string(c.down) + " right " + std::to_string(c.right);

        std::vector<std::string> print = {"--print", "--copies=2", "form.frm"};
        print.insert(print.end(), placement.begin(), placement.end());
        const std::string page = placed(jobOf(sampleForm(), c.pitchCode, c.printQuality), c.down, c.right);
        // With two copies the feed and the margin have to appear again in the second page, since
        // the page is expected twice with the same codes.
        EXPECT_EQ(printedBy(print), page + page) << story;

        std::vector<std::string> merge = {"--merge=data.csv", "form.frm"};
        merge.insert(merge.end(), placement.begin(), placement.end());
        std::string pages;
        for (const HandFilled& values : {FIRST, SECOND, THIRD}) {
            pages += placed(jobOf(filledByHand(values), c.pitchCode, c.printQuality), c.down, c.right);
        }
        EXPECT_EQ(printedBy(merge), pages) << story;
    }
    // A feed of 32 ends in the byte of a blank, which the first line's
    // trailing blanks must not take with them.
    writeBytes("blank.frm", formFileBytes(formOf({})));
    // An empty form is the hard case: after its blanks are gone, the feed code is all that is left
    // of the first line.
    EXPECT_EQ(printedBy({"--print", "--down=32", "--right=3", "blank.frm"}), placed(jobOf(formOf({})), 32, 3));

    // The bytes themselves, for one page at 10 cpi moved 5 right and fed 30.
    const std::string page = printedBy({"--print", "--down=30", "--right=5", "form.frm"});
    EXPECT_NE(page.find("\033P\033l\x05\r\n\033J\x1e\xda\xc4"), std::string::npos);
    EXPECT_NE(page.find("\r\n\r\n\r\nlast line\r\n"), std::string::npos) << "no blanks after a line";
    // The s suffix makes a std::string that keeps the zero byte; as a plain literal the text would
    // end before it.
    EXPECT_NE(page.find("\033l\x00"s + draftQualityCode), std::string::npos);
}

struct MarginCase {
    const char* story;
    std::string line;  // form line 9
    std::vector<std::string> options;
    bool printed;
};

TEST_F(FillInRunTest, RightRefusesAFormThatWouldPassTheEndOfTheLine) {
    // The sums decide: at 10 cpi a line has 80 columns, so 75 + 5 = 80 still fits and 76 + 5 = 81
    // does not, while 81 fits the 96 columns at 12 cpi. The refused cases end in column 76 by
    // different means, such as 70 blanks and a field 6 wide, which lets them share one message.
    const std::vector<MarginCase> cases = {
        {"text to column 75 moved 5", std::string(75, '-'), {"--right=5"}, true},
        {"text to column 76 moved 5", std::string(76, '-'), {"--right=5"}, false},
        {"the same at 12 cpi, 96 columns", std::string(76, '-'), {"--right=5", "--pitch=12"}, true},
        {"column 80 moved 40 in condensed", std::string(80, '-'), {"--right=40", "--pitch=condensed"}, true},
        {"a field counts to its end, whatever its value", std::string(70, ' ') + "{x...}", {"--right=5"}, false},
        {"with --data-only only the fields count", "{x}" + std::string(76, '-'), {"--right=40", "--data-only"}, true},
        {"an end mark prints as a blank", std::string(75, ' ') + "\x01", {"--right=5"}, false},
        {"another control code prints nothing", std::string(75, ' ') + "\x03", {"--right=5"}, true},
    };
    for (const MarginCase& c : cases) {
        startAfresh();
        writeBytes("wide.frm", formFileBytes(formOf({{9, c.line}})));
        std::vector<std::string> arguments = {"--print", "wide.frm"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const RunResult result = run(arguments);
        EXPECT_EQ(result.status, c.printed ? 0 : 1) << c.story << ": " << result.err;
        // A refusal comes before the printer is opened, so not even an empty file may be there.
        EXPECT_EQ(std::filesystem::exists(printer.file), c.printed) << c.story;
        if (!c.printed) {
            EXPECT_EQ(result.err, "formedit: wide.frm: its column 76, moved 5 columns right, passes the 80 columns of "
                                  "a line at 10 cpi\n")
                << c.story;
        }
        printer.startAgain();
    }
}

// One faulty input and the exact text expected on standard error. The tests of --set leave data
// empty, as their fault lies in the options.
struct FaultCase {
    std::string data;
    std::vector<std::string> options;
    std::string err;
};

TEST_F(FillInRunTest, EachFaultOfTheDataIsNamedAndNothingIsPrintedOrWritten) {
    const std::string header = "customer,no,title,x\n";
    // The line number is that of the line where a record begins, so a cell with a line break is
    // reported at its first line. Faults come in the order of lines and cells, while missing
    // columns follow the order of the form and its first spelling, hence Customer. A header of 4
    // names and 102 more commas has 106 columns, one over the limit of 105.
    const std::vector<FaultCase> cases = {
        {header + "Ann,123456789,t,x\n", {}, "d.csv:2: field no: 9 characters, the field holds 8\n"},
        // The narrowest span of a name is the one that counts.
        {header + "Ann Smithson,1,t,x\n", {}, "d.csv:2: field customer: 12 characters, the field holds 10\n"},
        {header + "Ann,1,\"5 \u20ac\",x\n", {}, "d.csv:2: field title: '\u20ac' (U+20AC) has no code page 437 form\n"},
        {header + "ok,1,t,x\n\"two\nlines\",1,t,x\n", {}, "d.csv:3: field customer: control character U+000A\n"},
        {header + "Ann,1,t,\x1b[2J\n", {}, "d.csv:2: field x: control character U+001B\n"},
        // Glyphs of codes that act on the printer: an underline to the end
        // of the page, superscript, bold, and blanks.
        {header + "\u21a8Evil,\u25ba1,\u263b,x\nI \u2665 NY,1,t,\u2022\nAnn,1,\u2302,x\n", {},
         "d.csv:2: field customer: '\u21a8' (U+21A8) is code 23, an attribute mark\n"
         "d.csv:2: field no: '\u25ba' (U+25BA) is code 16, an attribute mark\n"
         "d.csv:2: field title: '\u263b' (U+263B) is code 2, an attribute mark\n"
         "d.csv:3: field customer: '\u2665' (U+2665) is code 3, a control code\n"
         "d.csv:3: field x: '\u2022' (U+2022) is code 7, a control code\n"
         "d.csv:4: field title: '\u2302' (U+2302) is code 127, a control code\n"},
        // A cell longer than a line stops the reading at once; so does a
        // header of more columns than the form has fields (5) and 100.
        {header + "Ann,1,t,x\n\"" + std::string(81, 'x') + "\",1,t,x\nBob,123456789,t,x\n", {},
         "d.csv:3: field customer: more than 80 characters, the field holds 10\n"},
        {header + "Ann,1,t,x\n" + "Bob,1,\"" + std::string(100000, '.') + "\n", {},
         "d.csv:3: field title: more than 80 characters, the field holds 14\n"},
        {"customer,no,title,x" + std::string(102, ',') + "\nAnn,1,t,x\n", {},
         "d.csv:1: more than 105 columns, the form has 5 fields\n"},
        {header + "Ann,1,t,x" + std::string(102, ',') + "\n", {}, "d.csv:2: more than 105 cells, the header has 4\n"},
        {header + "Ann,1,t\nBob,1,t,x,y\n", {}, "d.csv:2: 3 cells, the header has 4\nd.csv:3: 5 cells, the header has 4\n"},
        {header + "Ann,1,t,x\n\n\"Bob,1,t,x\n", {}, "d.csv:4: malformed CSV: a quoted cell without its closing quote\n"},
        {header + "Ann,1,t\"x\",x\n", {}, "d.csv:2: malformed CSV: a quote out of place\n"},
        {"customer,no,title,x,total\nAnn,1,t,x,2\n", {}, "d.csv:1: field total: no such field in form.frm\n"},
        {"no,title,x\n1,t,x\n", {}, "d.csv:1: field Customer: no column of the data has this name\n"},
        {"customer,no,title,x,NO\n", {}, "d.csv:1: field NO: a second column of this name\n"},
        {"\n\n", {}, "d.csv: no header row naming the fields\n"},
        {"customer;no;title;x\nAnn;1;t;x\n", {}, "d.csv:1: field customer;no;title;x: no such field in form.frm\n"
                                                  "d.csv:1: field no: no column of the data has this name\n"
                                                  "d.csv:1: field Customer: no column of the data has this name\n"
                                                  "d.csv:1: field title: no column of the data has this name\n"
                                                  "d.csv:1: field x: no column of the data has this name\n"},
        {"customer,no,title,x\x01\n", {}, "d.csv:1: field x?: no such field in form.frm\n"
                                          "d.csv:1: field x: no column of the data has this name\n"},
        {header + "Ann,1,t,x\nBob,1,t,x\n", {"--output=out/%n.frm"},
         "formedit: out/2.frm: the file exists; no file is replaced\n"},
    };
    std::filesystem::create_directory("out");
    // A file in the way of the second record. Nothing may be written for the first record either,
    // although its name 1.frm is free, so the names have to be checked before the first file is
    // saved.
    writeBytes("out/2.frm", "kept");
    for (const FaultCase& c : cases) {
        writeBytes("d.csv", c.data);
        std::vector<std::string> arguments = {"--merge=d.csv", "form.frm"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const RunResult result = run(arguments);
        EXPECT_EQ(result.status, 1) << c.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_FALSE(std::filesystem::exists(printer.file)) << c.err;
        EXPECT_EQ(namesIn("out"), std::set<std::string>{"2.frm"}) << c.err;
        EXPECT_EQ(readBytes("out/2.frm"), "kept");
    }
}

TEST_F(FillInRunTest, TwentyFaultsAreShownAndTheRestCounted) {
    std::string data = "customer,no,title,x\n";
    for (int k = 0; k < 25; ++k) data += "Ann,123456789,t,x\n";
    writeBytes("d.csv", data);
    const RunResult result = run({"--merge=d.csv", "form.frm"});
    EXPECT_EQ(result.status, 1);
    std::string expected;
    for (int line = 2; line <= 21; ++line) {
        expected += "d.csv:" + std::to_string(line) + ": field no: 9 characters, the field holds 8\n";
    }
    EXPECT_EQ(result.err, expected + "formedit: 5 more faults\n");
    EXPECT_FALSE(std::filesystem::exists(printer.file));
}

TEST_F(FillInRunTest, EachFaultOfSetIsNamedAndNothingIsPrinted) {
    writeBytes("other.frm", formFileBytes(formOf({{1, "{total}"}})));
    // A value with several bad characters is named once, by the first of them: x gets three and
    // the message speaks of U+263B alone. The name is repeated as it was typed, as in NO for the
    // second no.
    const std::vector<FaultCase> cases = {
        {"", {"--set", "total=1"}, "formedit: --set total: no such field in form.frm\n"},
        {"", {"--set", "no"}, "formedit: --set no: no '=' and value after the name\n"},
        {"", {"--set", "no=1", "--set", "NO=2"}, "formedit: --set NO: given twice\n"},
        {"", {"--set", "x=abcd"}, "formedit: --set x: 4 characters, the field holds 3\n"},
        {"", {"--set", "x=\u2603"}, "formedit: --set x: '\u2603' (U+2603) has no code page 437 form\n"},
        {"", {"--set", "x=a\nb"}, "formedit: --set x: control character U+000A\n"},
        {"", {"--set", "customer=I \u2665 NY"}, "formedit: --set customer: '\u2665' (U+2665) is code 3, a control code\n"},
        {"", {"--set", "title=\u21a8Evil", "--set", "no=\u25ba1", "--set", "x=\u263b\u2022\u2302"},
         "formedit: --set title: '\u21a8' (U+21A8) is code 23, an attribute mark\n"
         "formedit: --set no: '\u25ba' (U+25BA) is code 16, an attribute mark\n"
         "formedit: --set x: '\u263b' (U+263B) is code 2, an attribute mark\n"},
        {"", {"--set", "x=\u2022", "--set", "customer=\u2302"},
         "formedit: --set x: '\u2022' (U+2022) is code 7, a control code\n"
         "formedit: --set customer: '\u2302' (U+2302) is code 127, a control code\n"},
        {"", {"--set", "x=1", "other.frm"}, "formedit: --set x: no such field in other.frm\n"},
    };
    for (const FaultCase& c : cases) {
        std::vector<std::string> arguments = {"--print", "form.frm"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const RunResult result = run(arguments);
        EXPECT_EQ(result.status, 1) << c.err;
        EXPECT_EQ(result.err, c.err);
        // In the last case form.frm has a field x and other.frm has none, so the values must be
        // checked against both forms before the first is printed.
        EXPECT_FALSE(std::filesystem::exists(printer.file)) << c.err << "nothing, not even the forms that fit";
        // Runs the same options again as an export, which has to give the same message and leave
        // standard output empty. The case with two forms is tried with --print alone.
        arguments[0] = "--export";
        if (arguments.back() == "other.frm") continue;
        const RunResult exported = run(arguments);
        EXPECT_EQ(exported.status, 1) << c.err;
        EXPECT_EQ(exported.out, "") << c.err;
        EXPECT_EQ(exported.err, c.err);
    }
}

TEST_F(FillInRunTest, OutputSavesEachFilledFormUnderItsNumberAndReplacesNoFile) {
    std::filesystem::create_directory("out");
    // In the pattern %% stands for a percent sign and %n for the number of the record, counted
    // from 1, so the first file is 100%-1.frm.
    const RunResult saved = run({"--merge=data.csv", "--output", "out/100%%-%n.frm", "form.frm"});
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.out + saved.err, "");
    EXPECT_EQ(namesIn("out"), (std::set<std::string>{"100%-1.frm", "100%-2.frm", "100%-3.frm"}));
    EXPECT_EQ(readBytes("out/100%-1.frm"), formFileBytes(filledByHand(FIRST)));
    EXPECT_EQ(readBytes("out/100%-2.frm"), formFileBytes(filledByHand(SECOND)));
    EXPECT_EQ(readBytes("out/100%-3.frm"), formFileBytes(filledByHand(THIRD)));
    EXPECT_FALSE(std::filesystem::exists(printer.file));

    // Run again: every name is taken, and no file changes.
    writeBytes("out/100%-2.frm", "edited since");
    const RunResult again = run({"--merge=data.csv", "--output", "out/100%%-%n.frm", "form.frm"});
    EXPECT_EQ(again.status, 1);
    // The three taken names are reported together, which shows that the check does not stop at the
    // first one.
    EXPECT_EQ(again.err, "formedit: out/100%-1.frm: the file exists; no file is replaced\n"
                         "formedit: out/100%-2.frm: the file exists; no file is replaced\n"
                         "formedit: out/100%-3.frm: the file exists; no file is replaced\n");
    EXPECT_EQ(readBytes("out/100%-2.frm"), "edited since");
    EXPECT_EQ(readBytes("out/100%-1.frm"), formFileBytes(filledByHand(FIRST)));

    // The data-only forms, saved.
    const RunResult onlyData = run({"--merge=data.csv", "--data-only", "--output=only-%n.frm", "form.frm"});
    EXPECT_EQ(onlyData.status, 0) << onlyData.err;
    EXPECT_EQ(readBytes("only-2.frm"), formFileBytes(dataOnly(SECOND)));
}

// A disk that fills at some record: the files before it stay, and the line
// of the failure names them, so that the user knows what a second run would
// find taken.
TEST_F(FillInRunTest, OutputThatFailsPartWayNamesTheFilesItLeft) {
    std::string data = "customer,no,title,x\r\n";
    // The comma at the end leaves the cell for x empty. Ten records are more than the largest disk
    // below can hold.
    for (int k = 1; k <= 10; ++k) data += "Name " + std::to_string(k) + "," + std::to_string(k) + ",t,\r\n";
    writeBytes("ten.csv", data);
    struct DiskCase {
        const char* size;  // a form file takes two pages of the small disk
        std::size_t written;
        std::string err;
    };
    // At two pages of 4096 bytes a file, 48k is 12 pages and holds 6 files, 8k holds 1, and 4k is
    // a single page, too little for the first. The message changes with the count: a range of
    // names, one name, or no mention of files.
    const std::vector<DiskCase> cases = {
        {"48k", 6, "formedit: notes/r-7.frm: Disk full; notes/r-1.frm to notes/r-6.frm were written\n"},
        {"8k", 1, "formedit: notes/r-2.frm: Disk full; notes/r-1.frm was written\n"},
        {"4k", 0, "formedit: notes/r-1.frm: Disk full\n"},
    };
    for (const DiskCase& c : cases) {
        // Lives to the end of the loop body, so the files in notes are still there for the checks
        // below.
        const SmallFileSystem small("notes", c.size);
        if (!small.mounted()) GTEST_SKIP() << "no small file system can be mounted here";
        const RunResult saved = run({"--merge=ten.csv", "--output=notes/r-%n.frm", "form.frm"});
        EXPECT_EQ(saved.status, 1) << c.size;
        EXPECT_EQ(saved.err, c.err);
        std::set<std::string> names;
        for (std::size_t k = 1; k <= c.written; ++k) {
            names.insert("r-" + std::to_string(k) + ".frm");
            EXPECT_EQ(readBytes("notes/r-" + std::to_string(k) + ".frm").size(), 4510u) << c.size << " " << k;
        }
        // The names must match exactly, so the file that failed may not stay behind half written.
        EXPECT_EQ(namesIn("notes"), names) << c.size;
    }
}

TEST_F(FillInRunTest, FieldsListsEverySpanInReadingOrder) {
    const RunResult listed = run({"--fields", "form.frm"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    // Name, form line, column, width and alignment, with tabs between them. Columns count from 1
    // and an attribute mark takes one, so the title begins in column 2 and x in 2 + 14 + 2 = 18. A
    // field with two spans is listed twice, each time as it is spelled there.
    EXPECT_EQ(listed.out, "no\t1\t26\t8\tright\n"
                          "Customer\t2\t11\t20\tleft\n"
                          "title\t3\t2\t14\tcentre\n"
                          "x\t3\t18\t3\tleft\n"
                          "customer\t4\t19\t10\tleft\n");
    // A name with a blank or a hyphen, one that begins with a digit, an empty pair and a brace
    // left open make no field. A form without fields is no error: the list is empty and the status
    // 0.
    writeBytes("plain.frm", formFileBytes(formOf({{1, "{ note } {} {a-b} {2x} {x"}})));
    const RunResult none = run({"--fields", "plain.frm"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out + none.err, "");
    const RunResult missing = run({"--fields", "missing.frm"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "formedit: missing.frm: File not found\n");
}

TEST_F(FillInRunTest, AHeaderWithoutRecordsPrintsNothingAndMissingDataIsNamed) {
    writeBytes("header.csv", "customer,no,title,x\r\n\r\n");
    const RunResult empty = run({"--merge=header.csv", "form.frm"});
    EXPECT_EQ(empty.status, 1);
    // Data without records is an error although the header is good. The message ends in "nothing
    // printed" here and in "nothing written" when --output is given.
    EXPECT_EQ(empty.err, "formedit: header.csv: no records, nothing printed\n");
    EXPECT_FALSE(std::filesystem::exists(printer.file));
    const RunResult noneSaved = run({"--merge=-", "--output=%n.frm", "form.frm"}, "customer,no,title,x\n");
    EXPECT_EQ(noneSaved.status, 1);
    EXPECT_EQ(noneSaved.err, "formedit: standard input: no records, nothing written\n");
    EXPECT_FALSE(std::filesystem::exists("1.frm"));
    const RunResult missing = run({"--merge=missing.csv", "form.frm"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "formedit: missing.csv: File not found\n");
    const RunResult noForm = run({"--merge=data.csv", "missing.frm"});
    EXPECT_EQ(noForm.err, "formedit: missing.frm: File not found\n");
    const RunResult noInput = run({"--merge=-", "form.frm"});
    // The input defaults to empty, so even the header is missing. As with other faults in the
    // data, the line begins with the name of the source and not with the program's.
    EXPECT_EQ(noInput.err, "standard input: no header row naming the fields\n");
}

TEST_F(FillInRunTest, APrinterOrADiskThatFailsOnTheWayIsNamed) {
    // The Linux device /dev/full refuses writes as if the disk were full, which is reported in
    // printer terms as out of paper.
    TestPrinter::printTo("/dev/full");
    const RunResult full = run({"--merge=data.csv", "form.frm"});
    // Sets the printer back before the checks, since printedBy and jobOf at the end of the test
    // read from printer.file.
    TestPrinter::printTo(printer.file);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "formedit: printing form.frm: /dev/full: Out of paper\n");
    const RunResult nowhere = run({"--merge=data.csv", "--output=nowhere/%n.frm", "form.frm"});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.err, "formedit: nowhere/1.frm: Path not found\n");
    // A missing directory is reported and not created.
    EXPECT_FALSE(std::filesystem::exists("nowhere"));
    // The length of the unfilled form will do for comparison: a value takes up its span's full
    // width at one byte a character, so filling a form does not change the size of its job.
    EXPECT_EQ(printedBy({"--merge=data.csv", "form.frm"}).size(), 3 * jobOf(sampleForm()).size())
        << "the stream is closed after the failure";
}

}  // namespace
