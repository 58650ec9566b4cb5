// The CSV reader: libcsv in strict mode, fed a line at a time (and a long
// line in pieces) so that the line each row starts on is known when libcsv
// reports its end. Rows are handed on between the calls of libcsv, never
// from inside them, so that nothing the taker throws crosses libcsv's C code.
#include "csv/csv_table.h"

#include <csv.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
// The most bytes asked of the source at once, and the most fed to libcsv in
// one call, which bounds what a cell past its limit can take before the
// reading stops.
constexpr std::size_t CHUNK_BYTES = 65536;
constexpr std::size_t PIECE_BYTES = 4096;
// The most bytes of UTF-8 one character takes.
constexpr std::size_t CHARACTER_BYTES_MAX = 4;

// What the callbacks collect during one call of libcsv: the rows it ended,
// the row being read, and where the reading must stop. Once a stop is found,
// or the callbacks failed (no memory), they take nothing more.
struct Reading {
    const CsvLimits& limits;
    std::vector<CsvRow> ended;
    CsvRow row;
    int rowStart = 0;        // the line the row being read starts on
    bool rowEnded = false;   // a row ended within the current piece
    std::size_t rowOffset = 0;   // the offset of the row being read
    std::size_t contentEnd = 0;  // the offset after a row that ends in the current piece
    CsvEnd stop;
    std::exception_ptr failure;
    bool taking() const { return stop.stop == CsvStop::None && !failure; }
};

