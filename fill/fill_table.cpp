// The fill-in table: rows read through the CSV reader from the locked file,
// written by the CSV writer, appended through the locked file and replaced
// through the file channel, which puts a new file in the old one's place.
#include "fill/fill_table.h"

#include <sys/types.h>

#include <algorithm>
#include <array>

#include "app/command_runs.h"
#include "console/cp437.h"
#include "console/files.h"
#include "console/locked_file.h"
#include "csv/csv_table.h"
#include "merge/merge_plan.h"

namespace {

constexpr char SEPARATOR = ',';
constexpr std::string_view LINE_END = "\r\n";
// The bytes the table is copied in when it is replaced.
constexpr std::size_t COPY_BYTES = 65536;

std::string quotedName(const std::string& name) { return "'" + name + "'"; }

// The bytes of the locked file from its start, for the CSV reader.
CsvBytes bytesOf(const LockedFile& file, off_t& offset) {
    // The reader holds references to `file` and `offset`, so both must outlive it; callers keep
    // them as locals around the readCsvRows call. Advancing the offset by what was really read
    // lets a short read continue at the right byte.
    return [&file, &offset](char* buffer, std::size_t size) {
        const std::size_t count = readLocked(file, offset, buffer, size);
        offset += static_cast<off_t>(count);
        return count;
    };
}

// Why a reading stopped before the end of the table, at its line.
std::string stopFault(const std::string& table, const CsvEnd& end) {
    const std::string where = table + ":" + std::to_string(end.line) + ": ";
    switch (end.stop) {
    // An empty text means no fault, which callers test with empty().
    case CsvStop::None: return {};
    case CsvStop::Malformed: return where + end.problem;
    case CsvStop::LongCell:
        return where + "cell " + std::to_string(end.cell) + ": more than " + std::to_string(FORM_COLUMNS) + " characters";
    case CsvStop::ManyCells: return where + "a row of more cells than the form has fields";
    }
    return where + "unreadable";
}

// The header of the open table: its first row.
TableHeader headerOf(const LockedFile& file, const std::string& table, const std::vector<FillName>& names) {
    TableHeader header;
    off_t offset = 0;
    const CsvEnd end = readCsvRows(bytesOf(file, offset), SEPARATOR, mergeLimits(names.size()), [&header](const CsvRow& row) {
        header.exists = true;
        header.cells = row.cells;
        // Returning false ends the reading after the first row, so the records below are neither
        // parsed nor checked here.
        return false;
    });
    // A table without any row and without a reading fault leaves both `exists` false and `fault`
    // empty, which columnsOf takes as the sign to write a new header.
    if (!header.exists) header.fault = stopFault(table, end);
    return header;
}

// Whether the last byte of the open table ends a line; true for an empty one.
bool endsWithLineEnd(const LockedFile& file) {
    const off_t size = lockedSize(file);
    // This return also keeps `size - 1` below from becoming -1, and keeps appendRecord from
    // putting a blank line before the first header.
    if (size == 0) return true;
    char last = 0;
    return readLocked(file, size - 1, &last, 1) == 1 && (last == '\n' || last == '\r');
}

// The columns of the open table: those of its header, or of a new header
// when it has none yet (then `header` is the row to write first).
TableColumns columnsOf(const LockedFile& file, const std::string& table, const std::vector<FillName>& names,
                       const std::string& formFile, std::string& header) {
    const TableHeader found = headerOf(file, table, names);
    if (!found.fault.empty()) return {{}, found.fault};
    if (found.exists) return matchHeader(found.cells, names, table, formFile);
    const std::vector<std::size_t> order = readingOrder(names);
    // `header` is filled on this path only; otherwise it stays as the caller passed it, so
    // appendRecord can add it to its bytes without asking whether the table was new.
    header = headerRow(names, order);
    return {order, {}};
}

// The row of the place among the records of the open table, with the
// header's columns; place 0 is the last record.
struct FoundRow {
    // Rows after the header that were read, up to the line where `end` says the reading stopped.
    std::size_t records = 0;
    TableColumns columns;
    bool found = false;
    CsvRow row;
    CsvEnd end;
};

FoundRow findRow(const LockedFile& file, const std::string& table, const std::vector<FillName>& names,
                 std::size_t place, const std::string& formFile) {
    FoundRow result;
    bool headerRead = false;
    off_t offset = 0;
    result.end = readCsvRows(bytesOf(file, offset), SEPARATOR, mergeLimits(names.size()), [&](const CsvRow& row) {
        if (!headerRead) {
            headerRead = true;
            result.columns = matchHeader(row.cells, names, table, formFile);
            // A header that does not match stops the reading at once, leaving no record counted or
            // found.
            return result.columns.fault.empty();
        }
        ++result.records;
        // With place 0 each record overwrites the one before, so the last one read remains. With
        // place 2 in a table of 5, the second is kept and reading still goes on, so `records` ends
        // at 5.
        if (place == 0 || result.records == place) {
            result.found = true;
            result.row = row;
        }
        return true;
    });
    return result;
}

// The bytes of the open table from `from` to before `to`.
std::string bytesBetween(const LockedFile& file, std::size_t from, std::size_t to) {
    std::string bytes(to - from, '\0');
    const std::size_t read = bytes.empty() ? 0 : readLocked(file, static_cast<off_t>(from), bytes.data(), bytes.size());
    // A short read gives a shorter string rather than one padded with NULs, so replaceRecord's
    // comparison with the expected row fails.
    bytes.resize(read);
    return bytes;
}

// Copies the open table from `from` to before `to` into the file channel.
void copyBytes(const LockedFile& file, std::size_t from, std::size_t to) {
    std::array<char, COPY_BYTES> buffer;
    while (from < to) {
        // The smaller of the buffer and the rest keeps the copy from running past `to`: 70000
        // bytes go as 65536 and then 4464.
        const std::size_t count = readLocked(file, static_cast<off_t>(from), buffer.data(), std::min(buffer.size(), to - from));
        // Without this, a read that yields nothing would loop forever, as `from` would no longer
        // move.
        if (count == 0) break;
        writeText(std::string_view(buffer.data(), count));
        from += count;
    }
}

}  // namespace

