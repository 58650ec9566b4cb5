// The command line in the GNU conventions, read by getopt_long(3): long
// options with their value after "=" or as the next argument, unique
// abbreviations of long options, bundled short options, and "--" before
// operands that start with "-". What is left here is the table of options
// and what their combinations mean.
#include "app/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <span>
#include <string_view>
#include <utility>

#include "console/cp437.h"
#include "console/file_names.h"
#include "version_notice.h"

#ifndef FORMEDIT_VERSION
#error "FORMEDIT_VERSION must be defined by the build"
#endif

namespace {

// The codes getopt_long returns for the long options that have no letter.
enum : int {
    PRINT_OPTION = 256,
    EXPORT_OPTION,
    IMPORT_OPTION,
    QUALITY_OPTION,
    PITCH_OPTION,
    FIELDS_OPTION,
    MERGE_OPTION,
    SET_OPTION,
    SEPARATOR_OPTION,
    OUTPUT_OPTION,
    DATA_ONLY_OPTION,
    ALIGN_OPTION,
    COPIES_OPTION,
    DOWN_OPTION,
    RIGHT_OPTION,
};

constexpr option OPTIONS[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"print", no_argument, nullptr, PRINT_OPTION},
    {"export", no_argument, nullptr, EXPORT_OPTION},
    {"import", no_argument, nullptr, IMPORT_OPTION},
    {"quality", required_argument, nullptr, QUALITY_OPTION},
    {"pitch", required_argument, nullptr, PITCH_OPTION},
    {"fields", no_argument, nullptr, FIELDS_OPTION},
    {"merge", required_argument, nullptr, MERGE_OPTION},
    {"set", required_argument, nullptr, SET_OPTION},
    {"separator", required_argument, nullptr, SEPARATOR_OPTION},
    {"output", required_argument, nullptr, OUTPUT_OPTION},
    {"data-only", no_argument, nullptr, DATA_ONLY_OPTION},
    {"align", no_argument, nullptr, ALIGN_OPTION},
    {"copies", required_argument, nullptr, COPIES_OPTION},
    {"down", required_argument, nullptr, DOWN_OPTION},
    {"right", required_argument, nullptr, RIGHT_OPTION},
    {nullptr, 0, nullptr, 0},
};

// The modes an option belongs to, as a usage error names them.
struct OptionUse {
    int code;
    std::array<CommandMode, 2> modes;
    std::string_view named;
};

constexpr std::string_view PRINT_OR_MERGE = "--print or --merge";
constexpr OptionUse OPTION_USES[] = {
    {QUALITY_OPTION, {CommandMode::Print, CommandMode::Merge}, PRINT_OR_MERGE},
    {PITCH_OPTION, {CommandMode::Print, CommandMode::Merge}, PRINT_OR_MERGE},
    {SET_OPTION, {CommandMode::Print, CommandMode::Export}, "--print or --export"},
    {SEPARATOR_OPTION, {CommandMode::Merge, CommandMode::Merge}, "--merge"},
    {OUTPUT_OPTION, {CommandMode::Merge, CommandMode::Merge}, "--merge"},
    {DATA_ONLY_OPTION, {CommandMode::Print, CommandMode::Merge}, PRINT_OR_MERGE},
    {ALIGN_OPTION, {CommandMode::Print, CommandMode::Print}, "--print"},
    {COPIES_OPTION, {CommandMode::Print, CommandMode::Merge}, PRINT_OR_MERGE},
    {DOWN_OPTION, {CommandMode::Print, CommandMode::Merge}, PRINT_OR_MERGE},
    {RIGHT_OPTION, {CommandMode::Print, CommandMode::Merge}, PRINT_OR_MERGE},
};

// The options that set up printing, which a merge into form files has no
// use for.
constexpr int PRINTING_OPTIONS[] = {QUALITY_OPTION, PITCH_OPTION, COPIES_OPTION, DOWN_OPTION, RIGHT_OPTION};

// A number an option takes, and its range.
struct NumberRange {
    int code;
    int lowest;
    int highest;
};

constexpr NumberRange NUMBER_RANGES[] = {{COPIES_OPTION, 1, 999}, {DOWN_OPTION, 1, 255}, {RIGHT_OPTION, 1, 40}};

// "-" hands each operand back in its place (code 1), so operands may stand
// before options whatever POSIXLY_CORRECT says; ":" makes a missing value
// ':' rather than '?' and keeps getopt from printing.
constexpr const char* SHORT_OPTIONS = "-:hV";

// A value an option accepts, and what it sets.
struct OptionValue {
    std::string_view text;
    int value;
};

