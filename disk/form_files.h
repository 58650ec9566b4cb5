// The DISK command: its menu, and the SAVE and LOAD dialogues that write the
// form to a file of 55 records of 80 bytes and CR LF and read it back.
#pragma once

#include "editor/form_model.h"

// The DISK menu: SAVE, LOAD, DIRECTORY or back to the main menu.
void diskMenu();
// Saves the form, under the remembered name or a typed one.
void saveForm();
// Sets overwriteDeclined unless formFileName names no file (of any kind),
// or the user agrees to overwrite it.
void checkOverwrite();
// Loads a form from a typed name; the form changes only when the whole
// file was read.
void loadForm();

// The file work of SAVE and LOAD, in a handler scope the caller opens, so
// that a failure arrives as a ServiceError. writeFormFile writes the form
// to the file formFileName names, replacing an old file only once the new
// one is wholly on the disk. readFormFile reads that file into the lines by
// the reading rules: the first 80 characters of each of its first 55 lines,
// filled with blanks, and blank lines after the end of its data.
// readFormLines does the same with the file that is already open for reading,
// and writeFormLines writes the lines into the file already open for
// writing, then closes it.
void writeFormFile();
void writeFormLines(const FormLines& lines);
void readFormFile(FormLines& lines);
void readFormLines(FormLines& lines);
