// The merge plan: the header's columns matched with the form's fields, each
// record checked and turned into form codes, and the pages filled from them,
// one record at a time in both readings of the rows.
#include "merge/merge_plan.h"

#include <algorithm>
#include <cassert>
#include <unordered_set>
#include <utility>

namespace {

// The faults in the order found; a line already there is not added again
// (a name that no field has can head two columns).
struct Faults {
    std::vector<std::string> lines;
    std::unordered_set<std::string> seen;
};

void addFault(Faults& faults, std::string line) {
    if (faults.seen.insert(line).second) faults.lines.push_back(std::move(line));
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
            addFault(check.faults, shown + "no such field in " + check.names.formFile);
        } else if (std::any_of(columns.begin(), columns.end() - 1, [&key](const MergeColumn& c) { return c.key == key; })) {
            addFault(check.faults, shown + "a second column of this name");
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
        addFault(check.faults, where + ": field " + field.name + ": no column of the data has this name");
    }
    return columns;
}

// Checks a record against the columns and turns its values into form codes,
// with a fault when it is of another length than the header and for each
// value that does not fit its field; true when it has none.
bool checkRecord(const CsvRow& record, RowCheck& check) {
    const std::string where = check.names.data + ":" + std::to_string(record.line) + ": ";
    const std::size_t cells = record.cells.size();
    if (cells != check.columns.size()) {
        addFault(check.faults, where + std::to_string(cells) + (cells == 1 ? " cell" : " cells") + ", the header has " +
                                   std::to_string(check.columns.size()));
        return false;
    }
    bool fits = true;
    check.codes.resize(cells);
    for (std::size_t c = 0; c < cells; ++c) {
        if (check.columns[c].width == 0) continue;
        const std::string reason = fieldValue(record.cells[c], check.columns[c].width, check.codes[c]);
        if (reason.empty()) continue;
        addFault(check.faults, where + "field " + check.headerNames[c] + ": " + reason);
        fits = false;
    }
    return fits;
}

// Takes the next row: the header first, then the records; true for a record
// that has no fault.
bool takeRow(const CsvRow& row, RowCheck& check) {
    if (check.headerRead) return checkRecord(row, check);
    check.headerRead = true;
    check.headerNames = row.cells;
    check.columns = mergeColumns(row, check);
    return false;
}

// The faults of how the reading ended: data without a header, or data that
// stops being well-formed.
void endReading(const RowsEnd& end, RowCheck& check) {
    const std::string& data = check.names.data;
    if (!check.headerRead && end.problemLine == 0) addFault(check.faults, data + ": no header row naming the fields");
    if (end.problemLine != 0) addFault(check.faults, data + ":" + std::to_string(end.problemLine) + ": " + end.problem);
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

MergePlan planMerge(const FormLines& form, const std::vector<FormField>& fields, const RowSource& rows,
                    const PrintSettings& settings, const MergeNames& names) {
    MergePlan plan{form, fields, names, 0, {}};
    if (settings.dataOnly) keepOnlyFields(plan.page, plan.fields);
    RowCheck check{plan.fields, plan.names, {}, false, {}, {}, {}};
    std::size_t taken = 0;
    const RowsEnd end = rows([&check, &taken](const CsvRow& row) {
        ++taken;
        takeRow(row, check);
        return true;
    });
    endReading(end, check);
    plan.records = taken == 0 ? 0 : taken - 1;
    plan.faults = std::move(check.faults.lines);
    return plan;
}

std::vector<std::string> mergePages(const MergePlan& plan, const RowSource& rows, const PageTaker& take) {
    assert(plan.faults.empty());
    RowCheck check{plan.fields, plan.names, {}, false, {}, {}, {}};
    std::vector<std::size_t> fieldColumns;
    FormLines page = plan.page;
    std::size_t record = 0;
    bool faulty = false;
    bool taken = true;  // the taker wants the next page
    const RowsEnd end = rows([&](const CsvRow& row) {
        if (faulty || !taken) return false;
        const bool isHeader = !check.headerRead;
        const bool fits = takeRow(row, check);
        faulty = !check.faults.lines.empty();
        if (faulty) return false;
        if (isHeader) {
            fieldColumns = columnOfEachField(plan.fields, check.columns);
        } else if (fits) {
            page = plan.page;
            for (std::size_t k = 0; k < plan.fields.size(); ++k) {
                fillField(page, plan.fields[k], check.codes[fieldColumns[k]]);
            }
            taken = take(page, ++record);
        }
        return taken;
    });
    if (taken) endReading(end, check);
    return std::move(check.faults.lines);
}

RowSource untilStopped(RowSource rows, std::function<bool()> stopped) {
    return [rows = std::move(rows), stopped = std::move(stopped)](const RowTaker& take) {
        return rows([&take, &stopped](const CsvRow& row) { return !stopped() && take(row); });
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
