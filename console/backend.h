// The one small interface between the console and the outside world: the
// screen model goes out, keys come in, the bell rings. The terminal backend
// and the scripted backend of the tests both implement it.
#pragma once

#include <string>

#include "console/screen.h"

class Backend {
public:
    virtual ~Backend() = default;

    // Shows the model: sends only what differs from what is already shown.
    virtual void present(const ScreenModel& screen) = 0;

    // The next key in PC form: one character for an ordinary key, or code 0
    // and the extended code for an extended key. With wait false it never
    // blocks and returns an empty string when no key is waiting; with wait
    // true it blocks (in the kernel, never spinning) until a key arrives.
    virtual std::string readKey(bool wait) = 0;

    // One beep, which must never hold the program up. A terminal rings the
    // beeps that fall between two updates as one bell with the next update;
    // the scripted backend counts each of them.
    virtual void bell() = 0;

    // How many of rows 1-24 the terminal shows at once, above row 25: all 24
    // from 25 rows on; fewer, but at least 1, on a short terminal, which
    // shows them through a window (viewRowsFor).
    virtual int windowRows() const { return SCREEN_ROWS - 1; }
};

// The backend the console uses; set once by the program or by a test.
void setBackend(Backend* backend);
Backend& currentBackend();
