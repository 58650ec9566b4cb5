// UTF-8 by its byte rules.
#include "console/utf8.h"

#include <cstdint>

// Converts code points to one to four UTF-8 bytes and back, six bits to a continuation byte; the
// encoder leaves the code point's validity to its caller, while the decoder checks everything
// before it touches i or c.
void appendUtf8(std::string& text, char32_t c) {
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC becomes E2 82 AC: its top four bits, then two groups of six.
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool decodeUtf8(std::string_view text, std::size_t& i, char32_t& c) {
    if (i >= text.size()) return false;
    // Plain char may be signed, which would make bytes from 0x80 up negative in the comparisons
    // below.
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::size_t size = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        c = lead;
        ++i;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        value = lead & 0x07;
    } else {
        return false;
    }
    // Keeps the loop's reads inside the text; i is below text.size() here, so the subtraction
    // cannot wrap.
    if (text.size() - i < size) return false;
    for (std::size_t k = 1; k < size; ++k) {
        const auto next = static_cast<std::uint8_t>(text[i + k]);
        if ((next & 0xC0) != 0x80) return false;
        value = (value << 6) | (next & 0x3F);
    }
    // The smallest value that needs this many bytes: E0 80 80 decodes to 0, below 0x800, and is
    // refused as overlong.
    const char32_t lowest = size == 2 ? 0x80 : size == 3 ? 0x800 : 0x10000;
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    c = value;
    i += size;
    return true;
}
