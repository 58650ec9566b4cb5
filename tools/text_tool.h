// The text tool: text typed at the cursor on the form, which can then be
// centred on its line or moved elsewhere as often as wanted before it is
// accepted into the form.
#pragma once

// TEXT: places one text; until it is accepted it is on the screen only.
void textTool();
