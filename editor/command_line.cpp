// The command line in the GNU conventions: long options with their value
// after "=" or as the next argument, unique abbreviations of long options,
// bundled short options, and "--" before operands that start with "-".
#include "editor/command_line.h"

#include <array>
#include <span>
#include <string_view>
#include <utility>

#include "console/file_names.h"

#ifndef FORMEDIT_VERSION
#error "FORMEDIT_VERSION must be defined by the build"
#endif

namespace {

enum class OptionId { Help, Version, Print, Export, Import, Quality, Pitch };

// A value an option accepts, and what it sets.
struct OptionValue {
    std::string_view text;
    int value;
};

constexpr std::array<OptionValue, 2> QUALITY_VALUES = {{{"draft", 1}, {"final", 2}}};
constexpr std::array<OptionValue, 3> PITCH_VALUES = {{{"10", 8}, {"12", 9}, {"condensed", 10}}};

struct OptionSpec {
    std::string_view name;
    char shortName;  // 0 for a long option alone
    OptionId id;
    // The values of an option that takes one; empty for a flag.
    std::span<const OptionValue> values;
    // The field the value goes into.
    int CommandLine::*field;
    // The run mode a mode option selects.
    CommandMode mode;
};

constexpr std::array<OptionSpec, 7> OPTIONS = {{
    {"help", 'h', OptionId::Help, {}, nullptr, CommandMode::Help},
    {"version", 'V', OptionId::Version, {}, nullptr, CommandMode::Version},
    {"print", 0, OptionId::Print, {}, nullptr, CommandMode::Print},
    {"export", 0, OptionId::Export, {}, nullptr, CommandMode::Export},
    {"import", 0, OptionId::Import, {}, nullptr, CommandMode::Import},
    {"quality", 0, OptionId::Quality, QUALITY_VALUES, &CommandLine::printQuality, CommandMode::Print},
    {"pitch", 0, OptionId::Pitch, PITCH_VALUES, &CommandLine::pitchCode, CommandMode::Print},
}};

bool isModeOption(const OptionSpec& spec) {
    return spec.id == OptionId::Print || spec.id == OptionId::Export || spec.id == OptionId::Import;
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The values of an option as the error of an invalid one lists them.
std::string valueList(std::span<const OptionValue> values) {
    std::string list;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) list += i + 1 == values.size() ? " or " : ", ";
        list += values[i].text;
    }
    return list;
}

// What the reading of the arguments has found so far.
struct ReadState {
    CommandLine line;
    const OptionSpec* modeOption = nullptr;   // the first of --print, --export, --import
    const OptionSpec* printOption = nullptr;  // the first --quality or --pitch
    bool done = false;                        // --help or --version seen
};

CommandLine usageError(std::string problem) {
    CommandLine line;
    line.mode = CommandMode::UsageError;
    line.problem = std::move(problem);
    return line;
}

// The long option a name stands for: an exact name, or the one option the
// name abbreviates. Null with the problem set when there is none or several.
const OptionSpec* findLongOption(std::string_view name, std::string& problem) {
    const OptionSpec* found = nullptr;
    std::string candidates;
    int matches = 0;
    for (const OptionSpec& spec : OPTIONS) {
        if (spec.name == name) return &spec;
        if (!name.empty() && spec.name.starts_with(name)) {
            found = &spec;
            ++matches;
            candidates += " '--" + std::string(spec.name) + "'";
        }
    }
    if (matches == 1) return found;
    if (matches == 0) {
        problem = "unrecognized option " + quoted("--" + std::string(name));
    } else {
        problem = "option " + quoted("--" + std::string(name)) + " is ambiguous; possibilities:" + candidates;
    }
    return nullptr;
}

const OptionSpec* findShortOption(char letter) {
    for (const OptionSpec& spec : OPTIONS) {
        if (spec.shortName != 0 && spec.shortName == letter) return &spec;
    }
    return nullptr;
}

// Applies one option with its value (empty for a flag); the problem, or an
// empty text when the option was taken.
std::string applyOption(ReadState& state, const OptionSpec& spec, std::string_view value) {
    const std::string shown = "--" + std::string(spec.name);
    if (spec.id == OptionId::Help || spec.id == OptionId::Version) {
        state.line.mode = spec.mode;
        state.done = true;
        return {};
    }
    if (isModeOption(spec)) {
        if (state.modeOption != nullptr && state.modeOption != &spec) {
            return "--" + std::string(state.modeOption->name) + " and " + shown + " cannot be used together";
        }
        state.modeOption = &spec;
        state.line.mode = spec.mode;
        return {};
    }
    for (const OptionValue& accepted : spec.values) {
        if (accepted.text == value) {
            state.line.*spec.field = accepted.value;
            if (state.printOption == nullptr) state.printOption = &spec;
            return {};
        }
    }
    return "invalid value " + quoted(value) + " for " + shown + " (" + valueList(spec.values) + ")";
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
    ReadState state;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size() && !state.done; ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            state.line.operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string problem;
        if (argument.starts_with("--")) {
            const std::string_view body = std::string_view(argument).substr(2);
            const std::size_t equals = body.find('=');
            const OptionSpec* spec = findLongOption(body.substr(0, equals), problem);
            if (spec == nullptr) return usageError(problem);
            const std::string shown = quoted("--" + std::string(spec->name));
            std::string_view value;
            if (equals != std::string_view::npos) {
                if (spec->values.empty()) return usageError("option " + shown + " doesn't allow a value");
                value = body.substr(equals + 1);
            } else if (!spec->values.empty()) {
                if (i + 1 == arguments.size()) return usageError("option " + shown + " needs a value");
                value = arguments[++i];
            }
            problem = applyOption(state, *spec, value);
        } else {
            // Short options may be bundled ("-hV"); none of them takes a value.
            for (std::size_t k = 1; k < argument.size() && problem.empty() && !state.done; ++k) {
                const OptionSpec* spec = findShortOption(argument[k]);
                if (spec == nullptr) return usageError("invalid option -- " + quoted(std::string(1, argument[k])));
                problem = applyOption(state, *spec, {});
            }
        }
        if (!problem.empty()) return usageError(problem);
    }
    if (state.done) {
        CommandLine line;
        line.mode = state.line.mode;
        return line;
    }
    if (state.printOption != nullptr && state.line.mode != CommandMode::Print) {
        return usageError("--" + std::string(state.printOption->name) + " can only be used with --print");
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
    return "formedit: " + problem + "\nTry 'formedit --help'.\n";
}
