// The expansion of terminfo's parameterised strings. A format is text with
// %-codes that run on a small stack of integers: %p1-%p9 push a parameter,
// %{n} and %'c' push constants, %+ %- %* %/ %m %& %| %^ %= %< %> %A %O %! %~
// compute, %P and %g keep and fetch named variables, %i makes the first two
// parameters count from 1, %d %o %x %X %c (printf-like, with flags, width
// and precision) print what they pop, and %? c %t a %e b %; chooses. It is
// ours rather than tiparm's so that it needs no curses state and is cheap
// enough to run for every cursor move.
#include "console/terminfo_strings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <limits>

namespace {

// The stack of one expansion; a push beyond its depth is lost and a pop of
// an empty stack gives 0, as terminfo's own expansion does.
struct Stack {
    int values[20] = {};
    int depth = 0;
};

void push(Stack& stack, int value) {
    if (stack.depth < static_cast<int>(std::size(stack.values))) stack.values[stack.depth++] = value;
}

int pop(Stack& stack) { return stack.depth > 0 ? stack.values[--stack.depth] : 0; }

// The result of a binary operator on the two values below the top. Sums
// and products wrap around rather than overflow, and a division by zero
// (or of the least int by -1) gives 0.
int binary(char op, int left, int right) {
    const auto wrapped = [](unsigned value) { return static_cast<int>(value); };
    const bool divides = right != 0 && !(left == std::numeric_limits<int>::min() && right == -1);
    switch (op) {
    case '+': return wrapped(static_cast<unsigned>(left) + static_cast<unsigned>(right));
    case '-': return wrapped(static_cast<unsigned>(left) - static_cast<unsigned>(right));
    case '*': return wrapped(static_cast<unsigned>(left) * static_cast<unsigned>(right));
    case '/': return divides ? left / right : 0;
    case 'm': return divides ? left % right : 0;
    case '&': return left & right;
    case '|': return left | right;
    case '^': return left ^ right;
    case '=': return left == right;
    case '<': return left < right;
    case '>': return left > right;
    case 'A': return left && right;
    case 'O': return left || right;
    default: return 0;
    }
}

bool isBinary(char op) { return std::string_view("+-*/m&|^=<>AO").find(op) != std::string_view::npos; }

// Moves past the part of a condition not taken: to just after the %e or %;
// that ends it at this level (or only the %; when elseToo is false), over
// nested conditions and character constants.
void skipBranch(std::string_view format, std::size_t& i, bool elseToo) {
    int level = 0;
    while (i < format.size()) {
        if (format[i++] != '%' || i >= format.size()) continue;
        const char code = format[i++];
        if (code == '\'') {
            i += 2;
        } else if (code == '?') {
            ++level;
        } else if (code == ';') {
            if (level-- == 0) return;
        } else if (code == 'e' && elseToo && level == 0) {
            return;
        }
    }
}

// Reads the decimal number that starts at i, if any; one too large to
// compute with stops growing.
int readNumber(std::string_view format, std::size_t& i) {
    int number = 0;
    while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) {
        number = std::min(number * 10 + (format[i++] - '0'), 99999999);
    }
    return number;
}

// Prints a popped value by a printf-like code whose flags, width and
// precision start at i (just after the % and any ':'); false, with nothing
// printed, when no conversion ends it.
bool printFormatted(std::string_view format, std::size_t& i, Stack& stack, std::string& out) {
    std::string spec = "%";
    while (i < format.size() && std::string_view("-+# 0").find(format[i]) != std::string_view::npos) spec += format[i++];
    if (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) {
        spec += std::to_string(std::min(readNumber(format, i), 64));
    }
    if (i < format.size() && format[i] == '.') {
        ++i;
        spec += "." + std::to_string(std::min(readNumber(format, i), 64));
    }
    if (i >= format.size() || std::string_view("doxXs").find(format[i]) == std::string_view::npos) return false;
    const char conversion = format[i++];
    const int value = pop(stack);
    if (conversion == 's') return true;  // no parameter is a string
    spec += conversion;
    char text[80];
    const int length = std::snprintf(text, sizeof text, spec.c_str(), value);
    if (length > 0) out.append(text, static_cast<std::size_t>(std::min(length, static_cast<int>(sizeof text) - 1)));
    return true;
}

