// Fill-in fields: spans of ordinary form text such as {name.....} or
// {total>____} that name a value, found in reading order, and the forms
// made from them: filled with values, with X across every field to line
// paper up, or with nothing but the fields left to print.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "editor/form_model.h"

enum class FieldAlignment { Left, Right, Centre };

// One span of a field on a form line; the width counts the braces too.
struct FormField {
    std::string name;  // as the form spells it
    int line = 0;
    int column = 0;
    int width = 0;
    FieldAlignment alignment = FieldAlignment::Left;
};

// Every field span of the form, line by line from left to right. A span is
// "{", a name (an ASCII letter, then letters, digits and "_", not ending in
// "_"), one of the marks "<", ">" or "^" if wanted, any number of ".", "_"
// and blanks, and "}"; any other text with braces is no field.
std::vector<FormField> findFields(const FormLines& form);

// The name as names are compared: ASCII letters in lower case.
std::string fieldKey(std::string_view name);

// "left", "right" or "centre".
std::string_view alignmentName(FieldAlignment alignment);

// The span's text filled with the value (form codes, at most the span's
// width) as fillField writes it: aligned and padded with blanks.
std::string filledSpan(const FormField& field, std::string_view value);

// Writes the value (form codes, at most the span's width) into the span,
// aligned and padded with blanks; a centred value leaves the odd blank on
// its right, and an empty value leaves the span blank.
void fillField(FormLines& form, const FormField& field, std::string_view value);

// Fills every span with the value of its name, found by the name's key
// (values in form codes that fit the narrowest span of the name), and the
// spans of a name without one with blanks: the page of a filled form.
void fillFields(FormLines& form, const std::vector<FormField>& fields, const std::map<std::string, std::string>& values);

// Fills every span with X across its whole width: the page that lines
// preprinted paper up.
void fillWithMarks(FormLines& form, const std::vector<FormField>& fields);

// Blanks every character outside the spans, so that only the values reach
// the paper. Codes below 32 stay: the print job prints the attribute marks
// among them as their printer codes and every other one as a blank, so a
// field in a bold span still prints bold.
void keepOnlyFields(FormLines& form, const std::vector<FormField>& fields);

// The width of the narrowest span of the field named by the key; 0 when
// the form has no such field.
int fieldWidth(const std::vector<FormField>& fields, std::string_view key);

// Converts a UTF-8 value into the form codes of a field `width` wide; the
// empty text when it fits, else why not: a character that a form cannot
// hold, one whose code is 0-31 or 127 (an attribute mark or another code
// that acts on the printer), or more characters than the field holds. Every
// way of filling a field checks its value here.
std::string fieldValue(std::string_view text, int width, std::string& codes);
