// The DISK command: its menu, and the SAVE and LOAD dialogues that write the
// form to a file of 55 records of 80 bytes and CR LF and read it back.
#pragma once

// The DISK menu: SAVE, LOAD, DIRECTORY or back to the main menu.
void diskMenu();
// Saves the form, under the remembered name or a typed one.
void saveForm();
// Sets overwriteDeclined unless formFileName names no file that can be
// opened, or the user agrees to overwrite it.
void checkOverwrite();
// Loads a form from a typed name; the form changes only when the whole
// file was read.
void loadForm();
