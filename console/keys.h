// Key codes as the editor sees them: ordinary keys are one character, and
// extended keys are code 0 followed by the PC extended code listed here.
#pragma once

#include <string>

constexpr int CODE_BACKSPACE = 8;
constexpr int CODE_TAB = 9;
constexpr int CODE_ENTER = 13;
constexpr int CODE_ESC = 27;

constexpr int EXT_F1 = 59;  // F1-F10 are 59-68
constexpr int EXT_F10 = 68;
constexpr int EXT_HOME = 71;
constexpr int EXT_UP = 72;
constexpr int EXT_PGUP = 73;
constexpr int EXT_LEFT = 75;
constexpr int EXT_RIGHT = 77;
constexpr int EXT_END = 79;
constexpr int EXT_DOWN = 80;
constexpr int EXT_PGDN = 81;
constexpr int EXT_INS = 82;
constexpr int EXT_DEL = 83;
constexpr int EXT_CTRL_LEFT = 115;
constexpr int EXT_CTRL_RIGHT = 116;
constexpr int EXT_CTRL_END = 117;
constexpr int EXT_CTRL_PGDN = 118;
constexpr int EXT_CTRL_HOME = 119;
constexpr int EXT_F11 = 133;
constexpr int EXT_F12 = 134;

// An extended key as the keyboard delivers it: code 0, then the code.
inline std::string extendedKeyText(int code) { return std::string(1, '\0') + static_cast<char>(code); }
