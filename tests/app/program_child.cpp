/*
 * Starts the running test binary again through /proc/self/exe, filtered to the current test, with
 * extra environment variables, its stdout sent to /dev/null and its stderr sent into a pipe whose
 * read end the parent keeps. ReadSome polls that pipe and appends to log_. LineAfter searches log_
 * for whole lines, and WaitForLine alternates the two until a deadline. Kill sends SIGKILL and
 * reaps the child, and the destructor does the same if the child still runs. Two helpers let tests
 * read the library read-only and build a one-row search page.
 */
#include "app/program_child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/config_home.h"
#include "app/library_opening.h"
#include "app/test_site.h"

extern char** environ;

namespace moying::test {

// The child gets the parent's whole environ followed by variables. envp points into the strings
// held by environment, so environment must stay alive until posix_spawn has copied them.
ProgramChild::ProgramChild(const std::vector<std::string>& variables) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    environment.insert(environment.end(), variables.begin(), variables.end());
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    // The child runs only the current test, as "--gtest_filter=Suite.Name", which is how it takes
    // the child side of the same test.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = "--gtest_filter=";
    filter += test->test_suite_name();
    filter += ".";
    filter += test->name();
    char self[] = "/proc/self/exe";
    char* argv[] = {self, filter.data(), nullptr};

    // If the pipe cannot be made, pid_ and output_ stay -1 and Started() answers false. O_CLOEXEC
    // closes both original ends at exec, so the child keeps only the duplicate that the dup2
    // action makes its stderr.
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
    // Not the test's servers nor anything else of the parent's.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // If the spawn fails, pid_ is set back to -1, so Kill and the destructor never signal
    // anything.
    if (posix_spawn(&pid_, self, &actions, nullptr, argv, envp.data()) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    // The parent's copy of the write end was closed just above, so once the child's stderr is gone
    // the read end reaches end of file, which ReadSome reports as false.
    output_ = pipe[0];
}

ProgramChild::~ProgramChild() {
    if (pid_ > 0) {
        Kill();
    }
    if (output_ >= 0) {
        ::close(output_);
    }
}

// Each round first looks for a finished matching line, then waits for new output for at most the
// time left. For example, with 500 ms the loop may read several times; once a read times out or
// hits end of file, it looks once more and returns.
std::optional<std::string> ProgramChild::WaitForLine(const std::string& prefix,
                                                     std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + timeout;
    for (;;) {
        if (std::optional<std::string> line = LineAfter(prefix)) {
            return line;
        }
        // The remaining time is truncated to whole milliseconds, so under 1 ms counts as none
        // left.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) {
            return LineAfter(prefix);
        }
    }
}

// The answer is true only when waitpid reaped this child and SIGKILL was what ended it. pid_ is
// reset in either case, so the destructor does not signal a second time.
bool ProgramChild::Kill() {
    if (pid_ <= 0) {
        return false;  // never kill(-1, …): that would reach every process of the user
    }
    ::kill(pid_, SIGKILL);
    int status = 0;
    const bool waited = ::waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return waited && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Drains with a zero timeout, so it never waits for output still to come.
const std::string& ProgramChild::Log() {
    while (ReadSome(0)) {
    }
    return log_;
}

// Each call does at most one read of up to 4096 bytes. A poll error, a poll timeout and a
// zero-byte read at end of file all answer false.
bool ProgramChild::ReadSome(int timeoutMs) {
    pollfd ready{output_, POLLIN, 0};
    if (::poll(&ready, 1, timeoutMs) <= 0) {
        return false;
    }
    char buffer[4096];
    const ssize_t count = ::read(output_, buffer, sizeof buffer);
    if (count <= 0) {
        return false;
    }
    log_.append(buffer, static_cast<size_t>(count));
    return true;
}

// Only lines ended by '\n' are tried, so a line still being written never matches, and the first
// match wins. For example, with log "x\nstep done: open\n" and prefix "step done: ", the result is
// "open". The length check keeps the match within one line.
std::optional<std::string> ProgramChild::LineAfter(const std::string& prefix) const {
    size_t end = 0;
    for (size_t start = 0; (end = log_.find('\n', start)) != std::string::npos; start = end + 1) {
        if (log_.compare(start, prefix.size(), prefix) == 0 && end - start >= prefix.size()) {
            return log_.substr(start + prefix.size(), end - start - prefix.size());
        }
    }
    return std::nullopt;
}

// sqlite3 usually hands back a handle even when opening fails, so it is wrapped before the result
// is checked and an empty database is returned on failure.
SqliteDatabase OpenLibraryToRead() {
    const std::string file = LibraryFile(DataHome() + QStringLiteral("/moying")).string();
    sqlite3* opened = nullptr;
    const int result = sqlite3_open_v2(file.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
    SqliteDatabase db(opened);
    if (result != SQLITE_OK) {
        return SqliteDatabase();
    }
    // Reads wait up to one second behind a child's write lock instead of failing at once as busy.
    sqlite3_busy_timeout(db.get(), 1000);
    return db;
}

// Only the first link of the fixture's listed book is pointed at indexAddress. If the fixture has
// no such link, the page is returned unchanged.
std::string OneBookSearchPage(const std::string& indexAddress) {
    std::string page = Fixture("search_one_row.html");
    const std::string listed = "href=\"/book/9/\"";
    const size_t at = page.find(listed);
    if (at != std::string::npos) {
        page.replace(at, listed.size(), "href=\"" + indexAddress + "\"");
    }
    return page;
}

}  // namespace moying::test
