// The key decoder: what real terminals send for each key, Esc alone and in
// sequences split over reads, typed UTF-8, and malformed input that must not
// turn into keys.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/key_decoder.h"
#include "console/keys.h"
#include "console/terminal.h"
#include "console/terminfo.h"
#include "tests/console_fixture.h"
#include "tests/latin1_locale.h"

namespace {

using Keys = std::vector<std::string>;

// Drains the decoder until it has no complete key left. Bytes of an unfinished sequence yield
// nothing here and stay in the decoder, so a test can feed the rest afterwards and call this
// again.
Keys takeAll(KeyDecoder& decoder) {
    Keys keys;
    while (decoder.hasKey()) keys.push_back(decoder.takeKey());
    return keys;
}

// Feeds each chunk as one read; a time-out follows the last one if asked.
Keys decode(KeyDecoder& decoder, const std::vector<std::string>& reads, bool timeOutAtEnd) {
    // All the reads go in before the first key is taken, so keys have to queue up inside the
    // decoder in the order they were typed. A sequence cut between two reads is joined only
    // because both go to the same decoder.
    for (const std::string& bytes : reads) decoder.feed(bytes);
    // The time-out can come only after the last read. A test that needs one between two reads has
    // to call feed and timeOut itself.
    if (timeOutAtEnd) decoder.timeOut();
    return takeAll(decoder);
}

// The sequences the terminfo entry of a terminal type lists for the
// extended keys, as start-up reads them; empty when the type is unknown.
std::vector<KeySequence> terminfoKeySequences(const char* terminalType) {
    TerminalCapabilities caps;
    // An unknown type gives an empty list rather than a failure, so a decoder built from it simply
    // knows no more than its fixed table. Tests that depend on the entry must therefore check that
    // something was listed.
    if (!loadTerminalCapabilities(terminalType, caps)) return {};
    return caps.keySequences;
}

KeyDecoder decoderFor(const char* terminalType) {
    KeyDecoder decoder;
    // The terminfo sequences are added on top of the fixed table, before any byte is fed.
    for (const KeySequence& s : terminfoKeySequences(terminalType)) decoder.addSequence(s.bytes, s.extendedCode);
    return decoder;
}

// One key as one terminal type sends it. The bytes are a zero-terminated string, so a row cannot
// hold a sequence with a 0 byte in it; the code is the number that ext turns into the key's
// string.
struct TerminalKey {
    const char* terminalType;
    const char* bytes;
    int code;
};

// What each terminal sends, in normal and application cursor mode.
const TerminalKey TERMINAL_KEYS[] = {
    {"xterm-256color", "\x1b[A", EXT_UP},          {"xterm-256color", "\x1bOA", EXT_UP},
    {"xterm-256color", "\x1b[B", EXT_DOWN},        {"xterm-256color", "\x1bOD", EXT_LEFT},
    {"xterm-256color", "\x1b[C", EXT_RIGHT},       {"xterm-256color", "\x1b[H", EXT_HOME},
    {"xterm-256color", "\x1bOH", EXT_HOME},        {"xterm-256color", "\x1b[F", EXT_END},
    {"xterm-256color", "\x1bOF", EXT_END},         {"xterm-256color", "\x1b[1;5D", EXT_CTRL_LEFT},
    {"xterm-256color", "\x1b[1;5C", EXT_CTRL_RIGHT}, {"xterm-256color", "\x1b[1;5F", EXT_CTRL_END},
    {"xterm-256color", "\x1b[1;5H", EXT_CTRL_HOME}, {"xterm-256color", "\x1b[6;5~", EXT_CTRL_PGDN},
    {"xterm-256color", "\x1b[5~", EXT_PGUP},       {"xterm-256color", "\x1b[6~", EXT_PGDN},
    {"xterm-256color", "\x1b[2~", EXT_INS},        {"xterm-256color", "\x1b[3~", EXT_DEL},
    {"xterm-256color", "\x1bOP", EXT_F1},          {"xterm-256color", "\x1bOS", EXT_F1 + 3},
    {"xterm-256color", "\x1b[15~", EXT_F1 + 4},    {"xterm-256color", "\x1b[21~", EXT_F10},
    {"xterm-256color", "\x1b[23~", EXT_F11},       {"xterm-256color", "\x1b[24~", EXT_F12},
    {"xterm-256color", "\x1b[Z", EXT_SHIFT_TAB},   {"tmux-256color", "\x1b[Z", EXT_SHIFT_TAB},
    {"tmux-256color", "\x1b[A", EXT_UP},           {"tmux-256color", "\x1bOB", EXT_DOWN},
    {"tmux-256color", "\x1b[1~", EXT_HOME},        {"tmux-256color", "\x1b[4~", EXT_END},
    {"tmux-256color", "\x1b[1;5D", EXT_CTRL_LEFT}, {"tmux-256color", "\x1b[1;5C", EXT_CTRL_RIGHT},
    {"tmux-256color", "\x1b[1;5F", EXT_CTRL_END},  {"tmux-256color", "\x1b[1;5H", EXT_CTRL_HOME},
    {"tmux-256color", "\x1b[6;5~", EXT_CTRL_PGDN}, {"tmux-256color", "\x1bOQ", EXT_F1 + 1},
    {"tmux-256color", "\x1b[17~", EXT_F1 + 5},     {"tmux-256color", "\x1b[24~", EXT_F12},
    {"screen", "\x1bOA", EXT_UP},                  {"screen", "\x1b[D", EXT_LEFT},
    {"screen", "\x1b[1~", EXT_HOME},               {"screen", "\x1b[4~", EXT_END},
    {"screen", "\x1b[2~", EXT_INS},                {"screen", "\x1b[3~", EXT_DEL},
    {"screen", "\x1b[5~", EXT_PGUP},               {"screen", "\x1b[6~", EXT_PGDN},
    {"screen", "\x1bOP", EXT_F1},                  {"screen", "\x1b[18~", EXT_F1 + 6},
    {"screen", "\x1b[23~", EXT_F11},               {"screen", "\x1b[1;5D", EXT_CTRL_LEFT},
    {"linux", "\x1b[A", EXT_UP},                   {"linux", "\x1b[B", EXT_DOWN},
    {"linux", "\x1b[C", EXT_RIGHT},                {"linux", "\x1b[D", EXT_LEFT},
    {"linux", "\x1b[1~", EXT_HOME},                {"linux", "\x1b[4~", EXT_END},
    {"linux", "\x1b[2~", EXT_INS},                 {"linux", "\x1b[3~", EXT_DEL},
    {"linux", "\x1b[5~", EXT_PGUP},                {"linux", "\x1b[6~", EXT_PGDN},
    {"linux", "\x1b[[A", EXT_F1},                  {"linux", "\x1b[[E", EXT_F1 + 4},
    {"linux", "\x1b[17~", EXT_F1 + 5},             {"linux", "\x1b[21~", EXT_F10},
    {"linux", "\x1b[23~", EXT_F11},                {"linux", "\x1b[24~", EXT_F12},
    {"linux", "\x1b\t", EXT_SHIFT_TAB},
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// TerminalKey. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const TerminalKey& k, std::ostream* out) {
    *out << k.terminalType << " key " << k.code;
}

class TerminalKeys : public ::testing::TestWithParam<TerminalKey> {};

// No time-out is given, so a sequence must be recognised at its last byte; a decoder that held the
// key back until the time-out would return an empty list here. The whole list is compared, so an
// extra key fails as well as a wrong one.
TEST_P(TerminalKeys, DecodeAsTheirExtendedCodeWithoutATimeOut) {
    const TerminalKey& row = GetParam();
    KeyDecoder decoder = decoderFor(row.terminalType);
    EXPECT_EQ(decode(decoder, {row.bytes}, false), Keys{ext(row.code)});
    // A byte left over would be taken as the start of whatever the user presses next.
    EXPECT_FALSE(decoder.waiting());
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeys, ::testing::ValuesIn(TERMINAL_KEYS));

// Whatever a terminfo entry lists, the fixed table alone decodes it to the
// same key, so a missing or different entry on the user's system cannot
// lose a key; and the entries are really read.
TEST(TerminfoKeys, EveryListedSequenceIsKnownWithoutTerminfo) {
    for (const char* type : {"xterm-256color", "tmux-256color", "screen", "linux"}) {
        const std::vector<KeySequence> listed = terminfoKeySequences(type);
        // The least count is 4 arrows + 2 + 2 + 2 for the three pairs + 12 function keys = 22.
        // Without this check an entry that could not be loaded would give an empty list, and the
        // loop below would pass without testing anything.
        EXPECT_GE(listed.size(), 22u) << type;  // arrows, Home/End, PgUp/PgDn, Ins/Del, F1-F12
        for (const KeySequence& s : listed) {
            // A new decoder for each sequence, with nothing added from terminfo, so neither an
            // added sequence nor bytes left from the previous one can help. The time-out settles
            // whatever the fixed table still holds as unfinished.
            KeyDecoder fixedOnly;
            EXPECT_EQ(decode(fixedOnly, {s.bytes}, true), Keys{ext(s.extendedCode)}) << type;
        }
    }
    EXPECT_TRUE(terminfoKeySequences("no-such-terminal").empty());
}

// The same bytes go through two decoders: with the vt100 entry they are F5, without it they are
// dropped and give no key. The difference shows that the sequence came from terminfo. The machine
// needs a vt100 entry for this.
TEST(TerminfoKeys, AnEntryAddsSequencesTheFixedTableLacks) {
    KeyDecoder decoder = decoderFor("vt100");  // F5 is its keypad's ESC O t
    EXPECT_EQ(decode(decoder, {"\x1bOt"}, false), Keys{ext(EXT_F1 + 4)});
    KeyDecoder fixedOnly;
    EXPECT_EQ(decode(fixedOnly, {"\x1bOt"}, true), Keys{});
}

// Input as it arrives, read by read, and the complete list of keys it must give. An empty list
// means that the input is dropped or still held back, depending on whether a time-out follows.
struct DecodeCase {
    const char* story;
    std::vector<std::string> reads;
    bool timeOut;
    Keys keys;
};

// Some literals are split, as in "\x80" "a", because a hex escape swallows every hex digit after
// it. The case with byte 0 gives its length, since the string would otherwise end there. In the
// case of endless parameters, z comes out as a key because the decoder has given up on the
// sequence by then; otherwise z would have ended the sequence and vanished with it. The arrow
// glyph matters because code page 437 draws an arrow at 27, the code of Esc.
const DecodeCase DECODE_CASES[] = {
    {"printable ASCII is itself", {"aZ9 ~"}, false, {"a", "Z", "9", " ", "~"}},
    {"Enter is 13 and Ctrl+J 10", {"\r\n"}, false, {ord(13), ord(10)}},
    {"control bytes are themselves", {"\x01\x03\x1a\x1c"}, false, {ord(1), ord(3), ord(26), ord(28)}},
    {"byte 127 is Backspace", {"\x7f"}, false, {ord(CODE_BACKSPACE)}},
    {"byte 0 is dropped", {std::string("a\0b", 3)}, false, {"a", "b"}},
    {"lone Esc waits for the time-out", {"\x1b"}, false, {}},
    {"lone Esc after the time-out", {"\x1b"}, true, {ord(CODE_ESC)}},
    {"Esc split from its sequence", {"\x1b", "[A"}, false, {ext(EXT_UP)}},
    {"sequence split in its parameters", {"\x1b[1;", "5D"}, false, {ext(EXT_CTRL_LEFT)}},
    {"Linux F1 split", {"\x1b[", "[", "A"}, false, {ext(EXT_F1)}},
    {"two Esc keys", {"\x1b\x1b"}, true, {ord(CODE_ESC), ord(CODE_ESC)}},
    {"Esc before a sequence", {"\x1b\x1b[B"}, false, {ord(CODE_ESC), ext(EXT_DOWN)}},
    {"Esc then Enter", {"\x1b\r"}, false, {ord(CODE_ESC), ord(13)}},
    {"type-ahead keeps its order", {"ab\x1b[Ac\x1bOB\xc3\xa9"}, false, {"a", "b", ext(EXT_UP), "c", ext(EXT_DOWN), ord(130)}},
    {"unknown sequence dropped whole", {"\x1b[1;2Ax"}, false, {"x"}},
    {"unknown application-mode key dropped", {"\x1bOEx"}, false, {"x"}},
    {"unknown Linux console key dropped", {"\x1b[[Zx"}, false, {"x"}},
    {"unfinished sequence dropped at the time-out", {"\x1b[12;"}, true, {}},
    {"sequence cut by a control byte", {"\x1b[12\r"}, false, {ord(13)}},
    {"endless parameters dropped", {"\x1b[" + std::string(40, '1'), "z"}, false, {"z"}},
    {"Esc then Backspace are two keys", {"\x1b\x7f"}, false, {ord(CODE_ESC), ord(CODE_BACKSPACE)}},
    {"Esc then a control key are two keys", {"\x1b\x01"}, false, {ord(CODE_ESC), ord(1)}},
    {"Esc then malformed bytes is Esc alone", {"\x1b\x80" "a"}, false, {ord(CODE_ESC), "a"}},
    {"UTF-8 letter", {"\xc3\xa9"}, false, {ord(130)}},
    {"UTF-8 box character", {"\xe2\x95\x90"}, false, {ord(205)}},
    {"UTF-8 split across reads", {"\xe2", "\x95", "\x90"}, false, {ord(205)}},
    {"character outside the set is a key nothing acts on", {"\xe2\x82\xac" "a"}, false,
     {ext(EXT_UNKNOWN_CHARACTER), "a"}},
    {"pasted arrow glyph is not Esc", {"\xe2\x86\x90"}, true, {ext(EXT_UNKNOWN_CHARACTER)}},
    {"no-break space is outside the set", {"\xc2\xa0"}, true, {ext(EXT_UNKNOWN_CHARACTER)}},
    {"stray continuation byte dropped", {"\x80" "a"}, false, {"a"}},
    {"cut character dropped, next byte kept", {"\xc3" "A"}, false, {"A"}},
    {"overlong form dropped", {"\xc0\xaf\xe0\x80\xaf"}, true, {}},
    {"surrogate dropped", {"\xed\xa0\x80"}, true, {}},
    {"beyond Unicode dropped", {"\xf4\x90\x80\x80\xff"}, true, {}},
    {"unfinished character dropped at the time-out", {"\xe2\x95"}, true, {}},
};

void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.story;
}

class DecodeCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeCases, GiveTheirKeys) {
    const DecodeCase& c = GetParam();
    KeyDecoder decoder;
    EXPECT_EQ(decode(decoder, c.reads, c.timeOut), c.keys) << c.story;
    // Without a time-out a case may rightly end with the decoder still waiting, as the lone Esc
    // does, so this holds only for the cases that have one.
    if (c.timeOut) {
        EXPECT_FALSE(decoder.waiting()) << c.story;
    }
}

INSTANTIATE_TEST_SUITE_P(Bytes, DecodeCases, ::testing::ValuesIn(DECODE_CASES));

// The expected result is a single code and not a list, since every case must come out as exactly
// one key.
struct AltCase {
    const char* story;
    std::vector<std::string> reads;  // no time-out after them unless asked
    // Needed where the bytes could still begin a longer sequence: Esc [ and Esc O become Alt keys
    // only when nothing follows in time.
    bool timeOut;
    // The letter codes follow the key's place on the keyboard, not the alphabet: q to p in the top
    // row are 16 to 25, a is 30 and l 38, and m is 50. The digits run from 120 for 1 to 129 for 0.
    // Shift makes no difference, so a and A both give 30.
    int code;
};

// Terminals send Alt and a key as Esc and the key at once: one extended key
// with the PC's Alt code, never Esc followed by the key.
const AltCase ALT_CASES[] = {
    {"Alt+a", {"\x1b" "a"}, false, 30},
    {"Alt+b", {"\x1b" "b"}, false, 48},
    {"Alt+x", {"\x1b" "x"}, false, 45},
    {"Alt+q, first of the top row", {"\x1b" "q"}, false, 16},
    {"Alt+p, last of the top row", {"\x1b" "p"}, false, 25},
    {"Alt+l, last of the middle row", {"\x1b" "l"}, false, 38},
    {"Alt+m, last of the bottom row", {"\x1b" "m"}, false, 50},
    {"Alt+Shift+A as Alt+a", {"\x1b" "A"}, false, 30},
    {"Alt+H is not Up, though Up is 72 like H", {"\x1b" "H"}, false, 35},
    {"Alt+1", {"\x1b" "1"}, false, 120},
    {"Alt+9", {"\x1b" "9"}, false, 128},
    {"Alt+0", {"\x1b" "0"}, false, 129},
    {"Alt+] is not Esc, though Esc is 27", {"\x1b]"}, false, EXT_ALT_OTHER},
    {"Alt and the blank", {"\x1b "}, false, EXT_ALT_OTHER},
    {"Alt and ~", {"\x1b~"}, false, EXT_ALT_OTHER},
    {"Alt and a letter beyond ASCII", {"\x1b\xc3\xa9"}, false, EXT_ALT_OTHER},
    {"Alt and a character the set lacks", {"\x1b\xe2\x82\xac"}, false, EXT_ALT_OTHER},
    {"Alt and a letter in a later read before the time-out", {"\x1b", "a"}, false, 30},
    {"Alt and a character split across reads", {"\x1b\xc3", "\xa9"}, false, EXT_ALT_OTHER},
    {"Alt+[ once nothing follows", {"\x1b["}, true, EXT_ALT_OTHER},
    {"Alt+Shift+O once nothing follows", {"\x1bO"}, true, 24},
};

