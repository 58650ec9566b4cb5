// The code page 437 glyph table, its reverse for typed characters, and the
// UTF-8 coding that both directions go through.
#include "console/cp437.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

namespace {

// Glyphs of the codes 0-31: 0 is drawn blank, the others as the PC's symbols.
constexpr char32_t LOW_GLYPHS[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// Glyphs of the codes 128-255: accented letters, box drawing, shading, Greek
// and mathematical signs.
constexpr char32_t HIGH_GLYPHS[128] = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

constexpr char32_t HOUSE_GLYPH = U'\u2302';  // code 127

// The codes 128-254 ordered by glyph, for the look-up of typed characters.
using ReverseTable = std::array<std::pair<char32_t, int>, 127>;

ReverseTable buildReverseTable() {
    ReverseTable table{};
    for (int code = 128; code <= 254; ++code) {
        table[code - 128] = {HIGH_GLYPHS[code - 128], code};
    }
    std::sort(table.begin(), table.end());
    return table;
}

// The well-formed multi-byte forms by their lead byte. The range of the
// second byte is what rules out overlong forms (after E0 and F0),
// surrogates (after ED) and values past U+10FFFF (after F4); every later
// byte is a plain continuation byte, 80-BF.
struct Utf8Form {
    std::uint8_t firstLead;
    std::uint8_t lastLead;
    std::size_t size;
    std::uint8_t lowSecond;
    std::uint8_t highSecond;
};

constexpr Utf8Form UTF8_FORMS[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

// The characters a message never shows as they are: the controls and the
// invisible characters that change how the text around them reads.
struct CharacterRange {
    char32_t first;
    char32_t last;
};

constexpr CharacterRange MASKED_CHARACTERS[] = {
    {0x00, 0x1F},      // C0 controls, escape among them
    {0x7F, 0x9F},      // DEL and the C1 controls (CSI, OSC, ...)
    {0x061C, 0x061C},  // Arabic letter mark
    {0x200B, 0x200F},  // zero-width characters, left-to-right and right-to-left marks
    {0x2028, 0x202E},  // line and paragraph separators, embeddings and overrides
    {0x2060, 0x206F},  // word joiner, invisible operators, isolates
    {0xFEFF, 0xFEFF},  // byte order mark
    {0xFFF9, 0xFFFB},  // interlinear annotation marks
};

bool isMasked(char32_t c) {
    return std::any_of(std::begin(MASKED_CHARACTERS), std::end(MASKED_CHARACTERS),
                       [c](const CharacterRange& range) { return c >= range.first && c <= range.last; });
}

}  // namespace

char32_t cp437Glyph(int code) {
    if (code < 0 || code > 255) return U' ';
    if (code < 32) return LOW_GLYPHS[code];
    if (code == 127) return HOUSE_GLYPH;
    if (code < 128) return static_cast<char32_t>(code);
    return HIGH_GLYPHS[code - 128];
}

int cp437Code(char32_t character) {
    static const ReverseTable table = buildReverseTable();
    auto found = std::lower_bound(table.begin(), table.end(), std::pair<char32_t, int>{character, 0});
    if (found == table.end() || found->first != character) return -1;
    return found->second;
}

std::string utf8Bytes(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string cp437Utf8(int code) { return utf8Bytes(cp437Glyph(code)); }

Utf8Piece decodeUtf8(std::string_view bytes) {
    if (bytes.empty()) return {};
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    if (lead < 0x80) return {Utf8Status::Character, lead, 1};
    const auto form = std::find_if(std::begin(UTF8_FORMS), std::end(UTF8_FORMS), [lead](const Utf8Form& f) {
        return lead >= f.firstLead && lead <= f.lastLead;
    });
    if (form == std::end(UTF8_FORMS)) return {Utf8Status::Malformed, 0, 1};
    char32_t value = lead & (0x7Fu >> form->size);
    for (std::size_t k = 1; k < form->size; ++k) {
        if (k == bytes.size()) return {Utf8Status::Unfinished, 0, k};
        const auto next = static_cast<std::uint8_t>(bytes[k]);
        const std::uint8_t low = k == 1 ? form->lowSecond : 0x80;
        const std::uint8_t high = k == 1 ? form->highSecond : 0xBF;
        if (next < low || next > high) return {Utf8Status::Malformed, 0, k};
        value = (value << 6) | (next & 0x3Fu);
    }
    return {Utf8Status::Character, value, form->size};
}

bool decodeUtf8(std::string_view text, std::size_t& i, char32_t& c) {
    if (i >= text.size()) return false;
    const Utf8Piece piece = decodeUtf8(text.substr(i));
    if (piece.status != Utf8Status::Character) return false;
    c = piece.character;
    i += piece.length;
    return true;
}

std::string shownPath(std::string_view name) {
    std::string shown;
    while (!name.empty()) {
        const Utf8Piece piece = decodeUtf8(name);
        const bool kept = piece.status == Utf8Status::Character && !isMasked(piece.character);
        if (kept) {
            shown += name.substr(0, piece.length);
        } else {
            shown += '?';
        }
        name.remove_prefix(piece.length);
    }
    return shown;
}
