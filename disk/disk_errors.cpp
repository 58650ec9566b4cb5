// The disk error messages and the report that leads back into the dialogue.
#include "disk/disk_errors.h"

#include <array>

#include "console/console.h"
#include "console/conversions.h"
#include "console/files.h"
#include "console/service_error.h"
#include "editor/form_model.h"
#include "editor/message_fit.h"
#include "editor/message_line.h"

namespace {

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
    const std::string& subject = s.listingInProgress ? s.lastTypedName : s.formFileName;
    for (const DiskErrorText& entry : DISK_ERROR_TEXTS) {
        if (entry.number != number) continue;
        if (!entry.namesSubject) return std::string(entry.text);
        return withSubject("", subject, entry.text, DISK_MESSAGE_WIDTH);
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
    printText(DISK_PRESS_ANY_KEY);
    blankRowBehind(currentColumn() - 1);
    waitKey();
}
