// The ESC/P reader: control codes, a table of the ESC commands with their
// parameter counts, and the data of the variable-length commands skipped by
// their own counts, so that an unknown command never shifts the rest.
#include "pdf/escp_interpreter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int UNITS_PER_INCH = 360;
constexpr int UNITS_PER_POINT = UNITS_PER_INCH / 72;

constexpr int TEN_CPI = 36;             // 1/10 inch
constexpr int TWELVE_CPI = 30;          // 1/12 inch
constexpr int DEFAULT_SPACING = 60;     // 1/6 inch
constexpr int EIGHTH_INCH_SPACING = 45; // 1/8 inch
constexpr int NARROWEST_CHARACTER = 18;  // condensed 12 cpi: 20 cpi

constexpr std::uint8_t ESC = 27;

// What an ESC command does once its parameter bytes are in.
enum class Action : std::uint8_t {
    Ignore,            // an unknown command: the command byte alone
    Skip,              // a known command without effect on the page
    BoldOn,
    BoldOff,
    SelectScript,
    ScriptOff,
    SelectUnderline,
    SelectQuality,
    Reset,
    TenCpi,
    TwelveCpi,
    Condensed,
    EighthInchSpacing,
    SixthInchSpacing,
    Spacing180,        // n/180 inch
    Spacing60,         // n/60 inch
    Spacing360,        // n/360 inch
    Feed180,           // feed n/180 inch once
    LeftMargin,        // n columns of the pitch in force
    BitImage,          // m nL nH, then 1, 3 or 6 bytes a column by m
    ColumnImage,       // nL nH, then 1 byte a column
    NineDotImage,      // m nL nH, then 2 bytes a column
    RasterImage,       // c v h m nL nH, then m rows of (n + 7) / 8 bytes
    ExtendedCommand,   // x nL nH, then nL + 256 nH bytes
    TabList,           // values ended by NUL or by one not above the one before
    ChannelTabList,    // a channel, then a tab list
    PageLength,        // n, or NUL and n
    DefineCharacters,  // NUL n m, then a0 a1 a2 and 3 a1 bytes for each character
};

struct EscCommand {
    std::uint8_t code;
    int parameters;  // the bytes read before the action is taken
    Action action;
};

// The ESC commands of 24-pin ESC/P 2 printers, with those of 9-pin printers
// that a stream may still carry.
constexpr EscCommand ESC_COMMANDS[] = {
    {14, 0, Action::Skip},   // SO: double width for one line
    {15, 0, Action::Condensed},
    {25, 1, Action::Skip},   // EM: sheet feeder
    {' ', 1, Action::Skip},  // character spacing
    {'!', 1, Action::Skip},  // master select
    {'#', 0, Action::Skip},
    {'$', 2, Action::Skip},  // absolute horizontal position
    {'%', 1, Action::Skip},
    {'&', 3, Action::DefineCharacters},
    {'(', 3, Action::ExtendedCommand},
    {'*', 3, Action::BitImage},
    {'+', 1, Action::Spacing360},
    {'-', 1, Action::SelectUnderline},
    {'.', 6, Action::RasterImage},
    {'/', 1, Action::Skip},
    {'0', 0, Action::EighthInchSpacing},
    {'1', 0, Action::Skip},
    {'2', 0, Action::SixthInchSpacing},
    {'3', 1, Action::Spacing180},
    {'4', 0, Action::Skip},
    {'5', 0, Action::Skip},
    {'6', 0, Action::Skip},
    {'7', 0, Action::Skip},
    {'8', 0, Action::Skip},
    {'9', 0, Action::Skip},
    {':', 3, Action::Skip},
    {'<', 0, Action::Skip},
    {'=', 0, Action::Skip},
    {'>', 0, Action::Skip},
    {'?', 2, Action::Skip},
    {'@', 0, Action::Reset},
    {'A', 1, Action::Spacing60},
    {'B', 0, Action::TabList},
    {'C', 1, Action::PageLength},
    {'D', 0, Action::TabList},
    {'E', 0, Action::BoldOn},
    {'F', 0, Action::BoldOff},
    {'G', 0, Action::Skip},
    {'H', 0, Action::Skip},
    {'I', 1, Action::Skip},
    {'J', 1, Action::Feed180},
    {'K', 2, Action::ColumnImage},
    {'L', 2, Action::ColumnImage},
    {'M', 0, Action::TwelveCpi},
    {'N', 1, Action::Skip},
    {'O', 0, Action::Skip},
    {'P', 0, Action::TenCpi},
    {'Q', 1, Action::Skip},
    {'R', 1, Action::Skip},
    {'S', 1, Action::SelectScript},
    {'T', 0, Action::ScriptOff},
    {'U', 1, Action::Skip},
    {'W', 1, Action::Skip},
    {'X', 3, Action::Skip},
    {'Y', 2, Action::ColumnImage},
    {'Z', 2, Action::ColumnImage},
    {'\\', 2, Action::Skip},  // relative horizontal position
    {'^', 3, Action::NineDotImage},
    {'a', 1, Action::Skip},
    {'b', 1, Action::ChannelTabList},
    {'c', 2, Action::Skip},
    {'e', 2, Action::Skip},
    {'f', 2, Action::Skip},
    {'g', 0, Action::Skip},
    {'h', 1, Action::Skip},
    {'i', 1, Action::Skip},
    {'j', 1, Action::Skip},
    {'k', 1, Action::Skip},
    {'l', 1, Action::LeftMargin},
    {'m', 1, Action::Skip},
    {'p', 1, Action::Skip},
    {'q', 1, Action::Skip},
    {'r', 1, Action::Skip},
    {'s', 1, Action::Skip},
    {'t', 1, Action::Skip},
    {'w', 1, Action::Skip},
    {'x', 1, Action::SelectQuality},
};

