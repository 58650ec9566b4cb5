// A table of comma-separated values, read through libcsv: cells quoted
// with '"' and '""' inside quotes, CR LF or LF line ends, a UTF-8 byte
// order mark ignored, wholly empty lines skipped. Each row keeps the line
// it starts on, so that a fault in it can be named, and where its bytes
// stand; and the way back, a row of cells as the text of one row.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

struct CsvRow {
    // The line the row starts on, counting line feeds from 1; a lone
    // carriage return ends a row but starts no new line.
    int line = 0;
    std::vector<std::string> cells;
    // Where the row stands in the data, in bytes: the offset of its first
    // byte, and its length up to its line end, which is not counted (a
    // last row without one runs to the end of the data).
    std::size_t offset = 0;
    std::size_t length = 0;
};

// Why a reading stopped before the end of the data.
enum class CsvStop {
    None,       // it read to the end, or the taker stopped it
    Malformed,  // malformed data, or no memory for it
    LongCell,   // a cell of more characters than the limit
    ManyCells,  // a row of more cells than the limit
};

// How a reading ended: where it stopped, in the row starting on `line`, and
// why; what is malformed in words, and the place in its row (from 1) of a
// cell that is too long.
struct CsvEnd {
    int line = 0;
    CsvStop stop = CsvStop::None;
    std::string problem;
    std::size_t cell = 0;
};

// What one row or cell may hold, so that a reading takes little memory
// whatever the data: a cell of more characters (not bytes: UTF-8 counts
// each character once), or a row of more cells, stops the reading there,
// and the bytes past the limit are not kept.
struct CsvLimits {
    std::size_t cellCharacters = std::numeric_limits<std::size_t>::max();
    std::size_t cells = std::numeric_limits<std::size_t>::max();
};

// Puts the next bytes of the data into the buffer and says how many; 0 at
// the end of the data.
using CsvBytes = std::function<std::size_t(char* buffer, std::size_t size)>;
// Takes the next row; false stops the reading.
using CsvRowTaker = std::function<bool(const CsvRow& row)>;

// Reads the table as its bytes come, handing each row to the taker once it
// has been read, the header first; no more than a few rows are held at any
// time. Cells keep their blanks; nothing is trimmed. What the source or the
// taker throws passes through.
CsvEnd readCsvRows(const CsvBytes& bytes, char separator, const CsvLimits& limits, const CsvRowTaker& take);

struct CsvTable {
    std::vector<CsvRow> rows;  // the header row first
    // Where reading stopped on malformed data; the rows before it are kept.
    CsvEnd end;
};

// Reads the whole text as a table whose cells the separator divides.
CsvTable readCsv(std::string_view text, char separator);

// The cells as the text of one row, without its line end, as readCsvRows
// reads them back: a cell is quoted only when it holds the separator, a
// quote, a carriage return or a line feed, and a quote inside is doubled.
// A row of one empty cell is written as "" (a quoted empty cell), since an
// empty line is no row.
std::string csvRowText(const std::vector<std::string>& cells, char separator);
