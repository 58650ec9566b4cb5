// The fill-in mode: its checks before the terminal, its screen (the form
// with every field showing its value), its keys, and the rescue of the
// record on the screen.
#include "fill/fill_mode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "app/command_runs.h"
#include "app/rescue.h"
#include "console/console.h"
#include "console/file_names.h"
#include "console/files.h"
#include "console/keys.h"
#include "console/service_error.h"
#include "editor/help.h"
#include "editor/menu_table.h"
#include "editor/message_fit.h"
#include "editor/message_line.h"
#include "print/print_job.h"

namespace {

// The attributes of the form and of the field being filled (0 on 7, as the
// menu's highlight).
constexpr int NORMAL_FOREGROUND = 7;
constexpr int HIGHLIGHT_FOREGROUND = 0;
constexpr int HIGHLIGHT_BACKGROUND = 7;

constexpr std::string_view KEYS = "Tab next  F2 print  F10 keep  Esc end";
constexpr std::string_view NO_TABLE = "Start with --data TABLE to keep records.";
constexpr std::string_view KEEP_QUESTION = "Keep this record ?";

// The help page, row by row in code page 437 (24-27 are the arrows); the
// keys first, so that a terminal of 12 rows shows them before PgDn.
constexpr std::string_view HELP_ROWS[] = {
    " formedit fill-in help",
    "",
    " Fields    Tab and Enter go to the next field, Shift+Tab to the one before;",
    "           both wrap. \x18 \x19 go to the nearest field above or below.",
    " Typing    \x1b \x1a Home End move, Backspace and Del delete, Ins insert mode,",
    "           Ctrl+End erases to the end, Ctrl+U the whole field. A key that",
    "           would overfill the field, or a character it cannot hold, rings",
    "           the bell.",
    " F3        The value the field had in the record kept last.",
    " F2        Print the form filled in, where FORMEDIT_PRINTER says.",
    " F10       Keep the record as a row of the table (Ctrl+S does it too);",
    "           the fields clear for the next one. A record brought back with",
    "           PgUp is replaced in its row.",
    " PgUp PgDn Bring the kept records back one at a time, to print or correct;",
    "           PgDn after the last one gives a new record.",
    " Esc       End; values not kept are asked about first. Ctrl+C too.",
    " F1        This help. The manual: man formedit, FILL-IN.",
    "",
    " The table is the CSV file of --data; without it records are not kept.",
};

bool isEmpty(const std::vector<std::string>& values) {
    return std::all_of(values.begin(), values.end(), [](const std::string& v) { return v.empty(); });
}

const FormField& currentField(const FillState& s) { return s.fields[s.span]; }
std::size_t currentName(const FillState& s) { return s.nameOfSpan[s.span]; }

// Whether a value in form codes may fill a field of the width: the check
// that every way of filling a field makes.
bool fits(std::string_view codes, int width) {
    std::string converted;
    return fieldValue(valueText(std::string(codes)), width, converted).empty();
}

// Puts the cursor into the span, after its name's value, insert mode off;
// the view follows it.
void enterSpan(FillState& s, std::size_t span) {
    s.span = span;
    const std::size_t name = currentName(s);
    const int width = s.names[name].width;
    s.edit = LineEdit{};
    s.edit.text = s.values[name];
    s.edit.position = static_cast<int>(s.edit.text.size());
    s.edit.limit = width;
    s.edit.rightTypesBlank = false;
    s.edit.accepts = [width](std::string_view text) { return fits(text, width); };
    const int line = currentField(s).line;
    if (line < s.viewTop) s.viewTop = line;
    if (line > s.viewTop + VIEW_ROWS - 1) s.viewTop = line - VIEW_ROWS + 1;
}

void enterFirstField(FillState& s) { enterSpan(s, s.names.front().firstSpan); }

// Shows the message on the bottom row until the next key, with the bell
// for a refusal.
void say(FillState& s, std::string_view message) { s.message = std::string(message); }
void refuse(FillState& s, std::string_view message) {
    beep();
    say(s, message);
}

// A name or a fault in UTF-8 as the screen shows it.
std::string shown(const std::string& text) { return shownName(text); }

// ------------------------------------------------------------ the screen

// Form line n as the screen shows it: every span with its name's value as
// it will print, those without a value their template; the spans of the
// name being typed show it from their left edge, the span with the cursor
// blank where it has none.
std::string shownLine(const FillState& s, int n) {
    std::string line = s.form[n];
    const std::size_t typed = currentName(s);
    for (std::size_t k = 0; k < s.fields.size(); ++k) {
        const FormField& field = s.fields[k];
        if (field.line != n) continue;
        const std::size_t name = s.nameOfSpan[k];
        const std::string& value = s.values[name];
        if (value.empty() && k != s.span) continue;
        std::string text = value;
        if (name == typed) {
            text.resize(static_cast<std::size_t>(field.width), ' ');
        } else {
            text = filledSpan(field, value);
        }
        line.replace(static_cast<std::size_t>(field.column - 1), static_cast<std::size_t>(field.width), text);
    }
    return line;
}

// Writes a row of the view: the line in 7 on 0, the span with the cursor
// highlighted across its whole width.
void writeRow(const FillState& s, int row, const std::string& line) {
    setColor(NORMAL_FOREGROUND, 0);
    locate(row, 1);
    printGlyphs(line);
    const FormField& field = currentField(s);
    if (field.line == s.viewTop + row - 1) {
        setColor(HIGHLIGHT_FOREGROUND, HIGHLIGHT_BACKGROUND);
        locate(row, field.column);
        printGlyphs(line.substr(static_cast<std::size_t>(field.column - 1), static_cast<std::size_t>(field.width)));
        setColor(NORMAL_FOREGROUND, 0);
    }
}

// Rows 1-24, every one each time: the renderer sends only the cells that
// changed.
void drawView(const FillState& s) {
    for (int row = 1; row <= VIEW_ROWS; ++row) writeRow(s, row, shownLine(s, s.viewTop + row - 1));
}

// Where the record stands: "new", or "3 of 41".
std::string placeText(const FillState& s) {
    if (s.place == 0) return "new";
    return std::to_string(s.place) + " of " + std::to_string(s.records);
}

// The bottom row: the field's name and width, the record's place and the
// keys, in the prompt area (the name shortened in its middle when the
// row is too short for all), or the message in their place.
std::string bottomText(const FillState& s) {
    if (!s.message.empty()) return cutToFit(" " + s.message, MESSAGE_COLUMNS);
    const FillName& name = s.names[currentName(s)];
    const std::string after = " (" + std::to_string(name.width) + ")  " + placeText(s);
    const std::string keys = "    " + std::string(KEYS);
    const int room = PROMPT_COLUMNS - 1 - static_cast<int>(after.size() + keys.size());
    if (room >= SHORTEST_NAME || room >= static_cast<int>(name.name.size())) {
        return " " + shortenedName(name.name, room) + after + keys;
    }
    const int alone = PROMPT_COLUMNS - 1 - static_cast<int>(after.size());
    return " " + shortenedName(name.name, alone) + after;
}

void drawBottomRow(const FillState& s) {
    std::string text = bottomText(s);
    text.resize(SCREEN_COLUMNS, ' ');
    setColor(NORMAL_FOREGROUND, 0);
    locate(MESSAGE_ROW, 1, false);
    printGlyphs(text);
}

// The whole screen for the next key, the cursor in the field after the
// edit position (on its last cell when the value fills it).
void drawScreen(const FillState& s) {
    drawView(s);
    drawBottomRow(s);
    const FormField& field = currentField(s);
    const int offset = std::min(s.edit.position, field.width - 1);
    locate(field.line - s.viewTop + 1, field.column + offset, true);
    Screen.insertCursor = s.edit.insert;
    showKeyGuide(KeyGuide::FillIn);
}

// ------------------------------------------------------------ the keys

// The first span of the next name in reading order (or the one before),
// round from the last to the first.
void nextName(FillState& s, int step) {
    const auto count = static_cast<long>(s.names.size());
    const long next = ((static_cast<long>(currentName(s)) + step) % count + count) % count;
    enterSpan(s, s.names[static_cast<std::size_t>(next)].firstSpan);
}

// The span nearest to the cursor on the lines above (step -1) or below
// (step 1): on the nearest such line, the span nearest to the cursor's
// column; none at the top or the bottom.
std::optional<std::size_t> nearestSpan(const FillState& s, int step) {
    const int line = currentField(s).line;
    const int column = currentField(s).column + std::min(s.edit.position, currentField(s).width - 1);
    std::optional<std::size_t> best;
    std::pair<int, int> bestDistance;
    for (std::size_t k = 0; k < s.fields.size(); ++k) {
        const FormField& field = s.fields[k];
        if ((field.line - line) * step <= 0) continue;
        const int across = column < field.column                  ? field.column - column
                           : column >= field.column + field.width ? column - (field.column + field.width - 1)
                                                                  : 0;
        const std::pair<int, int> distance{std::abs(field.line - line), across};
        if (!best || distance < bestDistance) {
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

void moveVertically(FillState& s, int step) {
    const std::optional<std::size_t> span = nearestSpan(s, step);
    if (!span) {
        beep();
        return;
    }
    enterSpan(s, *span);
}

// Takes the record on the screen as it now stands in the table.
void broughtBack(FillState& s, const TableRecord& record) {
    s.values = record.values;
    s.keptValues = record.values;
    s.place = record.place;
    s.records = record.records;
    s.row = record.bytes;
}

void newRecord(FillState& s) {
    s.values.assign(s.names.size(), std::string());
    s.keptValues = s.values;
    s.place = 0;
    s.row.clear();
}

// F10: appends a new record to the table, or replaces the record brought
// back; true when it is kept. A new record's fields then clear for the
// next one. What goes wrong is said on the bottom row, and the record
// stays on the screen.
bool keepRecord(FillState& s) {
    if (s.table.empty()) {
        refuse(s, NO_TABLE);
        return false;
    }
    if (isEmpty(s.values)) {
        refuse(s, "Nothing to keep: every field is empty.");
        return false;
    }
    std::string fault;
    const Failure failed = failureOf([&s, &fault] {
        fault = s.place == 0 ? appendRecord(s.table, s.names, s.values, s.formFile)
                             : replaceRecord(s.table, s.names, s.place, s.row, s.values, s.formFile);
    });
    if (failed.number == DISK_FULL) {
        refuse(s, "Disk is full.");
        return false;
    }
    if (failed.number != 0 || !fault.empty()) {
        refuse(s, shown(failed.number != 0 ? "Not kept: " + failed.message + "." : fault + "."));
        return false;
    }
    s.ditto = s.values;
    if (s.place == 0) {
        newRecord(s);
        say(s, "Kept in " + shown(s.table) + ".");
    } else {
        s.keptValues = s.values;
        say(s, "Record " + placeText(s) + " replaced in " + shown(s.table) + ".");
    }
    enterFirstField(s);
    return true;
}

// Before the record is left (PgUp, PgDn, Esc): when it holds values that
// are not kept, asks whether to keep it, YES first. True when it may be
// left: kept, NO, or nothing to ask; false for Esc or a keep that failed.
bool leaveRecord(FillState& s) {
    if (!holdsUnkeptValues(s)) return true;
    switch (askForChoice(KEEP_QUESTION, MENU_YES_NO, false)) {
    case YES_NO_YES: return keepRecord(s);
    case YES_NO_NO: return true;
    default: return false;
    }
}

// Reads the record at the place (0 for the last) for PgUp and PgDn; a
// failure of the table is said on the bottom row.
std::optional<TableRecord> readBack(FillState& s, std::size_t place) {
    TableRecord record;
    const Failure failed = failureOf([&s, &record, place] { record = readRecord(s.table, s.names, place, s.formFile); });
    if (failed.number != 0) {
        refuse(s, shown("Cannot read " + s.table + ": " + failed.message + "."));
        return std::nullopt;
    }
    return record;
}

// PgUp (step -1) and PgDn (step 1): the record before or after this one in
// the table, a record that does not fit the form passed over with a word;
// PgUp on a new record brings the last one back, PgDn on the last one
// gives a new record.
void browse(FillState& s, int step) {
    if (s.table.empty()) return refuse(s, NO_TABLE);
    if (step > 0 && s.place == 0) return refuse(s, "This is a new record: PgUp brings the kept ones back.");
    if (step < 0 && s.place == 1) return refuse(s, "This is the first record.");
    if (!leaveRecord(s)) return;
    // Place 0 reads the last record.
    std::size_t place = s.place == 0 ? 0 : step < 0 ? s.place - 1 : s.place + 1;
    std::string passed;
    for (;;) {
        const std::optional<TableRecord> record = readBack(s, place);
        if (!record) return;
        if (record->place == 0) {
            if (step > 0 && record->tableFault.empty()) {
                newRecord(s);
                s.records = record->records;
                enterFirstField(s);
                say(s, passed);
                return;
            }
            if (!record->tableFault.empty()) return refuse(s, shown(record->tableFault + "."));
            return refuse(s, passed.empty() ? "No record is kept in " + shown(s.table) + " yet." : passed);
        }
        if (record->fault.empty()) {
            broughtBack(s, *record);
            enterFirstField(s);
            say(s, passed);
            return;
        }
        passed = shown("Record " + std::to_string(record->place) + " skipped: " + record->fault + ".");
        if (step < 0 && record->place == 1) return refuse(s, passed);
        place = step < 0 ? record->place - 1 : record->place + 1;
    }
}

// F3: the value the field had in the record kept last.
void ditto(FillState& s) {
    if (s.ditto.empty()) return refuse(s, "No record has been kept yet to copy from.");
    const std::size_t name = currentName(s);
    s.values[name] = s.ditto[name];
    enterSpan(s, s.span);
}

// F2: the form filled with the values, as --print --set prints it.
void printRecord(const FillState& s) {
    FormLines page = s.form;
    for (std::size_t k = 0; k < s.fields.size(); ++k) fillField(page, s.fields[k], s.values[s.nameOfSpan[k]]);
    if (s.print.dataOnly) keepOnlyFields(page, s.fields);
    runPrintJob(page, s.print);
}

// A key of line input's editing for the value of the field.
void editValue(FillState& s, const std::string& key) {
    const EditStep step = editLine(s.edit, key);
    if (step.outcome == EditOutcome::Changed) s.values[currentName(s)] = s.edit.text;
}

// Acts on one key; false when it ends the mode.
bool takeKey(FillState& s, const std::string& key) {
    const auto first = static_cast<std::uint8_t>(key[0]);
    if (first != 0) {
        switch (first) {
        case CODE_TAB:
        case CODE_ENTER: nextName(s, 1); return true;
        case CODE_ESC:
        case CTRL_C: return !leaveRecord(s);
        case CTRL_S: keepRecord(s); return true;
        case CTRL_J: beep(); return true;
        default: editValue(s, key); return true;
        }
    }
    const int code = key.size() > 1 ? static_cast<std::uint8_t>(key[1]) : 0;
    switch (code) {
    case EXT_SHIFT_TAB: nextName(s, -1); return true;
    case EXT_UP: moveVertically(s, -1); return true;
    case EXT_DOWN: moveVertically(s, 1); return true;
    case EXT_PGUP: browse(s, -1); return true;
    case EXT_PGDN: browse(s, 1); return true;
    case EXT_F1: showHelpPage(HELP_ROWS, EditorState.formFileName); return true;
    case EXT_F1 + 1: printRecord(s); return true;
    case EXT_F1 + 2: ditto(s); return true;
    case EXT_F10: keepRecord(s); return true;
    default: editValue(s, key); return true;
    }
}

// Refuses the run with one line on standard error.
int refusal(const std::string& line) {
    writeErrorLine("formedit: " + line);
    return 1;
}

// Whether a new table can be made at the path, and an existing one
// written; the system's reason when not.
std::string tablePlaceFault(const std::string& table, bool exists) {
    const std::string place = exists ? table : directoryOf(table);
    struct stat status {};
    if (!exists && (stat(place.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))) {
        return table + ": " + std::string(serviceErrorMessage(PATH_NOT_FOUND));
    }
    if (faccessat(AT_FDCWD, place.c_str(), W_OK, AT_EACCESS) != 0) {
        return table + ": " + std::string(serviceErrorMessage(failureNumber(errno, FileOperation::Writing, table)));
    }
    return {};
}

}  // namespace

int prepareFillIn(const CommandLine& line, FillState& s) {
    s.formFile = line.operands.front();
    s.table = line.fillData;
    s.print = line.print;
    if (const Failure failed = loadNamedForm(s.formFile, s.form); failed.number != 0) {
        return refusal(s.formFile + ": " + failed.message);
    }
    s.fields = findFields(s.form);
    if (s.fields.empty()) return refusal(s.formFile + ": no fields to fill (see FIELDS in formedit(1))");
    s.names = fillNames(s.fields);
    for (const FormField& field : s.fields) s.nameOfSpan.push_back(nameIndex(s.names, fieldKey(field.name)));
    FormLines page = s.form;
    if (s.print.dataOnly) keepOnlyFields(page, s.fields);
    if (const std::string fault = marginFault(s.print, s.formFile, page, s.fields); !fault.empty()) {
        writeErrorLine(fault);
        return 1;
    }
    s.columns = readingOrder(s.names);
    if (!s.table.empty()) {
        TableHeader header;
        const Failure failed = failureOf([&s, &header] { header = readTableHeader(s.table, s.names); });
        if (failed.number != 0) return refusal(s.table + ": " + failed.message);
        if (!header.fault.empty()) return refusal(header.fault);
        if (header.exists) {
            const TableColumns columns = matchHeader(header.cells, s.names, s.table, s.formFile);
            if (!columns.fault.empty()) return refusal(columns.fault);
            s.columns = columns.names;
        }
        struct stat status {};
        const bool exists = stat(s.table.c_str(), &status) == 0;
        if (const std::string fault = tablePlaceFault(s.table, exists); !fault.empty()) return refusal(fault);
    }
    newRecord(s);
    return 0;
}

void fillIn(FillState& s) {
    setColor(NORMAL_FOREGROUND, 0);
    clearScreen();
    enterFirstField(s);
    for (;;) {
        drawScreen(s);
        const std::string key = waitAnyKey(WindowKeys::Pages);
        if (key.empty()) continue;
        s.message.clear();
        if (!takeKey(s, key)) return;
    }
}

bool holdsUnkeptValues(const FillState& s) { return s.values != s.keptValues; }

std::string rescueRecord(const FillState& s) {
    if (!holdsUnkeptValues(s)) return {};
    const std::string place = s.table.empty() ? s.formFile + ".fill.save" : s.table + ".save";
    const auto write = [&s] {
        writeText(headerRow(s.names, s.columns));
        writeText(recordRow(s.values, s.columns));
    };
    return rescueToFile(place, write, "the record that was not kept");
}
