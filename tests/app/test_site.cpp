/*
 * Runs an httplib server on a loopback port in its own thread and answers two GET paths from
 * keyword-keyed maps that tests fill through the setters. Every handler goes through Reply, which
 * logs the request and may park on the condition variable until Release. All maps and logs share
 * one mutex, so tests can read and change them while replies run. The constructor returns only
 * once the server listens, and the destructor releases, stops and joins in that order.
 */
#include "app/test_site.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace moying::test {

namespace {

constexpr const char* kSuggestPath = "/ajax/Search/AutoComplete";
constexpr const char* kSearchPath = "/modules/article/search.php";

}  // namespace

TestSite::TestSite() {
    // Suggestions are keyed by "query" and fall back to "{}" as JSON; searches are keyed by
    // "searchkey" and fall back to an empty HTML page.
    server_.Get(kSuggestPath, [this](const httplib::Request& request, httplib::Response& response) {
        Reply(request, response, "query", suggestions_, "{}", "application/json");
    });
    server_.Get(kSearchPath, [this](const httplib::Request& request, httplib::Response& response) {
        Reply(request, response, "searchkey", searchPages_, "", "text/html");
    });
    // One request per connection: a kept connection would hold the server's stop for its
    // keep-alive time at the end of every test.
    server_.set_keep_alive_max_count(1);
    // A port of 0 or below means nothing was bound; throwing here comes before any thread exists.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("no loopback port for the test site");
    }
    // listen_after_bind blocks until stop(), so it needs a thread of its own; the lambda captures
    // this, and the destructor's join keeps the object alive until it returns.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() does nothing to a server that has not begun to listen, which would leave the
    // destructor waiting for the thread forever.
    while (!server_.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TestSite::~TestSite() {
    Release();
    // stop() makes listen_after_bind return, and only then can join end.
    server_.stop();
    thread_.join();
}

std::string TestSite::Base() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

SiteAddresses TestSite::Addresses() const {
    return {Base(), {}, Base()};
}

// Both setters write under the mutex that Reply holds while it reads the maps, so replies may be
// changed while requests are in flight.
void TestSite::SetSuggestions(const std::string& keywordUtf8, const std::string& json) {
    std::lock_guard lock(mutex_);
    suggestions_[keywordUtf8] = json;
}

void TestSite::SetSearchPage(const std::string& keywordGbk, const std::string& page, int status) {
    std::lock_guard lock(mutex_);
    searchPages_[keywordGbk] = page;
    // A later call for the same keyword replaces both page and status.
    searchStatus_[keywordGbk] = status;
}

// One keyword is held at a time: a second Hold replaces the first. It is compared byte for byte
// with the decoded parameter, so UTF-8 bytes hold suggestion requests and GBK bytes hold searches.
void TestSite::Hold(const std::string& keyword) {
    std::lock_guard lock(mutex_);
    holding_ = true;
    heldKeyword_ = keyword;
}

void TestSite::Release() {
    {
        std::lock_guard lock(mutex_);
        holding_ = false;
    }
    // Waiters recheck the predicate after waking, so nothing is lost if no reply is parked.
    released_.notify_all();
}

std::vector<std::string> TestSite::Targets() const {
    std::lock_guard lock(mutex_);
    // A copy, so the caller can read it while handlers keep appending.
    return targets_;
}

std::vector<std::string> TestSite::Keywords(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> found;
    for (const auto& [requestPath, keyword] : keywords_) {
        if (requestPath == path) {
            found.push_back(keyword);
        }
    }
    return found;
}

void TestSite::Reply(const httplib::Request& request, httplib::Response& response,
                     const std::string& keywordKey, const std::map<std::string, std::string>& pages,
                     const std::string& fallback, const std::string& contentType) {
    const std::string keyword = request.get_param_value(keywordKey.c_str());
    std::unique_lock lock(mutex_);
    // Logged before any wait, so a test can see that a held request has arrived while its reply is
    // still parked.
    targets_.push_back(request.target);
    keywords_.emplace_back(request.path, keyword);
    // wait gives up the mutex while parked, so setters, readers and replies for other keywords go
    // on.
    released_.wait(lock, [&] { return !holding_ || keyword != heldKeyword_; });
    const auto page = pages.find(keyword);
    response.set_content(page != pages.end() ? page->second : fallback, contentType.c_str());
    // The address comparison tells which map Reply was given, so only search replies take a stored
    // status; a suggestion for the same bytes keeps httplib's default.
    if (const auto status = searchStatus_.find(keyword);
        &pages == &searchPages_ && status != searchStatus_.end()) {
        response.status = status->second;
    }
}

std::string Fixture(const std::string& name) {
    // Binary mode keeps every byte, CR LF included.
    std::ifstream file(std::string(MOYING_FIXTURES_DIR) + "/app/" + name, std::ios::binary);
    if (!file) {
        throw std::runtime_error("missing fixture " + name);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace moying::test
