// The moying-demo-site program: its listing and printing options, its refusal of addresses
// beyond loopback, and serving until a signal stops it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "demo/book_catalog.h"
#include "gbk.h"
#include "raw_connection.h"
#include "web/web_fetch.h"

// The environment each spawned program receives, since posix_spawn takes it explicitly.
extern char** environ;

namespace moying::demo_test {
namespace {

using Clock = std::chrono::steady_clock;

// The demo program as a child process with its standard output and error on pipes.
class Child {
public:
    // Spawns the program with the given arguments after its own path, with its stdout and stderr
    // each sent to the write end of a pipe. If either pipe cannot be made, the constructor returns
    // before spawning, so pid_ stays -1 and Started() is false. A failed spawn also sets pid_ to
    // -1.
    explicit Child(const std::vector<std::string>& arguments) {
        int out[2];
        int err[2];
        // O_CLOEXEC keeps the pipe ends from surviving exec in the child. The dup2 copies onto
        // descriptors 1 and 2 do not carry that flag, so only those reach the program.
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        // The macro's value is both argv[0] and the path posix_spawn runs directly, with no PATH
        // search.
        std::vector<std::string> words = {MOYING_DEMO_SITE_PROGRAM};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        // data() gives the writable char* that argv needs. The pointers point into words, which
        // stays alive until the spawn call has returned.
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        // argv must end in a null pointer, as exec requires.
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops its write ends so that reads see end of file once the program exits.
        // Otherwise Finish would wait on descriptors the test itself still holds.
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }

    // Kills and reaps a program that Finish never waited for. A test that stops early at a failed
    // ASSERT then leaves no server running and no zombie.
    ~Child() {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) {
            close(out_);
        }
        if (err_ >= 0) {
            close(err_);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return pid_ > 0; }

    // Standard output up to its first line end (without it), waiting at most a few seconds.
    std::string FirstLine() {
        // Reads in 100 ms slices until a line end arrives, the deadline passes or the pipe ends.
        // Everything read stays in output_, so Output() later still begins with this line.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (output_.find('\n') == std::string::npos && Clock::now() < deadline) {
            if (!ReadSome(out_, output_, 100)) {
                break;
            }
        }
        // With no line end, find gives npos and substr returns all that arrived.
        return output_.substr(0, output_.find('\n'));
    }

    // Signal is sent to whatever pid_ holds; Finish then collects what the program wrote and how
    // it exited.
    void Signal(int signal) { kill(pid_, signal); }

