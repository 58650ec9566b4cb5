// Options of formedit-pdf from a table of its long and short names.
#include "pdf/command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

enum class Option { Output, Paper, Help, Version };

struct OptionName {
    std::string_view longName;
    char shortName;  // 0 when there is none
    bool takesValue;
    Option option;
};

constexpr OptionName OPTIONS[] = {
    {"output", 'o', true, Option::Output},
    {"paper", 0, true, Option::Paper},
    {"help", 0, false, Option::Help},
    {"version", 0, false, Option::Version},
};

struct PaperName {
    std::string_view name;
    PaperSize size;
};

constexpr PaperName PAPERS[] = {
    {"letter", LETTER_PAPER},
    {"a4", A4_PAPER},
};

// The highest number tried for "%n" before giving up.
constexpr int LAST_OUTPUT_NUMBER = 999999;

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The long option named by the whole name or by a prefix of one name only;
// null with the reason in `error` otherwise.
const OptionName* findLongOption(std::string_view name, std::string& error) {
    const OptionName* found = nullptr;
    int prefixes = 0;
    for (const OptionName& option : OPTIONS) {
        if (option.longName == name) return &option;
        if (option.longName.substr(0, name.size()) == name) {
            found = &option;
            ++prefixes;
        }
    }
    if (prefixes == 1) return found;
    error = (prefixes == 0 ? "unrecognized option '--" : "option '--") + std::string(name) +
            (prefixes == 0 ? "'" : "' is ambiguous");
    return nullptr;
}

const OptionName* findShortOption(char name) {
    for (const OptionName& option : OPTIONS) {
        if (option.shortName == name) return &option;
    }
    return nullptr;
}

// Applies an option; false when the command line is read to its end (help
// or version) or is wrong.
bool applyOption(Invocation& invocation, const OptionName& option, const std::string& value) {
    switch (option.option) {
    case Option::Output: invocation.output = value == "-" ? std::string() : value; return true;
    case Option::Paper:
        for (const PaperName& paper : PAPERS) {
            if (equalIgnoringCase(paper.name, value)) {
                invocation.paper = paper.size;
                return true;
            }
        }
        invocation.usageError = "unknown paper '" + value + "' (letter or a4)";
        return false;
    case Option::Help: invocation.mode = RunMode::Help; return false;
    case Option::Version: invocation.mode = RunMode::Version; return false;
    }
    return false;
}

std::string missingValue(const OptionName& option, bool asLong) {
    if (asLong) return "option '--" + std::string(option.longName) + "' requires an argument";
    return std::string("option requires an argument -- '") + option.shortName + "'";
}

}  // namespace

Invocation parseCommandLine(const std::vector<std::string>& arguments) {
    Invocation invocation;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            invocation.inputs.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const bool asLong = argument[1] == '-';
        const OptionName* option = nullptr;
        std::string value;
        bool valueGiven = false;
        if (asLong) {
            const std::size_t equals = argument.find('=');
            const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            option = findLongOption(name, invocation.usageError);
            if (option == nullptr) return invocation;
            if (equals != std::string::npos) {
                if (!option->takesValue) {
                    invocation.usageError = "option '--" + std::string(option->longName) + "' doesn't allow an argument";
                    return invocation;
                }
                value = argument.substr(equals + 1);
                valueGiven = true;
            }
        } else {
            option = findShortOption(argument[1]);
            if (option == nullptr) {
                invocation.usageError = std::string("invalid option -- '") + argument[1] + "'";
                return invocation;
            }
            if (argument.size() > 2) {
                value = argument.substr(2);
                valueGiven = true;
            }
        }
        if (option->takesValue && !valueGiven) {
            if (i + 1 == arguments.size()) {
                invocation.usageError = missingValue(*option, asLong);
                return invocation;
            }
            value = arguments[++i];
        }
        if (!applyOption(invocation, *option, value)) return invocation;
    }
    return invocation;
}

std::string expandOutputName(std::string_view pattern, int number) {
    std::string name;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'n') {
            name += std::to_string(number);
            ++i;
        } else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') {
            name += '%';
            ++i;
        } else {
            name += pattern[i];
        }
    }
    return name;
}

OutputFile createOutputFile(std::string_view pattern) {
    const bool numbered = expandOutputName(pattern, 1) != expandOutputName(pattern, 2);
    OutputFile output;
    for (int number = 1; number <= LAST_OUTPUT_NUMBER; ++number) {
        output.name = expandOutputName(pattern, number);
        const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (numbered ? O_EXCL : O_TRUNC);
        output.descriptor = open(output.name.c_str(), flags, 0666);
        if (output.descriptor >= 0) {
            struct stat status {};
            output.removeOnFailure = fstat(output.descriptor, &status) == 0 && S_ISREG(status.st_mode);
            return output;
        }
        if (!numbered || errno != EEXIST) throw std::runtime_error(output.name + ": " + std::strerror(errno));
    }
    throw std::runtime_error(std::string(pattern) + ": every number up to " + std::to_string(LAST_OUTPUT_NUMBER) +
                             " is taken");
}
