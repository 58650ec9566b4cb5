// Fuzz target: the key decoder on arbitrary terminal byte streams, fed in
// chunks with time-outs between some of them. Every key that comes out is
// an ordinary key other than code 0, or an extended key of the decoder's
// table, an Alt key or the key of a character the set lacks; there are
// never more keys than bytes; and after a time-out nothing is left waiting.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "console/key_decoder.h"
#include "console/keys.h"

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "key decoder: %s\n", what);
    std::abort();
}

const std::set<int>& extendedCodes() {
    static const std::set<int> codes = [] {
        std::set<int> known;
        for (const KeySequence& sequence : fixedKeySequences()) known.insert(sequence.extendedCode);
        // Alt and a letter (the PC's three letter rows), a digit, or any
        // other character.
        for (const auto& [first, last] : {std::pair{16, 25}, std::pair{30, 38}, std::pair{44, 50}, std::pair{120, 130}}) {
            for (int code = first; code <= last; ++code) known.insert(code);
        }
        known.insert(EXT_UNKNOWN_CHARACTER);
        return known;
    }();
    return codes;
}

void checkKey(const std::string& key) {
    if (key.size() == 1) {
        if (key[0] == '\0') broken("an ordinary key of code 0");
        return;
    }
    if (key.size() != 2 || key[0] != '\0') broken("a key that is neither ordinary nor extended");
    if (extendedCodes().count(static_cast<unsigned char>(key[1])) == 0) broken("an extended key not in the table");
}

}  // namespace

// The first byte of each chunk tells its length (low 5 bits) and whether a
// time-out follows it (high bit); the chunk's bytes follow.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KeyDecoder decoder;
    std::size_t fed = 0;
    std::size_t keys = 0;
    // Takes every key decoded so far, after a time-out when one is due.
    const auto takeKeys = [&](bool timedOut) {
        if (timedOut) {
            decoder.timeOut();
            if (decoder.waiting()) broken("bytes still waiting after a time-out");
        }
        while (decoder.hasKey()) {
            checkKey(decoder.takeKey());
            ++keys;
        }
        if (keys > fed) broken("more keys than bytes");
    };
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t header = data[i++];
        const std::size_t length = std::min<std::size_t>(header & 0x1f, size - i);
        decoder.feed(std::string_view(reinterpret_cast<const char*>(data + i), length));
        i += length;
        fed += length;
        takeKeys((header & 0x80) != 0);
    }
    takeKeys(true);
    if (!decoder.takeKey().empty()) broken("a key after the queue was empty");
    return 0;
}
