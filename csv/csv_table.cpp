// The CSV reader: libcsv in strict mode, fed one line at a time so that the
// line each row starts on is known when libcsv reports its end.
#include "csv/csv_table.h"

#include <csv.h>

#include <algorithm>

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// What the callbacks build while libcsv reads.
struct Reading {
    CsvTable table;
    CsvRow row;
    int rowStart = 0;   // the line the row being read starts on
    bool rowEnded = false;  // a row ended within the current line
};

void takeCell(void* data, std::size_t size, void* reading) {
    auto& r = *static_cast<Reading*>(reading);
    r.row.cells.emplace_back(static_cast<const char*>(data), size);
}

void takeRow(int, void* reading) {
    auto& r = *static_cast<Reading*>(reading);
    r.row.line = r.rowStart;
    r.table.rows.push_back(std::move(r.row));
    r.row = CsvRow{};
    r.rowEnded = true;
}

// No character counts as a space: cells keep their blanks, and a tab can
// separate them.
int noSpace(unsigned char) { return 0; }

bool isLineEnd(std::string_view line) { return line.find_first_not_of("\r\n") == std::string_view::npos; }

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

}  // namespace

CsvTable readCsv(std::string_view text, char separator) {
    if (text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(BYTE_ORDER_MARK.size());
    Reading reading;
    Parser p;
    if (!p.ready) {
        reading.table.problemLine = 1;
        reading.table.problem = "out of memory";
        return std::move(reading.table);
    }
    csv_set_delim(&p.parser, static_cast<unsigned char>(separator));
    csv_set_space_func(&p.parser, noSpace);
    // A row is open while libcsv is inside it: from a line with data until
    // the line where the row ends (later, when a quoted cell spans lines).
    bool rowOpen = false;
    int line = 1;
    for (std::size_t start = 0; start < text.size(); ++line) {
        const std::size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
        const std::string_view piece = text.substr(start, end - start);
        start = end;
        if (!rowOpen) reading.rowStart = line;
        reading.rowEnded = false;
        if (csv_parse(&p.parser, piece.data(), piece.size(), takeCell, takeRow, &reading) != piece.size()) {
            reading.table.problemLine = reading.rowStart;
            reading.table.problem = csv_error(&p.parser) == CSV_EPARSE ? "malformed CSV: a quote out of place"
                                                                       : "out of memory";
            return std::move(reading.table);
        }
        if (reading.rowEnded) {
            rowOpen = false;
        } else if (!isLineEnd(piece)) {
            rowOpen = true;
        }
    }
    if (csv_fini(&p.parser, takeCell, takeRow, &reading) != 0) {
        reading.table.problemLine = reading.rowStart;
        reading.table.problem = "malformed CSV: a quoted cell without its closing quote";
    }
    return std::move(reading.table);
}
