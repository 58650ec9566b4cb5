// Forms for tests: a line of text padded with blanks to the 80 columns of a
// form line, a form of such lines with the others blank, and the bytes of
// its form file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "editor/form_model.h"

inline std::string formLine(const std::string& text) { return text + std::string(FORM_COLUMNS - text.size(), ' '); }

// The form with the numbered lines given and every other line blank.
inline FormLines formOf(const std::vector<std::pair<int, std::string>>& lines) {
    FormLines form;
    for (int n = 1; n <= FORM_LINES; ++n) form[n] = formLine("");
    for (const auto& [n, text] : lines) form[n] = formLine(text);
    return form;
}

// The form file of the form, as SAVE writes it.
inline std::string formFileBytes(const FormLines& form) {
    std::string bytes;
    for (int n = 1; n <= FORM_LINES; ++n) bytes += form[n] + "\r\n";
    return bytes;
}
