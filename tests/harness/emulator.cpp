/*
 * Keeps a libvterm terminal that turns a program's output into a screen the tests can question.
 * Bytes go in through feed, and while libvterm parses them it calls back into the object: property
 * changes and titles are stored in fields, and replies to queries leave through answer. The cell
 * and cursor queries ask libvterm at the time of the call, and convert between rows and columns
 * counted from 1 here and from 0 there. The callbacks hold a pointer to the object, so it has to
 * stay at one address for its whole life.
 */
#include "tests/harness/emulator.h"

#include <vterm.h>

#include "console/cp437.h"

namespace {

// The cast relies on the constructor passing this as the user pointer. Returning 1 tells libvterm
// that the property was handled.
int onTermProp(VTermProp prop, VTermValue* value, void* self) {
    if (prop == VTERM_PROP_CURSORVISIBLE || prop == VTERM_PROP_ALTSCREEN) {
        static_cast<Emulator*>(self)->noteProperty(prop, value->boolean != 0);
    }
    if (prop == VTERM_PROP_TITLE && value->string != nullptr) static_cast<Emulator*>(self)->noteTitle(value->string);
    return 1;
}

void onOutput(const char* bytes, size_t length, void* self) {
    static_cast<Emulator*>(self)->answer(std::string_view(bytes, length));
}

VTermScreenCallbacks screenCallbacks() {
    VTermScreenCallbacks callbacks{};
    callbacks.settermprop = onTermProp;
    return callbacks;
}

// libvterm keeps the pointer to this table and does not copy it, so the table has to outlive every
// Emulator.
const VTermScreenCallbacks SCREEN_CALLBACKS = screenCallbacks();

}  // namespace

Emulator::Emulator(int rows, int columns) : rows_(rows), columns_(columns) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, onOutput, this);
    screen_ = vterm_obtain_screen(vt_);
    // Without this libvterm ignores a program's switch to the alternate screen.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_set_callbacks(screen_, &SCREEN_CALLBACKS, this);
    // A libvterm screen has to be reset before its first use. With the callbacks already set, the
    // properties the reset establishes reach noteProperty as well.
    vterm_screen_reset(screen_, 1);
}

Emulator::~Emulator() {
    if (vt_) vterm_free(vt_);
}

void Emulator::noteProperty(int prop, bool value) {
    if (prop == VTERM_PROP_CURSORVISIBLE) cursorVisible_ = value;
    if (prop == VTERM_PROP_ALTSCREEN) altScreen_ = value;
}

void Emulator::feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
}

void Emulator::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vt_, rows, columns);
}

std::string Emulator::rowText(int row) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column) {
        const char32_t c = cellChar(row, column);
        // An empty cell reads as 0 and becomes a blank, so text further right keeps its column.
        text += utf8Bytes(c == 0 ? U' ' : c);
    }
    return text;
}

char32_t Emulator::cellChar(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    // A cell can hold a base character with combining marks; this returns the base character
    // alone.
    return cell.chars[0];
}

bool Emulator::cellReverse(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell.attrs.reverse != 0;
}

bool Emulator::cellDefaultColours(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
}

int Emulator::cursorRow() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
}

int Emulator::cursorColumn() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col + 1;
}
