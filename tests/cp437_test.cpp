// The code page 437 glyph table against an independent source (the C
// library's converter) and the reverse look-up for typed characters.
#include <iconv.h>

#include <clocale>
#include <cwchar>
#include <string>

#include <gtest/gtest.h>

#include "console/cp437.h"

namespace {

// Decodes UTF-8 text into code points (the text is well formed here).
std::u32string codePoints(const std::string& text) {
    std::u32string result;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int size = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        char32_t c = size == 1 ? lead : lead & (0x7f >> size);
        for (int k = 1; k < size; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
        result.push_back(c);
        i += size;
    }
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

}  // namespace
