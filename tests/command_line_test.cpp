// The command line as the option module reads it: what each accepted
// command line asks for, and the problem named by each usage error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

// A row holds the arguments without a program name and what reading them must give. The print
// settings are checked even where nothing is printed, so a row without those options expects 1 and
// 8. The rows that have them show draft as 1 and final as 2, and pitch 10, 12 and condensed as 8,
// 9 and 10.
struct AcceptedCase {
    std::vector<std::string> arguments;
    CommandMode mode;
    std::vector<std::string> operands;
    int printQuality;
    int pitchCode;
};

// Options and operands may be mixed, and the operands keep their order. In "a --print b -- --c -"
// the mode is taken from --print, the -- is dropped, and what follows it is kept as names, which
// leaves a, b, --c and -. A long name may be cut short while it still fits one option, so --pr,
// --qu and --pi work. Of two --pitch options the last one counts: 12 and then 10 gives code 8.
TEST(CommandLine, AcceptedCommandLinesGiveTheirModeOperandsAndPrintSettings) {
    const std::vector<AcceptedCase> cases = {
        {{}, CommandMode::Edit, {}, 1, 8},
        {{"order.frm"}, CommandMode::Edit, {"order.frm"}, 1, 8},
        {{"-"}, CommandMode::Edit, {"-"}, 1, 8},
        {{"--", "-odd.frm"}, CommandMode::Edit, {"-odd.frm"}, 1, 8},
        {{"--", "--help"}, CommandMode::Edit, {"--help"}, 1, 8},
        {{"-h"}, CommandMode::Help, {}, 1, 8},
        {{"--help"}, CommandMode::Help, {}, 1, 8},
        {{"--he"}, CommandMode::Help, {}, 1, 8},
        {{"-V"}, CommandMode::Version, {}, 1, 8},
        {{"--version"}, CommandMode::Version, {}, 1, 8},
        // The first of --help and --version ends the reading: what follows
        // is neither checked nor done.
        {{"--help", "--bogus", "a", "b"}, CommandMode::Help, {}, 1, 8},
        {{"-Vh"}, CommandMode::Version, {}, 1, 8},
        {{"-hx"}, CommandMode::Help, {}, 1, 8},
        {{"--print", "a.frm"}, CommandMode::Print, {"a.frm"}, 1, 8},
        {{"--print", "a.frm", "b.frm", "c.frm"}, CommandMode::Print, {"a.frm", "b.frm", "c.frm"}, 1, 8},
        {{"a.frm", "--print", "b.frm"}, CommandMode::Print, {"a.frm", "b.frm"}, 1, 8},
        {{"a", "--print", "b", "--", "--c", "-"}, CommandMode::Print, {"a", "b", "--c", "-"}, 1, 8},
        {{"--print", "--quality", "final", "a"}, CommandMode::Print, {"a"}, 2, 8},
        {{"--print", "--quality=draft", "a"}, CommandMode::Print, {"a"}, 1, 8},
        {{"--print", "--pitch", "12", "a"}, CommandMode::Print, {"a"}, 1, 9},
        {{"--print", "--pitch=condensed", "a"}, CommandMode::Print, {"a"}, 1, 10},
        {{"--print", "--pitch=12", "--pitch=10", "a"}, CommandMode::Print, {"a"}, 1, 8},
        {{"--pitch", "condensed", "--quality", "final", "--print", "a"}, CommandMode::Print, {"a"}, 2, 10},
        {{"--pr", "--qu=final", "--pi=12", "a"}, CommandMode::Print, {"a"}, 2, 9},
        {{"--print", "--", "--quality"}, CommandMode::Print, {"--quality"}, 1, 8},
        {{"--print", "--print", "a"}, CommandMode::Print, {"a"}, 1, 8},
        {{"--export", "a.frm"}, CommandMode::Export, {"a.frm"}, 1, 8},
        {{"--import", "a.txt", "a.frm"}, CommandMode::Import, {"a.txt", "a.frm"}, 1, 8},
        {{"a.txt", "--import", "a.frm"}, CommandMode::Import, {"a.txt", "a.frm"}, 1, 8},
        // Form file names need a code page 437 form; the text's name does not.
        {{"caf\u00e9 \u2550.frm"}, CommandMode::Edit, {"caf\u00e9 \u2550.frm"}, 1, 8},
        {{"--import", "\u20ac.txt", "a.frm"}, CommandMode::Import, {"\u20ac.txt", "a.frm"}, 1, 8},
    };
    for (const AcceptedCase& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += " [" + a + "]";
        const CommandLine line = readCommandLine(c.arguments);
        EXPECT_EQ(line.mode, c.mode) << shown << ": " << line.problem;
        EXPECT_EQ(line.operands, c.operands) << shown;
        EXPECT_EQ(line.print.printQuality, c.printQuality) << shown;
        EXPECT_EQ(line.print.pitchCode, c.pitchCode) << shown;
    }
}

