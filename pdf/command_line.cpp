// The options of formedit-pdf, read by getopt_long(3) in the GNU
// conventions: the table of their long and short names and what each sets.
#include "pdf/command_line.h"

#include <getopt.h>
#include <paper.h>

#include <cstdlib>

namespace {

// The codes getopt_long returns for the long options; -o returns 'o', so
// that a missing value is told apart by the way the option was written.
// -h and -V return the codes of --help and --version.
enum : int { OUTPUT_OPTION = 256, PAPER_OPTION, FIT_OPTION, PINS_OPTION, HELP_OPTION = 'h', VERSION_OPTION = 'V' };

constexpr option OPTIONS[] = {
    {"output", required_argument, nullptr, OUTPUT_OPTION},
    {"paper", required_argument, nullptr, PAPER_OPTION},
    {"fit", no_argument, nullptr, FIT_OPTION},
    {"pins", required_argument, nullptr, PINS_OPTION},
    {"help", no_argument, nullptr, HELP_OPTION},
    {"version", no_argument, nullptr, VERSION_OPTION},
    {nullptr, 0, nullptr, 0},
};

// "-" hands each input back in its place (code 1), so inputs may stand
// before options whatever POSIXLY_CORRECT says; ":" makes a missing value
// ':' rather than '?' and keeps getopt from printing.
constexpr const char* SHORT_OPTIONS = "-:o:hV";

struct PaperName {
    std::string_view name;
    PaperSize size;
};

constexpr PaperName PAPERS[] = {
    {"letter", LETTER_PAPER},
    {"a4", A4_PAPER},
};

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The paper of that name, in any case, if formedit-pdf knows it.
std::optional<PaperSize> paperNamed(std::string_view name) {
    for (const PaperName& paper : PAPERS) {
        if (equalIgnoringCase(paper.name, name)) return paper.size;
    }
    return std::nullopt;
}

// The long name of the option with the code, or null when it has none.
const char* longName(int code) {
    for (const option* entry = OPTIONS; entry->name != nullptr; ++entry) {
        if (entry->val == code) return entry->name;
    }
    return nullptr;
}

// Why getopt_long refused an argument that begins with "--": the name
// begins the name of no option, or of more than one.
std::string unknownLongOption(const std::string& argument) {
    const std::string name = argument.substr(2, argument.find('=', 2) - 2);
    int matches = 0;
    for (const option* entry = OPTIONS; entry->name != nullptr; ++entry) {
        if (std::string_view(entry->name).starts_with(name)) ++matches;
    }
    return matches > 1 ? "option '" + argument + "' is ambiguous" : "unrecognized option '" + argument + "'";
}

// GNU's words for the problem behind getopt_long's ':' or '?', with
// `argument` the argument it was reading.
std::string refusal(int code, const std::string& argument) {
    const char* name = longName(optopt);
    const std::string letter(1, static_cast<char>(optopt));
    if (code == ':') {
        if (name == nullptr) return "option requires an argument -- '" + letter + "'";
        return "option '--" + std::string(name) + "' requires an argument";
    }
    if (optopt == 0) return unknownLongOption(argument);
    // A short option is refused only as unknown, so a code with a long name
    // is a long option given a value after "=".
    if (name != nullptr) return "option '--" + std::string(name) + "' doesn't allow an argument";
    return "invalid option -- '" + letter + "'";
}

// Applies an option; false when the command line is read to its end (help
// or version) or is wrong.
bool applyOption(Invocation& invocation, int code, const std::string& value) {
    switch (code) {
    case 'o':
    case OUTPUT_OPTION: invocation.output = value == "-" ? std::string() : value; return true;
    case PAPER_OPTION:
        invocation.paper = paperNamed(value);
        if (invocation.paper) return true;
        invocation.usageError = "unknown paper '" + value + "' (letter or a4)";
        return false;
    case FIT_OPTION: invocation.fit = true; return true;
    case PINS_OPTION:
        if (value == "9" || value == "24") {
            invocation.head = value == "9" ? PrintHead::NinePin : PrintHead::TwentyFourPin;
            return true;
        }
        invocation.usageError = "unknown number of pins '" + value + "' (9 or 24)";
        return false;
    case HELP_OPTION: invocation.mode = RunMode::Help; return false;
    case VERSION_OPTION: invocation.mode = RunMode::Version; return false;
    default: return false;
    }
}

}  // namespace

Invocation parseCommandLine(const std::vector<std::string>& arguments) {
    // getopt_long reads an argv with the program's name first, and starts
    // again from the beginning only when optind is 0.
    std::vector<std::string> words = arguments;
    words.insert(words.begin(), "formedit-pdf");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    optind = 0;
    opterr = 0;
    Invocation invocation;
    for (;;) {
        const int code = getopt_long(static_cast<int>(words.size()), argv.data(), SHORT_OPTIONS, OPTIONS, nullptr);
        if (code == -1) break;
        if (code == 1) {
            invocation.inputs.emplace_back(optarg);
        } else if (code == ':' || code == '?') {
            invocation.usageError = refusal(code, argv[optind - 1]);
            return invocation;
        } else if (!applyOption(invocation, code, optarg == nullptr ? "" : optarg)) {
            return invocation;
        }
    }
    // What follows "--" is left to the caller.
    invocation.inputs.insert(invocation.inputs.end(), argv.begin() + optind, argv.end() - 1);
    return invocation;
}

PaperSize systemPaper(std::string& warning) {
    paperinit();
    char* configured = systempapername();
    std::string name = configured != nullptr ? configured : defaultpapername();
    std::free(configured);
    paperdone();
    // A value written with blanks around it still names its paper.
    name.erase(name.find_last_not_of(" \t\n") + 1);
    name.erase(0, name.find_first_not_of(" \t\n"));
    if (const std::optional<PaperSize> paper = paperNamed(name)) return *paper;
    warning = "the system's paper '" + name + "' is not known (letter or a4): letter is used";
    return LETTER_PAPER;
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
