// Form text: the glyphs of code page 437 in UTF-8, both ways.
#include "editor/form_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "console/cp437.h"

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The codes whose glyph is not the ASCII character itself, ordered by
// glyph: 1-31, 127 and 128-255. Code 0 is left out: its glyph is a blank.
using GlyphTable = std::array<std::pair<char32_t, int>, 31 + 129>;

GlyphTable buildGlyphTable() {
    GlyphTable table{};
    std::size_t k = 0;
    for (int code = 1; code <= 255; ++code) {
        if (code >= 32 && code < 127) continue;
        table[k++] = {cp437Glyph(code), code};
    }
    std::sort(table.begin(), table.end());
    return table;
}

// The form code of a character of the text, or -1 when it has none.
int formCode(char32_t c) {
    if (c >= 32 && c < 127) return static_cast<int>(c);
    static const GlyphTable table = buildGlyphTable();
    const auto found = std::lower_bound(table.begin(), table.end(), std::pair<char32_t, int>{c, 0});
    return found != table.end() && found->first == c ? found->second : -1;
}

bool isControl(char32_t c) { return c < 32 || c == 127 || (c >= 0x80 && c < 0xA0); }

std::string codePointName(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

// The character as a refusal shows it: itself in quotes and its code point.
std::string shownCharacter(char32_t c) { return "'" + utf8Bytes(c) + "' (" + codePointName(c) + ")"; }

// Why a character cannot stand in a form; code is its form code, or -1.
std::string refusal(char32_t c, int code) {
    if (c == U'\t') return "tab character";
    if (isControl(c)) return "control character " + codePointName(c);
    const std::string shown = shownCharacter(c);
    if (code >= 0) return shown + " is code " + std::to_string(code) + ", which a form file cannot hold";
    return shown + " has no code page 437 form";
}

// Codes 1-31 and 127 are glyphs on the screen but commands to the printer.
bool actsOnPrinter(int code) { return code < 32 || code == 127; }

// The form code of the character that starts at index i of the text, moving
// i past it; -1 with the reason when it cannot stand in a form.
int nextFormCode(std::string_view text, std::size_t& i, std::string& reason) {
    char32_t c = 0;
    if (!decodeUtf8(text, i, c)) {
        reason = "invalid UTF-8";
        return -1;
    }
    const int code = isControl(c) ? -1 : formCode(c);
    if (code >= 0 && !isUnloadableCode(code)) return code;
    reason = refusal(c, code);
    return -1;
}

}  // namespace

std::string formAsText(const FormLines& form) {
    std::string text;
    for (int n = 1; n <= FORM_LINES; ++n) {
        const std::string& line = form[n];
        const std::size_t kept = line.find_last_not_of(' ') + 1;  // 0 for a blank line
        for (std::size_t k = 0; k < kept; ++k) text += cp437Utf8(static_cast<unsigned char>(line[k]));
        text += '\n';
    }
    return text;
}

TextProblem formFromText(std::string_view text, FormLines& form) {
    for (int n = 1; n <= FORM_LINES; ++n) form[n] = std::string(FORM_COLUMNS, ' ');
    // Editors on some systems start UTF-8 text with a byte order mark; it is
    // no character of the form.
    if (text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(BYTE_ORDER_MARK.size());
    std::size_t i = 0;
    int line = 1;
    int column = 1;
    while (i < text.size()) {
        // Anything after the line end of line 55 starts a 56th line.
        if (line > FORM_LINES) return {line, 1, "more than 55 lines"};
        if (text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            i += text[i] == '\n' ? 1 : 2;
            ++line;
            column = 1;
            continue;
        }
        if (column > FORM_COLUMNS) return {line, column, "line longer than 80 characters"};
        std::string reason;
        const int code = nextFormCode(text, i, reason);
        if (code < 0) return {line, column, reason};
        form[line][column - 1] = static_cast<char>(code);
        ++column;
    }
    return {};
}

std::string codesFromText(std::string_view text, std::string& codes) {
    codes.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t c = 0;
        if (!decodeUtf8(text, i, c)) return "invalid UTF-8";
        const int code = isControl(c) ? -1 : formCode(c);
        if (code < 0) return refusal(c, code);
        if (actsOnPrinter(code)) {
            return shownCharacter(c) + " is code " + std::to_string(code) +
                   (isAttributeMark(code) ? ", an attribute mark" : ", a control code");
        }
        codes += static_cast<char>(code);
    }
    return {};
}
