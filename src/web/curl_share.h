// What fetches keep between them. Across threads: resolved names and TLS sessions, the two
// caches libcurl supports sharing between threads that run at the same time. Within a thread:
// its open connections (one per host and port, reused while the server keeps them), held by
// the thread's own easy handle. Nothing of a request or response is kept: no cookies, no
// cached pages.
#pragma once

#include <curl/curl.h>

namespace moying {

// The share every fetch joins, safe to use from any number of threads at once; nullptr when
// libcurl could not make one (fetches then resolve names and start TLS sessions afresh). Made
// on first use and never released: workers may still be fetching while the program ends.
CURLSH* SharedNamesAndSessions();

// The calling thread's easy handle for one fetch, reset to libcurl's defaults; a fetch that
// starts while the thread's handle is out (none does today) gets a fresh one. The handle keeps
// the thread's open connections through the reset, so chapter after chapter of one site goes
// over one connection; no other thread ever uses them. Nothing of one request reaches the
// next (the reset clears every option, and the cookie engine is never switched on).
class EasyHandleLease {
public:
    EasyHandleLease();
    ~EasyHandleLease();
    EasyHandleLease(const EasyHandleLease&) = delete;
    EasyHandleLease& operator=(const EasyHandleLease&) = delete;

    // nullptr when libcurl could not make a handle.
    CURL* get() const { return easy_; }
    // True for the thread's own handle, which no other fetch uses until this one ends.
    bool ThreadsOwn() const { return threads_; }

private:
    CURL* easy_ = nullptr;
    bool threads_ = false;  // the thread's own handle, else a fresh one to clean up
};

}  // namespace moying