using CommandTable = std::array<EscCommand, 256>;

CommandTable buildCommandTable() {
    CommandTable table{};
    for (int code = 0; code < 256; ++code) table[code] = {static_cast<std::uint8_t>(code), 0, Action::Ignore};
    for (const EscCommand& command : ESC_COMMANDS) table[command.code] = command;
    return table;
}

const CommandTable& commandTable() {
    static const CommandTable table = buildCommandTable();
    return table;
}

// The highest number of values each tab list takes.
constexpr int HORIZONTAL_TABS = 32;
constexpr int VERTICAL_TABS = 16;

// A switch parameter: 0 and 1, or the digits "0" and "1"; -1 for any other.
int switchValue(std::uint8_t n) {
    if (n == 0 || n == '0') return 0;
    if (n == 1 || n == '1') return 1;
    if (n == 2 || n == '2') return 2;  // double underline on printers that have it
    return -1;
}

int littleEndian(std::uint8_t low, std::uint8_t high) { return low + 256 * high; }

// The bytes a column of ESC "*" holds: 8-dot modes below 32, 24-dot modes
// from 32, 48-dot modes from 64.
int bitImageColumnBytes(std::uint8_t mode) {
    if (mode < 32) return 1;
    if (mode < 64) return 3;
    return 6;
}

