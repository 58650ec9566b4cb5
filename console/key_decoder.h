// Turns the bytes a terminal sends into PC keys: a table of escape sequences
// for the extended keys, Esc and a character as that character with Alt,
// typed UTF-8 back to code page 437, and a lone Esc told apart from a
// sequence by an explicit time-out, so it needs no clock.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"

// One byte sequence a terminal sends for an extended key.
struct KeySequence {
    std::string bytes;
    int extendedCode = 0;
};

// The sequences xterm-compatible terminals, tmux, screen and the Linux
// console send whatever their terminfo entries list.
std::vector<KeySequence> fixedKeySequences();

class KeyDecoder {
public:
    // Starts with the fixed sequences.
    KeyDecoder();

    // Adds a sequence (from terminfo, say); one that does not start with Esc
    // or is already known is ignored.
    void addSequence(std::string_view bytes, int extendedCode);

    // Typed characters from now on come in the character set of the current
    // locale (LC_CTYPE) instead of UTF-8: for a terminal that is not UTF-8.
    void decodeLocaleCharacters() { localeCharacters_ = true; }

    // Takes bytes as they were read; complete keys join the queue in order.
    void feed(std::string_view bytes);
    // No byte came for the time-out after the last feed: a pending Esc alone
    // becomes the Esc key, an unfinished sequence or character is dropped.
    void timeOut();
    // True while bytes wait for a continuation; the caller then waits at most
    // the time-out before calling timeOut.
    bool waiting() const { return !pending_.empty(); }

    bool hasKey() const { return !keys_.empty(); }
    // The oldest decoded key: one character, or code 0 and the extended
    // code; empty when there is none.
    std::string takeKey();

private:
    // What the start of the pending bytes is.
    enum class Match { Key, Incomplete, Dropped };
    void decode(bool timedOut);
    Match decodeEscape(std::size_t& length, bool timedOut);
    Match decodeAlt(std::size_t& length, bool timedOut);
    Match decodeCharacter(std::size_t& length, bool timedOut);
    Utf8Piece decodeLocaleCharacter() const;

    std::vector<KeySequence> table_;
    bool localeCharacters_ = false;
    std::string pending_;
    std::deque<std::string> keys_;
};
