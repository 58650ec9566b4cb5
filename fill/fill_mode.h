// The fill-in mode: the form's fields are the input fields of a record on
// the screen. Tab goes from field to field, each value is checked as it is
// typed, F2 prints the filled form, F10 keeps the record as a row of the
// table of --data, and PgUp and PgDn bring the kept records back.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "console/line_input.h"
#include "editor/form_fields.h"
#include "editor/form_model.h"
#include "editor/print_settings.h"
#include "fill/fill_table.h"

// Everything the mode works on, for one run.
struct FillState {
    // The form and what the command line asks for: the names as given
    // (UTF-8), the print settings of F2, and the table's columns (the index
    // of each column's name; the reading order for a new table).
    std::string formFile;
    std::string table;  // empty without --data
    PrintSettings print;
    FormLines form;
    std::vector<FormField> fields;
    std::vector<FillName> names;
    std::vector<std::size_t> nameOfSpan;  // the index in names of each span's name
    std::vector<std::size_t> columns;
    // The record on the screen, one value a name in form codes, and the
    // values as they were last kept or brought back (all empty for a new
    // record): values that differ from them are not kept.
    std::vector<std::string> values;
    std::vector<std::string> keptValues;
    // The values of the record kept last, for F3; empty before the first.
    std::vector<std::string> ditto;
    // The record's place in the table from 1, 0 for a new record; the
    // table's records when it was last read; and the row of a record
    // brought back as it stood in the table.
    std::size_t place = 0;
    std::size_t records = 0;
    std::string row;
    // The span the cursor is in, the editing of its name's value, and the
    // form line shown on row 1.
    std::size_t span = 0;
    LineEdit edit;
    int viewTop = 1;
    // What the bottom row says in place of the field's name and the keys,
    // until the next key; empty for nothing.
    std::string message;
};

// Loads the form and checks it and the table before the terminal is needed:
// the form must have fields, an existing table a header that names exactly
// them, a new table a place that takes it, and --right must leave the form
// on the line. 0 when the mode can start; otherwise the exit status, with
// the refusal on standard error ("formedit: note.frm: no fields to fill
// (see FIELDS in formedit(1))").
int prepareFillIn(const CommandLine& line, FillState& state);

// Runs the mode on the screen, from the record of the state (a new one
// after prepareFillIn) with the cursor in its first field, until Esc or
// Ctrl+C ends it after asking about values that are not kept.
void fillIn(FillState& state);

// Whether the screen holds values that are not kept.
bool holdsUnkeptValues(const FillState& state);

// For a way out other than Esc (an ending signal, a hangup): writes the
// values that are not kept as a CSV of its header and one row into a new
// file, TABLE.save or FORM.fill.save, as the rescue of an edited form is
// written. The line for standard error; empty when nothing was unkept.
std::string rescueRecord(const FillState& state);
