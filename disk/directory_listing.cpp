// The directory listing of the DISK command.
#include "disk/directory_listing.h"

#include <string>

#include "console/console.h"
#include "console/directory.h"
#include "console/line_input.h"
#include "disk/disk_errors.h"
#include "editor/form_model.h"
#include "editor/message_fit.h"
#include "editor/message_line.h"

bool listDirectory() {
    EditorState.listingInProgress = true;
    const int failed = underDiskHandler([] {
        EditorRecord& s = EditorState;
        clearMessageLine();
        // The mask prompt stays in the prompt area, leaving room to type after it.
        printGlyphs(withSubject("Dir Mask [", s.dirMask, "] ", PROMPT_COLUMNS));
        const std::string typed = lineInput("");
        if (!typed.empty()) s.dirMask = typed;
        setColor(7, 0);
        clearScreen();
        // A short terminal shows the listing from its top, and PgUp and PgDn
        // move over it.
        showPage();
        printGlyphs("Directory of " + s.dirMask);
        printLine("");
        listFiles(s.dirMask);
    });
    EditorState.listingInProgress = false;
    return failed == 0;
}
