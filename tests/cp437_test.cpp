// The code page 437 glyph table against an independent source (the C
// library's converter), the reverse look-up for typed characters, and the
// UTF-8 decoder at every edge of the well-formed forms.
#include <iconv.h>

#include <clocale>
#include <cstdint>
#include <cwchar>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/cp437.h"

namespace {

// Decodes UTF-8 text into code points; a malformed byte ends it.
std::u32string codePoints(const std::string& text) {
    std::u32string result;
    char32_t c = 0;
    for (std::size_t i = 0; decodeUtf8(text, i, c);) result.push_back(c);
    return result;
}

TEST(Cp437, ControlCodesAndHouseShowTheirSymbols) {
    const std::u32string low = codePoints("☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
    ASSERT_EQ(low.size(), 31u);
    for (int code = 1; code <= 31; ++code) EXPECT_EQ(cp437Glyph(code), low[code - 1]) << code;
    EXPECT_EQ(cp437Glyph(0), U' ');
    EXPECT_EQ(cp437Glyph(127), U'\u2302');
    for (int code = 32; code <= 126; ++code) EXPECT_EQ(cp437Glyph(code), static_cast<char32_t>(code));
}

TEST(Cp437, UpperHalfMatchesTheSystemConverter) {
    iconv_t converter = iconv_open("UTF-32LE", "IBM437");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    for (int code = 128; code <= 255; ++code) {
        char in = static_cast<char>(code);
        char32_t out = 0;
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(&out);
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        ASSERT_NE(iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1)) << code;
        EXPECT_EQ(cp437Glyph(code), out) << code;
    }
    iconv_close(converter);
    EXPECT_EQ(cp437Glyph(255), U'\u00A0');
}

TEST(Cp437, EveryGlyphTakesOneTerminalColumn) {
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (int code = 0; code <= 255; ++code) {
        EXPECT_EQ(wcwidth(static_cast<wchar_t>(cp437Glyph(code))), 1) << code;
    }
    std::setlocale(LC_CTYPE, previous.c_str());
}

TEST(Cp437, TypedCharactersMapBackOnlyToTheUpperHalf) {
    for (int code = 128; code <= 254; ++code) EXPECT_EQ(cp437Code(cp437Glyph(code)), code) << code;
    // The symbols of the control codes, the house and the no-break space
    // have no way back; nor has anything outside the set.
    for (int code = 0; code <= 31; ++code) EXPECT_EQ(cp437Code(cp437Glyph(code)), -1) << code;
    EXPECT_EQ(cp437Code(U'\u2302'), -1);
    EXPECT_EQ(cp437Code(U'\u00A0'), -1);
    EXPECT_EQ(cp437Code(U'A'), -1);
    EXPECT_EQ(cp437Code(U'\u20AC'), -1);  // euro sign
    EXPECT_EQ(cp437Code(U'\U0001F600'), -1);
}

struct Utf8Case {
    const char* story;
    std::string bytes;
    Utf8Status status;
    char32_t character;
    std::size_t length;
};

void PrintTo(const Utf8Case& c, std::ostream* out) { *out << c.story; }

constexpr Utf8Status CHARACTER = Utf8Status::Character;
constexpr Utf8Status UNFINISHED = Utf8Status::Unfinished;
constexpr Utf8Status MALFORMED = Utf8Status::Malformed;

const Utf8Case UTF8_CASES[] = {
    {"ASCII is one byte", "Ax", CHARACTER, U'A', 1},
    {"NUL is a character", std::string("\0x", 2), CHARACTER, 0, 1},
    {"two bytes, the first", "\xc2\x80", CHARACTER, U'\u0080', 2},
    {"two bytes, a letter, the rest left", "\xc3\xa9x", CHARACTER, U'\u00e9', 2},
    {"two bytes, the last", "\xdf\xbf", CHARACTER, U'\u07ff', 2},
    {"three bytes, the first", "\xe0\xa0\x80", CHARACTER, U'\u0800', 3},
    {"three bytes, a box character", "\xe2\x95\x90", CHARACTER, U'\u2550', 3},
    {"three bytes, the last below the surrogates", "\xed\x9f\xbf", CHARACTER, U'\ud7ff', 3},
    {"three bytes, the first above the surrogates", "\xee\x80\x80", CHARACTER, U'\ue000', 3},
    {"three bytes, the last", "\xef\xbf\xbf", CHARACTER, U'\uffff', 3},
    {"four bytes, the first", "\xf0\x90\x80\x80", CHARACTER, U'\U00010000', 4},
    {"four bytes, a face", "\xf0\x9f\x98\x80", CHARACTER, U'\U0001f600', 4},
    {"four bytes, the last of Unicode", "\xf4\x8f\xbf\xbf", CHARACTER, U'\U0010ffff', 4},
    {"nothing yet", "", UNFINISHED, 0, 0},
    {"a lead alone", "\xc3", UNFINISHED, 0, 1},
    {"three bytes cut after two", "\xe2\x95", UNFINISHED, 0, 2},
    {"four bytes cut after three", "\xf0\x9f\x98", UNFINISHED, 0, 3},
    {"a stray continuation byte", "\x80\x80", MALFORMED, 0, 1},
    {"the overlong lead C0", "\xc0\xaf", MALFORMED, 0, 1},
    {"the overlong lead C1", "\xc1\xbf", MALFORMED, 0, 1},
    {"an overlong three-byte form", "\xe0\x80\xaf", MALFORMED, 0, 1},
    {"the last overlong three-byte form", "\xe0\x9f\xbf", MALFORMED, 0, 1},
    {"an overlong four-byte form", "\xf0\x8f\xbf\xbf", MALFORMED, 0, 1},
    {"the first surrogate", "\xed\xa0\x80", MALFORMED, 0, 1},
    {"the last surrogate", "\xed\xbf\xbf", MALFORMED, 0, 1},
    {"past U+10FFFF", "\xf4\x90\x80\x80", MALFORMED, 0, 1},
    {"a lead past F4", "\xf5\x80\x80\x80", MALFORMED, 0, 1},
    {"the byte FF", "\xff", MALFORMED, 0, 1},
    // A start that can never be finished is malformed at once, so a reader
    // of bytes in pieces does not wait for more.
    {"an overlong start", "\xe0\x80", MALFORMED, 0, 1},
    {"a surrogate start", "\xed\xa0", MALFORMED, 0, 1},
    {"a start past U+10FFFF", "\xf4\x90", MALFORMED, 0, 1},
    // The byte that breaks a character is not part of it: it starts the next.
    {"a lead and then ASCII", "\xc3" "A", MALFORMED, 0, 1},
    {"three bytes cut by ASCII", "\xe2\x95" "A", MALFORMED, 0, 2},
    {"four bytes cut by a lead", "\xf0\x9f\x98\xc3\xa9", MALFORMED, 0, 3},
};

class Utf8Cases : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Cases, DecodeAsTheWellFormedFormsAllow) {
    const Utf8Case& c = GetParam();
    const Utf8Piece piece = decodeUtf8(c.bytes);
    EXPECT_EQ(piece.status, c.status);
    EXPECT_EQ(static_cast<std::uint32_t>(piece.character), static_cast<std::uint32_t>(c.character));
    EXPECT_EQ(piece.length, c.length);

