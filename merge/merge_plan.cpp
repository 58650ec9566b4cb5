// The merge plan: the header's columns matched with the form's fields, each
// record checked and turned into form codes, and the pages filled from them,
// one record at a time in both readings of the rows.
#include "merge/merge_plan.h"

#include <algorithm>
#include <cassert>
#include <unordered_set>
#include <utility>

namespace {

// The faults in the order found, the first MERGE_FAULTS_KEPT in words and
// the rest counted, so that a table of faulty records takes no more memory
// than a good one. A line already there is not added again (a name that no
// field has can head two columns); every line names the line of the data
// it is about, so only those of the current line need remembering.
struct Faults {
    std::vector<std::string> lines;
    std::size_t notKept = 0;
    int line = -1;
    std::unordered_set<std::string> seen;  // on the current line
};

void addFault(Faults& faults, int line, std::string text) {
    if (line != faults.line) {
        faults.seen.clear();
        faults.line = line;
    }
    if (!faults.seen.insert(text).second) return;
    if (faults.lines.size() < MERGE_FAULTS_KEPT) {
        faults.lines.push_back(std::move(text));
    } else {
        ++faults.notKept;
    }
}

// What one column of the table fills: the key of its field and the
// narrowest span of it; width 0 for a column that fills nothing.
struct MergeColumn {
    std::string key;
    int width = 0;
};

// One reading of the rows: the header's columns once the header is read,
// then the values of the record last read, as form codes, column by column.
struct RowCheck {
    const std::vector<FormField>& fields;
    const MergeNames& names;
    Faults faults;
    bool headerRead = false;
    std::vector<std::string> headerNames;
    std::vector<MergeColumn> columns;
    std::vector<std::string> codes;
};

// The columns the header names, with a fault for each name that no field
// has, each name given a second time, and each field that no column fills.
std::vector<MergeColumn> mergeColumns(const CsvRow& header, RowCheck& check) {
    const std::string where = check.names.data + ":" + std::to_string(header.line);
    std::vector<MergeColumn> columns;
    for (const std::string& name : header.cells) {
        MergeColumn& column = columns.emplace_back();
        const std::string key = fieldKey(name);
        const std::string shown = where + ": field " + name + ": ";
        const int width = fieldWidth(check.fields, key);
        if (width == 0) {
            addFault(check.faults, header.line, shown + "no such field in " + check.names.formFile);
        } else if (std::any_of(columns.begin(), columns.end() - 1, [&key](const MergeColumn& c) { return c.key == key; })) {
            addFault(check.faults, header.line, shown + "a second column of this name");
        } else {
            column = {key, width};
        }
    }
    std::vector<std::string> missing;
    for (const FormField& field : check.fields) {
        const std::string key = fieldKey(field.name);
        const bool filled = std::any_of(columns.begin(), columns.end(), [&key](const MergeColumn& c) { return c.key == key; });
        if (filled || std::find(missing.begin(), missing.end(), key) != missing.end()) continue;
        missing.push_back(key);
        addFault(check.faults, header.line, where + ": field " + field.name + ": no column of the data has this name");
    }
    return columns;
}

// Checks a record against the columns and turns its values into form codes,
// with a fault when it is of another length than the header and for each
// value that does not fit its field.
void checkRecord(const CsvRow& record, RowCheck& check) {
    const std::string where = check.names.data + ":" + std::to_string(record.line) + ": ";
    const std::size_t cells = record.cells.size();
    if (cells != check.columns.size()) {
        addFault(check.faults, record.line,
                 where + std::to_string(cells) + (cells == 1 ? " cell" : " cells") + ", the header has " +
                     std::to_string(check.columns.size()));
        return;
    }
    check.codes.resize(cells);
    for (std::size_t c = 0; c < cells; ++c) {
        if (check.columns[c].width == 0) continue;
        const std::string reason = fieldValue(record.cells[c], check.columns[c].width, check.codes[c]);
        if (reason.empty()) continue;
        addFault(check.faults, record.line, where + "field " + check.headerNames[c] + ": " + reason);
    }
}

// Takes the next row: the header first, then the records.
void takeRow(const CsvRow& row, RowCheck& check) {
    if (check.headerRead) return checkRecord(row, check);
    check.headerRead = true;
    check.headerNames = row.cells;
    check.columns = mergeColumns(row, check);
}

// Why a cell of more characters than a line holds fills nothing: the
// field of its column, or its place in the row when it has none.
std::string longCellFault(std::size_t cell, const RowCheck& check) {
    const std::string tooLong = "more than " + std::to_string(FORM_COLUMNS) + " characters";
    if (check.headerRead && cell <= check.columns.size() && check.columns[cell - 1].width > 0) {
        return "field " + check.headerNames[cell - 1] + ": " + tooLong + ", the field holds " +
               std::to_string(check.columns[cell - 1].width);
    }
    return "cell " + std::to_string(cell) + ": " + tooLong + ", more than any field holds";
}

// Why a row of more cells than the limit is refused: a header with more
// columns than the form can use, or a record longer than the header.
std::string manyCellsFault(const RowCheck& check) {
    const std::string more = "more than " + std::to_string(mergeLimits(check.fields.size()).cells);
    if (check.headerRead) return more + " cells, the header has " + std::to_string(check.columns.size());
    const std::size_t fields = check.fields.size();
    return more + " columns, the form has " + std::to_string(fields) + (fields == 1 ? " field" : " fields");
}

// The faults of how the reading ended: data without a header, data that
// stops being well-formed, or a cell or a row past the limits.
void endReading(const RowsEnd& end, RowCheck& check) {
    const std::string where = check.names.data + ":" + std::to_string(end.line) + ": ";
    switch (end.stop) {
    case CsvStop::None:
        if (!check.headerRead) addFault(check.faults, 0, check.names.data + ": no header row naming the fields");
        break;
    case CsvStop::Malformed: addFault(check.faults, end.line, where + end.problem); break;
    case CsvStop::LongCell: addFault(check.faults, end.line, where + longCellFault(end.cell, check)); break;
    case CsvStop::ManyCells: addFault(check.faults, end.line, where + manyCellsFault(check)); break;
    }
}

// For each field, the column that fills it, once the header has no fault.
std::vector<std::size_t> columnOfEachField(const std::vector<FormField>& fields, const std::vector<MergeColumn>& columns) {
    std::vector<std::size_t> found;
    for (const FormField& field : fields) {
        const std::string key = fieldKey(field.name);
        const auto column = std::find_if(columns.begin(), columns.end(), [&key](const MergeColumn& c) { return c.key == key; });
        assert(column != columns.end());
        found.push_back(static_cast<std::size_t>(column - columns.begin()));
    }
    return found;
}

}  // namespace