constexpr std::array<OptionValue, 2> QUALITY_VALUES = {{{"draft", QUALITY_DRAFT}, {"final", QUALITY_FINAL}}};
constexpr std::array<OptionValue, 3> PITCH_VALUES = {{{"10", 8}, {"12", 9}, {"condensed", 10}}};

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The long option with the code, or null when there is none.
const option* optionWithCode(int code) {
    for (const option* spec = OPTIONS; spec->name != nullptr; ++spec) {
        if (spec->val == code) return spec;
    }
    return nullptr;
}

// The option as the messages name it: "--pitch".
std::string shownOption(int code) { return "--" + std::string(optionWithCode(code)->name); }

// The values of an option as the error of an invalid one lists them.
std::string valueList(std::span<const OptionValue> values) {
    std::string list;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) list += i + 1 == values.size() ? " or " : ", ";
        list += values[i].text;
    }
    return list;
}

// Why getopt_long refused a long option it found no single option for: the
// name begins no option's name, or more than one.
std::string unknownLongOption(std::string_view argument) {
    const std::string_view name = argument.substr(2, argument.find('=', 2) - 2);
    std::string possibilities;
    int matches = 0;
    for (const option* spec = OPTIONS; spec->name != nullptr; ++spec) {
        if (std::string_view(spec->name).starts_with(name)) {
            ++matches;
            possibilities += " '--" + std::string(spec->name) + "'";
        }
    }
    if (matches > 1) return "option " + quoted(argument) + " is ambiguous; possibilities:" + possibilities;
    return "unrecognized option " + quoted(argument);
}

// The problem behind getopt_long's ':' or '?', with `argument` the argument
// it was reading.
std::string refusal(int code, std::string_view argument) {
    if (code == ':') return "option " + quoted(shownOption(optopt)) + " needs a value";
    if (optopt == 0) return unknownLongOption(argument);
    // A letter of ours is never refused, so a code of ours is a long option
    // given a value after "=".
    if (optionWithCode(optopt) != nullptr) return "option " + quoted(shownOption(optopt)) + " doesn't allow a value";
    return "invalid option -- " + quoted(std::string(1, static_cast<char>(optopt)));
}

// What the reading of the arguments has found so far.
struct ReadState {
    CommandLine line;
    int modeOption = 0;       // the code of the first option that chose the mode
    std::vector<int> given;   // the other options, in the order of their first use
};

// A command line of the mode alone, with no operand or setting.
CommandLine onlyMode(CommandMode mode) {
    CommandLine line;
    line.mode = mode;
    return line;
}

CommandLine usageError(std::string problem) {
    CommandLine line = onlyMode(CommandMode::UsageError);
    line.problem = std::move(problem);
    return line;
}

// Takes the run mode of --print, --export, --import, --fields or --merge;
// only one of them may be given, though as often as one likes.
std::string chooseMode(ReadState& state, int code, CommandMode mode) {
    if (state.modeOption != 0 && state.modeOption != code) {
        return shownOption(state.modeOption) + " and " + shownOption(code) + " cannot be used together";
    }
    state.modeOption = code;
    state.line.mode = mode;
    return {};
}

// Sets the field to what the value stands for among the accepted values.
std::string chooseValue(std::span<const OptionValue> values, int code, int& field, std::string_view value) {
    for (const OptionValue& accepted : values) {
        if (accepted.text == value) {
            field = accepted.value;
            return {};
        }
    }
    return "invalid value " + quoted(value) + " for " + shownOption(code) + " (" + valueList(values) + ")";
}

// Sets the field to the decimal number, which must lie in the option's range.
std::string chooseNumber(int code, int& field, std::string_view value) {
    const NumberRange& range = *std::find_if(std::begin(NUMBER_RANGES), std::end(NUMBER_RANGES),
                                             [code](const NumberRange& r) { return r.code == code; });
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    const bool whole = !value.empty() && value[0] != '-' && error == std::errc{} && end == value.data() + value.size();
    if (!whole || number < range.lowest || number > range.highest) {
        return "invalid value " + quoted(value) + " for " + shownOption(code) + " (" + std::to_string(range.lowest) +
               " to " + std::to_string(range.highest) + ")";
    }
    field = number;
    return {};
}

// One character, or the word "tab"; never a quote or a line end, which the
// CSV itself needs.
std::string chooseSeparator(char& field, std::string_view value) {
    constexpr std::string_view RESERVED("\"\r\n\0", 4);
    if (value == "tab") value = "\t";
    const bool usable = value.size() == 1 && RESERVED.find(value[0]) == std::string_view::npos;
    if (!usable) return "invalid value " + quoted(value) + " for --separator (one character, or tab)";
    field = value[0];
    return {};
}