int characterWidth(const EscpPrinter& printer) {
    if (!printer.condensed) return printer.pitchWidth;
    return printer.pitchWidth == TEN_CPI ? 21 : NARROWEST_CHARACTER;  // 17.14 and 20 cpi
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

void finishPage(EscpPrinter& printer) {
    printer.finishedPages.push_back(std::move(printer.page));
    printer.page = PrintedPage{};
    forgetMarks(printer);
    printer.pageUsed = false;
    printer.line = 0;
    printer.column = printer.leftMargin;
}

// Moves the paper on; a line that would not fit above the bottom of the
// sheet goes on at the top of the next one, as continuous paper does.
void feedPaper(EscpPrinter& printer, int units) {
    const int next = printer.line + units;
    const int cell = std::min(printer.lineSpacing, DEFAULT_SPACING);
    if (next + cell > printer.printableHeight) {
        const int column = printer.column;
        finishPage(printer);
        printer.column = column;
    } else {
        printer.line = next;
    }
}

void lineFeed(EscpPrinter& printer) {
    feedPaper(printer, printer.lineSpacing);
    printer.column = printer.leftMargin;
}

// Sets the left margin, unless it would leave no column to print in.
void setLeftMargin(EscpPrinter& printer, int columns) {
    const int margin = columns * characterWidth(printer);
    if (margin + characterWidth(printer) <= printer.printableWidth) printer.leftMargin = margin;
}

// A character on the page as one number: its cell (place, width and line
// spacing), its code and its attributes, in fields wide enough for every
// value a sheet and the commands allow. Two characters with one number
// look the same on paper.
std::uint64_t markOf(const EscpPrinter& printer, int width, std::uint8_t code) {
    std::uint64_t mark = static_cast<std::uint16_t>(printer.column);
    mark = mark << 16 | static_cast<std::uint16_t>(printer.line);
    mark = mark << 6 | static_cast<std::uint64_t>(width & 0x3F);
    mark = mark << 11 | static_cast<std::uint64_t>(printer.lineSpacing & 0x7FF);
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
    constexpr double inch = UNITS_PER_INCH;
    printer.page.characters.push_back({
        printer.column / inch,
        printer.line / inch,
        width / inch,
        printer.lineSpacing / inch,
        code,
        printer.bold,
        printer.underline,
        printer.script,
        printer.quality,
    });
}

// Places one character; a character that would cross the right edge of the
// sheet is cut, not wrapped, and the head moves on all the same.
void placeCharacter(EscpPrinter& printer, std::uint8_t code) {
    const int width = characterWidth(printer);
    if (printer.column + width <= printer.printableWidth) {
        addToPage(printer, width, code);
        printer.pageUsed = true;
    }
    if (printer.column <= printer.printableWidth) printer.column += width;
}

void readControlCode(EscpPrinter& printer, std::uint8_t code) {
    switch (code) {
    case 10: lineFeed(printer); break;
    case 12: finishPage(printer); break;
    case 13: printer.column = printer.leftMargin; break;
    case 15: printer.condensed = true; break;
    case 18: printer.condensed = false; break;
    case ESC: printer.mode = ParseMode::Escape; break;
    default: break;  // HT, BS, SO and the rest take no room on the paper
    }
}

void skipBytes(EscpPrinter& printer, int count) {
    printer.bytesLeft = count;
    printer.mode = count > 0 ? ParseMode::SkipData : ParseMode::Text;
}

void startTabList(EscpPrinter& printer, int limit) {
    printer.mode = ParseMode::TabList;
    printer.listLength = 0;
    printer.listLimit = limit;
    printer.listPrevious = 0;
}

void startRunLength(EscpPrinter& printer, int decodedBytes) {
    printer.bytesLeft = decodedBytes;
    printer.literalLeft = 0;
    printer.repeatByteNext = false;
    printer.mode = decodedBytes > 0 ? ParseMode::RunLength : ParseMode::Text;
}

// Takes the command's action once its parameter bytes are in.
void runCommand(EscpPrinter& printer) {
    const EscCommand& command = commandTable()[printer.command];
    const std::uint8_t* p = printer.parameters;
    printer.mode = ParseMode::Text;
    switch (command.action) {
    case Action::Ignore:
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
    case Action::Reset: resetSettings(printer); break;
    case Action::TenCpi: printer.pitchWidth = TEN_CPI; break;
    case Action::TwelveCpi: printer.pitchWidth = TWELVE_CPI; break;
    case Action::Condensed: printer.condensed = true; break;
    case Action::EighthInchSpacing: printer.lineSpacing = EIGHTH_INCH_SPACING; break;
    case Action::SixthInchSpacing: printer.lineSpacing = DEFAULT_SPACING; break;
    case Action::Spacing180: printer.lineSpacing = 2 * p[0]; break;
    case Action::Spacing60: printer.lineSpacing = 6 * p[0]; break;
    case Action::Spacing360: printer.lineSpacing = p[0]; break;
    case Action::Feed180: feedPaper(printer, 2 * p[0]); break;
    case Action::LeftMargin: setLeftMargin(printer, p[0]); break;
    case Action::BitImage: skipBytes(printer, bitImageColumnBytes(p[0]) * littleEndian(p[1], p[2])); break;
    case Action::ColumnImage: skipBytes(printer, littleEndian(p[0], p[1])); break;
    case Action::NineDotImage: skipBytes(printer, 2 * littleEndian(p[1], p[2])); break;
    case Action::RasterImage: {
        const int bytes = p[3] * ((littleEndian(p[4], p[5]) + 7) / 8);
        if (p[0] == 1) {
            startRunLength(printer, bytes);
        } else {
            skipBytes(printer, bytes);
        }
        break;
    }
    case Action::ExtendedCommand: skipBytes(printer, littleEndian(p[1], p[2])); break;
    case Action::TabList: startTabList(printer, printer.command == 'D' ? HORIZONTAL_TABS : VERTICAL_TABS); break;
    case Action::ChannelTabList: startTabList(printer, VERTICAL_TABS); break;
    case Action::PageLength:
        if (p[0] == 0 && printer.parametersNeeded == 1) {
            // ESC "C" NUL n: the length in inches follows.
            printer.mode = ParseMode::Parameters;
            printer.parametersNeeded = 2;
        }
        break;
    case Action::DefineCharacters:
        printer.charactersLeft = p[2] >= p[1] ? p[2] - p[1] + 1 : 0;
        if (printer.charactersLeft > 0) {
            printer.mode = ParseMode::DefinedCharacters;
            printer.parametersRead = 0;
            printer.bytesLeft = 0;
        }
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

void readTabValue(EscpPrinter& printer, std::uint8_t value) {
    const bool ends = value == 0 || (printer.listLength > 0 && value <= printer.listPrevious);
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

// Each defined character: its header a0 a1 a2, then 3 a1 bytes of dots.
void readDefinedCharacter(EscpPrinter& printer, std::uint8_t byte) {
    if (printer.bytesLeft > 0) {
        if (--printer.bytesLeft == 0) nextDefinedCharacter(printer);
        return;
    }
    printer.parameters[printer.parametersRead++] = byte;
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
    case ParseMode::TabList: readTabValue(printer, byte); break;
    case ParseMode::RunLength: readRunLength(printer, byte); break;
    case ParseMode::DefinedCharacters: readDefinedCharacter(printer, byte); break;
    }
}

// The sheet less the head's offsets, in whole 1/360 inch.
int printableUnits(double points, double offsetInches) {
    return static_cast<int>(std::floor(points * UNITS_PER_POINT + 1e-6)) -
           static_cast<int>(offsetInches * UNITS_PER_INCH);
}

}  // namespace

double headLeftInches(PaperSize paper) {
    const double width = paper.width / 72;
    if (width >= FORM_WIDTH_INCHES + 2 * HEAD_LEFT_INCHES) return HEAD_LEFT_INCHES;
    return std::max(0.0, (width - FORM_WIDTH_INCHES) / 2);
}

void startPrinter(EscpPrinter& printer, PaperSize paper) {
    printer = EscpPrinter{};
    printer.printableWidth = printableUnits(paper.width, headLeftInches(paper));
    printer.printableHeight = printableUnits(paper.height, HEAD_TOP_INCHES);
    const int cells = (printer.printableWidth / NARROWEST_CHARACTER) * (printer.printableHeight / EIGHTH_INCH_SPACING);
    printer.pageLimit = static_cast<std::size_t>(CHARACTERS_PER_CELL * cells);
    resetSettings(printer);
}

void feedPrinter(EscpPrinter& printer, std::string_view bytes) {
    for (const char byte : bytes) readByte(printer, static_cast<std::uint8_t>(byte));
}

void endOfStream(EscpPrinter& printer) {
    if (printer.pageUsed) finishPage(printer);
    printer.page = PrintedPage{};
    forgetMarks(printer);
    printer.mode = ParseMode::Text;
}

std::vector<PrintedPage> takeFinishedPages(EscpPrinter& printer) {
    std::vector<PrintedPage> pages = std::move(printer.finishedPages);
    printer.finishedPages.clear();
    return pages;
}

std::vector<PrintedPage> interpretStream(std::string_view bytes, PaperSize paper) {
    EscpPrinter printer;
    startPrinter(printer, paper);
    feedPrinter(printer, bytes);
    endOfStream(printer);
    return takeFinishedPages(printer);
}