CsvLimits mergeLimits(std::size_t fieldCount) {
    return {.cellCharacters = FORM_COLUMNS, .cells = fieldCount + MERGE_SPARE_COLUMNS};
}

MergePlan planMerge(const FormLines& form, const std::vector<FormField>& fields, const RowSource& rows,
                    const PrintSettings& settings, const MergeNames& names) {
    MergePlan plan{form, fields, names, 0, {}, 0};
    if (settings.dataOnly) keepOnlyFields(plan.page, plan.fields);
    RowCheck check{plan.fields, plan.names, {}, false, {}, {}, {}};
    std::size_t taken = 0;
    const RowsEnd end = rows(mergeLimits(plan.fields.size()), [&check, &taken](const CsvRow& row) {
        ++taken;
        takeRow(row, check);
        return true;
    });
    endReading(end, check);
    plan.records = taken == 0 ? 0 : taken - 1;
    plan.faults = std::move(check.faults.lines);
    plan.faultsNotKept = check.faults.notKept;
    return plan;
}

std::vector<std::string> mergePages(const MergePlan& plan, const RowSource& rows, const PageTaker& take) {
    assert(plan.faults.empty());
    RowCheck check{plan.fields, plan.names, {}, false, {}, {}, {}};
    std::vector<std::size_t> fieldColumns;
    // Every record fills every field across its whole span, so one page
    // serves them all.
    FormLines page = plan.page;
    std::size_t record = 0;
    bool taken = true;  // the taker wants the next page
    // A row with a fault stops the reading, as the taker can: the source
    // hands no row after a false.
    const RowsEnd end = rows(mergeLimits(plan.fields.size()), [&](const CsvRow& row) {
        const bool isHeader = !check.headerRead;
        takeRow(row, check);
        if (!check.faults.lines.empty()) return false;
        if (isHeader) {
            fieldColumns = columnOfEachField(plan.fields, check.columns);
            return true;
        }
        for (std::size_t k = 0; k < plan.fields.size(); ++k) {
            fillField(page, plan.fields[k], check.codes[fieldColumns[k]]);
        }
        taken = take(page, ++record);
        return taken;
    });
    if (taken) endReading(end, check);
    return std::move(check.faults.lines);
}

RowSource untilStopped(RowSource rows, std::function<bool()> stopped) {
    return [rows = std::move(rows), stopped = std::move(stopped)](const CsvLimits& limits, const RowTaker& take) {
        return rows(limits, [&take, &stopped](const CsvRow& row) { return !stopped() && take(row); });
    };
}

std::string outputName(const std::string& pattern, std::size_t number) {
    std::string name;
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        if (pattern[k] != '%') {
            name += pattern[k];
        } else {
            name += pattern[++k] == 'n' ? std::to_string(number) : "%";
        }
    }
    return name;
}
