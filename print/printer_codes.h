// The printer control strings of the ESC/P printer (attributes, pitches and
// qualities), built once at start-up, and the attribute marks of the form
// that the print job turns into them.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "editor/form_model.h"

// Indices of printerCodes; index 0 is not used.
constexpr int CODE_BOLD_ON = 1;
constexpr int CODE_BOLD_OFF = 2;
constexpr int CODE_SUPERSCRIPT_ON = 3;
constexpr int CODE_SUPERSCRIPT_OFF = 4;
constexpr int CODE_UNDERLINE_ON = 5;
constexpr int CODE_UNDERLINE_OFF = 6;
constexpr int CODE_NOTHING = 7;
// 8 to 10 are the pitches, CODE_10_CPI, CODE_12_CPI and CODE_CONDENSED, which
// the form model declares since pitchCode holds one of them.
static_assert(CODE_10_CPI == CODE_NOTHING + 1 && CODE_12_CPI == CODE_10_CPI + 1 && CODE_CONDENSED == CODE_12_CPI + 1);
constexpr int PRINTER_CODE_COUNT = CODE_CONDENSED + 1;

extern std::array<std::string, PRINTER_CODE_COUNT> printerCodes;
extern std::string finalQualityCode;
extern std::string draftQualityCode;
// Sent first in every job: the character table and national set that the
// form's codes are meant in, whatever the printer was set to.
extern std::string characterSetCode;
// Sent after the character set: 1/6 inch line spacing, the spacing the form
// is drawn for, whatever another program left the printer at.
extern std::string lineSpacingCode;
// Sent before the closing draft code: bold, underline and superscript off,
// so that a span left open ends with its job.
extern std::string attributesOffCode;

// Builds printerCodes 1-10, the two quality strings, the character set, the
// line spacing and the attributes off.
void buildPrinterCodes();

// ESC "l" n: the left margin n columns in, at the pitch in force.
std::string leftMarginCode(int columns);
// ESC "J" n: feeds the paper once by n/180 inch (n/216 on 9-pin printers).
std::string paperFeedCode(int steps);

// A print attribute: its name in the prompts, the marks that start and end
// one of its spans in the form, the printerCodes those marks print as, and
// whether they print at all in condensed.
struct PrintAttribute {
    std::string_view name;
    unsigned char startMark;
    unsigned char endMark;
    int onCode;
    int offCode;
    bool printedInCondensed;
};

// BOLD, SUPER-SCRIPT and UNDERLINE, in the order of their menu.
inline constexpr std::array<PrintAttribute, 3> PRINT_ATTRIBUTES = {{
    {"bold", BOLD_START_MARK, BOLD_END_MARK, CODE_BOLD_ON, CODE_BOLD_OFF, false},
    {"super-script", SUPERSCRIPT_START_MARK, SUPERSCRIPT_END_MARK, CODE_SUPERSCRIPT_ON, CODE_SUPERSCRIPT_OFF, true},
    {"underline", UNDERLINE_START_MARK, UNDERLINE_END_MARK, CODE_UNDERLINE_ON, CODE_UNDERLINE_OFF, true},
}};
