/*
 * Runs an httplib server on a free loopback port in a thread of its own and answers GET requests
 * with pages a test sets by path. One handler serves every path: it logs the path, sleeps the set
 * delay, blocks while the path is held, then replies from the page map or with 404. The handler's
 * threads and the test's thread share the page map, holds, delay and request log under one mutex,
 * and released_ wakes held handlers. The constructor returns only once the server listens, and the
 * destructor releases all holds before stopping, so the join can finish. The book helpers build an
 * index page and chapter pages and register them with SetPage.
 */
#include "reader/book_site.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "gbk.h"

namespace moying::test {

BookSite::BookSite() {
    // Runs on the server's worker threads, alongside the test's calls. The path is logged before
    // any delay or hold, so Requests and RequestCount already count a reply that is still waiting.
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        std::unique_lock lock(mutex_);
        requests_.push_back(request.path);
        if (delay_ > std::chrono::milliseconds(0)) {
            // The delay is copied so that the lock can be dropped while sleeping; otherwise
            // SetPage, Hold and every other reply would stall behind this one.
            const std::chrono::milliseconds delay = delay_;
            lock.unlock();
            std::this_thread::sleep_for(delay);
            lock.lock();
        }
        // The predicate is checked under the lock, so spurious wakeups and a Hold made during the
        // delay are both handled.
        released_.wait(lock, [&] {
            return std::find(held_.begin(), held_.end(), request.path) == held_.end();
        });
        // The page is looked up only after the hold ends, so a page set or removed while the reply
        // was held decides what is sent.
        const auto page = pages_.find(request.path);
        if (page == pages_.end()) {
            response.status = 404;
            return;
        }
        response.set_content(page->second.first, page->second.second.c_str());
    });
    // One request per connection: a kept connection would hold the server's stop for its
    // keep-alive time at the end of every test.
    server_.set_keep_alive_max_count(1);
    // The system picks the port. A non-positive result means binding failed, and throwing here
    // leaves no thread to join.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("no loopback port for the book site");
    }
    // listen_after_bind blocks until stop(), so it needs its own thread.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() does nothing to a server that has not begun to listen.
    while (!server_.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Without Release first, a handler blocked on released_ would never return, and stop() and join()
// would wait forever.
BookSite::~BookSite() {
    Release();
    server_.stop();
    thread_.join();
}

std::string BookSite::Base() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void BookSite::SetPage(const std::string& path, const std::string& body,
                       const std::string& contentType) {
    std::lock_guard lock(mutex_);
    pages_[path] = {body, contentType};
}

void BookSite::RemovePage(const std::string& path) {
    std::lock_guard lock(mutex_);
    pages_.erase(path);
}

void BookSite::Hold(const std::string& path) {
    std::lock_guard lock(mutex_);
    held_.push_back(path);
}

void BookSite::Release() {
    {
        std::lock_guard lock(mutex_);
        held_.clear();
    }
    // Notifies after the lock is dropped. Each waiter re-checks its own path, so waking them all
    // is harmless.
    released_.notify_all();
}

void BookSite::Release(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        // Removes every copy of path, so a path held twice is freed by one call.
        std::erase(held_, path);
    }
    released_.notify_all();
}

void BookSite::DelayReplies(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    delay_ = delay;
}

std::vector<std::string> BookSite::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int BookSite::RequestCount(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(requests_.begin(), requests_.end(), path));
}

namespace {

// The pages of a book in UTF-8: the index first, then the chapters.
std::vector<std::pair<std::string, std::string>> BookPages(const std::string& indexPath,
                                                           const std::vector<TestChapter>& chapters,
                                                           bool relativeLinks,
                                                           const std::string& head) {
    // The index opens with a link to 0.html under "最新章节", placed before "正文".
    std::string index = "<html><head>" + head +
                        "</head><body>\r\n<dl><dt>最新章节</dt>\r\n"
                        "<dd><a href=\"" +
                        indexPath +
                        "0.html\">最新一章</a></dd>\r\n"
                        "<dt>正文</dt>\r\n";
    std::vector<std::pair<std::string, std::string>> pages;
    // The index's slot comes first so it precedes the chapters. Its body is filled in below, once
    // every link has been appended.
    pages.emplace_back(indexPath, "");
    for (size_t i = 0; i < chapters.size(); ++i) {
        // Chapter i is served at i+1.html. With indexPath "/book/1/", two chapters serve
        // "/book/1/1.html" and "/book/1/2.html", and relative links write only "1.html".
        const std::string file = std::to_string(i + 1) + ".html";
        index += "<dd><a href=\"" + (relativeLinks ? file : indexPath + file) + "\">" +
                 chapters[i].name + "</a></dd>\r\n";
        // Page paths are always absolute; relativeLinks changes only the href.
        pages.emplace_back(indexPath + file, "<html><head>" + head + "</head><body><h1>" +
                                                 chapters[i].name + "</h1><div id=\"content\">" +
                                                 chapters[i].content +
                                                 "</div><div>footer</div></body></html>");
    }
    pages.front().second = index + "</dl></body></html>";
    return pages;
}

}  // namespace

void ServeGbkBook(BookSite& site, const std::string& indexPath,
                  const std::vector<TestChapter>& chapters, bool relativeLinks) {
    for (const auto& [path, page] : BookPages(indexPath, chapters, relativeLinks, "")) {
        // With an empty head the GBK pages declare no charset.
        site.SetPage(path, Gbk(page), "text/html");
    }
}

void ServeUtf8Book(BookSite& site, const std::string& indexPath,
                   const std::vector<TestChapter>& chapters) {
    const std::string head = "<meta charset=\"utf-8\">";
    for (const auto& [path, page] : BookPages(indexPath, chapters, false, head)) {
        site.SetPage(path, page, "text/html");
    }
}

// n of zero or less gives an empty list.
std::vector<TestChapter> NumberedChapters(int n) {
    std::vector<TestChapter> chapters;
    for (int i = 1; i <= n; ++i) {
        const std::string number = std::to_string(i);
        chapters.push_back({"第" + number + "章", "<p>第" + number + "章的正文。</p>"});
    }
    return chapters;
}

}  // namespace moying::test
