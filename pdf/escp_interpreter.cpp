// The ESC/P reader: control codes, a table of the ESC commands with their
// parameter counts, bit images gathered into bands, and the data of the
// other variable-length commands skipped by their own counts, so that a
// command it cannot draw never shifts the rest.
#include "pdf/escp_interpreter.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

namespace {

constexpr int UNITS_PER_INCH = 2160;
constexpr double POINTS_PER_INCH = 72.0;

// Steps of the commands, in units.
constexpr int INCH_360 = UNITS_PER_INCH / 360;
constexpr int INCH_216 = UNITS_PER_INCH / 216;
constexpr int INCH_180 = UNITS_PER_INCH / 180;
constexpr int INCH_120 = UNITS_PER_INCH / 120;
constexpr int INCH_72 = UNITS_PER_INCH / 72;
constexpr int INCH_60 = UNITS_PER_INCH / 60;

constexpr int TEN_CPI = UNITS_PER_INCH / 10;
constexpr int TWELVE_CPI = UNITS_PER_INCH / 12;
constexpr int FIFTEEN_CPI = UNITS_PER_INCH / 15;
constexpr int CONDENSED_TEN_CPI = 21 * INCH_360;  // 17.14 cpi
constexpr int CONDENSED_TWELVE_CPI = UNITS_PER_INCH / 20;
constexpr int NARROWEST_CHARACTER = CONDENSED_TWELVE_CPI;
constexpr int DEFAULT_SPACING = UNITS_PER_INCH / 6;
constexpr int EIGHTH_INCH_SPACING = UNITS_PER_INCH / 8;
constexpr int SEVEN_72_SPACING = 7 * INCH_72;
constexpr int DEFAULT_PAGE_LENGTH = 11 * UNITS_PER_INCH;
// The shortest page ESC C may set: a feed never passes more than one.
constexpr int SHORTEST_PAGE = UNITS_PER_INCH;
constexpr int LONGEST_PAGE = 22 * UNITS_PER_INCH;
constexpr int DEFAULT_TAB_CHARACTERS = 8;

constexpr std::uint8_t ESC = 27;

// What an ESC command does once its parameter bytes are in.
enum class Action : std::uint8_t {
    Unknown,           // a command the printer does not have: its own byte alone, told
    Unsupported,       // a command not drawn, skipped with its parameters, told
    Skip,              // a command without effect on a PDF
    BoldOn,
    BoldOff,
    SelectScript,
    ScriptOff,
    SelectUnderline,
    SelectQuality,
    MasterSelect,
    Reset,
    TenCpi,
    TwelveCpi,
    FifteenCpi,
    Condensed,
    EighthInchSpacing,
    SixthInchSpacing,
    SevenSeventySecondSpacing,  // 9 pins only
    SpacingFine,       // n/180 inch (n/216 on 9 pins)
    SpacingCoarse,     // n/60 inch (n/72 on 9 pins)
    Spacing360,        // n/360 inch, 24 pins only
    FeedFine,          // feed n/180 inch once (n/216 on 9 pins)
    LeftMargin,        // n columns of the pitch in force
    RightMargin,
    AbsolutePosition,  // nL nH in 1/60 inch from the left margin
    RelativePosition,  // nL nH signed, in 1/180 inch (1/120 in draft and on 9 pins)
    BitImage,          // m nL nH, then 1 or 3 bytes a column by m
    ColumnImage,       // ESC K, L, Y, Z: nL nH, then a column by the mode they stand for
    NineDotImage,      // m nL nH, then 2 bytes a column
    ReassignImage,     // ESC ? n m
    RasterImage,       // c v h m nL nH, then m rows of (n + 7) / 8 bytes
    ExtendedCommand,   // x nL nH, then nL + 256 nH bytes
    SetTabs,           // values ended by NUL or by one not above the one before
    VerticalTabs,      // the same list, not drawn
    ChannelTabList,    // a channel, then a tab list
    PageLength,        // n, or NUL and n
    DefineCharacters,  // NUL n m, then each character's header and dots
    SelectUserCharacters,
};

struct EscCommand {
    std::uint8_t code;
    int parameters;  // the bytes read before the action is taken
    Action action;
};

// The ESC commands of 24-pin ESC/P 2 printers and those of 9-pin printers
// that a stream may carry. What differs between the heads is decided where
// the command is run.
constexpr EscCommand ESC_COMMANDS[] = {
    {14, 0, Action::Unsupported},  // SO: double width for one line
    {15, 0, Action::Condensed},
    {25, 1, Action::Skip},         // EM: sheet feeder
    {' ', 1, Action::Unsupported}, // character spacing
    {'!', 1, Action::MasterSelect},
    {'#', 0, Action::Unsupported}, // the eighth bit as it comes
    {'$', 2, Action::AbsolutePosition},
    {'%', 1, Action::SelectUserCharacters},
    {'&', 3, Action::DefineCharacters},
    {'(', 3, Action::ExtendedCommand},
    {'*', 3, Action::BitImage},
    {'+', 1, Action::Spacing360},
    {'-', 1, Action::SelectUnderline},
    {'.', 6, Action::RasterImage},
    {'/', 1, Action::Unsupported}, // vertical tab channel
    {'0', 0, Action::EighthInchSpacing},
    {'1', 0, Action::SevenSeventySecondSpacing},
    {'2', 0, Action::SixthInchSpacing},
    {'3', 1, Action::SpacingFine},
    {'4', 0, Action::Unsupported}, // italic
    {'5', 0, Action::Skip},        // italic off
    {'6', 0, Action::Skip},        // codes 128-159 print
    {'7', 0, Action::Skip},
    {'8', 0, Action::Skip},        // paper-out detector
    {'9', 0, Action::Skip},
    {':', 3, Action::Unsupported}, // copy the characters into the defined set
    {'<', 0, Action::Skip},        // one line in one direction
    {'=', 0, Action::Unsupported}, // the eighth bit 0
    {'>', 0, Action::Unsupported}, // the eighth bit 1
    {'?', 2, Action::ReassignImage},
    {'@', 0, Action::Reset},
    {'A', 1, Action::SpacingCoarse},
    {'B', 0, Action::VerticalTabs},
    {'C', 1, Action::PageLength},
    {'D', 0, Action::SetTabs},
    {'E', 0, Action::BoldOn},
    {'F', 0, Action::BoldOff},
    {'G', 0, Action::Skip},        // double strike
    {'H', 0, Action::Skip},
    {'I', 1, Action::Unsupported}, // control codes as characters
    {'J', 1, Action::FeedFine},
    {'K', 2, Action::ColumnImage},
    {'L', 2, Action::ColumnImage},
    {'M', 0, Action::TwelveCpi},
    {'N', 1, Action::Unsupported}, // skip over the perforation
    {'O', 0, Action::Skip},        // no skip over the perforation
    {'P', 0, Action::TenCpi},
    {'Q', 1, Action::RightMargin},
    {'R', 1, Action::Skip},        // national character set
    {'S', 1, Action::SelectScript},
    {'T', 0, Action::ScriptOff},
    {'U', 1, Action::Skip},        // printing in one direction
    {'W', 1, Action::Unsupported}, // double width
    {'X', 3, Action::Unsupported}, // font by pitch and point
    {'Y', 2, Action::ColumnImage},
    {'Z', 2, Action::ColumnImage},
    {'\\', 2, Action::RelativePosition},
    {'^', 3, Action::NineDotImage},
    {'a', 1, Action::Unsupported}, // justification
    {'b', 1, Action::ChannelTabList},
    {'c', 2, Action::Unsupported}, // horizontal motion index
    {'e', 2, Action::Unsupported}, // tab increments
    {'f', 2, Action::Unsupported}, // skip
    {'g', 0, Action::FifteenCpi},
    {'h', 1, Action::Unsupported}, // enlarged characters
    {'i', 1, Action::Skip},        // immediate print
    {'j', 1, Action::Unsupported}, // reverse feed
    {'k', 1, Action::Skip},        // typeface
    {'l', 1, Action::LeftMargin},
    {'m', 1, Action::Unsupported}, // the graphic characters of 128-159
    {'p', 1, Action::Unsupported}, // proportional spacing
    {'q', 1, Action::Unsupported}, // outline and shadow
    {'r', 1, Action::Unsupported}, // colour
    {'s', 1, Action::Skip},        // half speed
    {'t', 1, Action::Skip},        // character table
    {'w', 1, Action::Unsupported}, // double height
    {'x', 1, Action::SelectQuality},
};

using CommandTable = std::array<EscCommand, 256>;

CommandTable buildCommandTable() {
    CommandTable table{};
    for (int code = 0; code < 256; ++code) table[code] = {static_cast<std::uint8_t>(code), 0, Action::Unknown};
    for (const EscCommand& command : ESC_COMMANDS) table[command.code] = command;
    return table;
}

const CommandTable& commandTable() {
    static const CommandTable table = buildCommandTable();
    return table;
}

// The extended commands ESC "(" x that have no effect on a PDF; every other
// one is told.
constexpr std::string_view EXTENDED_WITHOUT_EFFECT = "iK";

// The highest number of values a vertical tab list takes.
constexpr int VERTICAL_TABS = 16;

// A switch parameter: 0 and 1, or the digits "0" and "1"; -1 for any other.
int switchValue(std::uint8_t n) {
    if (n == 0 || n == '0') return 0;
    if (n == 1 || n == '1') return 1;
    if (n == 2 || n == '2') return 2;  // double underline on printers that have it
    return -1;
}

int littleEndian(std::uint8_t low, std::uint8_t high) { return low + 256 * high; }

bool ninePins(const EscpPrinter& printer) { return printer.head == PrintHead::NinePin; }

// How the dots of one ESC "*" mode lie: the bytes of a column, the dots down
// and the dot pitch across and down. A mode the head lacks has no bytes.
struct ImageMode {
    int columnBytes = 0;
    int rows = 0;
    int dotWidth = 0;
    int dotHeight = 0;
};

// The dots per inch across of the 8-dot modes 0-7; 0 for one the head lacks.
constexpr int NINE_PIN_DENSITIES[8] = {60, 120, 120, 240, 80, 72, 90, 144};
constexpr int TWENTY_FOUR_PIN_EIGHT_DOT_DENSITIES[8] = {60, 120, 120, 240, 80, 0, 90, 0};

ImageMode imageMode(const EscpPrinter& printer, std::uint8_t mode) {
    if (ninePins(printer)) {
        if (mode >= 8) return {};
        return {1, 8, UNITS_PER_INCH / NINE_PIN_DENSITIES[mode], INCH_72};
    }
    if (mode < 8) {
        const int density = TWENTY_FOUR_PIN_EIGHT_DOT_DENSITIES[mode];
        if (density == 0) return {};
        return {1, 8, UNITS_PER_INCH / density, INCH_60};
    }
    switch (mode) {
    case 32: return {3, 24, UNITS_PER_INCH / 60, INCH_180};
    case 33: return {3, 24, UNITS_PER_INCH / 120, INCH_180};
    case 38: return {3, 24, UNITS_PER_INCH / 90, INCH_180};
    case 39: return {3, 24, UNITS_PER_INCH / 180, INCH_180};
    case 40: return {3, 24, UNITS_PER_INCH / 360, INCH_180};
    default: return {};
    }
}

// The bytes a column of an ESC "*" mode holds as the printers count them,
// drawn or not: 8-dot modes below 32, 24-dot modes from 32, 48-dot modes
// from 64.
int bitImageColumnBytes(std::uint8_t mode) {
    if (mode < 32) return 1;
    if (mode < 64) return 3;
    return 6;
}

// The names of the control codes, as a command's name shows them.
constexpr const char* CONTROL_NAMES[32] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",  "VT",  "FF", "CR", "SO", "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS", "GS", "RS", "US",
};

