// Line input: writes a prompt and reads one edited line of typed text at the
// console cursor, with echo, insert mode and the control keys of the editor.
#pragma once

#include <string>
#include <string_view>

constexpr int LINE_INPUT_LIMIT = 255;

std::string lineInput(std::string_view prompt);