std::vector<FillName> fillNames(const std::vector<FormField>& fields) {
    std::vector<FillName> names;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const std::string key = fieldKey(fields[k].name);
        // A key already listed is a further span of the same field and is skipped. Spans with keys
        // a, b, a give two names, with first spans 0 and 1.
        if (nameIndex(names, key) == names.size()) names.push_back({fields[k].name, key, fieldWidth(fields, key), k});
    }
    return names;
}

std::size_t nameIndex(const std::vector<FillName>& names, const std::string& key) {
    const auto found = std::find_if(names.begin(), names.end(), [&key](const FillName& n) { return n.key == key; });
    // When nothing matches, find_if returns end(), whose distance from begin() is names.size(),
    // the "not found" value callers compare with.
    return static_cast<std::size_t>(found - names.begin());
}

TableColumns matchHeader(const std::vector<std::string>& header, const std::vector<FillName>& names,
                         const std::string& table, const std::string& formFile) {
    TableColumns columns;
    for (const std::string& cell : header) {
        const std::size_t index = nameIndex(names, fieldKey(cell));
        // Each fault returns with an empty column list, so a partly matched header never reaches a
        // caller.
        if (index == names.size()) return {{}, table + ": column " + quotedName(cell) + " is no field of " + formFile};
        if (std::find(columns.names.begin(), columns.names.end(), index) != columns.names.end()) {
            return {{}, table + ": column " + quotedName(cell) + " names its field a second time"};
        }
        columns.names.push_back(index);
    }
    // Unknown and repeated columns are ruled out by now, so only missing fields remain. Passing
    // this loop means the columns are a permutation of the name indices: names {name, city} under
    // the header "city,name" give {1, 0}.
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (std::find(columns.names.begin(), columns.names.end(), k) == columns.names.end()) {
            return {{}, table + ": field " + quotedName(names[k].name) + " of " + formFile + " has no column"};
        }
    }
    return columns;
}

