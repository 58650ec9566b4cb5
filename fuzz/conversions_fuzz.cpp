// Fuzz target: textValue and nearestInteger on arbitrary text. The value of
// any text rounds to a 16-bit integer no further than a half from it (or to
// the limit it passes), and a number written by numberText reads back as
// itself.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/conversions.h"

namespace {

[[noreturn]] void broken(const char* what, double x) {
    std::fprintf(stderr, "conversions: %s (x = %.17g)\n", what, x);
    std::abort();
}

// The rounding of one value against its definition: within a half, the
// even neighbour at an exact half, the limits beyond the range.
void checkRounding(double x) {
    const int rounded = nearestInteger(x);
    if (std::isnan(x)) {
        if (rounded != 0) broken("a value that is not a number does not give 0", x);
        return;
    }
    if (x >= 32767.5) {
        if (rounded != 32767) broken("a large value does not saturate at 32767", x);
        return;
    }
    if (x <= -32768.5) {
        if (rounded != -32768) broken("a large negative value does not saturate at -32768", x);
        return;
    }
    const double distance = std::fabs(x - rounded);
    if (distance > 0.5) broken("rounded further than a half", x);
    if (distance == 0.5 && rounded % 2 != 0) broken("an exact half did not go to the even neighbour", x);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkRounding(textValue(text));

    // The same bytes as a raw value, infinities and NaNs included.
    if (size >= sizeof(double)) {
        double raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        checkRounding(raw);
    }

    // The displays' numbers read back as themselves.
    if (size >= 2) {
        const int n = static_cast<std::int16_t>(data[0] | (data[1] << 8));
        if (nearestInteger(textValue(numberText(n))) != n) broken("numberText does not read back", n);
    }
    return 0;
}
