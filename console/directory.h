// The directory listing: the entries of a directory that match a mask,
// written on the console four to a row, with the free space after them.
#pragma once

#include <string_view>

// Writes the absolute path of the current directory, then every entry that
// matches the mask (a directory part and a pattern; "*.*" when the mask
// names no pattern), then the free space of the listed directory's file
// system. Names beginning with "." are not listed, except "." and "..".
// Fails with 53 when nothing matches, after the first line.
void listFiles(std::string_view mask);

// Whether a name matches a pattern of "*" (any run of characters) and "?"
// (one character). Letters match in either case, and a pattern ending in
// ".*" also matches names without a dot, so "*.*" matches every name.
bool maskMatches(std::string_view pattern, std::string_view name);