struct RefusedCase {
    std::vector<std::string> arguments;
    std::string problem;
};

// The text is compared whole, with its quotes and the order of the options it lists, so a change
// of wording in the option module has to be made in the tables as well. A mismatch does not stop
// the loop, which lets one run show the differences of later rows too.
void expectUsageErrors(const std::vector<RefusedCase>& cases) {
    for (const RefusedCase& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += " [" + a + "]";
        const CommandLine line = readCommandLine(c.arguments);
        EXPECT_EQ(line.mode, CommandMode::UsageError) << shown;
        EXPECT_EQ(line.problem, c.problem) << shown;
    }
}

// Several rows hold more than one mistake and fix which one is named. In "--print a -x --bogus"
// the -x comes first and is reported; in "--print --export --help" the clash of modes is met
// before --help can end the reading. Two clashing modes are named in the order given. A cut-short
// name that fits one option is written out in full, which is why --he=yes complains about
// '--help'.
TEST(CommandLine, EachUsageErrorNamesItsProblem) {
    const std::vector<RefusedCase> cases = {
        {{"--bogus"}, "unrecognized option '--bogus'"},
        {{"--help-me"}, "unrecognized option '--help-me'"},
        {{"-x"}, "invalid option -- 'x'"},
        {{"-xh"}, "invalid option -- 'x'"},
        {{"--p", "a"}, "option '--p' is ambiguous; possibilities: '--print' '--pitch'"},
        // An unknown or ambiguous option is named as it was given, value and all.
        {{"--p=12", "a"}, "option '--p=12' is ambiguous; possibilities: '--print' '--pitch'"},
        {{"--bogus=1"}, "unrecognized option '--bogus=1'"},
        {{"--print", "a", "-x", "--bogus"}, "invalid option -- 'x'"},
        {{"--print", "--pitch"}, "option '--pitch' needs a value"},
        {{"--print", "a", "--quality"}, "option '--quality' needs a value"},
        {{"--print", "--pitch", "14", "a"}, "invalid value '14' for --pitch (10, 12 or condensed)"},
        {{"--print", "--pitch=", "a"}, "invalid value '' for --pitch (10, 12 or condensed)"},
        {{"--print", "--quality=FINAL", "a"}, "invalid value 'FINAL' for --quality (draft or final)"},
        // The argument after an option that needs a value is its value.
        {{"--print", "--quality", "--pitch", "a"}, "invalid value '--pitch' for --quality (draft or final)"},
        {{"--help=yes"}, "option '--help' doesn't allow a value"},
        {{"--he=yes"}, "option '--help' doesn't allow a value"},
        {{"--print=a.frm"}, "option '--print' doesn't allow a value"},
        {{"--print"}, "--print needs at least one FILE"},
        {{"--print", "--quality", "final"}, "--print needs at least one FILE"},
        {{"a.frm", "b.frm"}, "only one FILE can be edited; 'b.frm' is one too many"},
        {{"--quality", "final", "a.frm"}, "--quality can only be used with --print, --merge or --fill"},
        {{"--pitch=12"}, "--pitch can only be used with --print, --merge or --fill"},
        {{"--export", "--pitch", "12", "a.frm"}, "--pitch can only be used with --print, --merge or --fill"},
        {{"--print", "--export", "a"}, "--print and --export cannot be used together"},
        {{"--import", "a", "b", "--print"}, "--import and --print cannot be used together"},
        {{"--print", "--export", "--help"}, "--print and --export cannot be used together"},
        {{"--export"}, "--export needs exactly one FORM"},
        {{"--export", "a.frm", "b.frm"}, "--export needs exactly one FORM"},
        {{"--import", "a.txt"}, "--import needs a TEXT and a FORM"},
        {{"--import", "a.txt", "a.frm", "b.frm"}, "--import needs a TEXT and a FORM"},
        {{""}, "an empty file name"},
        {{"\u20ac.frm"}, "the name '\u20ac.frm' has a character outside code page 437"},
        {{"--print", "a.frm", "\u263a.frm"}, "the name '\u263a.frm' has a character outside code page 437"},
        {{"--export", "bad\xff.frm"}, "the name 'bad\xff.frm' has a character outside code page 437"},
        {{"--import", "a.txt", "\u20ac.frm"}, "the name '\u20ac.frm' has a character outside code page 437"},
        {{"--print", "a.frm", ""}, "an empty file name"},
    };
    expectUsageErrors(cases);
}

