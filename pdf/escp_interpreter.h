// Reads the byte stream of a print job as a 24-pin ESC/P 2 printer (or a
// 9-pin ESC/P one) set to the PC437 graphics character table would, and
// gives back its pages one at a time as placed characters and image bands,
// and the commands it skipped. Nothing here draws: the renderer takes the
// pages as they are.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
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

// The print head the stream is meant for: the same bytes mean other
// distances on the two (ESC J n is n/216 in on 9 pins and n/180 in on 24).
enum class PrintHead : std::uint8_t { NinePin, TwentyFourPin };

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

// One pass of the head printing a bit image (or passes over the same rows
// of dots, side by side or one over the other): a grid of dots, each filling
// its cell of dotWidth by dotHeight inches, the grid's top left corner at
// column and line (inches from the head's first column and first line, as
// for characters).
struct ImageBand {
    double column;
    double line;
    double dotWidth;
    double dotHeight;
    int columns;  // dots across
    int rows;     // dots down: 8, 9 or 24
    // The dots row by row from the top, (columns + 7) / 8 bytes a row, the
    // leftmost dot in the high bit of a row's first byte; a 1 is ink.
    std::vector<std::uint8_t> dots;

    bool operator==(const ImageBand&) const = default;
};

// A page as the head printed it: its characters and its image bands, each
// in the order they were printed.
struct PrintedPage {
    std::vector<PlacedCharacter> characters;
    std::vector<ImageBand> images;
    // Characters, or image bands, were left out: the page had as many as it
    // may hold.
    bool charactersDropped = false;
    bool imagesDropped = false;

    bool operator==(const PrintedPage&) const = default;
};

// A command the interpreter cannot draw and skipped with its parameters:
// where its first byte stands in the stream (counted from 0) and its name
// ("ESC ( G"). Only the first of each kind in a stream is told.
struct SkippedCommand {
    std::size_t offset;
    std::string command;

    bool operator==(const SkippedCommand&) const = default;
};

// The most characters a page holds: a few times the cells of the sheet at
// the narrowest pitch and 8 lines per inch. A character struck where the
// same one already stands with the same attributes adds nothing, so a page
// of overprinting stays within its cells; past the limit further characters
// on that page are dropped, and memory stays bounded whatever the stream.
constexpr int CHARACTERS_PER_CELL = 4;

// The most memory a page's image bands take, their records included: that of
// so many passes over the whole sheet at the finest pitch of either head
// (1/360 by 1/216 inch), eight dots a byte. Past it further bands on that
// page are dropped.
constexpr int IMAGE_PASSES_PER_PAGE = 8;
// The most image bands a page holds: some ten times the passes of a page of
// a driver's densest text. Each costs the PDF an image of its own.
constexpr std::size_t IMAGE_BANDS_PER_PAGE = 20000;

// Where the reader stands inside a command; a command may be split over any
// number of calls of feedPrinter.
enum class ParseMode : std::uint8_t {
    Text,
    Escape,
    Parameters,
    SkipData,
    ImageData,
    TabList,
    RunLength,
    DefinedCharacters,
};

// How many tab stops ESC D sets at most.
constexpr int HORIZONTAL_TABS = 32;

// The printer while it reads one stream. Positions count in 1/2160 inch,
// which every step of the commands it follows divides (1/360, 1/240, 1/216,
// 1/180 ... 1/60 inch), so pitches, feeds and dots add up without rounding.
struct EscpPrinter {
    PrintHead head = PrintHead::TwentyFourPin;
    // The sheet from the head's first column and line: the part a character
    // may take across, and the sheet's bottom edge. A page ends where the
    // paper does: at the page length, counted from one top of form to the
    // next.
    int printableWidth = 0;
    int sheetBottom = 0;
    int paperLength = 0;
    int pageLength = 0;

    // Settings, as the commands left them.
    int pitchWidth = 0;
    bool condensed = false;
    int lineSpacing = 0;
    bool bold = false;
    bool underline = false;
    Script script = Script::Normal;
    PrintQuality quality = PrintQuality::Draft;
    int leftMargin = 0;   // where a carriage return or a line feed puts the head
    int rightMargin = 0;  // ESC Q: text past it goes on the next line; 0 for none
    // Tab stops from the left margin; with none set by ESC D, one every
    // eight characters of the pitch in force.
    int tabs[HORIZONTAL_TABS] = {};
    int tabCount = 0;
    bool defaultTabs = true;
    // The ESC "*" modes of ESC K, L, Y and Z (ESC "?" changes them).
    std::uint8_t imageModes[4] = {};