std::string byteName(std::uint8_t code) {
    if (code < 32) return CONTROL_NAMES[code];
    if (code == ' ') return "SP";
    if (code == 127) return "DEL";
    if (code > 127) return std::to_string(code);
    return std::string(1, static_cast<char>(code));
}

// Tells of a command skipped, the first time its kind comes in the stream.
void tell(EscpPrinter& printer, const std::string& command) {
    if (printer.kindsTold.insert(command).second) printer.skipped.push_back({printer.commandOffset, command});
}

void tellCommand(EscpPrinter& printer) { tell(printer, "ESC " + byteName(printer.command)); }

int characterWidth(const EscpPrinter& printer) {
    if (!printer.condensed) return printer.pitchWidth;
    if (printer.pitchWidth == TEN_CPI) return CONDENSED_TEN_CPI;
    if (printer.pitchWidth == TWELVE_CPI) return CONDENSED_TWELVE_CPI;
    return printer.pitchWidth;  // 15 cpi has no condensed form
}

// The right end of the line: the right margin, or the sheet's edge.
int lineEnd(const EscpPrinter& printer) {
    return printer.rightMargin > 0 ? std::min(printer.rightMargin, printer.printableWidth) : printer.printableWidth;
}

void resetSettings(EscpPrinter& printer) {
    printer.pitchWidth = TEN_CPI;
    printer.condensed = false;
    printer.lineSpacing = DEFAULT_SPACING;
    printer.bold = false;
    printer.underline = false;
    printer.script = Script::Normal;
    printer.quality = PrintQuality::Draft;
    printer.leftMargin = 0;
    printer.rightMargin = 0;
    printer.tabCount = 0;
    printer.defaultTabs = true;
    // ESC K, L, Y and Z.
    printer.imageModes[0] = 0;
    printer.imageModes[1] = 1;
    printer.imageModes[2] = 2;
    printer.imageModes[3] = 3;
    printer.pageLength = std::min(DEFAULT_PAGE_LENGTH, printer.paperLength);
}