// What the fill-in options set, as one line: "settings | DATA separator
// PATTERN | data-only align copies down right".
std::string fillInSettings(const CommandLine& line) {
    // With no --set the line starts at " | ", and an empty DATA or PATTERN leaves just its blanks,
    // so "--fields a.frm" shows as " |  ,  | -- 1 0 0". The comma there is the separator used when
    // none is asked for.
    std::string shown;
    for (const std::string& setting : line.settings) shown += "[" + setting + "]";
    shown += " | " + line.mergeData + " " + std::string(1, line.separator) + " " + line.outputPattern + " | ";
    // The std::string around the first letter is needed: both conditionals give plain character
    // pointers, and + cannot join two of those. The last two numbers come from --down and --right,
    // so --down=255 with --right=40 ends the line in "255 40".
    shown += std::string(line.print.dataOnly ? "d" : "-") + (line.alignmentPage ? "a" : "-") + " " +
             std::to_string(line.print.copies) + " " + std::to_string(line.print.paperFeed) + " " + std::to_string(line.print.leftMargin);
    return shown;
}

// The settings are compared as one string, so a row also checks that options it does not give keep
// their starting values: --right=007 expects "1 0 7", one copy and no --down. As --down=0 is
// refused, a 0 in that place means the option was not given. Quality and pitch are not looked at
// here.
struct FillInCase {
    std::vector<std::string> arguments;
    CommandMode mode;
    std::vector<std::string> operands;
    std::string settings;  // as fillInSettings shows them
};

