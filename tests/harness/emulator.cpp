#include "tests/harness/emulator.h"

#include <vterm.h>

namespace {

int onTermProp(VTermProp prop, VTermValue* value, void* self) {
    if (prop == VTERM_PROP_CURSORVISIBLE || prop == VTERM_PROP_ALTSCREEN) {
        static_cast<Emulator*>(self)->noteProperty(prop, value->boolean != 0);
    }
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

const VTermScreenCallbacks SCREEN_CALLBACKS = screenCallbacks();

}  // namespace

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

Emulator::Emulator(int rows, int columns) : rows_(rows), columns_(columns) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, onOutput, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_set_callbacks(screen_, &SCREEN_CALLBACKS, this);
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
        text += utf8(c == 0 ? U' ' : c);
    }
    return text;
}

char32_t Emulator::cellChar(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell.chars[0];
}

bool Emulator::cellReverse(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell.attrs.reverse != 0;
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