constexpr std::size_t FIRST_MARK_SLOTS = 256;

// Empties the page's table of characters for the next page. A small table
// keeps its slots, so that a stream of short pages allocates nothing more;
// a large one is given back.
void forgetMarks(EscpPrinter& printer) {
    if (printer.pageMarks.size() > FIRST_MARK_SLOTS) {
        printer.pageMarks = std::vector<std::uint64_t>();
    } else {
        std::fill(printer.pageMarks.begin(), printer.pageMarks.end(), 0);
    }
}

// Empties the page for what comes next, keeping the room its lists took.
void clearPage(PrintedPage& page) {
    page.characters.clear();
    page.images.clear();
    page.charactersDropped = false;
    page.imagesDropped = false;
}

// Whether the dot of the row is set in the column's bytes.
bool dotOf(const std::uint8_t* column, int columnBytes, int row) {
    if (columnBytes == 2) {
        // ESC "^": the first byte holds dots 1-8, the high bit of the second
        // the ninth.
        return row < 8 ? (column[0] >> (7 - row) & 1) != 0 : (column[1] & 0x80) != 0;
    }
    return (column[row / 8] >> (7 - row % 8) & 1) != 0;
}

void setDot(ImageBand& band, int column, int row) {
    const std::size_t rowBytes = static_cast<std::size_t>(band.columns + 7) / 8;
    band.dots[static_cast<std::size_t>(row) * rowBytes + static_cast<std::size_t>(column / 8)] |=
        static_cast<std::uint8_t>(0x80 >> (column % 8));
}

// The band's first column in dots from the head's first column.
long firstDot(const ImageBand& band) { return std::lround(band.column / band.dotWidth); }

// Whether the next band prints on the same dots' rows as the last one, at
// the same pitch, over or right beside its columns, as a head's second pass
// over a line does: then the two are one band.
bool continues(const ImageBand& last, const ImageBand& next) {
    if (last.line != next.line || last.dotWidth != next.dotWidth || last.dotHeight != next.dotHeight ||
        last.rows != next.rows) {
        return false;
    }
    const long lastFirst = firstDot(last);
    const long nextFirst = firstDot(next);
    return nextFirst <= lastFirst + last.columns && lastFirst <= nextFirst + next.columns;
}

// The bytes of the band's dots, row by row.
std::size_t rowsSize(const ImageBand& band) {
    return static_cast<std::size_t>((band.columns + 7) / 8) * static_cast<std::size_t>(band.rows);
}

// Adds the columns of the image just read, `count` from `first` on, to the
// open band's columns from its dot `dot` on, over what they hold.
void addBandColumns(EscpPrinter& printer, long dot, int first, int count) {
    const std::size_t columnBytes = static_cast<std::size_t>(printer.bandColumnBytes);
    const std::size_t start = static_cast<std::size_t>(dot) * columnBytes;
    const std::size_t length = static_cast<std::size_t>(count) * columnBytes;
    if (printer.bandColumns.size() < start + length) printer.bandColumns.resize(start + length, 0);
    const std::uint8_t* from = &printer.imageBytes[static_cast<std::size_t>(first) * columnBytes];
    std::uint8_t* to = &printer.bandColumns[start];
    for (std::size_t i = 0; i < length; ++i) to[i] |= from[i];
}

