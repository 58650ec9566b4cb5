// Conversions between numbers and text used by the displays and for typed
// character codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Decimal digits with "-" before a negative number and a blank before zero
// or a positive one.
std::string numberText(int n);

// The numeric value at the start of a text: &H hex, &O or & octal, or a
// decimal with optional fraction and E/D exponent; 0 when there is none.
double textValue(std::string_view text);

// Nearest integer, an exact half going to the even neighbour. Values beyond
// the 16-bit range saturate at -32768 or 32767; a value that is not a number
// gives 0. Callers that take typed values refuse out-of-range ones.
std::int16_t nearestInteger(double x);