// A PATTERN has %n, the record number, at least once; %% stands for a %,
// and no other character may follow a %.
std::string choosePattern(std::string& field, std::string_view value) {
    bool numbered = false;
    bool wellFormed = true;
    for (std::size_t k = 0; k < value.size() && wellFormed; ++k) {
        if (value[k] != '%') continue;
        const char next = k + 1 < value.size() ? value[++k] : '\0';
        numbered = numbered || next == 'n';
        wellFormed = next == 'n' || next == '%';
    }
    if (!numbered || !wellFormed) {
        return "invalid value " + quoted(value) + " for --output (a PATTERN with %n for the record number, %% for a %)";
    }
    field = std::string(value);
    return {};
}

// Applies one option with its value (empty for a flag); the problem, or an
// empty text when the option was taken.
std::string applyOption(ReadState& state, int code, std::string_view value) {
    CommandLine& line = state.line;
    switch (code) {
    case PRINT_OPTION: return chooseMode(state, code, CommandMode::Print);
    case EXPORT_OPTION: return chooseMode(state, code, CommandMode::Export);
    case IMPORT_OPTION: return chooseMode(state, code, CommandMode::Import);
    case FIELDS_OPTION: return chooseMode(state, code, CommandMode::Fields);
    case MERGE_OPTION:
        line.mergeData = std::string(value);
        return chooseMode(state, code, CommandMode::Merge);
    default: break;
    }
    if (std::find(state.given.begin(), state.given.end(), code) == state.given.end()) state.given.push_back(code);
    switch (code) {
    case QUALITY_OPTION: return chooseValue(QUALITY_VALUES, code, line.printQuality, value);
    case PITCH_OPTION: return chooseValue(PITCH_VALUES, code, line.pitchCode, value);
    case SET_OPTION: line.settings.emplace_back(value); return {};
    case SEPARATOR_OPTION: return chooseSeparator(line.separator, value);
    case OUTPUT_OPTION: return choosePattern(line.outputPattern, value);
    case DATA_ONLY_OPTION: line.dataOnly = true; return {};
    case ALIGN_OPTION: line.alignmentPage = true; return {};
    case COPIES_OPTION: return chooseNumber(code, line.copies, value);
    case DOWN_OPTION: return chooseNumber(code, line.paperFeed, value);
    case RIGHT_OPTION: return chooseNumber(code, line.leftMargin, value);
    default: return {};
    }
}

bool wasGiven(const ReadState& state, int code) {
    return std::find(state.given.begin(), state.given.end(), code) != state.given.end();
}

// Checks the options against the mode and against each other.
std::string combinationProblem(const ReadState& state) {
    const CommandMode mode = state.line.mode;
    for (const int code : state.given) {
        const OptionUse& use = *std::find_if(std::begin(OPTION_USES), std::end(OPTION_USES),
                                             [code](const OptionUse& u) { return u.code == code; });
        if (use.modes[0] != mode && use.modes[1] != mode) {
            return shownOption(code) + " can only be used with " + std::string(use.named);
        }
    }
    if (wasGiven(state, ALIGN_OPTION) && wasGiven(state, SET_OPTION)) return "--align and --set cannot be used together";
    if (wasGiven(state, OUTPUT_OPTION)) {
        for (const int code : state.given) {
            if (std::find(std::begin(PRINTING_OPTIONS), std::end(PRINTING_OPTIONS), code) != std::end(PRINTING_OPTIONS)) {
                return shownOption(code) + " cannot be used with --output";
            }
        }
    }
    return {};
}

// Checks the operands against what the mode needs.
std::string operandProblem(const CommandLine& line) {
    const std::size_t count = line.operands.size();
    for (const std::string& operand : line.operands) {
        if (operand.empty()) return "an empty file name";
    }
    switch (line.mode) {
    case CommandMode::Edit:
        if (count > 1) return "only one FILE can be edited; " + quoted(line.operands[1]) + " is one too many";
        break;
    case CommandMode::Print:
        if (count == 0) return "--print needs at least one FILE";
        break;
    case CommandMode::Export:
        if (count != 1) return "--export needs exactly one FORM";
        break;
    case CommandMode::Import:
        if (count != 2) return "--import needs a TEXT and a FORM";
        break;
    case CommandMode::Fields:
        if (count != 1) return "--fields needs exactly one FORM";
        break;
    case CommandMode::Merge:
        if (line.mergeData.empty()) return "an empty file name";
        if (count != 1) return "--merge needs exactly one FORM";
        break;
    default:
        break;
    }
    // Form files are named in code page 437 inside the editor, so their
    // names must have a form there; the text of an import is read as it is.
    const std::size_t firstFormFile = line.mode == CommandMode::Import ? 1 : 0;
    for (std::size_t k = firstFormFile; k < count; ++k) {
        std::string converted;
        if (!editorName(line.operands[k], converted)) {
            return "the name " + quoted(line.operands[k]) + " has a character outside code page 437";
        }
    }
    return {};
}

}  // namespace