// Gives the open band its rows of dots from its columns, and clears them.
void closeBand(EscpPrinter& printer) {
    if (!printer.bandOpen) return;
    printer.bandOpen = false;
    ImageBand& band = printer.page.images.back();
    const int columnBytes = printer.bandColumnBytes;
    std::uint8_t* columns = &printer.bandColumns[static_cast<std::size_t>(firstDot(band)) * columnBytes];
    band.dots.assign(rowsSize(band), 0);
    for (int c = 0; c < band.columns; ++c) {
        for (int row = 0; row < band.rows; ++row) {
            if (dotOf(columns + c * columnBytes, columnBytes, row)) setDot(band, c, row);
        }
    }
    std::fill_n(columns, static_cast<std::size_t>(band.columns) * columnBytes, 0);
}

// Hands the page over as the finished one, its last band given its rows;
// the head stays where it is.
void finishPage(EscpPrinter& printer) {
    closeBand(printer);
    std::swap(printer.page, printer.finishedPage);
    clearPage(printer.page);
    printer.pageFinished = true;
    forgetMarks(printer);
    printer.pageUsed = false;
    printer.pageFromFeed = false;
    printer.imageBytesOnPage = 0;
}

// Moves the paper on. A feed that reaches the page length goes on by the
// rest on the next page, as continuous paper does; one that stops short of
// it stays on this page, even below the sheet's printable part.
void feedPaper(EscpPrinter& printer, int units) {
    printer.line += units;
    if (printer.line < printer.pageLength) return;
    printer.line -= printer.pageLength;
    printer.line = std::min(printer.line, printer.pageLength - 1);
    finishPage(printer);
    printer.pageFromFeed = true;
}

void lineFeed(EscpPrinter& printer) {
    feedPaper(printer, printer.lineSpacing);
    printer.column = printer.leftMargin;
}

// A form feed goes to the top of the next page; right after a feed that
// began this page, with nothing on it yet, it stays at this page's top.
void formFeed(EscpPrinter& printer) {
    if (printer.pageFromFeed && !printer.pageUsed) {
        printer.pageFromFeed = false;
    } else {
        finishPage(printer);
    }
    printer.line = 0;
    printer.column = printer.leftMargin;
}

// Sets the left margin, unless it would leave no column to print in.
void setLeftMargin(EscpPrinter& printer, int columns) {
    const int margin = columns * characterWidth(printer);
    if (margin + characterWidth(printer) <= lineEnd(printer)) printer.leftMargin = margin;
}

// Sets the right margin, unless it would leave no column to print in.
void setRightMargin(EscpPrinter& printer, int columns) {
    const int margin = columns * characterWidth(printer);
    if (margin >= printer.leftMargin + characterWidth(printer)) printer.rightMargin = margin;
}

// Moves the head across to a place on the line, if it lies between the
// margins.
void moveHeadTo(EscpPrinter& printer, long column) {
    if (column >= printer.leftMargin && column < lineEnd(printer)) printer.column = static_cast<int>(column);
}

// The next tab stop right of the head, from the left margin; -1 for none.
int nextTab(const EscpPrinter& printer) {
    const int from = printer.column - printer.leftMargin;
    if (printer.defaultTabs) {
        const int step = DEFAULT_TAB_CHARACTERS * characterWidth(printer);
        return (from / step + 1) * step;
    }
    for (int i = 0; i < printer.tabCount; ++i) {
        if (printer.tabs[i] > from) return printer.tabs[i];
    }
    return -1;
}

void horizontalTab(EscpPrinter& printer) {
    const int tab = nextTab(printer);
    if (tab >= 0) moveHeadTo(printer, static_cast<long>(printer.leftMargin) + tab);
}

void backspace(EscpPrinter& printer) {
    printer.column = std::max(printer.leftMargin, printer.column - characterWidth(printer));
}

// A character on the page as one number: its cell (place, width and line
// spacing), its code and its attributes, in fields wide enough for every
// value a sheet and the commands allow (a width is a whole 1/360 inch, a
// line spacing at most 255/60 inch). Two characters with one number look
// the same on paper.
std::uint64_t markOf(const EscpPrinter& printer, int width, std::uint8_t code) {
    assert(width % INCH_360 == 0 && width / INCH_360 < 64);
    assert(printer.lineSpacing >= 0 && printer.lineSpacing <= 0x3FFF);
    std::uint64_t mark = static_cast<std::uint64_t>(printer.column & 0x7FFF);
    mark = mark << 16 | static_cast<std::uint16_t>(printer.line);
    mark = mark << 6 | static_cast<std::uint64_t>(width / INCH_360);
    mark = mark << 14 | static_cast<std::uint64_t>(printer.lineSpacing);
    mark = mark << 8 | code;
    mark = mark << 2 | static_cast<std::uint64_t>(printer.script);
    mark = mark << 1 | static_cast<std::uint64_t>(printer.quality);
    mark = mark << 1 | (printer.bold ? 1u : 0u);
    return mark << 1 | (printer.underline ? 1u : 0u);
}

// The slot of the mark in the page's table: where it stands, or the empty
// slot where it would go.
std::uint64_t& markSlot(std::vector<std::uint64_t>& slots, std::uint64_t mark) {
    const std::size_t mask = slots.size() - 1;
    // Every bit of the mark reaches the low bits of its hash.
    std::uint64_t hash = (mark ^ (mark >> 33)) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    std::size_t at = static_cast<std::size_t>(hash) & mask;
    while (slots[at] != 0 && slots[at] != mark) at = (at + 1) & mask;
    return slots[at];
}

