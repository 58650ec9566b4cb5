#include "console/conversions.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool isSpacing(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int upper(char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// Value of the digits after "&H", "&O" or "&"; reading stops at the first
// character that is not a digit of the base.
double radixValue(std::string_view text, std::size_t i, int base) {
    double value = 0;
    for (; i < text.size(); ++i) {
        const int c = upper(text[i]);
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0 || digit >= base) break;
        value = value * base + digit;
    }
    return value;
}

// Reads a decimal number, skipping blanks, tabs and line breaks between
// its characters, and converts the characters it accepted.
double decimalValue(std::string_view text, std::size_t i) {
    std::string number;
    auto skip = [&] {
        while (i < text.size() && isSpacing(text[i])) ++i;
    };
    skip();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') number.push_back('-');
        ++i;
    }
    bool anyDigit = false;
    bool point = false;
    for (skip(); i < text.size(); skip()) {
        if (isDigit(text[i])) {
            number.push_back(text[i]);
            anyDigit = true;
        } else if (text[i] == '.' && !point) {
            number.push_back('.');
            point = true;
        } else {
            break;
        }
        ++i;
    }
    if (!anyDigit) return 0;
    if (i < text.size() && (upper(text[i]) == 'E' || upper(text[i]) == 'D')) {
        std::string exponent = "e";
        ++i;
        skip();
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            exponent.push_back(text[i]);
            ++i;
        }
        bool exponentDigit = false;
        for (skip(); i < text.size() && isDigit(text[i]); skip()) {
            exponent.push_back(text[i]);
            exponentDigit = true;
            ++i;
        }
        if (exponentDigit) number += exponent;
    }
    double value = 0;
    const char* first = number.data();
    const char* last = first + number.size();
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: infinity or zero, by the exponent.
        const bool tiny = number.find("e-") != std::string::npos;
        const bool negative = number[0] == '-';
        if (tiny) return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    return value;
}

}  // namespace

std::string numberText(int n) {
    const std::string digits = std::to_string(n);
    return n < 0 ? digits : " " + digits;
}

double textValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isSpacing(text[i])) ++i;
    if (i < text.size() && text[i] == '&') {
        ++i;
        if (i < text.size() && upper(text[i]) == 'H') return radixValue(text, i + 1, 16);
        if (i < text.size() && upper(text[i]) == 'O') return radixValue(text, i + 1, 8);
        return radixValue(text, i, 8);
    }
    return decimalValue(text, i);
}

std::int16_t nearestInteger(double x) {
    if (std::isnan(x)) return 0;
    // 32767.5 rounds to the even 32768, past the range; -32768.5 rounds to
    // -32768 itself, so both limits compare against the half.
    if (x >= 32767.5) return 32767;
    if (x <= -32768.5) return -32768;
    const double below = std::floor(x);
    const double fraction = x - below;
    double rounded = below;
    if (fraction > 0.5) {
        rounded = below + 1;
    } else if (fraction == 0.5) {
        rounded = std::fmod(below, 2.0) == 0 ? below : below + 1;
    }
    return static_cast<std::int16_t>(rounded);
}
