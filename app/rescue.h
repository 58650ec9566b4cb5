// The rescue of an edited form when the program ends in any way but QUIT
// (a hangup, a signal, a failure): the form goes into a new file of its own
// in the form file format, so that it is never lost and never overwrites
// another file.
#pragma once

#include <string>

// When formEdited is true, writes the form to a new rescue file: the form's
// file name with ".save" beside it, or "formedit.save" in the current
// directory for a form without a name; where that cannot be written, the
// same name in the home directory. A name that exists is never reused:
// ".save.1", ".save.2" and so on follow. Returns the line for standard
// error: the file written, or why no file could be written; empty when
// the form was not edited.
std::string rescueForm();
