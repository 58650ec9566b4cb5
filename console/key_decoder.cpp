// Key decoding: escape sequences by table look-up, typed characters through
// the code page 437 module's UTF-8 decoder.
#include "console/key_decoder.h"

#include <cwchar>

#include "console/cp437.h"
#include "console/keys.h"

namespace {

constexpr char ESC = '\x1b';
// A control sequence longer than this is garbage: it is dropped.
constexpr std::size_t LONGEST_SEQUENCE = 32;

bool between(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

// The Alt code of a printable ASCII character, as keys.h lists them: a
// letter's row of the PC keyboard gives its scan code.
int altKeyCode(unsigned char c) {
    struct LetterRow {
        std::string_view letters;
        int firstCode;
    };
    static constexpr LetterRow LETTER_ROWS[] = {{"QWERTYUIOP", 16}, {"ASDFGHJKL", 30}, {"ZXCVBNM", 44}};
    const char upper = static_cast<char>(between(c, 'a', 'z') ? c - 'a' + 'A' : c);
    for (const LetterRow& row : LETTER_ROWS) {
        const std::size_t at = row.letters.find(upper);
        if (at != std::string_view::npos) return row.firstCode + static_cast<int>(at);
    }
    if (between(c, '1', '9')) return EXT_ALT_DIGIT_1 + (c - '1');
    if (c == '0') return EXT_ALT_DIGIT_1 + 9;
    return EXT_ALT_OTHER;
}

}  // namespace

std::vector<KeySequence> fixedKeySequences() {
    return {
        // Cursor keys, normal and application mode.
        {"\x1b[A", EXT_UP}, {"\x1b[B", EXT_DOWN}, {"\x1b[C", EXT_RIGHT}, {"\x1b[D", EXT_LEFT},
        {"\x1bOA", EXT_UP}, {"\x1bOB", EXT_DOWN}, {"\x1bOC", EXT_RIGHT}, {"\x1bOD", EXT_LEFT},
        // Home and End in the xterm forms and the VT220 forms.
        {"\x1b[H", EXT_HOME}, {"\x1bOH", EXT_HOME}, {"\x1b[1~", EXT_HOME}, {"\x1b[7~", EXT_HOME},
        {"\x1b[F", EXT_END}, {"\x1bOF", EXT_END}, {"\x1b[4~", EXT_END}, {"\x1b[8~", EXT_END},
        // Shift+Tab: the back tab of xterm and its kin, and the Linux
        // console's Esc and Tab.
        {"\x1b[Z", EXT_SHIFT_TAB}, {"\x1b\t", EXT_SHIFT_TAB},
        {"\x1b[2~", EXT_INS}, {"\x1b[3~", EXT_DEL}, {"\x1b[5~", EXT_PGUP}, {"\x1b[6~", EXT_PGDN},
        // xterm's Ctrl-modified keys.
        {"\x1b[1;5D", EXT_CTRL_LEFT}, {"\x1b[1;5C", EXT_CTRL_RIGHT},
        {"\x1b[1;5F", EXT_CTRL_END}, {"\x1b[1;5H", EXT_CTRL_HOME}, {"\x1b[6;5~", EXT_CTRL_PGDN},
        // Function keys: F1-F4 in three forms (the Linux console's reaches F5).
        {"\x1bOP", EXT_F1}, {"\x1bOQ", EXT_F1 + 1}, {"\x1bOR", EXT_F1 + 2}, {"\x1bOS", EXT_F1 + 3},
        {"\x1b[11~", EXT_F1}, {"\x1b[12~", EXT_F1 + 1}, {"\x1b[13~", EXT_F1 + 2}, {"\x1b[14~", EXT_F1 + 3},
        {"\x1b[[A", EXT_F1}, {"\x1b[[B", EXT_F1 + 1}, {"\x1b[[C", EXT_F1 + 2}, {"\x1b[[D", EXT_F1 + 3},
        {"\x1b[[E", EXT_F1 + 4},
        {"\x1b[15~", EXT_F1 + 4}, {"\x1b[17~", EXT_F1 + 5}, {"\x1b[18~", EXT_F1 + 6},
        {"\x1b[19~", EXT_F1 + 7}, {"\x1b[20~", EXT_F1 + 8}, {"\x1b[21~", EXT_F10},
        {"\x1b[23~", EXT_F11}, {"\x1b[24~", EXT_F12},
    };
}

KeyDecoder::KeyDecoder() : table_(fixedKeySequences()) {}

void KeyDecoder::addSequence(std::string_view bytes, int extendedCode) {
    if (bytes.size() < 2 || bytes[0] != ESC) return;
    for (const KeySequence& known : table_) {
        if (known.bytes == bytes) return;
    }
    table_.push_back({std::string(bytes), extendedCode});
}

void KeyDecoder::feed(std::string_view bytes) {
    pending_.append(bytes);
    decode(false);
}

void KeyDecoder::timeOut() {
    decode(true);
}

std::string KeyDecoder::takeKey() {
    if (keys_.empty()) return {};
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

// Decodes keys from the front of the pending bytes until only the start of
// an unfinished sequence or character is left.
void KeyDecoder::decode(bool timedOut) {
    while (!pending_.empty()) {
        const auto first = static_cast<unsigned char>(pending_[0]);
        std::size_t length = 1;
        if (first == ESC) {
            if (decodeEscape(length, timedOut) == Match::Incomplete) return;
        } else if (first >= 0x80) {
            if (decodeCharacter(length, timedOut) == Match::Incomplete) return;
        } else if (first == 0x7f) {
            keys_.push_back(std::string(1, static_cast<char>(CODE_BACKSPACE)));
        } else if (first != 0) {
            // Code 0 would read as the start of an extended key: dropped.
            keys_.push_back(std::string(1, static_cast<char>(first)));
        }
        pending_.erase(0, length);
    }
}

// Decodes the pending bytes that start with Esc: a known sequence, a lone
// Esc, Alt and a key, or an unknown sequence, which is dropped whole so none
// of its bytes arrive as keys. Sets length to the bytes used.
KeyDecoder::Match KeyDecoder::decodeEscape(std::size_t& length, bool timedOut) {
    const std::string& bytes = pending_;
    std::size_t longest = 0;
    int code = 0;
    bool longerMayFollow = false;
    for (const KeySequence& sequence : table_) {
        const std::string& s = sequence.bytes;
        if (s.size() <= bytes.size()) {
            if (s.size() > longest && bytes.compare(0, s.size(), s) == 0) {
                longest = s.size();
                code = sequence.extendedCode;
            }
        } else if (s.compare(0, bytes.size(), bytes) == 0) {
            longerMayFollow = true;
        }
    }
    if (longerMayFollow && !timedOut) return Match::Incomplete;
    if (longest > 0) {
        keys_.push_back(extendedKeyText(code));
        length = longest;
        return Match::Key;
    }
    if (bytes.size() == 1) {
        if (!timedOut) return Match::Incomplete;
        keys_.push_back(std::string(1, static_cast<char>(CODE_ESC)));
        return Match::Key;
    }

    const auto second = static_cast<unsigned char>(bytes[1]);
    if (second != '[' && second != 'O') return decodeAlt(length, timedOut);
    if (bytes.size() == 2 && timedOut) {
        // Nothing came after Esc [ or Esc O: Alt with that key.
        keys_.push_back(extendedKeyText(altKeyCode(second)));
        length = 2;
        return Match::Key;
    }
    std::size_t end = 2;
    if (second == '[' && bytes.size() > 2 && bytes[2] == '[') {
        // The Linux console's ESC [ [ letter, one not in the table.
        if (bytes.size() < 4) {
            if (!timedOut) return Match::Incomplete;
            length = bytes.size();
            return Match::Dropped;
        }
        length = between(static_cast<unsigned char>(bytes[3]), 0x40, 0x7e) ? 4 : 3;
        return Match::Dropped;
    }
    // A control sequence: parameter and intermediate bytes, then a final byte.
    while (end < bytes.size() && between(static_cast<unsigned char>(bytes[end]), 0x20, 0x3f)) ++end;
    if (end == bytes.size()) {
        if (!timedOut && end < LONGEST_SEQUENCE) return Match::Incomplete;
        length = end;
        return Match::Dropped;
    }
    // A byte that cannot belong to a sequence ends it and is decoded itself.
    length = between(static_cast<unsigned char>(bytes[end]), 0x40, 0x7e) ? end + 1 : end;
    return Match::Dropped;
}

// Decodes Esc and a second byte that starts no sequence. Terminals send
// Alt and a key as Esc and that key at once, so Esc and a printable
// character (ASCII or UTF-8) are one extended key, which the editor lets
// do nothing instead of acting as Esc. Esc before anything else (another
// Esc, Enter, a control byte, malformed bytes) is the Esc key alone, and
// what follows is decoded as itself, so no typed key is lost.
KeyDecoder::Match KeyDecoder::decodeAlt(std::size_t& length, bool timedOut) {
    const auto second = static_cast<unsigned char>(pending_[1]);
    if (between(second, 0x20, 0x7e)) {
        keys_.push_back(extendedKeyText(altKeyCode(second)));
        length = 2;
        return Match::Key;
    }
    if (second >= 0x80) {
        const Utf8Piece piece = decodeUtf8(std::string_view(pending_).substr(1));
        if (piece.status == Utf8Status::Unfinished && !timedOut) return Match::Incomplete;
        if (piece.status == Utf8Status::Character) {
            keys_.push_back(extendedKeyText(EXT_ALT_OTHER));
            length = 1 + piece.length;
            return Match::Key;
        }
    }
    keys_.push_back(std::string(1, static_cast<char>(CODE_ESC)));
    return Match::Key;
}

// The character at the front of the pending bytes in the locale's own
// character set, told as the UTF-8 decoder tells it.
Utf8Piece KeyDecoder::decodeLocaleCharacter() const {
    std::mbstate_t state{};
    wchar_t character = 0;
    const std::size_t length = std::mbrtowc(&character, pending_.data(), pending_.size(), &state);
    if (length == static_cast<std::size_t>(-2)) return {Utf8Status::Unfinished, 0, pending_.size()};
    if (length == static_cast<std::size_t>(-1) || length == 0) return {Utf8Status::Malformed, 0, 1};
    return {Utf8Status::Character, static_cast<char32_t>(character), length};
}

// Decodes one character at the front of the pending bytes (UTF-8, or the
// locale's set) into its code page 437 code. A character outside the set
// becomes a key of its own that nothing acts on, so that line input can
// refuse it with the bell. Malformed bytes are dropped, and so is an
// unfinished character at the time-out. Sets length to the bytes used.
KeyDecoder::Match KeyDecoder::decodeCharacter(std::size_t& length, bool timedOut) {
    const Utf8Piece piece = localeCharacters_ ? decodeLocaleCharacter() : decodeUtf8(pending_);
    length = piece.length;
    if (piece.status == Utf8Status::Unfinished && !timedOut) return Match::Incomplete;
    if (piece.status != Utf8Status::Character) return Match::Dropped;
    const int code = cp437Code(piece.character);
    keys_.push_back(code < 0 ? extendedKeyText(EXT_UNKNOWN_CHARACTER) : std::string(1, static_cast<char>(code)));
    return Match::Key;
}
