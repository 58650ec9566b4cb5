// formedit-pdf's command line by GNU rules, and the numbered output names
// that keep one PDF for every print job.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/command_line.h"
#include "tests/scratch_directory.h"

namespace {

// The invocation in one line: mode, output, the paper when one is given,
// fit, inputs, or the error.
std::string read(const std::vector<std::string>& arguments) {
    // The checks run in order: an error hides the mode, and help or version hides output, paper
    // and inputs. So {"x", "-V"} reads just "version", with no trace of x.
    const Invocation invocation = parseCommandLine(arguments);
    if (!invocation.usageError.empty()) return "error: " + invocation.usageError;
    if (invocation.mode == RunMode::Help) return "help";
    if (invocation.mode == RunMode::Version) return "version";
    // An empty output name stands for standard output, so "-o -" and no -o at all read alike.
    std::string out = "out=" + (invocation.output.empty() ? std::string("stdout") : invocation.output);
    // Only the width is compared, and a width other than A4's reads as letter. No paper at all
    // adds no word, which keeps "not given" apart from "letter".
    if (invocation.paper) out += invocation.paper->width == A4_PAPER.width ? " a4" : " letter";
    if (invocation.fit) out += " fit";
    for (const std::string& input : invocation.inputs) out += " " + input;
    return out;
}

// The arguments stand without the program's name: the empty list is a bare call, and {"job.prn"}
// is one input.
struct ArgumentCase {
    std::vector<std::string> arguments;
    std::string reading;
};

// Long options may be shortened: "--out" is taken as "--output", and the error for a missing
// argument gives the full name. "--=a4" has an empty name, which begins every long option, hence
// ambiguous. A repeated option keeps its last value. Reading stops at the first help, version or
// error, so "--he --bogus" is help while "--bogus --help" is an error.
TEST(PdfCommandLine, OptionsAndFilesByGnuRules) {
    const std::vector<ArgumentCase> cases = {
        {{}, "out=stdout"},
        {{"job.prn"}, "out=stdout job.prn"},
        {{"-o", "a.pdf", "x", "y"}, "out=a.pdf x y"},
        {{"-oa.pdf"}, "out=a.pdf"},
        {{"--output", "a.pdf"}, "out=a.pdf"},
        {{"--output=a.pdf"}, "out=a.pdf"},
        {{"--out=a.pdf"}, "out=a.pdf"},
        {{"-o", "a.pdf", "-o", "b.pdf"}, "out=b.pdf"},
        {{"-o", "--help"}, "out=--help"},
        {{"-o", "-"}, "out=stdout"},
        {{"x", "--paper", "a4", "y"}, "out=stdout a4 x y"},
        {{"--paper=A4"}, "out=stdout a4"},
        {{"--pa=a4"}, "out=stdout a4"},
        {{"--paper=a4", "--paper=letter"}, "out=stdout letter"},
        {{"-", "x"}, "out=stdout - x"},
        {{"--", "-o", "--help"}, "out=stdout -o --help"},
        {{"x", "--", "-y", "--paper=a4"}, "out=stdout x -y --paper=a4"},
        {{"--fit", "x"}, "out=stdout fit x"},
        {{"x", "--fi", "--paper=a4"}, "out=stdout a4 fit x"},
        {{"--help"}, "help"},
        {{"-h"}, "help"},
        {{"x", "-V"}, "version"},
        {{"-hV"}, "help"},
        {{"--fit=yes"}, "error: option '--fit' doesn't allow an argument"},
        {{"x", "--he", "--bogus"}, "help"},
        {{"--version"}, "version"},
        {{"a", "--paper", "a4", "b", "--version"}, "version"},
        {{"--bogus", "--help"}, "error: unrecognized option '--bogus'"},
        {{"-o"}, "error: option requires an argument -- 'o'"},
        {{"--output"}, "error: option '--output' requires an argument"},
        {{"--out"}, "error: option '--output' requires an argument"},
        {{"--paper", "legal"}, "error: unknown paper 'legal' (letter or a4)"},
        {{"--bogus"}, "error: unrecognized option '--bogus'"},
        {{"-x"}, "error: invalid option -- 'x'"},
        {{"-xo", "a.pdf"}, "error: invalid option -- 'x'"},
        {{"--bogus=1"}, "error: unrecognized option '--bogus=1'"},
        {{"--=a4"}, "error: option '--=a4' is ambiguous"},
        {{"--help=yes"}, "error: option '--help' doesn't allow an argument"},
        {{"--vers=1"}, "error: option '--version' doesn't allow an argument"},
        {{"--"}, "out=stdout"},
    };
    for (const ArgumentCase& c : cases) {
        std::string line;
        // The arguments are joined for the failure message, because several rows share one reading
        // and the reading alone would not tell which row failed.
        for (const std::string& a : c.arguments) line += a + " ";
        EXPECT_EQ(read(c.arguments), c.reading) << line;
    }
}

TEST(PdfCommandLine, FilesMayStandBeforeOptionsEvenWithPosixlyCorrectSet) {
    // With this variable set, GNU getopt stops at the first file name, which would leave "--paper"
    // and "-o" among the inputs. The reading expected here is the one without it.
    setenv("POSIXLY_CORRECT", "1", 1);
    const std::string reading = read({"x", "--paper", "a4", "y", "-o", "a.pdf"});
    // Cleared before the check, so that later tests in the same process parse without it.
    unsetenv("POSIXLY_CORRECT");
    EXPECT_EQ(reading, "out=a.pdf a4 x y");
}

// One row for systemPaper(): the two sources it may read, then the paper and the whole warning
// text expected, empty when there is none.
struct SystemPaperCase {
    const char* papersize;  // PAPERSIZE, or null for none
    const char* file;       // what the file PAPERCONF names holds
    const char* paper;
    std::string warning;
};

// PAPERSIZE goes before the file, with case and surrounding blanks ignored. An unknown PAPERSIZE
// does not fall back to the file: "legal" with "a4" in the file gives letter and a warning.
TEST(PdfCommandLine, TheSystemsPaperIsLibpapersOrLetterWithAWarning) {
    const ScratchDirectory scratch{CurrentDirectory::Keep};
    const std::string file = scratch.file("papersize");
    const std::vector<SystemPaperCase> cases = {
        {"a4", "letter\n", "a4", ""},
        {"A4", "letter\n", "a4", ""},
        {"letter", "a4\n", "letter", ""},
        {" a4 ", "letter\n", "a4", ""},
        {nullptr, "a4\n", "a4", ""},
        {nullptr, "letter\n", "letter", ""},
        {"legal", "a4\n", "letter", "the system's paper 'legal' is not known (letter or a4): letter is used"},
        {nullptr, "a5\n", "letter", "the system's paper 'a5' is not known (letter or a4): letter is used"},
    };
    for (const SystemPaperCase& c : cases) {
        // The unnamed stream is closed at the end of this statement, so the text is in the file
        // before systemPaper() reads it. Opening it also empties the file of the row before.
        std::ofstream(file) << c.file;
        setenv("PAPERCONF", file.c_str(), 1);
        if (c.papersize != nullptr) {
            setenv("PAPERSIZE", c.papersize, 1);
        } else {
            // Needed even in the first such row, since the environment the tests run in may set
            // PAPERSIZE itself.
            unsetenv("PAPERSIZE");
        }
        std::string warning;
        const PaperSize paper = systemPaper(warning);
        unsetenv("PAPERCONF");
        unsetenv("PAPERSIZE");
        const std::string story = std::string(c.papersize ? c.papersize : "-") + " " + c.file;
        // A width that is neither paper's gives "?", which matches no row. The expected side is a
        // std::string, so the texts are compared and not their addresses.
        EXPECT_EQ(paper.width == A4_PAPER.width ? "a4" : paper.width == LETTER_PAPER.width ? "letter" : "?",
                  std::string(c.paper))
            << story;
        EXPECT_EQ(warning, c.warning) << story;
    }
}

// Each %n becomes the number and %% becomes one percent sign. A percent sign before another
// character, or at the end, stays as it is: "a%b%" comes back whole. A name without %n ignores the
// number.
TEST(PdfCommandLine, PercentNStandsForTheNumber) {
    EXPECT_EQ(expandOutputName("form-%n.pdf", 3), "form-3.pdf");
    EXPECT_EQ(expandOutputName("%n-%n", 12), "12-12");
    EXPECT_EQ(expandOutputName("100%%-%n.pdf", 1), "100%-1.pdf");
    EXPECT_EQ(expandOutputName("a%b%", 1), "a%b%");
    EXPECT_EQ(expandOutputName("plain.pdf", 7), "plain.pdf");
}

}  // namespace
