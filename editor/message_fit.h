// Fitting messages into the message row: a name shortened in its middle,
// so that what a message says about it (the reason of a failure) stays
// whole however long the name.
#pragma once

#include <string>
#include <string_view>

// The name in at most width columns: whole when it fits, otherwise
// shortened in its middle behind "...", keeping its start and its end, the
// file's own name whole where there is room for it: "/home/us.../form-1.pdf".
std::string shortenedName(std::string_view name, int width);

// Before, the subject and after, with the subject shortened in its middle
// so that the whole text takes at most width columns.
std::string withSubject(std::string_view before, std::string_view subject, std::string_view after, int width);

// Fits a text that carries a name somewhere inside it (a printer command's
// error, "prog: NAME: reason") into width columns by shortening the name,
// its longest word with a "/", in its middle, to no fewer than
// SHORTEST_NAME columns: the words around it, the reason among them, stay
// whole. False, with the text unchanged, when that is not enough.
constexpr int SHORTEST_NAME = 12;
bool fitByName(std::string& text, int width);

// The text cut at its end behind "..." to take at most width columns.
std::string cutToFit(std::string_view text, int width);
