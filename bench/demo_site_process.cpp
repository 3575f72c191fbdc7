#include "demo_site_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

extern char** environ;

namespace moying::bench {
namespace {

// Runs the demo program with arguments, its standard output on a pipe whose reading end goes
// to *output and its standard error into the file at errorPath; -1 when it could not start.
pid_t Spawn(const std::vector<std::string>& arguments, int* output, const std::string& errorPath) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> words = {MOYING_DEMO_SITE_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return -1;
    }
    *output = out[0];
    return pid;
}

// Appends what fd gives within timeoutMs; false at its end, on an error or after the time.
bool ReadSome(int fd, std::string& into, int timeoutMs) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) <= 0) {
        return false;
    }
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) {
        return false;
    }
    into.append(buffer, static_cast<size_t>(got));
    return true;
}

// A fresh file name for a child's standard error.
std::string TemporaryLogPath() {
    std::string path = "/tmp/moying-demo-site-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        return "/dev/null";
    }
    close(fd);
    return path;
}

}  // namespace

std::vector<DemoBookListing> ListDemoBooks() {
    int output = -1;
    const pid_t pid = Spawn({"--list-books"}, &output, "/dev/null");
    if (pid < 0) {
        return {};
    }
    std::string text;
    while (ReadSome(output, text, 10000)) {
    }
    close(output);
    waitpid(pid, nullptr, 0);

    std::vector<DemoBookListing> books;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        DemoBookListing book;
        std::string id;
        std::string chapters;
        if (std::getline(fields, id, '\t') && std::getline(fields, book.key, '\t') &&
            std::getline(fields, book.title, '\t') && std::getline(fields, chapters)) {
            book.id = std::stoi(id);
            book.chapters = std::stoi(chapters);
            books.push_back(book);
        }
    }
    return books;
}

DemoSiteProcess::DemoSiteProcess(const std::vector<std::string>& flags)
    : logPath_(TemporaryLogPath()) {
    std::vector<std::string> arguments = {"--port", "0"};
    arguments.insert(arguments.end(), flags.begin(), flags.end());
    int output = -1;
    pid_ = Spawn(arguments, &output, logPath_);
    if (pid_ < 0) {
        return;
    }
    // The first line is the address, written once the site listens.
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline &&
           ReadSome(output, text, 1000)) {
    }
    close(output);
    if (text.find('\n') != std::string::npos) {
        base_ = text.substr(0, text.find('\n'));
    }
}

DemoSiteProcess::~DemoSiteProcess() {
    Stop();
    if (logPath_ != "/dev/null") {
        unlink(logPath_.c_str());
    }
}

int DemoSiteProcess::Stop() {
    if (pid_ < 0) {
        return -1;
    }
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    // "most connections at once: N" whenever the count grows, and once more at the end.
    static const std::string kMost = "most connections at once: ";
    int most = -1;
    std::ifstream log(logPath_);
    std::string line;
    while (std::getline(log, line)) {
        if (line.starts_with(kMost)) {
            most = std::max(most, std::stoi(line.substr(kMost.size())));
        }
    }
    return most;
}

}  // namespace moying::bench
