// The form model's single records.
#include "editor/form_model.h"

#include "console/files.h"

FormLines FormBuffer;
FormLines UndoBuffer;
FormLines CopyBuffer;
EditorRecord EditorState;
std::array<Menu, MENU_COUNT> MenuTable;
// Codes 32 to 254 make 223 entries.
std::array<std::string, CODE_LIST_LAST - CODE_LIST_FIRST + 1> CodeList;

void resetEditor() {
    FormBuffer = FormLines{};
    UndoBuffer = FormLines{};
    CopyBuffer = FormLines{};
    // A fresh record also restores the defaults that are not zero, such as cursorLine 1 and
    // pitchCode 8.
    EditorState = EditorRecord{};
    MenuTable = {};
    CodeList = {};
    closeAllFiles();
}
