// The command line in the GNU conventions, read by getopt_long(3): long
// options with their value after "=" or as the next argument, unique
// abbreviations of long options, bundled short options, and "--" before
// operands that start with "-". What is left here is the table of options
// and what their combinations mean.
#include "editor/command_line.h"

#include <getopt.h>

#include <array>
#include <span>
#include <string_view>
#include <utility>

#include "console/cp437.h"
#include "console/file_names.h"

#ifndef FORMEDIT_VERSION
#error "FORMEDIT_VERSION must be defined by the build"
#endif

namespace {

// The codes getopt_long returns for the long options that have no letter.
enum : int { PRINT_OPTION = 256, EXPORT_OPTION, IMPORT_OPTION, QUALITY_OPTION, PITCH_OPTION };

constexpr option OPTIONS[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"print", no_argument, nullptr, PRINT_OPTION},
    {"export", no_argument, nullptr, EXPORT_OPTION},
    {"import", no_argument, nullptr, IMPORT_OPTION},
    {"quality", required_argument, nullptr, QUALITY_OPTION},
    {"pitch", required_argument, nullptr, PITCH_OPTION},
    {nullptr, 0, nullptr, 0},
};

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
    int modeOption = 0;   // the code of the first of --print, --export, --import
    int printOption = 0;  // the code of the first --quality or --pitch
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

// Takes the run mode of --print, --export or --import; only one of them
// may be given, though as often as one likes.
std::string chooseMode(ReadState& state, int code, CommandMode mode) {
    if (state.modeOption != 0 && state.modeOption != code) {
        return shownOption(state.modeOption) + " and " + shownOption(code) + " cannot be used together";
    }
    state.modeOption = code;
    state.line.mode = mode;
    return {};
}

// Sets the field to what the value stands for among the accepted values.
std::string chooseValue(ReadState& state, int code, std::span<const OptionValue> values, int& field,
                        std::string_view value) {
    for (const OptionValue& accepted : values) {
        if (accepted.text == value) {
            field = accepted.value;
            if (state.printOption == 0) state.printOption = code;
            return {};
        }
    }
    return "invalid value " + quoted(value) + " for " + shownOption(code) + " (" + valueList(values) + ")";
}

// Applies one option with its value (empty for a flag); the problem, or an
// empty text when the option was taken.
std::string applyOption(ReadState& state, int code, std::string_view value) {
    switch (code) {
    case PRINT_OPTION: return chooseMode(state, code, CommandMode::Print);
    case EXPORT_OPTION: return chooseMode(state, code, CommandMode::Export);
    case IMPORT_OPTION: return chooseMode(state, code, CommandMode::Import);
    case QUALITY_OPTION: return chooseValue(state, code, QUALITY_VALUES, state.line.printQuality, value);
    case PITCH_OPTION: return chooseValue(state, code, PITCH_VALUES, state.line.pitchCode, value);
    default: return {};
    }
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
    if (state.printOption != 0 && state.line.mode != CommandMode::Print) {
        return usageError(shownOption(state.printOption) + " can only be used with --print");
    }
    if (std::string problem = operandProblem(state.line); !problem.empty()) return usageError(problem);
    return state.line;
}

std::string usageText() {
    return "Usage: formedit [OPTION]... [FILE]\n"
           "  or:  formedit --print [--quality=QUALITY] [--pitch=PITCH] FILE...\n"
           "  or:  formedit --export FORM\n"
           "  or:  formedit --import TEXT FORM\n"
           "Edit a printed form of 55 lines by 80 columns on the terminal. With FILE,\n"
           "the editor starts with that form loaded, or with a blank form that SAVE\n"
           "writes to FILE when there is no such file yet.\n"
           "\n"
           "  -h, --help             show this help and exit\n"
           "  -V, --version          show the version and exit\n"
           "      --print            print each FILE as PRINT does, one job each,\n"
           "                         without the screen\n"
           "      --quality=QUALITY  draft (the default) or final\n"
           "      --pitch=PITCH      10 (the default), 12 or condensed\n"
           "      --export           write FORM on standard output as UTF-8 text\n"
           "      --import           save the UTF-8 text file TEXT as the form FORM\n"
           "\n"
           "Environment:\n"
           "  FORMEDIT_PRINTER          where print jobs go: a printer device or a file,\n"
           "                            or '|' and a command that takes each job on its\n"
           "                            standard input, such as '|lp -o raw'\n"
           "  FORMEDIT_PRINTER_TIMEOUT  seconds, at most 30 (the default), to wait for a\n"
           "                            printer that takes no byte\n"
           "\n"
           "Exit status: 0 on success, 1 when a file or the printer failed, 2 for a\n"
           "usage error.\n"
           "\n"
           "Full documentation: man formedit\n";
}

std::string versionText() { return "formedit " FORMEDIT_VERSION "\n"; }

std::string usageErrorText(const std::string& problem) {
    // The problem quotes the arguments, which may hold anything.
    return "formedit: " + shownPath(problem) + "\nTry 'formedit --help' for more information.\n";
}
