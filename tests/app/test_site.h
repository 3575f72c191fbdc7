// A loopback HTTP server that plays the source site and the title-autocomplete service.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/site_addresses.h"

namespace moying::test {

class TestSite {
public:
    TestSite();
    // Releases every held reply first, so that the server can stop.
    ~TestSite();
    TestSite(const TestSite&) = delete;
    TestSite& operator=(const TestSite&) = delete;

    // "http://127.0.0.1:port".
    std::string Base() const;
    // Source site 1 and the title-autocomplete service at this server; no source site 2.
    SiteAddresses Addresses() const;

    // The reply to a suggestion request for keyword (its UTF-8 bytes); unknown keywords get
    // "{}".
    void SetSuggestions(const std::string& keywordUtf8, const std::string& json);
    // The page for a search for keyword (its GBK bytes), with its status; unknown keywords get
    // an empty page.
    void SetSearchPage(const std::string& keywordGbk, const std::string& page, int status = 200);
    // Replies for this keyword (suggestion or search) wait until Release; keyword as above.
    void Hold(const std::string& keyword);
    void Release();

    // The request targets received so far, as they stood in the request line.
    std::vector<std::string> Targets() const;
    // The decoded keywords of the requests to path, in order of arrival.
    std::vector<std::string> Keywords(const std::string& path) const;

private:
    void Reply(const httplib::Request& request, httplib::Response& response,
               const std::string& keywordKey, const std::map<std::string, std::string>& pages,
               const std::string& fallback, const std::string& contentType);

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;

    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool holding_ = false;
    std::string heldKeyword_;
    std::map<std::string, std::string> suggestions_;
    std::map<std::string, std::string> searchPages_;
    std::map<std::string, int> searchStatus_;
    std::vector<std::string> targets_;
    std::vector<std::pair<std::string, std::string>> keywords_;  // path, keyword
};

// The text of a fixture file under tests/fixtures/app, byte for byte.
std::string Fixture(const std::string& name);

}  // namespace moying::test