TEST(CommandLine, FillInOptionsAreTakenWithTheirModes) {
    const std::vector<FillInCase> cases = {
        {{"--fields", "a.frm"}, CommandMode::Fields, {"a.frm"}, " |  ,  | -- 1 0 0"},
        {{"--print", "--set", "name=Ann Smith", "--set=total=1=2", "a"}, CommandMode::Print, {"a"},
         "[name=Ann Smith][total=1=2] |  ,  | -- 1 0 0"},
        {{"--export", "--set", "x=", "--set", "novalue", "a"}, CommandMode::Export, {"a"}, "[x=][novalue] |  ,  | -- 1 0 0"},
        {{"--merge", "people.csv", "a.frm"}, CommandMode::Merge, {"a.frm"}, " | people.csv ,  | -- 1 0 0"},
        {{"--merge=-", "--separator=;", "a.frm"}, CommandMode::Merge, {"a.frm"}, " | - ;  | -- 1 0 0"},
        {{"--merge=d", "--separator", "tab", "a.frm"}, CommandMode::Merge, {"a.frm"}, " | d \t  | -- 1 0 0"},
        {{"--merge=d", "--output", "out/%n-100%%.frm", "--data-only", "a.frm"}, CommandMode::Merge, {"a.frm"},
         " | d , out/%n-100%%.frm | d- 1 0 0"},
        {{"--merge=d", "--copies=999", "--down=255", "--right=40", "a.frm"}, CommandMode::Merge, {"a.frm"},
         " | d ,  | -- 999 255 40"},
        {{"--print", "--align", "--data-only", "--copies", "2", "--down", "1", "--right", "1", "a", "b"},
         CommandMode::Print, {"a", "b"}, " |  ,  | da 2 1 1"},
        {{"--print", "--right=007", "a"}, CommandMode::Print, {"a"}, " |  ,  | -- 1 0 7"},
        {{"--merge=first.csv", "--merge=second.csv", "a.frm"}, CommandMode::Merge, {"a.frm"}, " | second.csv ,  | -- 1 0 0"},
        {{"--fill", "a.frm"}, CommandMode::Fill, {"a.frm"}, " |  ,  | -- 1 0 0"},
        {{"--fill", "--data-only", "--copies=3", "--down=9", "--right=2", "a.frm"}, CommandMode::Fill, {"a.frm"},
         " |  ,  | d- 3 9 2"},
    };
    for (const FillInCase& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += " [" + a + "]";
        const CommandLine line = readCommandLine(c.arguments);
        EXPECT_EQ(line.mode, c.mode) << shown << ": " << line.problem;
        EXPECT_EQ(line.operands, c.operands) << shown;
        EXPECT_EQ(fillInSettings(line), c.settings) << shown;
    }
}

