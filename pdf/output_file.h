// formedit-pdf's output file, written so that nothing is lost: the PDF goes
// into a new file beside the target, which takes the target's place only
// once the whole document is written. A run that fails, or that a signal
// ends, leaves whatever was there before and nothing new.
#pragma once

#include <string>
#include <string_view>

struct OutputFile {
    int descriptor = -1;
    std::string name;  // as the messages name it
    // The new file being written and the file it replaces when done, with
    // links followed; both empty for a device or pipe, written in place.
    std::string temporary;
    std::string target;
    // The name was claimed by this run ("%n"): it is given up again when
    // the run fails.
    bool claimed = false;
};

// Opens the output for writing. With "%n" in the pattern the first free
// number is claimed at once, so two jobs at the same moment get two names.
// A symbolic link is followed to the file it names, which need not exist
// yet, and stays a link. Fails with std::runtime_error ("NAME: reason"), a
// link into a directory that does not exist among them.
OutputFile createOutputFile(std::string_view pattern);

// Puts the finished document in its place: the new file, synced to the
// disk, is renamed over the target. Fails with std::runtime_error, and the
// new file is removed.
void finishOutputFile(OutputFile& output);

// Closes the output and removes what this run made: the new file and a
// claimed name.
void discardOutputFile(OutputFile& output);

// From here on every ending signal (console/ending_signals.h: a hangup, an
// interrupt, a termination, a CPU limit, the real-time signals, ...) removes
// the unfinished file (and a claimed name) before it ends the program as
// its default would; SIGXFSZ is ignored, so that a file size limit is a
// failed write.
void guardOutputAgainstSignals();
