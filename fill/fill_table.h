// The table of the fill-in mode: the CSV file of --data, whose header names
// the form's fields. It is read and written under its lock: the header
// checked against the fields, a record appended as one row in the order of
// the header, the kept records read back one at a time, and one of them
// replaced with every other byte of the table as it was.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "editor/form_fields.h"

// One name of the form's fields, as the columns of the table and the
// fields of the mode know it.
struct FillName {
    std::string name;  // as the form spells it at its first span
    std::string key;   // fieldKey of the name
    int width = 0;     // its narrowest span
    std::size_t firstSpan = 0;  // the index of its first span among the fields
};

// Every name of the fields once, in the reading order of their first spans.
std::vector<FillName> fillNames(const std::vector<FormField>& fields);

// The index among the names of the one with the key (a fieldKey);
// names.size() when none has it.
std::size_t nameIndex(const std::vector<FillName>& names, const std::string& key);

// How the columns of a header stand for the names: the index of each
// column's name, or the fault in words when the header does not name
// exactly the fields: "people.csv: column 'phone' is no field of note.frm",
// a column that names a field a second time, a field that no column names.
struct TableColumns {
    std::vector<std::size_t> names;
    std::string fault;
};
TableColumns matchHeader(const std::vector<std::string>& header, const std::vector<FillName>& names,
                         const std::string& table, const std::string& formFile);

// The columns of a new table: the names in reading order.
std::vector<std::size_t> readingOrder(const std::vector<FillName>& names);

// The header that stands in the table: none (with exists false) when there
// is no file or no row in it yet; the fault, with the line, when its data
// cannot be read as CSV, or the header has more columns than the names
// and a hundred.
struct TableHeader {
    bool exists = false;
    std::vector<std::string> cells;
    std::string fault;
};
TableHeader readTableHeader(const std::string& table, const std::vector<FillName>& names);

// The header row of the names in the order of the columns, ended by CR LF.
std::string headerRow(const std::vector<FillName>& names, const std::vector<std::size_t>& columns);

// One row of the record, ended by CR LF: the values (form codes, one per
// name) as UTF-8 cells in the order of the columns.
std::string recordRow(const std::vector<std::string>& values, const std::vector<std::size_t>& columns);

// Appends the record to the table as one row in the order of its header,
// under the table's lock, with one write and a sync; a table that does not
// exist or holds no row yet is first given a header of the names in reading
// order, and a last row without its line end gets one. The fault in words
// when the header does not match the names; a failure of the file
// (a full disk) as a ServiceError, the table as it was before.
std::string appendRecord(const std::string& table, const std::vector<FillName>& names,
                         const std::vector<std::string>& values, const std::string& formFile);

// A record read back from the table.
struct TableRecord {
    std::size_t records = 0;  // the records of the table (its rows after the header)
    std::size_t place = 0;    // the place of the record read, from 1; 0 for none
    int line = 0;             // the line its row starts on
    std::vector<std::string> values;  // one per name, in form codes
    std::string bytes;        // its row as it stands in the table
    // Why the record does not fit the form ("customer: 40 characters, the
    // field holds 34", "3 cells, the header has 4"); empty when it does.
    std::string fault;
    // Why the table cannot be read on from some line (the records are
    // counted up to it), or why its header does not match.
    std::string tableFault;
};

// Reads the record at the place (from 1; 0 for the last one) and counts
// the records, under a shared lock. No file is a table of no records.
TableRecord readRecord(const std::string& table, const std::vector<FillName>& names, std::size_t place,
                       const std::string& formFile);

// Replaces the record at the place, whose row must still stand in the table
// as `bytes`, by the values, under the table's lock: a new file with every
// other byte as it was takes the table's place once it is whole on the disk,
// and `bytes` becomes the new row. The fault in words when the row has
// changed (or gone) since it was read, or the header does not match; a
// failure of the file as a ServiceError, the table as it was before.
std::string replaceRecord(const std::string& table, const std::vector<FillName>& names, std::size_t place,
                          std::string& bytes, const std::vector<std::string>& values, const std::string& formFile);

// The UTF-8 text of a value in form codes, as the table holds it.
std::string valueText(const std::string& codes);