// The slot of a named variable: a-z for this expansion, A-Z likewise
// (terminfo keeps those between expansions, which none of the capabilities
// used here relies on); -1 for any other name.
int variableSlot(char name) {
    if (name >= 'a' && name <= 'z') return name - 'a';
    if (name >= 'A' && name <= 'Z') return 26 + name - 'A';
    return -1;
}

// The length of the padding mark at the start of the text ("$<" digits,
// perhaps a decimal point and more digits, any of "*" and "/", then ">"),
// or 0 when the text does not start with one.
std::size_t paddingLength(std::string_view text) {
    if (text.size() < 3 || text[0] != '$' || text[1] != '<') return 0;
    std::size_t i = 2;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        return i - from;
    };
    std::size_t count = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        count += digits();
    }
    if (count == 0) return 0;
    while (i < text.size() && (text[i] == '*' || text[i] == '/')) ++i;
    return i < text.size() && text[i] == '>' ? i + 1 : 0;
}

}  // namespace

std::string expandCapability(std::string_view format, int first, int second) {
    std::string out;
    int parameters[9] = {first, second};
    int variables[52] = {};
    Stack stack;
    bool countingFromOne = false;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i++];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i >= format.size()) break;
        const char code = format[i++];
        if (code == '%') {
            out += '%';
        } else if (code == 'd') {
            char digits[16];
            const auto end = std::to_chars(digits, digits + sizeof digits, pop(stack)).ptr;
            out.append(digits, end);
        } else if (code == 'c') {
            const char byte = static_cast<char>(pop(stack));
            out += byte != 0 ? byte : '\x80';  // a NUL would end the string on many terminals
        } else if (code == 'p') {
            if (i < format.size() && format[i] >= '1' && format[i] <= '9') push(stack, parameters[format[i] - '1']);
            ++i;
        } else if (code == 'P' || code == 'g') {
            const int slot = i < format.size() ? variableSlot(format[i]) : -1;
            ++i;
            if (slot >= 0 && code == 'P') variables[slot] = pop(stack);
            if (slot >= 0 && code == 'g') push(stack, variables[slot]);
        } else if (code == '\'') {
            if (i < format.size()) push(stack, static_cast<unsigned char>(format[i]));
            i += 2;
        } else if (code == '{') {
            push(stack, readNumber(format, i));
            if (i < format.size() && format[i] == '}') ++i;
        } else if (code == 'l') {
            pop(stack);
            push(stack, 0);  // the length of a string parameter; there are none
        } else if (isBinary(code)) {
            const int right = pop(stack);
            push(stack, binary(code, pop(stack), right));
        } else if (code == '!' || code == '~') {
            const int value = pop(stack);
            push(stack, code == '!' ? !value : ~value);
        } else if (code == 'i') {
            // Counting from 1 happens once, however often the format asks.
            if (!countingFromOne) {
                ++parameters[0];
                ++parameters[1];
            }
            countingFromOne = true;
        } else if (code == 't') {
            if (pop(stack) == 0) skipBranch(format, i, true);
        } else if (code == 'e') {
            skipBranch(format, i, false);
        } else if (code != '?' && code != ';') {
            // Flags, width or precision first; an unknown code is passed over.
            if (code != ':') --i;
            const std::size_t from = i;
            if (!printFormatted(format, i, stack, out) && i == from) ++i;
        }
    }
    return out;
}

std::string withoutPadding(std::string_view capability) {
    std::string sent;
    sent.reserve(capability.size());
    for (std::size_t i = 0; i < capability.size();) {
        const std::size_t padding = paddingLength(capability.substr(i));
        if (padding > 0) {
            i += padding;
        } else {
            sent += capability[i++];
        }
    }
    return sent;
}