    // Reads both pipes to their end and waits for the exit; the exit code, or -1 when the
    // program did not exit normally (killed by a signal, say).
    int Finish() {
        // Each flag turns false when its pipe reaches end of file. A poll that times out after 20
        // s or fails ends the loop early, and waitpid below then blocks until the program exits.
        bool outOpen = true;
        bool errOpen = true;
        while (outOpen || errOpen) {
            pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
            if (poll(fds, 2, 20000) <= 0) {
                break;
            }
            // revents also reports a hang-up. The read that follows then returns 0 and marks that
            // pipe closed.
            if (outOpen && fds[0].revents != 0) {
                // A timeout of 0 reads at once, since poll has just reported the pipe ready.
                outOpen = ReadSome(out_, output_, 0);
            }
            if (errOpen && fds[1].revents != 0) {
                errOpen = ReadSome(err_, errors_, 0);
            }
        }
        int status = 0;
        // Reaping here and setting waited_ keeps the destructor from killing a program that has
        // already exited.
        waitpid(pid_, &status, 0);
        waited_ = true;
        // A program ended by SIGKILL, for example, does not satisfy WIFEXITED and gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& Output() const { return output_; }
    const std::string& Errors() const { return errors_; }

private:
    // Appends what the pipe has within timeoutMs; false at its end.
    static bool ReadSome(int fd, std::string& into, int timeoutMs) {
        // Only a positive timeout polls first. A poll that finds nothing in time returns true with
        // nothing appended, since the pipe has not ended.
        if (timeoutMs > 0) {
            pollfd pfd{fd, POLLIN, 0};
            if (poll(&pfd, 1, timeoutMs) == 0) {
                return true;
            }
        }
        char buffer[65536];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // A read of 0 is end of file; a failed read ends the pipe the same way.
        if (got <= 0) {
            return false;
        }
        into.append(buffer, static_cast<size_t>(got));
        return true;
    }

    // The destructor kills and reaps only when pid_ is positive.
    pid_t pid_ = -1;
    bool waited_ = false;
    int out_ = -1;
    int err_ = -1;
    std::string output_;
    std::string errors_;
};

// A port that was free a moment ago.
int FreePort() {
    // Binding to port 0 on loopback lets the kernel pick a free port, which getsockname reads
    // back. Closing the socket frees the port again, so another process may take it before the
    // program binds.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

// Each catalog book becomes one line of id, key, title and chapter count separated by tabs, in the
// order DemoBooks gives.
TEST(DemoProgram, ListsTheBooks) {
    Child child({"--list-books"});
    ASSERT_TRUE(child.Started());
    ASSERT_EQ(child.Finish(), 0) << child.Errors();
    std::string expected;
    for (const demo::DemoBook& book : demo::DemoBooks()) {
        expected += std::to_string(book.id) + "\t" + book.key + "\t" + book.title + "\t" +
                    std::to_string(book.chapters.size()) + "\n";
    }
    EXPECT_EQ(child.Output(), expected);
}

// The printed book is compared with == so that a mismatch reports only the id, not both whole
// books. Id 99 must exit non-zero and print nothing.
TEST(DemoProgram, PrintsTheExpectedPackedBook) {
    for (const int id : {1, 2, 3}) {
        Child child({"--print-book", std::to_string(id)});
        ASSERT_TRUE(child.Started());
        ASSERT_EQ(child.Finish(), 0) << child.Errors();
        EXPECT_TRUE(child.Output() == demo::ExpectedPackedBook(id)) << id;
    }
    Child unknown({"--print-book", "99"});
    EXPECT_NE(unknown.Finish(), 0);
    EXPECT_TRUE(unknown.Output().empty());
}

// Each argument set must make the program exit non-zero, with nothing on stdout and a message on
// stderr; arguments[0] labels a failing case.
TEST(DemoProgram, RefusesAddressesBeyondLoopbackAndBadArguments) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--host", "0.0.0.0"},
                                               {"--host", "192.168.1.10"},
                                               {"--host=example.org"},
                                               {"--port", "70000"},
                                               {"--port", "x"},
                                               {"--print-book"},
                                               {"--unknown"}}) {
        Child child(arguments);
        ASSERT_TRUE(child.Started());
        EXPECT_NE(child.Finish(), 0) << arguments[0];
        EXPECT_TRUE(child.Output().empty()) << arguments[0];
        EXPECT_FALSE(child.Errors().empty()) << arguments[0];
    }
    // --help exits 0 and names each of these flags on stdout.
    Child help({"--help"});
    EXPECT_EQ(help.Finish(), 0);
    for (const char* flag : {"--print-book", "--delay-ms", "--max-connections", "--rate-limit",
                             "--fail-chapters", "--fail-mode"}) {
        EXPECT_NE(help.Output().find(flag), std::string::npos) << flag;
    }
}

// Each bad value must exit with exactly 2 and put both the program's prefix and the offending flag
// on stderr.
TEST(DemoProgram, RefusesBadValuesOfItsSiteRules) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--delay-ms", "-1"},
                                               {"--delay-ms", "1s"},
                                               {"--max-connections", "0"},
                                               {"--max-connections", "-2"},
                                               {"--max-connections=many"},
                                               {"--max-connections"},
                                               {"--rate-limit", "10"},
                                               {"--rate-limit", "0/1"},
                                               {"--rate-limit", "10/0"},
                                               {"--rate-limit=10/1s"},
                                               {"--fail-chapters", "7-3"},
                                               {"--fail-chapters", "0"},
                                               {"--fail-chapters", "5,,6"},
                                               {"--fail-chapters="},
                                               {"--fail-mode", "drop"},
                                               {"--fail-mode", "RESET"}}) {
        Child child(arguments);
        ASSERT_TRUE(child.Started());
        // The flag is cut at '=', so "--max-connections=many" gives "--max-connections" and
        // "--fail-chapters=" gives "--fail-chapters". A word without '=' stays whole, since find
        // returns npos.
        const std::string flag = arguments[0].substr(0, arguments[0].find('='));
        EXPECT_EQ(child.Finish(), 2) << arguments[0];
        EXPECT_TRUE(child.Output().empty()) << arguments[0];
        EXPECT_NE(child.Errors().find("moying-demo-site: "), std::string::npos) << child.Errors();
        EXPECT_NE(child.Errors().find(flag), std::string::npos) << child.Errors();
    }
}

// The port of an address "http://127.0.0.1:PORT".
int PortOf(const std::string& address) {
    return std::stoi(address.substr(address.rfind(':') + 1));
}

