// Fill-in fields: the span rules read left to right along each form line,
// and the forms made by writing into the spans.
#include "editor/form_fields.h"

#include <algorithm>
#include <cassert>

#include "editor/form_text.h"

namespace {

// Finds brace spans in the form's lines and rewrites them where they stand. findFields records the
// place and width of each span, and the writing functions work from that list without searching
// again, so one list serves both filling a form and blanking what lies around its fields, even
// after the braces are overwritten. Each write puts back as many characters as it takes out, which
// keeps the recorded columns right. Names keep their spelling in the list and are compared through
// fieldKey.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNameCharacter(char c) { return isLetter(c) || (c >= '0' && c <= '9') || c == '_'; }
bool isFill(char c) { return c == '.' || c == '_' || c == ' '; }

// The field whose "{" stands at index `open` of the line, or a field of
// width 0 when the text there is none.
FormField fieldAt(const std::string& line, std::size_t open) {
    std::size_t k = open + 1;
    if (k >= line.size() || !isLetter(line[k])) return {};
    while (k < line.size() && isNameCharacter(line[k])) ++k;
    // Trailing underscores are fill, not name.
    std::size_t nameEnd = k;
    while (line[nameEnd - 1] == '_') --nameEnd;
    FormField field;
    field.name = line.substr(open + 1, nameEnd - open - 1);
    // Going back to the end of the name lets the fill loop read the underscores. An alignment mark
    // counts only directly after the name: "{a_>}" is no field.
    k = nameEnd;
    if (k < line.size() && (line[k] == '<' || line[k] == '>' || line[k] == '^')) {
        field.alignment = line[k] == '>' ? FieldAlignment::Right
                          : line[k] == '^' ? FieldAlignment::Centre
                                           : FieldAlignment::Left;
        ++k;
    }
    while (k < line.size() && isFill(line[k])) ++k;
    if (k >= line.size() || line[k] != '}') return {};
    field.column = static_cast<int>(open) + 1;
    // For "{name.....}" with its brace at index 4, k ends at 14, giving column 5 and width 11.
    field.width = static_cast<int>(k - open) + 1;
    return field;
}

bool insideField(const std::vector<FormField>& fields, int line, int column) {
    return std::any_of(fields.begin(), fields.end(), [line, column](const FormField& field) {
        // The end is exclusive: column 5 with width 11 covers columns 5 to 15.
        return field.line == line && column >= field.column && column < field.column + field.width;
    });
}

}  // namespace

std::vector<FormField> findFields(const FormLines& form) {
    std::vector<FormField> fields;
    for (int n = 1; n <= FORM_LINES; ++n) {
        const std::string& line = form[n];
        std::size_t open = line.find('{');
        while (open != std::string::npos) {
            FormField field = fieldAt(line, open);
            // After a brace that opens no field the search moves on by one character only, so
            // "{{a}" still yields the field at the second brace.
            std::size_t next = open + 1;
            if (field.width > 0) {
                field.line = n;
                next = open + static_cast<std::size_t>(field.width);
                fields.push_back(std::move(field));
            }
            open = line.find('{', next);
        }
    }
    return fields;
}

std::string fieldKey(std::string_view name) {
    std::string key(name);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

std::string_view alignmentName(FieldAlignment alignment) {
    switch (alignment) {
    case FieldAlignment::Right: return "right";
    case FieldAlignment::Centre: return "centre";
    case FieldAlignment::Left: break;
    }
    return "left";
}

std::string filledSpan(const FormField& field, std::string_view value) {
    const auto width = static_cast<std::size_t>(field.width);
    // The subtraction below is unsigned, so it needs a value no longer than the span.
    assert(value.size() <= width);
    const std::size_t spare = width - value.size();
    // Centring 3 characters in a width of 8 leaves 5 spare: 2 go before and 3 after.
    const std::size_t before = field.alignment == FieldAlignment::Right    ? spare
                               : field.alignment == FieldAlignment::Centre ? spare / 2
                                                                           : 0;
    std::string span(width, ' ');
    span.replace(before, value.size(), value);
    return span;
}

void fillField(FormLines& form, const FormField& field, std::string_view value) {
    std::string& line = form[field.line];
    assert(line.size() == FORM_COLUMNS && field.column >= 1 && field.column - 1 + field.width <= FORM_COLUMNS);
    line.replace(static_cast<std::size_t>(field.column - 1), static_cast<std::size_t>(field.width),
                 filledSpan(field, value));
}

void fillFields(FormLines& form, const std::vector<FormField>& fields, const std::map<std::string, std::string>& values) {
    for (const FormField& field : fields) {
        const auto found = values.find(fieldKey(field.name));
        // The map's keys must already be in fieldKey form, or they are not found.
        fillField(form, field, found == values.end() ? std::string_view() : std::string_view(found->second));
    }
}

void fillWithMarks(FormLines& form, const std::vector<FormField>& fields) {
    for (const FormField& field : fields) fillField(form, field, std::string(static_cast<std::size_t>(field.width), 'X'));
}

void keepOnlyFields(FormLines& form, const std::vector<FormField>& fields) {
    for (int n = 1; n <= FORM_LINES; ++n) {
        for (int column = 1; column <= FORM_COLUMNS; ++column) {
            char& c = form[n][column - 1];
            // Without the cast, codes from 128 up would be negative where char is signed, and
            // would stay on the form like the marks.
            if (static_cast<unsigned char>(c) >= 32 && !insideField(fields, n, column)) c = ' ';
        }
    }
}

int fieldWidth(const std::vector<FormField>& fields, std::string_view key) {
    int width = 0;
    for (const FormField& field : fields) {
        // Zero can stand for "none found yet" because the shortest span, "{a}", is 3 wide. The key
        // must come in lower case.
        if (fieldKey(field.name) == key && (width == 0 || field.width < width)) width = field.width;
    }
    return width;
}

std::string fieldValue(std::string_view text, int width, std::string& codes) {
    if (std::string reason = codesFromText(text, codes); !reason.empty()) return reason;
    // The length is counted in converted codes, not in UTF-8 bytes. A value that is too long is
    // still left in codes, so callers must look at the returned reason first.
    if (codes.size() <= static_cast<std::size_t>(width)) return {};
    return std::to_string(codes.size()) + " characters, the field holds " + std::to_string(width);
}