// Doubles the table and puts every mark in its new slot.
void growMarks(EscpPrinter& printer) {
    std::vector<std::uint64_t> grown(std::max(FIRST_MARK_SLOTS, 2 * printer.pageMarks.size()), 0);
    for (const std::uint64_t mark : printer.pageMarks) {
        if (mark != 0) markSlot(grown, mark) = mark;
    }
    printer.pageMarks = std::move(grown);
}

constexpr double inches(int units) { return static_cast<double>(units) / UNITS_PER_INCH; }

// Puts the character on the page, unless the same one already stands there
// with the same attributes; on a full page it is dropped.
void addToPage(EscpPrinter& printer, int width, std::uint8_t code) {
    const std::uint64_t mark = markOf(printer, width, code);  // never 0: a width is never 0
    if (2 * (printer.page.characters.size() + 1) > printer.pageMarks.size()) growMarks(printer);
    std::uint64_t& slot = markSlot(printer.pageMarks, mark);
    if (slot == mark) return;
    if (printer.page.characters.size() >= printer.pageLimit) {
        printer.page.charactersDropped = true;
        return;
    }
    slot = mark;
    printer.page.characters.push_back({
        inches(printer.column),
        inches(printer.line),
        inches(width),
        inches(printer.lineSpacing),
        code,
        printer.bold,
        printer.underline,
        printer.script,
        printer.quality,
    });
}

// Places one character. One that would cross the right margin goes on the
// next line first; one that would cross the right edge of the sheet is cut,
// not wrapped, and the head moves on all the same; one below the sheet's
// bottom edge is not seen.
void placeCharacter(EscpPrinter& printer, std::uint8_t code) {
    const int width = characterWidth(printer);
    if (printer.rightMargin > 0 && printer.column + width > printer.rightMargin && printer.column > printer.leftMargin) {
        lineFeed(printer);
    }
    if (printer.column + width <= printer.printableWidth && printer.line < printer.sheetBottom) {
        addToPage(printer, width, code);
        printer.pageUsed = true;
        printer.pageFromFeed = false;
    }
    if (printer.column <= printer.printableWidth) printer.column += width;
}

void readControlCode(EscpPrinter& printer, std::uint8_t code) {
    switch (code) {
    case 8: backspace(printer); break;
    case 9: horizontalTab(printer); break;
    case 10: lineFeed(printer); break;
    case 11: lineFeed(printer); break;  // VT: no vertical tabs are set
    case 12: formFeed(printer); break;
    case 13: printer.column = printer.leftMargin; break;
    case 14:
        printer.commandOffset = printer.offset;
        tell(printer, "SO");
        break;
    case 15: printer.condensed = true; break;
    case 18: printer.condensed = false; break;
    case ESC:
        printer.commandOffset = printer.offset;
        printer.mode = ParseMode::Escape;
        break;
    default: break;  // BEL, DC4, CAN and the rest take no room on the paper
    }
}

void skipBytes(EscpPrinter& printer, long count) {
    printer.bytesLeft = static_cast<int>(count);
    printer.mode = count > 0 ? ParseMode::SkipData : ParseMode::Text;
}

void startTabList(EscpPrinter& printer, int limit, bool setsTabs) {
    printer.mode = ParseMode::TabList;
    printer.listLength = 0;
    printer.listLimit = limit;
    printer.listPrevious = 0;
    printer.listSetsTabs = setsTabs;
    if (setsTabs) {
        printer.tabCount = 0;
        printer.defaultTabs = false;
    }
}

void startRunLength(EscpPrinter& printer, int decodedBytes) {
    printer.bytesLeft = decodedBytes;
    printer.literalLeft = 0;
    printer.repeatByteNext = false;
    printer.mode = decodedBytes > 0 ? ParseMode::RunLength : ParseMode::Text;
}

// Starts reading the columns of a bit image in a mode the head has.
void startImage(EscpPrinter& printer, const ImageMode& mode, int columns) {
    assert(mode.columnBytes > 0);
    printer.imageColumnBytes = mode.columnBytes;
    printer.imageRows = mode.rows;
    printer.imageDotWidth = mode.dotWidth;
    printer.imageDotHeight = mode.dotHeight;
    printer.imageBytes.clear();
    printer.bytesLeft = mode.columnBytes * columns;
    printer.mode = ParseMode::ImageData;
    // An image of no columns still ends here.
    if (columns == 0) printer.mode = ParseMode::Text;
}

// What the allocator takes for a band's dots beyond the dots themselves.
constexpr std::size_t BAND_ALLOCATION_COST = 32;

