// The disk error messages and the report that leads back into the dialogue.
#include "disk/disk_errors.h"

#include <algorithm>
#include <array>

#include "console/console.h"
#include "console/conversions.h"
#include "console/files.h"
#include "console/service_error.h"
#include "editor/form_model.h"
#include "editor/message_line.h"

namespace {

constexpr std::string_view PRESS_ANY_KEY = "Press any key to continue.";
// The message and the request for a key stay inside the row together.
constexpr int MESSAGE_WIDTH = SCREEN_COLUMNS - static_cast<int>(PRESS_ANY_KEY.size());
constexpr std::string_view SHORTENED = "...";

struct DiskErrorText {
    int number;
    bool namesSubject;  // the subject goes before the text
    std::string_view text;
};

// The messages of the error numbers the dialogues tell apart; any other
// number is shown by its digits.
constexpr std::array<DiskErrorText, 7> DISK_ERROR_TEXTS = {{
    {FILE_NOT_FOUND, true, " not found. "},
    {DISK_FULL, false, "Disk is full. "},
    {BAD_FILE_NAME, true, " <- Invalid filespec. "},
    {BAD_FILE_NAME_OR_NUMBER, true, " <- Invalid filespec. "},
    {PERMISSION_DENIED, false, "Disk is write protected. "},
    {DISK_NOT_READY, false, "Disk drive not responding. "},
    {PATH_NOT_FOUND, true, " <- Invalid path. "},
}};

}  // namespace

std::string diskErrorMessage(int number) {
    const EditorRecord& s = EditorState;
    // A listing before any name was typed names its mask: a message always
    // says what it is about.
    const std::string& typed = s.lastTypedName.empty() ? s.dirMask : s.lastTypedName;
    const std::string& subject = s.listingInProgress ? typed : s.formFileName;
    for (const DiskErrorText& entry : DISK_ERROR_TEXTS) {
        if (entry.number != number) continue;
        if (!entry.namesSubject) return std::string(entry.text);
        return withSubject("", subject, entry.text, MESSAGE_WIDTH);
    }
    return "Error #" + numberText(number) + " has occured. ";
}

void handleDiskError(int number) {
    if (number == INPUT_PAST_END) return;
    reportDiskError(diskErrorMessage(number));
}

void reportDiskError(std::string_view message) {
    closeAllFiles();
    clearMessageLine();
    beep();
    beep();
    // The subject is a name from the user or the disk: its codes show as
    // glyphs.
    printGlyphs(message);
    printText(PRESS_ANY_KEY);
    blankRowBehind(currentColumn() - 1);
    waitKey();
}

std::string withSubject(std::string_view before, std::string_view subject, std::string_view after, int width) {
    const int room = width - static_cast<int>(before.size() + after.size());
    std::string shown(subject);
    if (static_cast<int>(subject.size()) > room) {
        const int kept = std::max(room - static_cast<int>(SHORTENED.size()), 0);
        shown = std::string(SHORTENED) + std::string(subject.substr(subject.size() - kept));
    }
    return std::string(before) + shown + std::string(after);
}
