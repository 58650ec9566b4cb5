// Arbitrary bytes as a printer stream: the interpreter must not crash, must
// place every character on the sheet, and must give the same pages whether
// the stream comes whole or in two pieces split anywhere.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "pdf/escp_interpreter.h"

namespace {

bool onTheSheet(const PlacedCharacter& c, PaperSize paper) {
    const double width = paper.width / 72 - headLeftInches(paper);
    const double height = paper.height / 72 - HEAD_TOP_INCHES;
    return c.column >= 0 && c.column + c.width <= width + 1e-9 && c.line >= 0 && c.line < height && c.width > 0 &&
           c.height >= 0 && c.code >= 32;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the paper and where the stream is split.
    const PaperSize paper = data[0] & 1 ? A4_PAPER : LETTER_PAPER;
    const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<PrintedPage> whole = interpretStream(stream, paper);
    for (const PrintedPage& page : whole) {
        for (const PlacedCharacter& c : page.characters) {
            if (!onTheSheet(c, paper)) std::abort();
        }
    }

    const std::size_t split = stream.empty() ? 0 : (data[0] >> 1) * stream.size() / 128;
    EscpPrinter printer;
    startPrinter(printer, paper);
    feedPrinter(printer, stream.substr(0, split));
    std::vector<PrintedPage> pieces = takeFinishedPages(printer);
    feedPrinter(printer, stream.substr(split));
    endOfStream(printer);
    for (PrintedPage& page : takeFinishedPages(printer)) pieces.push_back(std::move(page));
    if (pieces != whole) std::abort();
    return 0;
}
