// Fuzz target: the expansion of parameterised terminfo strings and the
// removal of padding on arbitrary text, as a damaged or hostile terminfo
// entry could hold. The first two bytes are the parameters. Nothing may read
// past the format or overflow; an expansion stays within what its codes can
// print; removing padding never lengthens a string.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/terminfo_strings.h"

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "terminfo strings: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int first = static_cast<std::int8_t>(data[0]);
    const int second = data[1];
    const std::string_view format(reinterpret_cast<const char*>(data + 2), size - 2);

    // Each byte of the format prints at most one number of a width up to 64
    // (or a number's 11 characters), and a character constant its byte.
    const std::string expanded = expandCapability(format, first, second);
    if (expanded.size() > format.size() * 80) broken("an expansion grew beyond the widths it asks for");

    const std::string sent = withoutPadding(format);
    if (sent.size() > format.size()) broken("removing padding lengthened the string");
    return 0;
}
