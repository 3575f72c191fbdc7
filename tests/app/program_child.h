// The real program run in a child process that is the test program itself, started again in a
// child mode: the parent reads what the child writes to stderr and may kill it with SIGKILL, so
// that nothing of the program's own ending runs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "library/sqlite_handles.h"

namespace moying::test {

class ProgramChild {
public:
    // Runs the current test again in a child whose environment has variables ("NAME=value")
    // added; its stdout goes nowhere, its stderr comes to this side.
    explicit ProgramChild(const std::vector<std::string>& variables);
    // Kills the child if it still runs.
    ~ProgramChild();
    ProgramChild(const ProgramChild&) = delete;
    ProgramChild& operator=(const ProgramChild&) = delete;

    bool Started() const { return pid_ > 0 && output_ >= 0; }

    // What follows prefix on the first line the child wrote that begins with it, waiting up to
    // timeout; nothing when no such line comes in time or the child ends first.
    std::optional<std::string> WaitForLine(const std::string& prefix,
                                           std::chrono::milliseconds timeout);

    // SIGKILL, then the end of the process; true when that signal ended it.
    bool Kill();

    // Everything the child has written to stderr so far.
    const std::string& Log();

private:
    // Reads what has come within timeoutMs; false when nothing came or the child closed its end.
    bool ReadSome(int timeoutMs);
    std::optional<std::string> LineAfter(const std::string& prefix) const;

    pid_t pid_ = -1;
    int output_ = -1;
    std::string log_;
};

// The library of the test's home, opened read-only to look at what the children left there,
// waiting a while for their writes; null when it cannot be opened.
SqliteDatabase OpenLibraryToRead();

// The source site's result page with one row, whose book is at indexAddress.
std::string OneBookSearchPage(const std::string& indexAddress);

}  // namespace moying::test