void PrintTo(const AltCase& c, std::ostream* out) {
    *out << c.story;
}

class AltKeys : public ::testing::TestWithParam<AltCase> {};

TEST_P(AltKeys, AreOneExtendedKey) {
    const AltCase& c = GetParam();
    KeyDecoder decoder;
    EXPECT_EQ(decode(decoder, c.reads, c.timeOut), Keys{ext(c.code)}) << c.story;
    // Checked in every case, with or without a time-out: once the Alt key is out, no byte of it
    // may remain to join the next key.
    EXPECT_FALSE(decoder.waiting()) << c.story;
}

INSTANTIATE_TEST_SUITE_P(Bytes, AltKeys, ::testing::ValuesIn(ALT_CASES));

// The counterpart of the Alt case that splits Esc and a into two reads. There the missing time-out
// joins them into code 30; here the time-out has already turned Esc into a key, so a and b are
// plain letters.
TEST(KeyDecoder, EscAndALetterTypedAfterTheTimeOutAreTwoKeys) {
    KeyDecoder decoder;
    decoder.feed("\x1b");
    decoder.timeOut();
    decoder.feed("ab");
    // The extra parentheses keep the preprocessor from taking the commas inside the braces as
    // separators of macro arguments.
    EXPECT_EQ(takeAll(decoder), (Keys{ord(CODE_ESC), "a", "b"}));
}

