#pragma once

#include <cstdint>
#include <string>

// Bringing back the grid a journal holds, into the bound matrix grid (see
// GridBinding), as it was at the journal's last commit: the node count, the
// weights and texts, the names (into Knotennamen and the names list too). The
// document's weights stay as they are, as after typing: the grid is the working
// copy.
struct JournalRestore {
    enum class Result {
        Nothing,     // a journal without a commit: nothing was changed
        Restored,    // the grid is the journal's
        Unreadable,  // no header, or damage before the first commit: grid untouched
    };
    Result result = Result::Nothing;
    bool damaged = false;  // bytes after the last commit were no whole records
    int64_t time = 0;      // of the last commit, ms since 1970
    bool undirected = false;
};

// Throws EInOutError when the file cannot be read, EOutOfMemory when the grid
// cannot be had (the grid then is as before or a fresh one of the size asked).
JournalRestore RestoreJournal(const std::string& path);
// Only reads: what RestoreJournal would find.
JournalRestore InspectJournal(const std::string& path);
