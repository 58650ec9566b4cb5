// Terminfo's string capabilities made ready to send: the parameters filled
// in by the entry's own little stack language, and the padding marks taken
// out. Plain routines on strings, with no curses and no state, so the
// renderer can use them on every key.
#pragma once

#include <string>
#include <string_view>

// A parameterised capability (cup, csr, hpa, cuf, setaf, ...) with its first
// two parameters given, the others 0; empty when the format is. Named
// variables last for the one expansion.
std::string expandCapability(std::string_view format, int first, int second = 0);

// The capability without its padding marks ("$<5>", "$<2*/>"): the terminal
// would show them as text. A terminal emulator needs no delays, so the marks
// are dropped as tputs would drop them, and nothing waits.
std::string withoutPadding(std::string_view capability);