// Number rows stand just outside the limits: 0 and 1000 for 1 to 999, 256 for 255 and 41 for 40,
// where the accepted table uses 999, 255 and 40. A number must be digits throughout, so +2, -2 and
// 2x are refused. 99999999999 is more than a 32-bit int can hold and must be refused, not wrapped.
// In "%%n" the %% is a plain percent sign and the n plain text, which leaves no record number.
TEST(CommandLine, EachFillInUsageErrorNamesItsProblem) {
    // A name given in full wins over a longer one that starts the same way: --data is also the
    // start of --data-only, yet "--fill --data" is told that it needs a value, while --d fits
    // three options and is called ambiguous.
    const std::vector<RefusedCase> cases = {
        {{"--fields"}, "--fields needs exactly one FORM"},
        {{"--fields", "a.frm", "b.frm"}, "--fields needs exactly one FORM"},
        {{"--merge"}, "option '--merge' needs a value"},
        {{"--merge=d"}, "--merge needs exactly one FORM"},
        {{"--merge=", "a.frm"}, "an empty file name"},
        {{"--merge=d", "a.frm", "b.frm"}, "--merge needs exactly one FORM"},
        {{"--merge=d", "--print", "a.frm"}, "--merge and --print cannot be used together"},
        {{"--fields", "--export", "a.frm"}, "--fields and --export cannot be used together"},
        {{"--set", "a=1", "a.frm"}, "--set can only be used with --print or --export"},
        {{"--merge=d", "--set", "a=1", "a.frm"}, "--set can only be used with --print or --export"},
        {{"--print", "--separator=;", "a.frm"}, "--separator can only be used with --merge"},
        {{"--print", "--output=%n", "a.frm"}, "--output can only be used with --merge"},
        {{"--export", "--data-only", "a.frm"}, "--data-only can only be used with --print, --merge or --fill"},
        {{"--merge=d", "--align", "a.frm"}, "--align can only be used with --print"},
        {{"--copies=2", "a.frm"}, "--copies can only be used with --print, --merge or --fill"},
        {{"--fields", "--down=2", "a.frm"}, "--down can only be used with --print, --merge or --fill"},
        {{"--import", "t", "--right=2", "a.frm"}, "--right can only be used with --print, --merge or --fill"},
        {{"--print", "--align", "--set", "a=1", "a.frm"}, "--align and --set cannot be used together"},
        {{"--merge=d", "--output=%n", "--copies=2", "a.frm"}, "--copies cannot be used with --output"},
        {{"--merge=d", "--quality=final", "--output=%n", "a.frm"}, "--quality cannot be used with --output"},
        {{"--merge=d", "--output=%n", "--right=3", "a.frm"}, "--right cannot be used with --output"},
        {{"--merge=d", "--output=letters.frm", "a.frm"},
         "invalid value 'letters.frm' for --output (a PATTERN with %n for the record number, %% for a %)"},
        {{"--merge=d", "--output=%n%d", "a.frm"},
         "invalid value '%n%d' for --output (a PATTERN with %n for the record number, %% for a %)"},
        {{"--merge=d", "--output=%%n", "a.frm"},
         "invalid value '%%n' for --output (a PATTERN with %n for the record number, %% for a %)"},
        {{"--merge=d", "--output=%n%", "a.frm"},
         "invalid value '%n%' for --output (a PATTERN with %n for the record number, %% for a %)"},
        {{"--merge=d", "--separator=;;", "a.frm"}, "invalid value ';;' for --separator (one character, or tab)"},
        {{"--merge=d", "--separator=\"", "a.frm"}, "invalid value '\"' for --separator (one character, or tab)"},
        {{"--merge=d", "--separator=", "a.frm"}, "invalid value '' for --separator (one character, or tab)"},
        {{"--print", "--copies=0", "a"}, "invalid value '0' for --copies (1 to 999)"},
        {{"--print", "--copies=1000", "a"}, "invalid value '1000' for --copies (1 to 999)"},
        {{"--print", "--copies=two", "a"}, "invalid value 'two' for --copies (1 to 999)"},
        {{"--print", "--copies=+2", "a"}, "invalid value '+2' for --copies (1 to 999)"},
        {{"--print", "--copies=-2", "a"}, "invalid value '-2' for --copies (1 to 999)"},
        {{"--print", "--copies=2x", "a"}, "invalid value '2x' for --copies (1 to 999)"},
        {{"--print", "--copies=99999999999", "a"}, "invalid value '99999999999' for --copies (1 to 999)"},
        {{"--print", "--down=256", "a"}, "invalid value '256' for --down (1 to 255)"},
        {{"--print", "--down=0", "a"}, "invalid value '0' for --down (1 to 255)"},
        {{"--print", "--right=41", "a"}, "invalid value '41' for --right (1 to 40)"},
        {{"--print", "--right=", "a"}, "invalid value '' for --right (1 to 40)"},
        {{"--print", "--data-only=yes", "a"}, "option '--data-only' doesn't allow a value"},
        {{"--s=1", "a"}, "option '--s=1' is ambiguous; possibilities: '--set' '--separator'"},
        {{"--print", "--d", "a"}, "option '--d' is ambiguous; possibilities: '--data-only' '--down' '--data'"},
        {{"--fill"}, "--fill needs exactly one FORM"},
        {{"--fill", "a.frm", "b.frm"}, "--fill needs exactly one FORM"},
        {{"--fill", "--data"}, "option '--data' needs a value"},
        {{"--fill", "--data=", "a.frm"}, "an empty file name"},
        {{"--fill", "--data=\u20ac.csv", "a.frm"}, "the name '\u20ac.csv' has a character outside code page 437"},
        {{"--data=t.csv", "a.frm"}, "--data can only be used with --fill"},
        {{"--merge=d", "--data=t.csv", "a.frm"}, "--data can only be used with --fill"},
        {{"--fill", "--set", "a=1", "a.frm"}, "--set can only be used with --print or --export"},
        {{"--fill", "--align", "a.frm"}, "--align can only be used with --print"},
        {{"--fill", "--merge=d", "a.frm"}, "--fill and --merge cannot be used together"},
    };
    expectUsageErrors(cases);
}

TEST(CommandLine, TheFillInModeTakesItsTableAndThePrintSettingsOfF2) {
    const CommandLine line =
        readCommandLine({"--fill", "note.frm", "--data", "people.csv", "--pitch=12", "--quality", "final"});
    EXPECT_EQ(line.mode, CommandMode::Fill) << line.problem;
    EXPECT_EQ(line.operands, std::vector<std::string>{"note.frm"});
    EXPECT_EQ(line.fillData, "people.csv");
    EXPECT_EQ(line.print.pitchCode, CODE_12_CPI);
    EXPECT_EQ(line.print.printQuality, QUALITY_FINAL);
    EXPECT_EQ(readCommandLine({"--fill", "note.frm"}).fillData, "");
}

