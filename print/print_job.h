// The print job: the quality and the confirmation, then the whole form sent
// to the printer stream, its attribute marks turned into printer codes.
#pragma once

// The PRINT item of the PRINT menu; ends in the main loop. A printer that
// fails stops the job, which is reported on the message row, with the first
// line of a printer command's errors when it wrote some.
void printJob();

// Sends the form as one job in the quality (the item QUALITY_DRAFT or
// QUALITY_FINAL of MENU_QUALITY) and at the pitch of pitchCode: the
// character set, quality and pitch codes, the 55 lines, the attributes off
// and draft again, and a form feed; so every job starts from the same
// settings at the top of its sheet and leaves no attribute on. Changes
// nothing in the form or the settings.
void sendFormToPrinter(int printQuality);
