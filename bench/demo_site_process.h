// The demo site program run by a benchmark as a child process on a loopback port, so that the
// site is seen from outside as the reader sees a real one: its address, its books, and from its
// log the most connections a client held open at once.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace moying::bench {

// One line of the site's --list-books.
struct DemoBookListing {
    int id = 0;
    std::string key;
    std::string title;
    int chapters = 0;
};

// The books the site serves; empty when the program could not be run.
std::vector<DemoBookListing> ListDemoBooks();

class DemoSiteProcess {
public:
    // Starts the site with these flags (besides --port 0) and waits for its address.
    explicit DemoSiteProcess(const std::vector<std::string>& flags);
    ~DemoSiteProcess();
    DemoSiteProcess(const DemoSiteProcess&) = delete;
    DemoSiteProcess& operator=(const DemoSiteProcess&) = delete;

    // "http://127.0.0.1:PORT", or empty when the site did not start.
    const std::string& Base() const { return base_; }

    // Stops the site and gives the most connections it had open at once, as its log says;
    // -1 when the log says nothing of them (or the site ran with --quiet).
    int Stop();

private:
    pid_t pid_ = -1;
    std::string base_;
    std::string logPath_;  // the site's standard error
};

}  // namespace moying::bench