TEST(CommandLine, OperandsMayStandBeforeOptionsEvenWithPosixlyCorrectSet) {
    // GNU getopt stops at the first operand while this variable is set, and would then leave the
    // --print of "a.frm --print b.frm" among the file names. Both command lines are therefore read
    // before the variable is removed.
    setenv("POSIXLY_CORRECT", "1", 1);
    const CommandLine print = readCommandLine({"a.frm", "--print", "b.frm"});
    const CommandLine import = readCommandLine({"a.txt", "--import", "a.frm"});
    // The environment belongs to the whole process, and later tests read command lines too.
    unsetenv("POSIXLY_CORRECT");
    EXPECT_EQ(print.mode, CommandMode::Print) << print.problem;
    EXPECT_EQ(print.operands, (std::vector<std::string>{"a.frm", "b.frm"}));
    EXPECT_EQ(import.mode, CommandMode::Import) << import.problem;
    EXPECT_EQ(import.operands, (std::vector<std::string>{"a.txt", "a.frm"}));
}

TEST(CommandLine, TheHelpNamesEveryOptionAndBothVariables) {
    const std::string help = usageText();
    EXPECT_TRUE(help.starts_with("Usage: formedit [OPTION]... [FILE]\n"));
    // The entries are searched for as plain text anywhere in the help. The blank after
    // FORMEDIT_PRINTER is part of its entry: without it the longer FORMEDIT_PRINTER_TIMEOUT would
    // satisfy the search, and a missing line for the shorter name would go unnoticed.
    for (const char* name : {"-h, --help", "-V, --version", "--print", "--quality=QUALITY", "--pitch=PITCH",
                             "--export", "--import", "--fields", "--set=NAME=VALUE", "--merge=DATA",
                             "--separator=CHAR", "--output=PATTERN", "--data-only", "--align", "--copies=N",
                             "--down=N", "--right=N", "--fill", "--data=TABLE", "FORMEDIT_PRINTER ",
                             "FORMEDIT_PRINTER_TIMEOUT",
                             "man formedit"}) {
        EXPECT_NE(help.find(name), std::string::npos) << name;
    }
    // Takes the help line by line, from start up to the line end at end. For "ab\ncd\n" the pairs
    // are 0 and 2, then 3 and 5; start then reaches 6, the size, and the loop ends.
    std::size_t start = 0;
    while (start < help.size()) {
        const std::size_t end = help.find('\n', start);
        // This has to stop the test: npos plus 1 wraps round to 0, so a last line without its line
        // end would send the loop back to the start again and again.
        ASSERT_NE(end, std::string::npos) << "the help ends in a line end";
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
        start = end + 1;
    }
}

}  // namespace

// The runs of a command line in this process: --print against the stream
// PRINT sends for the same form, and the editor's start with a FILE.
#include "console/files.h"
#include "app/command_runs.h"
#include "print/print_job.h"
#include "tests/editor_test_fixture.h"
#include "tests/form_lines.h"
#include "tests/printer_fixture.h"
#include "tests/scratch_directory.h"

namespace {

// A form with something of every kind the job translates: box characters,
// the three attribute spans, a control code that is no mark, code 255.
FormLines sampleForm() {
    FormLines form;
    for (int n = 1; n <= FORM_LINES; ++n) form[n] = formLine("");
    form[1] = formLine("\xda\xc4\xc4\xc4\xbf  \x02Invoice\x01");
    // The literal is split after \x10 because a hexadecimal escape takes in all the hexadecimal
    // digits that follow. Written in one piece it would read \x102, which does not fit a char.
    form[2] = formLine("\xb3   \xb3  \x10" "2\x11 \x17total\x12 \x05 \xff");
    form[3] = formLine("\xc0\xc4\xc4\xc4\xd9");
    form[55] = formLine("last line");
    return form;
}

// Two ways to the same printer meet here. printedByPrint runs the editor's own job with scripted
// keys, runCommandLine runs the command without a screen, and the tests compare the bytes that
// come out. The printer, the key script and startAfresh are the base fixture's.
class CommandLineRunTest : public EditorWithPrinterTest {
protected:
    ScratchDirectory scratch;

