// The command line as the option module reads it: what each accepted
// command line asks for, and the problem named by each usage error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/command_line.h"

namespace {

struct AcceptedCase {
    std::vector<std::string> arguments;
    RunMode mode;
    std::vector<std::string> operands;
    int printQuality;
    int pitchCode;
};

TEST(CommandLine, AcceptedCommandLinesGiveTheirModeOperandsAndPrintSettings) {
    const std::vector<AcceptedCase> cases = {
        {{}, RunMode::Edit, {}, 1, 8},
        {{"order.frm"}, RunMode::Edit, {"order.frm"}, 1, 8},
        {{"-"}, RunMode::Edit, {"-"}, 1, 8},
        {{"--", "-odd.frm"}, RunMode::Edit, {"-odd.frm"}, 1, 8},
        {{"--", "--help"}, RunMode::Edit, {"--help"}, 1, 8},
        {{"-h"}, RunMode::Help, {}, 1, 8},
        {{"--help"}, RunMode::Help, {}, 1, 8},
        {{"--he"}, RunMode::Help, {}, 1, 8},
        {{"-V"}, RunMode::Version, {}, 1, 8},
        {{"--version"}, RunMode::Version, {}, 1, 8},
        // The first of --help and --version ends the reading: what follows
        // is neither checked nor done.
        {{"--help", "--bogus", "a", "b"}, RunMode::Help, {}, 1, 8},
        {{"-Vh"}, RunMode::Version, {}, 1, 8},
        {{"--print", "a.frm"}, RunMode::Print, {"a.frm"}, 1, 8},
        {{"--print", "a.frm", "b.frm", "c.frm"}, RunMode::Print, {"a.frm", "b.frm", "c.frm"}, 1, 8},
        {{"a.frm", "--print", "b.frm"}, RunMode::Print, {"a.frm", "b.frm"}, 1, 8},
        {{"--print", "--quality", "final", "a"}, RunMode::Print, {"a"}, 2, 8},
        {{"--print", "--quality=draft", "a"}, RunMode::Print, {"a"}, 1, 8},
        {{"--print", "--pitch", "12", "a"}, RunMode::Print, {"a"}, 1, 9},
        {{"--print", "--pitch=condensed", "a"}, RunMode::Print, {"a"}, 1, 10},
        {{"--print", "--pitch=12", "--pitch=10", "a"}, RunMode::Print, {"a"}, 1, 8},
        {{"--pitch", "condensed", "--quality", "final", "--print", "a"}, RunMode::Print, {"a"}, 2, 10},
        {{"--pr", "--qu=final", "--pi=12", "a"}, RunMode::Print, {"a"}, 2, 9},
        {{"--print", "--", "--quality"}, RunMode::Print, {"--quality"}, 1, 8},
        {{"--print", "--print", "a"}, RunMode::Print, {"a"}, 1, 8},
        {{"--export", "a.frm"}, RunMode::Export, {"a.frm"}, 1, 8},
        {{"--import", "a.txt", "a.frm"}, RunMode::Import, {"a.txt", "a.frm"}, 1, 8},
        {{"a.txt", "--import", "a.frm"}, RunMode::Import, {"a.txt", "a.frm"}, 1, 8},
    };
    for (const AcceptedCase& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += " [" + a + "]";
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.mode, c.mode) << shown << ": " << line.problem;
        EXPECT_EQ(line.operands, c.operands) << shown;
        EXPECT_EQ(line.printQuality, c.printQuality) << shown;
        EXPECT_EQ(line.pitchCode, c.pitchCode) << shown;
    }
}

struct RefusedCase {
    std::vector<std::string> arguments;
    std::string problem;
};

TEST(CommandLine, EachUsageErrorNamesItsProblem) {
    const std::vector<RefusedCase> cases = {
        {{"--bogus"}, "unrecognized option '--bogus'"},
        {{"--help-me"}, "unrecognized option '--help-me'"},
        {{"-x"}, "invalid option -- 'x'"},
        {{"-xh"}, "invalid option -- 'x'"},
        {{"--p", "a"}, "option '--p' is ambiguous; possibilities: '--print' '--pitch'"},
        {{"--print", "--pitch"}, "option '--pitch' needs a value"},
        {{"--print", "a", "--quality"}, "option '--quality' needs a value"},
        {{"--print", "--pitch", "14", "a"}, "invalid value '14' for --pitch (10, 12 or condensed)"},
        {{"--print", "--pitch=", "a"}, "invalid value '' for --pitch (10, 12 or condensed)"},
        {{"--print", "--quality=FINAL", "a"}, "invalid value 'FINAL' for --quality (draft or final)"},
        {{"--help=yes"}, "option '--help' doesn't allow a value"},
        {{"--print=a.frm"}, "option '--print' doesn't allow a value"},
        {{"--print"}, "--print needs at least one FILE"},
        {{"--print", "--quality", "final"}, "--print needs at least one FILE"},
        {{"a.frm", "b.frm"}, "only one FILE can be edited; 'b.frm' is one too many"},
        {{"--quality", "final", "a.frm"}, "--quality can only be used with --print"},
        {{"--pitch=12"}, "--pitch can only be used with --print"},
        {{"--export", "--pitch", "12", "a.frm"}, "--pitch can only be used with --print"},
        {{"--print", "--export", "a"}, "--print and --export cannot be used together"},
        {{"--import", "a", "b", "--print"}, "--import and --print cannot be used together"},
        {{"--export"}, "--export needs exactly one FORM"},
        {{"--export", "a.frm", "b.frm"}, "--export needs exactly one FORM"},
        {{"--import", "a.txt"}, "--import needs a TEXT and a FORM"},
        {{"--import", "a.txt", "a.frm", "b.frm"}, "--import needs a TEXT and a FORM"},
        {{""}, "an empty file name"},
        {{"--print", "a.frm", ""}, "an empty file name"},
    };
    for (const RefusedCase& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += " [" + a + "]";
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.mode, RunMode::UsageError) << shown;
        EXPECT_EQ(line.problem, c.problem) << shown;
    }
}

TEST(CommandLine, TheHelpNamesEveryOptionAndBothVariables) {
    const std::string help = usageText();
    EXPECT_TRUE(help.starts_with("Usage: formedit [OPTION]... [FILE]\n"));
    for (const char* name : {"-h, --help", "-V, --version", "--print", "--quality=QUALITY", "--pitch=PITCH",
                             "--export", "--import", "FORMEDIT_PRINTER ", "FORMEDIT_PRINTER_TIMEOUT",
                             "man formedit"}) {
        EXPECT_NE(help.find(name), std::string::npos) << name;
    }
    std::size_t start = 0;
    while (start < help.size()) {
        const std::size_t end = help.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "the help ends in a line end";
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
        start = end + 1;
    }
}

}  // namespace
