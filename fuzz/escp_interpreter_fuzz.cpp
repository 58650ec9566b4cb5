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

// A band starts on the sheet, holds dots, and its dots are as many as its
// size says.
bool bandOnTheSheet(const ImageBand& band, PaperSize paper) {
    const double width = paper.width / 72 - headLeftInches(paper);
    const double height = paper.height / 72 - HEAD_TOP_INCHES;
    const std::size_t rowBytes = static_cast<std::size_t>(band.columns + 7) / 8;
    return band.column >= 0 && band.column + band.columns * band.dotWidth <= width + 1e-9 && band.line >= 0 &&
           band.line < height && band.columns > 0 && band.dotWidth > 0 && band.dotHeight > 0 &&
           band.dots.size() == rowBytes * static_cast<std::size_t>(band.rows);
}

// The pages of the stream fed in two pieces, split after `split` bytes.
std::vector<PrintedPage> inTwoPieces(std::string_view stream, std::size_t split, PaperSize paper, PrintHead head) {
    EscpPrinter printer;
    startPrinter(printer, paper, head);
    std::vector<PrintedPage> pages;
    for (std::string_view piece : {stream.substr(0, split), stream.substr(split)}) {
        feedPages(printer, piece, [&](PrintedPage& page) { pages.push_back(page); });
    }
    if (endOfStream(printer)) pages.push_back(printer.finishedPage);
    return pages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the paper, the head and where the stream is
    // split.
    const PaperSize paper = data[0] & 1 ? A4_PAPER : LETTER_PAPER;
    const PrintHead head = data[0] & 2 ? PrintHead::NinePin : PrintHead::TwentyFourPin;
    const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<PrintedPage> whole = interpretStream(stream, paper, head);
    for (const PrintedPage& page : whole) {
        for (const PlacedCharacter& c : page.characters) {
            if (!onTheSheet(c, paper)) std::abort();
        }
        for (const ImageBand& band : page.images) {
            if (!bandOnTheSheet(band, paper)) std::abort();
        }
    }
    const std::size_t split = stream.empty() ? 0 : (data[0] >> 2) * stream.size() / 64;
    if (inTwoPieces(stream, split, paper, head) != whole) std::abort();
    return 0;
}
