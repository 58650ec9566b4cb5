// Line input: writes a prompt and reads one edited line of typed text at the
// console cursor, with echo, insert mode and the control keys of the editor.
#pragma once

#include <string>
#include <string_view>

constexpr int LINE_INPUT_LIMIT = 255;

// Returns the line as typed. A line holds at most limit characters (255
// unless the caller holds it to less, such as the room left on a row).
std::string lineInput(std::string_view prompt, int limit = LINE_INPUT_LIMIT);
