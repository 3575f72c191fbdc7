// A loopback HTTP server that plays a novel site's book pages: index pages and chapter pages
// at paths of the test's choosing.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace moying::test {

class BookSite {
public:
    BookSite();
    // Releases every held reply first, so that the server can stop.
    ~BookSite();
    BookSite(const BookSite&) = delete;
    BookSite& operator=(const BookSite&) = delete;

    // "http://127.0.0.1:port", no trailing slash.
    std::string Base() const;

    // The reply for path; unknown paths get 404 with an empty body.
    void SetPage(const std::string& path, const std::string& body,
                 const std::string& contentType = "text/html");
    // Unknown from now on: its replies are 404.
    void RemovePage(const std::string& path);
    // Replies for path wait until Release.
    void Hold(const std::string& path);
    void Release();
    void Release(const std::string& path);
    // Every reply from now on takes delay longer, as a distant site's would.
    void DelayReplies(std::chrono::milliseconds delay);

    // The paths asked for so far, in order of arrival.
    std::vector<std::string> Requests() const;
    int RequestCount(const std::string& path) const;

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;

    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::vector<std::string> held_;
    std::chrono::milliseconds delay_{0};
    std::map<std::string, std::pair<std::string, std::string>> pages_;  // body, type
    std::vector<std::string> requests_;
};

// One chapter of a test book, in UTF-8.
struct TestChapter {
    std::string name;
    std::string content;  // the markup inside the content division
};

// Serves a book in GBK at indexPath ("/book/1/"): its index page lists each chapter i (from 1)
// after "正文" as "<dd><a href="<link>">name</a></dd>", where link is indexPath + i + ".html"
// (or i + ".html" alone when relative), and each chapter page holds its content in
// <div id="content">…</div>. A link before "正文" that must not be listed leads the page.
void ServeGbkBook(BookSite& site, const std::string& indexPath,
                  const std::vector<TestChapter>& chapters, bool relativeLinks = false);

// The same book in UTF-8, every page declaring its charset in a meta tag.
void ServeUtf8Book(BookSite& site, const std::string& indexPath,
                   const std::vector<TestChapter>& chapters);

// Chapters "第1章" … "第n章" with short contents of their own.
std::vector<TestChapter> NumberedChapters(int n);

}  // namespace moying::test