std::vector<std::size_t> readingOrder(const std::vector<FillName>& names) {
    std::vector<std::size_t> order(names.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    return order;
}

TableHeader readTableHeader(const std::string& table, const std::vector<FillName>& names) {
    LockedFile file;
    if (!openLocked(file, table, LockKind::Shared, false)) return {};
    return headerOf(file, table, names);
}

std::string headerRow(const std::vector<FillName>& names, const std::vector<std::size_t>& columns) {
    std::vector<std::string> cells;
    for (const std::size_t name : columns) cells.push_back(names[name].name);
    return csvRowText(cells, SEPARATOR) + std::string(LINE_END);
}

std::string recordRow(const std::vector<std::string>& values, const std::vector<std::size_t>& columns) {
    std::vector<std::string> cells;
    // `values` is indexed by name, not by column: with columns {1, 0}, the values {Ann, Oslo} are
    // written as Oslo, then Ann.
    for (const std::size_t name : columns) cells.push_back(valueText(values[name]));
    return csvRowText(cells, SEPARATOR) + std::string(LINE_END);
}

std::string appendRecord(const std::string& table, const std::vector<FillName>& names,
                         const std::vector<std::string>& values, const std::string& formFile) {
    LockedFile file;
    // The exclusive lock is taken before the header is read, so the column order checked is still
    // the one in force when the row is appended.
    openLocked(file, table, LockKind::Exclusive, true);
    std::string header;
    const TableColumns columns = columnsOf(file, table, names, formFile, header);
    if (!columns.fault.empty()) return columns.fault;
    // After a last row "1,2" without a line end, the appended bytes start with CR LF, so the new
    // record does not run on into that row.
    std::string bytes = endsWithLineEnd(file) ? std::string() : std::string(LINE_END);
    bytes += header + recordRow(values, columns.names);
    appendLocked(file, bytes);
    return {};
}

TableRecord readRecord(const std::string& table, const std::vector<FillName>& names, std::size_t place,
                       const std::string& formFile) {
    TableRecord record;
    LockedFile file;
    if (!openLocked(file, table, LockKind::Shared, false)) return record;
    const FoundRow found = findRow(file, table, names, place, formFile);
    record.records = found.records;
    // The count and the table fault are set before the return below, so a caller gets them even
    // when the place lies past the last record. A record can also be found while a later line is
    // unreadable.
    record.tableFault = found.columns.fault.empty() ? stopFault(table, found.end) : found.columns.fault;
    if (!found.found) return record;
    const CsvRow& row = found.row;
    // Place 0 is turned into the record's real number, so later calls can name the same row.
    record.place = place == 0 ? found.records : place;
    record.line = row.line;
    // The raw row is kept before the cells are checked, so it is there even for a record that does
    // not fit the form.
    record.bytes = bytesBetween(file, row.offset, row.offset + row.length);
    const std::vector<std::size_t>& columns = found.columns.names;
    // Equal counts are what make `row.cells[c]` valid for every column in the loop below.
    if (row.cells.size() != columns.size()) {
        record.fault = std::to_string(row.cells.size()) + (row.cells.size() == 1 ? " cell" : " cells") +
                       ", the header has " + std::to_string(columns.size());
        return record;
    }
    record.values.assign(names.size(), std::string());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const FillName& name = names[columns[c]];
        const std::string reason = fieldValue(row.cells[c], name.width, record.values[columns[c]]);
        if (!reason.empty()) {
            record.fault = name.name + ": " + reason;
            // Values converted before the faulty cell are dropped, so a record with a fault
            // carries none.
            record.values.clear();
            return record;
        }
    }
    return record;
}

std::string replaceRecord(const std::string& table, const std::vector<FillName>& names, std::size_t place,
                          std::string& bytes, const std::vector<std::string>& values, const std::string& formFile) {
    const std::string changed = "Record " + std::to_string(place) + " was changed in the table meanwhile; not replaced";
    LockedFile file;
    if (!openLocked(file, table, LockKind::Exclusive, false)) return changed;
    const FoundRow found = findRow(file, table, names, place, formFile);
    if (!found.columns.fault.empty()) return found.columns.fault;
    // The raw bytes are compared, not the values, so a cell that was merely quoted differently
    // also counts as a change. A row inserted above shifts the places and is noticed the same way,
    // unless the row now at this place is identical.
    if (!found.found || bytesBetween(file, found.row.offset, found.row.offset + found.row.length) != bytes) {
        return changed;
    }
    std::string row = recordRow(values, found.columns.names);
    row.resize(row.size() - LINE_END.size());  // the old row's own line end stays
    const auto size = static_cast<std::size_t>(lockedSize(file));
    openForWriting(formName(table));
    // The old bytes are still read through the locked file while the new ones go to the file
    // channel. Replacing "1,2" in "a,b\r\n1,2\r\n3,4\r\n" copies bytes 0 to 4, writes the new row,
    // then copies from byte 8, the old row's CR, to the end.
    copyBytes(file, 0, found.row.offset);
    writeText(row);
    copyBytes(file, found.row.offset + found.row.length, size);
    closeAllFiles();
    // Set only after the files are closed, so an exception on the way leaves the caller's bytes
    // matching the old row, and after success the same record can be replaced again.
    bytes = row;
    return {};
}

std::string valueText(const std::string& codes) {
    std::string text;
    // Where char is signed, codes above 127 are negative; the cast brings them back to 128 to 255
    // before the lookup.
    for (const char c : codes) text += cp437Utf8(static_cast<unsigned char>(c));
    return text;
}
