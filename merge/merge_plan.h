// The merge plan: a form filled once for every record of a table, checked
// whole before any page is made. It works on values alone (the form's lines
// and fields, a source of the table's rows, the print settings) and hands
// the filled pages one at a time to its caller, which prints or saves them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "csv/csv_table.h"
#include "editor/form_fields.h"
#include "editor/form_model.h"
#include "editor/print_settings.h"

// Takes the next row of the table; false stops the reading.
using RowTaker = CsvRowTaker;

// How a reading of the rows ended: CsvStop::None when it read every row or
// the taker stopped it, else the line where it stopped, and why.
using RowsEnd = CsvEnd;

// A source of the table's rows: each call reads the table from its start,
// handing the rows to the taker in order, the header first, and stops at a
// cell or a row past the limits. The merge reads it twice, once to check
// every record and once to fill the pages, so that it never needs the
// whole table at once. What the taker throws (a printer's failure) passes
// through the source.
using RowSource = std::function<RowsEnd(const CsvLimits& limits, const RowTaker& take)>;

// The limits a table of data is read in, by the merge and by the fill-in
// mode, for that many fields: a cell of more characters than a form line
// has can fill no field, and a row of more cells than the fields and
// MERGE_SPARE_COLUMNS is refused at once.
constexpr std::size_t MERGE_SPARE_COLUMNS = 100;
CsvLimits mergeLimits(std::size_t fieldCount);

// The names the faults give: the data ("standard input" or the file's
// name) and the form file.
struct MergeNames {
    std::string data;
    std::string formFile;
};

// A merge once its rows are checked: the page every record starts from
// (the form, with only its fields when the settings ask for data only), the
// fields, the names, and how many records follow the header; or the faults
// that stop it, one line of standard error each, in order and each once:
// the first MERGE_FAULTS_KEPT in words, and how many more there are.
constexpr std::size_t MERGE_FAULTS_KEPT = 20;
struct MergePlan {
    FormLines page;
    std::vector<FormField> fields;
    MergeNames names;
    std::size_t records = 0;
    std::vector<std::string> faults;
    std::size_t faultsNotKept = 0;
};

// Reads the rows once and checks them against the form's fields: a header
// row of no more columns than the limits allow that names every field and
// no name twice or without a field, records as long as the header, values
// that convert to code page 437 codes that print as themselves and fit the
// narrowest span of their field, and data that is well-formed to its end.
MergePlan planMerge(const FormLines& form, const std::vector<FormField>& fields, const RowSource& rows,
                    const PrintSettings& settings, const MergeNames& names);

// Takes the page of one record, its number counted from 1; false stops the
// merge.
using PageTaker = std::function<bool(const FormLines& page, std::size_t record)>;

// For a plan without faults: reads the rows again and hands the page of each
// record in turn, filled with its values. Checks them once more as it goes,
// since the source may have changed since the plan was made: its faults, in
// which case no page is handed from the first faulty row on; none when
// every page was handed or the taker stopped.
std::vector<std::string> mergePages(const MergePlan& plan, const RowSource& rows, const PageTaker& take);

// The rows of the source for as long as `stopped` says no, asked before
// each row, so that a merge over it stops between two records when it is
// asked to (for an ending signal): planMerge counts only the records read,
// and mergePages hands no page after the stop, with no fault for the rows
// not read (but for a header not read, which the caller that asked passes
// over).
RowSource untilStopped(RowSource rows, std::function<bool()> stopped);

// The name the pattern of --output gives the form of the record with the
// number: "%n" the number, "%%" a "%" (the command line has checked that
// no other character follows a "%").
std::string outputName(const std::string& pattern, std::size_t number);
