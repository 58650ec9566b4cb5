// A terminal emulator (libvterm) that takes a program's output and shows the
// screen as a user would see it: characters, reverse video, the cursor and
// the alternate screen, colours and the window title. Its answers to the program's queries go to a sink.
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

class Emulator {
public:
    Emulator(int rows, int columns);
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // Where the emulator's answers to queries go (back to the program).
    void onAnswer(std::function<void(std::string_view)> sink) { answer_ = std::move(sink); }
    void feed(std::string_view bytes);
    void resize(int rows, int columns);

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    // The row as UTF-8 text, trailing blanks kept, columns 1..width.
    std::string rowText(int row) const;
    // The Unicode character in a cell (0 for an empty cell).
    char32_t cellChar(int row, int column) const;
    bool cellReverse(int row, int column) const;
    // True when the cell has the terminal's own foreground and background.
    bool cellDefaultColours(int row, int column) const;
    // The window title the program set; empty when it set none.
    const std::string& title() const { return title_; }
    int cursorRow() const;
    int cursorColumn() const;
    bool cursorVisible() const { return cursorVisible_; }
    bool altScreen() const { return altScreen_; }

    // Called by libvterm; not for use.
    void noteProperty(int prop, bool value);
    void noteTitle(std::string_view title) { title_ = title; }
    void answer(std::string_view bytes) {
        if (answer_) answer_(bytes);
    }

private:
    int rows_;
    int columns_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    bool cursorVisible_ = true;
    bool altScreen_ = false;
    std::string title_;
    std::function<void(std::string_view)> answer_;
};
