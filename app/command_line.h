// The command line: options and operands read before the terminal is
// touched, the usage text, the version line and the wording of usage
// errors. Nothing here reads a file or writes to the screen.
#pragma once

#include <string>
#include <vector>

#include "editor/print_settings.h"

// What a run of the program does, as its command line asks.
enum class CommandMode { Edit, Help, Version, Print, Export, Import, Fields, Merge, Fill, UsageError };

struct CommandLine {
    CommandMode mode = CommandMode::Edit;
    // The operands in order: the FILE to edit (none or one), the FILEs to
    // print, the FORM to export, list the fields of, merge with or fill in,
    // or the TEXT and the FORM of an import.
    std::vector<std::string> operands;
    // The settings of the print jobs of the run: the quality, the pitch,
    // where the form goes on the paper (--down, --right), only the fields
    // (--data-only) and the copies of each page.
    PrintSettings print;
    // Filling in fields: each --set's NAME=VALUE as given, --merge's DATA
    // and the separator of its cells, and --output's PATTERN (empty when
    // the merge prints).
    std::vector<std::string> settings;
    std::string mergeData;
    char separator = ',';
    // The TABLE that the fill-in mode keeps its records in; empty for none.
    std::string fillData;
    std::string outputPattern;
    // A print job prints the page that lines the paper up.
    bool alignmentPage = false;
    // The one-line description of a usage error, for CommandMode::UsageError.
    std::string problem;
};

// Reads the arguments that follow the program's name.
CommandLine readCommandLine(const std::vector<std::string>& arguments);

// The text of --help, ending in a line end.
std::string usageText();
// The text of --version: "formedit" and the version, then the copyright
// and the licence.
std::string versionText();
// The two lines a usage error writes on standard error.
std::string usageErrorText(const std::string& problem);

// The status of a run that ended with a usage error.
constexpr int USAGE_ERROR_STATUS = 2;