    // Over a whole text only a character moves the index; everything else,
    // an unfinished one included, leaves index and character as they were.
    const std::string text = "ab" + c.bytes;
    std::size_t i = 2;
    char32_t decoded = U'?';
    EXPECT_EQ(decodeUtf8(text, i, decoded), c.status == CHARACTER);
    EXPECT_EQ(i, c.status == CHARACTER ? 2 + c.length : 2);
    EXPECT_EQ(static_cast<std::uint32_t>(decoded), static_cast<std::uint32_t>(c.status == CHARACTER ? c.character : U'?'));
}

INSTANTIATE_TEST_SUITE_P(Bytes, Utf8Cases, ::testing::ValuesIn(UTF8_CASES));

// Every Unicode scalar value comes back from its own encoding, whole; and a
// sequence of two or three bytes is a character exactly when it is the
// encoding of a scalar value, which shuts out every overlong form and every
// surrogate.
TEST(Utf8, DecodesExactlyTheEncodingsOfScalarValues) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string bytes = utf8Bytes(c);
        const Utf8Piece piece = decodeUtf8(bytes);
        ASSERT_EQ(piece.status, CHARACTER) << std::hex << static_cast<std::uint32_t>(c);
        ASSERT_EQ(static_cast<std::uint32_t>(piece.character), static_cast<std::uint32_t>(c));
        ASSERT_EQ(piece.length, bytes.size());
    }
    // A whole sequence decoded as a character must be that character's
    // encoding and no surrogate.
    const auto onlyAsEncoding = [](const std::string& bytes) {
        const Utf8Piece piece = decodeUtf8(bytes);
        if (piece.status != CHARACTER || piece.length != bytes.size()) return true;
        const bool surrogate = piece.character >= 0xD800 && piece.character <= 0xDFFF;
        return !surrogate && utf8Bytes(piece.character) == bytes;
    };
    const auto byte = [](std::uint32_t n, int shift) { return static_cast<char>(n >> shift); };
    for (std::uint32_t n = 0; n <= 0xFFFF; ++n) {
        ASSERT_TRUE(onlyAsEncoding({byte(n, 8), byte(n, 0)})) << std::hex << n;
    }
    for (std::uint32_t n = 0xE00000; n <= 0xEFFFFF; ++n) {
        ASSERT_TRUE(onlyAsEncoding({byte(n, 16), byte(n, 8), byte(n, 0)})) << std::hex << n;
    }
}

TEST(ShownPath, EveryCharacterThatCouldActOnATerminalOrHideTheTextShowsAsAQuestionMark) {
    struct Case {
        const char* story;
        std::string name;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"a plain path", "forms/order-1.frm", "forms/order-1.frm"},
        {"letters and box drawing", "caf\u00e9 \u2554\u2550\u2557 \u65e5\u672c", "caf\u00e9 \u2554\u2550\u2557 \u65e5\u672c"},
        {"a title sequence", "evil\x1b]0;OWNED\x07.frm", "evil?]0;OWNED?.frm"},
        {"a tab, a line end, DEL", "a\tb\nc\x7f", "a?b?c?"},
        {"a C1 control as UTF-8", "c1\u009b" "2J", "c1?2J"},
        {"a C1 control as a raw byte", "raw\x9b" "2J", "raw?2J"},
        {"a right-to-left override", "\u202egnp.exe", "?gnp.exe"},
        {"isolates and a zero-width space", "\u2066a\u2069\u200bb", "?a??b"},
        {"a byte order mark", "\ufeffname", "?name"},
        {"an overlong form", "\xc0\xaf", "??"},
        {"a character cut off at the end", "cut\xe2\x82", "cut?"},
    };
    for (const Case& c : cases) EXPECT_EQ(shownPath(c.name), c.shown) << c.story;
}

}  // namespace