// The site allows one connection, three requests per 60 s, and makes chapter 2 fail with 500. The
// second connection is refused with 503. On the served one, chapters 1 and 3 give 200 and chapter
// 2 gives 500. The fourth request then finds three already counted in the window and gets 429.
TEST(DemoProgram, LogsWhatItRefusedLimitedAndFailedAndTheMostConnections) {
    Child child({"--max-connections", "1", "--rate-limit", "3/60", "--fail-chapters", "2",
                 "--fail-mode=500"});
    const std::string address = child.FirstLine();
    ASSERT_FALSE(address.empty()) << child.Errors();
    {
        RawConnection served(PortOf(address));
        RawConnection refused(PortOf(address));
        EXPECT_EQ(served.Get("/book/1/1.html").status, 200);
        EXPECT_EQ(refused.Get("/book/1/1.html").status, 503);
        EXPECT_EQ(served.Get("/book/1/2.html").status, 500);
        EXPECT_EQ(served.Get("/book/1/3.html").status, 200);
        EXPECT_EQ(served.Get("/book/1/4.html").status, 429);
    }
    child.Signal(SIGTERM);
    EXPECT_EQ(child.Finish(), 0) << child.Errors();
    const std::string& log = child.Errors();
    // The figure must be logged at both 1 and 2, since the refused connection is counted while
    // open. The refusal, the deliberate failure and the rate limit must each appear with their
    // reasons.
    for (const std::string line : {
             "most connections at once: 1\n",
             "most connections at once: 2\n",
             " 503 ",
             " (refused: the limit is 1 connection at once)\n",
             "GET /book/1/2.html 500 ",
             " (failed on purpose)\n",
             "GET /book/1/4.html 429 ",
             " (limited: 3 requests served in the last 60 s; retry after 60 s)\n",
         }) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\nin\n" << log;
    }
    // The figure once more as the site stops.
    const std::string last = "most connections at once: 2\n";
    // rfind landing at size minus the line's length means the log's very last line is this figure.
    EXPECT_EQ(log.rfind(last), log.size() - last.size()) << log;
}

// Serves, announces its address first, logs the requests, and ends cleanly on signal.
void ServeUntil(int signal, const std::vector<std::string>& arguments,
                const std::string& expectedAddress) {
    // The address has to be read from stdout before any request can be sent, which fixes the order
    // of the steps below.
    Child child(arguments);
    ASSERT_TRUE(child.Started());
    const std::string address = child.FirstLine();
    // With no expected address, any loopback address passes whose port is not 0 and has no leading
    // zero.
    if (expectedAddress.empty()) {
        EXPECT_TRUE(std::regex_match(address, std::regex("http://127\\.0\\.0\\.1:[1-9][0-9]*")))
            << address;
    } else {
        EXPECT_EQ(address, expectedAddress);
    }
    Text status;
    const Text page = WebFetch(address + "/book/1/", 0, {}, nullptr, nullptr, {}, nullptr, false,
                               {}, {}, {}, {}, {}, 0, nullptr, &status);
    EXPECT_EQ(status, "200 OK");
    EXPECT_NE(page.find(test::Gbk("山中听雨")), std::string::npos);
    // The keyword goes out as raw bytes; the log line checked below shows it percent-escaped.
    WebFetch(address + "/modules/article/search.php?searchkey=" + test::Gbk("山"));
    child.Signal(signal);
    EXPECT_EQ(child.Finish(), 0) << child.Errors();
    // Exactly one line on standard output: the address.
    EXPECT_EQ(child.Output(), address + "\n");
    // Request lines are logged to stderr, which is why stdout holds the address alone.
    EXPECT_NE(child.Errors().find("GET /book/1/ 200 "), std::string::npos) << child.Errors();
    EXPECT_NE(child.Errors().find("GET /modules/article/search.php?searchkey=%C9%BD 200 "),
              std::string::npos)
        << child.Errors();
}

TEST(DemoProgram, ServesUntilSigterm) {
    // Port 0 asks for any free port, so only the form of the address is checked.
    ServeUntil(SIGTERM, {"--port", "0"}, "");
}

TEST(DemoProgram, ServesUntilSigint) {
    // With no arguments the program still serves on a loopback address; here SIGINT stops it
    // instead.
    ServeUntil(SIGINT, {}, "");
}

TEST(DemoProgram, ServesOnTheChosenPort) {
    // The port from FreePort is passed in the --port=N form, and the announced address must name
    // it exactly.
    const int port = FreePort();
    ServeUntil(SIGTERM, {"--host", "127.0.0.1", "--port=" + std::to_string(port)},
               "http://127.0.0.1:" + std::to_string(port));
}

TEST(DemoProgram, StaysQuietWhenAsked) {
    // --quiet still announces the address on stdout. After a request and a stop, stderr must be
    // empty, so nothing is logged.
    Child child({"--quiet"});
    const std::string address = child.FirstLine();
    EXPECT_FALSE(WebFetch(address + "/").empty());
    child.Signal(SIGTERM);
    EXPECT_EQ(child.Finish(), 0);
    EXPECT_TRUE(child.Errors().empty()) << child.Errors();
}

}  // namespace
}  // namespace moying::demo_test
