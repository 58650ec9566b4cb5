// The command line: options and operands read before the terminal is
// touched, the usage text, the version line and the wording of usage
// errors. Nothing here reads a file or writes to the screen.
#pragma once

#include <string>
#include <vector>

#include "editor/form_model.h"
#include "editor/menu_table.h"

// What a run of the program does, as its command line asks.
enum class CommandMode { Edit, Help, Version, Print, Export, Import, Fields, Merge, Fill, UsageError };

struct CommandLine {
    CommandMode mode = CommandMode::Edit;
    // The operands in order: the FILE to edit (none or one), the FILEs to
    // print, the FORM to export, list the fields of, merge with or fill in,
    // or the TEXT and the FORM of an import.
    std::vector<std::string> operands;
    // The MENU_QUALITY item a print job uses: QUALITY_DRAFT or QUALITY_FINAL.
    int printQuality = QUALITY_DRAFT;
    // The pitch of a print job, as pitchCode: CODE_10_CPI, CODE_12_CPI or
    // CODE_CONDENSED.
    int pitchCode = CODE_10_CPI;
    // Filling in fields: each --set's NAME=VALUE as given, --merge's DATA
    // and the separator of its cells, and --output's PATTERN (empty when
    // the merge prints).
    std::vector<std::string> settings;
    std::string mergeData;
    char separator = ',';
    // The TABLE that the fill-in mode keeps its records in; empty for none.
    std::string fillData;
    std::string outputPattern;
    // What a print job prints: only the fields, or the page that lines the
    // paper up; each page this many times.
    bool dataOnly = false;
    bool alignmentPage = false;
    int copies = 1;
    // Where the form goes on the paper: the feed before its first line, in
    // ESC J steps, and the left margin in columns; 0 for neither.
    int paperFeed = 0;
    int leftMargin = 0;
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
