#pragma once

#include <optional>
#include <string>
#include <vector>

#include "recovery/JournalFormat.h"

// Where the journals live: $XDG_STATE_HOME/kantrel, or ~/.local/state/kantrel when
// that is unset or not an absolute path.
std::string JournalFolder();

// This program as a journal's owner.
JournalOwner OwnJournalOwner();
// Whether the program that owner names still runs: same boot, and a process of
// that id started at that time.
bool IsRunning(const JournalOwner& owner);

// A journal's file name: "journal-<boot>-<pid>-<start time>", so that its owner
// is known without reading it. Suffixes after a dot mark a file in passing.
std::string JournalFileName(const JournalOwner& owner);
std::optional<JournalOwner> OwnerOfJournal(const std::string& fileName);

// The suffixes: a checkpoint being written, a journal taken over from a program
// that ended, one kept aside because it could not be read.
inline constexpr const char* kCheckpointSuffix = ".new";
inline constexpr const char* kTakenSuffix = ".taken";
inline constexpr const char* kKeptSuffix = ".unreadable";

// Creates the folder and the folders above it as needed, the last one with mode
// 0700; 0 or the errno of the failure.
int MakeJournalFolder(const std::string& folder);

// The journals in folder whose programs no longer run, oldest first by name's
// start time, full paths: plain ones and those taken over by a program that ended
// too. Checkpoints such programs left unfinished are removed on the way.
std::vector<std::string> OrphanedJournals(const std::string& folder);
