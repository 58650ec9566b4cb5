// Key codes as the editor sees them: ordinary keys are one character, and
// extended keys are code 0 followed by the PC extended code listed here.
#pragma once

#include <string>

constexpr int CODE_BACKSPACE = 8;
constexpr int CODE_TAB = 9;
constexpr int CODE_ENTER = 13;
constexpr int CODE_ESC = 27;

// The Ctrl+letter codes that the line editor and the fill-in mode answer.
constexpr int CTRL_B = 2;
constexpr int CTRL_C = 3;
constexpr int CTRL_E = 5;
constexpr int CTRL_F = 6;
constexpr int CTRL_J = 10;
constexpr int CTRL_K = 11;
constexpr int CTRL_N = 14;
constexpr int CTRL_R = 18;
constexpr int CTRL_S = 19;
constexpr int CTRL_U = 21;
constexpr int CTRL_Z = 26;
constexpr int CTRL_BACKSLASH = 28;
constexpr int CTRL_RIGHT_BRACKET = 29;

// Shift+Tab, which terminals send as ESC [ Z (terminfo's kcbt).
constexpr int EXT_SHIFT_TAB = 15;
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

// Alt with a key. Letters take the PC's Alt+letter codes (the key's scan
// code: Alt+Q is 16, Alt+A 30, Alt+Z 44), digits the PC's Alt+1 to Alt+9
// (120-128) and Alt+0 (129), whatever their case or shift. Every other
// character with Alt (punctuation, the blank, a letter beyond ASCII) is
// 130, the PC's code for Alt and the key right of the digits. No menu,
// cursor routine or editing key acts on any of them.
constexpr int EXT_ALT_DIGIT_1 = 120;
constexpr int EXT_ALT_OTHER = 130;
// A typed character that code page 437 lacks (the euro sign, say). No PC
// key sends this code, and nothing acts on it: line input refuses it.
constexpr int EXT_UNKNOWN_CHARACTER = 255;

// An extended key as the keyboard delivers it: code 0, then the code.
inline std::string extendedKeyText(int code) { return std::string(1, '\0') + static_cast<char>(code); }