CommandLine readCommandLine(const std::vector<std::string>& arguments) {
    // getopt_long reads an argv with the program's name first, and may be
    // started again from the beginning only by setting optind to 0.
    std::vector<std::string> words = arguments;
    words.insert(words.begin(), "formedit");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());
    optind = 0;
    opterr = 0;
    ReadState state;
    for (int code = 0; (code = getopt_long(argc, argv.data(), SHORT_OPTIONS, OPTIONS, nullptr)) != -1;) {
        // The first of --help and --version ends the reading: what follows
        // is neither checked nor done.
        if (code == 'h') return onlyMode(CommandMode::Help);
        if (code == 'V') return onlyMode(CommandMode::Version);
        if (code == 1) {
            state.line.operands.emplace_back(optarg);
            continue;
        }
        const std::string problem = code == ':' || code == '?' ? refusal(code, argv[optind - 1])
                                                                : applyOption(state, code, optarg == nullptr ? "" : optarg);
        if (!problem.empty()) return usageError(problem);
    }
    // What follows "--" is left to the caller.
    state.line.operands.insert(state.line.operands.end(), argv.begin() + optind, argv.end() - 1);
    if (std::string problem = combinationProblem(state); !problem.empty()) return usageError(problem);
    if (std::string problem = operandProblem(state.line); !problem.empty()) return usageError(problem);
    return state.line;
}

std::string usageText() {
    return "Usage: formedit [OPTION]... [FILE]\n"
           "  or:  formedit --print [--quality=QUALITY] [--pitch=PITCH] FILE...\n"
           "  or:  formedit --export FORM\n"
           "  or:  formedit --import TEXT FORM\n"
           "  or:  formedit --fields FORM\n"
           "  or:  formedit --merge=DATA [OPTION]... FORM\n"
           "Edit a printed form of 55 lines by 80 columns on the terminal. With FILE,\n"
           "the editor starts with that form loaded, or with a blank form that SAVE\n"
           "writes to FILE when there is no such file yet.\n"
           "\n"
           "  -h, --help             show this help and exit\n"
           "  -V, --version          show the version and licence and exit\n"
           "      --print            print each FILE as PRINT does, one job each,\n"
           "                         without the screen\n"
           "      --quality=QUALITY  draft (the default) or final\n"
           "      --pitch=PITCH      10 (the default), 12 or condensed\n"
           "      --export           write FORM on standard output as UTF-8 text\n"
           "      --import           save the UTF-8 text file TEXT as the form FORM\n"
           "A FORM to export or a TEXT to import named '-' is read from standard input.\n"
           "\n"
           "Fill-in fields are text on the form such as {name.....}, {total>____} or\n"
           "{title^    }: a name, < > or ^ to align left, right or centred, and fill.\n"
           "      --fields           list the fields of FORM, one span a line: name,\n"
           "                         line, column, width and alignment\n"
           "      --set=NAME=VALUE   with --print or --export: fill in the field NAME\n"
           "      --merge=DATA       print FORM once for every record of the CSV file\n"
           "                         DATA ('-' for standard input), whose first row\n"
           "                         names the fields, all in one job\n"
           "      --separator=CHAR   the separator of DATA's cells, ',' by default, or\n"
           "                         tab\n"
           "      --output=PATTERN   save each filled form as a form file instead of\n"
           "                         printing it, named by PATTERN with %n for the\n"
           "                         record number (%% for %); no file is replaced\n"
           "      --data-only        print only the fields, for preprinted paper\n"
           "      --align            with --print: every field filled with X, to line\n"
           "                         the paper up\n"
           "      --copies=N         print each page N times (1 to 999)\n"
           "      --down=N           feed the paper N/180 inch (N/216 on 9-pin\n"
           "                         printers) before each page (1 to 255)\n"
           "      --right=N          print N columns further right (1 to 40)\n"
           "\n"
           "Environment:\n"
           "  FORMEDIT_PRINTER          where print jobs go: a printer device or a file,\n"
           "                            or '|' and a command that takes each job on its\n"
           "                            standard input, such as '|lp -o raw'; its errors\n"
           "                            go to standard error under --print\n"
           "  FORMEDIT_PRINTER_TIMEOUT  seconds, at most 30 (the default), to wait for a\n"
           "                            printer that takes no byte\n"
           "\n"
           "Exit status: 0 on success, 1 when a file or the printer failed or the data\n"
           "did not fit the form, 2 for a usage error.\n"
           "\n"
           "Full documentation: man formedit\n";
}

std::string versionText() { return "formedit " FORMEDIT_VERSION "\n" FORMEDIT_VERSION_NOTICE; }

std::string usageErrorText(const std::string& problem) {
    // The problem quotes the arguments, which may hold anything.
    return "formedit: " + shownPath(problem) + "\nTry 'formedit --help' for more information.\n";
}