// Puts the image just read on the page as a band: the columns between its
// first and last dot, cut at the sheet's edge and the right margin. The
// head moves on by all its columns, unless it already stands past the
// sheet's edge.
void finishImage(EscpPrinter& printer) {
    const int columnBytes = printer.imageColumnBytes;
    const int count = static_cast<int>(printer.imageBytes.size()) / columnBytes;
    const int room = (lineEnd(printer) - printer.column) / printer.imageDotWidth;
    const int shown = std::clamp(room, 0, count);
    const auto blank = [&](int c) {
        for (int b = 0; b < columnBytes; ++b) {
            if (printer.imageBytes[static_cast<std::size_t>(c * columnBytes + b)] != 0) return false;
        }
        return true;
    };
    int first = 0;
    while (first < shown && blank(first)) ++first;
    int last = shown - 1;
    while (last >= first && blank(last)) --last;
    const int column = printer.column;
    // As after a character, the head stops moving once past the sheet's edge.
    if (printer.column <= printer.printableWidth) printer.column += count * printer.imageDotWidth;
    if (first > last || printer.line >= printer.sheetBottom) return;
    ImageBand band;
    band.column = inches(column + first * printer.imageDotWidth);
    band.line = inches(printer.line);
    band.dotWidth = inches(printer.imageDotWidth);
    band.dotHeight = inches(printer.imageDotHeight);
    band.columns = last - first + 1;
    band.rows = printer.imageRows;
    printer.pageUsed = true;
    printer.pageFromFeed = false;
    // A band costs its record and its allocation too, so that a stream of
    // one-dot images stays within the bound as well.
    const std::size_t cost = rowsSize(band) + sizeof(ImageBand) + BAND_ALLOCATION_COST;
    if (printer.imageBytesOnPage + cost > printer.imageLimit) {
        printer.page.imagesDropped = true;
        return;
    }
    std::vector<ImageBand>& images = printer.page.images;
    if (printer.bandOpen && continues(images.back(), band)) {
        // The open band covers the new one's columns as well.
        ImageBand& open = images.back();
        const std::size_t before = rowsSize(open);
        const long start = std::min(firstDot(open), firstDot(band));
        const long end = std::max(firstDot(open) + open.columns, firstDot(band) + band.columns);
        open.column = std::min(open.column, band.column);
        open.columns = static_cast<int>(end - start);
        addBandColumns(printer, firstDot(band), first, band.columns);
        printer.imageBytesOnPage += rowsSize(open) - before;
        return;
    }
    if (images.size() >= IMAGE_BANDS_PER_PAGE) {
        printer.page.imagesDropped = true;
        return;
    }
    closeBand(printer);
    printer.imageBytesOnPage += cost;
    images.push_back(std::move(band));
    printer.bandOpen = true;
    printer.bandColumnBytes = columnBytes;
    addBandColumns(printer, firstDot(images.back()), first, images.back().columns);
}

void readImageByte(EscpPrinter& printer, std::uint8_t byte) {
    printer.imageBytes.push_back(byte);
    if (--printer.bytesLeft > 0) return;
    printer.mode = ParseMode::Text;
    finishImage(printer);
}

// The line spacing or feed of n steps of the head's fine or coarse unit.
int fineSteps(const EscpPrinter& printer, int n) { return n * (ninePins(printer) ? INCH_216 : INCH_180); }
int coarseSteps(const EscpPrinter& printer, int n) { return n * (ninePins(printer) ? INCH_72 : INCH_60); }

// ESC "C" n sets the page length in lines, ESC "C" NUL n in inches; never
// longer than the paper.
void setPageLength(EscpPrinter& printer, int length) {
    if (length < SHORTEST_PAGE || length > LONGEST_PAGE) return;
    printer.pageLength = std::min(length, printer.paperLength);
    if (printer.line >= printer.pageLength) printer.line = printer.pageLength - 1;
}

void masterSelect(EscpPrinter& printer, std::uint8_t n) {
    printer.pitchWidth = n & 1 ? TWELVE_CPI : TEN_CPI;
    printer.condensed = (n & 4) != 0;
    printer.bold = (n & 8) != 0;
    printer.underline = (n & 0x80) != 0;
}

