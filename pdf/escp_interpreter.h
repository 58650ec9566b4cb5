// Reads the byte stream of a print job as a 24-pin ESC/P 2 printer set to the
// PC437 graphics character table would, and gives back its pages as placed
// characters. Nothing here draws: the renderer takes the pages as they are.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The size of a sheet in points (1/72 inch).
struct PaperSize {
    double width;
    double height;
};

constexpr PaperSize LETTER_PAPER{612.0, 792.0};
constexpr PaperSize A4_PAPER{595.2756, 841.8898};

// Where the print head's first column and first line lie on the sheet, in
// inches from its left and top edges: a sheet aligned at the tear-off edge.
constexpr double HEAD_LEFT_INCHES = 0.25;
constexpr double HEAD_TOP_INCHES = 0.25;
// The 80 columns of a form at 10 characters per inch, the widest it prints.
constexpr double FORM_WIDTH_INCHES = 8.0;

// Where the head's first column lies on the sheet, in inches from its left
// edge: HEAD_LEFT_INCHES, or on a sheet narrower than the form's 80 columns
// with that margin on either side (A4), where the columns are centred so
// that both margins are alike.
double headLeftInches(PaperSize paper);

enum class Script : std::uint8_t { Normal, Superscript, Subscript };
enum class PrintQuality : std::uint8_t { Draft, Letter };

// One character the head put on the paper. Positions are in inches from the
// head's first column and first line to the cell's left and top edges.
struct PlacedCharacter {
    double column;
    double line;
    double width;   // the cell at the pitch in force
    double height;  // the line spacing in force
    std::uint8_t code;
    bool bold;
    bool underline;
    Script script;
    PrintQuality quality;

    bool operator==(const PlacedCharacter&) const = default;
};

struct PrintedPage {
    std::vector<PlacedCharacter> characters;
    // Characters were left out: the page had as many as it may hold.
    bool charactersDropped = false;

    bool operator==(const PrintedPage&) const = default;
};

// The most characters a page holds: a few times the cells of the sheet at
// the narrowest pitch and 8 lines per inch. A character struck where the
// same one already stands with the same attributes adds nothing, so a page
// of overprinting stays within its cells; past the limit further characters
// on that page are dropped, and memory stays bounded whatever the stream.
constexpr int CHARACTERS_PER_CELL = 4;

// Where the reader stands inside a command; a command may be split over any
// number of calls of feedPrinter.
enum class ParseMode : std::uint8_t {
    Text,
    Escape,
    Parameters,
    SkipData,
    TabList,
    RunLength,
    DefinedCharacters,
};

// The printer while it reads one stream. Positions count in 1/360 inch, the
// finest step of the commands it follows, so pitches and line spacings add up
// without rounding.
struct EscpPrinter {
    // The printable part of the sheet, from the head's first column and line.
    int printableWidth = 0;
    int printableHeight = 0;

    // Settings, as the commands left them.
    int pitchWidth = 0;
    bool condensed = false;
    int lineSpacing = 0;
    bool bold = false;
    bool underline = false;
    Script script = Script::Normal;
    PrintQuality quality = PrintQuality::Draft;
    int leftMargin = 0;  // where a carriage return or a line feed puts the head

    // The head.
    int column = 0;
    int line = 0;

    // The command being read.
    ParseMode mode = ParseMode::Text;
    std::uint8_t command = 0;
    std::uint8_t parameters[8] = {};
    int parametersRead = 0;
    int parametersNeeded = 0;
    // Data to skip: image bytes, the dots of a defined character, or the
    // decoded bytes of a run-length image still to come.
    int bytesLeft = 0;
    int literalLeft = 0;          // run-length image: bytes of the current literal run
    bool repeatByteNext = false;  // run-length image: the byte of a repeated run comes next
    int listLength = 0;           // tab list: values read, and the most it takes
    int listLimit = 0;
    int listPrevious = 0;
    int charactersLeft = 0;       // defined characters still to come, this one included

    PrintedPage page;
    bool pageUsed = false;  // a character was placed on the page since it began
    // Every character on the page by its cell, character and attributes, as
    // an open-addressing table of a power of two slots (0 for an empty
    // one), grown when half full.
    std::vector<std::uint64_t> pageMarks;
    std::size_t pageLimit = 0;  // the most characters a page holds
    std::vector<PrintedPage> finishedPages;
};

// Sets the printer as it is when switched on, at the top of a new page of
// the given paper.
void startPrinter(EscpPrinter& printer, PaperSize paper);

// Reads the next bytes of the stream.
void feedPrinter(EscpPrinter& printer, std::string_view bytes);

// Ends the stream: the page begun after the last form feed is kept only if
// a character (a blank counts) was placed on it.
void endOfStream(EscpPrinter& printer);

// The pages finished so far, in order; they are handed over only once.
std::vector<PrintedPage> takeFinishedPages(EscpPrinter& printer);

// The pages of a whole stream.
std::vector<PrintedPage> interpretStream(std::string_view bytes, PaperSize paper);
