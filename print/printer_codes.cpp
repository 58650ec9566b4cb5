// The printer control strings, copied from their table at start-up.
#include "print/printer_codes.h"

#include <cassert>

using namespace std::literals;

std::array<std::string, PRINTER_CODE_COUNT> printerCodes;
std::string finalQualityCode;
std::string draftQualityCode;
std::string characterSetCode;
std::string lineSpacingCode;
std::string attributesOffCode;

namespace {

// The bytes of every printerCodes entry, by index. Each pitch sets both of
// its settings (12 cpi or not, condensed or not), so a job prints at its
// own pitch whatever the job before it left.
constexpr std::array<std::string_view, PRINTER_CODE_COUNT> PRINTER_CODE_BYTES = {
    ""sv,
    "\033E"sv,     // emphasized on
    "\033F"sv,     // emphasized off
    "\033S\0"sv,   // superscript on
    "\033T"sv,     // superscript and subscript off
    "\033-\1"sv,   // underline on
    "\033-\0"sv,   // underline off
    ""sv,          // nothing is sent
    "\022\033P"sv, // condensed off, 10 cpi
    "\022\033M"sv, // condensed off, 12 cpi
    "\033P\017"sv, // 10 cpi, condensed
};

// ESC "x" n selects the print quality: 1 letter quality, 0 draft.
constexpr std::string_view FINAL_QUALITY_BYTES = "\033x\1"sv;
constexpr std::string_view DRAFT_QUALITY_BYTES = "\033x\0"sv;

// ESC "t" 1: the graphics table (code page 437), so that codes 128-255 are
// the box-drawing and accented characters rather than italics. ESC "6":
// codes 128-159 print, where 9-pin printers would take them as control
// codes after ESC "t" 1. ESC "R" 0: the USA set, so that [ \ ] { | } are
// not a national set's letters.
constexpr std::string_view CHARACTER_SET_BYTES = "\033t\1\0336\033R\0"sv;

// ESC "2": six lines to the inch.
constexpr std::string_view LINE_SPACING_BYTES = "\0332"sv;

}  // namespace

void buildPrinterCodes() {
    for (int i = 0; i < PRINTER_CODE_COUNT; ++i) printerCodes[i] = std::string(PRINTER_CODE_BYTES[i]);
    finalQualityCode = std::string(FINAL_QUALITY_BYTES);
    draftQualityCode = std::string(DRAFT_QUALITY_BYTES);
    characterSetCode = std::string(CHARACTER_SET_BYTES);
    lineSpacingCode = std::string(LINE_SPACING_BYTES);
    attributesOffCode = printerCodes[CODE_BOLD_OFF] + printerCodes[CODE_UNDERLINE_OFF] + printerCodes[CODE_SUPERSCRIPT_OFF];
}

std::string leftMarginCode(int columns) {
    assert(columns >= 0 && columns <= 255);
    return "\033l"s + static_cast<char>(columns);
}

std::string paperFeedCode(int steps) {
    assert(steps >= 0 && steps <= 255);
    return "\033J"s + static_cast<char>(steps);
}