// Follows one decoder through a split key sequence and then a cut character, so it also shows that
// the decoder starts clean after each of them.
TEST(KeyDecoder, WaitsOnlyWhileASequenceOrCharacterIsUnfinished) {
    KeyDecoder decoder;
    decoder.feed("\x1b[");
    EXPECT_TRUE(decoder.waiting());
    EXPECT_FALSE(decoder.hasKey());
    decoder.feed("5~");
    EXPECT_FALSE(decoder.waiting());
    EXPECT_EQ(takeAll(decoder), Keys{ext(EXT_PGUP)});
    // The first byte of a two-byte UTF-8 character makes the decoder wait just as a started key
    // sequence does; the time-out then drops it without giving a key.
    decoder.feed("\xc3");
    EXPECT_TRUE(decoder.waiting());
    decoder.timeOut();
    EXPECT_FALSE(decoder.waiting());
    EXPECT_EQ(takeAll(decoder), Keys{});
    // Taking a key when there is none returns an empty string.
    EXPECT_EQ(decoder.takeKey(), "");
}

// In a Latin-1 locale typed characters come as single Latin-1 bytes: the
// accented letters reach the editor as their code page 437 codes, what the
// set lacks is the key that line input refuses, and the sequences of the
// keys are as before.
TEST(KeyDecoder, TakesTypedCharactersInTheLocalesOwnSet) {
    // Declared before the decoder so that the Latin-1 locale lasts for the whole test. Its
    // destructor sets the C locale again, which keeps the change out of later tests.
    const Latin1CharacterType latin1;
    ASSERT_TRUE(latin1.active()) << "no Latin-1 locale: is the locales package installed?";
    KeyDecoder decoder;
    decoder.decodeLocaleCharacters();
    // In UTF-8 the byte E9 would open a three-byte character and leave the decoder waiting; in
    // this locale it is a complete letter, code 130. DF and C4 arrive in one read and still give
    // two keys, 225 and 142.
    const Keys keys = decode(decoder, {"\xe9", "\xdf\xc4", "a\x1b[A", "\xa4", "\xfc"}, false);
    EXPECT_EQ(keys, (Keys{ord(130), ord(225), ord(142), "a", ext(EXT_UP), ext(EXT_UNKNOWN_CHARACTER), ord(129)}));
    EXPECT_FALSE(decoder.waiting());
}

struct DelayCase {
    const char* value;  // null for an unset ESCDELAY
    int milliseconds;
};

// ESCDELAY in milliseconds, as curses programs take it; anything else is
// the default of 100 ms.
const DelayCase DELAY_CASES[] = {
    {nullptr, 100}, {"", 100},    {"60", 60},      {"10", 10},     {"0", 0},   {"10000", 10000},
    {"10001", 100}, {"-5", 100},  {"25ms", 100},   {" 25", 100},   {"abc", 100},
    {"99999999999999999999999", 100},
};

// A value out of range is not cut to the limit: 10000 is taken, but 10001 gives 100. Text around
// the digits, even a leading blank, also gives the default, while 0 is a valid delay. The null
// case needs its own word in the message, because a null pointer must not be streamed.
TEST(EscapeDelay, ComesFromEscDelayOrIsTheDefault) {
    for (const DelayCase& c : DELAY_CASES) {
        EXPECT_EQ(escapeDelay(c.value).count(), c.milliseconds) << (c.value ? c.value : "unset");
    }
}

}  // namespace