    // The head.
    int column = 0;
    int line = 0;

    // The command being read.
    std::size_t offset = 0;         // bytes of the stream read so far
    std::size_t commandOffset = 0;  // where the command being read began
    ParseMode mode = ParseMode::Text;
    std::uint8_t command = 0;
    std::uint8_t parameters[8] = {};
    int parametersRead = 0;
    int parametersNeeded = 0;
    // Data to skip: the bytes of a command not drawn, the dots of a defined
    // character, or the decoded bytes of a run-length image still to come.
    int bytesLeft = 0;
    int literalLeft = 0;          // run-length image: bytes of the current literal run
    bool repeatByteNext = false;  // run-length image: the byte of a repeated run comes next
    int listLength = 0;           // tab list: values read, and the most it takes
    int listLimit = 0;
    int listPrevious = 0;
    bool listSetsTabs = false;    // the list is ESC D's, which sets the tab stops
    int charactersLeft = 0;       // defined characters still to come, this one included

    // The bit image being read: its bytes as they come, a column after
    // another, and how its dots lie.
    std::vector<std::uint8_t> imageBytes;
    int imageColumnBytes = 0;  // 1, 2 (ESC ^) or 3
    int imageRows = 0;
    int imageDotWidth = 0;     // the dot pitch across and down
    int imageDotHeight = 0;

    PrintedPage page;
    // The page's last band stays open while the bands that come continue
    // it: its dots wait as the bytes of its columns, each column at its dot
    // from the head's first column (`bandColumnBytes` a column, every other
    // byte 0), and become the band's rows once, when a band that does not
    // continue it comes or the page ends. Until then the band has no dots.
    bool bandOpen = false;
    std::vector<std::uint8_t> bandColumns;
    int bandColumnBytes = 0;
    bool pageUsed = false;    // a character or a dot was placed on the page since it began
    bool pageFromFeed = false;  // a feed past the page length began it, and nothing is on it yet
    // Every character on the page by its cell, character and attributes, as
    // an open-addressing table of a power of two slots (0 for an empty
    // one), grown when half full.
    std::vector<std::uint64_t> pageMarks;
    std::size_t pageLimit = 0;   // the most characters a page holds
    std::size_t imageLimit = 0;  // the most bytes of dots
    std::size_t imageBytesOnPage = 0;

    // The page that ended during the last call of feedPrinter, until the
    // next call.
    PrintedPage finishedPage;
    bool pageFinished = false;

    // The commands skipped since the caller last emptied the list, the
    // first of each kind; and every kind told in this stream.
    std::vector<SkippedCommand> skipped;
    std::unordered_set<std::string> kindsTold;
};

// Sets the printer as it is when switched on, at the top of a new page of
// the given paper.
void startPrinter(EscpPrinter& printer, PaperSize paper, PrintHead head = PrintHead::TwentyFourPin);

// Reads the bytes of the stream until a page ends or the bytes run out, and
// returns how many it read. A page that ended waits in
// `printer.finishedPage`, with `printer.pageFinished` set, until the next
// call; so the printer holds one page being printed and at most one
// finished, whatever the length of the stream.
[[nodiscard]] std::size_t feedPrinter(EscpPrinter& printer, std::string_view bytes);

// Reads all the bytes, handing each page that ends among them to `onPage`
// as it ends; `onPage` may take the page over (move from it). The page
// begun last waits for endOfStream.
void feedPages(EscpPrinter& printer, std::string_view bytes, const std::function<void(PrintedPage&)>& onPage);

// Ends the stream: the page begun after the last form feed is finished (into
// `printer.finishedPage`, and true returned) only if a character (a blank
// counts) or a dot was placed on it.
bool endOfStream(EscpPrinter& printer);

// The pages of a whole stream.
std::vector<PrintedPage> interpretStream(std::string_view bytes, PaperSize paper,
                                         PrintHead head = PrintHead::TwentyFourPin);
