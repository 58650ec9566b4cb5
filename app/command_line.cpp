// The command line in the GNU conventions, read by getopt_long(3): long
// options with their value after "=" or as the next argument, unique
// abbreviations of long options, bundled short options, and "--" before
// operands that start with "-". What is left here is the table of options
// and what their combinations mean.
#include "app/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <span>
#include <string_view>
#include <utility>

#include "console/cp437.h"
#include "console/file_names.h"
#include "editor/form_model.h"
#include "editor/menu_table.h"
#include "version_notice.h"

#ifndef FORMEDIT_VERSION
#error "FORMEDIT_VERSION must be defined by the build"
#endif

namespace {

// The modes an option goes with, one bit per CommandMode.
using ModeSet = unsigned;

template <typename... Modes>
constexpr ModeSet inModes(Modes... modes) {
    return (0u | ... | (1u << static_cast<unsigned>(modes)));
}

constexpr bool goesWith(ModeSet modes, CommandMode mode) { return (modes & inModes(mode)) != 0; }

// One option: its long name and its letter (0 for none); whether it takes a
// value; the mode it chooses, or Edit for an option that sets something in
// the modes it goes with; whether it sets up printing, which a merge into
// form files has no use for; and the range of the number it takes (0 to 0
// for none). A usage error names the modes by the options that choose them.
struct OptionRow {
    const char* name;
    char letter = 0;
    bool takesValue = false;
    CommandMode chooses = CommandMode::Edit;
    ModeSet modes = 0;
    bool printing = false;
    int lowest = 0;
    int highest = 0;
};

constexpr ModeSet PRINTING_MODES = inModes(CommandMode::Print, CommandMode::Merge, CommandMode::Fill);

// Every option, in the order that an ambiguous abbreviation lists them.
// A new option is one row here and its case in applyOption.
constexpr OptionRow OPTION_TABLE[] = {
    {.name = "help", .letter = 'h', .chooses = CommandMode::Help},
    {.name = "version", .letter = 'V', .chooses = CommandMode::Version},
    {.name = "print", .chooses = CommandMode::Print},
    {.name = "export", .chooses = CommandMode::Export},
    {.name = "import", .chooses = CommandMode::Import},
    {.name = "quality", .takesValue = true, .modes = PRINTING_MODES, .printing = true},
    {.name = "pitch", .takesValue = true, .modes = PRINTING_MODES, .printing = true},
    {.name = "fields", .chooses = CommandMode::Fields},
    {.name = "merge", .takesValue = true, .chooses = CommandMode::Merge},
    {.name = "set", .takesValue = true, .modes = inModes(CommandMode::Print, CommandMode::Export)},
    {.name = "separator", .takesValue = true, .modes = inModes(CommandMode::Merge)},
    {.name = "output", .takesValue = true, .modes = inModes(CommandMode::Merge)},
    {.name = "data-only", .modes = PRINTING_MODES},
    {.name = "align", .modes = inModes(CommandMode::Print)},
    {.name = "copies", .takesValue = true, .modes = PRINTING_MODES, .printing = true, .lowest = 1, .highest = 999},
    {.name = "down", .takesValue = true, .modes = PRINTING_MODES, .printing = true, .lowest = 1, .highest = 255},
    {.name = "right", .takesValue = true, .modes = PRINTING_MODES, .printing = true, .lowest = 1, .highest = 40},
    {.name = "fill", .chooses = CommandMode::Fill},
    {.name = "data", .takesValue = true, .modes = inModes(CommandMode::Fill)},
};
constexpr std::size_t OPTION_COUNT = std::size(OPTION_TABLE);

// The code getopt_long returns for the option of the row: its letter, or
// a number above every character for an option that has none.
constexpr int FIRST_LONG_CODE = 256;
constexpr int codeOfRow(std::size_t row) {
    return OPTION_TABLE[row].letter != 0 ? OPTION_TABLE[row].letter : FIRST_LONG_CODE + static_cast<int>(row);
}

// The code of the option with the long name; a name that is not in the
// table does not compile where a constant is needed.
constexpr int optionCode(std::string_view name) {
    for (std::size_t row = 0; row < OPTION_COUNT; ++row) {
        if (OPTION_TABLE[row].name == name) return codeOfRow(row);
    }
    throw "no option of that name";
}

// Checks of the table that would otherwise show only as a wrong message:
// each option either chooses a mode no other option chooses or goes with
// modes that options choose, has a name of its own, and takes its number
// as a value.
constexpr bool wellFormed() {
    ModeSet chosen = 0;
    for (const OptionRow& r : OPTION_TABLE) chosen |= r.chooses != CommandMode::Edit ? inModes(r.chooses) : 0;
    for (std::size_t row = 0; row < OPTION_COUNT; ++row) {
        const OptionRow& r = OPTION_TABLE[row];
        const bool choosesMode = r.chooses != CommandMode::Edit;
        if (choosesMode == (r.modes != 0) || (r.modes & ~chosen) != 0) return false;
        if (r.lowest > r.highest || (r.highest > 0 && !r.takesValue)) return false;
        for (std::size_t other = row + 1; other < OPTION_COUNT; ++other) {
            const OptionRow& o = OPTION_TABLE[other];
            if (std::string_view(o.name) == r.name || (choosesMode && o.chooses == r.chooses)) return false;
        }
    }
    return true;
}
static_assert(wellFormed());

// getopt_long's table of the long options, ending in a row of zeros.
constexpr std::array<option, OPTION_COUNT + 1> LONG_OPTIONS = [] {
    std::array<option, OPTION_COUNT + 1> options{};
    for (std::size_t row = 0; row < OPTION_COUNT; ++row) {
        const OptionRow& r = OPTION_TABLE[row];
        options[row] = {r.name, r.takesValue ? required_argument : no_argument, nullptr, codeOfRow(row)};
    }
    return options;
}();

// "-" hands each operand back in its place (code 1), so operands may stand
// before options whatever POSIXLY_CORRECT says; ":" makes a missing value
// ':' rather than '?' and keeps getopt from printing. The letters follow,
// each with ":" when it takes a value.
constexpr std::array<char, 3 + 2 * OPTION_COUNT> SHORT_OPTIONS = [] {
    std::array<char, 3 + 2 * OPTION_COUNT> letters{'-', ':'};
    std::size_t k = 2;
    for (const OptionRow& r : OPTION_TABLE) {
        if (r.letter == 0) continue;
        letters[k++] = r.letter;
        if (r.takesValue) letters[k++] = ':';
    }
    return letters;
}();

// A value an option accepts, and what it sets.
struct OptionValue {
    std::string_view text;
    int value;
};

constexpr std::array<OptionValue, 2> QUALITY_VALUES = {{{"draft", QUALITY_DRAFT}, {"final", QUALITY_FINAL}}};
constexpr std::array<OptionValue, 3> PITCH_VALUES = {
    {{"10", CODE_10_CPI}, {"12", CODE_12_CPI}, {"condensed", CODE_CONDENSED}}};

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The row of the option with the code, or null when there is none.
const OptionRow* rowWithCode(int code) {
    for (std::size_t row = 0; row < OPTION_COUNT; ++row) {
        if (codeOfRow(row) == code) return &OPTION_TABLE[row];
    }
    return nullptr;
}

// The option as the messages name it: "--pitch".
std::string shownOption(int code) { return "--" + std::string(rowWithCode(code)->name); }

// The items as a message lists them: "a, b or c".
std::string orList(const std::vector<std::string>& items) {
    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) list += i + 1 == items.size() ? " or " : ", ";
        list += items[i];
    }
    return list;
}

