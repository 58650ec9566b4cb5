// The rescue of an edited form when the program ends in any way but QUIT
// (a hangup, a signal, a failure, a crash): the form goes into a new file of
// its own in the form file format, so that it is never lost and never
// overwrites another file.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// When formEdited is true, writes the form to a new rescue file: the form's
// file name with ".save" beside it, or "formedit.save" in the current
// directory for a form without a name; where that cannot be written, the
// same name in the home directory. A name that exists is never reused:
// ".save.1", ".save.2" and so on follow. Returns the line for standard
// error: the file written, or why no file could be written; empty when
// the form was not edited.
std::string rescueForm();

// The rescue of anything the program would lose: writes a new rescue file
// at the place, a path, or where that name is taken at ".1", ".2" and so
// on after it, created as rescueForm creates its files (mode 0600, never
// an existing name or a link), with `write` putting the content into the
// file channel; where the place takes no file at all, the same name in
// the home directory. The line for standard error, as rescueForm's, with
// `what` naming what was saved: "the edited form was saved in ...".
std::string rescueToFile(const std::string& place, const std::function<void()>& write, std::string_view what);

// Works out the places of a rescue after a crash for the form's present
// name, as rescueForm finds them (beside the form, then at home, both made
// absolute), so that the rescue in a signal handler needs no call that is
// unsafe there. Called again whenever the name may have changed.
void prepareCrashRescue();

// The rescue after a crash, for the handler of a deadly signal
// (CrashRescue): when formEdited is true, writes the form as rescueForm
// does, at the places prepareCrashRescue worked out, with only the calls
// that are safe in a signal handler. Puts the line for standard error,
// "formedit: " and rescueForm's line and a line end, into `line` (cut to
// `room` bytes) and returns its length; 0 when the form was not edited.
std::size_t rescueAfterCrash(char* line, std::size_t room);
