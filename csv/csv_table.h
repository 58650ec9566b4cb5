// A table of comma-separated values, read through libcsv: cells quoted
// with '"' and '""' inside quotes, CR LF or LF line ends, a UTF-8 byte
// order mark ignored, wholly empty lines skipped. Each row keeps the line
// it starts on, so that a fault in it can be named.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct CsvRow {
    // The line the row starts on, counting line feeds from 1; a lone
    // carriage return ends a row but starts no new line.
    int line = 0;
    std::vector<std::string> cells;
};

struct CsvTable {
    std::vector<CsvRow> rows;  // the header row first
    // Where reading stopped on malformed data, and why; line 0 when the
    // whole text was read. The rows before it are kept.
    int problemLine = 0;
    std::string problem;
};

// Reads the text as a table whose cells the separator divides. Cells keep
// their blanks; nothing is trimmed.
CsvTable readCsv(std::string_view text, char separator);
