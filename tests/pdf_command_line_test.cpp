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

// The invocation in one line: mode, output, paper, inputs, or the error.
std::string read(const std::vector<std::string>& arguments) {
    const Invocation invocation = parseCommandLine(arguments);
    if (!invocation.usageError.empty()) return "error: " + invocation.usageError;
    if (invocation.mode == RunMode::Help) return "help";
    if (invocation.mode == RunMode::Version) return "version";
    std::string out = "out=" + (invocation.output.empty() ? std::string("stdout") : invocation.output);
    out += invocation.paper.width == A4_PAPER.width ? " a4" : " letter";
    for (const std::string& input : invocation.inputs) out += " " + input;
    return out;
}

struct ArgumentCase {
    std::vector<std::string> arguments;
    std::string reading;
};

TEST(PdfCommandLine, OptionsAndFilesByGnuRules) {
    const std::vector<ArgumentCase> cases = {
        {{}, "out=stdout letter"},
        {{"job.prn"}, "out=stdout letter job.prn"},
        {{"-o", "a.pdf", "x", "y"}, "out=a.pdf letter x y"},
        {{"-oa.pdf"}, "out=a.pdf letter"},
        {{"--output", "a.pdf"}, "out=a.pdf letter"},
        {{"--output=a.pdf"}, "out=a.pdf letter"},
        {{"--out=a.pdf"}, "out=a.pdf letter"},
        {{"-o", "a.pdf", "-o", "b.pdf"}, "out=b.pdf letter"},
        {{"-o", "--help"}, "out=--help letter"},
        {{"-o", "-"}, "out=stdout letter"},
        {{"x", "--paper", "a4", "y"}, "out=stdout a4 x y"},
        {{"--paper=A4"}, "out=stdout a4"},
        {{"--pa=a4"}, "out=stdout a4"},
        {{"--paper=a4", "--paper=letter"}, "out=stdout letter"},
        {{"-", "x"}, "out=stdout letter - x"},
        {{"--", "-o", "--help"}, "out=stdout letter -o --help"},
        {{"x", "--", "-y", "--paper=a4"}, "out=stdout letter x -y --paper=a4"},
        {{"--help"}, "help"},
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
        {{"--"}, "out=stdout letter"},
    };
    for (const ArgumentCase& c : cases) {
        std::string line;
        for (const std::string& a : c.arguments) line += a + " ";
        EXPECT_EQ(read(c.arguments), c.reading) << line;
    }
}

TEST(PdfCommandLine, FilesMayStandBeforeOptionsEvenWithPosixlyCorrectSet) {
    setenv("POSIXLY_CORRECT", "1", 1);
    const std::string reading = read({"x", "--paper", "a4", "y", "-o", "a.pdf"});
    unsetenv("POSIXLY_CORRECT");
    EXPECT_EQ(reading, "out=a.pdf a4 x y");
}

TEST(PdfCommandLine, PercentNStandsForTheNumber) {
    EXPECT_EQ(expandOutputName("form-%n.pdf", 3), "form-3.pdf");
    EXPECT_EQ(expandOutputName("%n-%n", 12), "12-12");
    EXPECT_EQ(expandOutputName("100%%-%n.pdf", 1), "100%-1.pdf");
    EXPECT_EQ(expandOutputName("a%b%", 1), "a%b%");
    EXPECT_EQ(expandOutputName("plain.pdf", 7), "plain.pdf");
}

}  // namespace