// Where the mode of ESC K, L, Y or Z stands in `imageModes`; -1 for any
// other command.
int imageModeSlot(std::uint8_t command) {
    constexpr std::string_view letters = "KLYZ";
    const std::size_t at = letters.find(static_cast<char>(command));
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// ESC "?" n m: ESC n (K, L, Y or Z) draws in mode m from now on.
void reassignImage(EscpPrinter& printer, std::uint8_t command, std::uint8_t mode) {
    const int slot = imageModeSlot(command);
    if (slot >= 0) printer.imageModes[slot] = mode;
}

// The ESC "*" mode that ESC K, L, Y or Z stands for.
std::uint8_t columnImageMode(const EscpPrinter& printer, std::uint8_t command) {
    const int slot = imageModeSlot(command);
    assert(slot >= 0);
    return printer.imageModes[slot];
}

// Takes the command's action once its parameter bytes are in.
void runCommand(EscpPrinter& printer) {
    const EscCommand& command = commandTable()[printer.command];
    const std::uint8_t* p = printer.parameters;
    const bool nine = ninePins(printer);
    printer.mode = ParseMode::Text;
    switch (command.action) {
    case Action::Unknown:
    case Action::Unsupported: tellCommand(printer); break;
    case Action::Skip: break;
    case Action::BoldOn: printer.bold = true; break;
    case Action::BoldOff: printer.bold = false; break;
    case Action::SelectScript:
        if (switchValue(p[0]) == 0) printer.script = Script::Superscript;
        if (switchValue(p[0]) == 1) printer.script = Script::Subscript;
        break;
    case Action::ScriptOff: printer.script = Script::Normal; break;
    case Action::SelectUnderline:
        if (switchValue(p[0]) >= 0) printer.underline = switchValue(p[0]) != 0;
        break;
    case Action::SelectQuality:
        if (switchValue(p[0]) == 0) printer.quality = PrintQuality::Draft;
        if (switchValue(p[0]) == 1) printer.quality = PrintQuality::Letter;
        break;
    case Action::MasterSelect: masterSelect(printer, p[0]); break;
    case Action::Reset: resetSettings(printer); break;
    case Action::TenCpi: printer.pitchWidth = TEN_CPI; break;
    case Action::TwelveCpi: printer.pitchWidth = TWELVE_CPI; break;
    case Action::FifteenCpi:
        if (nine) {
            tellCommand(printer);
        } else {
            printer.pitchWidth = FIFTEEN_CPI;
        }
        break;
    case Action::Condensed: printer.condensed = true; break;
    case Action::EighthInchSpacing: printer.lineSpacing = EIGHTH_INCH_SPACING; break;
    case Action::SixthInchSpacing: printer.lineSpacing = DEFAULT_SPACING; break;
    case Action::SevenSeventySecondSpacing:
        if (nine) {
            printer.lineSpacing = SEVEN_72_SPACING;
        } else {
            tellCommand(printer);
        }
        break;
    case Action::SpacingFine: printer.lineSpacing = fineSteps(printer, p[0]); break;
    case Action::SpacingCoarse: printer.lineSpacing = coarseSteps(printer, p[0]); break;
    case Action::Spacing360:
        if (nine) {
            tellCommand(printer);
        } else {
            printer.lineSpacing = p[0] * INCH_360;
        }
        break;
    case Action::FeedFine: feedPaper(printer, fineSteps(printer, p[0])); break;
    case Action::LeftMargin: setLeftMargin(printer, p[0]); break;
    case Action::RightMargin: setRightMargin(printer, p[0]); break;
    case Action::AbsolutePosition:
        moveHeadTo(printer, printer.leftMargin + static_cast<long>(littleEndian(p[0], p[1])) * INCH_60);
        break;
    case Action::RelativePosition: {
        const int steps = static_cast<std::int16_t>(littleEndian(p[0], p[1]));
        const int unit = nine || printer.quality == PrintQuality::Draft ? INCH_120 : INCH_180;
        moveHeadTo(printer, printer.column + static_cast<long>(steps) * unit);
        break;
    }
    case Action::BitImage: {
        // A mode the head lacks is told and its columns skipped.
        const ImageMode mode = imageMode(printer, p[0]);
        const int columns = littleEndian(p[1], p[2]);
        if (mode.columnBytes > 0) {
            startImage(printer, mode, columns);
        } else {
            tell(printer, "ESC * " + std::to_string(p[0]));
            skipBytes(printer, static_cast<long>(bitImageColumnBytes(p[0])) * columns);
        }
        break;
    }
    case Action::ColumnImage: {
        const std::uint8_t modeNumber = columnImageMode(printer, printer.command);
        const ImageMode mode = imageMode(printer, modeNumber);
        const int columns = littleEndian(p[0], p[1]);
        if (mode.columnBytes > 0) {
            startImage(printer, mode, columns);
        } else {
            tell(printer, "ESC " + byteName(printer.command) + " in mode " + std::to_string(modeNumber));
            skipBytes(printer, static_cast<long>(bitImageColumnBytes(modeNumber)) * columns);
        }
        break;
    }
    case Action::NineDotImage: {
        const int columns = littleEndian(p[1], p[2]);
        if (nine && p[0] <= 1) {
            startImage(printer, {2, 9, p[0] == 0 ? UNITS_PER_INCH / 60 : UNITS_PER_INCH / 120, INCH_72}, columns);
        } else {
            tellCommand(printer);
            skipBytes(printer, 2L * columns);
        }
        break;
    }
    case Action::ReassignImage: reassignImage(printer, p[0], p[1]); break;
    case Action::RasterImage: {
        tellCommand(printer);
        const int bytes = p[3] * ((littleEndian(p[4], p[5]) + 7) / 8);
        if (p[0] == 1) {
            startRunLength(printer, bytes);
        } else {
            skipBytes(printer, bytes);
        }
        break;
    }
    case Action::ExtendedCommand:
        if (EXTENDED_WITHOUT_EFFECT.find(static_cast<char>(p[0])) == std::string_view::npos) {
            tell(printer, "ESC ( " + byteName(p[0]));
        }
        skipBytes(printer, littleEndian(p[1], p[2]));
        break;
    case Action::SetTabs: startTabList(printer, HORIZONTAL_TABS, true); break;
    case Action::VerticalTabs:
        tellCommand(printer);
        startTabList(printer, VERTICAL_TABS, false);
        break;
    case Action::ChannelTabList:
        tellCommand(printer);
        startTabList(printer, VERTICAL_TABS, false);
        break;
    case Action::PageLength:
        if (printer.parametersNeeded == 1 && p[0] == 0) {
            // ESC "C" NUL n: the length in inches follows.
            printer.mode = ParseMode::Parameters;
            printer.parametersNeeded = 2;
        } else if (printer.parametersNeeded == 2) {
            setPageLength(printer, p[1] * UNITS_PER_INCH);
        } else {
            setPageLength(printer, p[0] * printer.lineSpacing);
        }
        break;
    case Action::DefineCharacters:
        tellCommand(printer);
        printer.charactersLeft = p[2] >= p[1] ? p[2] - p[1] + 1 : 0;
        if (printer.charactersLeft > 0) {
            printer.mode = ParseMode::DefinedCharacters;
            printer.parametersRead = 0;
            printer.bytesLeft = 0;
        }
        break;
    case Action::SelectUserCharacters:
        if (switchValue(p[0]) != 0) tellCommand(printer);
        break;
    }
}

void readEscapeCode(EscpPrinter& printer, std::uint8_t code) {
    printer.command = code;
    printer.parametersRead = 0;
    printer.parametersNeeded = commandTable()[code].parameters;
    printer.mode = ParseMode::Parameters;
    if (printer.parametersNeeded == 0) runCommand(printer);
}

void readParameter(EscpPrinter& printer, std::uint8_t byte) {
    printer.parameters[printer.parametersRead++] = byte;
    if (printer.parametersRead == printer.parametersNeeded) runCommand(printer);
}

// One value of a tab list; ESC D's values set the tab stops in columns of
// the pitch in force.
void readTabValue(EscpPrinter& printer, std::uint8_t value) {
    const bool ends = value == 0 || (printer.listLength > 0 && value <= printer.listPrevious);
    if (!ends && printer.listSetsTabs) printer.tabs[printer.tabCount++] = value * characterWidth(printer);
    printer.listPrevious = value;
    ++printer.listLength;
    if (ends || printer.listLength == printer.listLimit) printer.mode = ParseMode::Text;
}

// One byte of a run-length image: a counter below 128 is followed by that
// many bytes plus one; a higher counter by one byte repeated 257 - counter
// times.
void readRunLength(EscpPrinter& printer, std::uint8_t byte) {
    if (printer.literalLeft > 0) {
        --printer.literalLeft;
    } else if (printer.repeatByteNext) {
        printer.repeatByteNext = false;
    } else if (byte < 128) {
        printer.literalLeft = byte + 1;
        printer.bytesLeft -= byte + 1;
    } else {
        printer.repeatByteNext = true;
        printer.bytesLeft -= 257 - byte;
    }
    if (printer.bytesLeft <= 0 && printer.literalLeft == 0 && !printer.repeatByteNext) printer.mode = ParseMode::Text;
}

void nextDefinedCharacter(EscpPrinter& printer) {
    printer.parametersRead = 0;
    if (--printer.charactersLeft == 0) printer.mode = ParseMode::Text;
}

// Each defined character: on 24 pins its header a0 a1 a2, then 3 a1 bytes
// of dots; on 9 pins a0 and 11 bytes of dots.
void readDefinedCharacter(EscpPrinter& printer, std::uint8_t byte) {
    if (printer.bytesLeft > 0) {
        if (--printer.bytesLeft == 0) nextDefinedCharacter(printer);
        return;
    }
    printer.parameters[printer.parametersRead++] = byte;
    if (ninePins(printer)) {
        printer.bytesLeft = 11;
        return;
    }
    if (printer.parametersRead < 3) return;
    printer.bytesLeft = 3 * printer.parameters[1];
    if (printer.bytesLeft == 0) nextDefinedCharacter(printer);
}

void skipDataByte(EscpPrinter& printer) {
    if (--printer.bytesLeft == 0) printer.mode = ParseMode::Text;
}

void readByte(EscpPrinter& printer, std::uint8_t byte) {
    switch (printer.mode) {
    case ParseMode::Text:
        if (byte >= 32) {
            placeCharacter(printer, byte);
        } else {
            readControlCode(printer, byte);
        }
        break;
    case ParseMode::Escape: readEscapeCode(printer, byte); break;
    case ParseMode::Parameters: readParameter(printer, byte); break;
    case ParseMode::SkipData: skipDataByte(printer); break;
    case ParseMode::ImageData: readImageByte(printer, byte); break;
    case ParseMode::TabList: readTabValue(printer, byte); break;
    case ParseMode::RunLength: readRunLength(printer, byte); break;
    case ParseMode::DefinedCharacters: readDefinedCharacter(printer, byte); break;
    }
    ++printer.offset;
}

// A length of the sheet in whole units.
int sheetUnits(double points) { return static_cast<int>(std::floor(points / POINTS_PER_INCH * UNITS_PER_INCH + 1e-6)); }

}  // namespace