// Characters of UTF-8 text: every byte that does not continue a character.
std::size_t characterCount(const char* bytes, std::size_t size) {
    return static_cast<std::size_t>(
        std::count_if(bytes, bytes + size, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void stopAt(Reading& r, CsvStop why, std::size_t cell) {
    r.stop = {r.rowStart, why, {}, cell};
}

void takeCell(void* data, std::size_t size, void* reading) {
    auto& r = *static_cast<Reading*>(reading);
    if (!r.taking()) return;
    try {
        const auto* bytes = static_cast<const char*>(data);
        if (r.row.cells.size() == r.limits.cells) return stopAt(r, CsvStop::ManyCells, r.row.cells.size() + 1);
        if (size > r.limits.cellCharacters && characterCount(bytes, size) > r.limits.cellCharacters) {
            return stopAt(r, CsvStop::LongCell, r.row.cells.size() + 1);
        }
        r.row.cells.emplace_back(bytes, size);
    } catch (...) {
        r.failure = std::current_exception();
    }
}

void takeRow(int, void* reading) {
    auto& r = *static_cast<Reading*>(reading);
    r.rowEnded = true;
    if (!r.taking()) return;
    try {
        r.row.line = r.rowStart;
        r.row.offset = r.rowOffset;
        r.row.length = r.contentEnd - r.rowOffset;
        r.ended.push_back(std::move(r.row));
        r.row = CsvRow{};
    } catch (...) {
        r.failure = std::current_exception();
    }
}

// No character counts as a space: cells keep their blanks, and a tab can
// separate them.
int noSpace(unsigned char) { return 0; }

bool isLineEnd(std::string_view piece) { return piece.find_first_not_of("\r\n") == std::string_view::npos; }

// The parser with its memory, freed on every way out.
struct Parser {
    csv_parser parser{};
    bool ready = false;
    Parser() { ready = csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) == 0; }
    ~Parser() {
        if (ready) csv_free(&parser);
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
};

CsvEnd malformed(int line, std::string problem) { return {line, CsvStop::Malformed, std::move(problem), 0}; }

// Hands the rows libcsv ended to the taker, then says whether the reading
// goes on; what stops it is then in `end`. A failure of the callbacks is
// thrown here, outside libcsv.
bool handOn(Reading& r, const CsvRowTaker& take, CsvEnd& end) {
    if (r.failure) std::rethrow_exception(r.failure);
    std::vector<CsvRow> rows = std::move(r.ended);
    r.ended.clear();
    for (const CsvRow& row : rows) {
        if (!take(row)) {
            end = {};
            return false;
        }
    }
    end = r.stop;
    return end.stop == CsvStop::None;
}

}  // namespace

CsvEnd readCsvRows(const CsvBytes& bytes, char separator, const CsvLimits& limits, const CsvRowTaker& take) {
    Reading reading{limits, {}, {}, 0, false, 0, 0, {}, {}};
    Parser p;
    if (!p.ready) return malformed(1, "out of memory");
    csv_set_delim(&p.parser, static_cast<unsigned char>(separator));
    csv_set_space_func(&p.parser, noSpace);
    // The cell being read may keep in libcsv's buffer at most the bytes that
    // limit characters can take, and its closing quote: the buffer then
    // grows a byte at a time, so that its size tells when a cell passes that.
    const bool cellsLimited = limits.cellCharacters < std::numeric_limits<std::size_t>::max() / CHARACTER_BYTES_MAX;
    const std::size_t bufferLimit = cellsLimited ? limits.cellCharacters * CHARACTER_BYTES_MAX + 1 : 0;
    if (cellsLimited) csv_set_blk_size(&p.parser, 1);

    std::vector<char> chunk(CHUNK_BYTES);
    // A row is open while libcsv is inside it: from a line with data until
    // the line where the row ends (later, when a quoted cell spans lines).
    bool rowOpen = false;
    bool atStart = true;
    int line = 1;
    std::size_t chunkOffset = 0;  // of the chunk's first byte in the data
    CsvEnd end;
    for (;;) {
        std::size_t filled = bytes(chunk.data(), chunk.size());
        // The byte order mark may come in pieces from a pipe.
        while (atStart && filled > 0 && filled < BYTE_ORDER_MARK.size()) {
            const std::size_t more = bytes(chunk.data() + filled, chunk.size() - filled);
            if (more == 0) break;
            filled += more;
        }
        if (filled == 0) break;
        std::string_view text(chunk.data(), filled);
        const std::size_t offset = chunkOffset;
        chunkOffset += filled;
        if (atStart && text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(BYTE_ORDER_MARK.size());
        atStart = false;
        // Each piece ends at a line end (a lone carriage return too) or
        // after PIECE_BYTES, so a row that ends in it ends at its last byte.
        while (!text.empty()) {
            const char* const start = text.data();
            const char* const limit = start + std::min(text.size(), PIECE_BYTES);
            const char* const lineEnd = std::find_if(start, limit, [](char c) { return c == '\r' || c == '\n'; });
            const auto size = static_cast<std::size_t>(lineEnd - start) + (lineEnd == limit ? 0 : 1);
            const std::string_view piece = text.substr(0, size);
            text.remove_prefix(size);
            const std::size_t pieceOffset = offset + static_cast<std::size_t>(piece.data() - chunk.data());
            if (!rowOpen) {
                reading.rowStart = line;
                reading.rowOffset = pieceOffset;
            }
            // A row ends in the piece only at its last byte, a line end.
            reading.contentEnd = pieceOffset + piece.size() - 1;
            reading.rowEnded = false;
            const std::size_t parsed = csv_parse(&p.parser, piece.data(), piece.size(), takeCell, takeRow, &reading);
            if (!handOn(reading, take, end)) return end;
            if (parsed != piece.size()) {
                return malformed(reading.rowStart, csv_error(&p.parser) == CSV_EPARSE
                                                       ? "malformed CSV: a quote out of place"
                                                       : "out of memory");
            }
            // A cell past its limit that libcsv is still reading; what it
            // has of it is all that is kept.
            if (cellsLimited && csv_get_buffer_size(&p.parser) > bufferLimit) {
                return {reading.rowStart, CsvStop::LongCell, {}, reading.row.cells.size() + 1};
            }
            if (reading.rowEnded) {
                rowOpen = false;
            } else if (!isLineEnd(piece)) {
                rowOpen = true;
            }
            if (piece.back() == '\n') ++line;
        }
    }
    // A last row without its line end runs to the end of the data.
    reading.contentEnd = chunkOffset;
    const int fini = csv_fini(&p.parser, takeCell, takeRow, &reading);
    if (!handOn(reading, take, end)) return end;
    if (fini != 0) return malformed(reading.rowStart, "malformed CSV: a quoted cell without its closing quote");
    return {};
}

CsvTable readCsv(std::string_view text, char separator) {
    CsvTable table;
    std::size_t next = 0;
    const CsvBytes bytes = [&text, &next](char* buffer, std::size_t size) {
        const std::size_t count = std::min(size, text.size() - next);
        std::copy_n(text.data() + next, count, buffer);
        next += count;
        return count;
    };
    table.end = readCsvRows(bytes, separator, CsvLimits{}, [&table](const CsvRow& row) {
        table.rows.push_back(row);
        return true;
    });
    return table;
}

std::string csvRowText(const std::vector<std::string>& cells, char separator) {
    if (cells.size() == 1 && cells[0].empty()) return "\"\"";
    const char special[] = {separator, '"', '\r', '\n'};
    const std::string_view quoted(special, sizeof special);
    std::string text;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (k > 0) text += separator;
        const std::string& cell = cells[k];
        if (cell.find_first_of(quoted) == std::string::npos) {
            text += cell;
            continue;
        }
        text += '"';
        for (const char c : cell) {
            if (c == '"') text += '"';
            text += c;
        }
        text += '"';
    }
    return text;
}