// The modes as a usage error names them, by the options that choose them:
// "--print or --merge".
std::string modeList(ModeSet modes) {
    std::vector<std::string> names;
    for (const OptionRow& r : OPTION_TABLE) {
        if (r.chooses != CommandMode::Edit && goesWith(modes, r.chooses)) names.push_back("--" + std::string(r.name));
    }
    return orList(names);
}

// The values of an option as the error of an invalid one lists them.
std::string valueList(std::span<const OptionValue> values) {
    std::vector<std::string> texts;
    for (const OptionValue& value : values) texts.emplace_back(value.text);
    return orList(texts);
}

// Why getopt_long refused a long option it found no single option for: the
// name begins no option's name, or more than one.
std::string unknownLongOption(std::string_view argument) {
    const std::string_view name = argument.substr(2, argument.find('=', 2) - 2);
    std::string possibilities;
    int matches = 0;
    for (const OptionRow& r : OPTION_TABLE) {
        if (std::string_view(r.name).starts_with(name)) {
            ++matches;
            possibilities += " '--" + std::string(r.name) + "'";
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
    if (rowWithCode(optopt) != nullptr) return "option " + quoted(shownOption(optopt)) + " doesn't allow a value";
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

// Takes the run mode of an option that chooses one; only one of them may
// be given, though as often as one likes.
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
    const OptionRow& range = *rowWithCode(code);
    assert(range.highest > 0);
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
    const CommandMode chosen = rowWithCode(code)->chooses;
    if (chosen != CommandMode::Edit) {
        if (code == optionCode("merge")) line.mergeData = std::string(value);
        return chooseMode(state, code, chosen);
    }
    if (std::find(state.given.begin(), state.given.end(), code) == state.given.end()) state.given.push_back(code);
    switch (code) {
    case optionCode("quality"): return chooseValue(QUALITY_VALUES, code, line.print.printQuality, value);
    case optionCode("pitch"): return chooseValue(PITCH_VALUES, code, line.print.pitchCode, value);
    case optionCode("set"): line.settings.emplace_back(value); return {};
    case optionCode("separator"): return chooseSeparator(line.separator, value);
    case optionCode("output"): return choosePattern(line.outputPattern, value);
    case optionCode("data-only"): line.print.dataOnly = true; return {};
    case optionCode("align"): line.alignmentPage = true; return {};
    case optionCode("copies"): return chooseNumber(code, line.print.copies, value);
    case optionCode("down"): return chooseNumber(code, line.print.paperFeed, value);
    case optionCode("right"): return chooseNumber(code, line.print.leftMargin, value);
    case optionCode("data"):
        if (value.empty()) return "an empty file name";
        line.fillData = std::string(value);
        return {};
    default: assert(!"an option of the table has no case here"); return {};
    }
}

bool wasGiven(const ReadState& state, int code) {
    return std::find(state.given.begin(), state.given.end(), code) != state.given.end();
}

// Checks the options against the mode and against each other.
std::string combinationProblem(const ReadState& state) {
    const CommandMode mode = state.line.mode;
    for (const int code : state.given) {
        const ModeSet modes = rowWithCode(code)->modes;
        if (!goesWith(modes, mode)) return shownOption(code) + " can only be used with " + modeList(modes);
    }
    if (wasGiven(state, optionCode("align")) && wasGiven(state, optionCode("set"))) {
        return "--align and --set cannot be used together";
    }
    if (wasGiven(state, optionCode("output"))) {
        for (const int code : state.given) {
            if (rowWithCode(code)->printing) return shownOption(code) + " cannot be used with --output";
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
    case CommandMode::Fill:
        if (count != 1) return "--fill needs exactly one FORM";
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
    // The table of a fill-in is replaced as a form file is saved.
    std::string converted;
    if (!line.fillData.empty() && !editorName(line.fillData, converted)) {
        return "the name " + quoted(line.fillData) + " has a character outside code page 437";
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
    for (int code = 0;
         (code = getopt_long(argc, argv.data(), SHORT_OPTIONS.data(), LONG_OPTIONS.data(), nullptr)) != -1;) {
        // The first of --help and --version ends the reading: what follows
        // is neither checked nor done.
        if (code == optionCode("help")) return onlyMode(CommandMode::Help);
        if (code == optionCode("version")) return onlyMode(CommandMode::Version);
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
           "  or:  formedit --fill [--data=TABLE] [OPTION]... FORM\n"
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
           "      --fill             fill in the fields of FORM on the screen, one\n"
           "                         record after another: Tab to the next field, F2\n"
           "                         prints, F10 keeps the record\n"
           "      --data=TABLE       with --fill: keep each record as a row of the CSV\n"
           "                         file TABLE, made when it does not exist\n"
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