    // The files are closed first, before the base takes down its part and before scratch is
    // destroyed, since a fixture's members go only after TearDown has returned.
    void TearDown() override {
        closeAllFiles();
        EditorWithPrinterTest::TearDown();
    }

    // Gives the status of the run: 0 when the jobs went out, 1 when at least one failed. A usage
    // error is reported here, so that a slip in a test's arguments is not mistaken for a failed
    // print.
    static int runCommandLine(const std::vector<std::string>& arguments) {
        const CommandLine line = readCommandLine(arguments);
        EXPECT_EQ(line.problem, "");
        return runWithoutScreen(line);
    }

    // What PRINT sends for the form at the pitch, with the quality keys.
    std::string printedByPrint(const FormLines& form, int pitchCode, const std::vector<std::string>& qualityKeys) {
        // The form and the pitch are put straight into the editor's globals; only the quality is
        // chosen by keys. The script is those keys and one more ENTER, and runsOutOfKeys must be
        // false: the job has to end without asking for a key beyond them.
        FormBuffer = form;
        EditorState.pitchCode = pitchCode;
        for (const std::string& k : qualityKeys) backend.keys.push_back(k);
        queue({ENTER});
        EXPECT_FALSE(runsOutOfKeys([] { printJob(); }));
        // The bytes are read before startAgain, and each call must return its own job alone: the
        // test with several files joins three of these results into one expected stream.
        const std::string bytes = printer.printed();
        printer.startAgain();
        return bytes;
    }
};

// The same choice said twice: as the words of the command line, and as the pitch code and keys the
// editor gets. Draft is a bare ENTER, final is f and then ENTER. The console tests have a
// PrintCase of their own; the unnamed namespace around each keeps the two apart.
struct PrintCase {
    const char* quality;
    const char* pitch;
    int pitchCode;
    std::vector<std::string> qualityKeys;
};

TEST_F(CommandLineRunTest, PrintSendsExactlyTheStreamOfPrintForEachQualityAndPitch) {
    writeBytes("form.frm", formFileBytes(sampleForm()));
    const std::vector<PrintCase> cases = {
        {"draft", "10", 8, {ENTER}},      {"final", "10", 8, {"f", ENTER}},
        {"draft", "12", 9, {ENTER}},      {"final", "12", 9, {"f", ENTER}},
        {"draft", "condensed", 10, {ENTER}}, {"final", "condensed", 10, {"f", ENTER}},
    };
    for (const PrintCase& c : cases) {
        startAfresh();
        const std::string expected = printedByPrint(sampleForm(), c.pitchCode, c.qualityKeys);
        // Guards the comparison below, because two empty streams would be equal and pass.
        ASSERT_GT(expected.size(), 4544u) << c.quality << " " << c.pitch;
        // printedByPrint has left its form and pitch in the editor's globals. The command's half
        // starts afresh, as its match has to come from the file and the options.
        startAfresh();
        const std::string quality = std::string("--quality=") + c.quality;
        EXPECT_EQ(runCommandLine({"--print", quality, "--pitch", c.pitch, "form.frm"}), 0);
        EXPECT_EQ(printer.printed(), expected) << c.quality << " " << c.pitch;
        printer.startAgain();
    }
}

TEST_F(CommandLineRunTest, EachReadableFileIsOneJobAndAnUnreadableOneSendsNothing) {
    FormLines second = sampleForm();
    second[20] = formLine("the second form");
    writeBytes("a.frm", formFileBytes(sampleForm()));
    writeBytes("b.frm", formFileBytes(second));
    writeBytes("short.frm", "only one line\r\n");
    std::filesystem::create_directory("folder");
    FormLines shortForm;
    for (int n = 1; n <= FORM_LINES; ++n) shortForm[n] = formLine(n == 1 ? "only one line" : "");
    const std::string expected = printedByPrint(sampleForm(), 8, {ENTER}) + printedByPrint(second, 8, {ENTER}) +
                                 printedByPrint(shortForm, 8, {ENTER});
    startAfresh();
    // The unreadable names stand between the readable ones, so the run has to go on after each
    // failure and still give 1 at the end. The stream must equal the three good jobs in the order
    // of the arguments, with nothing in it for missing.frm or folder.
    EXPECT_EQ(runCommandLine({"--print", "a.frm", "missing.frm", "b.frm", "folder", "short.frm"}), 1);
    EXPECT_EQ(printer.printed(), expected);
    EXPECT_FALSE(errorHandlerInstalled());
}

TEST_F(CommandLineRunTest, APrinterThatCannotBeOpenedFailsEveryJob) {
    writeBytes("a.frm", formFileBytes(sampleForm()));
    // This directory is not made, so opening the printer's file fails. The second run takes the
    // same form with the good path back, and its 0 shows that the failure does not stop a later
    // job.
    TestPrinter::printTo((scratch.path() / "no-such-directory" / "printer").string());
    EXPECT_EQ(runCommandLine({"--print", "a.frm"}), 1);
    TestPrinter::printTo(printer.file);
    EXPECT_EQ(runCommandLine({"--print", "a.frm"}), 0) << "the stream is closed after the failure";
}

// The name is given in UTF-8, while rememberedName is what the editor keeps, in code page 437,
// where the accented e is the single byte \x82.
struct StartCase {
    const char* story;
    std::string name;
    bool waitsForKey;
    std::string rememberedName;
    std::string messageRow;  // the start of row 25 while it waits
};

TEST_F(CommandLineRunTest, AStartFileIsLoadedOrGivesABlankFormWithOrWithoutItsName) {
    writeBytes("form.frm", formFileBytes(sampleForm()));
    writeBytes("caf\u00e9.frm", formFileBytes(sampleForm()));
    std::filesystem::create_directory("folder");
    const std::vector<StartCase> cases = {
        {"an existing form", "form.frm", false, "form.frm", ""},
        {"a UTF-8 name, kept in code page 437", "caf\u00e9.frm", false, "caf\x82.frm", ""},
        {"a new name", "new.frm", false, "new.frm", ""},
        {"a new name in a folder", "folder/new.frm", false, "folder/new.frm", ""},
        {"a folder", "folder", true, "", "folder: Is a directory. Press any key to continue."},
        {"a missing folder", "nowhere/new.frm", true, "", "nowhere/new.frm: Path not found. Press any key to continue."},
    };
    for (const StartCase& c : cases) {
        startAfresh();
        FormBuffer[5] = formLine("left from before");  // the start-up form is blank; this must go
        // No key is queued, so running out of keys means that openStartFile stopped to wait for
        // one. That tells the rows with an error message from the silent ones.
        EXPECT_EQ(runsOutOfKeys([&c] { openStartFile(c.name); }), c.waitsForKey) << c.story;
        EXPECT_EQ(EditorState.formFileName, c.rememberedName) << c.story;
        EXPECT_FALSE(EditorState.formEdited) << c.story;
        if (c.waitsForKey) {
            EXPECT_EQ(textAt(MESSAGE_ROW, 1, static_cast<int>(c.messageRow.size())), c.messageRow) << c.story;
            EXPECT_EQ(backend.bells, 2) << c.story;
        }
        // True for form.frm and the accented name alone: the new names do not exist, and folder
        // exists but lacks the ending.
        const bool loaded = c.name.ends_with(".frm") && std::filesystem::exists(c.name);
        for (int n = 1; n <= FORM_LINES; ++n) {
            EXPECT_EQ(FormBuffer[n], loaded ? sampleForm()[n] : formLine(n == 5 ? "left from before" : ""))
                << c.story << ", line " << n;
        }
        if (loaded) {
            EXPECT_TRUE(viewShowsFrom(1)) << c.story;
        }
    }
}

}  // namespace
