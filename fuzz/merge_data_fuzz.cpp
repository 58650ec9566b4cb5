// Fuzz target: the fill-in fields of a form and the CSV data of a merge,
// both from arbitrary bytes. The bytes before the first NUL are the form's
// lines, the rest the data. Every span found must be a brace text of its
// own width inside its line, apart from every other span; no row of the
// data may start on a line before the one before it, and the data read in
// pieces must give the same rows; every cell that converts and fits must
// fill its fields without changing a line's length or anything outside the
// field; and a merge plan of the data that finds no fault must hand one
// such page for each record, in order.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "csv/csv_table.h"
#include "editor/form_fields.h"
#include "editor/form_model.h"
#include "editor/print_settings.h"
#include "merge/merge_plan.h"

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "merge data: %s\n", what);
    std::abort();
}

FormLines formOf(std::string_view text) {
    FormLines form;
    for (int n = 1; n <= FORM_LINES; ++n) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string line(text.substr(0, std::min<std::size_t>(end, FORM_COLUMNS)));
        line.resize(FORM_COLUMNS, ' ');
        form[n] = line;
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return form;
}

void checkFields(const FormLines& form, const std::vector<FormField>& fields) {
    int line = 0;
    int end = 0;  // the column after the last span on the line
    for (const FormField& field : fields) {
        if (field.line < line || field.line > FORM_LINES) broken("spans out of reading order");
        if (field.line > line) end = 1;
        line = field.line;
        if (field.column < end || field.width < 3 || field.column + field.width - 1 > FORM_COLUMNS) {
            broken("a span outside its line or over another");
        }
        end = field.column + field.width;
        const std::string& text = form[line];
        if (text[field.column - 1] != '{' || text[end - 2] != '}') broken("a span without its braces");
        if (field.name.empty() || fieldWidth(fields, fieldKey(field.name)) == 0) broken("a field without its name");
    }
}

// The filled form has lines of 80 characters that differ from the form's
// only inside the fields.
void checkFilled(const FormLines& form, const FormLines& filled, const std::vector<FormField>& fields) {
    std::array<std::array<bool, FORM_COLUMNS>, FORM_LINES> inField{};
    for (const FormField& field : fields) {
        for (int column = field.column; column < field.column + field.width; ++column) {
            inField[field.line - 1][column - 1] = true;
        }
    }
    for (int n = 1; n <= FORM_LINES; ++n) {
        if (filled[n].size() != FORM_COLUMNS) broken("a filled line of another length");
        for (int column = 1; column <= FORM_COLUMNS; ++column) {
            const bool changed = filled[n][column - 1] != form[n][column - 1];
            if (changed && !inField[n - 1][column - 1]) broken("a fill outside its field");
        }
    }
}

// The merge plan over the table: the records counted, and without a fault
// a page for each of them.
void checkMerge(const FormLines& form, const std::vector<FormField>& fields, const CsvTable& table) {
    const RowSource rows = [&table](const CsvLimits&, const RowTaker& take) {
        for (const CsvRow& row : table.rows) {
            if (!take(row)) return RowsEnd{};
        }
        return table.end;
    };
    const MergePlan plan = planMerge(form, fields, rows, PrintSettings{}, {"data", "form"});
    if (plan.records != (table.rows.empty() ? 0 : table.rows.size() - 1)) broken("records miscounted");
    if (!plan.faults.empty()) return;
    if (table.end.stop != CsvStop::None) broken("malformed data without its fault");
    std::size_t pages = 0;
    const std::vector<std::string> faults = mergePages(plan, rows, [&](const FormLines& page, std::size_t record) {
        if (record != ++pages) broken("pages out of order");
        checkFilled(form, page, fields);
        return true;
    });
    if (!faults.empty() || pages != plan.records) broken("a checked merge that does not fill every record");
}

// The data read in pieces of a few bytes gives the rows and the end that
// the whole of it gives.
void checkPieces(std::string_view data, const CsvTable& table) {
    const std::size_t step = 1 + data.size() % 7;
    std::size_t given = 0;
    const CsvBytes bytes = [&](char* buffer, std::size_t size) {
        const std::size_t count = std::min({size, step, data.size() - given});
        std::copy_n(data.data() + given, count, buffer);
        given += count;
        return count;
    };
    std::size_t k = 0;
    const CsvEnd end = readCsvRows(bytes, ',', CsvLimits{}, [&](const CsvRow& row) {
        if (k >= table.rows.size() || row.line != table.rows[k].line || row.cells != table.rows[k].cells) {
            broken("rows in pieces unlike the rows of the whole");
        }
        ++k;
        return true;
    });
    if (k != table.rows.size() || end.stop != table.end.stop || end.line != table.end.line) {
        broken("data in pieces ends unlike the whole");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = std::min(bytes.find('\0'), bytes.size());
    const FormLines form = formOf(bytes.substr(0, split));
    const std::vector<FormField> fields = findFields(form);
    checkFields(form, fields);

    const std::string_view csv = bytes.substr(std::min(split + 1, bytes.size()));
    const CsvTable table = readCsv(csv, ',');
    checkPieces(csv, table);
    int previous = 0;
    for (const CsvRow& row : table.rows) {
        // A lone carriage return ends a row within a line.
        if (row.line < previous || row.line < 1) broken("rows out of line order");
        previous = row.line;
    }
    if (table.end.stop != CsvStop::None && (table.end.line <= 0 || table.end.problem.empty())) {
        broken("a problem without its line");
    }

    FormLines filled = form;
    for (const CsvRow& row : table.rows) {
        for (std::size_t k = 0; k < row.cells.size() && k < fields.size(); ++k) {
            std::string codes;
            if (!fieldValue(row.cells[k], fields[k].width, codes).empty()) continue;
            fillField(filled, fields[k], codes);
        }
    }
    checkFilled(form, filled, fields);
    checkMerge(form, fields, table);
    return 0;
}