double headLeftInches(PaperSize paper) {
    const double width = paper.width / 72;
    if (width >= FORM_WIDTH_INCHES + 2 * HEAD_LEFT_INCHES) return HEAD_LEFT_INCHES;
    return std::max(0.0, (width - FORM_WIDTH_INCHES) / 2);
}

void startPrinter(EscpPrinter& printer, PaperSize paper, PrintHead head) {
    printer = EscpPrinter{};
    printer.head = head;
    printer.printableWidth = sheetUnits(paper.width) - static_cast<int>(headLeftInches(paper) * UNITS_PER_INCH);
    printer.paperLength = sheetUnits(paper.height);
    printer.sheetBottom = printer.paperLength - static_cast<int>(HEAD_TOP_INCHES * UNITS_PER_INCH);
    const int cells = (printer.printableWidth / NARROWEST_CHARACTER) * (printer.sheetBottom / EIGHTH_INCH_SPACING);
    printer.pageLimit = static_cast<std::size_t>(CHARACTERS_PER_CELL * cells);
    const std::size_t finest = static_cast<std::size_t>(printer.printableWidth / INCH_360) *
                               static_cast<std::size_t>(printer.sheetBottom / INCH_216);
    printer.imageLimit = IMAGE_PASSES_PER_PAGE * finest / 8;
    resetSettings(printer);
}

std::size_t feedPrinter(EscpPrinter& printer, std::string_view bytes) {
    printer.pageFinished = false;
    std::size_t read = 0;
    while (read < bytes.size() && !printer.pageFinished) readByte(printer, static_cast<std::uint8_t>(bytes[read++]));
    return read;
}

void feedPages(EscpPrinter& printer, std::string_view bytes, const std::function<void(PrintedPage&)>& onPage) {
    while (!bytes.empty()) {
        bytes.remove_prefix(feedPrinter(printer, bytes));
        if (printer.pageFinished) onPage(printer.finishedPage);
    }
}

bool endOfStream(EscpPrinter& printer) {
    printer.pageFinished = false;
    const bool last = printer.pageUsed;
    if (last) finishPage(printer);
    clearPage(printer.page);
    forgetMarks(printer);
    printer.imageBytes = std::vector<std::uint8_t>();
    printer.bandColumns = std::vector<std::uint8_t>();
    printer.mode = ParseMode::Text;
    return last;
}

std::vector<PrintedPage> interpretStream(std::string_view bytes, PaperSize paper, PrintHead head) {
    EscpPrinter printer;
    startPrinter(printer, paper, head);
    std::vector<PrintedPage> pages;
    // Moving a finished page out is safe: the printer clears it before it
    // holds a page again.
    feedPages(printer, bytes, [&](PrintedPage& page) { pages.push_back(std::move(page)); });
    if (endOfStream(printer)) pages.push_back(std::move(printer.finishedPage));
    return pages;
}
